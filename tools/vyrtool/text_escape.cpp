#include "text_escape.h"

#include <cstdio>

std::string EscapeControls(const char* text, bool quoting) {
  std::string out;
  for (; *text; ++text) {
    // Unsigned, so bytes from 80h up do not turn negative where char is signed.
    const unsigned char c = static_cast<unsigned char>(*text);
    if (quoting && (c == '"' || c == '\\')) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
