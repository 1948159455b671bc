#include "reports/outputNames.h"

#include "feedback/feedback.h"

#include <span>
#include <string_view>

namespace reports {

namespace {

struct NamedCode {
  int code;
  std::string_view name;
};

// What happens when a code is not in its table.
struct Fallback {
  std::string_view name;
  std::string_view message;
  bool isError;  // reported as an error; otherwise as a warning
};

std::string lookUp(int code, std::span<const NamedCode> table, const Fallback& fallback) {
  for (const NamedCode& entry : table) {
    if (entry.code == code) return std::string(entry.name);
  }
  if (fallback.isError) {
    feedback::errorMessageInt(fallback.message, code);
  } else {
    feedback::warningMessageInt(fallback.message, code);
  }
  return std::string(fallback.name);
}

constexpr NamedCode methods[] = {
    {1, "FORM"}, {3, "MC"}, {4, "DS"}, {5, "NI"}, {6, "IS"},
    {11, "FORM+DSFI"}, {12, "DS+FORM"}, {13, "MC+FI"}, {14, "IS+FI"},
};

constexpr NamedCode distributions[] = {
    {-1, "Unknown"},
    {0, "Deterministic"},
    {1, "Uniform"},
    {2, "Normal"},
    {3, "Lognormal"},
    {4, "Lognormal 2"},
    {5, "Exponential"},
    {6, "Gumbel Distribution"},
    {7, "Gumbel Distribution 2"},
    {8, "Weibull"},
    {9, "Rayleigh"},
    {10, "Pareto"},
    {11, "Triangular"},
    {12, "Exceedance Frequency Table"},
    {13, "Return Period Table"},
    {14, "Conditional Weibull"},
    {15, "Modified Gumbel"},
    {16, "Truncated Modified Gumbel"},
    {17, "Exceedance Probability Table"},
    {18, "RayleighN"},
};

constexpr NamedCode correlationModels[] = {
    {0, "Independent correlation"},
    {1, "Complete"},
    {2, "NL correlation model"},
    {3, "NL-dunes correlation model"},
    {4, "SLV"},
    {5, "Quenlow"},
};

constexpr NamedCode durationLineTypes[] = {
    {1, "Third Degree Polynomial"},
    {2, "Linear Tabular Data"},
    {3, "Loglinear Tabular Data"},
};

constexpr NamedCode calculationSchemes[] = {{1, "FBC"}, {2, "APT"}, {3, "NTI"}};

} // namespace

std::string probabilisticMethodName(int method) {
  return lookUp(method, methods,
                {"Unknown probabilistic method", "Unknown probabilistic method - method ID", true});
}

std::string distributionName(int distributionType) {
  return lookUp(distributionType, distributions, {"Unknown distribution", "Unknown distribution - ID", false});
}

std::string correlationModelName(int correlationModel) {
  return lookUp(correlationModel, correlationModels,
                {"Unknown correlation model", "Unknown correlation model - ID", false});
}

std::string durationLineTypeName(int durationLineType) {
  return lookUp(durationLineType, durationLineTypes,
                {"Unknown duration line type", "Unknown duration line type - ID", false});
}

std::string calculationSchemeName(int calculationScheme) {
  return lookUp(calculationScheme, calculationSchemes,
                {"Unknown calculation scheme", "Unknown calculation scheme - ID", false});
}

} // namespace reports
