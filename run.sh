#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
# Arguments go to the program, e.g. ./run.sh config
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
scripts/build.sh
exec build/vesk/velkor "$@"
