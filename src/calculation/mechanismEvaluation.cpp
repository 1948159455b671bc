/*
 * Builds one design point, a beta with its alphas, out of the design points of several
 * submechanisms. Fault-tree branches are first resolved to 1-based positions, which later serve as
 * indices into the arrays of computed results. The needed submechanisms then run one by one, and
 * the trees combine their points in list order, so a tree can build on an earlier one. NaN stands
 * for "no result" and passes up through the trees. Level, submechanism index and id are set in the
 * shared data record before the computation that depends on them. The code also copes with fatal
 * errors that return to it.
 */
#include "calculation/mechanismEvaluation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "calculation/hydraulicLimitStates.h"
#include "calculation/pluginLimitState.h"
#include "calculation/qvariantLimitStates.h"
#include "calculation/submechanismComputation.h"
#include "feedback/feedback.h"
#include "io/valueLists.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/combineElements.h"
#include "reports/computationLog.h"

namespace calculation {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr int kindFaultTree = 5;

// The mechanism each submechanism id belongs to; 0: not checked; -1: not a known id.
int expectedMechanism(int id) {
  // First match wins and the mechanism number is often not the id: submechanism 6 gives 1,
  // submechanism 404 gives 105.
  if (id == 1 || id == 6) return 1;
  if (id == 2) return 2;
  if (id >= 3 && id <= 5) return 3;
  if (id == 11 || (id >= 13 && id <= 16)) return 11;
  if (id == 33) return 33;
  if (id >= 101 && id <= 103) return 101;
  // 205 counts here but 204 does not, so the range cannot be widened to 201-205: 204 would then
  // cause a warning under every mechanism except 102.
  if ((id >= 201 && id <= 203) || id == 205) return 102;
  if (id == 301 || id == 302) return 103;
  if (id >= 401 && id <= 403) return 104;
  if (id >= 404 && id <= 407) return 105;
  if (id == 408 || id == 409) return 106;
  if (id >= 410 && id <= 415) return 107;
  if (id >= 421 && id <= 423) return 110;
  if (id >= 424 && id <= 427) return 111;
  if (id >= 430 && id <= 435) return 112;
  // These ids must be listed although they are not compared: falling through to -1 would turn them
  // into a fatal error in checkSubmechanismOfMechanism.
  if (id == 204 || id == 206 || id == 207 || (id >= 311 && id <= 314) || id == 501) return 0;
  return -1;
}

bool pluginOnlyId(int id) {
  // Decides only which fatal message limitStateFunctionOf gives when no library is loaded. It does
  // not hold every id without a built-in function: 201 or 301 gets the "not implemented yet" text.
  return id == 102 || (id >= 205 && id <= 207) || (id >= 311 && id <= 314) || (id >= 421 && id <= 427) ||
         (id >= 430 && id <= 435) || id == 501;
}

// Position of the element `entry` points at in `list`; 0 when it points at none of them.
template <class T>
int positionIn(const platform::Array<T>& list, const T* entry) {
  for (int p = 1; p <= list.size(); ++p) {
    // Compares addresses, not ids, so a null pointer or a pointer to a copy outside the list gives
    // 0.
    if (&list(p) == entry) return p;
  }
  return 0;
}

// One branch of a fault tree, resolved to a position: a submechanism's (first with its id) or an
// earlier fault tree's.
struct branchPosition {
  bool isSubmechanism = true;
  int position = 0;  // 0: not resolved
};

// Resolves branch b of fault tree f; a fatal error and a position of 0 when the branch names
// nothing of the calculation or a fault tree that does not come before f.
branchPosition resolveBranch(const io::allData& data, int f, int b) {
  const io::faultTree& tree = data.faultTrees(f);
  // Any b other than 1 is taken as the second branch.
  const bool isSubmechanism = b == 1 ? tree.branch1IsSubmechanism : tree.branch2IsSubmechanism;
  const std::string where = "Fault tree " + std::to_string(f) + " branch " + std::to_string(b);
  if (isSubmechanism) {
    const io::submechanism* named = b == 1 ? tree.branch1Submechanism : tree.branch2Submechanism;
    // The membership test comes before the pointer is dereferenced, so a null pointer ends here
    // and its id is not read.
    if (positionIn(data.submechanisms, named) == 0) {
      feedback::fatalErrorTxt(where + " names no submechanism");
      return {true, 0};
    }
    // The position is looked up by id, so with duplicate ids it can differ from the element the
    // pointer designates.
    return {true, io::getSubMechanismIndexOnId(data, named->subMechanismId)};
  }
  const io::faultTree* named = b == 1 ? tree.branch1FaultTree : tree.branch2FaultTree;
  if (positionIn(data.faultTrees, named) == 0) {
    feedback::fatalErrorTxt(where + " names no fault tree");
    return {false, 0};
  }
  const int p = io::getFaultTreeIndexOnId(data, named->faultTreeId);
  // Trees are combined in list order, so only earlier ones have a point to offer. Tree 2 may take
  // tree 1, but not itself or tree 3; this also rules out cycles.
  if (p < 1 || p >= f) {
    feedback::fatalErrorTxt(where + " refers to fault tree " + std::to_string(p) + ", which does not come before it");
    return {false, 0};
  }
  return {false, p};
}

void setNotANumber(double& beta, probabilistic::RealVector alphas) {
  // Clears the whole vector, including entries beyond the variables of the computation.
  beta = notANumber;
  for (std::ptrdiff_t i = 1; i <= alphas.size(); ++i) alphas(i) = 0.0;
}

} // namespace

void compareSubmechanismMechanism(int submechanismId, int mechanism, int expected) {
  if (mechanism == expected) return;
  // For example 33 becomes " 33" and is then padded to five characters; the trailing blanks
  // separate it from the next word, which is why the literals below start without a space.
  const auto field = [](int value) { return platform::padTo(platform::formatI(value, 3), 5); };
  feedback::warningMessageTxt(platform::padTo("Submechanism " + field(submechanismId) + "is not part of mechanism " +
                                                  field(mechanism) + "but of " + field(expected),
                                              80));
}

void checkSubmechanismOfMechanism(int submechanismId, const io::allData& data) {
  const int expected = expectedMechanism(submechanismId);
  if (expected < 0) {
    feedback::fatalErrorInt("Submechanism not implemented yet", submechanismId);
    return;
  }
  // An expected mechanism of 0 passes without a message.
  if (expected > 0) compareSubmechanismMechanism(submechanismId, data.mechanismId, expected);
}

probabilistic::ZFunction limitStateFunctionOf(const io::allData& data, int submechanismIndex) {
  const io::submechanism& entry = data.submechanisms(submechanismIndex);
  // A loaded library takes precedence over the id, so even id 1 runs through the plug-in when it
  // has one. The handle is tested, not the z-function address; zFuncPlugin itself reports a
  // missing address.
  if (entry.libraryHandle != nullptr) return zFuncPlugin;
  const int id = entry.subMechanismId;
  if (id == 1 || id == 6) return zFuncWaterLevel;
  if (id == 2) return zFuncDifference;
  if (id == 3) return zFuncQvariantWaterLevel;
  if (id == 4) return zFuncQvariantWaveParameters;
  if (id == 5) return zFuncQvariant;
  if (id == 11 || (id >= 13 && id <= 16)) return zFuncWaveConditions;
  if (id == 33) return zFuncSlowStochast;
  if (pluginOnlyId(id)) {
    feedback::fatalErrorInt("This should be a plugin failure mechanism, but is not configured as one", id);
  } else {
    feedback::fatalErrorInt("Submechanism not implemented yet", id);
  }
  return nullptr;
}

void calculateMechanismForWindDirection(io::allData& data, double& beta, probabilistic::RealVector alphas) {
  const int nVar = data.nrStrengthVariables + data.nrLoadVariables;
  const int nSub = static_cast<int>(data.submechanisms.size());
  const int nTrees = static_cast<int>(data.faultTrees.size());
  reports::clearOutputVariableNames();
  // Set before the checks so that every early return below leaves a defined "no result".
  setNotANumber(beta, alphas);
  // A longer vector is accepted; its entries past nVar keep the 0 just written.
  if (alphas.size() < nVar) {
    feedback::fatalErrorInt("Design point shorter than the variables of the computation:", nVar);
    return;
  }
  if (nSub == 0) {
    feedback::fatalErrorTxt("Mechanism has no submechanisms");
    return;
  }
  // With a single submechanism the trees are not used at all, so their absence matters only here.
  if (nSub > 1 && nTrees == 0) {
    feedback::fatalErrorTxt("Mechanism with several submechanisms has no fault tree");
    return;
  }

  // The branches of every fault tree, resolved before anything is computed.
  std::vector<std::array<branchPosition, 2>> branches(static_cast<std::size_t>(nTrees));
  // A false entry keeps that tree from being combined, and its beta then stays NaN.
  std::vector<bool> treeValid(static_cast<std::size_t>(nTrees), true);
  if (nSub > 1) {
    for (int f = 1; f <= nTrees; ++f) {
      for (int b = 1; b <= 2; ++b) {
        branchPosition& branch = branches[static_cast<std::size_t>(f - 1)][static_cast<std::size_t>(b - 1)];
        branch = resolveBranch(data, f, b);
        if (branch.position == 0) treeValid[static_cast<std::size_t>(f - 1)] = false;
      }
    }
    // The last tree is the mechanism's; one before it that no later tree takes as a branch would be
    // computed and left out (a copy of a tree under a later id takes the top's place). Asked once
    // every branch resolves.
    const bool allResolved = std::find(treeValid.begin(), treeValid.end(), false) == treeValid.end();
    // Only later trees are searched, since a branch must refer to an earlier one. With three trees
    // where tree 3 takes tree 1 and a submechanism, tree 2 is reported.
    for (int f = 1; allResolved && f < nTrees; ++f) {
      bool named = false;
      for (int g = f + 1; g <= nTrees && !named; ++g) {
        for (const branchPosition& branch : branches[static_cast<std::size_t>(g - 1)]) {
          named = named || (!branch.isSubmechanism && branch.position == f);
        }
      }
      if (named) continue;
      feedback::fatalErrorTxt("Fault tree " + std::to_string(f) + " (id " + std::to_string(data.faultTrees(f).faultTreeId) +
                              ") is a branch of no later fault tree and not the mechanism's, the last (id " +
                              std::to_string(data.faultTrees(nTrees).faultTreeId) +
                              "): its combination would be left out");
      // No result for the mechanism, so that nothing is written.
      treeValid.back() = false;
    }
  }

  // 2. Selection.
  std::vector<bool> selected(static_cast<std::size_t>(nSub), nSub == 1 || data.evaluateAllSubmechanisms);
  // Branches of a tree marked invalid still select the submechanisms they resolved to. Position 0
  // must be skipped, as it would index before the first element.
  for (const auto& pair : branches) {
    for (const branchPosition& branch : pair) {
      if (branch.isSubmechanism && branch.position > 0) selected[static_cast<std::size_t>(branch.position - 1)] = true;
    }
  }

  // 3. The submechanisms' design points, one column each.
  const int level = data.currentEvaluation;
  // Submechanisms sit one level below the trees that combine them. Entered at level 1, trees use 2
  // and submechanisms 3; a lone submechanism uses 2.
  const int submechanismLevel = nSub == 1 ? level + 1 : level + 2;
  std::vector<double> submechanismBetas(static_cast<std::size_t>(nSub), notANumber);
  // Columns of submechanisms that are not computed stay 0, matching their NaN beta.
  platform::Matrix<double> submechanismAlphas(nVar, nSub, 0.0);
  // One vector is passed to all submechanisms in turn and is not reset here between them.
  platform::Array<double> xValues(nVar, 0.0);
  for (int k = 1; k <= nSub; ++k) {
    if (!selected[static_cast<std::size_t>(k - 1)]) continue;
    const io::submechanism& entry = data.submechanisms(k);
    // Only the level is put back at the end; index and id keep the values of the last submechanism
    // handled.
    data.currentEvaluation = submechanismLevel;
    data.currentSubmechanismIndex = k;
    data.currentSubmechanismId = entry.subMechanismId;
    checkSubmechanismOfMechanism(entry.subMechanismId, data);
    const probabilistic::ZFunction zFunction = limitStateFunctionOf(data, k);
    // The mechanism check above does not stop the computation; only a missing function does,
    // leaving this column without a result while the loop goes on.
    if (zFunction == nullptr) continue;
    calculateSubmechanism(data, zFunction, submechanismBetas[static_cast<std::size_t>(k - 1)],
                          probabilistic::columnView(submechanismAlphas, k), xValues, k);
  }

  // 4. One submechanism.
  const auto copyPoint = [&](double pointBeta, probabilistic::ConstRealVector pointAlphas) {
    beta = pointBeta;
    for (int i = 1; i <= nVar; ++i) alphas(i) = pointAlphas(i);
  };
  if (nSub == 1) {
    data.currentEvaluation = level;
    copyPoint(submechanismBetas[0], probabilistic::columnView(submechanismAlphas, 1));
    return;
  }

  // 5. The fault trees in list order.
  std::vector<double> treeBetas(static_cast<std::size_t>(nTrees), notANumber);
  platform::Matrix<double> treeAlphas(nVar, nTrees, 0.0);
  // A correlation of 1 for every variable makes both branches share the same realisation of it.
  const platform::Array<double> correlation(nVar, 1.0);
  const platform::Array<double> durations = currentBlockDurations(data, nVar);
  for (int f = 1; f <= nTrees; ++f) {
    data.currentEvaluation = level + 1;
    const auto point = [&](const branchPosition& branch, double& pointBeta) {
      // Positions are 1-based and the vectors 0-based. The alphas come back as views, not copies;
      // since a tree branch lies before f, the column written for f is not one being read.
      pointBeta = branch.isSubmechanism ? submechanismBetas[static_cast<std::size_t>(branch.position - 1)]
                                        : treeBetas[static_cast<std::size_t>(branch.position - 1)];
      return branch.isSubmechanism ? probabilistic::columnView(std::as_const(submechanismAlphas), branch.position)
                                   : probabilistic::columnView(std::as_const(treeAlphas), branch.position);
    };
    double& treeBeta = treeBetas[static_cast<std::size_t>(f - 1)];
    const probabilistic::RealVector treeAlpha = probabilistic::columnView(treeAlphas, f);
    // Guards the index arithmetic in the lambda above, which needs positions of at least 1.
    if (treeValid[static_cast<std::size_t>(f - 1)]) {
      const auto& pair = branches[static_cast<std::size_t>(f - 1)];
      double beta1 = 0.0, beta2 = 0.0;
      const probabilistic::ConstRealVector alpha1 = point(pair[0], beta1);
      const probabilistic::ConstRealVector alpha2 = point(pair[1], beta2);
      // One missing branch is enough to leave the tree without a point, for OR as well as AND.
      if (!std::isnan(beta1) && !std::isnan(beta2)) {
        const io::faultTree& tree = data.faultTrees(f);
        probabilistic::combineTwoElementsPartialCorrelation(
            beta1, alpha1, beta2, alpha2, correlation, treeBeta, treeAlpha,
            tree.isAnd ? probabilistic::combinationAnd : probabilistic::combinationOr);
        reports::writeDesignPoint("Fault tree combination" + platform::formatI(f, 3), level + 1, kindFaultTree, 0,
                                  data.currentWindDirection, data.currentClosingSituation, treeBeta,
                                  std::span<const double>(treeAlpha.data(), static_cast<std::size_t>(nVar)),
                                  durations.values());
      }
    }
    // Copied for each tree, so the last one decides: if it has no point the mechanism's beta is
    // NaN, even when earlier trees succeeded.
    copyPoint(treeBeta, treeAlpha);
  }
  data.currentEvaluation = level;
}

} // namespace calculation
