#include "calculation/calculationDriver.h"

#include <string>

#include "feedback/feedback.h"

namespace calculation {

std::string calculationSchemeSuffix(int scheme) {
  switch (scheme) {
  case 1: return "_FBC";
  case 2: return "_APT";
  case 3: return "_NTI";
  default:
    feedback::fatalErrorTxt("Unknown calculation scheme: " + std::to_string(scheme));
    return "";
  }
}

void probabilisticMethodCode(int method, std::string& code) {
  switch (method) {
  case 1: code = "FORM "; return;
  case 3: code = "CRMC "; return;
  case 4: code = "DIRS "; return;
  case 5: code = "NINT "; return;
  case 6: code = "IMPS "; return;
  case 11: code = "FDIR "; return;
  case 12: code = "DSFI "; return;
  default: return;  // no code: the caller's text stays
  }
}

} // namespace calculation
