// The video card's monitor, as the player's window plugs into it: the card
// asks once whether a display exists and answers the VBE controller query
// from what the monitor said, never calling it; and the sound setup keeps
// what the user chose for the player to remember.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "host/host.h"
#include "host/sound_host.h"
#include "host/video_card.h"

namespace {

// A monitor on its own thread that answers the card's question with present.
struct Monitor {
  std::thread thread;
  bool asked = false;

  explicit Monitor(bool present) {
    host::PlugMonitor();
    thread = std::thread([this, present] {
      asked = host::WaitForDisplayQuestion();
      if (asked) host::AnswerDisplayQuestion(present);
    });
  }
  // Unplugged: a monitor still waiting for the question hears none.
  void End() {
    host::UnplugMonitor();
    if (thread.joinable()) thread.join();
  }
  ~Monitor() { End(); }
};

TEST(Monitor, TheControllerQueryAnswersWhatTheMonitorSaid) {
  const struct {
    const char* name;
    bool plugged, present, detected;
  } cases[] = {
      {"no monitor plugged in", false, false, false},
      {"no display", true, false, false},
      {"a display", true, true, true},
  };
  for (const auto& c : cases) {
    StartHost(HostKind::Window);
    InitDisplayGlobals();
    if (!c.plugged) {
      EXPECT_FALSE(VesaDetect()) << c.name;
      continue;
    }
    Monitor monitor(c.present);
    EXPECT_EQ(VesaDetect(), c.detected) << c.name;
    EXPECT_EQ(VesaDetect(), c.detected) << c.name << ", asked again";
    EXPECT_TRUE(monitor.asked) << c.name;  // written before it answered
    monitor.End();
    EXPECT_FALSE(VesaDetect()) << c.name << ", the monitor gone";
  }
  StartHost(HostKind::Offline);
}

TEST(Monitor, UnpluggedWithoutBeingAskedTheMonitorHearsNoQuestion) {
  StartHost(HostKind::Window);
  Monitor monitor(true);
  monitor.End();
  EXPECT_FALSE(monitor.asked);
  StartHost(HostKind::Offline);
}

TEST(Monitor, TheModeSetShowsGraphicsAndATextModeEndsThem) {
  StartHost(HostKind::Offline);
  InitDisplayGlobals();
  EXPECT_FALSE(host::GraphicsModeShown());
  ASSERT_TRUE(VesaDetect());
  ASSERT_TRUE(VesaGetModeInfo(VideoMode640x480x16));
  ASSERT_TRUE(SetupFrameBuffers());
  ASSERT_TRUE(VesaSetMode(VideoMode640x480x16));
  EXPECT_TRUE(host::GraphicsModeShown());
  SetVideoMode(TextMode80x25);
  EXPECT_FALSE(host::GraphicsModeShown());
  ASSERT_TRUE(VesaSetMode(VideoMode640x480x16));
  StartHost(HostKind::Offline);  // a new start: the card is back in text mode
  EXPECT_FALSE(host::GraphicsModeShown());
}

// The setup at a terminal (a pseudo-terminal), accepted with Enter on the
// first output: the choice is kept by its name (as the host lists it; "none"
// for no sound where it lists none), with the rate; without a terminal
// nothing was chosen.
TEST(SoundSetup, TheChoiceTheUserMadeIsKeptByName) {
  int master;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    StartHost(HostKind::Window);
    int device = 0, rate = 44100;
    const host::SetupResult result = host::ChooseSoundSettings(&device, &rate);
    const host::SetupChoice& chosen = host::ChoiceAtSetup();
    const std::vector<std::string> names = host::SoundDeviceNames();
    const std::string first = names.empty() ? "none" : names[0];
    std::printf("[%d %d %d %d]", result == host::SetupResult::Accepted, chosen.made, chosen.device == first,
                chosen.rate);
    std::fflush(stdout);
    _exit(0);
  }
  std::string screen;
  char buf[4096];
  bool typed = false;
  for (int reads = 0; reads < 400 && screen.find(']') == std::string::npos; ++reads) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    screen.append(buf, std::size_t(n));
    if (!typed && screen.find("Enter: accept") != std::string::npos) {
      typed = write(master, "\r", 1) == 1;
    }
  }
  close(master);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(typed) << screen;
  const std::size_t at = screen.rfind('[');
  ASSERT_NE(at, std::string::npos) << screen;
  EXPECT_EQ(screen.substr(at), "[1 1 1 44100]");

  StartHost(HostKind::Window);
  int device = 0, rate = 44100;
  const int saved = dup(STDIN_FILENO);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  dup2(pipeEnds[0], STDIN_FILENO);
  EXPECT_EQ(host::ChooseSoundSettings(&device, &rate), host::SetupResult::Accepted);
  dup2(saved, STDIN_FILENO);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  close(saved);
  EXPECT_FALSE(host::ChoiceAtSetup().made);
  StartHost(HostKind::Offline);
}

}  // namespace
