#pragma once
// Stored results and the combination tree. Results of earlier calculations (a beta with its
// alphas) are stored in the project database as a tree: every stored result names its parent,
// and may name a second parent. A combination run over stored results (section id below 1) reads
// them back as table 33 and builds the tree of failureItem nodes under allData's combinationRoot.

#include <string_view>

#include "io/failureItem.h"
#include "platform/indexedArray.h"

namespace io {

// One record of table 33, as delivered. It holds the layer before the alternative; the node holds
// the alternative before the layer.
struct storedResult {
  int betaId = 0;
  int parentBetaId = 0;
  int secondParentBetaId = 0;        // counts only when greater than 0
  int ringCombinationMethod = 0;
  int presentationSectionId = 0;
  int mainMechanismId = 0;
  int mainMechanismCombinationMethod = 0;
  int sectionId = 0;
  int mechanismId = 0;
  int layerId = 0;
  int alternativeId = 0;
  int alphaSetId = 0;                // key of the table-32 set that holds the alphas
  double probability = 0.0;          // percentage
  double beta = 0.0;
};

// True when `id` is the record's parent, or its second parent and that is greater than 0.
bool isChildOfBeta(int id, const storedResult& record);

// Fills `node` (whose arrays are not allocated yet) from `record` and builds its subtree from
// records(1 .. nrRecords), depth first:
//   1. the ids, the eight level ids (the record's layer into layerId, its alternative into
//      alternativeId), probability and beta are copied;
//   2. nrAlphas := the argument (the highest strength-variable id plus the highest load-variable
//      id of the calculation) and alpha(i) := number i of the table-32 set under the record's alpha
//      key; a failed read of the set is the fatal error of evaluateErrorCode (with the project
//      database and two empty names) and leaves the alphas 0;
//   3. the children are the records of which the node's betaId is a parent (isChildOfBeta), in
//      record order, the node's own record tested too; each is filled the same way. A record with
//      two parents is built into both subtrees, as two copies.
// A record that would become its own ancestor (the stored results hold a cycle) is the fatal error
// "Stored results form a cycle at result id" with its id and is not built again: without the
// guard the tree would grow without end.
// Looks up _GetData and _FreeData; the library must hold the stored results of a reading.
void assignBeta(failureItem& node, const storedResult& record, int nrRecords, const platform::Array<storedResult>& records,
                int nrAlphas, std::string_view projectDatabase);

} // namespace io
