#pragma once
// Writing one row of a result table (_WriteData). What each table id and mode does and which key
// carries which value is described in nativeIoLibrary.h; the tables are those of the schema
// scripts (BetaResults, StabilityResults, DesignValues, ClosingCriterions, ...).

#include "native/io/fileAccess.h"
#include "native/io/outcome.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace nativeIo {

// One call of _WriteData.
struct WriteRequest {
  DatabaseFile file;
  std::int32_t table = 0;
  double value1 = 0.0;
  double value2 = 0.0;
  std::array<std::int32_t, 13> keys{};  // k1 .. k13 at 0 .. 12
  std::int32_t mode = NATIVEIO_WRITE_INSERT;

  std::int32_t key(int k) const { return keys[static_cast<std::size_t>(k - 1)]; }
};

// What the first write of a closing criterion (mode replace) leaves for its second write, which
// carries the criterion value but neither the calculation scheme nor the criterion's code: by
// (file, criterion id, location number).
struct PendingCriterion {
  std::int32_t calculationScheme = 0;
  std::int32_t criterionCode = 0;
};
using PendingCriteria = std::map<std::tuple<std::string, std::int32_t, std::int32_t>, PendingCriterion>;

// The statements that the stored results of a calculation run (tables 33 and 34: a new result, a
// result shared by the chains of several design points, an alpha of a stored result), with the
// call's values bound by name; "{schema}." stands for the file's schema. The write benchmarks run
// them directly too, to measure what the library adds.
namespace resultStatements {
inline const std::string betaColumns =
    "ParentBetaResultId, SecondParentBetaResultId, RingCombinationMethod, PresentationSectionId, MainMechanismId, "
    "MainMechanismCombinationMethod, MechanismId, SectionId, LayerId, AlternativeId, Beta";
inline const std::string betaValues = ":k2, :k3, :k4, :k5, :k6, :k7, :k8, :k9, :k10, :k11, :value1";
inline const std::string newBeta =
    "INSERT INTO {schema}.BetaResults (" + betaColumns + ") VALUES (" + betaValues + ") RETURNING BetaResultId";
// A node of a chain that holds no result yet: no beta (NULL) until a combination stores one.
inline const std::string newNode = "INSERT INTO {schema}.BetaResults (" + betaColumns +
                                   ") VALUES (:k2, :k3, :k4, :k5, :k6, :k7, :k8, :k9, :k10, :k11, NULL) "
                                   "RETURNING BetaResultId";
inline const std::string sharedBeta =
    "SELECT BetaResultId FROM {schema}.BetaResults WHERE ParentBetaResultId = :k2 AND SecondParentBetaResultId = :k3 "
    "AND RingCombinationMethod = :k4 AND PresentationSectionId = :k5 AND MainMechanismId = :k6 "
    "AND MainMechanismCombinationMethod = :k7 AND MechanismId = :k8 AND SectionId = :k9 AND LayerId = :k10 "
    "AND AlternativeId = :k11 ORDER BY BetaResultId LIMIT 1";
// A recalculated design point: the lowest result of its parents and levels takes the new beta and
// loses its alphas; the other results of those parents and levels (a store may hold several)
// go, with their alphas.
inline const std::string sameParentsAndLevels =
    "ParentBetaResultId = :k2 AND SecondParentBetaResultId = :k3 AND RingCombinationMethod = :k4 "
    "AND PresentationSectionId = :k5 AND MainMechanismId = :k6 AND MainMechanismCombinationMethod = :k7 "
    "AND MechanismId = :k8 AND SectionId = :k9 AND LayerId = :k10 AND AlternativeId = :k11";
inline const std::string lowestOfSameParentsAndLevels =
    "(SELECT min(BetaResultId) FROM {schema}.BetaResults WHERE " + sameParentsAndLevels + ")";
inline const std::string replacedDesignPoint =
    "UPDATE {schema}.BetaResults SET Beta = :value1 WHERE BetaResultId = " + lowestOfSameParentsAndLevels;
inline const std::string replacedDesignPointAlphas =
    "DELETE FROM {schema}.AlphaResults WHERE BetaResultId = " + lowestOfSameParentsAndLevels;
inline const std::string staleDesignPoints = "DELETE FROM {schema}.BetaResults WHERE " + sameParentsAndLevels +
                                             " AND BetaResultId > " + lowestOfSameParentsAndLevels;
// A result as the clearing of the combined values above a written result walks it (?1 its id): its
// two parents, whether it is a node (open at a level), whether its beta is not NULL, and whether it
// has alphas.
inline const std::string resultAbove =
    "SELECT ParentBetaResultId, SecondParentBetaResultId, -1 IN (RingCombinationMethod, PresentationSectionId, "
    "MainMechanismId, MainMechanismCombinationMethod, MechanismId, SectionId, LayerId, AlternativeId), Beta IS NOT "
    "NULL, EXISTS (SELECT 1 FROM {schema}.AlphaResults a WHERE a.BetaResultId = b.BetaResultId) FROM "
    "{schema}.BetaResults b WHERE BetaResultId = ?1";
inline const std::string newAlpha =
    "INSERT INTO {schema}.AlphaResults (BetaResultId, StrengthVariableId, LoadVariableId, Alpha) "
    "VALUES (:k1, :k10, :k11, :value1) ON CONFLICT (BetaResultId, StrengthVariableId, LoadVariableId) "
    "DO UPDATE SET Alpha = excluded.Alpha RETURNING AlphaResultId";
} // namespace resultStatements

// Writes the row; `newId` is the id of the row written (0 when none is).
Outcome writeResult(WriteSession& session, PendingCriteria& pending, const WriteRequest& request,
                    std::int32_t& newId);

} // namespace nativeIo
