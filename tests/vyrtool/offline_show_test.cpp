// vyrtool's offline renders of the show: frame, capture, bench.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

const std::string Tool = std::string(VYR_BUILD_DIR) + "/vyrtool";

class OfflineShow : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vyrtool-show-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(OfflineShow, FramesAreExactlyRepeatableAndNamedByTick) {
  CommandResult first = RunCommand(Tool + " frame 0 30 -o " + (dir / "a%d.png").string());
  ASSERT_EQ(first.code, 0);
  EXPECT_EQ(first.out, (dir / "a0.png").string() + "\n" + (dir / "a30.png").string() + "\n");
  ASSERT_EQ(RunCommand(Tool + " frame 30 -o " + (dir / "b.png").string()).code, 0);
  std::string a = FileBytes((dir / "a30.png").string());
  EXPECT_GT(a.size(), 100u);
  EXPECT_EQ(a.substr(1, 3), "PNG");
  EXPECT_EQ(a, FileBytes((dir / "b.png").string()));
}

TEST_F(OfflineShow, FrameRejectsWhatItCannotDo) {
  struct Case {
    std::string args;
    int code;
  } cases[] = {
      {"", 2},
      {"5", 2},                                   // no output
      {"5 9 -o x.png", 2},                        // several ticks, one name
      {"9 5 -o x%d.png", 2},                      // falling ticks
      {"5 --scene 9 -o x.png", 2},                // no such scene
      {"5 -o x.png --data /nonexistent", 1},      // no data there
      {"5 --scene 8 700 -o x%d.png", 1},          // past the end of the show
  };
  for (const Case& c : cases) {
    CommandResult r = RunCommand("cd " + dir.string() + " && " + Tool + " frame " + c.args);
    EXPECT_EQ(r.code, c.code) << c.args;
  }
}

TEST_F(OfflineShow, CaptureWritesSixtyFramesASecondWithTheMusic) {
  if (!ProgramAvailable("ffmpeg") || !ProgramAvailable("ffprobe")) GTEST_SKIP() << "ffmpeg is needed";
  fs::path out = dir / "show.mp4";
  ASSERT_EQ(RunCommand(Tool + " capture " + out.string() + " --from 10 --frames 90").code, 0);
  CommandResult probe = RunCommand("ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames,r_frame_rate "
                     "-of compact=p=0:nk=1 " + out.string());
  EXPECT_NE(probe.out.find("video|60/1|90"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("audio|"), std::string::npos) << probe.out;
  CommandResult duration = RunCommand("ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 " + out.string());
  EXPECT_NEAR(std::stod(duration.out), 1.5, 0.03);
  EXPECT_FALSE(fs::exists(dir / "show.video.mkv"));
  EXPECT_FALSE(fs::exists(dir / "show.audio.wav"));
}

TEST_F(OfflineShow, BenchTimesEverySceneInOrder) {
  CommandResult r = RunCommand(Tool + " bench --frames 20");
  ASSERT_EQ(r.code, 0);
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "scene          frames  ms/frame      fps");
  for (const char* scene : {"zoom logo", "credits", "zoom picture", "mushrooms", "landscape", "title",
                            "greetings", "closing", "all"}) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind(scene, 0), 0u) << line;
  }
}

}  // namespace
