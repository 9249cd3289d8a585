/*
 * Keeps the user's settings in a text file of key = value lines. Reading trims each line and
 * passes its key and value to Take; one refused line gives up the whole file for the defaults and
 * a warning. Writing makes the folder, finds the real target and replaces it with the text from
 * SettingsText. The writer leans on the reader too: a file that reads without a warning counts as
 * a settings file.
 */
#include "host/settings_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "files/replace_file.h"

namespace host {

namespace {

std::string Trim(const std::string& s) {
  // std::getline leaves the "\r" of a CRLF line in place, so it is trimmed like a blank.
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool Number(const std::string& s, int low, int high, int* out) {
  // Six digits at most keep atoi from overflowing. A sign or a decimal point fails the digit test,
  // so "-1" is refused, and a refused value leaves *out as it was.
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
    return !value.empty();
  }
  if (key == "rate") return Number(value, 8000, 96000, &s.rate);
  // The range alone would let 9 to 15 through, so the text itself is matched first; this also
  // refuses "08".
  if (key == "bits") return (value == "8" || value == "16") && Number(value, 8, 16, &s.bits);
  if (key == "scale") return Number(value, 1, 8, &s.scale);
  if (key == "fullscreen") return YesNo(value, &s.fullscreen);
  if (key == "nearest") return YesNo(value, &s.nearest);
  if (key == "band") return YesNo(value, &s.band);
  if (key == "volume") return Number(value, 0, 100, &s.volume);
  return false;
}

// Makes the folder and its parents (as mkdir -p).
bool MakeFolders(const std::string& folder) {
  // For "/a/b" this stops at 2 and at 4, making "/a" and then "/a/b". Starting at 1 skips the
  // empty name before the leading slash.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string SettingsPath() {
  // A relative XDG_CONFIG_HOME is passed over, and HOME is tried instead.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/vyr/vyr.conf";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/vyr/vyr.conf";
  return "";
}

UserSettings ReadSettings(const std::string& path, std::string* warning) {
  warning->clear();
  std::ifstream in(path);
  if (!in) {
    if (errno != ENOENT) *warning = path + ": cannot be read (" + std::strerror(errno) + ")";
    return {};
  }
  UserSettings s;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    // The first equals sign divides the line, so a device name may hold one itself: "sound = a=b"
    // gives the value "a=b". When a key comes twice, the later line wins.
    const auto equals = t.find('=');
    if (equals == std::string::npos || !Take(Trim(t.substr(0, equals)), Trim(t.substr(equals + 1)), s)) {
      *warning = path + ":" + std::to_string(number) + ": \"" + t + "\" is not a setting; the defaults are used";
      // A fresh value is returned, not s, so settings taken from earlier lines are dropped as
      // well.
      return {};
    }
  }
  return s;
}

std::string SettingsText(const UserSettings& s) {
  std::ostringstream out;
  out << "# vyr's settings: written by vyr, read at its start (vyr --defaults ignores them)\n";
  // Values not chosen are left out, since Take would refuse an empty sound or a rate of 0 and the
  // next read would then lose the whole file.
  if (!s.sound.empty()) out << "sound = " << s.sound << "\n";
  if (s.rate) out << "rate = " << s.rate << "\n";
  if (s.bits) out << "bits = " << s.bits << "\n";
  if (s.scale) out << "scale = " << s.scale << "\n";
  out << "fullscreen = " << (s.fullscreen ? "yes" : "no") << "\n";
  out << "nearest = " << (s.nearest ? "yes" : "no") << "\n";
  out << "band = " << (s.band ? "yes" : "no") << "\n";
  // Volume 0 is a real choice and is written; only the negative "not chosen" is left out.
  if (s.volume >= 0) out << "volume = " << s.volume << "\n";
  return out.str();
}

bool WriteSettings(const std::string& named, const UserSettings& settings, std::string* error) {
  // Through a link (a dotfiles folder, say) only to a settings file of ours.
  static const FileKind Settings{"a vyr settings file", [](const std::string& path) {
                                   // An empty file, or one with nothing but # lines, gives no
                                   // warning and so passes too.
                                   std::string warning;
                                   ReadSettings(path, &warning);
                                   return warning.empty();
                                 }};
  std::string target;
  if (!MakeFolders(named.substr(0, named.rfind('/')))) {
    *error = std::strerror(errno);
    return false;
  }
  if (!FindWriteTarget(named, Settings, target, *error)) return false;
  const std::string text = SettingsText(settings);
  return ReplaceFile(target,
                     {[&](std::FILE* file, std::string& why) {
                        // A short write counts as a failure, and its reason goes back through why.
                        if (std::fwrite(text.data(), 1, text.size(), file) == text.size()) return true;
                        why = std::strerror(errno);
                        return false;
                      },
                      nullptr},
                     *error);
}

}  // namespace host
