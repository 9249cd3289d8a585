// Text from files and command lines shown on a terminal: no byte of it may act
// as a control, and a NUL inside it is shown, not taken as its end.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The text with every byte below 20h and from 7Fh on written as \u00XX, and,
// when quoting, '"' and '\' escaped as in JSON. With a limit, at most that
// many bytes of text are shown, and "..." marks the rest.
std::string EscapeControls(std::string_view text, bool quoting = false, std::size_t limit = std::string_view::npos);

}  // namespace host
