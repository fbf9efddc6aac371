#!/usr/bin/env bash
# Loopback load test: step-service (successful submissions and /healthz) beside nginx serving a
# small static JSON over TLS, each with wrk -t2 -c16 for DURATION after a warm-up; then
# submissions again with 64 connections (answers past a second of queued hashing are 503s,
# counted as non-2xx).
# Usage: bench/service/wrk_compare.sh [BUILD_DIR] [DURATION]   (run as root: nginx)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
duration=${2:-30s}
accounts=32
service_bin=$build/bin/step-service

. "$here/bench_common.sh"
bench_begin wrk-compare

seq 0 $((accounts - 1)) | xargs -P 2 -I {} sh -c \
  "echo bench-password-{} | '$service_bin' account add bench{} --db '$work/steps.db'"

start_service "$work/steps.db"

nginx_port=$(free_port)
mkdir -p "$work/www"
printf '{"code":0,"msg":"服务运行正常"}' > "$work/www/static.json"
chmod 644 "$work/www/static.json"
start_tls_nginx "$nginx_port" "$work/www"

nginx_url=https://127.0.0.1:$nginx_port/static.json
curl -sf --cacert "$work/tls/ca.pem" "$nginx_url" >/dev/null
curl -sf --cacert "$work/tls/ca.pem" "$service_url/healthz" >/dev/null

echo "warming up" >&2
BENCH_ACCOUNTS=$accounts wrk -t2 -c16 -d5s -s "$here/submit.lua" "$service_url" >/dev/null
wrk -t2 -c16 -d3s "$service_url/healthz" >/dev/null
wrk -t2 -c16 -d3s "$nginx_url" >/dev/null

export BENCH_ACCOUNTS=$accounts
wrk_run submission 16 -s "$here/submit.lua" "$service_url"
wrk_run healthz 16 "$service_url/healthz"
wrk_run nginx 16 "$nginx_url"
wrk_run submission64 64 -s "$here/submit.lua" "$service_url"

echo
echo "service RSS peak: $(awk '/VmHWM/ {print $2, $3}' /proc/$service_pid/status)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
cat "$work/summary.txt"
