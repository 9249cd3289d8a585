/*
 * Runs a shell command through a pipe, gathering its output and exit code, and builds the program
 * check on that; a separate helper reads a file whole.
 */
#include "support/run_command.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

CommandResult RunCommand(const std::string& command) {
  CommandResult r{"", -1};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // The loop above reads to end of file first, since closing the pipe early could end a command
  // that still writes.
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool ProgramAvailable(const std::string& program) {
  return RunCommand("command -v " + program + " >/dev/null").code == 0;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
