#pragma once
// The runner's own command-line switches, shared by the runner and the main program's reading
// of its command line (which must not take them, or the folder after a path switch, for a test
// set or a run level). An argument is compared with its leading and trailing blanks removed.
//   silent  "-s", "/s", "-silent", "/silent"    the report is not shown at the end
//   path    "-p", "/p", "-path", "/path" FOLDER  the run happens in FOLDER

#include <string_view>

namespace framework {

inline bool isSilentSwitch(std::string_view text) {
  return text == "-s" || text == "/s" || text == "-silent" || text == "/silent";
}

inline bool isPathSwitch(std::string_view text) {
  return text == "-p" || text == "/p" || text == "-path" || text == "/path";
}

} // namespace framework
