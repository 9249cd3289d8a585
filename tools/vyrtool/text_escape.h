// Names from files shown on a terminal: no byte of them may act as a control.
#pragma once
#include <string>

// The text with every byte below 20h and from 7Fh on written as \u00XX, and,
// when quoting, '"' and '\' escaped as in JSON.
std::string EscapeControls(const char* text, bool quoting = false);
