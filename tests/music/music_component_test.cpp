// The music component on the offline host: loading, status, timer, fades.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "assets/frame_clock.h"
#include "host/host.h"
#include "host/sound_host.h"
#include "music/music.h"

namespace fs = std::filesystem;

namespace {

const std::string Song = std::string(VYR_BUILD_DIR) + "/system.xm";

class MusicComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHost(HostKind::Offline);
    ASSERT_TRUE(MusicStartup());
    ASSERT_TRUE(MIDASconfig());  // no terminal: the defaults
    ASSERT_TRUE(MusicInit());
    ASSERT_TRUE(MusicSetTimer(60000, false, OnTick, nullptr, nullptr));
    ASSERT_TRUE(MusicStartBackground(0));
  }
  void TearDown() override { MusicClose(); }

  bool Audible() {
    for (std::int16_t s : OfflineAudio())
      if (s != 0) return true;
    return false;
  }
};

TEST_F(MusicComponent, LoadFailuresCarryTheirErrorNumbers) {
  fs::path dir = fs::temp_directory_path() / ("vyr-music-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "text.xm") << "Extended Module: but nothing after it";
  std::ofstream(dir / "empty.xm");
  // The show's own module made larger than any real one (sparse: no disk
  // space is taken): refused before it is read.
  fs::copy_file(Song, dir / "huge.xm");
  fs::resize_file(dir / "huge.xm", host::ModuleSizeLimit + 1);
  // A FIFO fails to open at once. Held open here for reading and writing, an
  // open that took it would not wait but read an empty module.
  ASSERT_EQ(mkfifo((dir / "fifo.xm").c_str(), 0600), 0);
  int held = open((dir / "fifo.xm").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {(dir / "missing.xm").string(), MusicErrorCannotOpen},
      {(dir / "text.xm").string(), MusicErrorBadModule},
      {(dir / "empty.xm").string(), MusicErrorBadModule},
      {dir.string(), MusicErrorCannotOpen},  // a directory is not a file to open
      {(dir / "fifo.xm").string(), MusicErrorCannotOpen},
      {(dir / "huge.xm").string(), MusicErrorBadModule},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MusicLoadModule(c.path.c_str()), nullptr) << c.path;
    EXPECT_EQ(MusicLastError(), c.error) << c.path;
  }
  close(held);
  fs::remove_all(dir);
  EXPECT_STREQ(MusicErrorText(13), "Unable to open file");
  EXPECT_STREQ(MusicErrorText(51), "Unsupported sample data format");
  EXPECT_STREQ(MusicErrorText(0), "OK");
}

TEST_F(MusicComponent, EachFrameAdvancesOneTickAndTheSongBy735Samples) {
  MusicModule module = MusicLoadModule(Song.c_str());
  ASSERT_NE(module, nullptr);
  MusicPlayHandle play = MusicPlayModule(module, true);
  ASSERT_NE(play, 0u);
  TotalTicks.store(0);
  PlayStatus status{};
  // The first pattern lasts 200 ticks (64 rows at speed 3, one row in each beat
  // at 4); the player moves on to the next when it mixes tick 200, in frame 201.
  for (int frame = 0; frame < 200; ++frame) OfflineAdvanceFrame();
  ASSERT_TRUE(MusicGetStatus(play, &status));
  EXPECT_EQ(status.Position, 0u);
  OfflineAdvanceFrame();
  EXPECT_EQ(TotalTicks.load(), 201);
  EXPECT_EQ(OfflineAudio().size(), 735u * 2);
  ASSERT_TRUE(MusicGetStatus(play, &status));
  EXPECT_EQ(status.Position, 1u);
  EXPECT_EQ(status.Row, 0u);
  EXPECT_FALSE(MusicGetStatus(play + 1, &status));
  EXPECT_EQ(MusicLastError(), MusicErrorNotPlaying);
  EXPECT_TRUE(MusicStopModule(play));
  EXPECT_TRUE(MusicFreeModule(module));
}

TEST_F(MusicComponent, FadesMapLevel0ToSilenceAndRejectChannelsTheModuleLacks) {
  MusicModule module = MusicLoadModule(Song.c_str());
  MusicPlayHandle play = MusicPlayModule(module, true);
  for (int frame = 0; frame < 120; ++frame) OfflineAdvanceFrame();
  EXPECT_TRUE(Audible());
  int channels = 0;
  while (MusicFadeChannel(play, channels, 0)) ++channels;
  // More than the 24 the closing scene fades: the outro plays above them.
  EXPECT_GT(channels, 24);
  EXPECT_EQ(MusicLastError(), MusicErrorBadChannel);
  EXPECT_FALSE(MusicFadeChannel(play, -1, 63));
  for (int frame = 0; frame < 30; ++frame) OfflineAdvanceFrame();  // ramps settle
  EXPECT_FALSE(Audible());
  for (int c = 0; c < channels; ++c) EXPECT_TRUE(MusicFadeChannel(play, c, 63));
  for (int frame = 0; frame < 30; ++frame) OfflineAdvanceFrame();
  EXPECT_TRUE(Audible());
  MusicStopModule(play);
  MusicFreeModule(module);
}

}  // namespace
