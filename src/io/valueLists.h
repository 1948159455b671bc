#pragma once
// Small operations on the input data: bounded lists of distinct values (from which the
// hydraulic-data records take their result variables, closing situations, locations and
// wind-direction angles), position lookups in such lists, the lookup of a submechanism or a fault
// tree by id, and the copy of the first submechanism's method settings to the calculation level.
//
// A value list is an array with a capacity and a count: entries 1 .. count are in use, in order
// of first addition, and no two are equal (reals: none lies within the margin of another).

#include <string>

#include "io/allInputData.h"
#include "platform/indexedArray.h"

namespace io {

// The margin within which two reals count as one value when added: the single-precision 0.1
// (0.10000000149011612 as an 8-byte real).
constexpr double uniqueRealMargin = static_cast<double>(0.1f);

// Adding a value: when an entry 1 .. count matches, nothing changes. Otherwise, when count equals
// capacity, the error "Maximum number of values exceeded" is reported (not fatal) and the list
// stays as it is; else the value becomes entry count + 1. The result is false only when the value
// did not fit.
//   reals:    an entry e matches when value - margin < e < value + margin, strictly (never NaN);
//   integers: e = value;
//   texts:    the 32-character texts are equal (trailing blanks do not count).
bool addUniqueRealValue(double value, platform::Array<double>& list, int& count, int capacity);
bool addUniqueIntegerValue(int value, platform::Array<int>& list, int& count, int capacity);
bool addUniqueStringValue(const std::string& value, platform::Array<std::string>& list, int& count,
                          int capacity);

// The position of the first of entries 1 .. count that equals the value (reals exactly, so NaN
// is never found; texts as 32-character texts); 0 when none, also when count is 0 or less.
int getIndexOfRealValue(double value, const platform::Array<double>& list, int count);
int getIndexOfIntegerValue(int value, const platform::Array<int>& list, int count);
int getIndexOfStringValue(const std::string& value, const platform::Array<std::string>& list, int count);

// The position of the first of entries 1 .. count that the real value matches within
// uniqueRealMargin, as the add operation matches; 0 when none.
int getIndexOfRealValueWithinMargin(double value, const platform::Array<double>& list, int count);

// The position (from 1) of the first submechanism whose subMechanismId is `id`; -1 when none
// (also when nrSubmechanisms is 0 or less).
int getSubMechanismIndexOnId(const allData& data, int id);

// The position (from 1) of the first fault tree whose faultTreeId is `id`; -1 when none.
int getFaultTreeIndexOnId(const allData& data, int id);

// calculationMethod and calculationStartMethod := method and formStartMethod of the first
// submechanism; both methodNotSet (-99) when there is no submechanism.
void copyFirstSubmechanismMethods(allData& data);

} // namespace io
