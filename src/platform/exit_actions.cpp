#include "platform/exit_actions.h"

#include <vector>

namespace {
std::vector<ExitAction>& Actions() {
  static std::vector<ExitAction> actions;
  return actions;
}
}  // namespace

void AddExitAction(ExitAction action) { Actions().push_back(action); }

void RunExitActions() {
  auto& actions = Actions();
  while (!actions.empty()) {
    ExitAction action = actions.back();
    actions.pop_back();
    action();
  }
}
