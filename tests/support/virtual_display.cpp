#include "support/virtual_display.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/run_command.h"

VirtualDisplay::VirtualDisplay(const std::string& size) {
  if (!ProgramAvailable("Xvfb") || !ProgramAvailable("xdotool")) return;
  // A display number of our own: the X server's lock file tells which are taken.
  for (int n = 90 + getpid() % 400;; ++n) {
    if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
    name_ = std::to_string(n);
    name_.insert(0, 1, ':');  // not ":" + ...: GCC 12 at -O2 sees a false -Wrestrict there
    break;
  }
  pidFile_ = (std::filesystem::temp_directory_path() / ("xvfb-" + std::to_string(getpid()) + name_.substr(1)))
                 .string();
  RunCommand("Xvfb " + name_ + " -screen 0 " + size + "x24 -nolisten tcp >/dev/null 2>&1 & echo $! > " + pidFile_);
  for (int i = 0; i < 100 && !ready_; ++i) {
    ready_ = RunCommand(Environment() + "xdotool getmouselocation >/dev/null").code == 0;
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (pidFile_.empty()) return;
  RunCommand("kill $(cat " + pidFile_ + ")");
  std::filesystem::remove(pidFile_);
}
