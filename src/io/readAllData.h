#pragma once
// Reading all input data of one calculation from the project, configuration and hydraulic
// databases into an allData record, through the native input/output library: _ReadAllData loads
// every input table of the selection into the library, after which the tables are fetched record
// by record (_GetCount, _GetData, _FreeData) and placed into the record's fields.
//
// Order of the reading (a table is counted and its records fetched; every status goes to
// evaluateErrorCode with the three database names):
//    1. announced as "readallDataF"; the binding step initDllPointers;
//    2. _ReadAllData with the three names, allData's language and the selection;
//    3. strength variables (5): nrStrengthVariables := the largest id; variables and variableData
//       by id, variableData(id) referring to variables(id);
//    4. load variables (30): loadVariables by id (nrLoadVariables := the largest id); load
//       variable 1 takes the timeScale of the last stochastic load variable of type 6 among 2 ..;
//    5. a section below 1 (a combination over stored results): the stored results (33) into the
//       combination tree (assignBeta), then step 33;
//    6. mechanism (3) and its model (4);
//    7. submechanisms (6), each with its own variable slots; none is the fatal error
//       "The mechanism should have at least one submechanism - ID" with the mechanism id;
//    8. the preparatory submechanism (49, 56), its water levels (50) and variables (51);
//   11. fault trees (7), branches by position; 12. links of strength variables to submechanisms
//       (8); 13. calculation scheme (21); 14. hydraulic-database variables (22, 23); 15. area (1),
//       project (2); 16. section with its stations (9); 17. section data file (55); 18. lake results
//       (25) with their alpha sets; 19. design settings (10); 20. swell (11), dam (42); 21. profile
//       (12), foreland (13, 14); 22. stability results (45); 23. configuration texts (37);
//   24. wind directions (15), wind waves (16), fetches (17, 18); 27. seiche tables (24);
//   28. strength distributions (19); 29. load distributions (31) with their tables from 32;
//   30. numerics (20); 31. hydraulic result tables (26, 27, 28); 32. closing situations (48, one
//       with id 1 when there are none), closing scenarios (29), the driver's result arrays, closing
//       criteria (43), postProcessData, model factors (54);
//   33. verifyStabilitySLVData and the calculation time.
//
// Failures: every library status is evaluated and the reading goes on (in the expected-fatal-error
// mode of the tests) with the record as far as it got, never using a record the library did not
// deliver. Further guards, each because the reading would otherwise use what is not
// there or write outside an array:
//   - a failed _ReadAllData (a missing or unreadable database, an unknown selection) ends the
//     reading at once: the library then holds no tables, and every further call would only repeat
//     the failure under other messages;
//   - the fetches of tables 3, 4 and 49 are evaluated like every other fetch;
//   - a record that breaks what the reading relies on (an id or position used as an index outside
//     its array, more variable links or fetch areas than slots, a result table with more than five
//     axes, an alpha variable id that is not a number) is rejected with the fatal error
//     "Input table <t>, record <i>, of section <s>, mechanism <m>, alternative <a>, layer <l>:
//     <why>" and left out; axes beyond a result table's nAxes keep their size and get no values;
//   - a record whose value lies outside the domain of its field is rejected the same way
//     (inputChecks.h: every delivered record is held to the domains of its fields; the
//     distributions of the stochastic variables (19, 31) and the number sets they name, the alpha
//     sets of the lake and stability results and the arrays of the result tables (27, 28) with
//     them); it is kept, except a model factor, which is left out;
//   - after the reading of a section the sum of the wind-direction probabilities is checked (a
//     warning);
//   - the record is then marked inputRefused: the reading or one of its fatal errors refused part
//     of it, and nothing may be computed from it.
// A record released with deallocateAllData can be read into again.

#include <string_view>

#include "io/allInputData.h"
#include "io/inputTableReader.h"

namespace io {

// Reads the selection (section, mechanism, alternative, layer) from the three databases into
// `data`, which must be in its default state or released. The record's own selection fields and
// file names are not set. `status` receives the status of the last library call (0 when every
// call succeeded; statusLibraryUnavailable when the library or an export is missing).
void readAllDataF(allData& data, std::string_view projectDbFileName, std::string_view configDbFileName,
                  std::string_view hydraulicDbFileName, int sectionId, int mechanismId, int alternativeId, int layerId,
                  int& status);

// Steps 3 to 33 of the reading, after _ReadAllData, with every table fetched through `tables`
// (readAllDataF gives it the library's entries; tests give it entries that serve records of their
// own, to show what the reading does with rows that the library never delivers).
void readInputTables(allData& data, inputTableReader& tables);

// readAllDataF with the file names and the selection that `data` holds.
void readAllDataD(allData& data, int& status);

// calculationTime := the current local hour, minute, second, day, month and year.
void setCalculationTimeToNow(allData& data);

// calculationTime := zeros (tests do this before comparing a report with a reference).
void clearCalculationTime(allData& data);

} // namespace io
