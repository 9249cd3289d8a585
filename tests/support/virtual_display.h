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
  // Kills the server at once (SIGKILL), as a crash of the X server would end
  // it; its display number stays taken until this object goes.
  void Kill();

 private:
  std::string name_;
  std::string pidFile_;
  std::string lockFile_;  // this process's, once the server is killed
  int heldName_ = -1;     // the server's abstract socket name, held once it is killed
  bool ready_ = false;
};
