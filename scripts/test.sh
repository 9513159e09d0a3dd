#!/usr/bin/env bash
# Sets everything up and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTORYSTAGE_BENCH=ON >/dev/null
cmake --build "$BUILD"
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$BUILD" --output-on-failure --timeout 600 -j "$jobs"
