// vyrtool's commands: each lives in its own file and gets the words after its name.
#pragma once
#include <string>

struct ToolCommand {
  const char* name;
  const char* usage;
  int (*run)(int argc, char** argv);  // argv[0] is the command's name
};

// Prints the command's usage line to standard error and returns 2.
int UsageError(const ToolCommand& command);
const ToolCommand* FindCommand(const char* name);
// A whole number written in decimal digits only, from min to max.
bool ParseWholeNumber(const std::string& text, long long min, long long max, long long& value);
