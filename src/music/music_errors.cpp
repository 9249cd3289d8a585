// The music component's error texts, by error number.
#include "music/music.h"

namespace {
// Laid out by hand.
// clang-format off
const char* const ErrorTexts[] = {
    "OK", "Undefined error", "Out of memory", "Heap corrupted", "Invalid memory block",
    "Out of EMS memory", "EMS memory heap corrupted", "Invalid EMS memory block",
    "Expanded Memory Manager failure", "Out of soundcard memory", "Soundcard memory heap corrupted",
    "Invalid soundcard memory block", "Out of sample handles", "Unable to open file",
    "Unable to read file", "Invalid module file", "Invalid instrument in module",
    "Invalid pattern data in module", "Invalid channel number", "Invalid sample handle",
    "Sound Device channels not open", "Sound Device hardware failure", "Invalid function arguments",
    "File does not exist", "Invalid file handle", "Access denied", "File exists",
    "Too many open files", "Disk full", "Unexpected end of file", "Invalid path",
    "Unable to write file", "Unable to lock Virtual DMA buffer", "Unable to use Virtual DMA Services",
    "Invalid Virtual DMA Service version", "DPMI failure", "Invalid segment descriptor",
    "Out of system resources", "Invalid device used", "Unsupported function used",
    "Device is not available", "Device is busy", "Unsupported output mode used",
    "Unable to lock memory", "DirectSound Window Handle not set", "Invalid ADPCM data",
    "Invalid sample type", "No module is being played", "Out of sound channels",
    "Couldn't load dsound.dll", "Bad WAVE file", "Unsupported sample data format",
};
// clang-format on
}  // namespace

// The number is the index into ErrorTexts, so the order of the texts is the contract: 13 gives
// "Unable to open file", and a text put in anywhere but at the end would shift every later number.
// The result is never null and points at a string literal, which lives for the whole program and
// is not the caller's to free.
const char* MusicErrorText(int number) {
  // The bound comes from the table's own size, so an appended text is covered without a change
  // here. With 52 texts the last valid number is 51; 52 and -1 both get the text of number 1.
  if (number < 0 || number >= static_cast<int>(sizeof ErrorTexts / sizeof *ErrorTexts)) return "Undefined error";
  return ErrorTexts[number];
}
