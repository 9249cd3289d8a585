// The file services of the PC the show was written for: names with "\" as the
// separator on a file system that ignores letter case, read-only handles and
// DOS error numbers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using DosHandle = std::int32_t;

// DOS error numbers the file layer may report.
constexpr std::int32_t DosFileNotFound = 2;
constexpr std::int32_t DosPathNotFound = 3;
constexpr std::int32_t DosAccessDenied = 5;
constexpr std::int32_t DosInvalidHandle = 6;
constexpr std::int32_t DosReadFault = 30;
constexpr std::int32_t DosSeekError = 25;
constexpr std::int32_t DosFileNotOpen = 103;

// True when the name is an ordinary file (not a directory or anything else).
bool DosFileExists(const char* name);
// Each returns 0 on success or a DOS error number.
std::int32_t DosOpenRead(const char* name, DosHandle* handle);
std::int32_t DosRead(DosHandle handle, void* destination, std::uint32_t count, std::uint32_t* bytesRead);
std::int32_t DosSeek(DosHandle handle, std::uint32_t position);
std::int32_t DosTell(DosHandle handle, std::uint32_t* position);
std::int32_t DosFileSize(DosHandle handle, std::uint32_t* size);
std::int32_t DosClose(DosHandle handle);

// A copy of the file that only this program holds, open for reading at its
// first byte: what is read from it cannot change under the reader while
// another program rewrites the file. Refused when the file is larger than
// limit, or changed while it was copied.
enum class DosCopy { Made, CannotOpen, TooLarge, Changed, NoRoom };
DosCopy DosOpenCopy(const char* name, std::uint64_t limit, DosHandle* handle);

// A run-time input/output error: prints "Runtime error N" and ends the program
// with exit code N (the exit actions run as at any other exit).
[[noreturn]] void DosRunTimeError(std::int32_t code);

// The folder relative names are looked up in; empty (the default) is the
// current folder.
void DosSetDataFolder(const char* folder);

// In the window host a file that cannot be opened is noted, and the notes are
// written to standard error, one line each naming the host path, when the
// window opens and when the program ends: after whatever the program prints
// about the failure itself. newLine starts them on a line of their own when
// standard output and error share a terminal and a line may be open there.
void DosWriteFileNotes(bool newLine);
// Whether files are noted: StartHost keeps them for the window host alone.
void DosKeepFileNotes(bool keep);
// A file that opened but is damaged, noted the same way ("vyr: PATH: problem").
void DosNoteFileProblem(const char* name, const char* problem);
// The notes not yet written, taken away: for a caller that says it itself.
std::vector<std::string> DosTakeFileNotes();

// The host path a DOS name stands for: "\" becomes "/", and each part that does
// not exist as written is matched against its directory ignoring letter case.
// Exposed for tests.
bool DosResolveName(const char* name, char* hostPath, std::uint32_t hostPathSize);
