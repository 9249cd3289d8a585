// 256-colour PCX pictures: palette indices, the palette, and textures made from them.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// The palette of the PCX decoded last: 256 x (red, green, blue), each 0 to 63.
extern std::uint8_t PcxPalette[768];

// Decodes the file's index bytes back to back into destination, at most
// destinationSize of them (a short file leaves the rest as it was); sets
// PcxPalette. Returns the number of bytes written.
std::uint32_t LoadPcx8(std::uint8_t* destination, std::uint32_t destinationSize, const char* name);

// Converts count / 2 indices into RGB565 words through PcxPalette.
void PaletteToRgb565(const std::uint8_t* source, std::uint16_t* destination, std::uint32_t count);

// Allocates and fills the four blocks of texture from an N x N PCX file.
void LoadPcxTexture(TextureSet& texture, const char* name, std::int32_t N);
// Gives the four blocks back; the set is left empty.
void FreeTexture(TextureSet& texture);

// The run-length rule alone: decodes count encoded bytes into at most
// destinationSize bytes; returns the number written.
std::uint32_t DecodePcxRuns(const std::uint8_t* encoded, std::uint32_t count, std::uint8_t* destination,
                            std::uint32_t destinationSize);
