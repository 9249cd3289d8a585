// vyrtool: inspects, renders and measures the show with the show's own code.
#include <cstdio>
#include <cstring>

#include "commands.h"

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

const ToolCommand Commands[] = {
    {"ls", "vyrtool ls ARCHIVE", CmdLs},
    {"cat", "vyrtool cat ARCHIVE NAME [--offset N] [--count N]", CmdCat},
    {"pack", "vyrtool pack ARCHIVE [--stored] FILE...", CmdPack},
    {"model", "vyrtool model FILE [--archive ARCHIVE]", CmdModel},
    {"image", "vyrtool image FILE --size WxH -o OUT.png [--archive ARCHIVE]", CmdImage},
    {"frame", "vyrtool frame TICK... -o OUT.png [--scene N] [--data DIR] [WORD...]", CmdFrame},
    {"capture", "vyrtool capture [OUT.mp4] [--wav FILE] [--png-dir DIR] [--from TICK] [--frames N] [--data DIR] [WORD...]", CmdCapture},
    {"bench", "vyrtool bench [--frames N] [--passes N] [--scene N] [--data DIR] [WORD...]", CmdBench},
};

void PrintUsage(FILE* out) {
  std::fprintf(out, "usage:\n");
  for (const ToolCommand& c : Commands) std::fprintf(out, "  %s\n", c.usage);
}

}  // namespace

const ToolCommand* FindCommand(const char* name) {
  for (const ToolCommand& c : Commands)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

bool ParseWholeNumber(const std::string& text, long long min, long long max, long long& value) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoll(text);
  return value >= min && value <= max;
}

int UsageError(const ToolCommand& command) {
  std::fprintf(stderr, "usage: %s\n", command.usage);
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const ToolCommand* command = FindCommand(argv[1]);
  if (!command) {
    std::fprintf(stderr, "vyrtool: unknown command \"%s\"\n", argv[1]);
    PrintUsage(stderr);
    return 2;
  }
  return command->run(argc - 1, argv + 1);
}
