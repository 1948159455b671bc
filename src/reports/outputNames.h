#pragma once
// Display names of the integer codes of the input data, as the input report prints them: the
// probabilistic method of a submechanism, the distribution type of a variable, the correlation
// model and the duration-line type of a load variable, and the calculation scheme of the run.
// Also the lines of the design-table text file (below).
//
// Each name is declared as a text of nameLength characters; the functions return its value and
// the writers pad it where the layout shows it. An unknown code never stops anything: it is
// reported through the logging binding (the code appended to the message) and the fallback name
// is returned. An unknown probabilistic method is reported as an error, every other unknown code
// as a warning; distribution -1 ("Unknown", a variable without distribution) is no error at all.

#include <optional>
#include <string>
#include <string_view>

#include "io/settingsInput.h"

namespace reports {

// The declared length of every name.
constexpr std::size_t nameLength = 40;

// 1 "FORM", 3 "MC", 4 "DS", 5 "NI", 6 "IS", 11 "FORM+DSFI", 12 "DS+FORM", 13 "MC+FI", 14 "IS+FI";
// otherwise "Unknown probabilistic method" after the error
// "Unknown probabilistic method - method ID" with the code.
std::string probabilisticMethodName(int method);

// -1 "Unknown" (no message), 0 "Deterministic", 1 "Uniform" .. 18 "RayleighN"; otherwise
// "Unknown distribution" after the warning "Unknown distribution - ID" with the code.
std::string distributionName(int distributionType);

// 0 "Independent correlation" .. 5 "Quenlow"; otherwise "Unknown correlation model" after the
// warning "Unknown correlation model - ID" with the code.
std::string correlationModelName(int correlationModel);

// 1 "Third Degree Polynomial", 2 "Linear Tabular Data", 3 "Loglinear Tabular Data"; otherwise
// "Unknown duration line type" after the warning "Unknown duration line type - ID" with the code.
std::string durationLineTypeName(int durationLineType);

// 1 "FBC", 2 "APT", 3 "NTI"; otherwise "Unknown calculation scheme" after the warning
// "Unknown calculation scheme - ID" with the code.
std::string calculationSchemeName(int calculationScheme);

// ---- Design-table text file ---------------------------------------------------------------------
// One row per design value that a calculation computes, below a header of three lines; integration
// tests read the rows back. Lines are written without trailing blanks:
//   Testing region:  12                                      (I4 after the text when a region is given)
//   ------------------------------------------------ ...      (120 "-")
//         SectionID      Mechanism ... Reliability          (the titles, each right-aligned in 15)
//                 1            101 ...                       (I15 x 6, G15.6, the reliability)
// The row's ids are section, mechanism, layer, alternative: the layer before the alternative,
// against their order in the settings. The reliability is written by realToText with "(G15.6)", so
// that a value such as 1.0E-150 shows its letter E and reads back as one number.

constexpr int designTableRuleLength = 120;

void writeDesignTableHeader(int unit, std::optional<int> region = std::nullopt);
// `ids`: the selection ids of the settings; x and y the section's coordinates, rounded.
void writeDesignTableRow(int unit, const io::calculationSettings& ids, int x, int y, double result,
                         double reliability);

// Appends one row to the design-table file `fileName` (trailing blanks ignored), writing the header
// first when the file did not exist. The file is opened for this row only. A file that cannot be
// opened is the fatal error "Could not open design table file - <name>"; nothing is written then.
void appendToDesignTable(std::string_view fileName, std::optional<int> region, const io::calculationSettings& ids,
                         int x, int y, double result, double reliability);

} // namespace reports
