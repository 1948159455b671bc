#pragma once
// Releasing the input data at the end of a calculation, so that the record can be dropped or
// filled again by the reading.

#include "io/allInputData.h"

namespace io {

// Releases every array the record owns, nested arrays first, in the order the record was filled:
// submechanisms (nrSubmechanisms := 0), preparatory water levels and variables, strength
// variables and their distributions (nrStrengthVariables := 0), fault trees (nrFaultTrees := 0),
// wind directions (nrWindDirections := 0), foreland points (their count := 0) and profile points
// (nrProfilePoints := 0), fetches, the seiche tables of both stations, the lake-station results
// when they still exist, wind waves, load variables and their distributions, the hydraulic
// database's variables (both counts := 0), the stability results, the hydraulic results, the
// closing data, and last the three hydraulic-data records (deallocateHydraulicData).
//
// Beyond those it also releases what would otherwise outlive the record's use: the lake-station
// table and its two lists, the driver's arrays (referencePeriods, alpha, designPointValues,
// workValues, workTable) and the combination tree (combinationRoot back to a default node).
// Counts other than those named keep their values and no other scalar field is touched. Nothing
// is reported; releasing a default or an already released record does nothing.
void deallocateAllData(allData& data);

} // namespace io
