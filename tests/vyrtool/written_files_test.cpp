// Every picture vyrtool and F12 write goes through a temporary file beside it
// and a rename: a link planted where the picture goes is not written through,
// a full disk keeps the file that was there, and nothing else is left behind.
// A link to a file of the kind written is written at its end, as editors do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "player/screenshot.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

const std::string Build = VYR_BUILD_DIR;
const std::string Tool = Build + "/vyrtool";
constexpr int NoMount = 77;  // the case's child could not mount a file system

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A picture writer, as a user starts it, writing name in folder; its exit
// code, and standard error (F12: the reason it gives).
struct Written {
  int code;
  std::string err;
  std::string made;  // F12: the name it took
};

Written RunTool(const std::string& arguments, const fs::path& folder) {
  const fs::path err = folder.parent_path() / (folder.filename().string() + ".err");
  CommandResult r = RunCommand(Tool + " " + arguments + " >/dev/null 2>" + err.string());
  return {r.code, FileBytes(err.string()), ""};
}

struct PictureWriter {
  const char* what;
  const char* file;  // the name it writes in the folder
  Written (*write)(const fs::path& folder);
};

const PictureWriter Writers[] = {
    {"image", "shot.png",
     [](const fs::path& f) {
       return RunTool("image all/up.dvk -o " + (f / "shot.png").string() + " --archive " + Build + "/vyr.dat", f);
     }},
    {"frame", "shot.png",
     [](const fs::path& f) { return RunTool("frame 3 -o " + (f / "shot.png").string() + " --data " + Build, f); }},
    {"capture --png-dir", "frame000001.png",
     [](const fs::path& f) {
       return RunTool("capture --png-dir " + f.string() + " --from 1 --frames 1 --data " + Build, f);
     }},
    {"F12", "vyr-0001.png",
     [](const fs::path& f) {
       std::vector<std::uint16_t> picture(640 * 360, 0x07E0);
       const fs::path before = fs::current_path();
       fs::current_path(f);
       Written w{0, "", ""};
       w.made = player::SaveScreenshot(picture.data(), 640, 360, &w.err);
       w.code = w.made.empty() ? 1 : 0;
       fs::current_path(before);
       return w;
     }},
};

// A private mount namespace for this process, then a small file system on
// folder; false when the system allows neither.
bool MountSmallDisk(const fs::path& folder) {
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNS) != 0) return false;
  } else {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteText("/proc/self/setgroups", "deny");
    WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
}

// Writes zeros until the disk holding folder is full.
void FillDisk(const fs::path& folder) {
  std::FILE* f = std::fopen((folder / "filler").c_str(), "wb");
  if (!f) return;
  std::setvbuf(f, nullptr, _IONBF, 0);
  const std::vector<char> zeros(4096, 0);
  while (std::fwrite(zeros.data(), 1, zeros.size(), f) == zeros.size()) {
  }
  std::fclose(f);
}

// Names starting with a dot: the temporary files of the writers.
std::vector<std::string> HiddenEntries(const fs::path& folder) {
  std::vector<std::string> hidden;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string()[0] == '.') hidden.push_back(e.path().filename().string());
  return hidden;
}

enum class Place { LinkToAFile, ExistingFileOnAFullDisk };

// Runs one case in a child process (a full disk lives in the child's own
// mount namespace, gone with it) and checks there what the writer left: the
// file that must stay has its bytes, no temporary file is left, and the
// writer failed with a reason, or (F12 beside a link) took the next name.
// The child's verdict: "" when all held, else what did not.
std::string RunCase(Place place, const PictureWriter& writer, const fs::path& folder, bool& skipped) {
  int verdict[2];
  if (pipe(verdict) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(verdict[0]);
    std::string wrong;
    const std::string kept = "somebody's words, not a picture\n";
    fs::path keep;
    if (place == Place::LinkToAFile) {
      keep = folder / "thesis.txt";
      WriteText(keep, kept);
      fs::create_symlink("thesis.txt", folder / writer.file);
    } else {
      if (!MountSmallDisk(folder)) _exit(NoMount);
      keep = folder / writer.file;
      WriteText(keep, kept);
      FillDisk(folder);
    }
    const Written w = writer.write(folder);
    const bool f12 = std::string(writer.what) == "F12";
    const std::string reason = place == Place::LinkToAFile
                                   ? "is a link to " + keep.string() + ", which is not a PNG picture; not replacing it"
                                   : "No space left on device";
    if (f12 && place == Place::LinkToAFile) {
      if (w.made != "vyr-0002.png") wrong += "F12 took \"" + w.made + "\" (" + w.err + "); ";
    } else {
      if (w.code != 1) wrong += "exit code " + std::to_string(w.code) + "; ";
      if (w.err.find(reason) == std::string::npos) wrong += "says \"" + w.err + "\", not why; ";
    }
    if (FileBytes(keep.string()) != kept) wrong += "the bytes of " + keep.string() + " changed; ";
    if (place == Place::LinkToAFile && !fs::is_symlink(folder / writer.file)) wrong += "the link is gone; ";
    for (const std::string& h : HiddenEntries(folder)) wrong += "left " + h + "; ";
    const ssize_t sent = write(verdict[1], wrong.data(), wrong.size());
    _exit(sent == static_cast<ssize_t>(wrong.size()) ? 0 : 1);
  }
  close(verdict[1]);
  std::string wrong;
  char piece[512];
  for (ssize_t n; (n = read(verdict[0], piece, sizeof piece)) > 0;) wrong.append(piece, static_cast<std::size_t>(n));
  close(verdict[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  skipped = WIFEXITED(status) && WEXITSTATUS(status) == NoMount;
  if (!skipped && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    wrong += "the case ended with status " + std::to_string(status);
  return wrong;
}

class WrittenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vyr-written-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(WrittenFiles, NeitherALinkedFileNorAFileOnAFullDiskIsLost) {
  int skipped = 0, run = 0;
  for (Place place : {Place::LinkToAFile, Place::ExistingFileOnAFullDisk})
    for (const PictureWriter& writer : Writers) {
      const std::string what = std::string(writer.what) + (place == Place::LinkToAFile ? ", a link" : ", a full disk");
      const fs::path folder = dir / ("case" + std::to_string(run++));
      fs::create_directories(folder);
      bool skip = false;
      EXPECT_EQ(RunCase(place, writer, folder, skip), "") << what;
      skipped += skip;
    }
  if (skipped) GTEST_SKIP() << skipped << " full-disk cases: no file system can be mounted here";
}

// A link to a picture is a picture named: it is written at the link's end,
// which keeps its permissions, and the link stays.
TEST_F(WrittenFiles, ALinkToAPictureIsWrittenAtItsEnd) {
  const std::string archive = Build + "/vyr.dat";
  ASSERT_EQ(RunCommand(Tool + " image all/up.dvk -o " + (dir / "old.png").string() + " --archive " + archive).code, 0);
  const std::string up = FileBytes((dir / "old.png").string());
  fs::permissions(dir / "old.png", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("old.png", dir / "link.png");
  ASSERT_EQ(RunCommand(Tool + " image qorb/qorb.dvk -o " + (dir / "link.png").string() + " --archive " + archive).code,
            0);
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  const std::string qorb = FileBytes((dir / "old.png").string());
  EXPECT_NE(qorb, up);
  EXPECT_EQ(qorb.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(fs::status(dir / "old.png").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(HiddenEntries(dir).empty());
}

// F12 in a folder it may not write in says why, on standard error.
TEST_F(WrittenFiles, F12InAFolderItCannotWriteInSaysWhy) {
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const fs::path err = fs::temp_directory_path() / ("vyr-f12-" + std::to_string(getpid()) + ".err");
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, STDERR_FILENO) < 0) _exit(2);
    // Root writes anywhere: the picture is saved as somebody else.
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(2);
    if (chdir(dir.c_str()) != 0) _exit(2);
    const std::uint16_t picture[4] = {0, 0, 0, 0};
    _exit(player::SaveScreenshot(picture, 2, 2).empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(FileBytes(err.string()), "vyr: cannot save the picture: cannot write in the current folder: " +
                                         std::string(std::strerror(EACCES)) + "\n");
  fs::remove(err);
}

}  // namespace
