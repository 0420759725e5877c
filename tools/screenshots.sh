#!/usr/bin/env bash
# Saves PNG screenshots of every screen of the window, drawn under Xvfb
# (OpenGL, so the blurs show) on scripted services: home, the mode list,
# plugins, a pending start, the accelerated screen, the stop dialog, the
# check panel and the port-holder dialog.
# Usage: tools/screenshots.sh [directory]   (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh
cmake --build build --target velkor_screenshots
directory=${1:-build/screenshots}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/config QT_QPA_PLATFORM=xcb ENGINE_LOG=warn \
  xvfb-run -a -s "-screen 0 1280x800x24" build/vesk/tests/velkor_screenshots "$directory"
