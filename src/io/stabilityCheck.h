#pragma once
// The check of the stability results. A mechanism with one of the stability submechanisms (ids 201
// and 202) takes its stability results per water level from the database (kelvastParameters); the
// influence coefficients of one design point form a unit vector, so their squares add up to 1.

#include "io/allInputData.h"

namespace io {

// Submechanism ids whose mechanism takes its stability results from the database.
constexpr int stabilitySubmechanism1 = 201;
constexpr int stabilitySubmechanism2 = 202;

// Announced as "verifyStabilitySLVData". For every submechanism, in order, whose id is 201 or 202,
// and every stability record j, in order: s := the sum of the squares of record j's alphas, added
// in index order from 0. When |1 - s| exceeds the single-precision 0.0001 (or s is NaN), the error
// "Sum of the square of the alphas for the stability definition should be equal to 1.0 for
// mechanism " with the submechanism's name. Every record is summed over its own alphas (a record
// with fewer alphas than the first is never read beyond its end). Changes nothing, never stops.
void verifyStabilitySLVData(const allData& data);

} // namespace io
