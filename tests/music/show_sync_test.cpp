// The whole show, captured offline, measured by scripts/check_sync.py: the
// picture's fixed events on the music's hits, each scene's length, loudness,
// stereo image and the outro after the closing fade.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

TEST(ShowSync, ACaptureOfTheWholeShowKeepsEveryRuleAndALateSceneBreaksThem) {
  fs::path dir = fs::temp_directory_path() / ("vyr_sync_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string wav = (dir / "show.wav").string(), switches = (dir / "switches.txt").string();
  ASSERT_EQ(RunCommand(VYR_BUILD_DIR "/vyrtool capture --wav " + wav + " > " + switches + " 2>/dev/null").code, 0);
  const std::string check = "python3 " VYR_SOURCE_DIR "/scripts/check_sync.py ";

  CommandResult whole = RunCommand(check + switches + " " + wav);
  EXPECT_EQ(whole.code, 0) << whole.out;
  EXPECT_NE(whole.out.find("all rules hold"), std::string::npos) << whole.out;

  // The same sound with the title switched in four frames late: its flashes now
  // come four frames after their hits, and the script says so.
  std::string lines = FileBytes(switches);
  const std::string title = "scene 6 frame ";
  std::size_t at = lines.find(title);
  ASSERT_NE(at, std::string::npos) << lines;
  at += title.size();
  std::size_t end = lines.find(' ', at);
  lines.replace(at, end - at, std::to_string(std::stol(lines.substr(at, end - at)) + 4));
  const std::string late = (dir / "late.txt").string();
  std::ofstream(late) << lines;
  CommandResult shifted = RunCommand(check + late + " " + wav);
  EXPECT_EQ(shifted.code, 1) << shifted.out;
  EXPECT_NE(shifted.out.find("scene 6 tick 1176: hit -4.00 frames away"), std::string::npos) << shifted.out;
  fs::remove_all(dir);
}

}  // namespace
