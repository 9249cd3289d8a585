#!/usr/bin/env bash
# Makes sure the Debian packages of the named lists are installed
# (scripts/packages-LIST.txt: "show", "test", "arm64"; default "show"):
# installs the missing ones when run as root, otherwise prints the one apt-get
# line to run and fails. An entry NAME:ARCH (libsdl2-dev:arm64) is that
# architecture's build of the package, installed beside the machine's own
# (Debian's multiarch): the architecture is added to dpkg first when needed,
# and the machine's own packages are then upgraded. Each change to the
# machine is said on a line before it is made.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wanted=()
for list in "${@:-show}"; do
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    wanted+=("$pkg")
  done < "$here/packages-$list.txt"
done
# One dpkg-query for all of them: it is slow to start, and is started once.
# A package counts under its name when it is of the machine's own
# architecture (or of none), and under NAME:ARCH always.
native=$(dpkg --print-architecture)
declare -A installed=()
while read -r status pkg arch; do
  [[ "$status" == installed ]] || continue
  installed[$pkg:$arch]=1
  [[ "$arch" == "$native" || "$arch" == all ]] && installed[$pkg]=1
done < <(dpkg-query -W -f='${db:Status-Status} ${Package} ${Architecture}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
  [[ -n "${installed[$pkg]:-}" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
if [[ $(id -u) -eq 0 ]]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Foreign architectures the list names, not yet known to dpkg.
  foreign=()
  for pkg in "${missing[@]}"; do
    [[ "$pkg" == *:* ]] || continue
    arch=${pkg##*:}
    [[ "$arch" == "$native" ]] && continue
    dpkg --print-foreign-architectures | grep -qx "$arch" || foreign+=("$arch")
  done
  for arch in $(printf '%s\n' "${foreign[@]}" | sort -u); do
    echo "Adding the architecture $arch to dpkg"
    dpkg --add-architecture "$arch"
  done
  apt-get update -q
  # A library installed for two architectures (Multi-Arch: same) must be of one
  # version in both: the machine's own packages are brought up to the versions
  # the foreign ones will have before those are installed.
  if printf '%s\n' "${missing[@]}" | grep -q ':'; then
    echo "Upgrading the machine's packages first (a library of two architectures is of one version in both)"
    apt-get upgrade -y -q
  fi
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Some packages are missing. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
