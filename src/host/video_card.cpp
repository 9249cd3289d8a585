// A VBE 2.0 video card with one mode, 111h (640 x 480, RGB565), its BIOS, its
// 64 KB window at A000h and the input status port. Its answers come from the
// VideoCardConfig so every start-up path can be taken.
#include "host/video_card.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/dos_file.h"
#include "host/host.h"
#include "host/machine.h"

namespace host {

std::atomic<std::uint16_t> DisplayStart{0};

namespace {

constexpr std::uint16_t VbeSuccess = 0x004F;
constexpr std::uint16_t VbeFailed = 0x014F;
constexpr std::uint32_t PageBytes = 640 * 480 * 2;
constexpr std::uint16_t TextMode = 3;

VideoCardConfig Config;
std::vector<std::uint8_t> Memory;  // total memory plus one window of slack
std::uint32_t WindowBase = 0;
std::uint16_t Mode = TextMode;
std::vector<std::uint16_t> Banks;
std::uint32_t StatusReads = 0;

// The hand-over of the picture to the window thread. Like a monitor, the
// window shows at refresh k the page at the display start as it was when
// refresh k began. It is copied, once per refresh, by whichever thread comes
// to the card first in that refresh: the main thread at a display start set
// (the page it leaves) or a status port read (the page shown), or the window
// thread when the main loop has not come (it may read a page on the linear
// path only: there the main loop never writes the page at the display start).
// All of it under CardLock, which each side holds only for a check or a copy.
std::mutex CardLock;
// Three pictures: one being filled, one handed over, one the window thread
// shows. Plain arrays, never destroyed: the window thread reads one until it
// is stopped.
std::uint16_t Pictures[3][PictureWidth * PictureHeight];
constexpr unsigned Fresh = 4;         // the handed-over picture is not taken yet
std::atomic<unsigned> HandedOver{0};  // index, plus Fresh
unsigned Filling = 1;                 // under CardLock
unsigned Taken = 2;                   // the window thread's
bool Changed = false;                 // a display start set or a bank switched since the last hand-over
bool Flipped = false;                 // a display start set since the mode set, and no bank switched since
std::int64_t HandedOverIn = -1;       // the refresh of the last hand-over
std::int64_t QuietRefresh = -1;       // the refresh in which the status port last read "no retrace"
std::atomic<std::uint32_t> Flips{0};
// The names of the frames in the pages, by display start line: each flip
// names the page it shows with the frame drawn into it. Under CardLock.
struct PageName {
  std::uint16_t line = 0;
  FrameName name;
};
std::array<PageName, 4> PageNames;  // three pages, and one spare for an odd start
std::size_t NextPageName = 0;
FrameName Drawing;          // the frame being drawn
FrameName PictureNames[3];  // of Pictures[k]

FrameName NameOfPage(std::uint16_t line) {
  for (const PageName& page : PageNames)
    if (page.name.scene != 0 && page.line == line) return page.name;
  return Drawing;  // a path that does not flip shows the page it draws into
}

void NamePage(std::uint16_t line, FrameName name) {
  for (PageName& page : PageNames)
    if (page.line == line) {
      page.name = name;
      return;
    }
  PageNames[NextPageName] = PageName{line, name};
  NextPageName = (NextPageName + 1) % PageNames.size();
}

// A real card queues display start changes: the monitor takes one a refresh,
// and a program that flips faster waits once it is two pages ahead, instead
// of drawing thousands of frames a second nobody sees. The main thread's own.
int QueuedFlips = 0;
std::int64_t QueueRefresh = 0;

void WaitForRoomInFlipQueue() {
  if (CurrentHost() != HostKind::Window || !Config.flipQueue) return;
  std::int64_t now = RefreshNumber(Clock::now());
  QueuedFlips = int(std::max<std::int64_t>(0, QueuedFlips - (now - QueueRefresh)));
  QueueRefresh = now;
  if (QueuedFlips >= 2) {
    std::this_thread::sleep_until(RefreshTime(now + 1));
    QueueRefresh = now + 1;
    --QueuedFlips;
  }
  ++QueuedFlips;
}

// CardLock is held.
void HandOver(std::uint16_t line, std::int64_t refresh) {
  std::uint32_t start = std::uint32_t(line) * 1280u;
  std::uint32_t size = VramSize();
  std::uint32_t bytes = start < size ? std::min(PageBytes, size - start) : 0;
  auto* picture = reinterpret_cast<std::uint8_t*>(Pictures[Filling]);
  std::memcpy(picture, Memory.data() + start, bytes);
  std::memset(picture + bytes, 0, PageBytes - bytes);
  PictureNames[Filling] = NameOfPage(line);
  Filling = HandedOver.exchange(Filling | Fresh, std::memory_order_acq_rel) & 3;
  Changed = false;
  HandedOverIn = refresh;
}

// The main thread comes to the card; CardLock is held.
void HandOverIfFirstInRefresh() {
  if (!Changed || CurrentHost() != HostKind::Window) return;
  std::int64_t refresh = RefreshNumber(Clock::now());
  if (refresh > HandedOverIn) HandOver(DisplayStart.load(), refresh);
}

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, static_cast<std::uint16_t>(v));
  Put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

enum class Answer { NotAsked, Asking, Yes, No };

// Never destroyed: exit() may run while a thread still waits on them.
std::mutex& MonitorLock = *new std::mutex;
std::condition_variable& MonitorChanged = *new std::condition_variable;
bool MonitorPlugged = false;              // under MonitorLock
Answer DisplayAnswer = Answer::NotAsked;  // under MonitorLock
std::atomic<bool> Graphics{false};
std::atomic<bool> DisplayLost{false};

bool AskForDisplay() {
  std::unique_lock<std::mutex> g(MonitorLock);
  if (!MonitorPlugged) return false;
  if (DisplayAnswer == Answer::NotAsked) {
    DisplayAnswer = Answer::Asking;
    MonitorChanged.notify_all();
  }
  MonitorChanged.wait(g, [] { return DisplayAnswer != Answer::Asking || !MonitorPlugged; });
  return MonitorPlugged && DisplayAnswer == Answer::Yes;
}

bool DisplayAvailable() { return CurrentHost() == HostKind::Offline || AskForDisplay(); }

void ControllerInfo(Registers& r) {
  if (!Config.vbePresent || !DisplayAvailable()) {
    r.ax = VbeFailed;
    return;
  }
  std::uint8_t* block = RealModeAddress(r.es, r.di);
  std::memcpy(block, "VESA", 4);
  Put16(block + 4, 0x0200);                  // version 2.0
  Put32(block + 10, 0);                      // capabilities
  Put16(block + 18, Config.totalMemory64k);  // 64 KB blocks
  Put16(block + 20, 0x0100);                 // software revision
  r.ax = VbeSuccess;
}

void ModeInfo(Registers& r) {
  std::uint16_t mode = r.cx & 0x1FF;
  if (!Config.vbePresent || !Config.hasMode111 || mode != 0x111) {
    r.ax = VbeFailed;
    return;
  }
  std::uint8_t* b = RealModeAddress(r.es, r.di);
  std::memset(b, 0, 256);
  std::uint16_t attributes = 0x001B;  // supported, colour, graphics, BIOS output
  if (Config.linearFrameBuffer) attributes |= 0x0080;
  Put16(b + 0, attributes);
  b[2] = 0x07;  // window A: exists, readable, writable
  Put16(b + 4, static_cast<std::uint16_t>(Config.granularityKb));
  Put16(b + 6, 64);      // window size in KB
  Put16(b + 8, 0xA000);  // window A segment
  Put16(b + 16, 1280);   // bytes per scan line
  Put16(b + 18, 640);
  Put16(b + 20, 480);
  b[22] = 8;  // character cell
  b[23] = 16;
  b[24] = 1;   // planes
  b[25] = 16;  // bits per pixel
  b[26] = 1;   // banks
  b[27] = 6;   // memory model: direct colour
  b[29] = static_cast<std::uint8_t>(Config.pages - 1);
  b[30] = 1;
  b[31] = 5;
  b[32] = 11;  // red mask size, position
  b[33] = 6;
  b[34] = 5;  // green
  b[35] = 5;
  b[36] = 0;  // blue
  if (Config.linearFrameBuffer) Put32(b + 40, VramPhysicalBase);
  r.ax = VbeSuccess;
}

void SetMode(Registers& r) {
  std::uint16_t mode = r.bx & 0x1FF;
  bool linear = (r.bx & 0x4000) != 0;
  if (Config.modeSetFails || !Config.vbePresent || !Config.hasMode111 || mode != 0x111 ||
      (linear && !Config.linearFrameBuffer)) {
    r.ax = VbeFailed;
    return;
  }
  {
    std::lock_guard<std::mutex> g(CardLock);
    if (!(r.bx & 0x8000)) std::memset(Memory.data(), 0, Memory.size());
    DisplayStart = 0;
    PageNames = {};
    if (CurrentHost() == HostKind::Window) HandOver(0, -1);  // black; the first picture may follow at once
    Changed = false;
    Flipped = false;
  }
  Mode = 0x111;
  WindowBase = 0;
  Banks.clear();
  Graphics.store(true);
  DosWriteFileNotes(true);  // the show's loading line is still open
  r.ax = VbeSuccess;
}

void SetWindow(Registers& r) {
  if (Mode != 0x111 || High(r.bx) != 0 || Low(r.bx) != 0) {
    r.ax = VbeFailed;
    return;
  }
  std::uint32_t base = std::uint32_t(r.dx) * std::uint32_t(Config.granularityKb) * 1024u;
  if (base >= VramSize()) {
    r.ax = VbeFailed;
    return;
  }
  WindowBase = base;
  Banks.push_back(r.dx);
  std::lock_guard<std::mutex> g(CardLock);
  Changed = true;  // a banked copy is under way: whole at the next status read
  Flipped = false;
  r.ax = VbeSuccess;
}

void SetDisplayStartLine(Registers& r) {
  if (Mode != 0x111 || Low(r.bx) != 0 || std::uint32_t(r.dx) * 1280u + PageBytes > VramSize()) {
    r.ax = VbeFailed;
    return;
  }
  WaitForRoomInFlipQueue();
  std::lock_guard<std::mutex> g(CardLock);
  HandOverIfFirstInRefresh();  // the page being left, as the refresh began with it
  DisplayStart = r.dx;
  NamePage(r.dx, Drawing);
  Changed = true;
  Flipped = true;
  Flips.fetch_add(1, std::memory_order_relaxed);
  r.ax = VbeSuccess;
}

}  // namespace

std::uint8_t* Vram() { return Memory.data(); }

std::uint32_t PagesFlipped() { return Flips.load(std::memory_order_relaxed); }

std::int64_t RefreshNumber(Clock::time_point t) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  return ns * 60 / 1'000'000'000;
}

Clock::time_point RefreshTime(std::int64_t refresh) {
  // The first nanosecond that RefreshNumber counts as this refresh.
  return Clock::time_point(std::chrono::nanoseconds((refresh * 1'000'000'000 + 59) / 60));
}

void CatchUpPicture(std::int64_t refresh) {
  std::lock_guard<std::mutex> g(CardLock);
  if (Changed && Flipped && refresh > HandedOverIn) HandOver(DisplayStart.load(), refresh);
}

const std::uint16_t* TakePicture() {
  if (!(HandedOver.load(std::memory_order_acquire) & Fresh)) return nullptr;
  Taken = HandedOver.exchange(Taken, std::memory_order_acq_rel) & 3;
  return Pictures[Taken];
}

const std::uint16_t* CurrentPicture() { return Pictures[Taken]; }
FrameName CurrentPictureName() { return PictureNames[Taken]; }
std::uint32_t VramSize() { return std::uint32_t(Config.totalMemory64k) * 65536u; }

void PlugMonitor() {
  std::lock_guard<std::mutex> g(MonitorLock);
  MonitorPlugged = true;
  DisplayAnswer = Answer::NotAsked;
}

bool WaitForDisplayQuestion() {
  std::unique_lock<std::mutex> g(MonitorLock);
  MonitorChanged.wait(g, [] { return DisplayAnswer == Answer::Asking || !MonitorPlugged; });
  return MonitorPlugged;
}

void AnswerDisplayQuestion(bool present) {
  {
    std::lock_guard<std::mutex> g(MonitorLock);
    if (DisplayAnswer != Answer::Asking) return;
    DisplayAnswer = present ? Answer::Yes : Answer::No;
  }
  MonitorChanged.notify_all();
}

void UnplugMonitor() {
  {
    std::lock_guard<std::mutex> g(MonitorLock);
    MonitorPlugged = false;
    DisplayAnswer = Answer::NotAsked;
  }
  MonitorChanged.notify_all();
}

bool GraphicsModeShown() { return Graphics.load(); }

void NoteDisplayLost() { DisplayLost.store(true); }
bool DisplayWasLost() { return DisplayLost.load(); }

void ResetVideoCard() {
  // One window's worth of slack past the end, so a bank near the top never
  // maps outside the block.
  std::lock_guard<std::mutex> g(CardLock);
  Memory.assign(VramSize() + 65536, 0);
  PageNames = {};
  Drawing = FrameName{};
  Changed = false;
  Flipped = false;
  Mode = TextMode;
  Graphics.store(false);
  DisplayStart = 0;
  WindowBase = 0;
  Banks.clear();
  QuietRefresh = -1;
}

std::uint8_t* VgaWindow(std::uint16_t offset) { return Memory.data() + WindowBase + offset; }

bool AnswerStatusPort() {
  if (CurrentHost() == HostKind::Offline) return (++StatusReads & 1) == 0;  // every other read in retrace
  {
    std::lock_guard<std::mutex> g(CardLock);
    HandOverIfFirstInRefresh();
  }
  Clock::time_point now = Clock::now();
  std::int64_t refresh = RefreshNumber(now);
  // A retrace begun since a read found none counts even when this read comes
  // after it (the host descheduled the thread): on the PC a polling loop is
  // never away long enough to miss one.
  if (now - RefreshTime(refresh) < RetraceLength || (QuietRefresh >= 0 && refresh > QuietRefresh)) {
    QuietRefresh = -1;
    return true;
  }
  QuietRefresh = refresh;
  // Until the next retrace the answer cannot change: the read returns shortly
  // before it instead of letting a polling loop hold a core that the window
  // and the mixer need.
  Clock::time_point soon = RefreshTime(refresh + 1) - std::chrono::microseconds(300);
  if (soon > now) std::this_thread::sleep_until(soon);
  return false;
}

}  // namespace host

using namespace host;

void NameNextFrame(FrameName name) {
  std::lock_guard<std::mutex> g(CardLock);
  Drawing = name;
}

void ConfigureVideoCard(const VideoCardConfig& config) {
  Config = config;
  ResetVideoCard();
}

const VideoCardConfig& VideoCard() { return Config; }
const std::uint8_t* VideoMemory() { return Vram(); }
std::uint32_t VideoMemorySize() { return VramSize(); }
std::uint16_t DisplayStartLine() { return host::DisplayStart; }
std::uint16_t CurrentVideoMode() { return Mode; }
const std::vector<std::uint16_t>& BankLog() { return Banks; }

void Int10(Registers& r) {
  switch (r.ax) {
    case 0x4F00: ControllerInfo(r); return;
    case 0x4F01: ModeInfo(r); return;
    case 0x4F02: SetMode(r); return;
    case 0x4F05: SetWindow(r); return;
    case 0x4F07: SetDisplayStartLine(r); return;
    default: break;
  }
  if (High(r.ax) == 0x00) {  // set a standard mode: the card leaves graphics
    Mode = Low(r.ax);
    Graphics.store(false);
    return;
  }
  if (High(r.ax) == 0x4F) r.ax = VbeFailed;  // VBE function not supported
}
