#include "host/console.h"

#include "host/host.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace host {

namespace {

constexpr int Rates[] = {11025, 22050, 32000, 44100, 48000};

enum class Key { Up, Down, Left, Right, Enter, Escape, Other, Closed };

// Reads one key from a terminal in raw mode; a lone ESC is Escape, ESC [ x an arrow.
Key ReadKey() {
  unsigned char c;
  if (read(STDIN_FILENO, &c, 1) != 1) return Key::Closed;
  if (c == '\r' || c == '\n') return Key::Enter;
  if (c != 27) return Key::Other;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 50) <= 0) return Key::Escape;
  unsigned char seq[2];
  if (read(STDIN_FILENO, &seq[0], 1) != 1 || (seq[0] != '[' && seq[0] != 'O')) return Key::Other;
  if (read(STDIN_FILENO, &seq[1], 1) != 1) return Key::Other;
  switch (seq[1]) {
    case 'A': return Key::Up;
    case 'B': return Key::Down;
    case 'C': return Key::Right;
    case 'D': return Key::Left;
    default: return Key::Other;
  }
}

// The lines Draw prints: the title, a blank, the devices and "No sound", a
// blank, the rate and the help.
int ScreenLines(const std::vector<std::string>& devices) { return static_cast<int>(devices.size()) + 6; }

void Draw(const std::vector<std::string>& devices, int choice, int rateIndex, bool first) {
  if (!first) std::printf("\x1b[%dA", ScreenLines(devices));
  std::printf("\r\x1b[J vyr sound setup\r\n\r\n");
  for (int i = 0; i <= static_cast<int>(devices.size()); ++i) {
    const std::string& name = i < static_cast<int>(devices.size()) ? devices[i] : std::string("No sound");
    std::printf(" %s %s\r\n", i == choice ? ">" : " ", name.c_str());
  }
  std::printf("\r\n mixing rate: < %d Hz >\r\n", Rates[rateIndex]);
  std::printf(" up/down: device  left/right: rate  Enter: accept  Escape: skip, use the defaults\r\n");
  std::fflush(stdout);
}

// The terminal as it was before the setup made it raw, and raw. A signal that
// ends the program during the setup puts the terminal back before the program
// goes; one that stops it puts it back while it is stopped, and raw mode is
// taken again when it continues.
termios Saved;
termios Raw;
constexpr int HandledSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};
constexpr int HandledCount = sizeof HandledSignals / sizeof HandledSignals[0];
struct sigaction Previous[HandledCount];

struct sigaction& PreviousFor(int signal) {
  int i = 0;
  while (i + 1 < HandledCount && HandledSignals[i] != signal) ++i;
  return Previous[i];
}

void OnSignal(int signal) {
  int savedErrno = errno;
  if (signal == SIGCONT) {
    tcsetattr(STDIN_FILENO, TCSANOW, &Raw);
  } else if (signal == SIGTSTP) {
    tcsetattr(STDIN_FILENO, TCSANOW, &Saved);
    // Stop as the previous disposition would; on SIGCONT this returns.
    struct sigaction ours {};
    sigaction(SIGTSTP, &PreviousFor(SIGTSTP), &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    raise(SIGTSTP);  // pending while this handler runs, and taken here
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
  } else {
    tcsetattr(STDIN_FILENO, TCSANOW, &Saved);
    sigaction(signal, &PreviousFor(signal), nullptr);
    raise(signal);  // delivered with the previous disposition once this returns
  }
  errno = savedErrno;
}

void MakeRaw() {
  tcgetattr(STDIN_FILENO, &Saved);
  Raw = Saved;
  Raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  Raw.c_cc[VMIN] = 1;
  Raw.c_cc[VTIME] = 0;
  struct sigaction handler {};
  handler.sa_handler = OnSignal;
  handler.sa_flags = SA_RESTART;  // a key being read is still read
  sigemptyset(&handler.sa_mask);
  for (int i = 0; i < HandledCount; ++i) {
    sigaction(HandledSignals[i], nullptr, &Previous[i]);
    if (Previous[i].sa_handler != SIG_IGN) sigaction(HandledSignals[i], &handler, nullptr);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &Raw);
}

void RestoreTerminal() {
  tcsetattr(STDIN_FILENO, TCSANOW, &Saved);
  for (int i = 0; i < HandledCount; ++i) sigaction(HandledSignals[i], &Previous[i], nullptr);
}

}  // namespace

bool SetupAsksTheUser() {
  // Offline there is no device to choose; without a terminal, nobody to ask;
  // with VYR_NO_SETUP set (to anything but 0), the user has taken the defaults.
  if (CurrentHost() == HostKind::Offline) return false;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  const char* skip = std::getenv("VYR_NO_SETUP");
  return !(skip && *skip && std::strcmp(skip, "0") != 0);
}

bool RunSoundSetup(const std::vector<std::string>& devices, int* device, int* rate) {
  if (!SetupAsksTheUser()) return true;
  int count = static_cast<int>(devices.size());
  int choice = (*device >= 0 && *device < count) ? *device : count;  // count = "No sound"
  int rateIndex = 3;
  for (int i = 0; i < 5; ++i)
    if (Rates[i] == *rate) rateIndex = i;

  MakeRaw();
  Draw(devices, choice, rateIndex, true);
  bool accepted = false;
  for (bool done = false; !done;) {
    switch (ReadKey()) {
      case Key::Up: choice = (choice + count) % (count + 1); break;
      case Key::Down: choice = (choice + 1) % (count + 1); break;
      case Key::Left: rateIndex = rateIndex > 0 ? rateIndex - 1 : 0; break;
      case Key::Right: rateIndex = rateIndex < 4 ? rateIndex + 1 : 4; break;
      case Key::Enter: accepted = done = true; break;
      case Key::Escape:
      case Key::Closed: done = true; break;
      case Key::Other: break;
    }
    if (!done) Draw(devices, choice, rateIndex, false);
  }
  RestoreTerminal();
  std::printf("\n");
  std::fflush(stdout);
  if (accepted) {
    *device = choice < count ? choice : -1;
    *rate = Rates[rateIndex];
  }
  return accepted;
}

void WaitForEnter() {
  std::string line;
  std::getline(std::cin, line);
}

}  // namespace host
