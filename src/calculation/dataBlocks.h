#pragma once
// The data block: the one block of 30000 bytes through which a plug-in receives its
// submechanism's input, once per calculation, in its initialise procedure. This module holds the
// block and the converters that pack kernel data into its layouts and unpack them again (the
// kernel's own run only packs; the data-structure tests use both directions).
//
// Layouts (little-endian; 4-byte integers, 8-byte reals; fields without gaps; offsets in bytes):
//   P  profile             n at 0, then per point k = 0 .. n-1: x at 4 + 16k, z at 12 + 16k
//                          (4 + 16n bytes; 1874 points fit)
//   O  overtopping         n at 0, dike normal (degrees) at 4, then per point: x at 12 + 24k,
//                          z at 20 + 24k, roughness at 28 + 24k (12 + 24n bytes)
//   S  stability results  r at 0, then r records one after another, each: water level at 0,
//                          beta at 8, m at 16, then per alpha i: alpha at 20 + 12i, variable id
//                          at 28 + 12i (20 + 12m bytes per record)
//   T  text               the section data file name, blank-padded to the block's end
//   R  one real           at 0; the other bytes keep what they held
// The block is never cleared: bytes beyond what a layout writes keep what an earlier fill left.
//
// Every converter is bounded by the real size of the block it is given (a std::span): sizes are
// computed in 64 bits before anything is written or allocated, every record is checked against
// the bytes that are left, and every count read from a block is checked against the bytes that
// can hold it. A converter that refuses writes nothing, raises its fatal error (which returns in
// the expected-fatal-error mode) and leaves its outputs empty.

#include <cstddef>
#include <span>

#include "io/mechanismRecords.h"
#include "io/variableRecords.h"
#include "native/plugins/pluginContract.h"
#include "platform/indexedArray.h"

namespace calculation {

constexpr int dataBlockSize = QM_DATA_BLOCK_SIZE;

// The module's data block (30000 bytes, 8-byte aligned), for the whole process.
std::span<std::byte> dataBlock();

// A profile with roughness and dike normal as an overtopping plug-in receives it. yCoordinate
// holds the heights. The three lists have nPoints entries each, or are empty.
struct overtoppingProfile {
  double dikeNormal = 0.0;  // degrees
  int nPoints = 0;
  platform::Array<double> xCoordinate;
  platform::Array<double> yCoordinate;
  platform::Array<double> roughness;
};

// Layout P from points 1 .. nPoints (x and z; roughness is not part of the layout). A profile
// that needs more bytes than the block holds is the fatal error "Profile data does not fit in
// predefined datablock size; required size is <bytes>"; a count outside 0 .. size of the points is
// the fatal error "Profile point count does not match its points: <count>".
void TranslateProfileToDataBlock(int nPoints, const platform::Array<io::profilePoint>& points,
                                 std::span<std::byte> block);

// Layout P into a profile: nPoints := n and n points with x and z (roughness 0). The points must
// be empty on entry: unpacking into points that exist is the fatal error "allocate error, size = "
// with n, and the profile is left as it was. A count that is negative or needs more bytes than the
// block holds is that same error; nPoints is then 0 and the points stay empty.
void TranslateDataBlockToProfile(std::span<const std::byte> block, int& nPoints,
                                 platform::Array<io::profilePoint>& points);

// Layout S from records 1 .. count. Every record is sized by its own number of alphas: records
// that together need more bytes than the block holds are the fatal error "Profile data does not
// fit in predefined datablock size; required size is <bytes>" with the true total; a record whose
// alpha lists are shorter than its nrAlphas (or nrAlphas below 0) is the fatal error "Stability
// record holds fewer alphas than its count: <record>", a count outside 0 .. size of the records
// the fatal error "Stability record count does not match its records: <count>". Whatever the
// error, nothing is written.
void TranslateKelvastParametersToDataBlock(int count, const platform::Array<io::kelvastParameters>& records,
                                           std::span<std::byte> block);

// Layout S into records: count := r and r records, each with its alphas and variable ids. The list
// must be empty on entry (else "allocate error, size = " with r, nothing changed). A count that is
// negative or does not fit in the bytes left is "allocate error, size = " with that count: the
// output is then count 0 and an empty list.
void TranslateDataBlockToKelvastParameters(std::span<const std::byte> block, int& count,
                                           platform::Array<io::kelvastParameters>& records);

// Layout O from points 1 .. nPoints and the dike normal, into the first blockSize bytes of the
// block (never beyond its real size). Returns 0, or -1 with the fatal error
// "Datablock too small, min. size: <12 + 24n>" when the profile does not fit; nothing is written
// then. A count outside 0 .. size of the points is the fatal error "Profile point count does not
// match its points: <count>" and -1.
int TranslateProfileAndNormalToOvertoppingDataBlock(std::span<std::byte> block, int nPoints,
                                                    const platform::Array<io::profilePoint>& points,
                                                    double dikeNormal, int blockSize);

// Layout O, read from the first blockSize bytes of the block (never beyond its real size):
//   1. below 12 bytes: n = 0 and nothing is read (the dike normal stays);
//   2. otherwise n, then the dike normal; a negative n is the fatal error
//      "found negative nrCoordinates <n>" (n taken as 0), a normal above 360 in size the fatal
//      error "found large dike normal: <value>"; both make the result -1 (the points still read);
//   3. 12 + 24n bytes needed, computed before anything is allocated: fewer is the fatal error
//      "Datablock too small, min. size: <bytes>", -1, nPoints 0 and empty lists;
//   4. nPoints := n and the three lists replaced by the n points.
// Returns 0 when all is well, -1 otherwise.
int TranslateOvertoppingDataBlockToProfileAndNormal(overtoppingProfile& profile, std::span<const std::byte> block,
                                                    int blockSize);

// Empties xCoordinate, yCoordinate and roughness.
void deallocateOvertoppingProfile(overtoppingProfile& profile);

} // namespace calculation
