// The show started on the offline host in a folder with the music and no
// data, so every picture is black and every mask level 0 until a test fills
// them; the tests then draw single frames at chosen ticks.
#pragma once
#include <cstdint>
#include <vector>

// Runs once per test program.
void StartShowWithoutData();

// Draws one frame of scene at the given SceneTicks and returns its band.
std::vector<std::uint16_t> DrawAt(void (*scene)(), std::int32_t tick);

// A pattern with no black pixel, so that a picture drawn over black shows whole.
void FillPattern(std::uint16_t* pixels, std::uint32_t count, std::uint32_t seed);

// The band a black frame gets from BlendFrames towards white by amount.
std::uint16_t WashOfBlack(std::int32_t amount);
