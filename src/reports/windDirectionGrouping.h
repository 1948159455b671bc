#pragma once
// How often the input report prints a group of a load variable's distribution data: once for all
// wind directions when the group is the same in every wind direction, once per wind direction when
// it differs, or not at all when the load variable has no such data.
//
// A load variable has one loadVariableData record per wind direction: E(w) = loadVariableData(w, v)
// for w = 1 .. n, v the load variable's id and n the first extent of loadVariableData. Every wind
// direction is compared with the first one, never with its neighbour; with fewer than two wind
// directions every comparison counts as "the same". A load variable without records (no wind
// directions, or an id outside the second extent) has nothing to print: 0 and false.
//
// The counts are 0 (nothing), 1 (once, for all wind directions) or n (once per wind direction).
// Only the load variable's id is used. None of the functions writes anything.

#include "io/allInputData.h"

namespace reports {

// The same: equal distributionType and, for a distribution given by parameters
// (nrDistributionElements <= 0), equal distributionParametersId, for a tabulated one equal
// distributionTableId; the parameter and table values themselves are not compared.
// 0 when E(1) has both identifiers 0; otherwise 1 when the same, n when not.
int distributionWindDirectionCount(const io::allData& data, const io::variable& loadVariable);

// The same: equal nrUncertaintyElements. When the same, 1 if E(1)'s count is positive, else 0;
// otherwise n (also when E(1) has none).
int uncertaintyWindDirectionCount(const io::allData& data, const io::variable& loadVariable);

// As uncertaintyWindDirectionCount, with nrCorrectionFactors.
int aptCorrectionWindDirectionCount(const io::allData& data, const io::variable& loadVariable);

// The same: equal correlation model and number of correlation parameters. When the same, 1 if
// E(1)'s model is positive, else 0; otherwise n.
int correlationWindDirectionCount(const io::allData& data, const io::variable& loadVariable);

// 0 when E(1) has no peak-duration rows; n when the counts differ; otherwise 1 when n < 2 or when
// every table equals that of E(1) (equalTablesWithReals, margin 1e-6), else n.
int peakDurationWindDirectionCount(const io::allData& data, const io::variable& loadVariable);

// As peakDurationWindDirectionCount for the duration line, whose type must be equal as well.
int durationLineWindDirectionCount(const io::allData& data, const io::variable& loadVariable);

// True when some wind direction from the second on has a rise that differs from 0 by more than
// 1e-6; the rise of the first wind direction is not examined.
bool hasRisePerWindDirection(const io::allData& data, const io::variable& loadVariable);

} // namespace reports
