#include "platform/exit_actions.h"

namespace {
// A plain array: it must outlive every destructor, since the actions run at exit.
constexpr int Capacity = 32;
ExitAction Actions[Capacity];
int Count = 0;
}  // namespace

void AddExitAction(ExitAction action) {
  if (Count < Capacity) Actions[Count++] = action;
}

void RunExitActions() {
  while (Count > 0) Actions[--Count]();
}
