// The whole show, captured offline, measured by scripts/check_sync.py: the
// picture's fixed events on the music's hits, the song's strongest hits
// answered by visible changes of the picture, each scene's length, loudness,
// stereo image and the song's end inside the closing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

// The capture's sound started `frames` frames later (silence before it, the
// same length): every hit moves that far off the picture.
void WriteLaterSound(const std::string& from, const std::string& to, int frames) {
  std::string bytes = FileBytes(from);
  std::size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  const std::size_t start = data + 8, shift = static_cast<std::size_t>(frames) * 735 * 4;
  ASSERT_GT(bytes.size(), start + shift);
  std::string later =
      bytes.substr(0, start) + std::string(shift, '\0') + bytes.substr(start, bytes.size() - start - shift);
  std::ofstream(to, std::ios::binary) << later;
}

TEST(ShowSync, ACaptureOfTheWholeShowKeepsEveryRuleAndALateSceneOrLateSoundBreaksThem) {
  fs::path dir = fs::temp_directory_path() / ("vyr_sync_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string wav = (dir / "show.wav").string(), switches = (dir / "switches.txt").string();
  const std::string video = (dir / "show.mkv").string();
  ASSERT_EQ(
      RunCommand(VYR_BUILD_DIR "/vyrtool capture " + video + " --wav " + wav + " > " + switches + " 2>/dev/null").code,
      0);
  const std::string check = "python3 " VYR_SOURCE_DIR "/scripts/check_sync.py ";

  CommandResult whole = RunCommand(check + switches + " " + wav + " --video " + video);
  EXPECT_EQ(whole.code, 0) << whole.out;
  EXPECT_NE(whole.out.find("all rules hold"), std::string::npos) << whole.out;
  EXPECT_NE(whole.out.find("hits answered within 2 frames by a visible change"), std::string::npos) << whole.out;

  // The same picture with the sound three frames late: its hits now come after
  // the cuts and flashes they answered, and the script says so.
  const std::string late3 = (dir / "late.wav").string();
  WriteLaterSound(wav, late3, 3);
  CommandResult offBeat = RunCommand(check + switches + " " + late3 + " --video " + video);
  EXPECT_EQ(offBeat.code, 1) << offBeat.out;
  EXPECT_NE(offBeat.out.find("of the strongest hits answered by the picture, fewer than 70 %"), std::string::npos)
      << offBeat.out;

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
