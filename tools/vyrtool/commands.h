// vyrtool's commands: each lives in its own file and gets the words after its name.
#pragma once
#include <string>

struct ToolCommand {
  const char* name;
  const char* usage;                  // the words after "vyrtool"
  const char* summary;                // what the command does, in one line
  const char* details;                // its options and behaviour, for --help
  int (*run)(int argc, char** argv);  // argv[0] is the command's name
};

// Exit codes: 0 done, 1 a file or the data failed, 2 the command line is wrong.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const ToolCommand* FindCommand(const char* name);
// Prints "vyrtool CMD: reason" (when given), the usage line and where to find
// more to standard error, and returns ExitUsage.
int UsageError(const ToolCommand& command, const std::string& reason = "");
// Prints "vyrtool CMD: what: message" to standard error and returns ExitFailure.
int Fail(const char* command, const std::string& what, const std::string& message);
// A whole number written in decimal digits only, from min to max.
bool ParseWholeNumber(const std::string& text, long long min, long long max, long long& value);
// True when the name ends in the suffix, ignoring letter case (".png", ".mp4").
bool HasExtension(const std::string& name, const char* suffix);
