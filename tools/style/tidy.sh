#!/usr/bin/env bash
# Runs clang-tidy-14 (.clang-tidy at the root; engine/.clang-tidy adds the naming check) over
# the engine's sources, or over the folders given, with a configured build's compile commands.
# Usage: tools/style/tidy.sh [BUILD_DIR] [FOLDER...]   (default build/dev, engine)
set -euo pipefail
cd "$(git -C "$(dirname "$0")" rev-parse --show-toplevel)"
build=${1:-build/dev}
shift || true
folders=("$@")
((${#folders[@]} > 0)) || folders=(engine)
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "tidy: no $build/compile_commands.json; configure first:" >&2
  echo "  cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Debug" >&2
  exit 2
fi
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
regex="$PWD/($(IFS='|'; echo "${folders[*]}"))/"
"$runner" -p "$build" -j "${JOBS:-6}" -quiet "$regex"
