#!/usr/bin/env bash
# Installs what storystage needs to build, run and test on Debian 12.
# Idempotent: apt-get runs only for packages that are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang libclang-rt-14-dev clang-format-14
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libcurl4-openssl-dev libpugixml-dev nlohmann-json3-dev libstb-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libfribidi-dev liblitehtml-dev
  librsvg2-bin
  fonts-noto-core fonts-noto-ui-core fonts-noto-mono
  mono-mcs mono-runtime libmono-corlib4.5-cil libmono-system-runtime-serialization4.0-cil
  ffmpeg ffmpeg-doc sox espeak-ng bc time xdg-utils
  xvfb xauth xdotool libgl1-mesa-dri libxml2-utils
  python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
