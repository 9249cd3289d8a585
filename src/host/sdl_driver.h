// SDL picks a driver with nothing behind it ("dummy", "offscreen", "disk")
// when no real device exists; such a driver counts only when the user chose
// it by name in the environment variable.
#pragma once
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace host {

inline bool SdlDriverUsable(const char* driver, const char* environmentVariable,
                            std::initializer_list<const char*> standIns) {
  if (!driver) return false;
  bool standIn = false;
  for (const char* s : standIns) standIn = standIn || std::strcmp(driver, s) == 0;
  if (!standIn) return true;
  const char* chosen = std::getenv(environmentVariable);
  return chosen && std::strcmp(chosen, driver) == 0;
}

}  // namespace host
