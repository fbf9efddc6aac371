#!/usr/bin/env bash
# The replicated database and the metrics, in one run:
# 1. submissions per second and p99 (wrk -t2 -c8 for DURATION after a warm-up) on one PostgreSQL
#    server beside a primary with a synchronous standby (deploy/postgresql/), both on loopback TCP
#    with their default durability (fsync, synchronous_commit on);
# 2. the failover: 16 clients submit rising counts, the primary is killed with kill -9, the
#    standby promoted at once with deploy/postgresql/promote-standby.sh; the time from the kill
#    to the first success, and the acknowledged counts missing from the new primary;
# 3. /healthz per second (wrk -t2 -c16) with and without a /metrics scrape every second.
# PostgreSQL 15 runs from temporary folders as nobody.
# Usage: bench/service/failover_compare.sh [BUILD_DIR] [DURATION]   (run as root)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
duration=${2:-20s}
accounts=32
service_bin=$build/bin/step-service
pg_bin=/usr/lib/postgresql/15/bin

work=$(mktemp -d /tmp/failover-compare.XXXXXX)
chmod 755 "$work"
pids=()
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  for server in single primary standby; do
    [ -f "$work/$server/data/postmaster.pid" ] &&
      as_nobody "$pg_bin/pg_ctl" stop -D "$work/$server/data" -m immediate >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=bench/service/bench_common.sh
. "$here/bench_common.sh"

"$root/tools/make_certs.sh" "$work/tls"

start_pg() {  # name, port
  as_nobody "$pg_bin/pg_ctl" start -D "$work/$1/data" -w -l "$work/$1/log" \
    -o "-k $work/$1 -p $2 -c listen_addresses=127.0.0.1" >/dev/null
}
new_pg() {  # name, port: a server of its own with deploy/'s replication settings
  mkdir "$work/$1"
  chown nobody:nogroup "$work/$1"
  as_nobody "$pg_bin/initdb" -D "$work/$1/data" -U steps --auth=trust -E UTF8 --locale=C >/dev/null
  echo "include '$root/deploy/postgresql/replication.conf'" >> "$work/$1/data/postgresql.conf"
  start_pg "$1" "$2"
}
single_port=$(free_port)
primary_port=$(free_port)
standby_port=$(free_port)
new_pg single "$single_port"
new_pg primary "$primary_port"
mkdir "$work/standby"
chown nobody:nogroup "$work/standby"
as_nobody "$pg_bin/pg_basebackup" -D "$work/standby/data" -h "$work/primary" -p "$primary_port" \
  -U steps -R -X stream -c fast
start_pg standby "$standby_port"
psql_on() { psql -X -q -At -h "$work/$1" -p "$2" -U steps -d postgres "${@:3}"; }
psql_on primary "$primary_port" -c "ALTER SYSTEM SET synchronous_standby_names = '*'" \
  -c "SELECT pg_reload_conf()" >/dev/null
until [ "$(psql_on primary "$primary_port" -c 'SELECT sync_state FROM pg_stat_replication')" = sync ]; do
  sleep 0.1
done
single_uri="postgresql://steps@127.0.0.1:$single_port/postgres"
pair_uri="postgresql://steps@127.0.0.1:$primary_port,127.0.0.1:$standby_port/postgres?target_session_attrs=read-write"

add_bench_accounts "$single_uri"
add_bench_accounts "$pair_uri"

start_named_service "$single_uri" single
start_named_service "$pair_uri" pair
start_named_service "$work/steps.db" metrics --metrics-listen 127.0.0.1:0
for name in single pair metrics; do port_of "$name" >/dev/null; done
metrics_port=$(grep -o 'metrics on 127.0.0.1:[0-9]*' "$work/metrics.log" | cut -d: -f2)

summary() { printf "$@" >> "$work/summary.txt"; }
run() {  # name, connections, url, wrk arguments...
  local name=$1 connections=$2 url=$3
  shift 3
  echo "== $name" >&2
  wrk -t2 -c"$connections" -d5s "$@" "$url" >/dev/null
  wrk -t2 -c"$connections" -d"$duration" --latency "$@" "$url" | tee "$work/$name.txt" >&2
  summary '%-24s %9s req/s   p99 %8s   non-2xx %s\n' "$name" \
    "$(awk '/Requests\/sec/ {print $2}' "$work/$name.txt")" \
    "$(awk '$1 == "99%" {print $2}' "$work/$name.txt")" \
    "$(awk '/Non-2xx/ {print $5}' "$work/$name.txt" | grep . || echo 0)"
}

export BENCH_ACCOUNTS=$accounts
# Eight at once: the password checks queued stay under a second of work, so none is shed.
run postgres-1 8 "https://127.0.0.1:$(cat "$work/single.port")" -s "$here/submit.lua"
run postgres-sync-pair 8 "https://127.0.0.1:$(cat "$work/pair.port")" -s "$here/submit.lua"

# /metrics: healthz alone, then with a scrape every second beside it.
run healthz 16 "https://127.0.0.1:$(cat "$work/metrics.port")/healthz"
(while :; do curl -s "http://127.0.0.1:$metrics_port/metrics" >/dev/null; sleep 1; done) &
scraper=$!
pids+=($scraper)
run healthz-scraped-1s 16 "https://127.0.0.1:$(cat "$work/metrics.port")/healthz"
kill "$scraper"

# The failover: clients submit rising counts and remember the last one acknowledged; from the
# kill on they submit for other accounts, so that what the lost primary acknowledged is checked
# apart.
echo "== failover" >&2
python3 - "$(cat "$work/pair.port")" "$work" "$accounts" <<'PY' &
import http.client, json, os, ssl, sys, threading, time
port, work, accounts = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
context = ssl.create_default_context(cafile=work + "/tls/ca.pem")
acked = {}
successes = []
stop = time.monotonic() + 25
def client(n):
    connection = None
    k = 0
    while time.monotonic() < stop:
        k += 1
        a = n + 16 if os.path.exists(work + "/killed") else n
        sent = time.time()
        try:
            if connection is None:
                connection = http.client.HTTPSConnection("127.0.0.1", port, context=context, timeout=15)
            connection.request("GET", f"/api/mi?user=bench{a}&password=bench-password-{a}&step={k}")
            reply = connection.getresponse()
            reply.read()
            if reply.status == 200:
                acked[a] = k
                successes.append((sent, time.time()))
            else:
                time.sleep(0.05)
        except Exception:
            connection = None
            time.sleep(0.05)
threads = [threading.Thread(target=client, args=(n,)) for n in range(16)]
for t in threads: t.start()
for t in threads: t.join()
json.dump({"acked": acked, "successes": successes}, open(work + "/acked.json", "w"))
PY
driver=$!
sleep 5
kill_time=$(date +%s.%N)
postmaster=$(head -1 "$work/primary/data/postmaster.pid")
# shellcheck disable=SC2046  # the ids, one word each
kill -KILL "$postmaster" $(ps -o pid= --ppid "$postmaster")
touch "$work/killed"
as_nobody env PG_BIN=$pg_bin "$root/deploy/postgresql/promote-standby.sh" "$work/standby/data" \
  -h "$work/standby" -p "$standby_port" -U steps >/dev/null
promoted_time=$(date +%s.%N)
wait "$driver"
stored=$(psql_on standby "$standby_port" -F' ' -c "SELECT account, steps FROM daily_steps")
python3 - "$work" "$kill_time" "$promoted_time" "$stored" >> "$work/summary.txt" <<'PY'
import json, sys
work, killed, promoted, stored = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
data = json.load(open(work + "/acked.json"))
rows = dict(line.split() for line in stored.splitlines() if line)
lost = [n for n, k in data["acked"].items() if int(rows.get(f"bench{n}", -1)) < k]
before = [n for n in data["acked"] if int(n) < 16]
after = [answered for sent, answered in data["successes"] if sent > killed]
first = min(after) - killed if after else float("nan")
print(f"failover: kill to promoted {promoted - killed:.2f} s, kill to the first success of a "
      f"request sent after it {first:.2f} s; "
      f"acknowledged counts lost: {len(lost)} ({len(before)} accounts acknowledged by the lost "
      f"primary, {len(data['acked']) - len(before)} by the new one; "
      f"{len(data['successes'])} acknowledged in all)")
PY

echo
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
cat "$work/summary.txt"
