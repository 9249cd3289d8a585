// The command line: the only configuration the show has.
#pragma once

void SetCommandLine(int argc, const char* const* argv);
// True when an argument, upper-cased, is the word, "/" + word or "-" + word.
bool OptionPresent(const char* word);
