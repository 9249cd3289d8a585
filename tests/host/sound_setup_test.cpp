// The sound setup step in a real terminal (a pseudo-terminal), driven by keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/host.h"

namespace {

struct Outcome {
  bool accepted;
  int device;
  int rate;
  std::string screen;  // everything the setup wrote to the terminal
};

const std::string Up = "\x1b[A", Down = "\x1b[B", Left = "\x1b[D", Right = "\x1b[C", Enter = "\r", Escape = "\x1b";

// Reads what the terminal received until the text appears or the child has
// closed it (a guard of some seconds against a hang, not a measure).
void ReadUntil(int master, std::string* screen, const std::string& text) {
  char buf[4096];
  for (int waited = 0; waited < 200 && (text.empty() || screen->find(text) == std::string::npos);) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) {
      ++waited;
      continue;
    }
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    screen->append(buf, std::size_t(n));
  }
}

// Runs the setup in a child on a pseudo-terminal and types the keys into it,
// one key (one escape sequence) at a time.
Outcome TypeInto(const std::vector<std::string>& keys) {
  int fds[2];
  if (pipe(fds) != 0) return {false, -9, 0, ""};
  int master;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    close(fds[0]);
    StartHost(HostKind::Window);  // a user at a terminal
    int device = 0, rate = 44100;
    bool ok = host::RunSoundSetup({"Speakers", "Headphones"}, &device, &rate);
    int result[3] = {ok, device, rate};
    if (write(fds[1], result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Outcome o{false, -9, 0, ""};
  ReadUntil(master, &o.screen, "Enter: accept");  // drawn once: the terminal is raw now
  for (const std::string& key : keys) {
    if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) break;
    usleep(120000);  // a lone Escape is told apart by the pause after it
  }
  int result[3] = {0, -9, 0};
  ssize_t got = read(fds[0], result, sizeof result);
  close(fds[0]);
  ReadUntil(master, &o.screen, "");  // the rest, until the child closes the terminal
  close(master);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(got, static_cast<ssize_t>(sizeof result));
  o.accepted = result[0] != 0;
  o.device = result[1];
  o.rate = result[2];
  return o;
}

// The lines a terminal shows after receiving the bytes; it knows the controls
// the setup uses: carriage return, line feed, cursor up (ESC [ n A) and erase
// to the end of the screen (ESC [ J).
std::vector<std::string> Terminal(const std::string& bytes) {
  std::vector<std::string> lines(1);
  std::size_t row = 0, column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      if (++row == lines.size()) lines.emplace_back();
    } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
      if (end == bytes.size()) break;
      int n = end > i + 2 ? std::stoi(bytes.substr(i + 2, end - i - 2)) : 1;
      if (bytes[end] == 'A') row = row >= std::size_t(n) ? row - std::size_t(n) : 0;
      if (bytes[end] == 'J') {
        lines[row].resize(std::min(lines[row].size(), column));
        lines.resize(row + 1);
      }
      i = end;
    } else {
      std::string& line = lines[row];
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  return lines;
}

TEST(SoundSetup, EnterAcceptsTheChoiceAndEscapeCancels) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    bool accepted;
    int device;
    int rate;
  } cases[] = {
      {"enter takes the defaults", {Enter}, true, 0, 44100},
      {"down picks the next device", {Down, Enter}, true, 1, 44100},
      {"down twice reaches No sound", {Down, Down, Enter}, true, -1, 44100},
      {"up wraps to No sound", {Up, Enter}, true, -1, 44100},
      {"left lowers the rate", {Left, Enter}, true, 0, 32000},
      {"escape cancels and changes nothing", {Down, Escape}, false, 0, 44100},
  };
  for (const Case& c : cases) {
    Outcome o = TypeInto(c.keys);
    EXPECT_EQ(o.accepted, c.accepted) << c.name;
    EXPECT_EQ(o.device, c.device) << c.name;
    EXPECT_EQ(o.rate, c.rate) << c.name;
  }
}

TEST(SoundSetup, TheScreenRedrawsInPlaceAndSaysWhatEscapeDoes) {
  Outcome o = TypeInto({Down, Down, Left, Right, Right, Up, Enter});
  ASSERT_EQ(o.device, 1);
  ASSERT_EQ(o.rate, 48000);
  std::vector<std::string> shown = Terminal(o.screen);
  const std::vector<std::string> expected = {
      " vyr sound setup",
      "",
      "   Speakers",
      " > Headphones",
      "   No sound",
      "",
      " mixing rate: < 48000 Hz >",
      " up/down: device  left/right: rate  Enter: accept  Escape: skip, use the defaults",
      "",  // the line end after the help
      "",  // and the one the setup leaves when it is done
  };
  EXPECT_EQ(shown, expected) << o.screen;
}

// A pseudo-terminal as a shell would give it, and its settings before anyone
// changed them. The parent keeps the terminal's own end open, so that its
// settings outlive the child.
struct Pty {
  int master = -1, terminal = -1;
  termios original{};
  Pty() {
    EXPECT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    tcgetattr(terminal, &original);
  }
  ~Pty() {
    close(terminal);
    close(master);
  }
  // In a child: the terminal becomes its controlling terminal and its
  // standard input and output.
  void BecomeTheChildsTerminal() {
    close(master);
    if (login_tty(terminal) != 0) _exit(3);
  }
  termios Now() const {
    termios t{};
    tcgetattr(terminal, &t);
    return t;
  }
};

void ExpectSameTerminal(const termios& a, const termios& b, const std::string& what) {
  EXPECT_EQ(a.c_iflag, b.c_iflag) << what;
  EXPECT_EQ(a.c_oflag, b.c_oflag) << what;
  EXPECT_EQ(a.c_cflag, b.c_cflag) << what;
  EXPECT_EQ(a.c_lflag, b.c_lflag) << what;
  EXPECT_EQ(std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc), 0) << what;
}

bool Raw(const termios& t) { return (t.c_lflag & (ICANON | ECHO)) == 0; }

// Keys typed at the terminal (Ctrl+C, Ctrl+\) and signals from elsewhere end
// the program during the setup; the terminal is left exactly as it was found.
TEST(SoundSetup, ASignalThatEndsTheSetupRestoresTheTerminal) {
  struct Case {
    const char* name;
    int signal;
    const char* key;  // typed, or nullptr: sent with kill
  } cases[] = {{"ctrl+c", SIGINT, "\x03"},
               {"ctrl+\\", SIGQUIT, "\x1c"},
               {"sigterm", SIGTERM, nullptr},
               {"sighup", SIGHUP, nullptr}};
  for (const Case& c : cases) {
    Pty pty;
    pid_t pid = fork();
    if (pid == 0) {
      pty.BecomeTheChildsTerminal();
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      StartHost(HostKind::Window);
      int device = 0, rate = 44100;
      host::RunSoundSetup({"Speakers"}, &device, &rate);
      _exit(0);
    }
    std::string screen;
    ReadUntil(pty.master, &screen, "Enter: accept");
    EXPECT_TRUE(Raw(pty.Now())) << c.name << ": the setup reads keys raw";
    if (c.key)
      EXPECT_EQ(write(pty.master, c.key, 1), 1);
    else
      kill(pid, c.signal);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name;
    ExpectSameTerminal(pty.Now(), pty.original, c.name);
  }
}

// Reads one int from a pipe, or -1 after some seconds (a guard against a
// hang, not a measure).
int ReadReport(int fd) {
  pollfd p{fd, POLLIN, 0};
  int value = -1;
  if (poll(&p, 1, 10000) <= 0 || read(fd, &value, sizeof value) != sizeof value) return -1;
  return value;
}

// Ctrl+Z stops the program during the setup: the terminal is as it was found
// while it is stopped, raw again once it continues, and the setup goes on.
// The setup runs in a job of its own under a stand-in for the shell, since a
// stop signal to a process group with no parent in its session is dropped.
TEST(SoundSetup, StoppedTheTerminalIsRestoredAndContinuedTheSetupGoesOn) {
  constexpr int Stopped = 1, Exited = 2;
  Pty pty;
  int reports[2], results[2];
  ASSERT_EQ(pipe(reports), 0);
  ASSERT_EQ(pipe(results), 0);
  pid_t shell = fork();
  if (shell == 0) {
    close(reports[0]);
    close(results[0]);
    pty.BecomeTheChildsTerminal();
    pid_t job = fork();
    if (job == 0) {
      close(reports[1]);
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDIN_FILENO, getpgrp());  // the job is in the foreground
      signal(SIGTTOU, SIG_DFL);
      StartHost(HostKind::Window);
      int device = 0, rate = 44100;
      int accepted = host::RunSoundSetup({"Speakers", "Headphones"}, &device, &rate) ? device : -1;
      if (write(results[1], &accepted, sizeof accepted) != sizeof accepted) _exit(1);
      _exit(0);
    }
    setpgid(job, job);
    if (write(reports[1], &job, sizeof job) != sizeof job) _exit(1);
    for (;;) {
      int status = 0;
      if (waitpid(job, &status, WUNTRACED) != job) _exit(1);
      int report = WIFSTOPPED(status) ? Stopped : Exited;
      if (write(reports[1], &report, sizeof report) != sizeof report || report == Exited) _exit(0);
    }
  }
  close(reports[1]);
  close(results[1]);
  pid_t job = ReadReport(reports[0]);
  ASSERT_GT(job, 0);
  std::string screen;
  ReadUntil(pty.master, &screen, "Enter: accept");
  EXPECT_TRUE(Raw(pty.Now()));

  EXPECT_EQ(write(pty.master, "\x1a", 1), 1);  // Ctrl+Z
  EXPECT_EQ(ReadReport(reports[0]), Stopped);
  ExpectSameTerminal(pty.Now(), pty.original, "stopped");

  kill(job, SIGCONT);
  for (int i = 0; i < 200 && !Raw(pty.Now()); ++i) usleep(10000);
  EXPECT_TRUE(Raw(pty.Now())) << "continued";
  EXPECT_EQ(write(pty.master, Down.data(), Down.size()), static_cast<ssize_t>(Down.size()));
  usleep(120000);
  EXPECT_EQ(write(pty.master, "\r", 1), 1);
  EXPECT_EQ(ReadReport(results[0]), 1) << "the setup took the keys typed after it continued";
  bool exited = ReadReport(reports[0]) == Exited;
  EXPECT_TRUE(exited);
  ExpectSameTerminal(pty.Now(), pty.original, "after the setup");
  if (!exited) kill(job, SIGKILL);
  waitpid(shell, nullptr, 0);
  close(reports[0]);
  close(results[0]);
}

TEST(SoundSetup, WithoutATerminalTheDefaultsAreTakenWithoutAsking) {
  StartHost(HostKind::Window);
  int device = 1, rate = 22050;
  // The test's standard input is not a terminal under CTest; make sure.
  int saved = dup(STDIN_FILENO);
  int devnull[2];
  ASSERT_EQ(pipe(devnull), 0);
  dup2(devnull[0], STDIN_FILENO);
  EXPECT_TRUE(host::RunSoundSetup({"Speakers", "Headphones"}, &device, &rate));
  dup2(saved, STDIN_FILENO);
  close(devnull[0]);
  close(devnull[1]);
  close(saved);
  EXPECT_EQ(device, 1);
  EXPECT_EQ(rate, 22050);
  StartHost(HostKind::Offline);
}

// At a terminal, VYR_NO_SETUP takes the defaults without drawing the screen.
TEST(SoundSetup, VyrNoSetupTakesTheDefaultsAtATerminal) {
  int master;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("VYR_NO_SETUP", "1", 1);
    StartHost(HostKind::Window);
    int device = 1, rate = 22050;
    bool ok = host::RunSoundSetup({"Speakers", "Headphones"}, &device, &rate);
    std::printf("[%d %d %d]", ok, device, rate);
    std::fflush(stdout);
    _exit(0);
  }
  std::string screen;
  ReadUntil(master, &screen, "]");
  close(master);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(screen, "[1 1 22050]");
}

}  // namespace
