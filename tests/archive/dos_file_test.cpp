// The host's DOS-style names: "\" separators on a file system that ignores case.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "archive_test_support.h"
#include "host/dos_file.h"

namespace {

using DosFileTest = ArchiveTest;

TEST_F(DosFileTest, MapsBackslashNamesIgnoringCase) {
  std::filesystem::create_directories("Credz/Sub");
  WriteBytes("Credz/Sub/Mask.PCX", {1, 2, 3});
  const struct {
    const char* name;
    const char* path;
  } cases[] = {{"credz\\sub\\mask.pcx", "Credz/Sub/Mask.PCX"},
               {"CREDZ/SUB/MASK.PCX", "Credz/Sub/Mask.PCX"},
               {"Credz\\Sub\\Mask.PCX", "Credz/Sub/Mask.PCX"},
               {"credz", "Credz"}};
  for (auto [name, path] : cases) {
    char resolved[256];
    ASSERT_TRUE(DosResolveName(name, resolved, sizeof resolved)) << name;
    EXPECT_STREQ(resolved, path);
  }
  char resolved[8];
  EXPECT_FALSE(DosResolveName("credz\\sub\\nothere.pcx", resolved, sizeof resolved));
  EXPECT_FALSE(DosResolveName("credz\\sub\\mask.pcx", resolved, sizeof resolved));  // does not fit
}

TEST_F(DosFileTest, OnlyOrdinaryFilesExistAndOpen) {
  std::filesystem::create_directory("folder");
  WriteBytes("file.bin", {9, 8, 7, 6});
  EXPECT_TRUE(DosFileExists("FILE.BIN"));
  EXPECT_FALSE(DosFileExists("folder"));
  EXPECT_FALSE(DosFileExists("missing"));
  DosHandle h = -1;
  EXPECT_EQ(DosOpenRead("folder", &h), DosAccessDenied);
  EXPECT_EQ(DosOpenRead("missing", &h), DosFileNotFound);
  // A FIFO is refused at once. The test holds it open for reading and writing,
  // so that an open that took it would not wait for a writer but succeed.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  int held = open("fifo", O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  EXPECT_FALSE(DosFileExists("fifo"));
  EXPECT_EQ(DosOpenRead("fifo", &h), DosAccessDenied);
  close(held);
  ASSERT_EQ(DosOpenRead("file.bin", &h), 0);
  std::uint32_t size = 0, position = 0, got = 0;
  EXPECT_EQ(DosFileSize(h, &size), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(DosSeek(h, 2), 0);
  std::uint8_t bytes[8] = {};
  EXPECT_EQ(DosRead(h, bytes, 8, &got), 0);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(DosTell(h, &position), 0);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(DosClose(h), 0);
  EXPECT_EQ(DosRead(h, bytes, 1, &got), DosInvalidHandle);
}

}  // namespace
