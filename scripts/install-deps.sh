#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Usage: scripts/install-deps.sh build|test
set -euo pipefail

build_packages=(
  g++ cmake ninja-build pkg-config
  libboost1.81-dev libboost-url1.81-dev libboost-json1.81-dev
  libssl-dev libnghttp2-dev libre2-dev zlib1g-dev libspdlog-dev libfmt-dev libc-ares-dev
  qt6-base-dev qcoro-qt6-dev libyaml-cpp-dev
  # The window: Qt Quick, Charts, Lottie, the blurs, and a font for the
  # Chinese texts.
  qt6-declarative-dev qt6-charts-dev qt6-lottie-dev qt6-5compat-dev
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtqml-workerscript qml6-module-qtcharts
  qml6-module-qt-labs-lottieqt qml6-module-qt5compat-graphicaleffects fonts-wqy-microhei
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  openssl curl nghttp2-client chromium libnss3-tools
  libglib2.0-bin gsettings-desktop-schemas iproute2
  libkf5config-bin desktop-file-utils
  # tools/screenshots.sh draws the window under Xvfb.
  xvfb xauth
)

wanted=("${build_packages[@]}")
if [[ "${1:-build}" == test ]]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "error: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
