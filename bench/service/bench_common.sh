# What the loopback benches share; sourced by them with $root (the checkout), $service_bin and
# $duration set.
# shellcheck source=tools/lib/step_service.sh
. "$root/tools/lib/step_service.sh"

# Makes the scratch folder $work with test certificates in $work/tls; on exit the service and
# nginx are stopped and the folder removed.
bench_begin() {  # name
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  chmod 755 "$work"
  service_pid=""
  nginx_pid=""
  trap bench_end EXIT
  "$root/tools/make_certs.sh" "$work/tls"
}
bench_end() {
  [ -n "$service_pid" ] && stop_step_service "$service_pid"
  [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}

# Starts step-service on the SQLite file STORE on a free port; its address lands in
# service_url, its pid in service_pid, its log in $work/service.log.
start_service() {  # store
  start_step_service "$work/service.log" "$work/port" "$service_bin" serve \
    --listen 127.0.0.1:0 --cert "$work/tls/server.pem" --key "$work/tls/server.key" \
    --db "$1" --port-file "$work/port"
  service_pid=$step_service_pid
  service_url=https://127.0.0.1:$step_service_port
}

# Adds the accounts benchN (password bench-password-N) for N below $accounts to STORE.
add_bench_accounts() {  # store
  seq 0 $((accounts - 1)) | xargs -P 2 -I {} sh -c \
    "echo bench-password-{} | '$service_bin' account add bench{} --db '$1'"
}

# Starts one of several step-service instances on STORE, on a free port that port_of NAME
# gives; returns once it listens. Its pid joins the array pids, its log $work/NAME.log.
start_named_service() {  # store, name, extra arguments...
  local store=$1 name=$2
  shift 2
  start_step_service "$work/$name.log" "$work/$name.port" "$service_bin" serve \
    --listen 127.0.0.1:0 --cert "$work/tls/server.pem" --key "$work/tls/server.key" \
    --db "$store" --port-file "$work/$name.port" "$@"
  pids+=("$step_service_pid")
}
port_of() { cat "$work/$1.port"; }  # name

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts nginx (2 workers) serving the folder ROOT over TLS on 127.0.0.1:PORT with the
# certificate of $work/tls; its pid lands in nginx_pid.
start_tls_nginx() {  # port, root
  local port=$1 root=$2
  mkdir -p "$work/nginx"
  cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  include /etc/nginx/mime.types;
  default_type application/json;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/tls/server.pem;
    ssl_certificate_key $work/tls/server.key;
    ssl_protocols TLSv1.2 TLSv1.3;
    keepalive_requests 100;
    root $root;
  }
}
CONF
  nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" -g 'daemon off;' &
  nginx_pid=$!
  sleep 0.5
}

# wrk -t2 with CONNECTIONS for $duration; its output goes to standard error and one line
# "NAME req/s p99 non-2xx" to $work/summary.txt.
wrk_run() {  # name, connections, wrk arguments...
  local name=$1 connections=$2
  shift 2
  echo "== $name" >&2
  wrk -t2 -c"$connections" -d"$duration" --latency "$@" | tee "$work/$name.txt" >&2
  local rps p99 errors
  rps=$(awk '/Requests\/sec/ {print $2}' "$work/$name.txt")
  p99=$(awk '$1 == "99%" {print $2}' "$work/$name.txt")
  errors=$(awk '/Non-2xx/ {print $5}' "$work/$name.txt")
  printf '%-12s %10s req/s   p99 %8s   non-2xx %s\n' "$name" "$rps" "$p99" "${errors:-0}" \
    >> "$work/summary.txt"
}
