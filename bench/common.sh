# Shared by the benchmark scripts: the tools they need, the engine they
# measure, a work folder and the processes started in it (both gone when the
# script ends), and small helpers.
#   source "$(dirname "$0")/../common.sh"
bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The processors the script and everything it starts run on, as a taskset
# list: BENCH_CPUS, "0,1" unless set, "all" for the whole machine. Two, as on
# the machine of the first figures: the load, the proxies and the upstream
# share them, and a proxy that runs a worker per processor runs two.
bench_cpus=${BENCH_CPUS:-0,1}
if [[ $bench_cpus != all ]]; then
  taskset -p -c "$bench_cpus" $$ >/dev/null ||
    { echo "BENCH_CPUS is a processor list for taskset or \"all\", not \"$bench_cpus\"" >&2; exit 2; }
fi

# need_tools COMMAND... -- PACKAGE...: installs the Debian packages (and the
# project's test packages) when one of the commands is missing. Services the
# packages bring are not started.
need_tools() {
  "$bench_root/scripts/install-deps.sh" test
  local commands=() packages=() seen_separator=0 tool
  for tool in "$@"; do
    if [[ $tool == -- ]]; then seen_separator=1
    elif ((seen_separator)); then packages+=("$tool")
    else commands+=("$tool"); fi
  done
  for tool in "${commands[@]}"; do
    if ! command -v "$tool" >/dev/null; then
      printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${packages[@]}"
      rm -f /usr/sbin/policy-rc.d
      return
    fi
  done
}

# The velkor-engine to measure: $VELKOR_ENGINE, or build/engine/velkor-engine
# built now.
engine_binary() {
  if [[ -n "${VELKOR_ENGINE:-}" ]]; then
    echo "$VELKOR_ENGINE"
  else
    "$bench_root/scripts/build.sh" >/dev/null
    echo "$bench_root/build/engine/velkor-engine"
  fi
}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A TCP port on 127.0.0.1 that nothing listens on right now.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Waits up to 10 s for something to listen on 127.0.0.1:$1.
wait_port() { for _ in $(seq 200); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return; sleep 0.05; done; return 1; }

# The processes given and the children of the first: what a measurement
# of "a proxy" covers (nginx is a master and its workers).
family() { echo "$@" $(pgrep -P "$1" || true); }

# family_sum FILE AWK-PROGRAM PID...: the sum over the family of the number
# the program prints from /proc/PID/FILE (0 for a process gone meanwhile).
family_sum() {
  local file=$1 program=$2 total=0 pid
  shift 2
  for pid in $(family "$@"); do
    total=$((total + $(awk "$program" "/proc/$pid/$file" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# Peak resident memory of the family, in KiB.
peak_rss() { family_sum status '/VmHWM/ {print $2}' "$@"; }

# Starts a new peak (VmHWM) for the family, so that a measurement reports
# its own peak.
reset_peak() {
  local pid
  for pid in $(family "$@"); do echo 5 >"/proc/$pid/clear_refs"; done
}

# CPU time (clock ticks, user and system) of the family so far.
cpu_ticks() { family_sum stat '{print $14 + $15}' "$@"; }
