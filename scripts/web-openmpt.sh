#!/usr/bin/env bash
# Builds libopenmpt for the page with em++, from Debian's own source package of
# the libopenmpt installed here (so the page mixes the module as the native
# build does), into OUT (default build-web/openmpt): OUT/lib/libopenmpt.a and
# OUT/include/libopenmpt/.
#
# apt-get source needs deb-src lines: they are derived from the machine's own
# deb lines into a private sources list under OUT, and apt-get runs with its
# lists and cache there too, so the system's apt setup is never changed. apt
# checks the source files against the archive's signed Release file.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$here/build-web/openmpt}")"
jobs=$(nproc)
export NODE_PATH=/usr/share/nodejs

version=$(dpkg-query -W -f='${source:Version}' "libopenmpt-dev:$(dpkg --print-architecture)" 2>/dev/null || true)
[[ -n "$version" ]] || { echo "web-openmpt.sh: libopenmpt-dev is not installed (scripts/deps.sh show)" >&2; exit 1; }
upstream=${version%-*}
upstream=${upstream#*:}
stamp="$out/lib/libopenmpt-$version.built"
if [[ -f "$stamp" && -f "$out/lib/libopenmpt.a" ]]; then exit 0; fi

apt="$out/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/src"
# deb lines to deb-src lines: one-line lists and deb822 stanzas alike.
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$f" ]] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
  done
} > "$apt/sources.list"
: > "$apt/sources.sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -f "$f" ]] || continue
  awk 'BEGIN{RS=""; ORS="\n\n"} /(^|\n)Types:[^\n]*deb([ \t\n]|$)/ && !/(^|\n)Enabled:[ \t]*no/ {
         sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >> "$apt/sources.sources"
done
mkdir -p "$apt/sources.list.d"
mv "$apt/sources.sources" "$apt/sources.list.d/private.sources"
aptopts=(-o "Dir::Etc::sourcelist=$apt/sources.list" -o "Dir::Etc::sourceparts=$apt/sources.list.d"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1"
         -o "APT::Sandbox::User=$(id -un)")
if [[ ! -f "$apt/src/libopenmpt_$upstream.orig.tar.gz" && ! -d "$apt/src/libopenmpt-$upstream" ]]; then
  apt-get -q "${aptopts[@]}" update >/dev/null
  (cd "$apt/src" && apt-get -q "${aptopts[@]}" source --download-only "libopenmpt=$version" >/dev/null)
fi
src="$apt/src/libopenmpt-$upstream"
if [[ ! -d "$src" ]]; then
  (cd "$apt/src" && dpkg-source --no-check -x libopenmpt_"$version".dsc "libopenmpt-$upstream" >/dev/null)
fi

# The library's own sources, without the file readers of formats the show
# never plays that would need other libraries (mpg123, vorbis, zlib).
obj="$out/obj"
mkdir -p "$obj" "$out/lib" "$out/include/libopenmpt"
flags=(-O2 -std=c++17 -fwasm-exceptions -DLIBOPENMPT_BUILD -DNDEBUG -DMPT_WITH_NONE
       -I"$src" -I"$src/common" -I"$src/src" -I"$src/build/svn_version")
mapfile -t files < <(cd "$src" && ls libopenmpt/libopenmpt_c.cpp libopenmpt/libopenmpt_cxx.cpp \
  libopenmpt/libopenmpt_impl.cpp libopenmpt/libopenmpt_ext_impl.cpp common/*.cpp sounddsp/*.cpp \
  soundlib/*.cpp soundlib/plugins/*.cpp soundlib/plugins/dmo/*.cpp 2>/dev/null)
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c \
  'o="$1/$(echo "$2" | tr / _).o"; s="$3/$2"; shift 3; [ -f "$o" ] || { em++ -w "$@" -c "$s" -o "$o.tmp" && mv "$o.tmp" "$o"; }' _ "$obj" {} "$src" "${flags[@]}"
rm -f "$out/lib/libopenmpt.a"
emar rcs "$out/lib/libopenmpt.a" "$obj"/*.o
cp "$src"/libopenmpt/libopenmpt.h "$src"/libopenmpt/libopenmpt.hpp "$src"/libopenmpt/libopenmpt_ext.hpp \
  "$src"/libopenmpt/libopenmpt_ext.h "$src"/libopenmpt/libopenmpt_config.h "$src"/libopenmpt/libopenmpt_version.h \
  "$out/include/libopenmpt/"
touch "$stamp"
