# Starts nginx serving a folder on a free loopback port, as the current user, with every file
# it writes in a folder of its own; sourced by the scripts here and the benchmark.
#   nginx_start ROOT WORKDIR   sets NGINX_PORT and NGINX_PID
#   nginx_stop
# NGINX_EXTRA, when set, is added to the server block (e.g. "limit_rate 4m;"); NGINX_WORKERS
# sets worker_processes (default 2; "auto": one per processor).
NGINX_BIN="${NGINX_BIN:-$(command -v nginx || echo /usr/sbin/nginx)}"

nginx_start() {
    local root="$1" work="$2" port user=""
    mkdir -p "$work"
    if [ "$(id -u)" -eq 0 ]; then user="user root root;"; fi
    for _ in $(seq 1 30); do
        port=$(( 20000 + RANDOM % 40000 ))
        cat >"$work/nginx.conf" <<CONF
$user
worker_processes ${NGINX_WORKERS:-2};
daemon off;
pid $work/nginx.pid;
error_log $work/error.log warn;
events { worker_connections 1024; }
http {
    default_type application/octet-stream;
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 1000000;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    server {
        listen 127.0.0.1:$port;
        root $root;
        ${NGINX_EXTRA:-}
    }
}
CONF
        "$NGINX_BIN" -p "$work" -c "$work/nginx.conf" -e "$work/error.log" >"$work/stdout.log" 2>&1 &
        NGINX_PID=$!
        for _ in $(seq 1 100); do
            if curl -s -o /dev/null "http://127.0.0.1:$port/"; then NGINX_PORT=$port; return 0; fi
            kill -0 "$NGINX_PID" 2>/dev/null || break
            sleep 0.05
        done
        kill "$NGINX_PID" 2>/dev/null; wait "$NGINX_PID" 2>/dev/null
    done
    echo "nginx did not start:" >&2
    cat "$work/error.log" "$work/stdout.log" >&2 2>/dev/null
    return 1
}

nginx_stop() {
    if [ -n "${NGINX_PID:-}" ]; then
        kill "$NGINX_PID" 2>/dev/null || true
        wait "$NGINX_PID" 2>/dev/null || true
        NGINX_PID=""
    fi
}
