#!/usr/bin/env bash
# Installs the Debian packages Tessaly builds and tests with; does nothing when all are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  zlib1g-dev libpng-dev libjpeg62-turbo-dev liblcms2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  scribus-data qt6-base-dev xvfb xauth xdotool
  imagemagick netpbm libtiff-tools giflib-tools icoutils libjpeg-turbo-progs pngquant
  python3-pil
)
# `setup.sh fuzz` (run by make fuzz) adds clang, libFuzzer's runtime and zzuf (for
# fuzz/cli_fuzz.sh); the build and the tests never need them.
if [ "${1:-}" = "fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev zzuf)
fi
# `setup.sh run` (make run on a machine without a display) adds the local VNC server.
if [ "${1:-}" = "run" ]; then
  PACKAGES+=(x11vnc)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
