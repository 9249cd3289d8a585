// vyrtool: inspects, renders and measures the show with the show's own code.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive_access.h"
#include "commands.h"
#include "files/terminal_signals.h"
#include "platform/cpu_features.h"

// Each command is defined in its own file.
int CmdLs(int argc, char** argv);
int CmdCat(int argc, char** argv);
int CmdPack(int argc, char** argv);
int CmdModel(int argc, char** argv);
int CmdImage(int argc, char** argv);
int CmdFrame(int argc, char** argv);
int CmdCapture(int argc, char** argv);
int CmdBench(int argc, char** argv);

namespace {

// One version for both programs: the project's.
constexpr const char* ToolVersion = "vyrtool " VYR_VERSION;

// The one list behind lookup, the command overview and each command's help; its order is the order
// the overview prints. A summary is written with a small first letter and no full stop, because
// PrintCommandHelp adds both, and the details end in their own newline. The details go out through
// "%s", so the %d in the text of frame reaches the user as it stands.
const ToolCommand Commands[] = {
    {"ls", "ls ARCHIVE", "list the members of a ZIP archive",
     "Prints a header line, then one line per member in the archive's order: the\n"
     "compression method (0 stored, 8 deflated), the compressed and uncompressed\n"
     "sizes, the number of checkpoints and the name (control characters as \\u00XX).\n",
     CmdLs},
    {"cat", "cat ARCHIVE NAME [--offset N] [--count N] [--force]", "write a member of an archive to standard output",
     "Reads the member from ARCHIVE only (a file of that name in the current folder\n"
     "is never read), in one pass from --offset (default 0), --count bytes (default:\n"
     "to the member's end). Exits with 1 after writing what there is when the data\n"
     "ends before the range asked for.\n",
     CmdCat},
    {"pack", "pack ARCHIVE [--stored] FILE...", "make a ZIP archive of files, as the show reads them",
     "Each FILE (a relative path without \"..\") becomes a member of that name,\n"
     "deflated unless --stored. The archive is written beside ARCHIVE under a\n"
     "temporary name and takes its place only when complete; an existing ARCHIVE\n"
     "that is not a ZIP archive is never replaced. A link is written at its end\n"
     "when a ZIP archive is there.\n",
     CmdPack},
    {"model", "model FILE [--archive ARCHIVE]", "describe a 3DS model as the show loads it, as JSON",
     "Loads FILE (with --archive, a member of ARCHIVE) with the show's 3DS loader\n"
     "and prints its meshes, camera, light and tracks.\n",
     CmdModel},
    {"image", "image FILE [--size WxH] [--square N] -o OUT.png [--archive ARCHIVE]",
     "decode a .pcx or .dvk picture to a PNG",
     "Decodes FILE (with --archive, the member of ARCHIVE and never a file in the\n"
     "current folder) with the show's loaders. --size may be left out for the\n"
     "show's own pictures and textures and for any PCX (its header gives it).\n"
     "--square N writes the picture's middle (at most twice as wide as high) in a\n"
     "black square of N x N pixels, as an icon. Exits with 1 when the picture data\n"
     "is shorter or longer than WxH (the PNG is written all the same).\n",
     CmdImage},
    {"frame", "frame TICK... -o OUT.png [--scene N] [--data DIR] [WORD...]", "render the show's frames at chosen ticks",
     "Plays the show offline and writes the screen after the frame drawn at each\n"
     "TICK of the show, or with --scene N (1 to 8) at each tick of that scene.\n"
     "Several ticks need %d in OUT, which becomes the tick. WORD: mblur, vsync.\n",
     CmdFrame},
    {"capture",
     "capture [OUT] [--size WxH] [--wav FILE] [--png-dir DIR] [--digest] [--from TICK] [--frames N | --scene K [--to "
     "L]] [--data DIR] [WORD...]",
     "record the show as a video, its sound, or its frames",
     "Plays the show offline, 60 frames a second, and prints a line per scene\n"
     "switch. OUT ending in .mp4, .mkv, .webm or .gif is written through ffmpeg\n"
     "(the picture with its music; a GIF has no sound). --size: 640x480 (the whole\n"
     "screen, the default) or a whole multiple of 640x360 (the band alone, each\n"
     "pixel repeated). --wav writes the sound, --png-dir every frame as a PNG.\n"
     "--digest prints a hash of the frames shown, per scene and for the whole run.\n"
     "--from and --frames choose the range (one past the show's end is refused).\n"
     "WORD: mblur, vsync.\n",
     CmdCapture},
    {"bench", "bench [--frames N] [--passes N] [--scene N] [--data DIR] [WORD...]",
     "time each scene's frames against a copy of the band",
     "Draws each scene (or scene N alone) for N frames (600 by default) from its\n"
     "start, in --passes passes (3 by default), in the thread's processor time, and\n"
     "prints per scene the median of each frame's fastest pass, in ms and as a\n"
     "multiple of the fastest copy of the band, with the passes' spread; then the\n"
     "conditions and the time the data takes to load.\n",
     CmdBench},
};

// The caller picks the stream: standard output when the list was asked for, standard error when
// the command line was wrong.
void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: vyrtool COMMAND [ARGUMENT...]\n"
               "Inspects, renders and measures the vyr show with the show's own code.\n\ncommands:\n");
  // Names are padded to eight columns; a longer one would push its summary out of line with the
  // others.
  for (const ToolCommand& c : Commands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
  std::fprintf(out, "\n\"vyrtool COMMAND --help\" shows a command's usage; --version the version.\n");
}

// Turns the table's summary into a sentence by printing its first letter apart, in upper case:
// "list the members of a ZIP archive" comes out as "List the members of a ZIP archive." The
// summary must not be empty, since the rest is read from its second character.
void PrintCommandHelp(const ToolCommand& c) {
  std::printf("usage: vyrtool %s\n%c%s.\n\n%s", c.usage, std::toupper(static_cast<unsigned char>(c.summary[0])),
              c.summary + 1, c.details);
}

bool IsHelp(const char* word) { return !std::strcmp(word, "-h") || !std::strcmp(word, "--help"); }

}  // namespace

// Matches the whole name, letter case included, and returns a pointer into the static table, or
// null. The commands dereference the result for argv[0] unchecked, which holds because main found
// them by that same word.
const ToolCommand* FindCommand(const char* name) {
  for (const ToolCommand& c : Commands)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

// Text that is empty, too long or holds anything but digits (a sign or a space too) leaves value
// untouched; a number outside min to max has already been stored in value when false comes back.
bool ParseWholeNumber(const std::string& text, long long min, long long max, long long& value) {
  // Eighteen digits fit a long long, so std::stoll below cannot throw for range. Leading zeros
  // count towards the eighteen.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoll(text);
  return value >= min && value <= max;
}

// Only the name's letters are lowered, so the suffix must be given in lower case. For "A.PNG" and
// ".png" the loop compares the name from index 5 - 4 = 1 on.
bool HasExtension(const std::string& name, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  // Keeps the unsigned subtraction in the loop from wrapping round for a name shorter than the
  // suffix.
  if (name.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != suffix[i]) return false;
  return true;
}

// Returns the exit code so that a command can report and leave in one statement; an empty reason
// prints the usage alone.
int UsageError(const ToolCommand& command, const std::string& reason) {
  if (!reason.empty()) std::fprintf(stderr, "vyrtool %s: %s\n", command.name, reason.c_str());
  std::fprintf(stderr, "usage: vyrtool %s\n\"vyrtool %s --help\" says more.\n", command.usage, command.name);
  return ExitUsage;
}

int Fail(const char* command, const std::string& what, const std::string& message) {
  std::fprintf(stderr, "vyrtool %s: %s: %s\n", command, what.c_str(), message.c_str());
  return ExitFailure;
}

int main(int argc, char** argv) {
  std::string cpuError;
  // Comes before the words are looked at, so a refused setting ends even --version and help with
  // code 2.
  if (!ChooseCpuWidthFromEnvironment(&cpuError)) {
    std::fprintf(stderr, "vyrtool: %s\n", cpuError.c_str());
    return ExitUsage;
  }
  if (argc < 2) {
    PrintUsage(stderr);
    return ExitUsage;
  }
  // Only the first word counts here: "help ls" prints the general list, while "ls --help" reaches
  // the loop further down.
  if (!std::strcmp(argv[1], "help") || IsHelp(argv[1])) {
    PrintUsage(stdout);
    return 0;
  }
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("%s\n", ToolVersion);
    return 0;
  }
  const ToolCommand* command = FindCommand(argv[1]);
  if (!command) {
    std::fprintf(stderr, "vyrtool: unknown command \"%s\"\n", argv[1]);
    PrintUsage(stderr);
    return ExitUsage;
  }
  // -h and --help are never a file or an option's value: a command asked for
  // its help does nothing else.
  for (int i = 2; i < argc; ++i)
    if (IsHelp(argv[i])) {
      PrintCommandHelp(*command);
      // Output may sit in the buffer until now, so a write error such as a full disk can first
      // show in this flush.
      return std::fflush(stdout) == 0 ? 0 : ExitFailure;
    }
  host::HandleTerminalSignals();
  // Shifts the words by one: "vyrtool ls a.zip" has argc 3 here, and CmdLs gets argc 2 with "ls"
  // as argv[0] and "a.zip" as argv[1].
  const int status = command->run(argc - 1, argv + 1);
  // StartOfflineShow plays on after reporting an archive that ended early, so a command can finish
  // its work and return 0; the flag turns that 0 into 1. A status other than 0 is passed on
  // unchanged.
  return status == 0 && EarlyEndReported ? ExitFailure : status;
}
