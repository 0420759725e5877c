#!/usr/bin/env bash
# A CONNECT tunnel that the intercepting proxy does not decrypt (a host it does
# not proxy) against a direct connection: large HTTPS downloads from a local
# TLS origin, over keep-alive connections, the same client both ways. Prints
# MB/s and CPU time per MB: of the whole transfer (client, origin and, through
# the tunnel, the proxy) and of the proxy alone.
#
#   bench/mitm/tunnel.sh [seconds] [connections] [answer-MiB]
#
# VELKOR_ENGINE names a velkor-engine binary to measure instead of building
# build/engine/velkor-engine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-10}
connections=${2:-1}
answer_mib=${3:-16}
source "$here/../common.sh"
need_tools g++ python3 -- g++ python3
engine=$(engine_binary)

g++ -std=c++20 -O2 -o "$work/mitm_load" "$here/mitm_load.cpp" -lssl -lcrypto -pthread

mkdir -p "$work/certs"
"$engine" ca "$work/certs" >/dev/null
"$engine" server-cert "$work/certs" localhost >/dev/null

origin_port=$(free_port)
"$work/mitm_load" origin "$origin_port" "$work/certs/server_crt.crt" "$work/certs/server.key" \
  $((answer_mib << 20)) &
pids+=($!)
origin_pid=$!
wait_port "$origin_port"
origin="localhost:$origin_port"

# The proxy proxies another host only, so the origin is reached through a tunnel.
# (An engine from before tunnels intercepts it instead, and then checks the
# origin's certificate against SSL_CERT_FILE.)
SSL_CERT_FILE="$work/certs/root_crt.crt" ENGINE_LOG=warn "$engine" mitm --server-host 127.0.0.1:1 --ca "$work/certs/root_crt.crt" \
  --ca-key "$work/certs/root.key" --port-file "$work/engine.port" \
  --proxy steamcommunity.com=https://127.0.0.1:1/ >"$work/engine.out" 2>&1 &
pids+=($!)
engine_pid=$!
for _ in $(seq 100); do [[ -s "$work/engine.port" ]] && break; sleep 0.1; done
engine_port=$(cat "$work/engine.port")
wait_port "$engine_port"

# CPU time (user + system) of a process so far, in ms.
cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{print int(($14 + $15) * 1000 / hz)}' "/proc/$1/stat"; }

# download PROXY_PORT: the client's JSON line, with the CPU time the origin
# and the proxy spent meanwhile added.
download() {
  local origin_before engine_before result
  origin_before=$(cpu_ms "$origin_pid")
  engine_before=$(cpu_ms "$engine_pid")
  result=$("$work/mitm_load" download "$1" "$origin" /bench "$connections" "$seconds")
  python3 -c 'import json, sys; r = json.loads(sys.argv[1]); r["origin_cpu_ms"] = int(sys.argv[2]); r["proxy_cpu_ms"] = int(sys.argv[3]); print(json.dumps(r))' \
    "$result" $(($(cpu_ms "$origin_pid") - origin_before)) $(($(cpu_ms "$engine_pid") - engine_before))
}
direct=$(download 0)
tunnel=$(download "$engine_port")
engine_rss=$(peak_rss "$engine_pid")

python3 - "$direct" "$tunnel" "$engine_rss" "$connections" "$seconds" "$answer_mib" <<'PY'
import json, sys
direct, tunnel = (json.loads(a) for a in sys.argv[1:3])
engine_rss, connections, seconds, answer_mib = (int(a) for a in sys.argv[3:7])
def per_mb(ms, row):
    mb = row["bytes"] / 1e6
    return ms / mb if mb else float("nan")
def total(row):
    return row["cpu_ms"] + row["origin_cpu_ms"] + row["proxy_cpu_ms"]
print(f"HTTPS downloads of {answer_mib} MiB answers, {connections} connection(s), {seconds} s each")
print(f"{'':10}{'MB/s':>10}{'CPU ms/MB, all':>18}{'CPU ms/MB, proxy':>20}{'failures':>10}")
for label, row in (("direct", direct), ("tunnel", tunnel)):
    print(f"{label:10}{row['mb_per_s']:>10.1f}{per_mb(total(row), row):>18.3f}"
          f"{per_mb(row['proxy_cpu_ms'], row):>20.3f}{row['failures']:>10}")
print(f"tunnel/direct MB/s: {tunnel['mb_per_s'] / direct['mb_per_s']:.2f}x; "
      f"proxy peak RSS {engine_rss} KiB")
PY
