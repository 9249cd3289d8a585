#include "host/player_transport.h"

namespace host {

namespace {

const PlayerTransport Unregistered{
    [] {
      return ShowPlace{1, 0};
    },
    [] { return false; },
    [](bool) {},
    [](ShowPlace) {},
    [](int) {},
    [](int) {},
    [](bool) {},
    [] { return false; },
    [] {},
};
PlayerTransport Registered = Unregistered;

}  // namespace

void RegisterPlayerTransport(const PlayerTransport& transport) { Registered = transport; }

const PlayerTransport& Transport() { return Registered; }

}  // namespace host
