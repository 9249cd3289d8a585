// Running the project's programs from a test, as a user would in a shell.
#pragma once
#include <string>

struct CommandResult {
  std::string out;  // standard output
  int code;         // exit code, or -1 when the command did not exit normally
};

// Runs the command through /bin/sh; standard error goes where the command
// redirects it (to the test's own standard error otherwise).
CommandResult RunCommand(const std::string& command);
// True when the program is on PATH.
bool ProgramAvailable(const std::string& program);
// The whole content of a file ("" when it cannot be read).
std::string FileBytes(const std::string& path);
