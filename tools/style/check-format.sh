#!/usr/bin/env bash
# Fails when a tracked C++ file (or each FILE given) differs from .clang-format.
# Usage: tools/style/check-format.sh [FILE...]
set -euo pipefail
source "$(dirname "$0")/common.sh"
((${#FILES[@]} > 0)) || exit 0
if printf '%s\0' "${FILES[@]}" | xargs -0 -n 40 -P "${JOBS:-6}" "$CLANG_FORMAT" --style=file --dry-run --Werror; then
  echo "format: ${#FILES[@]} files clean"
else
  echo "format: differences above; run tools/style/format.sh" >&2
  exit 1
fi
