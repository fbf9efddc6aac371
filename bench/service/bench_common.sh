# What the loopback benches share; sourced by them once $work (their scratch folder, with the
# test certificates in $work/tls) and $duration are set.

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
