// What vyr remembers between runs, in a small text file
// ($XDG_CONFIG_HOME/vyr/vyr.conf, or ~/.config/vyr/vyr.conf). Only choices
// made inside the program are written to it: the sound setup's choice, the
// volume and mute keys, the fullscreen toggle and the scanline key. The
// command line sets one run only. Its keys:
//
//   sound = pipewire output      (a device name as the setup step lists it, or "none")
//   rate = 44100
//   bits = 16                    (8 or 16; written by hand)
//   scale = 2                    (1 to 8; written by hand)
//   fullscreen = no              (yes or no; nearest, band, mute and scanlines the same)
//   volume = 80                  (0 to 100)
//
// The user's own lines ('#' comments, blank lines) stay where they are when
// vyr writes the file.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace player {

struct UserSettings {
  std::string sound;  // empty: not chosen
  int rate = 0;       // 0: not chosen
  int bits = 0;       // 0: not chosen
  int scale = 0;      // 0: not chosen
  bool fullscreen = false;
  bool nearest = false;
  bool band = false;
  bool muted = false;
  bool scanlines = false;
  int volume = -1;  // percent; -1: not chosen
};

// The first line of every file vyr writes; a link is written through only to
// a file that starts with it.
extern const char* const SettingsHeader;
// Bounds of what is read: a larger file, or a longer line, is damaged.
constexpr std::size_t MaxSettingsBytes = 64 * 1024;
constexpr std::size_t MaxSettingsLine = 1024;

// The file's place; "" when neither XDG_CONFIG_HOME nor HOME is set.
std::string SettingsPath();
// Reads the file at path. A missing file gives the defaults and no warning; a
// damaged one (not a regular file, too large, an overlong line, an unknown
// key, a bad value, an unreadable file) the defaults and a warning naming
// the line, its control bytes escaped.
UserSettings ReadSettings(const std::string& path, std::string* warning);
// Writes the file through a temporary file beside it and a rename, making its
// folder if need be, keeping the lines of the file there that are not
// settings; through a link only to a file vyr wrote. False with error set
// when it cannot.
bool WriteSettings(const std::string& path, const UserSettings& settings, std::string* error);
// The text of the file for those settings, with old (the file's text now)
// giving the user's lines and the order of the keys.
std::string SettingsText(const UserSettings& settings, const std::string& old = "");
// Forgets every setting in the file, keeping the user's comments. False with
// error set when it cannot (a damaged file is still cleared).
bool ForgetSettings(const std::string& path, std::string* error);

// The in-program choices: where they are remembered ("" when nowhere, as
// with --defaults or a damaged file), and a change to remember, made to the
// file as it is now. A failure is one line on standard error.
void RememberSettingsIn(const std::string& path);
void RememberSettings(const std::function<void(UserSettings&)>& change);

}  // namespace player
