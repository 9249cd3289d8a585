// The show started once per test program on the offline host with the
// build's data; tests then draw single frames at chosen ticks, some with
// pictures they fill themselves.
#pragma once
#include <cstdint>
#include <vector>

// Runs once per test program.
void StartShowOnce();

// Draws one frame of scene at the given SceneTicks and returns its band.
std::vector<std::uint16_t> DrawAt(void (*scene)(), std::int32_t tick);

// A pattern with no black pixel, so that a picture drawn over black shows whole.
void FillPattern(std::uint16_t* pixels, std::uint32_t count, std::uint32_t seed);

// The band a black frame gets from BlendFrames towards white by amount.
std::uint16_t WashOfBlack(std::int32_t amount);
