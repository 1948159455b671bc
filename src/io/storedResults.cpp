/*
 * Turns the flat list of stored results into a tree under a given node. Each node is filled from
 * its record, gets its alphas through the native library, and then takes the records that name it
 * as parent as children, by recursion. The whole list is scanned again for each node, and the ids
 * from the root down to the current node are kept to stop cycles.
 */
#include "io/storedResults.h"

#include <algorithm>
#include <vector>

#include "feedback/feedback.h"
#include "io/databaseBinding.h"
#include "io/libraryRecords.h"

namespace io {
namespace {

struct treeBuilder {
  decltype(&nativeIoGetData) getData = nullptr;
  decltype(&nativeIoFreeData) freeData = nullptr;
  const platform::Array<storedResult>& records;
  int nrRecords = 0;
  int nrAlphas = 0;
  std::string_view projectDatabase;
  std::vector<int> path;  // the betaIds of the node being built and of its ancestors

  void readAlphas(failureItem& node, const storedResult& record) const {
    // Sized and zeroed before the read, so the early return below still leaves nrAlphas zeros. A
    // negative count gives an empty array.
    node.alpha = platform::Array<double>(std::max(nrAlphas, 0), 0.0);
    libraryRecord set(freeData);
    const nativeIoInt table = NATIVEIO_TABLE_NUMBER_SETS;
    const nativeIoInt key = record.alphaSetId;
    int status = 0;
    getData(&table, &key, set.address(), &status);
    evaluateErrorCode(projectDatabase, "", "", status);
    if (status != 0 || !set) return;
    for (int i = 1; i <= nrAlphas; ++i) (*node.alpha)(i) = set.number(i);
  }

  bool onPath(int betaId) const { return std::find(path.begin(), path.end(), betaId) != path.end(); }

  void build(failureItem& node, const storedResult& record) {
    node.betaId = record.betaId;
    node.parentBetaId = record.parentBetaId;
    node.secondParentBetaId = record.secondParentBetaId;
    node.ringCombinationMethod = record.ringCombinationMethod;
    node.presentationSectionId = record.presentationSectionId;
    node.mainMechanismId = record.mainMechanismId;
    node.mainMechanismCombinationMethod = record.mainMechanismCombinationMethod;
    node.sectionId = record.sectionId;
    node.mechanismId = record.mechanismId;
    node.alternativeId = record.alternativeId;
    node.layerId = record.layerId;
    node.probability = record.probability;
    node.beta = record.beta;
    node.nrAlphas = nrAlphas;
    readAlphas(node, record);

    // The children are found by betaId, so a child with the betaId of the node or of one of its
    // ancestors would bring the same children again, without end.
    path.push_back(node.betaId);
    // Pointers into records, which must stay unchanged during the build. Children are gathered
    // first because their number sizes the node's array.
    std::vector<const storedResult*> children;
    for (int k = 1; k <= nrRecords; ++k) {
      const storedResult& candidate = records(k);
      if (!isChildOfBeta(node.betaId, candidate)) continue;
      // A record with betaId 5 and parent 5 ends here: 5 is already on the path when its own
      // record is tested.
      if (onPath(candidate.betaId)) {
        feedback::fatalErrorInt("Stored results form a cycle at result id", candidate.betaId);
        continue;
      }
      children.push_back(&candidate);
    }
    node.nrChildren = static_cast<int>(children.size());
    node.children = platform::Array<failureItem>(node.nrChildren);
    for (int c = 1; c <= node.nrChildren; ++c) build((*node.children)(c), *children[static_cast<std::size_t>(c - 1)]);
    // Once its subtree is done the id leaves the path, so a record with two parents can be built
    // again in the other branch without being taken for a cycle.
    path.pop_back();
  }
};

} // namespace

bool isChildOfBeta(int id, const storedResult& record) {
  // A parent id of 0 does match id 0; the test for greater than 0 guards the second parent alone.
  return id == record.parentBetaId || (id == record.secondParentBetaId && record.secondParentBetaId > 0);
}

void assignBeta(failureItem& node, const storedResult& record, int nrRecords, const platform::Array<storedResult>& records,
                int nrAlphas, std::string_view projectDatabase) {
  auto getData = databaseExport<decltype(&nativeIoGetData)>("_GetData");
  auto freeData = databaseExport<decltype(&nativeIoFreeData)>("_FreeData");
  if (getData == nullptr || freeData == nullptr) return;
  // Keeps records(k) within the array: a count of 12 for 10 records becomes 10, a negative count
  // 0.
  const int n = static_cast<int>(std::clamp<std::ptrdiff_t>(nrRecords, 0, records.size()));
  treeBuilder builder{getData, freeData, records, n, nrAlphas, projectDatabase, {}};
  builder.build(node, record);
}

} // namespace io
