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
if ! command -v debootstrap >/dev/null; then
  echo "fresh-ci.sh: installing debootstrap on this machine"
  apt-get install -y -q debootstrap
fi

# Removes a folder of this script's, but only once nothing is mounted at or
# below it: a bind mount of /dev still busy would otherwise have the machine's
# own files removed through it. --one-file-system keeps rm on the folder's
# file system whatever happens meanwhile.
mounts_inside() {
  local real
  real=$(realpath -m "$1")
  # The mount points, as /proc/self/mounts writes them (a space as \040).
  awk -v d="$real" '{ gsub(/\\040/, " ", $2) } $2 == d || index($2, d "/") == 1 { print $2 }' /proc/self/mounts
}
remove_folder() {
  local dir=$1
  [[ -e $dir ]] || return 0
  local left
  left=$(mounts_inside "$dir")
  if [[ -n $left ]] || mountpoint -q "$dir"; then
    echo "fresh-ci.sh: not removing $dir: still mounted inside it:" >&2
    echo "${left:-$dir}" >&2
    echo "fresh-ci.sh: unmount those (umount PATH), then run this again" >&2
    exit 1
  fi
  rm -rf --one-file-system "$dir"
}

base="$folder/base"
if [[ ! -x "$base/usr/bin/g++" ]]; then
  remove_folder "$base"
  echo "fresh-ci.sh: making a Debian 12 root file system in $base (debootstrap)"
  debootstrap --variant=minbase \
    --include=g++,cmake,git,python3,libgtest-dev,libgmock-dev,libbenchmark-dev,ca-certificates \
    bookworm "$base" http://deb.debian.org/debian
fi

run="$folder/run"
# The mounts a run that was stopped may have left, innermost first.
for m in dev/shm dev/pts dev proc; do
  if mountpoint -q "$run/$m"; then umount "$run/$m" || true; fi
done
remove_folder "$run"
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
