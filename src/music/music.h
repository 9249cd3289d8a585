// The sound kit's operations: start-up, setup, the device, the 60 Hz timer,
// background mixing, the module, its status and per-channel fades. A false or
// zero result leaves an error number (0 to 51) for MusicLastError.
#pragma once
#include <cstdint>
#include <vector>

struct PlayStatus {
  std::uint32_t Position;  // index into the order list
  std::uint32_t Pattern;
  std::uint32_t Row;
  std::uint32_t SyncInfo;
  std::uint32_t LoopCount;
};

using MusicModule = struct MusicModuleRecord*;
using MusicPlayHandle = std::uint32_t;
using MusicTimerCallback = void (*)();

// Options for MusicSetOption.
constexpr int MusicOptionMixRate = 1;
constexpr int MusicOptionOutputMode = 2;
constexpr int MusicOptionMixQuality = 11;
// Output mode bits.
constexpr int MusicOutputMono = 1;
constexpr int MusicOutputStereo = 2;
constexpr int MusicOutput8Bit = 4;
constexpr int MusicOutput16Bit = 8;

// Error numbers the component itself raises.
constexpr int MusicErrorNone = 0;
constexpr int MusicErrorOutOfMemory = 2;
constexpr int MusicErrorCannotOpen = 13;
constexpr int MusicErrorCannotRead = 14;
constexpr int MusicErrorBadModule = 15;
constexpr int MusicErrorBadChannel = 18;
constexpr int MusicErrorBadArguments = 22;
constexpr int MusicErrorNoResources = 37;
constexpr int MusicErrorDeviceUnavailable = 40;
constexpr int MusicErrorNotPlaying = 47;

bool MusicStartup();
bool MusicSetOption(int option, int value);
bool MIDASconfig();
bool MusicInit();
bool MusicSetTimer(std::uint32_t milliHertz, bool displaySync, MusicTimerCallback tick,
                   MusicTimerCallback beforeRetrace, MusicTimerCallback inRetrace);
bool MusicStartBackground(int rate);
MusicModule MusicLoadModule(const char* fileName);
MusicPlayHandle MusicPlayModule(MusicModule module, bool loop);
bool MusicGetStatus(MusicPlayHandle play, PlayStatus* status);
// Moves the playing song to the row of the order-list position.
bool MusicSetPosition(MusicPlayHandle play, int position, int row);
// The player's controls: the song held where it is (silent) or let go on, moved
// to a time in seconds.
bool MusicPause(MusicPlayHandle play, bool paused);
bool MusicSetTime(MusicPlayHandle play, double seconds);
// The module's own timeline, whether it plays or not: the song played once
// from its start a frame at a time, as the offline host plays it (1/60 s,
// 735 samples at 44100 Hz), and each row the status first reports after a
// frame, with that frame (the first: position 0, row 0 at frame 0). Rows
// come in the order played; a row shorter than a frame may be missing.
struct MusicRowStart {
  std::uint32_t Position;
  std::uint32_t Row;
  std::int32_t Frame;
};
bool MusicRowStarts(MusicModule module, std::vector<MusicRowStart>* rows);
bool MusicFadeChannel(MusicPlayHandle play, int channel, int level);
bool MusicStopModule(MusicPlayHandle play);
bool MusicFreeModule(MusicModule module);
bool MusicStopBackground();
bool MusicClose();

int MusicLastError();
const char* MusicErrorText(int number);
