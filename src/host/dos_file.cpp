#include "host/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/machine.h"

namespace {

// Only the window host notes files (StartHost says which host runs).
bool KeepNotes = false;
std::string DataFolder;
std::vector<std::string> FileNotes;

// The name with "/" separators, inside the data folder when it is relative.
std::string HostName(const char* name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (!DataFolder.empty() && path[0] != '/') path = DataFolder + "/" + path;
  return path;
}

// name's host path, made absolute: the notes are read after the show has
// moved on from the folder it started in.
std::string NotedPath(const char* name) {
  std::string path = HostName(name);
  if (path[0] != '/') {
    char here[4096];
    if (getcwd(here, sizeof here)) path = std::string(here) + "/" + path;
  }
  return path;
}

void AddNote(const std::string& note) {
  for (const std::string& n : FileNotes)
    if (n == note) return;
  FileNotes.push_back(note);
}

void NoteFailedOpen(const char* name, std::int32_t error) {
  if (!name || !*name || !KeepNotes) return;
  const char* why = error == DosFileNotFound || error == DosPathNotFound ? "no such file"
                    : error == DosAccessDenied                           ? "access denied"
                                                                         : "cannot be read";
  AddNote("vyr: cannot open " + NotedPath(name) + ": " + why);
}

std::int32_t DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return DosFileNotFound;
    case ENOTDIR: return DosPathNotFound;
    case EACCES:
    case EPERM: return DosAccessDenied;
    case EBADF: return DosInvalidHandle;
    default: return DosReadFault;
  }
}

// Finds the entry of dir whose name equals part ignoring case.
bool MatchIgnoringCase(const std::string& dir, const std::string& part, std::string* found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, part.c_str()) == 0) {
      *found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

}  // namespace

void DosNoteFileProblem(const char* name, const char* problem) {
  if (!name || !*name || !KeepNotes) return;
  AddNote("vyr: " + NotedPath(name) + ": " + problem);
}

std::vector<std::string> DosTakeFileNotes() {
  std::vector<std::string> notes;
  notes.swap(FileNotes);
  return notes;
}

void DosKeepFileNotes(bool keep) { KeepNotes = keep; }

void DosSetDataFolder(const char* folder) { DataFolder = folder ? folder : ""; }

void DosWriteFileNotes(bool newLine) {
  if (FileNotes.empty()) return;
  std::fflush(stdout);
  if (newLine && isatty(STDOUT_FILENO) && isatty(STDERR_FILENO)) std::fputc('\n', stderr);
  for (const std::string& note : FileNotes) std::fprintf(stderr, "%s\n", note.c_str());
  std::fflush(stderr);
  FileNotes.clear();
}

bool DosResolveName(const char* name, char* hostPath, std::uint32_t hostPathSize) {
  if (!name || !*name || hostPathSize == 0) return false;
  std::string path = HostName(name);
  struct stat st;
  std::string resolved;
  if (stat(path.c_str(), &st) == 0) {
    resolved = path;
  } else {
    // Walk the parts, keeping those that exist and matching the others by case.
    std::size_t start = 0;
    if (path[0] == '/') {
      resolved.push_back('/');  // not = "/": GCC 12 at -O2 sees a false -Wrestrict there
      start = 1;
    }
    while (start <= path.size()) {
      std::size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      std::string part = path.substr(start, end - start);
      if (!part.empty()) {
        std::string candidate = resolved + part;
        if (stat(candidate.c_str(), &st) != 0) {
          std::string match;
          if (!MatchIgnoringCase(resolved, part, &match)) return false;
          candidate = resolved + match;
        }
        resolved = candidate;
        if (end < path.size()) resolved += '/';
      }
      start = end + 1;
    }
  }
  if (resolved.size() + 1 > hostPathSize) return false;
  std::memcpy(hostPath, resolved.c_str(), resolved.size() + 1);
  return true;
}

bool DosFileExists(const char* name) {
  char path[4096];
  if (!DosResolveName(name, path, sizeof path)) return false;
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

std::int32_t OpenFile(const char* name, DosHandle* handle) {
  char path[4096];
  if (!DosResolveName(name, path, sizeof path)) return DosFileNotFound;
  // Not blocking: opening a FIFO would wait for a writer that may never come.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return DosErrorFromErrno(errno);
  // With standard input closed the file gets descriptor 0, which the file layer
  // takes for "not open": move it up.
  if (fd == 0) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
    int error = errno;
    close(fd);
    if (moved < 0) return DosErrorFromErrno(error);
    fd = moved;
  }
  // DOS opens files only; a directory, a FIFO or a device is refused as a
  // directory would be there.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return DosAccessDenied;
  }
  *handle = fd;
  return 0;
}

}  // namespace

std::int32_t DosOpenRead(const char* name, DosHandle* handle) {
  std::int32_t error = OpenFile(name, handle);
  if (error) NoteFailedOpen(name, error);
  return error;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

int PrivateFile() {
#ifdef __linux__
  return memfd_create("vyr-copy", MFD_CLOEXEC);
#else
  FILE* f = std::tmpfile();
  int fd = f ? dup(fileno(f)) : -1;
  if (f) std::fclose(f);
  return fd;
#endif
}

}  // namespace

DosCopy DosOpenCopy(const char* name, std::uint64_t limit, DosHandle* handle) {
  DosHandle from;
  if (DosOpenRead(name, &from) != 0) return DosCopy::CannotOpen;
  struct stat before, after;
  DosCopy result = DosCopy::Made;
  int copy = -1;
  if (fstat(from, &before) != 0)
    result = DosCopy::CannotOpen;
  else if (std::uint64_t(before.st_size) > limit)
    result = DosCopy::TooLarge;
  else if ((copy = PrivateFile()) < 0)
    result = DosCopy::NoRoom;
  // One byte more than the size is asked for, so that a file growing is seen.
  static char chunk[1 << 16];
  std::uint64_t copied = 0;
  while (result == DosCopy::Made) {
    ssize_t n = read(from, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = DosCopy::CannotOpen;
    if (n <= 0) break;
    copied += std::uint64_t(n);
    if (copied > std::uint64_t(before.st_size)) result = DosCopy::Changed;
    for (ssize_t at = 0; result == DosCopy::Made && at < n;) {
      ssize_t w = write(copy, chunk + at, std::size_t(n - at));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) result = DosCopy::NoRoom;
      at += w > 0 ? w : 0;
    }
  }
  if (result == DosCopy::Made &&
      (copied != std::uint64_t(before.st_size) || fstat(from, &after) != 0 || !SameFile(before, after)))
    result = DosCopy::Changed;
  DosClose(from);
  if (result == DosCopy::Made && lseek(copy, 0, SEEK_SET) != 0) result = DosCopy::NoRoom;
  // Descriptor 0 is "not open" to the file layer.
  if (result == DosCopy::Made && copy == 0) {
    int moved = fcntl(copy, F_DUPFD_CLOEXEC, 1);
    close(copy);
    copy = moved;
    if (copy < 0) result = DosCopy::NoRoom;
  }
  if (result != DosCopy::Made) {
    if (copy >= 0) close(copy);
    return result;
  }
  *handle = copy;
  return result;
}

std::int32_t DosRead(DosHandle handle, void* destination, std::uint32_t count, std::uint32_t* bytesRead) {
  std::uint32_t done = 0;
  auto* out = static_cast<unsigned char*>(destination);
  while (done < count) {
    ssize_t n = read(handle, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *bytesRead = done;
      return DosErrorFromErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  *bytesRead = done;
  return 0;
}

std::int32_t DosSeek(DosHandle handle, std::uint32_t position) {
  if (lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0)
    return errno == EBADF ? DosInvalidHandle : DosSeekError;
  return 0;
}

std::int32_t DosTell(DosHandle handle, std::uint32_t* position) {
  off_t p = lseek(handle, 0, SEEK_CUR);
  if (p < 0) return errno == EBADF ? DosInvalidHandle : DosSeekError;
  *position = static_cast<std::uint32_t>(p);
  return 0;
}

std::int32_t DosFileSize(DosHandle handle, std::uint32_t* size) {
  struct stat st;
  if (fstat(handle, &st) != 0) return DosErrorFromErrno(errno);
  // A DOS size has 32 bits: a larger file is as large as one can be, not its
  // size modulo 4 GiB.
  *size = st.st_size > off_t{UINT32_MAX} ? UINT32_MAX : static_cast<std::uint32_t>(st.st_size);
  return 0;
}

std::int32_t DosClose(DosHandle handle) {
  if (close(handle) != 0) return DosErrorFromErrno(errno);
  return 0;
}

void DosRunTimeError(std::int32_t code) {
  std::fflush(stdout);
  std::fprintf(stderr, "Runtime error %d\n", static_cast<int>(code));
  DosTerminate(static_cast<int>(code));
}
