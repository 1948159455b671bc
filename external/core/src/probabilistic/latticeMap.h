#pragma once
// The map of the sampling methods from a drawn uniform number r to the standard-normal value u
// whose exceedance probability is r: u = betaFromQ(r), with one mend.
//
// The random generator draws 24-bit fractions: every number it returns is k/2^24 for a whole k
// in 0 .. 2^24 - 1. So the map has at most 2^24 inputs, and betaFromQ is symmetric on them
// (1 - k/2^24 is again a lattice number, computed exactly, and betaFromQ(q) = -betaFromQ(1 - q)
// for q > 0.5), so 2^23 + 1 values hold all of them. They are kept in a table that is filled
// as the numbers are first drawn: a lattice number costs one betaFromQ search the first time
// it is met in the process and a table read ever after, with bit for bit the value betaFromQ
// gives (checked on all 2^24 inputs by a unit test).
//
// The mend: r = 0 stands for the generator's first cell [0, 2^-24) and is mapped to that cell's
// midpoint, u = betaFromQ(2^-25), about 5.42. betaFromQ(0) itself is the floored target's
// index, about 37.05: every variable would carry an atom of mass 2^-24 (6e-8) there instead of
// its tail beyond u = 5.29 (the value of the next lattice number), which biases failure
// probabilities below about 1e-6. Only the value changes; the draw keeps its place in the
// stream.
//
// Memory: the table is 2^23 + 1 reals (64 MiB) of address space, taken on first use; its pages
// (huge pages where the system has them) become resident only as their entries are filled.
// Without that memory the map falls back to betaFromQ at every call (same values). Safe to call
// from several threads at once: an entry is written whole and only ever with the one value it
// can hold.

#include <span>
#include <string>

namespace probabilistic {

// u := the standard-normal value of the drawn number r, errorCode and message as betaFromQ gives
// them. A lattice number k/2^24 (0 <= k < 2^24) takes the table; r = 0 gives betaFromQ(2^-25);
// every other r (never drawn by the generator) is passed to betaFromQ unchanged.
void uFromUniform(double r, double& u, int& errorCode, std::string& message);

// uFromUniform on every value, in place: uniform numbers in, standard-normal values out. Faster
// per value than one call at a time, as the table reads overlap. errorCode and message are those
// of the first value that fails (never one the generator drew); 0 when none fails.
void uFromUniforms(std::span<double> values, int& errorCode, std::string& message);

} // namespace probabilistic
