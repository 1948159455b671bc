#pragma once
// Combination over sections and mechanisms on a combination tree, and the report of a tree.
//
// The results of many calculations (one design point per section, mechanism, layer and
// alternative) are combined upwards into results per mechanism, section, main mechanism,
// presentation section and ring. They form a tree of failureItem nodes (io/failureItem.h): the
// stored results read back from the project database, or a tree built in code. Every node places
// itself by eight level ids; -1 marks the level over which the node combines its children.
//
// combineAll combines a tree from the leaves up. At a node the first open level, examined in this
// order (not the order of the fields), chooses the combination of its children:
//   ring combination method, main-mechanism combination method   the child with the largest beta
//   presentation section, main mechanism, section                 OR with rhoX of every variable
//   mechanism, layer                                              OR with full correlation
//   alternative                                                   OR of the children weighted by
//                                                                 their percentages (probability)
// A node without an open level keeps its beta and alphas. Every open level of a combined node
// then reads 0. Leaves are never changed.

#include <string>
#include <string_view>

#include "io/allInputData.h"
#include "io/failureItem.h"
#include "io/settingsInput.h"

namespace combination {

// Holds the tree under node to the one rule of every combination first: its shape
// (checkStoredResultTree, combinationTree.h, which leaves out nodes without a result under them),
// then its design points: none whose beta or alpha is not a number, and, where the tree holds more
// than one design point, none whose alphas are not a unit vector within 0.1 (deleted, zero or
// scaled alphas would be combined as independent, or as more than fully correlated). A tree it
// refuses (a fatal error naming the stored result, column and value) is neither combined nor
// stored, and a root left without a result is not combined (a warning). Then it combines the
// subtree of node (children first, depth first) into node's beta and alphas, and
// sets its open level ids to 0. Each node's alphas follow the variable order of
// combinationSupport.h; a child with fewer alphas than the calculation has variables counts 0
// for the rest. A node without children keeps its beta and alphas. A child with more alphas than
// the calculation has variables, or a node to combine whose alpha array is longer than that, is a
// fatal error (the node's is named by its level ids and stored result); should it return, the
// child's extra alphas are passed over, and the node keeps its beta and alphas.
//
// When the project database named in data exists, every combined node is stored back into it
// (writeBetaAndAlphas under the node's stored-result id, which a node without one receives), with
// the level ids the node held when it was combined (its open levels still -1, so that the stored
// tree can be combined again), its beta and its non-zero alphas. Callers bracket the combination
// of a tree with one database transaction. A failed write is a fatal error; should it return, no
// further node is written, the transaction's end stores none of the nodes (and fails, reported),
// and the combination goes on in memory.
void combineAll(io::failureItem& node, const io::allData& data);

// ---- Runs over stored results --------------------------------------------------------------------
// Each makes `data` the running calculation (io::calculationRecordPointer), sets its
// closing situation to 1, opens the databases of the settings without starting the logging
// (io::openDatabasesAndLog) and reads and prepares the selection (io::readAndPrepareInputData).

// Combines every result stored in the project database: reads the selection 0 (the variables and
// the stored results, as the tree under data.combinationRoot) and combines that tree with
// combineAll in one database transaction, storing every combined node back, or none when a write
// fails. A root without a stored result (an empty store, or a reading that failed and returned) is
// neither combined nor stored. The tree is held to the rule of combineAll: an element calculated
// without a result stands in the store without a design point (its nodes, written by the
// calculation), and is refused by name rather than left out (a combination safer than the
// project); a section never calculated is not among the stored results, and a combination of the
// calculated part of a project is one. A refusal stores nothing. The running calculation is what
// it was before once the run ends.
void combineAllFromDatabase(const io::calculationSettings& settings, io::allData& data);

// The same with the settings of a positional project file (io::readProjectFile).
void combineAllFromProjectFile(std::string_view projectFile, io::allData& data);

// Opens the databases and reads the given selection into `data`, which stays the running
// calculation; nothing is combined.
void prepareCombineAll(io::allData& data, int sectionId, int mechanismId, int layerId, int alternativeId,
                       const io::calculationSettings& settings);

// Every level id of node that is -1 becomes 0.
void resetUndefinedIds(io::failureItem& node);

// Writes the subtree of node to the open output unit, node by node and depth first, as indented
// text: per node an empty line, a header by its depth `level` (0 for the root: the correlations of
// its variables and "Ring"; then ring combination method, presentation section, main mechanism,
// main-mechanism combination method, section, mechanism, alternative, and layer for every deeper
// level), its beta when not 0 (and, for a node open at a level, not a NaN: no result yet), and its
// alphas that are not 0 and lie in [-1, 1], named after their variables. Each line begins with 2 (level + 1) dashes, 18 from level 8
// on and for negative levels. The names of main mechanisms and mechanisms are looked up in the configuration
// database, those of sections in the project database. Write statuses are not examined.
void printFailureItem(int unit, const io::allData& data, const io::failureItem& node, int level);

// The integer right-justified in exactly 10 characters (asterisks when it does not fit).
std::string formatInteger(int value);

} // namespace combination
