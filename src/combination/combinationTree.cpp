#include "combination/combinationTree.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "feedback/feedback.h"
#include "io/databaseOperations.h"
#include "platform/textFormat.h"

namespace combination {

namespace {

std::string row(const io::failureItem& node) { return "BetaResults row " + std::to_string(node.betaId); }

std::string result(const io::failureItem& node) { return "stored result " + std::to_string(node.betaId); }

std::string value(std::string_view column, int id) { return std::string(column) + " " + std::to_string(id); }

// The column through which `child` names `parent`.
std::string_view linkColumn(const io::failureItem& child, const io::failureItem& parent) {
  return child.parentBetaId == parent.betaId ? "ParentBetaResultId" : "SecondParentBetaResultId";
}

// Why `child` does not fit under `parent`, which combines over `level`; "" when it fits. A child
// is one place of that level and stands below it: it is not open there or above, and it lies
// where its parent lies at every level above (a 0 there is a place too: layer 0) and at every
// level its parent names below it. Below its parent's level a 0 or -1 of the parent names
// nothing, and a route is a label of the node, not a place.
std::string misfit(const io::failureItem& parent, const treeLevel& level, const io::failureItem& child) {
  const std::string head = row(child) + ": ";
  const std::string under = " does not fit " + result(parent) + " (its " + std::string(linkColumn(child, parent)) +
                            "), which combines over the " + std::string(level.members);
  for (const treeLevel& l : treeLevels) {
    const int p = parent.*l.id;
    const int c = child.*l.id;
    if (&l == &level) {
      if (c == openLevel) return head + value(l.column, c) + under + ": a child is one of them";
      continue;
    }
    if (c == openLevel && l.depth < level.depth) {
      return head + value(l.column, c) + under + ": the child combines over the " + std::string(l.members) +
             ", a level above them";
    }
    if (l.route || p == openLevel || c == p) continue;
    // A node built in code (no stored result) names the levels it sets; a 0 names none.
    if (c == 0 && child.betaId <= 0) continue;
    if (l.depth < level.depth || p != 0) return head + value(l.column, c) + under + " of " + value(l.column, p);
  }
  return "";
}

// The levels of a node, each with its column.
std::string levelsText(const io::failureItem& node) {
  std::string text;
  for (const treeLevel& l : treeLevels) text += (text.empty() ? "" : ", ") + value(l.column, node.*l.id);
  return text;
}

bool sameLevels(const io::failureItem& a, const io::failureItem& b) {
  for (const treeLevel& l : treeLevels) {
    if (a.*l.id != b.*l.id) return false;
  }
  return true;
}

// Two children of one node that stand for one place: two design points of one selection (the older
// a stale result of an earlier calculation, which the combination would weigh as another
// alternative) under any node, or two children of one place of the level over which a series
// combines them. "" when there are none.
std::string twoOfOnePlace(const io::failureItem& node, const treeLevel& level) {
  const std::ptrdiff_t n = numberOfChildren(node);
  for (std::ptrdiff_t i = 1; i <= n; ++i) {
    const io::failureItem& a = (*node.children)(i);
    for (std::ptrdiff_t j = i + 1; j <= n; ++j) {
      const io::failureItem& b = (*node.children)(j);
      // Nodes built in code (no stored result) are told apart by themselves, not by their levels.
      const bool inCode = a.betaId <= 0 || b.betaId <= 0;
      if (!inCode && combinedLevel(a) == nullptr && combinedLevel(b) == nullptr && sameLevels(a, b)) {
        return "The stored results " + std::to_string(a.betaId) + " and " + std::to_string(b.betaId) +
               " are two results of section " + std::to_string(a.sectionId) + ", mechanism " +
               std::to_string(a.mechanismId) + ", layer " + std::to_string(a.layerId) + " and alternative " +
               std::to_string(a.alternativeId) + " under stored result " + std::to_string(node.betaId) +
               ": one is stale; calculate the selection again, which replaces it, before combining";
      }
      if (level.combination == levelCombination::largestBeta || a.*level.id != b.*level.id) continue;
      if (inCode && a.*level.id == 0) continue;
      return "BetaResults rows " + std::to_string(a.betaId) + " and " + std::to_string(b.betaId) + ": both have " +
             value(level.column, a.*level.id) + " under " + result(node) + ", which combines over the " +
             std::string(level.members) + ": that one would count twice";
    }
  }
  return "";
}

// The alternatives of `node`'s section that its project's Alternatives lists and no child of the
// node stands for, as the store names them ("2, 3"); "" where there are none, or where no project
// is given or the node is no stored result (a tree built in code). The ids are integers of the
// tree; nothing else enters the query.
std::string alternativesWithoutAResult(const io::failureItem& node, std::string_view projectDatabase) {
  if (projectDatabase.empty() || node.betaId <= 0) return "";
  std::string present;
  for (std::ptrdiff_t i = 1; i <= numberOfChildren(node); ++i) {
    present += (present.empty() ? "" : ", ") + std::to_string((*node.children)(i).alternativeId);
  }
  const std::string query = "SELECT group_concat(AlternativeId, ', ') FROM (SELECT AlternativeId FROM Alternatives "
                            "WHERE SectionId = " + std::to_string(node.sectionId) +
                            (present.empty() ? "" : " AND AlternativeId NOT IN (" + present + ")") +
                            " ORDER BY AlternativeId)";
  std::string missing;
  int status = 0;
  io::selectDataF(projectDatabase, query, missing, status);
  return status == 0 ? missing : "";
}

// The shares of the alternatives a node combines sum to 100 percent; "" when they do. Where they
// fall short because an alternative of the section has no result under the node (its calculation
// gave no result, or there was none), that alternative is named, as a selection without any
// result is.
std::string sharesOff(const io::failureItem& node, std::string_view projectDatabase) {
  double sum = 0.0;
  std::string shares;
  for (std::ptrdiff_t i = 1; i <= numberOfChildren(node); ++i) {
    const io::failureItem& child = (*node.children)(i);
    sum += child.probability;
    shares += std::string(shares.empty() ? "" : "; ") + result(child) + ", alternative " +
              std::to_string(child.alternativeId) + ": " + platform::shortestReal(child.probability);
  }
  if (std::fabs(sum - 100.0) <= shareTolerance) return "";
  const std::string missing = sum < 100.0 ? alternativesWithoutAResult(node, projectDatabase) : "";
  if (!missing.empty()) {
    const bool one = missing.find(',') == std::string::npos;
    return row(node) + ": " + result(node) + " combines over the alternatives of section " +
           std::to_string(node.sectionId) + ", mechanism " + std::to_string(node.mechanismId) + " (" +
           value("AlternativeId", openLevel) + "), and no result lies under it for " +
           (one ? "alternative " : "alternatives ") + missing + " of the section in Alternatives: " +
           (one ? "its calculation gave no result, or none was made, or its result was deleted; calculate it"
                : "their calculations gave no result, or none were made, or their results were deleted; calculate "
                  "them") +
           ", with a result, before combining (the shares of the alternatives with a result sum to " +
           platform::shortestReal(sum) + " percent: " + shares + ")";
  }
  return row(node) + ": the shares of the alternatives it combines sum to " + platform::shortestReal(sum) +
         " percent (" + shares + "), not to 100 within " + platform::shortestReal(shareTolerance) +
         "; a share is the Percentage of the alternative of its section in Alternatives, 100 where the section "
         "lists none";
}

// The depth of the levels at which a node stands for one section's mechanism: its layers and its
// alternatives.
constexpr int elementDepth = 4;

// The refusal of the tree: a fatal error, which returns only where one is expected.
bool refuse(const std::string& why) {
  feedback::fatalErrorTxt(why);
  return false;
}

// A design point as the check tells them apart: by its stored result, or, in a tree built in code
// whose nodes hold none, by itself.
using pointKey = std::pair<int, std::uintptr_t>;

pointKey keyOf(const io::failureItem& node) {
  if (node.betaId > 0) return {node.betaId, 0};
  return {0, reinterpret_cast<std::uintptr_t>(&node)};
}

std::string pointText(const pointKey& key) {
  if (key.first > 0) return "BetaResults row " + std::to_string(key.first) + ": stored result " + std::to_string(key.first);
  return "A design point built in code (no stored result)";
}

// The routes of a node that takes the largest beta of its children hold the same design points:
// the largest beta of routes over fewer results would leave results out. "" when they do.
std::string routesDiffer(const io::failureItem& node, const std::vector<std::vector<pointKey>>& below) {
  // Design points built in code are told apart by themselves: routes over copies of one cannot be
  // compared; the routes of a tree built in code are the caller's.
  for (const std::vector<pointKey>& points : below) {
    for (const pointKey& key : points) {
      if (key.first <= 0) return "";
    }
  }
  std::set<pointKey> all;
  for (const std::vector<pointKey>& points : below) all.insert(points.begin(), points.end());
  bool differ = false;
  for (const std::vector<pointKey>& points : below) differ = differ || points.size() != all.size();
  if (!differ) return "";
  std::string held;
  for (std::size_t k = 0; k < below.size(); ++k) {
    held += std::string(held.empty() ? "" : ", ") + result((*node.children)(static_cast<std::ptrdiff_t>(k) + 1)) +
            " " + std::to_string(below[k].size());
  }
  return row(node) + ": the routes of which it takes the largest beta do not hold the same design points (" + held +
         " of the " + std::to_string(all.size()) + " under it): a route over fewer would leave results out";
}

// Checks the children of `node`, and their subtrees depth first; leaves out a child that combines
// over a level and has no result under it. `points` receives the design points of the subtree,
// sorted and each once. False once the tree is refused.
bool checkSubtree(io::failureItem& node, std::vector<pointKey>& points, std::set<int>& leftOut,
                  std::string_view projectDatabase) {
  points.clear();
  const std::ptrdiff_t n = numberOfChildren(node);
  const treeLevel* level = combinedLevel(node);
  if (level == nullptr) {
    if (n == 0) {
      points.push_back(keyOf(node));
      return true;
    }
    const io::failureItem& child = (*node.children)(1);
    return refuse(row(child) + ": " + value(linkColumn(child, node), node.betaId) + " names a design point: " +
                  result(node) + " is open at none of its levels (" + levelsText(node) +
                  "), so nothing under it enters a result");
  }
  // The children as they stand: each a place of the node's level, and no place twice.
  for (std::ptrdiff_t i = 1; i <= n; ++i) {
    if (std::string why = misfit(node, *level, (*node.children)(i)); !why.empty()) return refuse(why);
  }
  if (std::string why = twoOfOnePlace(node, *level); !why.empty()) return refuse(why);
  // Their subtrees; a child left without a result is left out.
  std::vector<io::failureItem> kept;
  std::vector<std::vector<pointKey>> below;  // the design points under each kept child
  for (std::ptrdiff_t i = 1; i <= n; ++i) {
    io::failureItem& child = (*node.children)(i);
    std::vector<pointKey> under;
    if (!checkSubtree(child, under, leftOut, projectDatabase)) return false;
    if (under.empty()) {
      // Said once per stored result, which the tree holds once per route to it.
      const treeLevel* open = combinedLevel(child);
      // A stored node of one section's mechanism (open at its layers or alternatives) stands for a
      // calculated element: without a design point under it, the element's calculation gave no
      // result (which stores the element's nodes without one), or its result was deleted. Left
      // out, the combination would be safer than the project, so it is refused by name.
      if (child.betaId > 0 && open->depth >= elementDepth) {
        return refuse(row(child) + ": stored result " + std::to_string(child.betaId) + " combines over the " +
                      std::string(open->members) + " of section " + std::to_string(child.sectionId) +
                      ", mechanism " + std::to_string(child.mechanismId) + " (" + value(open->column, openLevel) +
                      "), and no result lies under it: the selection's calculation gave no result, or its result was "
                      "deleted; calculate it, with a result, before combining");
      }
      if (leftOut.insert(child.betaId).second) {
        feedback::warningMessageTxt("Stored result " + std::to_string(child.betaId) + " (" + row(child) +
                                    ") combines over the " + std::string(open->members) + " (" +
                                    value(open->column, openLevel) +
                                    "), and no result lies under it: it is left out of the combination");
      }
      continue;
    }
    kept.push_back(std::move(child));
    below.push_back(std::move(under));
  }
  node.nrChildren = static_cast<int>(kept.size());
  node.children = platform::Array<io::failureItem>(std::move(kept));
  if (level->combination == levelCombination::alternatives && numberOfChildren(node) > 0) {
    if (std::string why = sharesOff(node, projectDatabase); !why.empty()) return refuse(why);
  }
  if (level->combination == levelCombination::largestBeta) {
    if (std::string why = routesDiffer(node, below); !why.empty()) return refuse(why);
  }
  // A series counts every design point once: the design points under one child lie under no other.
  std::map<pointKey, std::ptrdiff_t> childOf;
  for (std::size_t k = 0; k < below.size(); ++k) {
    const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(k) + 1;
    for (const pointKey& id : below[k]) {
      const auto [at, added] = childOf.emplace(id, i);
      if (added || level->combination == levelCombination::largestBeta) continue;
      return refuse(pointText(id) + " lies under both " + result((*node.children)(at->second)) + " and " +
                    result((*node.children)(i)) +
                    ", which " + result(node) + " combines over the " + std::string(level->members) +
                    ": it would count twice");
    }
  }
  for (const auto& entry : childOf) points.push_back(entry.first);
  return true;
}

} // namespace

const treeLevel* combinedLevel(const io::failureItem& node) {
  for (const treeLevel& level : treeLevels) {
    if (node.*level.id == openLevel) return &level;
  }
  return nullptr;
}

std::ptrdiff_t numberOfChildren(const io::failureItem& node) {
  return node.children ? std::min<std::ptrdiff_t>(node.nrChildren, node.children->size()) : 0;
}

bool checkStoredResultTree(io::failureItem& root, std::string_view projectDatabase) {
  std::vector<pointKey> points;
  std::set<int> leftOut;
  if (!checkSubtree(root, points, leftOut, projectDatabase)) return false;
  const treeLevel* level = combinedLevel(root);
  if (level != nullptr && numberOfChildren(root) == 0) {
    feedback::warningMessageTxt("Stored result " + std::to_string(root.betaId) + " (" + row(root) +
                                "), the root, combines over the " + std::string(level->members) + " (" +
                                value(level->column, openLevel) +
                                "), and no result lies under it: nothing is combined or stored");
    return false;
  }
  return true;
}

} // namespace combination
