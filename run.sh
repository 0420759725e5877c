#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
# Arguments go to the program, e.g. ./run.sh config
# ./run.sh install puts the application into the desktop's menu instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
scripts/build.sh
if [[ "${1:-}" == install ]]; then
  exec scripts/install-desktop-entry.sh "$PWD/build/vesk/velkor"
fi
exec build/vesk/velkor "$@"
