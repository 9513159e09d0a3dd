#!/usr/bin/env bash
# Builds the Debian package (storystage_VERSION_ARCH.deb) into out/ and checks it:
# lintian (no errors), desktop-file-validate and appstreamcli validate on the staged install.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/package}
OUT=${OUT_DIR:-out}
# Debian's hardening: checked buffer functions, read-only relocations bound at start.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTORYSTAGE_TESTS=OFF -DSTORYSTAGE_BENCH=OFF \
  -DSTORYSTAGE_BUILD_TREE_ASSETS=OFF -DSTORYSTAGE_SYSTEM_FONTS=ON \
  -DCMAKE_C_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
  -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now" >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$BUILD" --prefix /usr >/dev/null
desktop-file-validate "$stage"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml

(cd "$BUILD" && cpack -G DEB >/dev/null)
mkdir -p "$OUT"
deb=$(ls -t "$BUILD"/storystage_*.deb | head -n 1)
cp "$deb" "$OUT/"
deb="$OUT/$(basename "$deb")"
# Errors fail the build; warnings are printed for a person to read.
lintian --fail-on error "$deb"
echo "package: $deb ($(du -h "$deb" | cut -f1))"
