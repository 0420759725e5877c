#!/usr/bin/env bash
# The web service's memory under the loads that once made it grow: endless
# answer bodies (one, then three at once), a gzip bomb on a page that gets a
# script, 5,000 idle TLS connections that come and go (three rounds), and
# 2,000 TLS handshakes that never finish. For each case: the peak resident
# memory while it ran and the resident memory 5 s after it ended.
#
#   bench/memory/run.sh            (run from anywhere; builds first)
#
# VELKOR_ENGINE names a velkor-engine binary to measure instead of building
# build/engine/velkor-engine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
settle_seconds=${SETTLE_SECONDS:-5}

source "$here/../common.sh"
need_tools python3 -- python3
engine=$(engine_binary)
ulimit -n 20000

mkdir -p "$work/certs"
"$engine" ca "$work/certs" >/dev/null
"$engine" server-cert "$work/certs" localhost 127.0.0.1 >/dev/null
printf '// ==UserScript==\n// @match bomb\\.test\n// ==/UserScript==\n' >"$work/bomb.js"

origin_port=$(free_port)
python3 "$here/memory_load.py" origin "$origin_port" >"$work/origin.out" 2>&1 &
pids+=($!)
for _ in $(seq 300); do grep -q ready "$work/origin.out" && break; sleep 0.1; done

ENGINE_LOG=warn "$engine" serve --dynamic \
  --cert "$work/certs/server_crt.crt" --key "$work/certs/server.key" \
  --proxy "endless.test=http://127.0.0.1:$origin_port/" \
  --proxy "bomb.test=http://127.0.0.1:$origin_port/" \
  --script "$work/bomb.js" >"$work/engine.out" 2>&1 &
pids+=($!)
engine_pid=$!
for _ in $(seq 100); do grep -q 'Server started:' "$work/engine.out" && break; sleep 0.1; done
started=$(grep -o 'Server started:[0-9]*,[0-9]*' "$work/engine.out" | head -1)
[[ -n "$started" ]] || { cat "$work/engine.out"; echo "the engine did not start" >&2; exit 1; }
http_port=${started#Server started:}; http_port=${http_port%,*}
https_port=${started##*,}
sleep 1

kib() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$engine_pid/status"; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

printf '| case | peak RSS MiB | RSS %s s later MiB | outcome |\n|---|---|---|---|\n' "$settle_seconds"
printf '| idle after start | %s | %s | |\n' "$(mib "$(kib VmHWM)")" "$(mib "$(kib VmRSS)")"

row() {  # name command...
  local name=$1 outcome
  shift
  reset_peak "$engine_pid"
  outcome=$("$@" 2>&1 | tail -1)
  local peak
  peak=$(kib VmHWM)
  sleep "$settle_seconds"
  printf '| %s | %s | %s | %s |\n' "$name" "$(mib "$peak")" "$(mib "$(kib VmRSS)")" "$outcome"
}

load=(python3 "$here/memory_load.py")
row "endless body, 1 client reads 600 MB" "${load[@]}" fetch "$http_port" endless.test /endless 600 1
row "endless body, 3 clients read 600 MB each" "${load[@]}" fetch "$http_port" endless.test /endless 600 3
row "gzip bomb (1 GiB page), selected script" "${load[@]}" fetch "$http_port" bomb.test /bomb 2048 1
for round in 1 2 3; do
  row "5,000 idle TLS connections, round $round" "${load[@]}" idle-tls "$https_port" 5000 5
done
row "2,000 unfinished TLS handshakes" "${load[@]}" drip-tls "$https_port" 2000 5
