#pragma once
// The "Hydraulic data" block of the input report (inputDataReport.h): per location of the
// section's hydraulic data (allHydraulicData), per closing situation and per result variable, the
// model factor of the uncertainties and every result table of the available wind directions, laid
// out as grids of numbers. The HLCD input and result variables are found by using their id as
// their position in allData's lists, which checkHlcdIdentifierOrder verifies first.
//
// A grid of a result table: axis 1 gives its columns, axis 2 its rows, and every combination of
// the points of axes 3, 4 and 5 one grid after another, announced by a selection line (the wind
// direction's angle when there are several, and each of axes 3 to 5 with more than one point).
// An axis of one point leaves no trace beyond its single index; a table whose axis 3, 4 or 5 has
// no points gives no grid, and so does a table that cannot be shown (values that do not match its
// axes, or axes without the points the grid shows).

#include "io/allInputData.h"

namespace reports {

// The block; starts with the order check.
void writeHydraulicData(int unit, const io::allData& data);

// Fatal error "Identifiers input variables HLCD not ordered 1 to the number of items. Numbers are
// missing" for every position i of the HLCD input-variable list whose id is not i, then the same
// for the result variables ("Identifiers result variables HLCD ..."). When the fatal errors return
// (a test expects them) the callers go on with the lists as they are.
void checkHlcdIdentifierOrder(const io::allData& data);

} // namespace reports
