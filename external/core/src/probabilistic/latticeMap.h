#pragma once
// The map of the sampling methods from a drawn uniform number r to the standard-normal value u
// whose exceedance probability is r: u = betaFromQ(r), with one mend.
//
// The random generator draws 24-bit fractions: every number it returns is k/2^24 for a whole k
// in 0 .. 2^24 - 1. So the map has at most 2^24 inputs, and betaFromQ is symmetric on them
// (1 - k/2^24 is again a lattice number, computed exactly, and betaFromQ(q) = -betaFromQ(1 - q)
// for q > 0.5), so 2^23 + 1 values hold all of them. They are computed once, when the program is
// built, into the table file latticeMap.table in the program folder (tools/latticeTable.cpp). The
// map reads that file mapped read-only: a lattice number costs a table read, with bit for bit the
// value betaFromQ gives (checked on all 2^24 inputs by a unit test). Without a usable file (missing,
// of another size or layout, or one whose sampled entries differ from betaFromQ: a table from
// another build) the map is betaFromQ's search itself, with the same values.
//
// The mend: r = 0 stands for the generator's first cell [0, 2^-24) and is mapped to that cell's
// midpoint, u = betaFromQ(2^-25), about 5.42. betaFromQ(0) itself is the floored target's
// index, about 37.05: every variable would carry an atom of mass 2^-24 (6e-8) there instead of
// its tail beyond u = 5.29 (the value of the next lattice number), which biases failure
// probabilities below about 1e-6. Only the value changes; the draw keeps its place in the
// stream.
//
// Memory: the file is 64 MiB. Mapped read-only, its pages are those of the system's file cache:
// read from disk once, shared by every process that maps the file, never filled or written by a
// process, and given back by the system when it needs the memory. A process that reads entries
// counts the pages it touched as resident, but it holds no memory of its own for them.
// Safe to call from several threads at once.

#include <span>
#include <string>

#include "probabilistic/probabilisticData.h"

namespace probabilistic {

// The table file's name, in the program folder.
inline constexpr const char* latticeTableFileName = "latticeMap.table";

// u := the standard-normal value of the drawn number r, errorCode and message as betaFromQ gives
// them. A lattice number k/2^24 (0 <= k < 2^24) takes the table; r = 0 gives betaFromQ(2^-25);
// every other r (never drawn by the generator) is passed to betaFromQ unchanged.
void uFromUniform(double r, double& u, int& errorCode, std::string& message);

// uFromUniform on every value, in place: uniform numbers in, standard-normal values out. Faster
// per value than one call at a time, as the table reads overlap. errorCode and message are those
// of the first value that fails (never one the generator drew); 0 when none fails.
void uFromUniforms(std::span<double> values, int& errorCode, std::string& message);

// Draws values.size() numbers with `generator` into `values`, in order, and maps them in place as
// uFromUniforms does: bit for bit the numbers of drawing them one at a time and the values of
// mapping each with uFromUniform. Faster than drawing first and mapping after, as each number's
// table read is under way while the numbers after it are drawn.
void drawStandardNormals(RandomGeneratorState& generator, std::span<double> values, int& errorCode,
                         std::string& message);

// Asks for the table entries that mapping `uniforms` will read, without waiting for them: a caller
// that maps the numbers only after other work (evaluating the samples drawn before them) finds the
// entries at hand instead of waiting for each stretch's reads.
void askForEntries(std::span<const double> uniforms);

// The table is found on first use, in the program folder. useLatticeTable takes the file at `path`
// instead (the unit tests, whose programs live elsewhere): true when it is usable and the map
// reads it from now on; false when it is not, and the map searches from now on. Not while a method
// runs.
bool useLatticeTable(const std::string& path);
// Whether the map reads a table (false: it searches).
bool latticeTableInUse();

// Writes the table file at `path`: under a temporary name in the same folder, then renamed over
// `path`, so that a program never finds half a table. False, with the reason in `error`, when the
// file cannot be written.
bool writeLatticeTable(const std::string& path, std::string& error);

} // namespace probabilistic
