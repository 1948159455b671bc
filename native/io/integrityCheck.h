#pragma once
// The integrity check of the three files of a calculation (_CheckData): a text report of what the
// reading relies on but does not check itself, one warning a line, and the number of warnings.
//
// Checked for a selection (section 1 or more): that the section and the mechanism exist, the rows
// whose absence the reading quietly replaces by defaults (the hydraulic model, the mechanism's
// configuration texts, the support station), a section that computes no submechanism, numerics of
// submechanisms the section does not compute, and whether the selection can be read at all (the
// reading's own refusal, as a warning). Checked in the whole files: variable ids that no variable
// has (correlation partners and rise targets of load-variable distributions, station supports,
// lake alphas, stored alphas), rows whose owner is missing (alphas of results that are not
// stored, schemas of criteria that are not there, results whose parent is not stored), and texts
// longer than the field the reading puts them in (the reading cuts them).
//
// Report layout:
//   Integrity check
//   Project database:       <name>
//   Configuration database: <name>
//   Hydraulic database:     <name>
//   Selection:              section <s>, mechanism <m>, alternative <a>, layer <l>
//   <empty line>
//   Warning: <text>            (one line per warning, in the order of the checks above)
//   <empty line>               (only when there are warnings)
//   Warnings: <n>

#include "native/io/inputReader.h"
#include "native/io/outcome.h"

#include <cstdint>
#include <string>

namespace nativeIo {

// Checks the files of the request and writes the report to `report` (its name in messages:
// `reportName`); `warnings` is their number. A missing file is -1, a file that is no database of
// its kind -2, a report that cannot be written -3.
Outcome checkIntegrity(const ReadRequest& request, const std::string& report, const std::string& reportName,
                       std::int32_t& warnings);

} // namespace nativeIo
