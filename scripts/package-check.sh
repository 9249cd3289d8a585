#!/usr/bin/env bash
# Installs the Debian package that cpack makes of BUILD into a fresh Debian 12
# root file system, then, inside that root and from the installed files only,
# plays the show's frame digest (vyrtool capture --digest), which must equal
# BUILD's, runs `vyr --version`, and starts vyr without a display (it must
# find its data in /usr/share/vyr and stop at the video start-up, code 6).
#
#   sudo scripts/package-check.sh BUILD [FOLDER]    (default FOLDER: /var/tmp/vyr-package)
#
# The first run makes FOLDER/base with debootstrap (Debian 12, minbase); each
# run copies it to FOLDER/run, so every install starts from the same clean
# root, and apt-get there fetches the package's dependencies from Debian.
# The machine itself is not changed: everything happens inside FOLDER.
# Needs root (debootstrap, chroot, a /proc mount) and Debian's network.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: package-check.sh BUILD [FOLDER]}" && pwd)"
folder="${2:-/var/tmp/vyr-package}"
[[ $(id -u) -eq 0 ]] || { echo "package-check.sh: run it as root" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "package-check.sh: needs debootstrap (apt-get install debootstrap)" >&2; exit 2; }
started=$SECONDS
mkdir -p "$folder"

run="$folder/run"
# Nothing is removed while anything is mounted inside it, and the removal
# never leaves the folder's own file system.
unmount_all() {
  [[ -d $run ]] || return 0
  findmnt -rn -o TARGET | grep -F "$run/" | sort -r | while read -r m; do umount "$m" || umount -l "$m"; done
  if findmnt -rn -o TARGET | grep -qF "$run/"; then
    echo "package-check.sh: $run still has a mount inside it; not removing it" >&2
    return 1
  fi
}
remove_run() { unmount_all && rm -rf --one-file-system "$run"; }
trap 'unmount_all || true' EXIT

(cd "$build" && cpack --config CPackConfig.cmake -B "$build/package" >"$folder/cpack.log" 2>&1) ||
  { cat "$folder/cpack.log" >&2; exit 1; }
deb=$(ls -t "$build"/package/vyr_*.deb | head -n 1)
echo "package-check.sh: $(basename "$deb"), $(stat -c %s "$deb") bytes"

base="$folder/base"
if [[ ! -x "$base/usr/bin/apt-get" ]]; then
  echo "package-check.sh: making a Debian 12 root in $base (once)"
  rm -rf --one-file-system "$base"
  debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian >"$folder/debootstrap.log" 2>&1 ||
    { tail -n 20 "$folder/debootstrap.log" >&2; exit 1; }
fi
remove_run
cp -a "$base" "$run"
cp /etc/resolv.conf "$run/etc/resolv.conf"
cp "$deb" "$run/tmp/vyr.deb"
mount -t proc proc "$run/proc"

inside() { chroot "$run" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
install_started=$SECONDS
mkdir -p "$folder"
inside bash -c 'apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /tmp/vyr.deb >/tmp/install.log 2>&1' ||
  { tail -n 30 "$run/tmp/install.log" >&2; exit 1; }
echo "package-check.sh: installed with its dependencies in $((SECONDS - install_started)) s"

failed=0
version=$(inside vyr --version)
echo "package-check.sh: vyr --version: $version"
[[ $version == "vyr "* ]] || { echo "package-check.sh: vyr --version printed \"$version\"" >&2; failed=1; }

# From a folder without data: vyr finds /usr/share/vyr and stops at the video
# start-up (no display here), saying nothing else.
set +e
started_out=$(inside bash -c 'cd /tmp && SDL_AUDIODRIVER=dummy vyr --no-setup </dev/null 2>/tmp/vyr.err')
code=$?
set -e
if [[ $code -ne 6 || $started_out != "still time left 2 chew some shrooms.. NO VESA BIOS AVAILABLE" || -s $run/tmp/vyr.err ]]; then
  echo "package-check.sh: the installed vyr did not start as expected (code $code): $started_out $(cat "$run/tmp/vyr.err")" >&2
  failed=1
fi

installed=$(inside bash -c 'cd /tmp && vyrtool capture --digest 2>/dev/null | grep "^digest "')
expected=$(cd "$build" && ./vyrtool capture --digest 2>/dev/null | grep "^digest ")
echo "package-check.sh: installed: $installed; build: $expected"
[[ -n $installed && $installed == "$expected" ]] || { echo "package-check.sh: the installed show's digest differs" >&2; failed=1; }

remove_run
echo "package-check.sh: $( ((failed)) && echo FAILED || echo passed) in $((SECONDS - started)) s"
exit "$failed"
