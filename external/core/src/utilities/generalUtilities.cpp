#include "utilities/generalUtilities.h"

#include "platform/fileUnits.h"
#include "platform/fixedText.h"

#include <cstdio>
#include <mutex>

namespace utilities {

namespace {
// The unit handed out last (0 at start). The search itself is serialised; a unit is taken only
// when the caller opens a file on it, so callers on several threads serialise search and open
// together (the fatal-error path does, under the logging lock).
struct UnitSearch {
  std::mutex lock;
  int lastUnit = 0;
};
UnitSearch& unitSearch() {
  static UnitSearch search;
  return search;
}
} // namespace

bool getFreeLuNumber(int& unit) {
  auto& search = unitSearch();
  std::lock_guard guard(search.lock);
  if (search.lastUnit != 0 && !platform::isUnitOpen(search.lastUnit)) {
    unit = search.lastUnit;
    return true;
  }
  for (int u = firstFreeUnit; u <= lastFreeUnit; ++u) {
    search.lastUnit = u;
    if (!platform::isUnitOpen(u)) {
      unit = u;
      return true;
    }
  }
  // After a failed search the next call starts again from the first unit.
  search.lastUnit = 0;
  unit = noFreeUnit;
  std::fputs(" No free file unit: every unit from 11 to 99 is open\n", stderr);
  return false;
}

std::string toUpper(std::string_view text) { return platform::upperCase(text); }
std::string toLower(std::string_view text) { return platform::lowerCase(text); }
std::string nulTerminatedToPadded(std::string_view text) { return platform::nulToBlanks(text); }

} // namespace utilities
