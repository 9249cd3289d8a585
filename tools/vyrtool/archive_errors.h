// The meaning of an ArchiveError code, for the archive commands' messages.
#pragma once
#include <cstdint>

const char* ArchiveErrorText(std::int32_t code);
// Prints "vyrtool CMD: WHAT: error N: meaning" to standard error and returns 1.
int ReportArchiveError(const char* command, const char* what, std::int32_t code);
