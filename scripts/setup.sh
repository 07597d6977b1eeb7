#!/usr/bin/env bash
# Installs the Debian packages Vexmora needs to build, run and test.
# Quiet and quick when everything is already present.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  libavcodec-dev libavformat-dev libavfilter-dev libavutil-dev
  libswscale-dev libswresample-dev libavdevice-dev
  libsdl2-dev
  qt6-base-dev qt6-image-formats-plugins qt6-svg-dev qt6-qpa-plugins
  dbus-daemon xvfb xauth xdotool jq
  parallel
  desktop-file-utils appstream
  libgtest-dev libgmock-dev
  libsimpleini-dev
  fonts-dejavu-core
)

# The benchmarks compare against the ffmpeg program and time with GNU time.
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(ffmpeg time)
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
