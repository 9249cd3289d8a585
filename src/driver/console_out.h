// Where the driver's text goes: standard output, or a file a test chose.
#pragma once
#include <cstdio>

extern std::FILE* ConsoleOut;

// Writes the text and a line end.
void WriteLine(const char* text);
// The exit codes beside 0 (the show ran with its data), 2 (a bad option) and
// 6 (no video): the music failed (after its error line), or the show played
// without some of its data.
constexpr int ExitMusicFailed = 3;
constexpr int ExitDataMissing = 4;

// Ends the program with the exit code; exit actions run on the way out.
[[noreturn]] void EndProgram(int exitCode);
