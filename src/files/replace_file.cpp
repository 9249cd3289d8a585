#include "files/replace_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// The temporary file being written, for RemovePendingTemporary; changed only
// with the terminal signals blocked in this thread, so a handler here sees it
// whole or not at all. A handler on another thread may run while a temporary
// is made: of Pending set here and Ending set there, each side looks at the
// other's after setting its own, so one of them removes the file.
char PendingPath[PATH_MAX];
std::atomic<int> Pending{0};
std::atomic<int> Ending{0};
static_assert(std::atomic<int>::is_always_lock_free, "used by signal handlers");

// Blocks the terminal signals for its lifetime.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : TerminalSignals) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new empty file beside target, listed as pending; -1 with errno set.
int MakeTemporary(const std::string& target, std::string& temporary) {
  temporary = FolderOf(target) + "/." + BaseOf(target) + ".XXXXXX";
  if (temporary.size() >= sizeof PendingPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  SignalsHeld held;
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd >= 0) {
    std::memcpy(PendingPath, temporary.c_str(), temporary.size() + 1);
    Pending = 1;
    if (Ending) {
      // The program is ending by a signal on another thread: nothing more is written.
      unlink(temporary.c_str());
      for (;;) pause();
    }
  }
  return fd;
}

void ForgetTemporary() {
  SignalsHeld held;
  Pending = 0;
}

void RemoveTemporary(const std::string& temporary) {
  SignalsHeld held;
  unlink(temporary.c_str());
  Pending = 0;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes and closes the temporary file; false with why, the file then removed.
bool FillTemporary(int fd, const std::string& temporary, mode_t mode, bool durable, const FileWriter& writer,
                   std::string& why) {
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    why = std::string("cannot write: ") + std::strerror(errno);
    close(fd);
    RemoveTemporary(temporary);
    return false;
  }
  bool ok = writer.write(file, why);
  if (!ok && why.empty()) why = "cannot write";
  if (ok && std::fflush(file) != 0) ok = false, why = std::string("cannot write: ") + std::strerror(errno);
  // A file replaced is on the disk before its old bytes go.
  if (ok && durable && fsync(fd) != 0) ok = false, why = std::string("cannot write: ") + std::strerror(errno);
  if (ok && fchmod(fd, mode) != 0) ok = false, why = std::string("cannot write: ") + std::strerror(errno);
  if (std::fclose(file) != 0 && ok) ok = false, why = std::string("cannot write: ") + std::strerror(errno);
  if (ok && writer.check) ok = writer.check(temporary, why);
  if (!ok) RemoveTemporary(temporary);
  return ok;
}

// Gives the complete temporary file the name, unless the name is taken:
// EEXIST then. A file system without an atomic rename that keeps the name
// takes a hard link instead, which also fails on a name that is taken.
// (A C library without renameat2, the page's, has only the link.)
int RenameKeepingOthers(const char* temporary, const char* name) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, temporary, AT_FDCWD, name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  if (link(temporary, name) != 0) return errno;
  unlink(temporary);
  return 0;
}

}  // namespace

bool FindWriteTarget(const std::string& named, const FileKind& kind, std::string& target, std::string& why) {
  struct stat st;
  if (lstat(named.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    target = named;
    return true;
  }
  char resolved[PATH_MAX];
  if (!realpath(named.c_str(), resolved)) {
    const int error = errno;
    char link[PATH_MAX] = {};
    const ssize_t length = readlink(named.c_str(), link, sizeof link - 1);
    why =
        "is a link to " + std::string(link, length > 0 ? static_cast<std::size_t>(length) : 0) +
        (error == ENOENT ? ", which does not exist; not writing through it" : ": " + std::string(std::strerror(error)));
    return false;
  }
  const std::string end = resolved;
  if (stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "is a link to " + end + ", which is not a regular file; not writing through it";
    return false;
  }
  if (!kind.holds(end)) {
    why = "is a link to " + end + ", which is not " + kind.name + "; not replacing it";
    return false;
  }
  target = end;
  return true;
}

bool ReplaceFile(const std::string& target, const FileWriter& writer, std::string& why) {
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  // A device or a FIFO is no file to replace (as root, /dev/null itself could go).
  if (exists && !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file; not replacing it";
    return false;
  }
  std::string temporary;
  const int fd = MakeTemporary(target, temporary);
  if (fd < 0) {
    why = "cannot write in " + FolderOf(target) + ": " + std::strerror(errno);
    return false;
  }
  const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
  if (!FillTemporary(fd, temporary, mode, exists, writer, why)) return false;
  SignalsHeld held;
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    why = std::string("cannot rename over it: ") + std::strerror(errno);
    RemoveTemporary(temporary);
    return false;
  }
  ForgetTemporary();
  return true;
}

std::string WriteNewFile(std::string (*name)(int number), int last, const FileWriter& writer, std::string& why) {
  std::string temporary;
  const int fd = MakeTemporary(name(1), temporary);
  if (fd < 0) {
    why = std::string("cannot write in the current folder: ") + std::strerror(errno);
    return "";
  }
  if (!FillTemporary(fd, temporary, NewFileMode(), false, writer, why)) return "";
  for (int number = 1; number <= last; ++number) {
    const std::string taken = name(number);
    const int error = RenameKeepingOthers(temporary.c_str(), taken.c_str());
    if (error == EEXIST) continue;
    if (error != 0) {
      why = "cannot name it " + taken + ": " + std::strerror(error);
      break;
    }
    ForgetTemporary();
    return taken;
  }
  if (why.empty()) why = "every name up to " + name(last) + " is taken";
  RemoveTemporary(temporary);
  return "";
}

void RemovePendingTemporary() {
  Ending = 1;
  if (Pending) unlink(PendingPath);
  Pending = 0;
}

}  // namespace host
