// The display globals at their values at load.
#include "display/display.h"

std::int32_t ScreenWidth = 0;
std::int32_t ScreenHeight = 0;
std::uint16_t* FramePtr = nullptr;
std::int32_t PageOffset = 0;
std::uint8_t Letterbox = 0;
std::uint8_t MotionBlur = 0;
std::uint8_t TripleBuffer = 0;
std::uint8_t UseLfb = 0;
std::int32_t FramesPresented = 0;

std::uint8_t VbeInfoBlock[512] = {};
std::uint8_t ModeInfoBlock[256] = {};
