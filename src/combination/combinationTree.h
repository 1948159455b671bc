#pragma once
// The shape of a combination tree (io/failureItem.h): its eight levels, in the order in which the
// combination examines them, and the check that a tree read from the stored results has the shape
// its combination takes for granted.
//
// A node combines its children over its first open level (-1) in the examination order. The
// levels stand in a hierarchy: ring, then presentation section and main mechanism (two routes to
// the same places, taken in either order), the main-mechanism combination method, section and
// mechanism (again two routes), layer, alternative. The two combination methods name the route a
// node lies on; a node that combines over one of them takes the largest beta of its children, the
// routes, which may hold the same results. Every other level is a series (OR): each result below
// it counts once.

#include <cstddef>
#include <string_view>

#include "io/failureItem.h"

namespace combination {

inline constexpr int openLevel = -1;  // a level id of -1: the node combines its children over that level

// How a node combines its children over the level.
enum class levelCombination { largestBeta, correlationAlongPlaces, fullCorrelation, alternatives };

struct treeLevel {
  int io::failureItem::*id;
  levelCombination combination;
  int depth;                 // in the hierarchy, from the ring (0) down to the alternative (5)
  bool route;                // a combination method: the route a node lies on, not a place
  std::string_view column;   // the column of the stored results (BetaResults)
  std::string_view members;  // what a node that is open at the level combines, for messages
};

// The examination order.
inline constexpr treeLevel treeLevels[] = {
    {&io::failureItem::ringCombinationMethod, levelCombination::largestBeta, 0, true, "RingCombinationMethod",
     "routes of the ring"},
    {&io::failureItem::presentationSectionId, levelCombination::correlationAlongPlaces, 1, false,
     "PresentationSectionId", "presentation sections"},
    {&io::failureItem::mainMechanismId, levelCombination::correlationAlongPlaces, 1, false, "MainMechanismId",
     "main mechanisms"},
    {&io::failureItem::mainMechanismCombinationMethod, levelCombination::largestBeta, 2, true,
     "MainMechanismCombinationMethod", "routes of the main mechanism"},
    {&io::failureItem::sectionId, levelCombination::correlationAlongPlaces, 3, false, "SectionId", "sections"},
    {&io::failureItem::mechanismId, levelCombination::fullCorrelation, 3, false, "MechanismId", "mechanisms"},
    {&io::failureItem::layerId, levelCombination::fullCorrelation, 4, false, "LayerId", "layers"},
    {&io::failureItem::alternativeId, levelCombination::alternatives, 5, false, "AlternativeId", "alternatives"},
};

// The level a node combines its children over: its first open level in the examination order;
// null for a node without one (a design point).
const treeLevel* combinedLevel(const io::failureItem& node);

// The children a node holds: nrChildren, at most the size of its array.
std::ptrdiff_t numberOfChildren(const io::failureItem& node);

// The shares of a section's alternatives must sum to 100 percent within this (as the wind
// directions' probabilities must sum to 1 within 0.01).
constexpr double shareTolerance = 1.0;

// Holds the tree of the stored results under `root` to the shape its combination takes for
// granted, whole, before anything of it is combined. Refused, each by a fatal error that names the
// stored result (BetaResults row), the column and its value:
//   - a child that does not fit its parent: one that is open at the level its parent combines over,
//     or at a level above it; one whose place differs from its parent's at a level above the one
//     its parent combines over, or at a level its parent names (a layer-1 result under the node of
//     layer 0's alternatives, a result of section 2 under section 1's node); a child of a design
//     point, which combines over nothing;
//   - two children of one node that stand for one place (two results of one section under the node
//     that combines the sections; two design points of one selection, the older a stale result,
//     under any node);
//   - routes of a node that takes their largest beta that do not hold the same design points (the
//     largest beta of a route over fewer would leave results out);
//   - a design point that a node combining over a series reaches through two of its children (one
//     leaf claimed twice): it would count twice;
//   - alternatives whose shares do not sum to 100 percent within shareTolerance; where they fall
//     short because an alternative that the section lists in the Alternatives of `projectDatabase`
//     has no result under the node, the refusal names it, as a selection without any result is
//     named (no project: a tree built in code, the shares alone).
// A node that combines over a level and has no design point under it (its design points deleted)
// holds no result: it is left out of the tree, with a warning that names it; a root so left without
// a result is neither combined nor stored, with a warning. True when the tree is to be combined.
bool checkStoredResultTree(io::failureItem& root, std::string_view projectDatabase = "");

} // namespace combination
