#!/usr/bin/env bash
# User-space instructions per proxied request of the web service and of nginx
# (one process, its access log on) in front of the same upstream, counted by
# callgrind: repeatable whatever else the machine does, where CPU time moves
# by a third from run to run. Each proxy takes a warm-up load, then its
# counters are zeroed, the measured load runs (h2load, a fixed number of
# requests on a fixed number of connections) and the counters are read.
#
#   bench/web_service/instructions.sh [requests] [connections]   (4000 and 10)
#
# Rows: HTTP/1.1 plain 1 KiB, HTTP/1.1 TLS 1 KiB, HTTP/2 1 KiB. BENCH_ROWS
# picks some of them ("plain tls h2"); BENCH_PROFILE_DIR keeps the callgrind
# files there (callgrind_annotate FILE shows where the instructions went).
# VELKOR_ENGINE, BENCH_UPSTREAM and ENGINE_LOG as for run.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
requests=${1:-4000}
connections=${2:-10}
[[ $requests =~ ^[1-9][0-9]*$ && $connections =~ ^[1-9][0-9]*$ ]] ||
  { echo "usage: $0 [requests] [connections]" >&2; exit 2; }
upstream_scheme=${BENCH_UPSTREAM:-https}
[[ $upstream_scheme == http || $upstream_scheme == https ]] ||
  { echo "BENCH_UPSTREAM is http or https, not \"$upstream_scheme\"" >&2; exit 2; }
selected_rows=${BENCH_ROWS:-plain tls h2}
profile_dir=${BENCH_PROFILE_DIR:-}

source "$here/../common.sh"
need_tools nginx h2load valgrind callgrind_control python3 -- nginx-light nghttp2-client valgrind \
  python3
engine=$(engine_binary)
source "$here/setup.sh"
[[ -z $profile_dir ]] || mkdir -p "$profile_dir"

nginx -c "$work/upstream.conf" -p "$work" -g 'daemon off;' &
pids+=($!)
wait_port "$upstream_port"

callgrind=(valgrind --tool=callgrind --quiet --dump-instr=yes --collect-atstart=yes)

# load PORT SCHEME MODE COUNT: COUNT requests for the 1 KiB file.
load() {
  local port=$1 scheme=$2 mode=$3 count=$4 protocol=(--h1)
  [[ $mode == h2 ]] && protocol=(-m10)
  h2load -t1 -c"$connections" -n"$count" "${protocol[@]}" -H ':authority: 127.0.0.1' \
    "$scheme://127.0.0.1:$port/1k" >"$work/load.out"
  grep -q "$count succeeded" "$work/load.out" ||
    { cat "$work/load.out" >&2; echo "not every request to port $port succeeded" >&2; exit 1; }
}

# count NAME PID ROW PORT SCHEME MODE: instructions per request of the
# process whose callgrind files begin with $work/NAME.cg.
count() {
  local name=$1 pid=$2 row=$3 port=$4 scheme=$5 mode=$6 dump
  load "$port" "$scheme" "$mode" $((requests / 4))
  callgrind_control -z "$pid" >/dev/null 2>&1
  load "$port" "$scheme" "$mode" "$requests"
  callgrind_control -d "$pid" >/dev/null 2>&1
  dump=$(ls -v "$work/$name".cg.* | tail -1)
  [[ -z $profile_dir ]] || cp "$dump" "$profile_dir/$name-$row.callgrind"
  awk -v n="$requests" '/^totals:/ { printf "%.1fk", $2 / n / 1000 }' "$dump"
}

start_engine "${callgrind[@]}" --callgrind-out-file="$work/engine.cg"
engine_cg=$engine_pid
# One nginx process, the one callgrind counts, serves the requests itself.
"${callgrind[@]}" --callgrind-out-file="$work/nginx.cg" \
  nginx -c "$work/nginx.conf" -p "$work" -g 'daemon off; master_process off;' &
pids+=($!)
nginx_cg=$!
wait_port "$logging_http"

echo "user-space instructions per request (callgrind), $requests requests on $connections" \
  "connections after $((requests / 4)) more, upstream $upstream_scheme"
echo "| row | engine | nginx, access log on | ratio |"
echo "|---|---|---|---|"
for row in $selected_rows; do
  case $row in
    plain) label="HTTP/1.1 plain 1 KiB" scheme=http mode=h1 e_port=$engine_http n_port=$logging_http ;;
    tls) label="HTTP/1.1 TLS 1 KiB" scheme=https mode=h1 e_port=$engine_https n_port=$logging_https ;;
    h2) label="HTTP/2 1 KiB" scheme=https mode=h2 e_port=$engine_https n_port=$logging_https ;;
    *) echo "BENCH_ROWS names plain, tls and h2, not \"$row\"" >&2; exit 2 ;;
  esac
  engine_count=$(count engine "$engine_cg" "$row" "$e_port" "$scheme" "$mode")
  nginx_count=$(count nginx "$nginx_cg" "$row" "$n_port" "$scheme" "$mode")
  ratio=$(python3 -c "print(f'{float(\"${engine_count%k}\") / float(\"${nginx_count%k}\"):.2f}x')")
  echo "| $label | $engine_count | $nginx_count | $ratio |"
done
