#!/usr/bin/env bash
# Runs .ci/run as CI runs it: on a clean clone of this checkout's HEAD, inside
# a fresh Debian 12 root file system where only the base compilers are
# installed and everything else comes from the project's own scripts.
#
#   sudo scripts/fresh-ci.sh [FOLDER]     (default /var/tmp/vyr-fresh)
#
# The first run makes FOLDER/base with debootstrap (a few minutes); every run
# copies it to FOLDER/run, so each starts from the same untouched machine.
# Needs root (debootstrap, chroot, bind mounts) and Debian's network.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="${1:-/var/tmp/vyr-fresh}"
[[ $(id -u) -eq 0 ]] || { echo "fresh-ci.sh: run it as root" >&2; exit 2; }
command -v debootstrap >/dev/null || apt-get install -y -q debootstrap

base="$folder/base"
if [[ ! -x "$base/usr/bin/g++" ]]; then
  rm -rf "$base"
  debootstrap --variant=minbase \
    --include=g++,cmake,git,python3,libgtest-dev,libgmock-dev,libbenchmark-dev,ca-certificates \
    bookworm "$base" http://deb.debian.org/debian
fi

run="$folder/run"
for m in dev/shm dev/pts dev proc; do umount "$run/$m" 2>/dev/null || true; done
rm -rf "$run"
cp -a "$base" "$run"
cp /etc/resolv.conf "$run/etc/resolv.conf"
git clone -q --no-local "$here" "$run/work/vyr"
git -C "$run/work/vyr" checkout -q "$(git -C "$here" rev-parse HEAD)"

mounted=()
cleanup() { for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || true; done; }
trap cleanup EXIT
for m in proc dev dev/pts dev/shm; do
  mkdir -p "$run/$m"
  mount --bind "/$m" "$run/$m"
  mounted+=("$run/$m")
done
chroot "$run" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
  bash -c 'cd /work/vyr && .ci/run'
