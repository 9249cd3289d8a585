#!/usr/bin/env bash
# Puts known one-line slips into the scenes, their tracks, the driver's options
# and vyrtool, one at a time, and checks that a test fails for each: the tests
# must tell every slip. Each file is restored from a copy after its run.
# Needs a configured build in build/ (Makefile generator).
#   scripts/scene_faults.sh [NUMBER...]     (all slips when none is given)
set -uo pipefail
cd "$(dirname "$0")/.."
build=build

# number | file | literal text (every place it occurs) | replacement | test program | gtest filter
faults=(
  "1|src/scenes/zoom_picture.cpp|OmPicture, OmTrack|OmPicture, LogoTrack|test_scenes|SceneFrames.*"
  "2|src/scenes/credits.cpp|0xFFFF, 255 - SceneTicks|0xFFFF, 254 - SceneTicks|test_scenes|SceneFrames.*"
  "3|src/scenes/credits.cpp|{&PortraitSource2, &PortraitImage2|{&PortraitSource3, &PortraitImage2|test_scenes|SceneFrames.*"
  "4|src/scenes/title.cpp|320 + n / 2, 180|320, 180|test_scenes|SceneFrames.*"
  "5|src/assets/assets.cpp|{1000, 200, 200, 255}|{1000, 150, 150, 255}|test_assets|Assets.*"
  "6|src/assets/assets.cpp|{750, 840, 380, 0}|{750, 840, -20, 0}|test_assets|Assets.*"
  "7|src/scenes/mushrooms.cpp|e.mesh == 0 ?|e.mesh == 1 ?|test_scenes|Scene3dPass.*"
  "8|src/scenes/mushrooms.cpp|ShroomMeshes[2].vertices[0] = LightPosition;|;|test_scenes|Scene3dPass.*"
  "9|src/scenes/mushrooms.cpp|255 - 2 * t|255 - t|test_scenes|Scene3dPass.*"
  "10|src/scenes/landscape.cpp|LandTextures[3], FillMode::Additive)|LandTextures[3], FillMode::Texture)|test_scenes|Scene3dPass.*"
  "11|src/scenes/landscape.cpp| - drifter.centre.| + drifter.centre.|test_scenes|Scene3dPass.*"
  "12|src/scenes/landscape.cpp|LightIntensity = 2000|LightIntensity = 400|test_scenes|Scene3dPass.*"
  "13|src/scenes/greetings.cpp|k = DrawList.count - 1; k >= 0; --k|k = 0; k < DrawList.count; ++k|test_scenes|Scene3dPass.*"
  "14|src/driver/demo.cpp|TripleBuffer = 0|MotionBlur = 0|test_driver|ShowRun.Mblur*"
  "15|tools/vyrtool/offline_show.cpp|OptionPresent(\"mblur\") ? 0 : scene|scene|test_vyrtool|OfflineShow.SceneFrames*"
  "16|src/scenes/closing.cpp|SceneTicks.load() < 255|SceneTicks.load() < 256|test_scenes|SceneFrames.*"
)

# Rebuilds what a change in file reaches, without composing the data again:
# the room's library (src/ROOM/... is vyr_ROOM), vyrtool where the test starts
# it, and the test program, which links the library anew.
rebuild() {
  local file=$1 program=$2
  case $file in
    src/*/*) make -s -C "$build" "vyr_$(cut -d/ -f2 <<<"$file")/fast" >/dev/null || return 1 ;;
  esac
  if [[ $program == test_vyrtool ]]; then make -s -C "$build" vyrtool/fast >/dev/null || return 1; fi
  make -s -C "$build" "$program/fast" >/dev/null
}

wanted=" $* "
status=0
current=""
# An interrupted run leaves no slip behind.
trap '[[ -n $current && -f $current.orig ]] && mv "$current.orig" "$current" && touch "$current"' EXIT
for fault in "${faults[@]}"; do
  IFS='|' read -r number file text replacement program filter <<<"$fault"
  [[ $# -gt 0 && $wanted != *" $number "* ]] && continue
  current=$file
  cp "$file" "$file.orig"
  FILE="$file" TEXT="$text" NEW="$replacement" python3 - <<'EOF' || { echo "slip $number: text not found in $file"; mv "$file.orig" "$file"; status=1; continue; }
import os, sys
path, text, new = os.environ["FILE"], os.environ["TEXT"], os.environ["NEW"]
source = open(path).read()
if text not in source: sys.exit(1)
open(path, "w").write(source.replace(text, new))
EOF
  if ! rebuild "$file" "$program"; then
    echo "slip $number: does not build"
    status=1
  else
    output=$(cd "$build" && "./tests/$program" --gtest_filter="$filter" 2>&1)
    rc=$?
    failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_]*\.[A-Za-z0-9_]*\).*/\1/p' <<<"$output" | sort -u | tr '\n' ' ')
    if [[ $rc -ne 0 ]]; then
      echo "slip $number ($file): caught by ${failed:-a crash (exit $rc)}"
    else
      echo "slip $number ($file): NOT caught"
      status=1
    fi
  fi
  mv "$file.orig" "$file"
  touch "$file"  # newer than the slip's objects
done
# Back to the sources as they are.
make -s -C "$build" vyr_scenes/fast vyr_assets/fast vyr_driver/fast vyrtool/fast test_scenes/fast test_assets/fast \
  test_driver/fast test_vyrtool/fast >/dev/null
exit $status
