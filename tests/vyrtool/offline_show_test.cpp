// vyrtool's offline renders of the show: frame, capture, bench.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/start_music.h"
#include "host/host.h"
#include "music/music.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

// Runs vyrtool's frame, capture and bench commands and checks their exit codes, report lines and
// files. Much of the proof lies in comparing runs that must agree: one tick drawn by separate
// calls, a scene alone and inside the whole show, a digest with its options reordered. One test
// also plays the song in its own process to find the frame of a scene switch independently. Scene
// starts read from a capture report turn a tick within a scene into a tick of the show.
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
  // The tick replaces %d, so ticks 0 and 30 give a0.png and a30.png, and the names are printed in
  // that order, one to a line.
  CommandResult first = RunCommand(Tool + " frame 0 30 -o " + (dir / "a%d.png").string());
  ASSERT_EQ(first.code, 0);
  EXPECT_EQ(first.out, (dir / "a0.png").string() + "\n" + (dir / "a30.png").string() + "\n");
  // Tick 30 is drawn again without tick 0 being asked for, so a picture that depended on the other
  // ticks of the same call would differ here.
  ASSERT_EQ(RunCommand(Tool + " frame 30 -o " + (dir / "b.png").string()).code, 0);
  std::string a = FileBytes((dir / "a30.png").string());
  EXPECT_GT(a.size(), 100u);
  // A PNG file starts with one byte outside ASCII, then these three letters.
  EXPECT_EQ(a.substr(1, 3), "PNG");
  EXPECT_EQ(a, FileBytes((dir / "b.png").string()));
}

TEST_F(OfflineShow, FrameRejectsWhatItCannotDo) {
  // Only exit codes are compared: 2 where the command line itself is wrong, 1 where the data or
  // the show's length rules the request out. In the last case 5 and 700 are both ticks of scene 8.
  struct Case {
    std::string args;
    int code;
  } cases[] = {
      {"", 2},
      {"5", 2},                               // no output
      {"5 9 -o x.png", 2},                    // several ticks, one name
      {"9 5 -o x%d.png", 2},                  // falling ticks
      {"5 --scene 9 -o x.png", 2},            // no such scene
      {"5 -o x.png --data /nonexistent", 1},  // no data there
      {"5 --scene 8 700 -o x%d.png", 1},      // past the end of the show
  };
  for (const Case& c : cases) {
    CommandResult r = RunCommand("cd " + dir.string() + " && " + Tool + " frame " + c.args);
    EXPECT_EQ(r.code, c.code) << c.args;
  }
}

TEST_F(OfflineShow, CaptureWritesSixtyFramesASecondWithTheMusic) {
  if (!ProgramAvailable("ffmpeg") || !ProgramAvailable("ffprobe")) GTEST_SKIP() << "ffmpeg is needed";
  fs::path out = dir / "show.mp4";
  // 90 frames at 60 a second last 1.5 seconds, the length the sound is checked against below.
  ASSERT_EQ(RunCommand(Tool + " capture " + out.string() + " --from 10 --frames 90").code, 0);
  // -count_frames decodes the stream to count its frames instead of relying on the container.
  // ffprobe prints fields in its own order, not the requested one, so the rate comes before the
  // count: "video|60/1|90".
  CommandResult probe = RunCommand(
      "ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames,r_frame_rate "
      "-of compact=p=0:nk=1 " +
      out.string());
  EXPECT_NE(probe.out.find("video|60/1|90"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("audio|"), std::string::npos) << probe.out;
  CommandResult duration =
      RunCommand("ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 " + out.string());
  // The tolerance is a little under two frames of 1/60 second.
  EXPECT_NEAR(std::stod(duration.out), 1.5, 0.03);
  // Neither the separate picture file nor the sound file may remain beside the finished video.
  EXPECT_FALSE(fs::exists(dir / "show.video.mkv"));
  EXPECT_FALSE(fs::exists(dir / "show.audio.wav"));
}

TEST_F(OfflineShow, BenchTimesEverySceneAgainstABandCopy) {
  CommandResult r = RunCommand(Tool + " bench --frames 5 --passes 2");
  ASSERT_EQ(r.code, 0);
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "scene  name          frames  ms/frame  x copy  passes' x copy  spread");
  for (int scene = 1; scene <= 8; ++scene) {
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream row(line);
    int number = 0;
    row >> number;
    EXPECT_EQ(number, scene) << line;
    std::vector<std::string> words;
    // The scene number is already taken off, so the words start at the name. The checks below
    // count from the end and so don't depend on how many words the name has.
    for (std::string word; row >> word;) words.push_back(word);
    // ... x copy, the passes' lowest-highest, spread%.
    ASSERT_GE(words.size(), 4u) << line;
    // For a row ending in "2.1 2.0-2.3 14%" this is 2.1, the next check sees 2.0-2.3 and the last
    // one 14%. The size check above keeps these indexes from wrapping below zero.
    EXPECT_GT(std::atof(words[words.size() - 3].c_str()), 0) << line;
    EXPECT_NE(words[words.size() - 2].find('-'), std::string::npos) << line;
    EXPECT_EQ(words.back().back(), '%') << line;
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line.rfind("band copy: ", 0), 0u) << line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line.rfind("conditions: ", 0), 0u) << line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line.rfind("LoadAssets: ", 0), 0u) << line;
}

TEST_F(OfflineShow, BenchTimesOneSceneAlone) {
  CommandResult r = RunCommand(Tool + " bench --frames 3 --passes 1 --scene 5");
  ASSERT_EQ(r.code, 0);
  std::istringstream lines(r.out);
  std::string header, row;
  std::getline(lines, header);
  std::getline(lines, row);
  // The row directly follows the header, so scenes 1 to 4 were not listed; the spaces fix the
  // column's width as well.
  EXPECT_EQ(row.rfind("    5  landscape", 0), 0u) << row;
  // The band copy line comes next, so no other scene follows.
  EXPECT_TRUE(std::getline(lines, row) && row.rfind("band copy: ", 0) == 0) << row;
}

// The digest names each scene's frames and the whole run's, and two runs agree,
// however the options are ordered (--digest takes no value of its own).
TEST_F(OfflineShow, CaptureDigestIsTheSameOnEveryRun) {
  CommandResult first = RunCommand(Tool + " capture --frames 40 --digest");
  // Here --digest stands right before --data: if it took a value it would swallow that word. The
  // run also starts in another folder, which must not change the report.
  CommandResult second =
      RunCommand("cd " + dir.string() + " && " + Tool + " capture --digest --data " + VYR_BUILD_DIR + " --frames 40");
  ASSERT_EQ(first.code, 0);
  EXPECT_EQ(first.out, second.out);
  EXPECT_NE(first.out.find("scene 1 frames 40 digest "), std::string::npos) << first.out;
  // The newline in front is needed because the scene lines contain "digest " too.
  const std::size_t whole = first.out.find("\ndigest ");
  ASSERT_NE(whole, std::string::npos) << first.out;
  // "\ndigest " is 8 characters long, so the digits start at whole + 8; all 16 must be lowercase
  // hexadecimal.
  EXPECT_EQ(first.out.substr(whole + 8, 16).find_first_not_of("0123456789abcdef"), std::string::npos) << first.out;
}

// The lines of a report that name a scene's frames and digest.
std::string SceneDigestLine(const std::string& report, int scene) {
  const std::string start = "scene " + std::to_string(scene) + " frames ";
  const std::size_t at = report.find(start);
  return at == std::string::npos ? "" : report.substr(at, report.find('\n', at) - at);
}

// capture --scene K [--to L] records exactly the frames the whole show has
// there: the same switch lines and the same digests as a run from the start.
TEST_F(OfflineShow, CaptureOfScenesGivesTheWholeShowsFramesOfThem) {
  CommandResult fromStart = RunCommand(Tool + " capture --frames 3500 --digest");
  CommandResult two = RunCommand(Tool + " capture --scene 2 --digest");
  CommandResult twoToThree = RunCommand(Tool + " capture --scene 2 --to 3 --digest");
  ASSERT_EQ(fromStart.code, 0) << fromStart.out;
  ASSERT_EQ(two.code, 0);
  ASSERT_EQ(twoToThree.code, 0);
  // Scene 3's digest covers the whole scene only once scene 4 has begun; a shorter run would
  // compare part of it with all of it.
  ASSERT_NE(fromStart.out.find("\nscene 4 frame "), std::string::npos)
      << "3500 frames reach scene 4: " << fromStart.out;
  // Without this, two missing lines would compare equal as empty strings below.
  for (int scene : {2, 3}) EXPECT_NE(SceneDigestLine(fromStart.out, scene), "") << scene;
  EXPECT_EQ(SceneDigestLine(two.out, 2), SceneDigestLine(fromStart.out, 2)) << two.out;
  // A single scene must stop before the next one starts.
  EXPECT_EQ(SceneDigestLine(two.out, 3), "") << two.out;
  EXPECT_EQ(SceneDigestLine(twoToThree.out, 2), SceneDigestLine(fromStart.out, 2));
  EXPECT_EQ(SceneDigestLine(twoToThree.out, 3), SceneDigestLine(fromStart.out, 3));
  EXPECT_EQ(SceneDigestLine(twoToThree.out, 4), "") << twoToThree.out;
}

// The frame at which each scene starts, from capture's report of a whole run.
std::map<int, long long> SceneStarts(const std::string& report) {
  std::map<int, long long> starts;
  std::istringstream lines(report);
  std::string word;
  for (std::string line; std::getline(lines, line);) {
    int scene;
    long long frame;
    if (std::sscanf(line.c_str(), "scene %d frame %lld", &scene, &frame) == 2) starts[scene] = frame;
  }
  return starts;
}

TEST_F(OfflineShow, CaptureSwitchesToTheCreditsOnTheFrameTheSongReachesPosition5) {
  CommandResult r = RunCommand(Tool + " capture --frames 1100 --digest");
  ASSERT_EQ(r.code, 0);
  // The same music on the offline host, frame by frame, told apart from vyrtool.
  fs::copy_file(fs::path(VYR_BUILD_DIR) / "system.xm", dir / "system.xm");
  fs::path here = fs::current_path();
  // The folder holds the copied module while the music starts. The old working directory returns
  // before the assertion, since a failed one leaves the test at once and TearDown then deletes
  // this folder.
  fs::current_path(dir);
  StartHost(HostKind::Offline);
  StartMusic();
  MusicPlayHandle play = MusicPlayModule(SongModule, true);
  fs::current_path(here);
  ASSERT_NE(play, 0u);
  long long reached = -1;
  // The status is read before the host advances, so frame 0 is the song before any step and
  // reached counts the steps taken when position 5 first shows. It stays -1 if 1100 frames never
  // get there.
  for (long long frame = 0; frame < 1100 && reached < 0; ++frame) {
    PlayStatus status{};
    ASSERT_TRUE(MusicGetStatus(play, &status));
    if (status.Position == 5) reached = frame;
    OfflineAdvanceFrame();
  }
  ASSERT_GT(reached, 0);
  EXPECT_NE(r.out.find("scene 1 frame 0 position 0 row 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("scene 2 frame " + std::to_string(reached) + " position 5 row 0\n"), std::string::npos) << r.out;
  // One tick for each frame, which lets the tests use a frame number from capture as a tick for
  // frame.
  EXPECT_NE(r.out.find("frames 1100 ticks 1100\n"), std::string::npos) << r.out;
}

TEST_F(OfflineShow, SceneFramesAreTheFramesOfTheWholeShow) {
  CommandResult whole = RunCommand(Tool + " capture --digest");
  ASSERT_EQ(whole.code, 0);
  std::map<int, long long> starts = SceneStarts(whole.out);
  ASSERT_EQ(starts.size(), 8u) << whole.out;
  // Scene and tick within it. The scenes rise so that the show's ticks built from them rise too,
  // as one frame call demands.
  const std::pair<int, long long> moments[] = {{1, 300}, {2, 400}, {3, 100}, {5, 200}, {6, 900}, {7, 150}, {8, 128}};
  std::string ticks;
  // If scene 2 started at frame 900, tick 400 of it would be the show's tick 1300, written to
  // show1300.png and compared with scene2.png.
  for (auto [scene, tick] : moments) ticks += " " + std::to_string(starts[scene] + tick);
  ASSERT_EQ(RunCommand(Tool + " frame" + ticks + " -o " + (dir / "show%d.png").string()).code, 0);
  for (auto [scene, tick] : moments) {
    std::string one = (dir / ("scene" + std::to_string(scene) + ".png")).string();
    // Each scene's picture comes from a new process that was given only that scene, so nothing
    // carries over from the run above.
    ASSERT_EQ(
        RunCommand(Tool + " frame " + std::to_string(tick) + " --scene " + std::to_string(scene) + " -o " + one).code,
        0);
    EXPECT_EQ(FileBytes(one), FileBytes((dir / ("show" + std::to_string(starts[scene] + tick) + ".png")).string()))
        << "scene " << scene << " tick " << tick;
  }
  // Under "mblur" a frame shows the one before it, so a scene's frame a few
  // ticks after a 3D scene needs that scene drawn; "vsync" shows two pages.
  const struct {
    const char* word;
    int scene;
    long long tick;
  } options[] = {{"mblur", 6, 2}, {"vsync", 8, 1}};
  for (const auto& c : options) {
    const std::string show = (dir / "whole.png").string(), one = (dir / "one.png").string();
    ASSERT_EQ(
        RunCommand(Tool + " frame " + std::to_string(starts[c.scene] + c.tick) + " -o " + show + " " + c.word).code, 0);
    ASSERT_EQ(RunCommand(Tool + " frame " + std::to_string(c.tick) + " --scene " + std::to_string(c.scene) + " -o " +
                         one + " " + c.word)
                  .code,
              0);
    // Both names are reused by the next option, so the comparison has to happen inside the loop.
    EXPECT_EQ(FileBytes(one), FileBytes(show)) << c.word << ": scene " << c.scene << " tick " << c.tick;
  }
}

TEST_F(OfflineShow, OutputNamesAreTakenFromWhereTheUserIs) {
  // The data lies in another folder than the caller's, so a relative output name resolved against
  // the data folder would show up there.
  CommandResult r = RunCommand("cd " + dir.string() + " && " + Tool + " frame 3 -o here.png --data " VYR_BUILD_DIR);
  ASSERT_EQ(r.code, 0);
  EXPECT_TRUE(fs::exists(dir / "here.png"));
  EXPECT_FALSE(fs::exists(fs::path(VYR_BUILD_DIR) / "here.png"));
}

TEST_F(OfflineShow, CaptureWritesTheSoundAloneAndEveryFrameAsAPicture) {
  CommandResult r = RunCommand("cd " + dir.string() + " && " + Tool +
                               " capture --wav s.wav --png-dir shots --from 5 --frames 3 --data " VYR_BUILD_DIR);
  ASSERT_EQ(r.code, 0);
  // A 44-byte WAV header, then 735 * 4 bytes for each of the 3 frames: 8820, so 8864 in all.
  EXPECT_EQ(fs::file_size(dir / "s.wav"), 44u + 3 * 735 * 4);
  // The names carry the show's frame number in six digits, counted from --from, not from the first
  // picture written. The test never makes the shots folder; the command has to.
  for (const char* name : {"frame000005.png", "frame000006.png", "frame000007.png"})
    EXPECT_TRUE(fs::exists(dir / "shots" / name)) << name;
  // Frames before --from must leave no picture.
  EXPECT_FALSE(fs::exists(dir / "shots" / "frame000004.png"));
}

}  // namespace
