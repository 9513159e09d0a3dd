#!/usr/bin/env bash
# Installs the built package with apt-get (its dependencies resolved by apt), runs the
# installed program, removes the package and checks that every file it brought is gone.
# Meant for a throw-away Debian 12 machine or container: it changes the system's /usr.
#   bash scripts/check-package.sh [out/storystage_VERSION_ARCH.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls -t out/storystage_*.deb | head -n 1)}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if dpkg-query -W -f='${Status}' storystage 2>/dev/null | grep -q 'install ok installed'; then
  echo "check-package: storystage is already installed here; remove it first" >&2
  exit 2
fi
files=$(mktemp)
trap 'rm -f "$files"' EXIT
# Files (not directories) the package holds, as installed paths.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./|/|' >"$files"

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y -qq "./$deb" >/dev/null
missing=0
while read -r f; do [ -e "$f" ] || { echo "not installed: $f" >&2; missing=1; }; done <"$files"
version=$(storystage --version)
[ "$(command -v storystage)" = /usr/bin/storystage ]
$SUDO dpkg -r storystage >/dev/null
left=0
while read -r f; do [ -e "$f" ] && { echo "left after dpkg -r: $f" >&2; left=1; }; done <"$files"
[ -e /usr/share/storystage ] && { echo "left after dpkg -r: /usr/share/storystage" >&2; left=1; }
[ $missing -eq 0 ] && [ $left -eq 0 ]
echo "check-package: $version installed from $deb ($(wc -l <"$files") files) and removed without a trace"
