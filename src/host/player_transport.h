// The player's hold on the show, as the host that takes the player's keys sees
// it: pause, seek, the scene loop. What a scene is, and where the song has it,
// the show's driver knows; it registers its transport here at start-up, and
// the host only calls it. Places are numbers to the host.
#pragma once
#include <cstdint>

struct ShowPlace {
  int scene;          // 1 to 8
  std::int32_t tick;  // SceneTicks
  bool operator==(const ShowPlace&) const = default;
};

namespace host {

struct PlayerTransport {
  ShowPlace (*place)();
  bool (*paused)();
  void (*pause)(bool paused);
  void (*seek)(ShowPlace place);
  void (*skipBars)(int bars);
  void (*skipPatterns)(int patterns);
  void (*loopScene)(bool on);
  bool (*loopingScene)();
  void (*reload)();  // the show's data read again from disk
};

void RegisterPlayerTransport(const PlayerTransport& transport);
// The transport registered; before any, one whose show stands at the start of
// scene 1, running, and does nothing.
const PlayerTransport& Transport();

}  // namespace host
