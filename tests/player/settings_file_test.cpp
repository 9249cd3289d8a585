// The settings file: what is written is read back, a damaged file gives the
// defaults and one warning, and writing never goes through a half-written file.
#include "player/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vyr-settings-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SettingsFile, WhatIsWrittenIsReadBackIntoANewFolder) {
  const player::UserSettings s{.sound = "Built-in Audio, Analog Stereo",
                               .rate = 48000,
                               .bits = 16,
                               .scale = 3,
                               .fullscreen = true,
                               .nearest = false,
                               .band = true,
                               .volume = 80};
  const std::string path = (dir / "new" / "vyr" / "vyr.conf").string();
  std::string error, warning;
  ASSERT_TRUE(player::WriteSettings(path, s, &error)) << error;
  const player::UserSettings r = player::ReadSettings(path, &warning);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(player::SettingsText(r), player::SettingsText(s));
  EXPECT_EQ(r.sound, s.sound);
  EXPECT_EQ(r.rate, 48000);
  EXPECT_EQ(r.bits, 16);
  EXPECT_EQ(r.scale, 3);
  EXPECT_TRUE(r.fullscreen && !r.nearest && r.band);
  EXPECT_EQ(r.volume, 80);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "new" / "vyr"), fs::directory_iterator()), 1)
      << "a temporary file was left beside it";
}

TEST_F(SettingsFile, AMissingFileGivesTheDefaultsWithoutAWord) {
  std::string warning = "x";
  const player::UserSettings r = player::ReadSettings((dir / "none.conf").string(), &warning);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(player::SettingsText(r), player::SettingsText({}));
}

TEST_F(SettingsFile, ADamagedFileGivesTheDefaultsAndNamesTheLine) {
  const struct {
    const char* text;
    const char* warned;  // what the warning names after the path
  } cases[] = {
      {"scale = 2\ncolour = red\n", ":2: \"colour = red\" is not a setting"},
      {"scale = 9\n", ":1: \"scale = 9\" is not a setting"},
      {"# ok\n\nrate = 4000\n", ":3: \"rate = 4000\" is not a setting"},
      {"bits = 12\n", ":1: \"bits = 12\" is not a setting"},
      {"fullscreen = maybe\n", ":1: \"fullscreen = maybe\" is not a setting"},
      {"sound =\n", ":1: \"sound =\" is not a setting"},
      {"volume = 101\n", ":1: \"volume = 101\" is not a setting"},
      {"\x7f"
       "ELF\x02\x01\n",
       ":1: "},
  };
  const std::string path = (dir / "vyr.conf").string();
  for (const auto& c : cases) {
    std::ofstream(path) << c.text;
    std::string warning;
    const player::UserSettings r = player::ReadSettings(path, &warning);
    EXPECT_TRUE(warning.starts_with(path + c.warned)) << c.text << " -> " << warning;
    EXPECT_EQ(player::SettingsText(r), player::SettingsText({})) << c.text;
  }
}

// A settings file kept in a dotfiles folder through a link stays a link: its
// target is what changes.
TEST_F(SettingsFile, ALinkedFileHasItsTargetWritten) {
  fs::create_directories(dir / "dotfiles");
  std::ofstream(dir / "dotfiles" / "vyr.conf") << player::SettingsHeader << "\nscale = 1\n";
  fs::create_symlink(dir / "dotfiles" / "vyr.conf", dir / "vyr.conf");
  std::string error;
  player::UserSettings four;
  four.scale = 4;
  ASSERT_TRUE(player::WriteSettings((dir / "vyr.conf").string(), four, &error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "vyr.conf"));
  EXPECT_NE(FileBytes((dir / "dotfiles" / "vyr.conf").string()).find("scale = 4\n"), std::string::npos);

  // A link planted to some other file is refused, and that file kept: also
  // notes that would pass as settings (only comments), which vyr never wrote.
  for (const char* other : {"chapter one\n", "# notes\n# more notes\n", "scale = 2\n"}) {
    std::ofstream(dir / "thesis.txt") << other;
    fs::remove(dir / "planted.conf");
    fs::create_symlink(dir / "thesis.txt", dir / "planted.conf");
    EXPECT_FALSE(player::WriteSettings((dir / "planted.conf").string(), four, &error)) << other;
    EXPECT_NE(error.find("not a settings file written by vyr"), std::string::npos) << error;
    EXPECT_EQ(FileBytes((dir / "thesis.txt").string()), other);
  }
}

// The user's comments and blank lines stay where they were; a changed key is
// written in its place, a new one at the end, one no longer set goes.
TEST_F(SettingsFile, WritingKeepsTheUsersLines) {
  const std::string path = (dir / "vyr.conf").string();
  std::ofstream(path) << "# my sound card\nsound = USB\n\n# quiet at night\nvolume = 30\nrate = 48000\n";
  player::UserSettings s;
  s.sound = "USB";
  s.volume = 70;
  s.fullscreen = true;
  std::string error;
  ASSERT_TRUE(player::WriteSettings(path, s, &error)) << error;
  EXPECT_EQ(FileBytes(path), std::string(player::SettingsHeader) +
                                 "\n# my sound card\nsound = USB\n\n# quiet at night\nvolume = 70\nfullscreen = yes\n");
  s.fullscreen = false;
  ASSERT_TRUE(player::WriteSettings(path, s, &error)) << error;
  EXPECT_NE(FileBytes(path).find("volume = 70\nfullscreen = no\n"), std::string::npos) << FileBytes(path);
}

// What vyr remembers while it runs goes to the file it was given, on top of
// what is there; with no file given, nothing is written.
TEST_F(SettingsFile, RememberedChoicesChangeTheFileAsItIs) {
  const std::string path = (dir / "vyr" / "vyr.conf").string();
  player::RememberSettingsIn("");
  player::RememberSettings([](player::UserSettings& s) { s.volume = 10; });
  EXPECT_FALSE(fs::exists(path));
  player::RememberSettingsIn(path);
  player::RememberSettings([](player::UserSettings& s) { s.volume = 60; });
  player::RememberSettings([](player::UserSettings& s) { s.scanlines = true; });
  player::RememberSettingsIn("");
  std::string warning;
  const player::UserSettings r = player::ReadSettings(path, &warning);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(r.volume, 60);
  EXPECT_TRUE(r.scanlines);
}

TEST_F(SettingsFile, ForgettingKeepsOnlyTheComments) {
  const std::string path = (dir / "vyr.conf").string();
  std::ofstream(path) << "# mine\nvolume = 30\nbogus\n";
  std::string error;
  ASSERT_TRUE(player::ForgetSettings(path, &error)) << error;
  EXPECT_EQ(FileBytes(path), std::string(player::SettingsHeader) + "\n# mine\n");
  EXPECT_TRUE(player::ForgetSettings((dir / "none.conf").string(), &error));
  EXPECT_FALSE(fs::exists(dir / "none.conf"));
}

TEST_F(SettingsFile, AFolderThatCannotBeMadeIsAnError) {
  std::ofstream(dir / "plain") << "a file, not a folder";
  std::string error;
  EXPECT_FALSE(player::WriteSettings((dir / "plain" / "vyr" / "vyr.conf").string(), {}, &error));
  EXPECT_NE(error, "");
}

}  // namespace
