#!/usr/bin/env bash
# Builds the show (the program and its data, nothing else) and starts it in a
# window. Words after the command are passed to vyr (for example:
# ./play.sh mblur, ./play.sh --fullscreen).
set -euo pipefail
cd "$(dirname "$0")"
if [[ "${1:-}" == --help ]]; then
  cat <<'HELP'
Usage: ./play.sh [WORD...]
Installs the show's Debian packages (as root; otherwise prints the apt-get
line), builds vyr and its data into build/ and plays the show in a window.
The words are vyr's: its options and keys follow (README.md says more).
build/vyrtool, for recording, is built by: cmake --build build --target vyrtool
./test.sh builds and runs the tests.
HELP
  [[ -x build/vyr ]] && exec build/vyr --help
  echo "vyr's own options are listed in README.md (and by ./play.sh help)."
  exit 0
fi
scripts/deps.sh show
# A configured build folder is kept as it is: the build step below configures
# it again by itself when a CMakeLists.txt has changed. A new one is made for
# Ninja, whose check of a built tree takes a blink, and without debug
# information, which would take a quarter of the compile time.
[[ -f build/CMakeCache.txt ]] ||
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build build -j"$(nproc)" --target vyr showdata
cd build
exec ./vyr "$@"
