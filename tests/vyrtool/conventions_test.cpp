// vyrtool as a Linux tool: help and version on standard output with exit 0,
// mistakes on standard error naming what is wrong, exit 2 for the command line
// and 1 for a file or the data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

// Runs the built vyrtool through the shell and checks exit code, standard output and standard
// error together. The fixture supplies a scratch folder and Run, which starts the tool inside it,
// so short relative names in the arguments come back unchanged in the messages. Tables of
// arguments and expected text drive the fault and mistake tests. File faults are compared as whole
// messages, usage mistakes only by how they begin.
const std::string Tool = std::string(VYR_BUILD_DIR) + "/vyrtool";

// Run fills this by position, so the order of the members matters.
struct Result {
  int code;
  std::string out, err;
};

class ToolConventions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder;
    // tests within one process take turns with the same name.
    dir = fs::temp_directory_path() / ("vyrtool-conventions-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The arguments reach the shell unquoted, so a case may hold several words. Each call leaves
  // err.txt in dir, overwritten by the next call.
  Result Run(const std::string& arguments) {
    const std::string err = (dir / "err.txt").string();
    CommandResult r = RunCommand("cd " + dir.string() + " && " + Tool + " " + arguments + " 2>" + err);
    return {r.code, r.out, FileBytes(err)};
  }
  fs::path dir;
};

const char* const Commands[] = {"ls", "cat", "pack", "model", "image", "frame", "capture", "bench"};

TEST_F(ToolConventions, EveryCommandAnswersHelpAndRefusesAnUnknownOption) {
  for (const char* command : Commands) {
    SCOPED_TRACE(command);
    // The trailing space makes the command's name end there and demands that something follows it
    // on the usage line.
    const std::string usage = std::string("usage: vyrtool ") + command + " ";
    for (const char* help : {"-h", "--help"}) {
      // After other words too: the job is never run (capture and bench would play the show).
      for (const std::string& words : {std::string(help), std::string("x.mp4 ") + help}) {
        Result r = Run(std::string(command) + " " + words);
        EXPECT_EQ(r.code, 0) << words;
        // rfind with position 0 can match only at the start, so 0 means "begins with" and npos
        // anything else.
        EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
        // For "ls" the usage text is 18 characters, so the first newline must stand at index 19 or
        // later: the line has to name arguments too.
        EXPECT_GT(r.out.find('\n'), usage.size());  // the usage line
        EXPECT_NE(r.out.find(".\n\n"), std::string::npos) << "a sentence saying what it does: " << r.out;
        EXPECT_EQ(r.err, "");
      }
    }
    Result wrong = Run(std::string(command) + " --no-such-option 1");
    EXPECT_EQ(wrong.code, 2);
    EXPECT_EQ(wrong.out, "");
    // The newline in front puts the usage on a later line, since the reason must open the output.
    EXPECT_NE(wrong.err.find("\n" + usage), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.err.rfind(std::string("vyrtool ") + command + ": ", 0), 0u) << "says what is wrong: " << wrong.err;
  }
  // One version for both programs.
  Result version = Run("--version");
  EXPECT_EQ(version.code, 0);
  const CommandResult vyr = RunCommand(std::string(VYR_BUILD_DIR) + "/vyr --version </dev/null");
  // An assertion, because substr(4) below throws on output shorter than four characters. If vyr
  // printed "vyr 1.0", vyrtool would have to print "vyrtool 1.0".
  ASSERT_EQ(vyr.out.rfind("vyr ", 0), 0u) << vyr.out;
  EXPECT_EQ(version.out, "vyrtool " + vyr.out.substr(4));
  Result list = Run("--help");
  EXPECT_EQ(list.code, 0);
  for (const char* command : Commands)
    EXPECT_NE(list.out.find(std::string("  ") + command + " "), std::string::npos) << command;
  // No command at all is a mistake: the usage goes to standard error with exit 2, while --help
  // exits with 0.
  Result none = Run("");
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err.rfind("usage: vyrtool COMMAND", 0), 0u);
}

// Each fault of a file in one wording, with the file's name, exit 1.
TEST_F(ToolConventions, FileFaultsNameTheFile) {
  // folder and text.txt are inputs for the cases below; missing.dat and nowhere must never be
  // made.
  fs::create_directory(dir / "folder");
  // The unnamed stream closes at the end of the statement, so the text is in the file before the
  // tool starts.
  std::ofstream(dir / "text.txt") << "text\n";
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"ls missing.dat", "vyrtool ls: missing.dat: no such file\n"},
      {"ls folder", "vyrtool ls: folder: is a folder, not an archive\n"},
      {"ls text.txt", "vyrtool ls: text.txt: not a ZIP archive\n"},
      {"cat missing.dat x", "vyrtool cat: missing.dat: no such file\n"},
      {"cat text.txt x", "vyrtool cat: text.txt: not a ZIP archive\n"},
      {"model x.3ds --archive missing.dat", "vyrtool model: missing.dat: no such file\n"},
      {"image x.dvk --size 4x4 -o x.png --archive missing.dat", "vyrtool image: missing.dat: no such file\n"},
      {"image x.dvk --size 4x4 -o x.png", "vyrtool image: x.dvk: no such file\n"},
      {"image x.pcx -o x.png", "vyrtool image: x.pcx: no such file\n"},
      {"model x.3ds", "vyrtool model: x.3ds: no such file\n"},
      {"capture --frames 1 --png-dir nowhere/frames", "vyrtool capture: nowhere/frames: no such folder above it\n"},
      {"image x.dvk --size 4x4 -o x.jpg", "vyrtool image: x.jpg: only PNG pictures are written (name it .png)\n"},
      {"frame 3 -o x.jpg", "vyrtool frame: x.jpg: only PNG pictures are written (name it .png)\n"},
      {"frame 3 -o x.png --data folder",
       "vyrtool frame: folder: no vyr.dat and system.xm in this folder (give --data DIR)\n"},
      {"capture x.avi", "vyrtool capture: x.avi: unknown video format (name it .mp4, .mkv, .webm or .gif)\n"},
      {"capture nowhere/x.mp4", "vyrtool capture: nowhere/x.mp4: no such folder: " + (dir / "nowhere").string() + "\n"},
      {"capture folder.mp4", ""},  // filled in below
      {"capture --wav nowhere/x.wav",
       "vyrtool capture: nowhere/x.wav: no such folder: " + (dir / "nowhere").string() + "\n"},
      {"pack text.txt folder", "vyrtool pack: text.txt: exists and is not a ZIP archive; not replacing it\n"},
  };
  // Must exist before the loop, or "capture folder.mp4" would meet no folder and start a real
  // capture.
  fs::create_directory(dir / "folder.mp4");
  for (const auto& c : cases) {
    Result r = Run(c.arguments);
    EXPECT_EQ(r.code, 1) << c.arguments;
    EXPECT_EQ(r.out, "") << c.arguments;
    // An empty message stands for the folder.mp4 case alone, so a new case can't use one to mean
    // silence. Equality also rejects extra lines, such as a usage text.
    EXPECT_EQ(r.err, c.message.empty() ? "vyrtool capture: folder.mp4: is a folder\n" : c.message) << c.arguments;
  }
  // Nothing was made for the refused captures, not even a temporary file.
  std::size_t entries = 0;
  // The iterator lists dot files as well, so a hidden leftover would raise the count. err.txt
  // comes from Run itself and is left out.
  for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "err.txt";
  EXPECT_EQ(entries, 3u);  // folder, folder.mp4, text.txt
}

// A member's bytes never scramble a terminal unless asked for.
TEST_F(ToolConventions, CatRefusesATerminalUnlessForced) {
  if (!ProgramAvailable("script")) GTEST_SKIP() << "script (util-linux) is needed for a terminal";
  const std::string data = std::string(VYR_BUILD_DIR) + "/vyr.dat";
  const std::string log = (dir / "typescript").string();
  // script runs the command on a pseudo-terminal, which makes the tool's standard output a
  // terminal. -e passes on the tool's exit code, and the log receives both of its streams.
  CommandResult refused = RunCommand("script -qec '" + Tool + " cat " + data + " all/up.dvk' " + log + " >/dev/null");
  EXPECT_EQ(refused.code, 1);
  // Searched for rather than compared, because the log also holds script's own lines and the
  // terminal's line endings.
  EXPECT_NE(FileBytes(log).find("vyrtool cat: standard output: is a terminal; redirect it to a file or a pipe, or give "
                                "--force"),
            std::string::npos)
      << FileBytes(log);
  // Only the exit code is checked here, not the bytes that reached the terminal.
  CommandResult forced =
      RunCommand("script -qec '" + Tool + " cat " + data + " all/up.dvk --force --count 4' " + log + " >/dev/null");
  EXPECT_EQ(forced.code, 0) << FileBytes(log);
}

TEST_F(ToolConventions, UsageMistakesSayWhatIsWrong) {
  // None of the named files exist, so each mistake has to be found before a file is opened.
  // "capture --frames 5" gives the same reason as a bare "capture": a range alone is not an
  // output.
  const struct {
    const char* arguments;
    const char* reason;
  } cases[] = {
      {"frame 5 --scene 9 -o x.png", "vyrtool frame: --scene takes a scene from 1 to 8\n"},
      {"frame 5 9 -o x.png", "vyrtool frame: several ticks need \"%d\" in the output name\n"},
      {"capture a.mp4 b.mp4", "vyrtool capture: unexpected \"b.mp4\"\n"},
      {"capture --size 1000x1000",
       "vyrtool capture: --size takes 640x480 or a whole multiple of 640x360 up to 5120x2880\n"},
      {"cat", "vyrtool cat: give an archive and a member's name\n"},
      {"capture --scene 9", "vyrtool capture: --scene takes a scene from 1 to 8\n"},
      {"capture --scene 3 --to 2", "vyrtool capture: --to names a scene before --scene's\n"},
      {"capture --to 2", "vyrtool capture: --to needs --scene\n"},
      {"capture", "vyrtool capture: nothing to write: name a video, or give --wav, --png-dir or --digest\n"},
      {"capture --frames 5", "vyrtool capture: nothing to write: name a video, or give --wav, --png-dir or --digest\n"},
      {"capture --digest --from", "vyrtool capture: --from needs a value\n"},
      {"capture x.mp4 --wav", "vyrtool capture: --wav needs a value\n"},
      {"capture --scene 2 --frames 5",
       "vyrtool capture: --scene chooses the range itself: leave out --from and --frames\n"},
  };
  for (const auto& c : cases) {
    Result r = Run(c.arguments);
    EXPECT_EQ(r.code, 2) << c.arguments;
    // Only the beginning is fixed; text may follow the reason.
    EXPECT_EQ(r.err.rfind(c.reason, 0), 0u) << c.arguments << ": " << r.err;
  }
}

}  // namespace
