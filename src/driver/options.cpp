#include "driver/options.h"

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> Arguments;

// Only the letters a to z change; every other byte stays as it is.
std::string Upper(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  Arguments.clear();
  for (int i = 1; i < argc; ++i) Arguments.push_back(argv[i]);
}

bool OptionPresent(const char* word) {
  const std::string w = Upper(word);
  for (const std::string& argument : Arguments) {
    const std::string a = Upper(argument.c_str());
    if (a == w || a == "/" + w || a == "-" + w) return true;
  }
  return false;
}

namespace {

// A whole number from 1 to 8, or 0.
int SmallNumber(const std::string& s) {
  if (s.size() != 1 || s[0] < '1' || s[0] > '8') return 0;
  return s[0] - '0';
}

}  // namespace

LongOptions ReadLongOptions() {
  LongOptions options;
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    const std::string& a = Arguments[i];
    if (a == "--help") options.help = true;
    if (a == "--version") options.version = true;
    if (a == "--fullscreen") options.fullscreen = true;
    if (a == "--nearest") options.nearest = true;
    if (a == "--band") options.band = true;
    for (auto [name, value] : {std::pair{"--scale", &options.scale}, std::pair{"--scene", &options.scene}}) {
      const std::string n = name;
      std::string given;
      if (a == n)
        given = i + 1 < Arguments.size() ? Arguments[++i] : "";
      else if (a.rfind(n + "=", 0) == 0)
        given = a.substr(n.size() + 1);
      else
        continue;
      *value = SmallNumber(given);
      if (*value == 0) options.error = n + " needs a number from 1 to 8, not \"" + given + "\"";
    }
  }
  return options;
}
