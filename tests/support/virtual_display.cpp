#include "support/virtual_display.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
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

void VirtualDisplay::Kill() const {
  if (!pidFile_.empty()) RunCommand("kill -KILL $(cat " + pidFile_ + ") 2>/dev/null");
}

VirtualDisplay::~VirtualDisplay() {
  if (pidFile_.empty()) return;
  RunCommand("kill $(cat " + pidFile_ + ")");
  std::filesystem::remove(pidFile_);
}
