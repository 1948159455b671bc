#pragma once
// A node of the combination tree of stored results: the results of earlier calculations (beta
// with its alphas) are combined level by level, from the leaves up. The tree is read from the
// project database or built in code by the combination tests; the root of one calculation is
// allData's combinationRoot.
//
// A node owns its alpha and children arrays: freeing (or overwriting) a node frees its whole
// subtree. Both arrays are absent in a default node; a node may also hold them allocated with no
// element, which is not the same.

#include <optional>

#include "platform/indexedArray.h"

namespace io {

struct failureItem {
  int betaId = 0;               // id of the stored result the node was read from
  int parentBetaId = 0;         // id of the parent stored result
  int secondParentBetaId = 0;   // a second parent; counts only when greater than 0
  // The eight levels, in this order. -1 marks an open level: the level over which the node's
  // children are combined; 0 where a level does not apply; any other value identifies the node.
  int ringCombinationMethod = 0;
  int presentationSectionId = 0;
  int mainMechanismId = 0;
  int mainMechanismCombinationMethod = 0;
  int sectionId = 0;
  int mechanismId = 0;
  int alternativeId = 0;
  int layerId = 0;
  int nrAlphas = 0;
  double probability = 0.0;     // percentage; the weight of an alternative
  double beta = 0.0;
  // One per strength-variable id (1 .. highest), then one per load-variable id (1 .. highest).
  std::optional<platform::Array<double>> alpha;
  int nrChildren = 0;
  std::optional<platform::Array<failureItem>> children;
};

} // namespace io
