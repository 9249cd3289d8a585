// Where the driver's text goes: standard output, or a file a test chose.
#pragma once
#include <cstdio>

extern std::FILE* ConsoleOut;

// Writes the text and a line end.
void WriteLine(const char* text);
// Ends the program with the exit code; exit actions run on the way out.
[[noreturn]] void EndProgram(int exitCode);
