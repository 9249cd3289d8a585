#include "driver/options.h"

#include <string>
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
