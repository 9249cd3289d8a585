// Inside the host: what the video card shares with the window that shows it.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>

#include "host/frame_name.h"

namespace host {

constexpr std::uint32_t VramPhysicalBase = 0xE0000000u;
constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;

std::uint8_t* Vram();
std::uint32_t VramSize();
// The line the CRT starts scanning the picture at; the window shows 480 lines from it.
extern std::atomic<std::uint16_t> DisplayStart;

// The card's own 60 Hz refresh clock: refresh k begins at RefreshTime(k), and
// its vertical retrace is the first RetraceLength of it.
using Clock = std::chrono::steady_clock;
constexpr auto RetraceLength = std::chrono::microseconds(1430);  // 45 of 525 lines
std::int64_t RefreshNumber(Clock::time_point t);
Clock::time_point RefreshTime(std::int64_t refresh);

// The hand-over of the picture: at refresh k the window shows the page at the
// display start as it was when refresh k began, copied once per refresh by
// the main thread at its first call to the card in that refresh, or else by
// the window thread in CatchUpPicture (on the linear path only, where the main
// loop never writes the page at the display start). TakePicture returns the
// newest picture, or null when nothing new was handed over since the last take.
void CatchUpPicture(std::int64_t refresh);
const std::uint16_t* TakePicture();
const std::uint16_t* CurrentPicture();  // the one taken last (black at first)
// The name of the frame CurrentPicture shows: the one last flipped into its page.
FrameName CurrentPictureName();

// Display starts set so far: each one a page the program finished.
std::uint32_t PagesFlipped();

// The monitor on the card's output, which is the desktop player's window
// thread. The card never calls it: the monitor plugs in, waits for the card's
// first question whether a display exists (the VBE controller query) and
// answers it once it has tried to open one; from then on it reads at every
// refresh whether the card shows graphics. With no monitor plugged in there
// is no display.
void PlugMonitor();
// The monitor's side: blocks until the card asks (true), or until the
// monitor is unplugged (false).
bool WaitForDisplayQuestion();
void AnswerDisplayQuestion(bool present);
// The monitor goes (the question is asked again of the next one); a card
// still waiting for an answer hears that there is no display.
void UnplugMonitor();
// Whether a VBE mode is set (the window shows it), rather than a text mode.
bool GraphicsModeShown();
// The connection to the display broke; the monitor's thread is held for good.
void NoteDisplayLost();
bool DisplayWasLost();

void ResetVideoCard();
std::uint8_t* VgaWindow(std::uint16_t offset);  // A000h:offset at the current bank
bool AnswerStatusPort();                        // bit 3 of port 3DAh

}  // namespace host
