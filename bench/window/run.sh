#!/usr/bin/env bash
# The window at rest: resident memory of the idle application and the CPU it
# uses while the home screen's star field animates, on an X display (Xvfb,
# drawn by llvmpipe as on a desktop without a GPU) and offscreen (software).
#   bench/window/run.sh [SECONDS]   (default 20 s of sampling per platform)
# The application runs on a project folder, home and settings store of its
# own in a temporary folder; it changes nothing on the machine.
set -euo pipefail
source "$(dirname "$0")/../common.sh"
need_tools Xvfb -- xvfb xauth
"$bench_root/scripts/build.sh" >/dev/null
velkor=$bench_root/build/vesk/velkor
seconds=${1:-20}
ticks=$(getconf CLK_TCK)

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(cat "$work/display")

# measure PLATFORM: starts the window, lets it settle, samples its CPU over
# $seconds and prints one line.
measure() {
  local platform=$1 home=$work/$1 pid before after
  mkdir -p "$home"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" VELKOR_PROJECT_DIR="$home/project" \
    GSETTINGS_BACKEND=memory ENGINE_LOG=warn DISPLAY="$display" QT_QPA_PLATFORM="$platform" \
    "$velkor" >"$home/out.txt" 2>&1 &
  pid=$!
  pids+=("$pid")
  # Start-up makes the certificates and loads the screens: not measured.
  sleep 8
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  printf '%-10s resident %4d MiB (peak %4d MiB)   CPU %5.1f %% of one core over %d s\n' \
    "$platform" "$(($(awk '/VmRSS/ {print $2}' "/proc/$pid/status") / 1024))" \
    "$(($(peak_rss "$pid") / 1024))" \
    "$(awk -v t="$((after - before))" -v hz="$ticks" -v s="$seconds" 'BEGIN {print t * 100 / hz / s}')" \
    "$seconds"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

measure xcb
measure offscreen
