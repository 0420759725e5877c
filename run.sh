#!/usr/bin/env bash
# Installs what is missing, builds, and starts the engine's command-line front end.
# Arguments go to the program, e.g. ./run.sh ca ~/velkor-certs
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
scripts/build.sh
exec build/engine/velkor-engine "$@"
