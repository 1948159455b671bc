#include "combination/ringCombination.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>
#include <span>
#include <string>

#include "io/calculationRecord.h"
#include "combination/combinationSupport.h"
#include "combination/combinationTree.h"
#include "combination/windDirectionCombination.h"
#include "feedback/feedback.h"
#include "io/databaseBinding.h"
#include "io/databaseOperations.h"
#include "io/inputPreparation.h"
#include "io/resultsToDatabase.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/indexedArray.h"
#include "platform/paths.h"
#include "platform/textFormat.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/vectorView.h"

namespace combination {

namespace {

// ---- The database routines this module uses --------------------------------------------------
// Kept together: the only places where the combination reaches the databases.

constexpr std::size_t nameLength = 80;  // a name looked up for the report, blank-padded

// The write-back of one combineAll call. Its caller brackets the call with one database
// transaction, so that the stored results change together or not at all: the first failed write
// (reported by the writers; it returns only when a test expects the fatal error) fails the
// transaction, whose end then commits no node. No further node is written after it, and the
// combination goes on in memory alone.
struct WriteBack {
  bool active = false;  // the project database exists and no write has failed
};

std::ptrdiff_t numberOfAlphas(const io::failureItem& node) {
  return node.alpha ? std::min<std::ptrdiff_t>(node.nrAlphas, node.alpha->size()) : 0;
}

// Stores a combined node: its beta under its stored-result id (in and out: a node without one
// gets the id of its new record) with its parent ids and level ids, then its non-zero alphas.
void storeCombinedNode(const io::allData& data, io::failureItem& node, WriteBack& writeBack) {
  if (!writeBack.active) return;
  const std::span<const double> alphas(node.alpha ? node.alpha->data() : nullptr,
                                       static_cast<std::size_t>(numberOfAlphas(node)));
  const int status = io::writeBetaAndAlphas(
      data, node.betaId, node.parentBetaId, node.secondParentBetaId, node.ringCombinationMethod,
      node.presentationSectionId, node.mainMechanismId, node.mainMechanismCombinationMethod, node.mechanismId,
      node.sectionId, node.layerId, node.alternativeId, node.beta, alphas);
  if (status != 0) writeBack.active = false;
}

// The answer of a query for a name, as a text of 80 characters; blanks when there is no row, or
// after a failed query (reported by selectDataF).
std::string nameFromDatabase(const std::string& database, const std::string& query) {
  std::string name;
  int status = 0;
  io::selectDataF(database, query, name, status, static_cast<int>(nameLength));
  return platform::padTo(name, nameLength);
}

// ---- Combination ------------------------------------------------------------------------------

probabilistic::RealVector alphasOf(io::failureItem& node) {
  return node.alpha ? probabilistic::RealVector(*node.alpha) : probabilistic::RealVector();
}

// A node as a message names it: its level ids in the order of its fields, and its stored result.
std::string nodeName(const io::failureItem& node) {
  std::string levels;
  for (int id : {node.ringCombinationMethod, node.presentationSectionId, node.mainMechanismId,
                 node.mainMechanismCombinationMethod, node.sectionId, node.mechanismId, node.alternativeId,
                 node.layerId}) {
    levels += (levels.empty() ? "" : " ") + std::to_string(id);
  }
  return "combination-tree node (levels " + levels + ", stored result " + std::to_string(node.betaId) + ")";
}

void combineChildren(io::failureItem& node, const io::allData& data, levelCombination combination) {
  const std::ptrdiff_t nc = numberOfChildren(node);
  const std::ptrdiff_t n = numberOfVariables(data);
  // The node's alphas receive the combination entry by entry, and a single child or the selected
  // one is copied into all of them: an array longer than the variables would be filled from past
  // the children's alphas. Only a tree built in code can hold one; it is refused, uncombined.
  if (node.alpha && node.alpha->size() > n) {
    feedback::fatalErrorTxt("The " + nodeName(node) + " holds " + std::to_string(node.alpha->size()) +
                            " alphas, more than the " + std::to_string(n) + " variables of the calculation");
    return;
  }
  platform::Array<double> betas(nc, 0.0), percentages(nc, 0.0);
  platform::Matrix<double> alphas(nc, n, 0.0);
  for (std::ptrdiff_t i = 1; i <= nc; ++i) {
    const io::failureItem& child = (*node.children)(i);
    betas(i) = child.beta;
    percentages(i) = child.probability;
    const std::ptrdiff_t k = child.alpha ? std::min<std::ptrdiff_t>(child.nrAlphas, child.alpha->size()) : 0;
    if (k > n) {
      feedback::fatalErrorInt("A node of the combination tree holds more alphas than the calculation has variables:",
                              static_cast<int>(k));
    }
    for (std::ptrdiff_t j = 1; j <= std::min(k, n); ++j) alphas(i, j) = (*child.alpha)(j);
  }
  switch (combination) {
    case levelCombination::largestBeta:
      probabilistic::selectLargestBetaElement(betas, alphas, node.beta, alphasOf(node));
      break;
    case levelCombination::correlationAlongPlaces:
      combineElementsRhoX(data, betas, alphas, node.beta, alphasOf(node));
      break;
    case levelCombination::fullCorrelation:
      probabilistic::combineMultipleElementsFullCorrelation(betas, alphas, node.beta, alphasOf(node));
      break;
    case levelCombination::alternatives:
      probabilistic::combineMultipleElementsProb(betas, alphas, percentages, node.beta, alphasOf(node));
      break;
  }
}

// ---- Report -------------------------------------------------------------------------------------

std::string dashes(int level) { return std::string(level >= 0 && level <= 7 ? 2 * (level + 1) : 18, '-'); }

// An integer right-justified in 3 characters, and a real as one blank and G15.6.
std::string id3(int value) { return platform::formatI(value, 3); }
std::string real15(double value) { return " " + platform::formatG(value, 15, 6); }

// An alpha is shown when it is not 0 and lies in [-1, 1] (a NaN is not shown).
bool shown(double alpha) { return alpha != 0.0 && alpha >= -1.0 && alpha <= 1.0; }

// The variable of alpha position i; a default variable where the record has none.
const io::variable& variableOf(const io::allData& data, std::ptrdiff_t i) {
  static const io::variable none;
  const io::variable* v = variableAtPosition(data, i);
  return v ? *v : none;
}

// The line of a level that shows a name: the label and the name of the id, 80 characters.
std::string nameLine(const std::string& label, const std::string& database, const std::string& query, int id) {
  return label + nameFromDatabase(database, query + formatInteger(id));
}

void writeHeader(int unit, const io::allData& data, const io::failureItem& node, int level) {
  const std::string p = dashes(level);
  switch (level) {
    case 0:
      for (std::ptrdiff_t i = 1; i <= numberOfAlphas(node); ++i) {
        if (!shown((*node.alpha)(i))) continue;
        const io::variable& v = variableOf(data, i);
        const std::string name = platform::trimRight(v.name);
        if (v.rhoX != 0.0) platform::writeLine(unit, p + "RhoX(" + name + ") = " + real15(v.rhoX));
        if (v.rhoT != 0.0) platform::writeLine(unit, p + "RhoT(" + name + ") = " + real15(v.rhoT));
      }
      platform::writeLine(unit, "");
      platform::writeLine(unit, p + "Ring");
      break;
    case 1:
      platform::writeLine(unit, p + "Ring combination method: " + id3(node.ringCombinationMethod));
      break;
    case 2:
      platform::writeLine(unit, p + "Presentation section: " + id3(node.presentationSectionId));
      break;
    case 3:
      platform::writeLine(unit, nameLine(p + "Main mechanism: ", data.configDbFileName,
                                         "select Name from MainMechanisms where MainMechanismId = ",
                                         node.mainMechanismId));
      break;
    case 4:
      platform::writeLine(unit, p + "Main mechanism combination method: " + id3(node.mainMechanismCombinationMethod));
      break;
    case 5:
      platform::writeLine(unit, nameLine(p + "Section: ", data.projectDbFileName,
                                         "select Name from Sections where SectionId = ", node.sectionId));
      break;
    case 6:
      platform::writeLine(unit, nameLine(p + "Mechanism: ", data.configDbFileName,
                                         "select Name from Mechanisms where MechanismId = ", node.mechanismId));
      break;
    case 7:
      platform::writeLine(unit, p + "Alternative: " + id3(node.alternativeId));
      break;
    default:
      platform::writeLine(unit, p + "Layer: " + id3(node.layerId));
      break;
  }
}

// 1. Children that have children of their own are combined first, in order; leaves stay as they are.
// 2. The children's betas, percentages and alphas (0 beyond a child's own alphas) form the lists.
// 3. The first open level in the examination order chooses the combination, always OR; with no
//    open level, or no child, the node keeps its beta and alphas.
// 4. With the project database present the node is stored, with the level ids it was combined by:
//    its open levels are stored as -1, so that the stored tree can be read and combined again.
// 5. Every open level id becomes 0.
void combineSubtree(io::failureItem& node, const io::allData& data, WriteBack& writeBack) {
  const std::ptrdiff_t nc = numberOfChildren(node);
  for (std::ptrdiff_t i = 1; i <= nc; ++i) {
    io::failureItem& child = (*node.children)(i);
    if (numberOfChildren(child) > 0) combineSubtree(child, data, writeBack);
  }
  const treeLevel* level = combinedLevel(node);
  if (level != nullptr && nc > 0) combineChildren(node, data, level->combination);
  storeCombinedNode(data, node, writeBack);
  resetUndefinedIds(node);
}

// A stored design point (a node without children, the root of a tree of one included) that was
// not computed holds a beta or an alpha that is not a number (NULL in the file): a combination over
// it would have no result, so it is refused by name (a fatal error), uncombined. True when every
// design point of the tree under `node` (whose parent in the tree is `parent`, null for the root)
// holds numbers.
bool computedDesignPoints(const io::allData& data, const io::failureItem& node,
                          const io::failureItem* parent = nullptr) {
  const std::ptrdiff_t nc = numberOfChildren(node);
  for (std::ptrdiff_t i = 1; i <= nc; ++i) {
    if (!computedDesignPoints(data, (*node.children)(i), &node)) return false;
  }
  if (nc > 0) return true;
  std::string field;
  if (std::isnan(node.beta)) field = "its beta";
  for (std::ptrdiff_t j = 1; j <= numberOfAlphas(node) && field.empty(); ++j) {
    if (!std::isnan((*node.alpha)(j))) continue;
    const io::variable* v = variableAtPosition(data, j);
    field = "its alpha of " + std::string(j <= data.nrStrengthVariables ? "strength" : "load") + " variable " +
            std::to_string(v ? v->id : 0);
  }
  if (field.empty()) return true;
  feedback::fatalErrorTxt("The stored result " + std::to_string(node.betaId) + " (section " +
                          std::to_string(node.sectionId) + ", mechanism " + std::to_string(node.mechanismId) +
                          ", layer " + std::to_string(node.layerId) + ", alternative " +
                          std::to_string(node.alternativeId) +
                          (parent ? ", under stored result " + std::to_string(parent->betaId) : std::string()) +
                          "): " + field +
                          " is NULL, a result not computed, which no combination takes; calculate the selection "
                          "first");
  return false;
}

// The design points of a tree (nodes without children), each once.
void collectDesignPoints(const io::failureItem& node, std::vector<const io::failureItem*>& points) {
  const std::ptrdiff_t nc = numberOfChildren(node);
  if (nc == 0) {
    points.push_back(&node);
    return;
  }
  for (std::ptrdiff_t i = 1; i <= nc; ++i) collectDesignPoints((*node.children)(i), points);
}

// The alphas of a design point are the direction of its point in standard-normal space, a vector of
// length 1: the combination correlates design points by them. One whose alphas are deleted, zero,
// or scaled far from that (1e-300 of them) would be taken as independent of the others, and one of
// length 2 as more than fully correlated: refused by name where it is combined with another design
// point. A tree of one design point hands it up as it is, and its alphas decide nothing. The margin
// admits alphas stored with a few decimals.
constexpr double alphaLengthMargin = 0.1;

bool usableDesignPoints(const io::allData& data, const io::failureItem& root) {
  std::vector<const io::failureItem*> points;
  collectDesignPoints(root, points);
  std::set<int> stored;
  std::size_t distinct = 0;
  for (const io::failureItem* point : points) {
    if (point->betaId <= 0 || stored.insert(point->betaId).second) ++distinct;
  }
  if (distinct < 2) return true;
  const std::ptrdiff_t n = numberOfVariables(data);
  for (const io::failureItem* point : points) {
    const std::ptrdiff_t k = std::min(numberOfAlphas(*point), n);
    double sum = 0.0;
    for (std::ptrdiff_t j = 1; j <= k; ++j) sum += (*point->alpha)(j) * (*point->alpha)(j);
    const double length = std::sqrt(sum);
    if (std::fabs(length - 1.0) <= alphaLengthMargin) continue;
    feedback::fatalErrorTxt("The stored result " + std::to_string(point->betaId) + " (section " +
                            std::to_string(point->sectionId) + ", mechanism " + std::to_string(point->mechanismId) +
                            ", layer " + std::to_string(point->layerId) + ", alternative " +
                            std::to_string(point->alternativeId) + "): its alphas (AlphaResults) have length " +
                            platform::shortestReal(length) + ", not 1 within " +
                            platform::shortestReal(alphaLengthMargin) +
                            ": no direction of a design point, by which the combination correlates it with the other "
                            "results; calculate the selection again");
    return false;
  }
  return true;
}

// The one rule a tree is held to before anything of it is combined, on every path: its shape
// (checkStoredResultTree), then its design points: each computed, each a direction.
bool designPointsReady(const io::failureItem& root, const io::allData& data) {
  return computedDesignPoints(data, root) && usableDesignPoints(data, root);
}

bool treeReady(io::failureItem& root, const io::allData& data) {
  return checkStoredResultTree(root, platform::trimRight(data.projectDbFileName)) && designPointsReady(root, data);
}

// Whether the project database exists is asked once, for the whole tree: a file that went missing
// in the middle is then a failed write, reported, rather than a tree stored in part without a word.
void combineReadyTree(io::failureItem& node, const io::allData& data) {
  WriteBack writeBack{platform::fileExists(data.projectDbFileName)};
  combineSubtree(node, data, writeBack);
}

} // namespace

void combineAll(io::failureItem& node, const io::allData& data) {
  if (treeReady(node, data)) combineReadyTree(node, data);
}

// ---- Runs over stored results --------------------------------------------------------------------

namespace {

// Steps 1 to 4 of a run over the databases of `settings`: `data` becomes the running calculation,
// its selection and closing situation are set, the databases are opened without logging, and the
// selection is read and prepared (with section 0: the variables and the stored results, as the
// combination tree).
void openAndRead(io::allData& data, const io::calculationSettings& settings, int section, int mechanism, int layer,
                 int alternative) {
  io::setCalculationRecordPointer(&data);
  data.sectionId = section;
  data.mechanismId = mechanism;
  data.layerId = layer;
  data.alternativeId = alternative;
  data.currentClosingSituation = 1;
  io::openDatabasesAndLog(data, false, settings);
  io::readAndPrepareInputData(data);
}

// The combination of the stored results in one transaction, stored whole or not at all (a failed
// end is reported by endDatabaseTransaction), once their tree is checked whole. A root without a
// stored result means that nothing was read (an empty store, or a reading that failed and
// returned): there is nothing to combine, and nothing is stored.
void combineStoredResults(const io::calculationSettings& settings, io::allData& data) {
  io::allData* const previous = io::calculationRecordPointer();
  openAndRead(data, settings, 0, 0, 0, 0);
  if (data.combinationRoot.betaId > 0 && treeReady(data.combinationRoot, data)) {
    io::beginDatabaseTransaction();
    combineReadyTree(data.combinationRoot, data);
    io::endDatabaseTransaction();
  }
  io::setCalculationRecordPointer(previous);
}

} // namespace

void combineAllFromDatabase(const io::calculationSettings& settings, io::allData& data) {
  combineStoredResults(settings, data);
}

void combineAllFromProjectFile(std::string_view projectFile, io::allData& data) {
  io::calculationSettings settings;
  io::readProjectFile(projectFile, settings);
  combineStoredResults(settings, data);
}

void prepareCombineAll(io::allData& data, int sectionId, int mechanismId, int layerId, int alternativeId,
                       const io::calculationSettings& settings) {
  openAndRead(data, settings, sectionId, mechanismId, layerId, alternativeId);
}

void resetUndefinedIds(io::failureItem& node) {
  for (const treeLevel& level : treeLevels)
    if (node.*level.id == openLevel) node.*level.id = 0;
}

std::string formatInteger(int value) { return platform::formatI(value, 10); }

void printFailureItem(int unit, const io::allData& data, const io::failureItem& node, int level) {
  const std::string p = dashes(level);
  platform::writeLine(unit, "");
  writeHeader(unit, data, node, level);
  // A node that combines over a level and holds no result yet (NULL in the store, read as a NaN)
  // shows no beta, as one of beta 0 shows none; a design point that is not a number shows it.
  const bool noResultYet = std::isnan(node.beta) && combinedLevel(node) != nullptr;
  if (node.beta != 0.0 && !noResultYet) platform::writeLine(unit, p + "Beta     = " + real15(node.beta));
  for (std::ptrdiff_t i = 1; i <= numberOfAlphas(node); ++i) {
    const double alpha = (*node.alpha)(i);
    if (shown(alpha))
      platform::writeLine(unit, p + "Alpha(" + platform::trimRight(variableOf(data, i).name) + ") = " + real15(alpha));
  }
  for (std::ptrdiff_t i = 1; i <= numberOfChildren(node); ++i) printFailureItem(unit, data, (*node.children)(i), level + 1);
}

} // namespace combination
