// Inside the player: F12's picture file.
#pragma once
#include <cstdint>
#include <string>

namespace player {

// Writes width x height RGB565 pixels (pitch: width) as an 8-bit RGB PNG
// named vyr-NNNN.png in the current folder, with the first number from 0001
// not yet taken; never overwrites a file, and leaves no part of one. Returns
// the name, or "" on failure: why then says what went wrong, or, without why,
// standard error does ("vyr: cannot save the picture: ...").
std::string SaveScreenshot(const std::uint16_t* pixels, int width, int height, std::string* why = nullptr);

}  // namespace player
