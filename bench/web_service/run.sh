#!/usr/bin/env bash
# The web service against nginx as a reverse proxy in front of the same local
# upstream: wrk over HTTP/1.1 (plain port) and h2load over HTTP/2 (TLS port),
# 1 KiB and 100 KiB bodies. Prints requests/s, p50/p99 latency and peak RSS,
# and each as a ratio to nginx.
#
#   bench/web_service/run.sh [seconds-per-row]      (run from anywhere; builds first)
#
# VELKOR_ENGINE names a velkor-engine binary to measure instead of building
# build/engine/velkor-engine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-10}
connections=${BENCH_CONNECTIONS:-32}

source "$here/../common.sh"
need_tools nginx wrk h2load python3 -- nginx-light wrk nghttp2-client python3
engine=$(engine_binary)
chmod 755 "$work"  # nginx workers run as an unprivileged user

# Content and certificates.
mkdir -p "$work/www" "$work/certs"
# Base64 of 768 and 76800 random bytes: exactly 1 KiB and 100 KiB of text.
# (Cutting a longer text with head could end the script through SIGPIPE.)
head -c 768 /dev/urandom | base64 -w0 >"$work/www/1k"
head -c 76800 /dev/urandom | base64 -w0 >"$work/www/100k"
chmod -R a+rX "$work/www"
"$engine" ca "$work/certs" >/dev/null
"$engine" server-cert "$work/certs" 127.0.0.1 >/dev/null

upstream_port=$(free_port)
nginx_http=$(free_port)
nginx_https=$(free_port)
cat >"$work/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  # nginx closes a connection after 1000 requests by default, and h2load
  # does not open a new one: that would cap nginx's HTTP/2 figures.
  keepalive_requests 1000000;
  server {            # the upstream both proxies forward to
    listen 127.0.0.1:$upstream_port;
    root $work/www;
  }
  upstream origin { server 127.0.0.1:$upstream_port; keepalive 64; }
  server {            # nginx as the reverse proxy under test
    listen 127.0.0.1:$nginx_http;
    listen 127.0.0.1:$nginx_https ssl http2;
    ssl_certificate $work/certs/server_crt.crt;
    ssl_certificate_key $work/certs/server.key;
    location / {
      proxy_pass http://origin;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host 127.0.0.1;
      proxy_buffering on;
    }
  }
}
CONF
nginx -c "$work/nginx.conf" -p "$work" -g 'daemon off;' &
pids+=($!)
nginx_master=$!

ENGINE_LOG=warn "$engine" serve --dynamic \
  --cert "$work/certs/server_crt.crt" --key "$work/certs/server.key" \
  --proxy "127.0.0.1=http://127.0.0.1:$upstream_port/" >"$work/engine.out" 2>&1 &
pids+=($!)
engine_pid=$!
for _ in $(seq 100); do grep -q 'Server started:' "$work/engine.out" && break; sleep 0.1; done
started=$(grep -o 'Server started:[0-9]*,[0-9]*' "$work/engine.out" | head -1)
[[ -n "$started" ]] || { cat "$work/engine.out"; echo "the engine did not start" >&2; exit 1; }
engine_http=${started#Server started:}; engine_http=${engine_http%,*}
engine_https=${started##*,}
sleep 0.5

results="$work/results.tsv"
: >"$results"
measure() {  # name protocol size port
  local name=$1 protocol=$2 size=$3 port=$4 out="$work/$1-$2-$3.out"
  if [[ $protocol == h1 ]]; then
    wrk -t2 -c"$connections" -d"${seconds}s" --latency -H 'Host: 127.0.0.1' \
      "http://127.0.0.1:$port/$size" >"$out"
    python3 "$here/parse_wrk.py" "$out"
  else
    h2load -t2 -c"$connections" -m10 -D"$seconds" --log-file="$out.log" \
      "https://127.0.0.1:$port/$size" >"$out"
    python3 "$here/parse_h2load.py" "$out" "$out.log"
  fi | while read -r rps p50 p99; do
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$protocol" "$size" "$name" "$rps" "$p50" "$p99" >>"$results"
  done
}

for protocol in h1 h2; do
  for size in 1k 100k; do
    if [[ $protocol == h1 ]]; then
      measure engine h1 "$size" "$engine_http"; measure nginx h1 "$size" "$nginx_http"
    else
      measure engine h2 "$size" "$engine_https"; measure nginx h2 "$size" "$nginx_https"
    fi
  done
done

python3 "$here/report.py" "$results" "$(peak_rss "$engine_pid")" "$(peak_rss "$nginx_master")"
