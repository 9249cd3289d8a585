#include <gtest/gtest.h>

#include <vector>

#include "driver/options.h"

namespace {

struct OptionCase {
  std::vector<const char*> args;
  const char* word;
  bool present;
};

TEST(OptionPresent, MatchesTheWordItsSlashAndDashFormsIgnoringCase) {
  const OptionCase cases[] = {
      {{}, "mblur", false},
      {{"mblur"}, "mblur", true},
      {{"MBLUR"}, "mblur", true},
      {{"-VSync"}, "vsync", true},
      {{"/HELP"}, "help", true},
      {{"-h"}, "h", true},
      {{"Help"}, "help", true},
      {{"?"}, "?", true},
      {{"foo", "bar", "help"}, "help", true},
      {{"--mblur"}, "mblur", false},
      {{"mblur=1"}, "mblur", false},
      {{"mblurx"}, "mblur", false},
      {{"//mblur"}, "mblur", false},
      {{"blur"}, "mblur", false},
      // Only a to z change case: accented bytes and digits stay as they are.
      {{"ALLOW16BIT"}, "allow16bit", true},
      {{"\xe4"}, "\xc4", false},
  };
  for (const OptionCase& c : cases) {
    std::vector<const char*> argv = {"vyr"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(OptionPresent(c.word), c.present) << (c.args.empty() ? "(none)" : c.args[0]) << " for " << c.word;
  }
}

}  // namespace
