// Files written the way an editor saves one: the bytes go to a temporary file
// beside the file they become and are renamed into place only when complete,
// so a failure (a full disk) leaves the old file whole and nothing else
// behind. A name that is a symbolic link is written at the link's end, and
// only when the file there already holds what is being written: a link
// planted to another file is refused, never written through.
#pragma once
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

namespace host {

// The signals that end a program from the terminal or from outside: a write
// in progress removes its temporary file on any of them.
constexpr int TerminalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What a file may hold to be replaced through a link to it.
struct FileKind {
  const char* name;                        // "a PNG picture", for the message
  bool (*holds)(const std::string& path);  // true also for an empty file: nothing is lost
};

// The file a write to named replaces: named itself, or the file at the end of
// the link named, when that exists and holds kind. False with why otherwise
// ("is a link to ..., which is not a PNG picture; not replacing it").
bool FindWriteTarget(const std::string& named, const FileKind& kind, std::string& target, std::string& why);

struct FileWriter {
  // Writes the whole content to the temporary file; false with why.
  std::function<bool(std::FILE* file, std::string& why)> write;
  // Checks the complete temporary file before it takes its place; may be empty.
  std::function<bool(const std::string& temporary, std::string& why)> check;
};

// Writes target (as FindWriteTarget gave it) through a temporary file in its
// folder and a rename; what is there must be a regular file, or nothing. The
// new file gets the old one's permissions, or those of a new file. False with why ("cannot write: No space left on
// device"); target is then as it was.
bool ReplaceFile(const std::string& target, const FileWriter& writer, std::string& why);

// Writes a new file in the current folder under the first name of
// name(1), name(2) ... name(last) that nobody has, never over a file; the
// name taken, or "" with why.
std::string WriteNewFile(std::string (*name)(int number), int last, const FileWriter& writer, std::string& why);

// Removes the temporary file a write is making, if any, and any that a write
// on another thread starts from then on (that thread then waits for the end):
// for a handler of TerminalSignals that ends the program (it is
// async-signal-safe).
void RemovePendingTemporary();

}  // namespace host
