#!/usr/bin/env bash
# The web service against nginx as a reverse proxy in front of the same local
# upstream (a separate nginx, over TLS unless BENCH_UPSTREAM=http): 50 connections, wrk over HTTP/1.1 (plain and
# TLS), h2load over HTTP/2 with 10 streams per connection. Each row is measured
# on the engine with its default logging and on nginx with its access log off
# and on; it prints requests/s, p99 latency and the CPU time per request of
# each proxy (from /proc/PID/stat over the row), and each row's peak RSS (VmHWM,
# reset before each round through /proc/PID/clear_refs). Each row runs in rounds
# (three by default, the three servers taking turns in each) and the table
# shows the median round of each figure and the highest peak RSS; every round's
# figures are printed below it.
#
#   bench/web_service/run.sh [seconds-per-row]      (run from anywhere; builds first)
#
# VELKOR_ENGINE names a velkor-engine binary to measure instead of building
# build/engine/velkor-engine; BENCH_CONNECTIONS changes the 50 connections,
# BENCH_ROUNDS the three rounds and ENGINE_LOG the engine's log level.
# BENCH_UPSTREAM=http puts a plain-HTTP upstream behind both proxies instead of
# the HTTPS one (both trust only the benchmark's own root CA toward it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-4}
connections=${BENCH_CONNECTIONS:-50}
rounds=${BENCH_ROUNDS:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "BENCH_ROUNDS is a count of rounds, not \"$rounds\"" >&2; exit 2; }
upstream_scheme=${BENCH_UPSTREAM:-https}
[[ $upstream_scheme == http || $upstream_scheme == https ]] ||
  { echo "BENCH_UPSTREAM is http or https, not \"$upstream_scheme\"" >&2; exit 2; }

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
# An HTML page of about 51 KiB that gzip brings to about 14 KiB: repeated
# markup around random words. The upstream serves it precompressed.
python3 - "$work/www/page.html" <<'PY'
import random, sys
random.seed(7)
words = ["".join(random.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(3, 9)))
         for _ in range(1200)]
parts = ["<!DOCTYPE html><html><head><title>Store</title></head><body>"]
while sum(map(len, parts)) < 52000:
    parts.append('<div class="item"><a href="/app/%d">%s</a><p>%s</p></div>\n' % (
        random.randint(1, 99999), " ".join(random.sample(words, 3)),
        " ".join(random.sample(words, 8))))
parts.append("</body></html>\n")
open(sys.argv[1], "w").write("".join(parts)[:52224])
PY
gzip -9 -k "$work/www/page.html"
chmod -R a+rX "$work/www"
"$engine" ca "$work/certs" >/dev/null
# One certificate for the proxies' listeners and the upstream; a name for the
# upstream (an address in a certificate is a DNS name to the engine's
# `server-cert`, which a client checking an address does not accept).
"$engine" server-cert "$work/certs" 127.0.0.1 localhost >/dev/null

upstream_port=$(free_port)
upstream_listen="127.0.0.1:$upstream_port"
upstream_url="http://127.0.0.1:$upstream_port/"
if [[ $upstream_scheme == https ]]; then
  upstream_listen+=" ssl"
  upstream_url="https://localhost:$upstream_port/"
fi
cat >"$work/upstream.conf" <<CONF
worker_processes 1;
pid $work/upstream.pid;
error_log $work/upstream-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  types { text/html html; text/plain 1k 100k; }
  server {
    listen $upstream_listen;
    ssl_certificate $work/certs/server_crt.crt;
    ssl_certificate_key $work/certs/server.key;
    root $work/www;
    gzip_static on;
  }
}
CONF

# The proxy under test: one worker, an upstream keep-alive pool, and the same
# server twice, with the access log off and on.
proxy_block() {  # http-port https-port access-log
  cat <<CONF
  server {
    listen 127.0.0.1:$1;
    listen 127.0.0.1:$2 ssl http2;
    access_log $3;
    ssl_certificate $work/certs/server_crt.crt;
    ssl_certificate_key $work/certs/server.key;
    location / {
      proxy_pass $upstream_scheme://origin;
      proxy_ssl_trusted_certificate $work/certs/root_crt.crt;
      proxy_ssl_verify on;
      proxy_ssl_name localhost;
      proxy_ssl_session_reuse on;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host 127.0.0.1;
      proxy_buffering on;
    }
  }
CONF
}
nginx_http=$(free_port) nginx_https=$(free_port)
logging_http=$(free_port) logging_https=$(free_port)
{
  cat <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  # nginx closes a connection after 1000 requests by default, and h2load
  # does not open a new one: that would cap nginx's HTTP/2 figures.
  keepalive_requests 1000000;
  upstream origin { server 127.0.0.1:$upstream_port; keepalive 64; }
CONF
  proxy_block "$nginx_http" "$nginx_https" off
  proxy_block "$logging_http" "$logging_https" "$work/access.log"
  echo "}"
} >"$work/nginx.conf"

nginx -c "$work/upstream.conf" -p "$work" -g 'daemon off;' &
pids+=($!)
nginx -c "$work/nginx.conf" -p "$work" -g 'daemon off;' &
pids+=($!)
nginx_master=$!

# The engine finds its trusted roots through OpenSSL's default paths.
SSL_CERT_FILE="$work/certs/root_crt.crt" "$engine" serve --dynamic \
  --cert "$work/certs/server_crt.crt" --key "$work/certs/server.key" \
  --proxy "127.0.0.1=$upstream_url" >"$work/engine.out" 2>&1 &
pids+=($!)
engine_pid=$!
for _ in $(seq 100); do grep -q 'Server started:' "$work/engine.out" && break; sleep 0.1; done
started=$(grep -o 'Server started:[0-9]*,[0-9]*' "$work/engine.out" | head -1)
[[ -n "$started" ]] || { cat "$work/engine.out"; echo "the engine did not start" >&2; exit 1; }
engine_http=${started#Server started:}; engine_http=${engine_http%,*}
engine_https=${started##*,}
wait_port "$nginx_http"; wait_port "$upstream_port"
sleep 0.5

tick_us=$((1000000 / $(getconf CLK_TCK)))

results="$work/results.tsv"
: >"$results"
measure() {  # row round tool scheme path name port pid [header]
  local row=$1 round=$2 tool=$3 scheme=$4 path=$5 name=$6 port=$7 pid=$8 header=${9:-}
  local out="$work/${row//[^a-zA-Z0-9]/_}-$name-$round.out" before after peak
  reset_peak "$pid"
  before=$(cpu_ticks "$pid")
  if [[ $tool == wrk ]]; then
    wrk -t2 -c"$connections" -d"${seconds}s" --latency -H 'Host: 127.0.0.1' \
      ${header:+-H "$header"} "$scheme://127.0.0.1:$port/$path" >"$out"
  else
    h2load -t2 -c"$connections" -m10 -D"$seconds" --log-file="$out.log" \
      "$scheme://127.0.0.1:$port/$path" >"$out"
  fi
  after=$(cpu_ticks "$pid")
  peak=$(peak_rss "$pid")
  if [[ $tool == wrk ]]; then python3 "$here/parse_wrk.py" "$out"
  else python3 "$here/parse_h2load.py" "$out" "$out.log"; fi |
    while read -r requests rps p50 p99; do
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$row" "$round" "$name" "$requests" "$rps" "$p50" "$p99" \
        "$(((after - before) * tick_us))" "$peak" >>"$results"
    done
}

row() {  # row tool scheme path [header]
  local row=$1 tool=$2 scheme=$3 path=$4 header=${5:-} engine_port nginx_port logging_port
  if [[ $scheme == http ]]; then
    engine_port=$engine_http nginx_port=$nginx_http logging_port=$logging_http
  else
    engine_port=$engine_https nginx_port=$nginx_https logging_port=$logging_https
  fi
  for round in $(seq "$rounds"); do
    measure "$row" "$round" "$tool" "$scheme" "$path" engine "$engine_port" "$engine_pid" "$header"
    measure "$row" "$round" "$tool" "$scheme" "$path" nginx "$nginx_port" "$nginx_master" "$header"
    measure "$row" "$round" "$tool" "$scheme" "$path" nginx-log "$logging_port" "$nginx_master" \
      "$header"
  done
}

row "HTTP/1.1 TLS 1k" wrk https 1k
row "HTTP/1.1 TLS 100k" wrk https 100k
row "HTTP/1.1 plain 1k" wrk http 1k
row "gzip page 51k" wrk http page.html 'Accept-Encoding: gzip'
row "HTTP/2 1k" h2load https 1k
row "HTTP/2 100k" h2load https 100k

echo "upstream: $upstream_scheme, $connections connections, $rounds rounds of ${seconds} s per row"
python3 "$here/report.py" "$results"
