#pragma once
// The input report: a plain-text file that shows, block by block, everything one calculation read
// into its allData record, so that a user can check the input of a run. It is written once per
// calculation, after the input has been read and post-processed and before the computation starts;
// the verification suites compare it line by line with reference reports (skipping the two lines
// with the executable's name and version).
//
// Blocks, in this order (each also when its data are empty, except where noted):
//   header (rules of "="), "Numerical control data" (once per submechanism; none without),
//   "Section data", "Fault tree data" (only when the mechanism has fault trees), "Calculation
//   profile", "Foreland", "Stochastic strength variables" twice (correlations, then distributions
//   with "Deterministic variables"), "Load stochastic variables", "Fetch and swell",
//   "Wave setup height", "Hydraulic data".
// This module writes the file, the header, the numerical control data and the section data; the
// other blocks live in profileAndStrengthReport, loadVariableReport and hydraulicDataReport.
// Line conventions: reportLines.h. The report reads the record and never changes it.

#include <string_view>

#include "io/allInputData.h"

namespace reports {

// Writes the report into the file `fileName` (trailing blanks ignored), replacing a file of that
// name. A file that cannot be opened is the fatal error "Could not open report file - " with the
// name; when the fatal error returns (a test expects it) nothing is written.
void writeInputReport(std::string_view fileName, const io::allData& data);

// The blocks of this module, written to the open unit.
//
// Header: the executable's name and version (the name line alone and version 0.0.0.0 when they
// cannot be obtained), project, area, date and time of the calculation, selected section,
// mechanism, layer and alternative, and the calculation scheme. A selected mechanism that differs
// from the configured one is logged as a warning with the selected id; the report goes on.
void writeReportHeader(int unit, const io::allData& data);
// Per submechanism: its probabilistic method and the settings that method uses (FORM for 1, DS
// for 4, NI for 5, FORM then DS for 11 and 12, none for any other method).
void writeNumericalControlData(int unit, const io::allData& data);
// The section, its coordinates, its two support stations and its normal and length.
void writeSectionData(int unit, const io::allData& data);

// One line: the label blank-padded or cut to 35 characters, then the value as E14.3.
void writeLabelledValue(int unit, double value, std::string_view label);

// Stores one closing-criterion result in the hydraulic database of `data`, record by record through
// the closing writers, each with the track number of the section's first support station as its
// location: the criterion (with the calculation scheme and its criterionValue), then per scenario
// schema in order its schema row (with the uncertainty option, the scheme and its schemaField), per
// load-variable result its beta row (beta and resultValue), and per alpha that is not exactly 0 (a
// NaN is written) its alpha row (variable, alpha, duration). The ids the writers return replace the
// ids of the criterion, its schemas and their results (0 after a failed write). A failed write is
// reported by its writer, then, when that fatal error returns, as the fatal error
// "Error writing closing criterion" with the criterion's id, "Error writing schema" with the
// schema's position, "Error writing beta for load variable" with the result's position or
// "Error writing alpha for load variable" with the alpha's position (each from 1 in its own list),
// and the walk goes on. `status` keeps the status of the last write.
void writeClosingCriterionResults(const io::allData& data, io::closingCriterion& criterion, int& status);

} // namespace reports
