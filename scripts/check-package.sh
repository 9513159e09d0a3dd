#!/usr/bin/env bash
# Installs the built package with apt-get (its dependencies resolved by apt), runs the
# installed program, removes the package and checks that every file it brought is gone.
# It changes the system's /usr: run it on a throw-away Debian 12 machine or container, or
# give it a throw-away root (made with `debootstrap --variant=minbase bookworm DIR`), which
# it enters with chroot as a clean Debian 12:
#   bash scripts/check-package.sh [--chroot DIR] [out/storystage_VERSION_ARCH.deb]
set -euo pipefail
root=""
if [ "${1:-}" = "--chroot" ]; then
  root=$2
  shift 2
fi
deb=${1:-$(ls -t "$(dirname "$0")"/../out/storystage_*.deb | head -n 1)}
deb=$(realpath "$deb")

if [ -n "$root" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "check-package: --chroot needs root" >&2; exit 2; }
  cp "$deb" "$root/tmp/"
  cp "$0" "$root/tmp/check-package.sh"
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
  trap 'umount "$root/proc" 2>/dev/null || true' EXIT
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root apt-get update -qq
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    bash /tmp/check-package.sh "/tmp/$(basename "$deb")"
  exit
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if dpkg-query -W -f='${Status}' storystage 2>/dev/null | grep -q 'install ok installed'; then
  echo "check-package: storystage is already installed here; remove it first" >&2
  exit 2
fi
files=$(mktemp)
trap 'rm -f "$files"' EXIT
# Files and links (not directories) the package holds, as installed paths.
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print $NF} $1 ~ /^l/ {print $(NF - 2)}' | sed 's|^\./|/|' >"$files"

export DEBIAN_FRONTEND=noninteractive
before=$(dpkg-query -W -f='${Package}\n' | wc -l)
$SUDO apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
after=$(dpkg-query -W -f='${Package}\n' | wc -l)
missing=0
while read -r f; do [ -e "$f" ] || { echo "not installed (or a link to nothing): $f" >&2; missing=1; }; done <"$files"
[ "$(command -v storystage)" = /usr/bin/storystage ]
version=$(storystage --version)
# The installed program also runs the app headless, from its installed assets.
tmp=$(mktemp -d)
(cd "$tmp" && XDG_STATE_HOME="$tmp/state" storystage --headless --frames 5 --offline --data-dir "$tmp/data" \
  --movies-dir "$tmp/movies" >/dev/null 2>"$tmp/err") || { cat "$tmp/err" >&2; exit 1; }
grep -q "assets in /usr/share/storystage" "$tmp/err"
rm -rf "$tmp"
$SUDO dpkg -r storystage >/dev/null
left=0
while read -r f; do if [ -e "$f" ] || [ -L "$f" ]; then echo "left after dpkg -r: $f" >&2; left=1; fi; done <"$files"
if [ -e /usr/share/storystage ]; then echo "left after dpkg -r: /usr/share/storystage" >&2; left=1; fi
if [ $missing -ne 0 ] || [ $left -ne 0 ]; then exit 1; fi
echo "check-package: $version installed from $(basename "$deb") ($(wc -l <"$files") files; apt installed $((after - before)) packages for it), ran and removed without a trace"
