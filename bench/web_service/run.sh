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
source "$here/setup.sh"

nginx -c "$work/upstream.conf" -p "$work" -g 'daemon off;' &
pids+=($!)
nginx -c "$work/nginx.conf" -p "$work" -g 'daemon off;' &
pids+=($!)
nginx_master=$!
start_engine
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
