// A virtual X server for the tests that open real windows.
#pragma once
#include <string>

class VirtualDisplay {
 public:
  // Starts Xvfb (800 x 600 unless told, 24-bit) on a free display number and
  // waits until it answers; Available() is false when Xvfb or xdotool is missing.
  explicit VirtualDisplay(const std::string& size = "800x600");
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Available() const { return ready_; }
  const std::string& Name() const { return name_; }  // ":N"
  // "DISPLAY=:N " to put before a command.
  std::string Environment() const { return "DISPLAY=" + name_ + " "; }
  // Kills the server at once (SIGKILL), as a crash of the X server would end it.
  void Kill() const;

 private:
  std::string name_;
  std::string pidFile_;
  bool ready_ = false;
};
