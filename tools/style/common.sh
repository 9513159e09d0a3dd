# Shared by the style scripts: the formatter and the C++ files it owns.
# Sourced, not run. Sets CLANG_FORMAT and fills the array FILES.

ARGS=()
for a in "$@"; do ARGS+=("$(realpath "$a")"); done
cd "$(git -C "$(dirname "${BASH_SOURCE[0]}")" rev-parse --show-toplevel)"

CLANG_FORMAT=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
if [[ -z "$CLANG_FORMAT" ]]; then
  echo "clang-format-14 not found (apt-get install clang-format-14)" >&2
  exit 2
fi

# Tracked C++ files; third-party code and fuzz fixtures would be left out here.
style_files() {
  git ls-files -- '*.cpp' '*.h' ':!:third_party/**' ':!:**/fixtures/**' ':!:fuzz/**/crashes/**' ':!:fuzz/**/seeds/**'
}

FILES=()
if ((${#ARGS[@]} > 0)); then
  FILES=("${ARGS[@]}")
else
  mapfile -t FILES < <(style_files)
fi
