// Which PC the program runs on, and the host's own controls (for vyr's entry
// point, the tools and the tests; the show's code never includes this).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class HostKind {
  Window,   // an SDL2 window, the audio device and real time
  Offline,  // no window, no audio device; time advances one tick per frame
};

// What the virtual video card answers; every start-up path can be reached.
struct VideoCardConfig {
  bool vbePresent = true;
  bool hasMode111 = true;
  bool linearFrameBuffer = true;
  int pages = 3;           // 1, 2 or 3 pages of 640 x 480 x 2
  int granularityKb = 64;  // 4 or 64
  bool modeSetFails = false;
  std::uint16_t totalMemory64k = 32;  // 2 MB
  // A real card's queue of display starts, which makes a program that flips
  // faster than the display wait; off, flips never wait (benchmarks).
  bool flipQueue = true;
};

// What the sound card and its kit answer, so that every error path of the
// music can be reached: the kit's start-up failing (out of system resources),
// the setup screen skipped or failing, the output device not available.
struct SoundCardConfig {
  enum class Setup { Asks, Skipped, Fails };
  bool startupFails = false;
  Setup setup = Setup::Asks;
  bool deviceUnavailable = false;
};

// Chooses the host; called once by main() or a test before anything else.
void StartHost(HostKind kind, std::uint32_t randomSeed = 0);
HostKind CurrentHost();
// Where vyr reads its data: the current folder when it holds "vyr.dat" or
// "system.xm", otherwise ProgramDataFolder().
void ChooseDataFolder();
// The folder of the program itself when it holds either file, else the
// installed data beside it (PREFIX/share/vyr for PREFIX/bin/vyr) when that
// holds either, else the program's folder.
std::string ProgramDataFolder();
// A line on standard error that starts on a line of its own: after the show
// left a line open on the terminal ("still time left 2 chew some
// shrooms.. "), the first one begins with a line break. NoteConsoleLineOpen
// says the show's text on standard output now ends without one.
void NoteConsoleLineOpen(bool open);
[[gnu::format(printf, 1, 2)]] void ErrorLine(const char* format, ...);
// Stops the host's threads and devices. Every end of the program goes through
// DosTerminate (machine.h), which calls it before exit; it is also registered
// with atexit, for a return from main. The player's window is not the host's:
// it stops in its own exit handler, registered later and so run first.
void StopHost();

// The sound output chosen beforehand (a settings file, --sound, --no-setup):
// the setup step is then not shown. device is a name the setup step lists,
// "none" for no sound, or "" for the default output; rate 0 keeps 44100 Hz.
void ChooseSoundBeforehand(const std::string& device, int rate);
void ConfigureVideoCard(const VideoCardConfig& config);
const VideoCardConfig& VideoCard();
// StartHost sets both cards to their defaults (everything works).
void ConfigureSoundCard(const SoundCardConfig& config);
const SoundCardConfig& SoundCard();

// Inspection of the video card, for tests and the tools.
const std::uint8_t* VideoMemory();
std::uint32_t VideoMemorySize();
std::uint16_t DisplayStartLine();
std::uint16_t CurrentVideoMode();
std::uint32_t EndOfInterruptCount();
// The bank numbers (DX of each 4F05h call), in order, since the last mode set.
const std::vector<std::uint16_t>& BankLog();

// The keyboard controller: one byte arrives at port 60h and IRQ 1 is raised.
void KeyboardControllerReceive(std::uint8_t scanCode);

// The offline host's frame step: one 60 Hz tick of the timer and exactly 1/60 s
// of music (735 stereo samples at 44100 Hz).
void OfflineAdvanceFrame();
// The samples the last OfflineAdvanceFrame mixed (interleaved stereo, 16-bit).
const std::vector<std::int16_t>& OfflineAudio();
