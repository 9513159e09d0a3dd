#!/usr/bin/env bash
# Formats the tracked C++ files (or each FILE given) in place with .clang-format.
# Usage: tools/style/format.sh [FILE...]
set -euo pipefail
source "$(dirname "$0")/common.sh"
((${#FILES[@]} > 0)) || exit 0
printf '%s\0' "${FILES[@]}" | xargs -0 -n 40 -P "${JOBS:-6}" "$CLANG_FORMAT" --style=file -i
echo "format: ${#FILES[@]} files"
