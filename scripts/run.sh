#!/usr/bin/env bash
# Sets everything up and runs the app. Without a display it runs the headless demo
# and prints where the video went.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTORYSTAGE_TESTS=OFF -DSTORYSTAGE_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target storystage
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BUILD/app/storystage" "$@"
else
  exec "$BUILD/app/storystage" demo "$@"
fi
