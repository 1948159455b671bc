#pragma once
// The entry of one whole calculation: performCalculation runs the kernel for one selection of
// section, mechanism, layer and alternative, from the three databases to the results written back
// into them, with its computation log and input report. Tests and drivers fill a
// calculationSettings record and call it; the result leaves through calculationResults only.
//
// Two small routines of the same module turn ids into the short codes used in file and folder
// names: calculationSchemeSuffix and probabilisticMethodCode.
//
// Main thread only, and one calculation at a time: the running calculation's record is reached by
// the limit-state functions through io::calculationRecordPointer, which is module state.

#include <string>
#include <string_view>

#include "io/allInputData.h"
#include "io/settingsInput.h"

namespace calculation {

// What a finished calculation hands back, in this order.
struct calculationResults {
  double designValue = 0.0;    // the design value found by design methods 2, 6 and 7 (NaN when
                               // their iteration did not converge); 0 when the method sets none
  double beta = 0.0;           // the reliability index of the calculation
  int probabilisticMethod = 0; // method id of the first submechanism; -99 when there is none
  int formStartMethod = 0;     // its FORM start method; -99 when there is none
  int uncertaintyChoice = 0;   // 0 none, 1 all, 2 model only, 3 statistical only
};

// One whole calculation for the selection of `settings`:
//   1-5.  a fresh record (the running calculation from here on), the native input/output library
//         loaded, the selection and language copied, the databases opened (openDatabasesAndLog; only
//         when `logFlag` is set is the logging library restarted with the settings' log);
//   6-10. the input read and prepared, timed; the executable's name and version and the reading
//         time reported at level 0;
//   11.   mechanism 2: the model time scale of the load variable its first submechanism names (and
//         "Prediction error wl OK" deterministic when that variable is "Water level OS11");
//   12-13. the plug-ins loaded; availableCores copied (at least 1);
//   14.   the computation log "<base>-output.txt" and the input report "<base>-input.txt", base the
//         section's name made safe as a file name ("Report" when blank), and the design-table file
//         name; when the logging library does not allow logging, both reports go to temporary
//         files and no design-table file is written;
//   15-16. the preparatory computation, then the design method with the plug-ins' life cycle; both
//         are left out, beta NaN and the warning "No result of the calculation: nothing is
//         written", when the reading or the checks of the input refused it (io::allData's
//         inputRefused);
//   17-21. the results copied into `results` (when given), the elapsed time reported and logged,
//         the log's name reported, the record released and the running calculation cleared, the
//         logging closed.
// `designTableFile` (in and out; null: not given): the design table's file name. When its file
// name (after the last "/" or "\") holds a ".", the scheme's suffix (calculationSchemeSuffix) is put
// before the last one and the changed name is written back ("results/table.txt" under scheme 2
// becomes "results/table_APT.txt"); a name without "." there stays as it is. Not given: the
// settings' outputFileName, or "designTable.txt" when that is blank.
// Failures are reported by the steps that own them; when such a fatal error returns (the tests'
// expected-fatal-error mode) the remaining steps still run in order, except steps 15 and 16 after
// a refused input.
void performCalculation(bool logFlag, std::string* designTableFile, calculationResults* results,
                        const io::calculationSettings& settings);

// The steps of performCalculation that decide a name or a rule, on their own.

// The base name of the report files: the section's name without trailing blanks, every "/", "\",
// ":" and control character made "_" so that the reports stay in the working folder; a blank name,
// "." and ".." give "Report". A base is cut to 244 bytes (whole characters), so that the names of
// the reports fit the 255 bytes of a file name.
std::string reportBaseName(std::string_view sectionName);

// data.designTableFileName from `designTableFile` (written back; null: not given) or the settings,
// as performCalculation describes; an unknown calculation scheme is calculationSchemeSuffix's fatal
// error and leaves the given name unchanged.
void formDesignTableFileName(io::allData& data, std::string* designTableFile, const io::calculationSettings& settings);

// Mechanism 2 (configuredMechanismId): V := the load variable whose id is the first submechanism's
// model; referencePeriodText := V's time scale; when V is named "Water level OS11", every load
// variable named "Prediction error wl OK" becomes deterministic (trailing blanks ignored). Without a
// submechanism, or when the model names no load variable, the warning "Mechanism 2: the model of its
// first submechanism names no load variable; its time scale is not used: <model>" and nothing
// changes. Any other mechanism: nothing.
void applyMechanismTwoRule(io::allData& data);

// The 4-character suffix of a calculation scheme in file names: 1 "_FBC", 2 "_APT", 3 "_NTI". Any
// other value is the fatal error "Unknown calculation scheme: <value>", and then "" (no suffix).
std::string calculationSchemeSuffix(int scheme);

// The 5-character code of a probabilistic method in folder names, four letters and a blank:
// 1 "FORM ", 3 "CRMC ", 4 "DIRS ", 5 "NINT ", 6 "IMPS ", 11 "FDIR ", 12 "DSFI ". For any other id
// `code` keeps what it held (callers that need a defined text set one before the call).
void probabilisticMethodCode(int method, std::string& code);

} // namespace calculation
