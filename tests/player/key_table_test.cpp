// The window's key table: every row is what the key handler answers for its
// keys, no key answers for two rows, and the keys the show needs reach it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <set>
#include <utility>

#include "player/player_keys.h"

namespace {

TEST(KeyTable, EachRowsKeysGiveItsActionAndNoKeyIsTwoRows) {
  std::set<std::pair<int, unsigned>> seen;
  for (const player::KeyBinding& row : player::KeyTable()) {
    const player::PlayerAction expected =
        row.action == player::PlayerAction::Escape ? player::PlayerAction::None : row.action;
    const int count = row.action == player::PlayerAction::Scene ? 8 : 3;
    for (int i = 0; i < count; ++i) {
      const int key = row.action == player::PlayerAction::Scene ? row.keys[0] + i : row.keys[i];
      if (!key) continue;
      const player::PlayerKey got = player::PlayerKeyFor(key, row.modifier);
      EXPECT_EQ(got.action, expected) << row.name << " key " << key;
      if (row.action == player::PlayerAction::Scene) {
        EXPECT_EQ(got.scene, i + 1) << row.name;
      }
      EXPECT_TRUE(seen.insert({key, row.modifier}).second) << row.name << ": key " << key << " is in two rows";
    }
    EXPECT_NE(*row.name, '\0');
    EXPECT_NE(*row.effect, '\0') << row.name;
  }
}

// Keys outside the table, and the table's keys with Ctrl or Alt they do not
// ask for, go to the show.
TEST(KeyTable, OtherKeysGoToTheShow) {
  const struct {
    int key;
    unsigned modifiers;
  } cases[] = {
      {SDLK_a, 0},      {SDLK_ESCAPE, 0}, {SDLK_LEFT, KMOD_CTRL}, {SDLK_r, KMOD_ALT}, {SDLK_9, KMOD_CTRL},
      {SDLK_RETURN, 0}, {SDLK_1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(player::PlayerKeyFor(c.key, c.modifiers).action, player::PlayerAction::None) << c.key;
  EXPECT_EQ(player::PlayerKeyFor(SDLK_LEFT, KMOD_LSHIFT).action, player::PlayerAction::PatternBack);
  EXPECT_EQ(player::PlayerKeyFor(SDLK_RETURN, KMOD_RALT).action, player::PlayerAction::Fullscreen);
}

}  // namespace
