/*
 * Turns a small text of keys and values into UserSettings and back without losing the user's own
 * lines. Reading goes through ReadText, which checks and bounds the file, and then Parse, which
 * gives up at the first bad line, so a reader gets the whole file's settings or the defaults.
 * Writing merges the new values into the old text and then replaces the file. RememberSettings
 * joins both halves under one lock, starting from the file as it is at that moment.
 */
#include "player/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "files/replace_file.h"
#include "host/host.h"
#include "host/text_escape.h"

namespace player {

using host::EscapeControls;
using host::FileKind;
using host::FileWriter;
using host::FindWriteTarget;
using host::ReplaceFile;

const char* const SettingsHeader =
    "# vyr's settings: written by vyr, read at its start (vyr --defaults ignores them, vyr --reset-settings forgets "
    "them)";

namespace {

// A warning shows this much of a damaged line.
constexpr std::size_t ShownLine = 80;

// The carriage return counts as blank, so a file saved with CRLF line ends still parses.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool Number(const std::string& s, int low, int high, int* out) {
  // Digits only and at most six of them, so atoi cannot overflow and a sign is refused. 0044100
  // has seven and fails, though its value would be in range.
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  const int n = std::atoi(s.c_str());
  if (n < low || n > high) return false;
  *out = n;
  return true;
}

bool YesNo(const std::string& s, bool* out) {
  if (s != "yes" && s != "no") return false;
  *out = s == "yes";
  return true;
}

// One "key = value" line into settings; false when the key or value is not one of ours.
bool Take(const std::string& key, const std::string& value, UserSettings& s) {
  if (key == "sound") {
    s.sound = value;
    // The value is stored before it is checked; a false return makes both callers of Parse drop
    // the settings, so a bad name is not used.
    return !value.empty() && value.find('\0') == std::string::npos;
  }
  if (key == "rate") return Number(value, 8000, 96000, &s.rate);
  // The range alone would let 9 to 15 through, so the two spellings are compared first.
  if (key == "bits") return (value == "8" || value == "16") && Number(value, 8, 16, &s.bits);
  if (key == "scale") return Number(value, 1, 8, &s.scale);
  if (key == "fullscreen") return YesNo(value, &s.fullscreen);
  if (key == "nearest") return YesNo(value, &s.nearest);
  if (key == "band") return YesNo(value, &s.band);
  if (key == "mute") return YesNo(value, &s.muted);
  if (key == "scanlines") return YesNo(value, &s.scanlines);
  if (key == "volume") return Number(value, 0, 100, &s.volume);
  return false;
}

// The settings as the file writes them, in its order of keys. A yes-or-no
// key that is no is written only when the file has it already.
std::vector<std::pair<std::string, std::string>> Pairs(const UserSettings& s, const std::string& old) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Looks for the key at the very start of a line, so a mention inside a comment does not count.
  // An indented key is not found either; when its value is no, SettingsText drops the line, which
  // reads back as no all the same.
  auto had = [&](const char* key) {
    for (std::size_t at = old.find(key); at != std::string::npos; at = old.find(key, at + 1))
      if (at == 0 || old[at - 1] == '\n') return true;
    return false;
  };
  auto number = [&](const char* key, int value, bool set) {
    if (set) pairs.emplace_back(key, std::to_string(value));
  };
  auto yesNo = [&](const char* key, bool value) {
    if (value || had(key)) pairs.emplace_back(key, value ? "yes" : "no");
  };
  if (!s.sound.empty()) pairs.emplace_back("sound", s.sound);
  number("rate", s.rate, s.rate != 0);
  number("bits", s.bits, s.bits != 0);
  number("scale", s.scale, s.scale != 0);
  yesNo("fullscreen", s.fullscreen);
  yesNo("nearest", s.nearest);
  yesNo("band", s.band);
  yesNo("scanlines", s.scanlines);
  // Volume 0 is a real choice, so here unset is -1 and not 0.
  number("volume", s.volume, s.volume >= 0);
  yesNo("mute", s.muted);
  return pairs;
}

// A newline at the end adds no empty last line: "a\nb\n" and "a\nb" both give two lines, while
// "a\n\nb" gives three.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Reads the file's text: only a regular file (never waiting on a FIFO or
// reading a device), of at most MaxSettingsBytes. False with warning set when
// it is there and cannot be used; a missing file is empty text.
bool ReadText(const std::string& path, std::string& text, std::string& warning) {
  text.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  const std::string shown = EscapeControls(path);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    warning = shown + ": cannot be read (" + std::strerror(errno) + "); the defaults are used";
    return false;
  }
  struct stat st;
  // fstat asks about the descriptor already open, so the file checked is the one read, even if the
  // path is changed in between.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) warning = shown + ": not a regular file; the defaults are used";
  if (ok && std::size_t(st.st_size) > MaxSettingsBytes) {
    warning = shown + ": larger than " + std::to_string(MaxSettingsBytes / 1024) + " KiB; the defaults are used";
    ok = false;
  }
  char buffer[4096];
  // The file may grow after fstat, so the loop has its own bound: it stops once the text is past
  // 65536 bytes, by 4096 at most, and the check after it then refuses the file.
  while (ok && text.size() <= MaxSettingsBytes) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      warning = shown + ": cannot be read (" + std::strerror(errno) + "); the defaults are used";
      ok = false;
    }
    if (n <= 0) break;
    text.append(buffer, std::size_t(n));
  }
  close(fd);
  if (ok && text.size() > MaxSettingsBytes) {
    warning = shown + ": larger than " + std::to_string(MaxSettingsBytes / 1024) + " KiB; the defaults are used";
    ok = false;
  }
  return ok;
}

bool Parse(const std::string& path, const std::string& text, UserSettings& s, std::string& warning) {
  const std::vector<std::string> lines = Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = EscapeControls(path) + ":" + std::to_string(i + 1) + ": ";
    // The raw line is measured, blanks and comments included, before anything is trimmed or
    // skipped.
    if (lines[i].size() > MaxSettingsLine) {
      warning = where + "a line longer than " + std::to_string(MaxSettingsLine) + " bytes; the defaults are used";
      return false;
    }
    const std::string t = Trim(lines[i]);
    if (t.empty() || t[0] == '#') continue;
    const auto equals = t.find('=');
    // The first equals sign splits the line, so a sound name may contain more of them. A key given
    // twice takes its last value.
    if (equals == std::string::npos || !Take(Trim(t.substr(0, equals)), Trim(t.substr(equals + 1)), s)) {
      warning = where + "\"" + EscapeControls(t, false, ShownLine) + "\" is not a setting; the defaults are used";
      return false;
    }
  }
  return true;
}

// Makes the folder and its parents (as mkdir -p).
bool MakeFolders(const std::string& folder) {
  // Starting at 1 steps over the leading slash: for /home/a/.config the folders tried are /home,
  // /home/a and /home/a/.config.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A file vyr wrote starts with its header; an empty one loses nothing.
bool WrittenByVyr(const std::string& path) {
  std::string text, warning;
  // A missing file reads as empty and passes; one that ReadText refuses counts as somebody else's.
  if (!ReadText(path, text, warning)) return false;
  return text.empty() || text.rfind(SettingsHeader, 0) == 0;
}

// Writes text to the file at named (or at the end of its link).
bool WriteText(const std::string& named, const std::string& text, std::string* error) {
  static const FileKind Settings{"a settings file written by vyr", WrittenByVyr};
  std::string target;
  if (!MakeFolders(named.substr(0, named.rfind('/')))) {
    *error = std::strerror(errno);
    return false;
  }
  if (!FindWriteTarget(named, Settings, target, *error)) return false;
  return ReplaceFile(target,
                     {[&](std::FILE* file, std::string& why) {
                        if (std::fwrite(text.data(), 1, text.size(), file) == text.size()) return true;
                        why = std::strerror(errno);
                        return false;
                      },
                      nullptr},
                     *error);
}

// The text of the file there now, for its user's lines: "" when it cannot be read.
std::string OldText(const std::string& path) {
  std::string text, warning;
  return ReadText(path, text, warning) ? text : "";
}

std::mutex& RememberLock = *new std::mutex;  // the window thread remembers too
std::string RememberPath;                    // under RememberLock

}  // namespace

std::string SettingsPath() {
  // A relative XDG_CONFIG_HOME is passed over, as the XDG convention asks, and HOME is tried
  // instead.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/vyr/vyr.conf";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/vyr/vyr.conf";
  return "";
}

UserSettings ReadSettings(const std::string& path, std::string* warning) {
  warning->clear();
  std::string text;
  UserSettings s;
  if (!ReadText(path, text, *warning) || !Parse(path, text, s, *warning)) return {};
  return s;
}

// Walks the old lines, putting each setting where its key first stood, and appends those that had
// no line. A line whose key has no value to write is left out, and so is a repeat: with volume =
// 50 and later volume = 80, the first line becomes volume = 80 and the second goes.
std::string SettingsText(const UserSettings& s, const std::string& old) {
  auto pairs = Pairs(s, old);
  std::vector<bool> written(pairs.size(), false);
  std::string out = std::string(SettingsHeader) + "\n";
  std::vector<std::string> lines = Lines(old);
  // The header has just been written anew; left in, the old one would be doubled at each write.
  if (!lines.empty() && lines[0] == SettingsHeader) lines.erase(lines.begin());
  for (const std::string& line : lines) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#') {
      out += line + "\n";
      continue;
    }
    const std::string key = Trim(t.substr(0, t.find('=')));
    for (std::size_t i = 0; i < pairs.size(); ++i)
      if (pairs[i].first == key && !written[i]) {
        written[i] = true;
        // An unchanged value keeps its line as typed: volume=80 stays so at 80, and becomes volume
        // = 90 when the volume is 90.
        const bool same = Trim(t.substr(t.find('=') + 1)) == pairs[i].second;
        out += same ? line + "\n" : key + " = " + pairs[i].second + "\n";
      }
  }
  for (std::size_t i = 0; i < pairs.size(); ++i)
    if (!written[i]) out += pairs[i].first + " = " + pairs[i].second + "\n";
  return out;
}

bool WriteSettings(const std::string& path, const UserSettings& settings, std::string* error) {
  return WriteText(path, SettingsText(settings, OldText(path)), error);
}

bool ForgetSettings(const std::string& path, std::string* error) {
  struct stat st;
  // lstat looks at the link itself, so a link to a missing file is not taken for nothing
  // remembered.
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return true;  // nothing remembered
  std::string text, warning;
  // Parse is not called, so bad lines do not stop the clearing; only a file ReadText refuses does.
  // Its warning ends in a remark about the defaults, which does not fit here and is cut at the
  // last semicolon.
  if (!ReadText(path, text, warning)) {
    *error = warning.substr(0, warning.rfind(';'));
    return false;
  }
  // A damaged file is cleared too: that is what was asked for.
  std::string kept;
  for (const std::string& line : Lines(text)) {
    const std::string t = Trim(line);
    // An overlong comment is dropped, because Parse would refuse the whole file for its length.
    if ((t.empty() || t[0] == '#') && line.size() <= MaxSettingsLine) kept += line + "\n";
  }
  return WriteText(path, SettingsText({}, kept), error);
}

void RememberSettingsIn(const std::string& path) {
  std::lock_guard<std::mutex> g(RememberLock);
  RememberPath = path;
}

void RememberSettings(const std::function<void(UserSettings&)>& change) {
  // Held over reading, changing and writing: otherwise two threads could start from the same old
  // text and the later write would undo the earlier. The mutex is not recursive, so change must
  // not call RememberSettings or RememberSettingsIn.
  std::lock_guard<std::mutex> g(RememberLock);
  if (RememberPath.empty()) return;
  std::string text, warning, error;
  UserSettings s;
  // After a failed Parse, s lacks whatever follows the bad line, and writing it would lose those
  // settings.
  if (!ReadText(RememberPath, text, warning) || !Parse(RememberPath, text, s, warning)) {
    ErrorLine("vyr: %s; not written over\n", warning.c_str());
    return;
  }
  change(s);
  const std::string changed = SettingsText(s, text);
  // The same text means the choice is already in the file, and the write is spared.
  if (changed != text && !WriteText(RememberPath, changed, &error))
    ErrorLine("vyr: cannot keep the settings in %s: %s\n", EscapeControls(RememberPath).c_str(), error.c_str());
}

}  // namespace player
