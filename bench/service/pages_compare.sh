#!/usr/bin/env bash
# The signed-in home page in one run: step-service building it from the store (30 days, each
# with a count) beside nginx serving the same bytes as a static file over TLS, each under
# wrk -t2 -c16 for DURATION after a warm-up; beside them, to show where the time goes, the
# sign-in page (made without the store, on the I/O thread) and the history API (the session and
# the days read from the store on its pool, no page made). Then the page's weight (every byte
# of the page and its icon) and Lighthouse's scores of it (tests/service/pages, packages from
# npm into the build tree).
# Usage: bench/service/pages_compare.sh [BUILD_DIR] [DURATION]   (run as root: nginx)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
duration=${2:-30s}
service_bin=$build/bin/step-service

. "$here/bench_common.sh"
bench_begin pages-compare
echo bench-password | "$service_bin" account add bench --db "$work/steps.db"
# A count on each of the last 30 days, as a month of use leaves them.
python3 - "$work/steps.db" <<'PY'
import datetime, random, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
today = datetime.date.today()
for back in range(30):
    day = (today - datetime.timedelta(days=back)).isoformat()
    db.execute("INSERT INTO daily_steps VALUES('bench', ?, ?, ?)",
               (day, random.randint(2000, 15000), day + "T21:00:00+0000"))
db.commit()
PY

start_service "$work/steps.db"
fetch() { curl -sf --cacert "$work/tls/ca.pem" "$@"; }

# Signed in as the page's form does it; the session cookie is all wrk sends.
fetch -o /dev/null -D "$work/signin.headers" -H "Origin: $service_url" \
  --data 'user=bench&password=bench-password' "$service_url/signin"
cookie=$(grep -i '^set-cookie:' "$work/signin.headers" | sed 's/^[^:]*: *//; s/;.*//')
mkdir -p "$work/www"
fetch -H "Cookie: $cookie" -o "$work/www/home.html" -w '%{size_header}' "$service_url/" \
  > "$work/home.header-bytes"
fetch -o "$work/www/favicon.svg" -w '%{size_header}' "$service_url/favicon.svg" \
  > "$work/icon.header-bytes"
chmod 644 "$work/www/"*
grep -q '今天的步数' "$work/www/home.html"

nginx_port=$(free_port)
start_tls_nginx "$nginx_port" "$work/www"
nginx_url=https://127.0.0.1:$nginx_port/home.html
cmp <(fetch "$nginx_url") "$work/www/home.html"

echo "warming up" >&2
wrk -t2 -c16 -d3s -H "Cookie: $cookie" "$service_url/" >/dev/null
wrk -t2 -c16 -d3s "$nginx_url" >/dev/null
wrk_run home 16 -H "Cookie: $cookie" "$service_url/"
wrk_run nginx-home 16 "$nginx_url"
wrk_run sign-in-page 16 "$service_url/"
wrk_run history-api 16 -H "Cookie: $cookie" "$service_url/api/history?days=30"

page=$(stat -c %s "$work/www/home.html")
icon=$(stat -c %s "$work/www/favicon.svg")
headers=$(( $(cat "$work/home.header-bytes") + $(cat "$work/icon.header-bytes") ))
echo
echo "page weight: $((page + icon)) bytes (home page $page, icon $icon; uncompressed)," \
  "$((page + icon + headers)) with the replies' headers"

pages=$build/tests/service/pages
if [ -f "$pages/lighthouse_test.mjs" ] && "$root/tests/service/pages/npm_ci.sh" "$pages" >&2; then
  (cd "$pages" && STEP_SERVICE_BIN=$service_bin TEST_TLS_DIR=$work/tls \
    REPORT_DIR=$work/lighthouse node --test lighthouse_test.mjs 2>&1) |
    sed -n 's/^# \(lighthouse scores: .*\)/\1/p'
fi
echo "service RSS peak: $(awk '/VmHWM/ {print $2, $3}' /proc/$service_pid/status)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
cat "$work/summary.txt"
