#!/usr/bin/env bash
# The engine's intercepting proxy against mitmproxy (mitmdump) with the same
# root CA, through CONNECT + TLS keep-alive connections. Both decrypt the
# browser's TLS and send the requests as plain HTTP to the same local origin,
# which stands where the engine's web service is (the engine intercepts only
# the hosts it proxies, and sends their requests there). For 1 KiB and 100 KiB
# answers it prints requests/s, p50/p99 latency and CPU time per request of
# each proxy (from /proc/PID/stat over the load), the engine's figures as
# ratios to mitmproxy's; then the peak RSS of each, the latency a proxy adds
# over a direct request to the TLS origin, and the time to a first-sight host
# certificate.
#
#   bench/mitm/run.sh [seconds] [connections]
#
# VELKOR_ENGINE names a velkor-engine binary to measure instead of building
# build/engine/velkor-engine.
# Installs what it needs (mitmproxy from Debian, g++, python3) when missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-10}
connections=${2:-16}
source "$here/../common.sh"
need_tools mitmdump g++ python3 -- mitmproxy g++ python3
engine=$(engine_binary)

g++ -std=c++20 -O2 -o "$work/mitm_load" "$here/mitm_load.cpp" -lssl -lcrypto -pthread

# One root CA for both proxies; the origin's certificate is signed by it too,
# and both proxies trust it (and only it) toward the origin.
mkdir -p "$work/certs"
"$engine" ca "$work/certs" >/dev/null
"$engine" server-cert "$work/certs" localhost >/dev/null
mkdir -p "$work/mitmproxy"
cat "$work/certs/root.key" "$work/certs/root_crt.crt" >"$work/mitmproxy/mitmproxy-ca.pem"

origin_port=$(free_port)
"$work/mitm_load" origin "$origin_port" "$work/certs/server_crt.crt" "$work/certs/server.key" 1024 &
pids+=($!)
plain_port=$(free_port)
"$work/mitm_load" origin "$plain_port" - - 1024 &
pids+=($!)
wait_port "$origin_port"
wait_port "$plain_port"
origin="localhost:$origin_port"
plain="127.0.0.1:$plain_port"

# The engine intercepts the origin's host and the certificate test's hosts
# (h0.bench.test, ...), as it would proxied hosts.
cert_hosts=50
proxied=(--proxy "localhost=http://$plain/")
for ((i = 0; i < cert_hosts; i++)); do proxied+=(--proxy "h$i.bench.test=http://$plain/"); done
ENGINE_LOG=warn "$engine" mitm \
  --server-host "$plain" --ca "$work/certs/root_crt.crt" --ca-key "$work/certs/root.key" \
  --port-file "$work/engine.port" "${proxied[@]}" >"$work/engine.out" 2>&1 &
pids+=($!)
engine_pid=$!
for _ in $(seq 100); do [[ -s "$work/engine.port" ]] && break; sleep 0.1; done
engine_port=$(cat "$work/engine.port")
wait_port "$engine_port"

mitm_port=$(free_port)
# connection_strategy=lazy: mitmproxy then makes a host certificate without
# first asking the origin for its own, as the engine does. map_remote sends
# the decrypted requests to the plain origin, as the engine does.
mitmdump -q --listen-host 127.0.0.1 --listen-port "$mitm_port" \
  --set confdir="$work/mitmproxy" --set connection_strategy=lazy \
  --map-remote "|https://$origin|http://$plain" &
pids+=($!)
mitm_pid=$!
wait_port "$mitm_port"

tick_us=$((1000000 / $(getconf CLK_TCK)))
load() { "$work/mitm_load" load "$1" "$origin" "$2" "$3" "$seconds"; }
# load_measured PROXY_PORT PROXY_PID PATH: the load's JSON with the proxy's
# CPU time over it (us) added.
load_measured() {
  local before after result
  before=$(cpu_ticks "$2")
  result=$(load "$1" "$3" "$connections")
  after=$(cpu_ticks "$2")
  echo "${result%\}}, \"cpu_us\": $(((after - before) * tick_us))}"
}
direct=$(load 0 /1024 "$connections")
engine_small=$(load_measured "$engine_port" "$engine_pid" /1024)
mitm_small=$(load_measured "$mitm_port" "$mitm_pid" /1024)
engine_large=$(load_measured "$engine_port" "$engine_pid" /102400)
mitm_large=$(load_measured "$mitm_port" "$mitm_pid" /102400)
# The latency a proxy adds, on one connection: under full load the p50 is
# mostly time spent queueing behind the other connections.
direct_one=$(load 0 /1024 1)
engine_one=$(load "$engine_port" /1024 1)
mitm_one=$(load "$mitm_port" /1024 1)
engine_certs=$("$work/mitm_load" certs "$engine_port" "$cert_hosts")
mitm_certs=$("$work/mitm_load" certs "$mitm_port" "$cert_hosts")
engine_rss=$(peak_rss "$engine_pid")
mitm_rss=$(peak_rss "$mitm_pid")

python3 - "$direct" "$engine_small" "$mitm_small" "$engine_large" "$mitm_large" \
  "$engine_certs" "$mitm_certs" "$direct_one" "$engine_one" "$mitm_one" \
  "$engine_rss" "$mitm_rss" "$connections" "$seconds" <<'PY'
import json, sys
(direct, engine_small, mitm_small, engine_large, mitm_large, engine_certs, mitm_certs,
 direct_one, engine_one, mitm_one) = (json.loads(a) for a in sys.argv[1:11])
engine_rss, mitm_rss, connections, seconds = (int(a) for a in sys.argv[11:15])
ratio = lambda a, b: f"{a / b:.2f}x" if b else "n/a"
cpu_per_request = lambda r: r["cpu_us"] / max(r["requests"], 1)
for size, engine, mitm in (("1 KiB", engine_small, mitm_small),
                           ("100 KiB", engine_large, mitm_large)):
    print(f"CONNECT + TLS keep-alive, {size} answers from a plain origin, "
          f"{connections} connections, {seconds} s each")
    print(f"{'':24}{'engine':>12}{'mitmproxy':>12}{'engine/mitmproxy':>18}")
    for label, key in (("requests/s", "rps"), ("p50 latency (us)", "p50_us"),
                       ("p99 latency (us)", "p99_us")):
        print(f"{label:24}{engine[key]:>12}{mitm[key]:>12}{ratio(engine[key], mitm[key]):>18}")
    e_cpu, m_cpu = cpu_per_request(engine), cpu_per_request(mitm)
    print(f"{'CPU per request (us)':24}{e_cpu:>12.1f}{m_cpu:>12.1f}{ratio(e_cpu, m_cpu):>18}"
          f"   (mitmproxy/engine {ratio(m_cpu, e_cpu)})")
    print(f"{'failures':24}{engine['failures']:>12}{mitm['failures']:>12}\n")
print(f"{'peak RSS (KiB)':24}{engine_rss:>12}{mitm_rss:>12}{ratio(engine_rss, mitm_rss):>18}")
print(f"direct (no proxy), 1 KiB: {direct['rps']} requests/s, p50 {direct['p50_us']} us")
print(f"one connection, p50 (us): direct {direct_one['p50_us']}, engine {engine_one['p50_us']}, "
      f"mitmproxy {mitm_one['p50_us']}")
print(f"p50 added over direct on one connection (us): "
      f"engine {engine_one['p50_us'] - direct_one['p50_us']}, "
      f"mitmproxy {mitm_one['p50_us'] - direct_one['p50_us']}")
print(f"first-sight host certificate, CONNECT + handshake p50/p99 (us): "
      f"engine {engine_certs['p50_us']}/{engine_certs['p99_us']}, "
      f"mitmproxy {mitm_certs['p50_us']}/{mitm_certs['p99_us']}")
PY
