// List-directed reading of records; see listDirectedInput.h.

#include "verification/testSupport/listDirectedInput.h"

namespace testSupport {

bool ListDirectedRecord::nextLineWithValues() {
  std::string line;
  while (reader_.atEnd()) {
    const int status = platform::readLine(unit_, line);
    if (status != platform::ioOk) {
      // The failure is kept: next() checks status_ first and refuses the remaining values of the
      // record without reading on.
      status_ = status;
      return false;
    }
    reader_ = platform::FreeReader(line);
  }
  return true;
}

int skipLines(int unit, int count) {
  std::string line;
  // A count of zero or less reads nothing and gives ioOk.
  for (int i = 0; i < count; ++i) {
    if (const int status = platform::readLine(unit, line); status != platform::ioOk) return status;
  }
  return platform::ioOk;
}

} // namespace testSupport
