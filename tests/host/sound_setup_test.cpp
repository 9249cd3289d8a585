// The sound setup step in a real terminal (a pseudo-terminal), driven by keys.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/console.h"
#include "host/host.h"

namespace {

struct Outcome {
  bool accepted;
  int device;
  int rate;
};

const std::string Up = "\x1b[A", Down = "\x1b[B", Left = "\x1b[D", Enter = "\r", Escape = "\x1b";

// Runs the setup in a child on a pseudo-terminal and types the keys into it,
// one key (one escape sequence) at a time.
Outcome TypeInto(const std::vector<std::string>& keys) {
  int fds[2];
  if (pipe(fds) != 0) return {false, -9, 0};
  int master;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    close(fds[0]);
    StartHost(HostKind::Window);  // a user at a terminal
    int device = 0, rate = 44100;
    bool ok = host::RunSoundSetup({"Speakers", "Headphones"}, &device, &rate);
    Outcome o{ok, device, rate};
    if (write(fds[1], &o, sizeof o) != sizeof o) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  usleep(100000);
  for (const std::string& key : keys) {
    if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) break;
    usleep(120000);  // a lone Escape is told apart by the pause after it
  }
  Outcome o{false, -9, 0};
  ssize_t got = read(fds[0], &o, sizeof o);
  close(fds[0]);
  // Drain what the screen printed so the child can finish.
  char buf[4096];
  while (waitpid(pid, nullptr, WNOHANG) == 0 && read(master, buf, sizeof buf) > 0) {
  }
  close(master);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(got, static_cast<ssize_t>(sizeof o));
  return o;
}

TEST(SoundSetup, EnterAcceptsTheChoiceAndEscapeCancels) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    Outcome expected;
  } cases[] = {
      {"enter takes the defaults", {Enter}, {true, 0, 44100}},
      {"down picks the next device", {Down, Enter}, {true, 1, 44100}},
      {"down twice reaches No sound", {Down, Down, Enter}, {true, -1, 44100}},
      {"up wraps to No sound", {Up, Enter}, {true, -1, 44100}},
      {"left lowers the rate", {Left, Enter}, {true, 0, 32000}},
      {"escape cancels and changes nothing", {Down, Escape}, {false, 0, 44100}},
  };
  for (const Case& c : cases) {
    Outcome o = TypeInto(c.keys);
    EXPECT_EQ(o.accepted, c.expected.accepted) << c.name;
    EXPECT_EQ(o.device, c.expected.device) << c.name;
    EXPECT_EQ(o.rate, c.expected.rate) << c.name;
  }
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

}  // namespace
