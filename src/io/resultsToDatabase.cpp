#include "io/resultsToDatabase.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "feedback/feedback.h"
#include "io/databaseBinding.h"
#include "io/databaseOperations.h"
#include "io/resultWriters.h"
#include "platform/fixedText.h"

namespace io {
namespace {

constexpr int openLevel = -1;  // the level over which a record's children spread

// Alpha i (from 1) of the vector, 0 beyond its end.
double alphaAt(std::span<const double> alphas, int i) {
  return i >= 1 && static_cast<std::size_t>(i) <= alphas.size() ? alphas[static_cast<std::size_t>(i - 1)] : 0.0;
}

// The id of the variable in slot i of an id-indexed list.
int variableIdAt(const platform::Array<variable>& variables, int i) {
  return i >= 1 && i <= variables.size() ? variables(i).id : 0;
}

// One record of the chain of a calculation: its parents (numbers of earlier records, 0 for none)
// and its eight level values, in the order of the write.
struct chainRecord {
  int parent = 0;
  int secondParent = 0;
  std::array<int, 8> levels{};  // ring comb. method, presentation section, main mechanism, main-mech.
                                // comb. method, mechanism, section, layer, alternative
};

// The thirteen records of a calculation with presentation section p, main mechanism m,
// mechanism mech, section s, layer l and alternative a.
std::array<chainRecord, 13> chainOf(int p, int m, int mech, int s, int l, int a) {
  constexpr int o = openLevel;
  return {{
      {0, 0, {o, 0, 0, 0, 0, 0, 0, 0}},        // 1  the ring
      {1, 0, {1, o, 0, 0, 0, 0, 0, 0}},        // 2  method 1: over presentation sections
      {1, 0, {2, 0, o, 0, 0, 0, 0, 0}},        // 3  method 2: over main mechanisms
      {2, 0, {1, p, o, 0, 0, 0, 0, 0}},        // 4
      {3, 0, {2, o, m, 0, 0, 0, 0, 0}},        // 5
      {4, 5, {0, p, m, o, 0, 0, 0, 0}},        // 6  the two routes meet
      {6, 0, {0, p, m, 1, 0, o, 0, 0}},        // 7  method 1: over sections
      {6, 0, {0, p, m, 2, o, 0, 0, 0}},        // 8  method 2: over mechanisms
      {7, 0, {0, p, m, 1, o, s, 0, 0}},        // 9
      {8, 0, {0, p, m, 2, mech, o, 0, 0}},     // 10
      {9, 10, {0, p, m, 0, mech, s, o, 0}},    // 11 the two routes meet
      {11, 0, {0, p, m, 0, mech, s, l, o}},    // 12 over layers
      {12, 0, {0, p, m, 0, mech, s, l, a}},    // 13 the selection itself
  }};
}

// The design points of the selection of `data` (no level open), as an SQL condition on BetaResults.
std::string designPointsOfSelection(const allData& data) {
  return "MechanismId = " + std::to_string(data.configuredMechanismId) +
         " AND SectionId = " + std::to_string(data.sectionId) + " AND LayerId = " + std::to_string(data.layerId) +
         " AND AlternativeId = " + std::to_string(data.alternativeId) +
         " AND RingCombinationMethod <> -1 AND PresentationSectionId <> -1 AND MainMechanismId <> -1 "
         "AND MainMechanismCombinationMethod <> -1";
}

// The id of the first of those design points; 0 when there is none, or after a failed query.
int firstDesignPoint(const allData& data, int& status) {
  std::string answer;
  selectDataF(data.projectDbFileName,
              "SELECT BetaResultId FROM BetaResults WHERE " + designPointsOfSelection(data) +
                  " ORDER BY BetaResultId LIMIT 1",
              answer, status);
  const std::string text = platform::trim(answer);
  int id = 0;
  if (status != 0 || std::from_chars(text.data(), text.data() + text.size(), id).ec != std::errc()) return 0;
  return id;
}

// Removes `count` of those design points, one at a time by their ids through the writer, which
// takes their alphas with them and clears the combined values of the nodes above them in the same
// call; the status of the first failed statement.
int removeDesignPoints(const allData& data, long count) {
  // A removal deletes the result and stores no beta: the one it sends is not a number.
  constexpr double betaNotStored = std::numeric_limits<double>::quiet_NaN();
  int status = 0;
  for (long k = 0; k < count && status == 0; ++k) {
    int id = firstDesignPoint(data, status);  // in and out of writeBeta
    if (status != 0 || id < 1) break;
    writeBeta(data.projectDbFileName, id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, betaNotStored, NATIVEIO_WRITE_REPLACE,
              status);
  }
  return status;
}

} // namespace

int writeBetaAndAlphas(const allData& data, int& resultId, int parentId, int secondParentId, int ringCombinationMethod,
                       int presentationSection, int mainMechanism, int mainMechanismCombinationMethod, int mechanism,
                       int section, int layer, int alternative, double beta, std::span<const double> alphas) {
  const std::string& database = data.projectDbFileName;
  int status = 0;
  writeBeta(database, resultId, parentId, secondParentId, ringCombinationMethod, presentationSection, mainMechanism,
            mainMechanismCombinationMethod, mechanism, section, layer, alternative, beta, NATIVEIO_WRITE_INSERT, status);
  if (status != 0) {
    feedback::fatalErrorInt("Error writing beta", status);
    return status;
  }
  const int nrStrength = data.nrStrengthVariables;
  // The kind of variable is that of the position: at a position that no variable of the record
  // holds, both ids are 0.
  const auto writeAlphaOf = [&](int position, int strengthId, int loadId) {
    const double alpha = alphaAt(alphas, position);
    if (alpha == 0.0) return true;  // a NaN is written
    writeAlpha(database, resultId, ringCombinationMethod, presentationSection, mainMechanism,
               mainMechanismCombinationMethod, mechanism, section, layer, alternative, strengthId, loadId, alpha,
               NATIVEIO_WRITE_INSERT, status);
    if (status == 0) return true;
    if (position <= nrStrength) {
      feedback::fatalErrorInt("Error writing alpha for strength variable", strengthId);
    } else {
      feedback::fatalErrorInt("Error writing alpha for load variable", loadId);
    }
    return false;
  };
  for (int i = 1; i <= nrStrength; ++i) {
    if (!writeAlphaOf(i, variableIdAt(data.variables, i), 0)) return status;
  }
  for (int i = 1; i <= data.nrLoadVariables; ++i) {
    if (!writeAlphaOf(nrStrength + i, 0, variableIdAt(data.loadVariables, i))) return status;
  }
  return status;
}

namespace {

// The first `records` records of the selection's chain (13: with the design point, 12: without it)
// in one transaction.
int writeChain(const allData& data, std::size_t records) {
  const std::vector<double> zeros(static_cast<std::size_t>(data.alpha.size()), 0.0);
  constexpr double noResult = std::numeric_limits<double>::quiet_NaN();
  const std::array<chainRecord, 13> chain =
      chainOf(data.section.presentationSectionId, data.mainMechanismId, data.configuredMechanismId, data.sectionId,
              data.layerId, data.alternativeId);
  std::array<int, 13> ids{};  // the id the database gave record k, at k - 1
  const auto idOf = [&](int record) { return record > 0 ? ids[static_cast<std::size_t>(record - 1)] : 0; };

  int status = 0;
  beginDatabaseTransaction();
  for (std::size_t k = 0; k < records && k < chain.size() && status == 0; ++k) {
    const chainRecord& record = chain[k];
    const bool last = k + 1 == chain.size();
    const auto& v = record.levels;
    int resultId = 0;
    status = writeBetaAndAlphas(data, resultId, idOf(record.parent), idOf(record.secondParent), v[0], v[1], v[2], v[3],
                                v[4], v[5], v[6], v[7], last ? data.beta : noResult,
                                last ? std::span<const double>(data.alpha.data(), data.alpha.values().size())
                                     : std::span<const double>(zeros));
    ids[k] = resultId;
  }
  // The end commits the chain, or nothing when a write failed; a commit that did not happen is
  // the chain's failure too, never a success.
  const int ended = endDatabaseTransaction();
  return status != 0 ? status : ended;
}

} // namespace

int writeBetaAlphaResults(const allData& data) { return writeChain(data, 13); }

int writeElementWithoutResult(const allData& data) {
  if (feedback::fatalErrorOccured()) return 0;
  return writeChain(data, 12);
}

int removeSupersededDesignPoints(const allData& data) {
  if (feedback::fatalErrorOccured()) return 0;
  std::string count;
  int status = 0;
  selectDataF(data.projectDbFileName,
              "SELECT count(*) FROM BetaResults WHERE " + designPointsOfSelection(data), count, status);
  if (status != 0) return status;
  const std::string n = platform::trim(count);
  long designPoints = 0;
  if (std::from_chars(n.data(), n.data() + n.size(), designPoints).ec != std::errc() || designPoints < 1) return 0;
  feedback::warningMessageTxt("The stored result of section " + std::to_string(data.sectionId) + ", mechanism " +
                              std::to_string(data.configuredMechanismId) + ", layer " + std::to_string(data.layerId) +
                              " and alternative " + std::to_string(data.alternativeId) +
                              " from an earlier calculation is removed: it is not a result of the input as it stands");
  beginDatabaseTransaction();
  status = removeDesignPoints(data, designPoints);
  const int ended = endDatabaseTransaction();
  return status != 0 ? status : ended;
}

bool storableResult(double beta, std::span<const double> alphas) {
  if (!std::isfinite(beta)) return false;
  for (const double alpha : alphas) {
    if (!std::isfinite(alpha)) return false;
  }
  return true;
}

int writeDesignValueResults(const allData& data) {
  const std::string& database = data.projectDbFileName;
  const int mechanism = data.configuredMechanismId;
  const int section = data.sectionId;
  const int layer = data.layerId;
  const int alternative = data.alternativeId;
  const std::span<const double> alphas(data.alpha.data(), data.alpha.values().size());
  const double value = std::isfinite(data.designValue) ? data.designValue : std::numeric_limits<double>::quiet_NaN();
  int status = 0;
  // The design value starts its row anew: a beta and alphas that are not stored stay none.
  writeDesignValue(database, mechanism, section, layer, alternative, value, status);
  if (status != 0) return status;
  if (!storableResult(data.beta, alphas)) {
    feedback::warningMessageTxt("No result of the calculation: the beta and the alphas of the design value are not "
                                "written");
    return status;
  }
  writeDesignValueBeta(database, mechanism, section, layer, alternative, data.beta, status);
  for (int i = 1; i <= data.nrStrengthVariables && status == 0; ++i) {
    const double alpha = alphaAt(alphas, i);
    if (alpha != 0.0) {
      writeDesignValueAlpha(database, mechanism, section, layer, alternative, variableIdAt(data.variables, i), 0, alpha,
                            status);
    }
  }
  for (int i = 1; i <= data.nrLoadVariables && status == 0; ++i) {
    const double alpha = alphaAt(alphas, data.nrStrengthVariables + i);
    if (alpha != 0.0) {
      writeDesignValueAlpha(database, mechanism, section, layer, alternative, 0, variableIdAt(data.loadVariables, i),
                            alpha, status);
    }
  }
  return status;
}

} // namespace io
