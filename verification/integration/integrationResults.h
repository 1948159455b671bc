#pragma once
// The results of the integration tests: the four classes of test ids that decide what the driver
// compares, the folders of reference and computed results, the comparisons of a calculation's log
// and design tables with their references, and the copies of the computed files.
//
// Folders are Windows paths, as the data hold them (for example
// "..\integrationTests\integrationTestResults\WaterLevelCurves2017\NoneUncertainty\FORM\Method4");
// every file reaches the file system through the platform's path mapping. Copies are made by the
// platform's file copy, never by a command, so that any file name is copied as it is.

#include "calculation/calculationDriver.h"

#include <optional>
#include <string>
#include <string_view>

namespace suites_integration {

// ---- Classes of test ids (disjoint) ------------------------------------------------------------------

// After every calculation: the log is compared and copied.
bool isLogFileTestId(int testId);
// After every calculation: the per-row design table is compared and copied.
bool isDesignTableTestId(int testId);
// Regional water-level tests (1 to 16) and the 2017 series: after the last row the design-table
// report is compared and copied once.
bool isRegionTestId(int testId);
bool isSeries2017TestId(int testId);

// ---- Folders ------------------------------------------------------------------------------------

// The folder of reference results (`reference` true) or of computed results of a test id, from
// the root folder option, "integrationTestResults\" or "computationResults\", the test id's piece
// and, where the id asks for them, the piece of the calculation's uncertainty choice and its
// method part: "\" and the method's code ("FORM", "CRMC", ...; "M" and the id for a method without
// a code), and for FORM (1) and FDIR (11) "\Method" and the FORM start method. A method, or for 1
// and 11 a start method, of -99 (the calculation had no submechanism) gives the folder ".".
// Only the presence of `rowStep` matters: it selects the "FAST" folders of the 2017 water-level ids.
// An id in no folder table is the fatal error "Number for region in this subroutine impossible";
// when that returns, the folder is the root and kind folder alone.
std::string testResultsFolder(bool reference, int testId, const calculation::calculationResults& results,
                              std::optional<int> rowStep = std::nullopt);

// Appends "\NoneUncertainty", "\AllUncertainty", "\ModelUncertainty" or "\StatisticalUncertainty"
// for the choices 0 to 3; another choice is the fatal error "Unknown uncertainty choice" and the
// folder stays as it was.
void appendUncertaintyFolder(int uncertaintyChoice, std::string& folder);

// Creates every missing folder of the path, level by level ("\" and "/" separate levels); the part
// before the first separator is taken to exist. A path without separator creates nothing. A level
// that cannot be created, or that the program may not create (outside the working folder and a
// prepared layout: platform::createFolderWithinRun), is the fatal error "Could not open create
// folder" with its path.
void createFolder(std::string_view path);

// The 1-based position of the first "\" or "/" in the text without its trailing blanks; 0 when
// there is none.
int firstPathSeparator(std::string_view text);

// The folder into which the directional-sampling runs of a test id copy their results:
// ".\computationResults\", for 401, 402 and 408 (and 405 when `withQvariant`) followed by the
// test's piece, "\DS_", the iterations and "_" and the coefficient with one decimal
// (DS_10000_0.1).
std::string directionalSamplingFolder(int testId, int iterations, double varCoefficient, bool withQvariant);

// ---- Comparisons (each failure one failed assertion of the running test) -----------------------

// The calculation's log (reports/computationLog.h: getOutputFileName) against the file of that name
// in the reference folder, line by line with the relative margin 0.001, leaving out the lines of
// the ignore list. Failures: the log missing ("Could not open the log file - " and its name); a
// folder of "." ("the calculation reported no probabilistic method"); the reference missing
// ("File "<name>" does not exist."); the files differing.
void compareLogFile(int testId, const calculation::calculationResults& results);

// A design table against the file of its name in the reference folder, row by row after
// `headerLines` header lines: with one header line (the kernel's per-row table) rows of four reals,
// of which the first (value) and the fourth (beta) are compared; otherwise (the report) six integers
// and two reals, both reals compared. Each compared value must lie within 0.001 of its reference,
// bounds included. Failures: a folder of "."; the computed file missing ("Could not open report
// file - " and its name); the reference missing; a value out of range (one assertion per value and
// row); "files of different sizes" once when one file has rows the other lacks, which ends the
// comparison.
void compareDesignTable(int testId, const calculation::calculationResults& results, int headerLines,
                        std::string_view fileName, std::optional<int> rowStep = std::nullopt);

// ---- Copies into the folders of computed results (created when missing) -----------------------
// A copy that fails is one line on the console; nothing is copied when the folder is ".".

// The log and the input report of the calculation.
void copyLogFile(int testId, const calculation::calculationResults& results);
void copyDesignTable(int testId, const calculation::calculationResults& results, std::string_view fileName,
                     std::optional<int> rowStep = std::nullopt);
// Into the directional-sampling folder (405 excluded: its design tables are not copied).
void copyDsResults(int testId, std::string_view fileName, int iterations, double varCoefficient);
// The log and the input report into the directional-sampling folder (405 included).
void copyDsResultsAndLog(int testId, int iterations, double varCoefficient);

} // namespace suites_integration
