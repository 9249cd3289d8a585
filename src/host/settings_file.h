// What vyr remembers between runs, in a small text file
// ($XDG_CONFIG_HOME/vyr/vyr.conf, or ~/.config/vyr/vyr.conf):
//
//   # vyr's settings
//   sound = pipewire output      (a device name as the setup step lists it, or "none")
//   rate = 44100
//   bits = 16                    (8 or 16)
//   scale = 2                    (1 to 8)
//   fullscreen = no              (yes or no; nearest and band the same)
//   volume = 80                  (0 to 100)
#pragma once
#include <string>

namespace host {

struct UserSettings {
  std::string sound;  // empty: not chosen
  int rate = 0;       // 0: not chosen
  int bits = 0;       // 0: not chosen
  int scale = 0;      // 0: not chosen
  bool fullscreen = false;
  bool nearest = false;
  bool band = false;
  int volume = -1;  // percent; -1: not chosen
};

// The file's place; "" when neither XDG_CONFIG_HOME nor HOME is set.
std::string SettingsPath();
// Reads the file at path. A missing file gives the defaults and no warning; a
// damaged one (an unknown key, a bad value, an unreadable file) the defaults
// and a warning naming the line.
UserSettings ReadSettings(const std::string& path, std::string* warning);
// Writes the file through a temporary file beside it and a rename, making its
// folder if need be; through a link only to a settings file. False with error
// set when it cannot.
bool WriteSettings(const std::string& path, const UserSettings& settings, std::string* error);
// The text of the file for those settings.
std::string SettingsText(const UserSettings& settings);

}  // namespace host
