#include "support/virtual_display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/run_command.h"

VirtualDisplay::VirtualDisplay(const std::string& size) {
  if (!ProgramAvailable("Xvfb") || !ProgramAvailable("xdotool")) return;
  // The server picks a free display number itself and writes it to fd 3:
  // choosing one here could race another test starting a server at once.
  static int servers = 0;
  std::string base =
      (std::filesystem::temp_directory_path() / ("xvfb-" + std::to_string(getpid()) + "-" + std::to_string(servers++)))
          .string();
  pidFile_ = base + ".pid";
  std::string numberFile = base + ".display";
  RunCommand("Xvfb -displayfd 3 -screen 0 " + size + "x24 -nolisten tcp -noreset 3>" + numberFile +
             " >/dev/null 2>&1 & echo $! > " + pidFile_);
  for (int i = 0; i < 100; ++i) {
    std::string number = FileBytes(numberFile);
    if (!number.empty() && number.back() == '\n') {
      number.pop_back();
      name_ = number;
      name_.insert(0, 1, ':');  // not ":" + ...: GCC 12 at -O2 sees a false -Wrestrict there
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::filesystem::remove(numberFile);
  if (name_.empty()) return;
  for (int i = 0; i < 100 && !ready_; ++i) {
    ready_ = RunCommand(Environment() + "xdotool getmouselocation >/dev/null").code == 0;
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void VirtualDisplay::Kill() {
  if (pidFile_.empty() || name_.empty()) return;
  const int pid = std::atoi(FileBytes(pidFile_).c_str());
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  // The display number stays taken: a server another test starts meanwhile
  // would otherwise take it and answer a program still connecting to this one.
  // X servers skip a number whose lock file names a live process, and cannot
  // listen where the server's abstract socket name is held (servers with
  // another /tmp share that name); held without listening, it refuses.
  const std::string socketName = "/tmp/.X11-unix/X" + name_.substr(1);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, socketName.data(), socketName.size());
  heldName_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The name is free once the server has gone, a moment after the signal.
  for (int i = 0; heldName_ >= 0 && i < 20000; ++i) {
    if (bind(heldName_, reinterpret_cast<const sockaddr*>(&address),
             socklen_t(offsetof(sockaddr_un, sun_path) + 1 + socketName.size())) == 0 ||
        errno != EADDRINUSE)
      break;
    usleep(100);
  }
  lockFile_ = "/tmp/.X" + name_.substr(1) + "-lock";
  char line[16];
  std::snprintf(line, sizeof line, "%10d\n", static_cast<int>(getpid()));
  std::ofstream(lockFile_, std::ios::trunc) << line;
}

VirtualDisplay::~VirtualDisplay() {
  if (pidFile_.empty()) return;
  // A server killed already is not looked for again: its number may be another process's by now.
  if (lockFile_.empty())
    RunCommand("kill $(cat " + pidFile_ + ")");
  else
    std::filesystem::remove(lockFile_);
  if (heldName_ >= 0) close(heldName_);
  std::filesystem::remove(pidFile_);
}
