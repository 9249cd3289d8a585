// The video mode, the off-screen frame and the way a frame reaches the screen.
#pragma once
#include <cstdint>

extern std::int32_t ScreenWidth;   // pixels per row; the pitch of every 16-bit surface
extern std::int32_t ScreenHeight;  // rows drawing may touch; 360 inside a scene frame
extern std::uint16_t* FramePtr;    // where drawing starts
extern std::int32_t PageOffset;    // byte offset of the page that receives the next frame
extern std::uint8_t Letterbox;
extern std::uint8_t MotionBlur;
extern std::uint8_t TripleBuffer;
extern std::uint8_t UseLfb;
extern std::int32_t FramesPresented;

extern std::uint8_t VbeInfoBlock[512];
extern std::uint8_t ModeInfoBlock[256];

constexpr std::uint16_t VideoMode640x480x16 = 0x111;
constexpr std::uint16_t TextMode80x25 = 3;

void InitDisplayGlobals();  // at start-up: every global back to its value at load

bool VesaDetect();
bool VesaGetModeInfo(std::uint16_t mode);
bool SetupFrameBuffers();
bool VesaSetMode(std::uint16_t mode);
void SetVideoMode(std::uint16_t mode);

void EnterLetterbox();
void PresentFrame();

// Internal steps, exposed for tests.
void WaitRetrace();
void SetBank(std::uint16_t bank);
void SetDisplayStart(std::uint16_t pixel, std::uint16_t line);
void BankedCopy(const std::uint16_t* source);
void AveragePages(std::int32_t sourceOffset, std::int32_t destinationOffset);
