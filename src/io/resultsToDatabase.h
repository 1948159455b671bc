#pragma once
// Writing the results of a calculation to the project database (allData's projectDbFileName)
// through the result writers. A probabilistic calculation of one section, mechanism, layer and
// alternative is stored as a chain of linked result records that a combination over stored
// results reads back as a tree; a design-value calculation as the design value with its beta and
// alphas. The combination over sections and mechanisms stores its combined nodes with
// writeBetaAndAlphas.
//
// The alpha vector of a calculation holds one alpha per strength variable (ids 1 ..
// nrStrengthVariables), then one per load variable (ids 1 .. nrLoadVariables). An alpha counts as
// zero only when it equals 0 exactly; any other value, a NaN included, is written. The variable
// ids written are the ids of allData's variable records.

#include <span>

#include "io/allInputData.h"

namespace io {

// Writes one result record (writeBeta, mode NATIVEIO_WRITE_INSERT; `resultId` in: the id held, 0
// for a new record; out: the id of the new record) and then an alpha row (writeAlpha) for every
// non-zero alpha, strength variables first, then load variables, each in id order, with the
// record's level values. `alphas` is laid out as the alpha vector above; alphas beyond its end
// are 0.
//
// A failed write is reported by the writer itself; should that fatal error return, this routine
// adds "Error writing beta" with the status, or "Error writing alpha for strength variable " /
// "Error writing alpha for load variable " with the variable id, and stops: no alpha is written
// under a record that was not stored. Returns the status of the last write.
int writeBetaAndAlphas(const allData& data, int& resultId, int parentId, int secondParentId, int ringCombinationMethod,
                       int presentationSection, int mainMechanism, int mainMechanismCombinationMethod, int mechanism,
                       int section, int layer, int alternative, double beta, std::span<const double> alphas);

// The result of a probabilistic calculation as thirteen linked records in one transaction: the two
// routes from the ring down to the section (ring combination method 1: presentation section before
// main mechanism; 2: the reverse) meet in record 6, the two routes over mechanism and section
// (main-mechanism combination method 1: section before mechanism; 2: the reverse) meet in record
// 11, and record 13, of the selection itself, carries the calculated beta and the alphas; records
// 1 to 12 carry no beta (NaN, stored as NULL: a node holds a result only once a combination stored
// one) and no alphas. Nodes the store holds already are found and keep what they hold; the design
// point, and every node not yet stored, clears the combined values of the nodes above it in the
// same call (the library's rule for table 33). The chain is stored whole or not at all: the first
// failed write ends the chain (its children would name no parent), and the transaction, ended all
// the same, then commits nothing and fails as well (reported by endDatabaseTransaction). Returns
// the status of the failed write; when every write worked, that of the end.
int writeBetaAlphaResults(const allData& data);

// A calculation of the selection that gave no result: records 1 to 12 of its chain, the nodes of
// its section's mechanism down to its alternatives, without the design point under them, in one
// transaction (nodes the store holds already are found, not written again). The element stays in
// the stored results, without a result: a combination over them refuses it by name rather than
// leave it out (a combination safer than the project). Nothing is written once a fatal error has
// occurred. Returns the status of the last write, or that of the transaction's end.
int writeElementWithoutResult(const allData& data);

// A calculation of the selection that gave no result: the selection's design points stored by an
// earlier calculation (results of the configured mechanism and the selected section, layer and
// alternative, open at no level) go, with their alphas, in one transaction, each deleted by its id
// through the result writer (writeBeta, mode NATIVEIO_WRITE_REPLACE), which clears the combined
// values of the nodes above it in the same call. They are results of an input that is no longer
// there; a combination over the stored results must not take them as the selection's, nor a reader
// of the store a combination formed from them. Nothing is removed once a fatal error has occurred
// (a refusal leaves the files as they were). Returns the status of the removal (0 when nothing was
// to go).
int removeSupersededDesignPoints(const allData& data);

// A beta with its alphas that may be stored: every one finite. One that is not was made from
// numbers that left the finite range, or is the NaN of a calculation without a result: no writer
// stores it (a reader would take it for a result).
bool storableResult(double beta, std::span<const double> alphas);

// The result of a design-value calculation: the design value, the beta, and the non-zero alphas
// (strength variables, then load variables, in id order), under the configured mechanism and the
// selected section, layer and alternative. A design value that is not finite (none was found) is
// stored as none (NULL); a beta and alphas that are not storableResult are not written, with the
// warning "No result of the calculation: the beta and the alphas of the design value are not
// written", and the row holds no beta and no alphas. No transaction of its own; the first failed
// write ends it (the alphas belong to the design value's row). Returns the status of the last write.
int writeDesignValueResults(const allData& data);

} // namespace io
