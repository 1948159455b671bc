// Writing one row of a result table; see resultWriter.h and, for what each table does, the
// description of _WriteData in nativeIoLibrary.h.
//
// Every statement is static, prepared once per file, with the call's values bound by name:
// :value1, :value2 and :k1 .. :k13 (a statement uses the names it needs); "{schema}." names the
// file's schema on the transaction's connection, which may hold several files with tables of the
// same names. A NaN that SQLite cannot store is bound as NULL, which the reads deliver as a NaN
// again. A write that changes the file with two statements keeps its call undoable as a whole.

#include "native/io/resultWriter.h"

#include "native/io/database/databaseFiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace nativeIo {

namespace {

// One call of _WriteData on its open file.
struct Write {
  WritableFile& file;
  const WriteRequest& request;
  PendingCriteria& pending;
  std::int32_t& newId;
  std::int64_t scheme = 0;  // :scheme and :code of the closing criterion's second write
  std::int64_t code = 0;

  std::int32_t key(int k) const { return request.key(k); }
  bool replacing() const { return request.mode == NATIVEIO_WRITE_REPLACE; }
};

std::string tableText(const Write& w) { return "table " + std::to_string(w.request.table); }

Outcome badArgument(const Write& w, const std::string& reason) {
  return failure(NATIVEIO_STATUS_BAD_ARGUMENT, tableText(w) + ": " + reason);
}

// Binds each parameter of the statement to the call's value of its name: a statement has a few of
// the names, so it binds them by place instead of looking every name up.
void bindValues(Statement& statement, const Write& w) {
  for (int i = 1, n = statement.parameterCount(); i <= n; ++i) {
    const std::string_view name = statement.parameterName(i);
    int k = 0;
    if (name == ":value1") {
      statement.bindAt(i, w.request.value1);
    } else if (name == ":value2") {
      statement.bindAt(i, w.request.value2);
    } else if (name == ":scheme") {
      statement.bindAt(i, w.scheme);
    } else if (name == ":code") {
      statement.bindAt(i, w.code);
    } else if (name.size() > 2 && name.substr(0, 2) == ":k" &&
               std::from_chars(name.data() + 2, name.data() + name.size(), k).ptr == name.data() + name.size() &&
               k >= 1 && k <= 13) {
      statement.bindAt(i, static_cast<std::int64_t>(w.key(k)));
    }
  }
}

// The first row of a statement: its first five columns as integers (those the statement has), and
// whether there was one.
struct FirstRow {
  std::array<std::int64_t, 5> columns{};
  bool found = false;
};

// Runs the statement of `sql` with its parameters bound by bind(statement); `first` (when given)
// gets its first row.
template <class Bind>
Outcome runBound(Write& w, std::string_view sql, Bind&& bind, FirstRow* first = nullptr) {
  Outcome outcome;
  Statement* statement = w.file.statement(sql, outcome);
  if (statement == nullptr) return outcome;
  bind(*statement);
  bool row = true;
  SqlStatus status;
  for (bool firstRow = true; status.ok() && row; firstRow = false) {
    status = statement->step(row);
    if (!status.ok() || !row || !firstRow || first == nullptr) continue;
    first->found = true;
    const int columns = std::min(static_cast<int>(first->columns.size()), statement->columnCount());
    for (int c = 0; c < columns; ++c) first->columns[static_cast<std::size_t>(c)] = statement->integer(c);
  }
  statement->reset();
  if (!status.ok()) {
    Outcome failed = fileFailure(w.file.file, status);
    failed.reason = tableText(w) + ": " + failed.reason;
    return failed;
  }
  return success();
}

// Runs the statement of `sql` with the call's values bound; `first` gets the first column of the
// first row, and `found` whether there was one.
Outcome run(Write& w, std::string_view sql, std::int64_t* first = nullptr, bool* found = nullptr) {
  FirstRow row;
  Outcome outcome = runBound(w, sql, [&](Statement& statement) { bindValues(statement, w); }, &row);
  if (first != nullptr && row.found) *first = row.columns[0];
  if (found != nullptr) *found = row.found;
  return outcome;
}

// Runs an INSERT ... RETURNING and makes the row's id the new id.
Outcome insert(Write& w, std::string_view sql) {
  std::int64_t id = 0;
  bool found = false;
  Outcome outcome = run(w, sql, &id, &found);
  if (!outcome.ok()) return outcome;
  if (id < 1 || id > std::numeric_limits<std::int32_t>::max()) {
    return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                   tableText(w) + ": the new row's id " + std::to_string(id) + " does not fit in 4 bytes");
  }
  w.newId = static_cast<std::int32_t>(id);
  return success();
}

// Fails with a bad argument unless the query `sql` finds a row; `what` names the row sought.
Outcome requireRow(Write& w, std::string_view sql, const std::string& what) {
  bool found = false;
  Outcome outcome = run(w, sql, nullptr, &found);
  if (outcome.ok() && !found) return badArgument(w, what + " is not in " + w.file.file.name);
  return outcome;
}

// The variable ids of an alpha: neither below 0, at least one above 0.
Outcome checkVariables(const Write& w, std::int32_t strengthId, std::int32_t loadId) {
  if (strengthId < 0 || loadId < 0 || (strengthId == 0 && loadId == 0)) {
    return badArgument(w, "an alpha needs a strength or a load variable (strength variable " +
                              std::to_string(strengthId) + ", load variable " + std::to_string(loadId) + ")");
  }
  return success();
}

std::string levelsOf(const Write& w) {
  return "(" + std::to_string(w.key(1)) + ", " + std::to_string(w.key(2)) + ", " + std::to_string(w.key(3)) + ", " +
         std::to_string(w.key(4)) + ")";
}

// --- Stored results (tables 33 and 34) -----------------------------------------------------------

using resultStatements::betaColumns;
using resultStatements::betaValues;

// True when one of the levels (k4 to k11) is the open level -1, over which a node of the
// combination tree spreads its children.
bool hasOpenLevel(const Write& w) {
  for (int k = 4; k <= 11; ++k) {
    if (w.key(k) == -1) return true;
  }
  return false;
}

// A result without a value of its own: a beta of 0 or not a number (NULL: none); the kernel's
// writers send not a number for the nodes of a chain.
bool withoutResult(const Write& w) { return w.request.value1 == 0.0 || std::isnan(w.request.value1); }

// Runs the statement of `sql` with `id` bound to its one parameter, ?1.
Outcome runById(Write& w, std::string_view sql, std::int64_t id, FirstRow* first = nullptr) {
  return runBound(w, sql, [&](Statement& statement) { statement.bindAt(1, id); }, first);
}

// A stored result as the clearing of the combined values above a result sees it.
struct StoredResult {
  bool found = false;
  std::int64_t parent = 0, secondParent = 0;
  bool node = false;       // open at a level; false: a design point
  bool hasBeta = false;    // its beta is not NULL
  bool hasAlphas = false;  // it has alpha rows
  bool holdsCombined() const { return node && (hasBeta || hasAlphas); }
};

// The stored result of id `id` (found false when there is none).
Outcome readStored(Write& w, std::int64_t id, StoredResult& stored) {
  stored = StoredResult{};
  if (id <= 0) return success();
  FirstRow row;
  Outcome outcome = runById(w, resultStatements::resultAbove, id, &row);
  if (!outcome.ok() || !row.found) return outcome;
  stored = {true, row.columns[0], row.columns[1], row.columns[2] != 0, row.columns[3] != 0, row.columns[4] != 0};
  return outcome;
}

// A write adds, replaces or deletes a result, or changes a design point's alphas: the combined
// values of the nodes above it go in the same call, so that the store never holds a combination of
// results that are no longer there. The results above are those of `open` (the parents of the
// result, as sent and as stored), then their parents, up to the roots (both parents at every step;
// a result met again, as in the cycle of a damaged store, is passed over). Of them, a node that
// holds a beta or alphas loses them: its beta becomes NULL, its alphas go. A design point named as
// a parent keeps its own result. The nodes are found first, by reads alone; when some hold a value,
// the call is made undoable before they lose it (a write whose single statement finds nothing to
// clear above it undoes itself).
Outcome clearAbove(Write& w, std::vector<std::int64_t> open) {
  std::vector<std::int64_t> met;
  std::vector<std::int64_t> holding;  // the nodes that hold a combined value
  Outcome outcome = success();
  while (outcome.ok() && !open.empty()) {
    const std::int64_t id = open.back();
    open.pop_back();
    if (id <= 0 || std::find(met.begin(), met.end(), id) != met.end()) continue;
    met.push_back(id);
    StoredResult above;
    outcome = readStored(w, id, above);
    if (!outcome.ok() || !above.found) continue;
    open.insert(open.end(), {above.parent, above.secondParent});
    if (above.holdsCombined()) holding.push_back(id);
  }
  if (outcome.ok() && !holding.empty()) outcome = w.file.keepCallUndoable();
  for (const std::int64_t id : holding) {
    if (outcome.ok()) outcome = runById(w, "UPDATE {schema}.BetaResults SET Beta = NULL WHERE BetaResultId = ?1", id);
    if (outcome.ok()) outcome = runById(w, "DELETE FROM {schema}.AlphaResults WHERE BetaResultId = ?1", id);
  }
  return outcome;
}

// clearAbove from the parents of the written result: k2 and k3 as sent, and those that result k1
// names while it is still stored.
Outcome clearCombinedAbove(Write& w) {
  StoredResult stored;
  Outcome outcome = readStored(w, w.key(1), stored);
  if (outcome.ok()) outcome = clearAbove(w, {w.key(2), w.key(3), stored.parent, stored.secondParent});
  return outcome;
}

// Clears what was combined above the result, then runs `sql` (an insert whose row becomes the new
// id when `inserts`).
Outcome changeBelowCombined(Write& w, std::string_view sql, bool inserts) {
  Outcome outcome = clearCombinedAbove(w);
  if (outcome.ok()) outcome = inserts ? insert(w, sql) : run(w, sql);
  return outcome;
}

Outcome writeBetaRow(Write& w) {
  const std::int32_t id = w.key(1);
  if (id < 0) return badArgument(w, "stored result id " + std::to_string(id));
  if (w.replacing()) {
    if (id == 0) return badArgument(w, "mode 0 deletes the stored result that k1 names; k1 is 0");
    return changeBelowCombined(w, "DELETE FROM {schema}.BetaResults WHERE BetaResultId = :k1", false);
  }
  if (id > 0) {
    // The result of that id takes what was sent, without its earlier alphas. A node (open at a
    // level) written by its id over a node is a combination storing what it combined from the
    // results below it, leaves first: the nodes above are stored after it. A design point written
    // by its id replaces a result, and a node written over a stored design point removes one: what
    // was combined above either goes, above the parents sent and above those stored.
    static const std::string replace =
        "INSERT INTO {schema}.BetaResults (BetaResultId, " + betaColumns + ") VALUES (:k1, " + betaValues +
        ") ON CONFLICT (BetaResultId) DO UPDATE SET ParentBetaResultId = excluded.ParentBetaResultId, "
        "SecondParentBetaResultId = excluded.SecondParentBetaResultId, "
        "RingCombinationMethod = excluded.RingCombinationMethod, PresentationSectionId = excluded.PresentationSectionId, "
        "MainMechanismId = excluded.MainMechanismId, "
        "MainMechanismCombinationMethod = excluded.MainMechanismCombinationMethod, MechanismId = excluded.MechanismId, "
        "SectionId = excluded.SectionId, LayerId = excluded.LayerId, AlternativeId = excluded.AlternativeId, "
        "Beta = excluded.Beta RETURNING BetaResultId";
    StoredResult stored;
    Outcome outcome = w.file.keepCallUndoable();
    if (outcome.ok()) outcome = readStored(w, id, stored);
    if (outcome.ok() && (!hasOpenLevel(w) || (stored.found && !stored.node))) {
      outcome = clearAbove(w, {w.key(2), w.key(3), stored.parent, stored.secondParent});
    }
    if (outcome.ok()) outcome = insert(w, replace);
    if (outcome.ok()) outcome = run(w, "DELETE FROM {schema}.AlphaResults WHERE BetaResultId = :k1");
    return outcome;
  }
  if (withoutResult(w) && hasOpenLevel(w)) {
    // A new result without a value and with an open level is a node of the chain above a design
    // point: the chains of several design points share it, stored once. The node is known by its
    // parents and levels alone: a combination over the stored results may since have stored its
    // combined beta and alphas in it, which this write (of no result of its own) leaves as they
    // are. A node not yet stored holds no beta (NULL) until a combination stores one.
    std::int64_t existing = 0;
    bool found = false;
    Outcome outcome = run(w, resultStatements::sharedBeta, &existing, &found);
    if (!outcome.ok()) return outcome;
    if (found) {
      w.newId = static_cast<std::int32_t>(existing);
      return success();
    }
    return changeBelowCombined(w, resultStatements::newNode, true);
  }
  if (!hasOpenLevel(w) && w.key(2) > 0) {
    // A design point (no open level) under the same parents with the same levels is an earlier
    // calculation of the same section, mechanism, layer and alternative: the new one replaces it,
    // beta and alphas, or a combination over the stored results would take the stale result and
    // the new one for two alternatives. It keeps its id (the lowest, where a store holds several;
    // the others go, with their alphas). A result without a parent is a
    // root of its own, not a design point of a chain.
    std::int64_t existing = 0;
    bool found = false;
    Outcome outcome = run(w, resultStatements::sharedBeta, &existing, &found);
    if (!outcome.ok()) return outcome;
    if (found) {
      if (existing < 1 || existing > std::numeric_limits<std::int32_t>::max()) {
        return failure(NATIVEIO_STATUS_DATABASE_ERROR, tableText(w) + ": the stored result's id " +
                                                            std::to_string(existing) + " does not fit in 4 bytes");
      }
      w.newId = static_cast<std::int32_t>(existing);
      outcome = w.file.keepCallUndoable();
      if (outcome.ok()) outcome = changeBelowCombined(w, resultStatements::replacedDesignPoint, false);
      if (outcome.ok()) outcome = run(w, resultStatements::replacedDesignPointAlphas);
      if (outcome.ok()) outcome = run(w, resultStatements::staleDesignPoints);
      if (!outcome.ok()) w.newId = 0;
      return outcome;
    }
  }
  return changeBelowCombined(w, resultStatements::newBeta, true);
}

// writeBetaRow; a design point written leaves no combined value above it, which the calls that
// write its alphas right after it take as known.
Outcome writeBeta(Write& w) {
  const Outcome outcome = writeBetaRow(w);
  if (outcome.ok() && !w.replacing() && !hasOpenLevel(w) && w.newId > 0) w.file.clearedAbove = w.newId;
  return outcome;
}

// The alphas of a design point are part of its result, which the combinations above it took: an
// alpha added to or changed in a design point, or its alphas deleted, clears what was combined
// above it (a deletion that finds no alpha changes nothing). The alphas of a node are a
// combination's own, stored with its beta before the nodes above it.
Outcome writeAlpha(Write& w) {
  Outcome outcome = w.replacing() ? success() : checkVariables(w, w.key(10), w.key(11));
  StoredResult stored;
  if (outcome.ok()) outcome = readStored(w, w.key(1), stored);
  if (!outcome.ok()) return outcome;
  if (!w.replacing() && !stored.found) {
    return badArgument(w, "stored result " + std::to_string(w.key(1)) + " is not in " + w.file.file.name);
  }
  // Cleared already when the call before this one on the file left nothing combined above it.
  const bool cleared = stored.found && !stored.node && w.file.clearedAboveAtStart == w.key(1);
  if (stored.found && !stored.node && !cleared && (!w.replacing() || stored.hasAlphas)) {
    outcome = clearAbove(w, {stored.parent, stored.secondParent});
    if (outcome.ok()) w.file.clearedAbove = w.key(1);
  }
  if (cleared) w.file.clearedAbove = w.key(1);
  if (!outcome.ok()) return outcome;
  if (w.replacing()) return run(w, "DELETE FROM {schema}.AlphaResults WHERE BetaResultId = :k1");
  return insert(w, resultStatements::newAlpha);
}

// --- Design values (tables 10, 46 and 47) --------------------------------------------------------

constexpr const char* designKey =
    "MechanismId = :k1 AND SectionId = :k2 AND LayerId = :k3 AND AlternativeId = :k4";

Outcome deleteDesignValue(Write& w) {
  return run(w, std::string("DELETE FROM {schema}.DesignValues WHERE ") + designKey);
}

Outcome writeDesignValue(Write& w) {
  if (w.replacing()) return deleteDesignValue(w);
  // A design value starts the design-value result of its key anew.
  Outcome outcome = w.file.keepCallUndoable();
  if (outcome.ok()) outcome = insert(w,
                           "INSERT INTO {schema}.DesignValues (MechanismId, SectionId, LayerId, AlternativeId, Value, Beta) "
                           "VALUES (:k1, :k2, :k3, :k4, :value1, NULL) "
                           "ON CONFLICT (MechanismId, SectionId, LayerId, AlternativeId) "
                           "DO UPDATE SET Value = excluded.Value, Beta = NULL RETURNING rowid");
  if (outcome.ok()) outcome = run(w, std::string("DELETE FROM {schema}.DesignValueAlphas WHERE ") + designKey);
  return outcome;
}

Outcome writeDesignValueBeta(Write& w) {
  if (w.replacing()) return deleteDesignValue(w);
  return insert(w,
                "INSERT INTO {schema}.DesignValues (MechanismId, SectionId, LayerId, AlternativeId, Value, Beta) "
                "VALUES (:k1, :k2, :k3, :k4, NULL, :value1) "
                "ON CONFLICT (MechanismId, SectionId, LayerId, AlternativeId) "
                "DO UPDATE SET Beta = excluded.Beta RETURNING rowid");
}

Outcome writeDesignValueAlpha(Write& w) {
  if (w.replacing()) return run(w, std::string("DELETE FROM {schema}.DesignValueAlphas WHERE ") + designKey);
  Outcome outcome = checkVariables(w, w.key(5), w.key(6));
  if (outcome.ok()) {
    outcome = requireRow(w, std::string("SELECT 1 FROM {schema}.DesignValues WHERE ") + designKey,
                         "the design value of (mechanism, section, layer, alternative) " + levelsOf(w));
  }
  if (!outcome.ok()) return outcome;
  return insert(w,
                "INSERT INTO {schema}.DesignValueAlphas (MechanismId, SectionId, LayerId, AlternativeId, StrengthVariableId, "
                "LoadVariableId, Alpha) VALUES (:k1, :k2, :k3, :k4, :k5, :k6, :value1) ON CONFLICT (MechanismId, "
                "SectionId, LayerId, AlternativeId, StrengthVariableId, LoadVariableId) "
                "DO UPDATE SET Alpha = excluded.Alpha RETURNING DesignValueAlphaId");
}

// --- Stability results per water level (tables 45 and 52) ----------------------------------------

Outcome writeStabilityResult(Write& w) {
  if (w.replacing()) {
    return run(w,
               "DELETE FROM {schema}.StabilityResults WHERE SectionId = :k2 AND MechanismId = :k3 AND LayerId = :k4 "
               "AND AlternativeId = :k5");
  }
  Outcome outcome =
      requireRow(w, "SELECT 1 FROM {schema}.Sections WHERE SectionId = :k2", "section " + std::to_string(w.key(2)));
  if (!outcome.ok()) return outcome;
  return insert(w,
                "INSERT INTO {schema}.StabilityResults (SectionId, MechanismId, LayerId, AlternativeId, WaterLevel, Beta) "
                "VALUES (:k2, :k3, :k4, :k5, :value1, :value2) RETURNING StabilityResultId");
}

Outcome writeStabilityAlpha(Write& w) {
  if (w.replacing()) return run(w, "DELETE FROM {schema}.StabilityAlphas WHERE StabilityResultId = :k1");
  Outcome outcome = requireRow(w, "SELECT 1 FROM {schema}.StabilityResults WHERE StabilityResultId = :k1",
                               "stability result " + std::to_string(w.key(1)));
  if (!outcome.ok()) return outcome;
  return insert(w,
                "INSERT INTO {schema}.StabilityAlphas (StabilityResultId, VariableId, Alpha) VALUES (:k1, :k2, :value1) "
                "RETURNING StabilityAlphaId");
}

// --- Closing-criterion results (tables 43, 41, 38 and 39) ----------------------------------------

Outcome writeClosingCriterion(Write& w) {
  const auto key = std::make_tuple(w.file.identity, w.key(1), w.key(10));
  if (w.replacing()) {
    // The criterion's results at this location are replaced; its code stays for the second write.
    PendingCriterion next{w.key(2), 0};
    std::int64_t code = 0;
    bool found = false;
    Outcome outcome = run(w,
                          "SELECT CriterionCode FROM {schema}.ClosingCriterions WHERE ClosingCriterionId = :k1 "
                          "AND LocationNumber = :k10 ORDER BY ClosingCriterionResultId LIMIT 1",
                          &code, &found);
    if (outcome.ok()) {
      outcome = run(w, "DELETE FROM {schema}.ClosingCriterions WHERE ClosingCriterionId = :k1 AND LocationNumber = :k10");
    }
    if (!outcome.ok()) return outcome;
    if (found) next.criterionCode = static_cast<std::int32_t>(code);
    w.pending[key] = next;
    return success();
  }
  const auto pending = w.pending.find(key);
  if (pending != w.pending.end()) {
    w.scheme = pending->second.calculationScheme;
    w.code = pending->second.criterionCode;
  }
  return insert(w,
                "INSERT INTO {schema}.ClosingCriterions (ClosingCriterionId, LocationNumber, CalculationSchemeId, "
                "CriterionCode, CriterionValue) VALUES (:k1, :k10, :scheme, :code, :k2) "
                "RETURNING ClosingCriterionResultId");
}

Outcome writeClosingScenarioSchema(Write& w) {
  if (w.replacing()) return run(w, "DELETE FROM {schema}.SchemaClosingCriterions WHERE ClosingCriterionResultId = :k2");
  Outcome outcome = requireRow(w, "SELECT 1 FROM {schema}.ClosingCriterions WHERE ClosingCriterionResultId = :k2",
                               "closing-criterion row " + std::to_string(w.key(2)));
  if (!outcome.ok()) return outcome;
  return insert(w,
                "INSERT INTO {schema}.SchemaClosingCriterions (ClosingCriterionResultId, SchemaId, UncertaintyOption, "
                "CalculationSchemeId, SchemaField) VALUES (:k2, :k1, :k3, :k4, :k5) RETURNING SchemaResultId");
}

Outcome writeClosingScenarioBeta(Write& w) {
  if (w.replacing()) return run(w, "DELETE FROM {schema}.BetaClosingCriterions WHERE SchemaResultId = :k2");
  Outcome outcome = requireRow(w, "SELECT 1 FROM {schema}.SchemaClosingCriterions WHERE SchemaResultId = :k2",
                               "closing-scenario schema row " + std::to_string(w.key(2)));
  if (!outcome.ok()) return outcome;
  return insert(w,
                "INSERT INTO {schema}.BetaClosingCriterions (SchemaResultId, ResultId, Beta, ResultValue) "
                "VALUES (:k2, :k1, :value1, :value2) RETURNING BetaResultId");
}

Outcome writeClosingScenarioAlpha(Write& w) {
  if (w.replacing()) return run(w, "DELETE FROM {schema}.AlphaClosingCriterions WHERE BetaResultId = :k1");
  Outcome outcome = requireRow(w, "SELECT 1 FROM {schema}.BetaClosingCriterions WHERE BetaResultId = :k1",
                               "closing-scenario beta row " + std::to_string(w.key(1)));
  if (!outcome.ok()) return outcome;
  return insert(w,
                "INSERT INTO {schema}.AlphaClosingCriterions (BetaResultId, VariableId, Alpha, Duration) "
                "VALUES (:k1, :k2, :value1, :value2) RETURNING AlphaResultId");
}

struct TableWriter {
  std::int32_t table;
  DatabaseKind kind;
  Outcome (*write)(Write&);
};

constexpr TableWriter tableWriters[] = {
    {NATIVEIO_RESULT_DESIGN_VALUE, DatabaseKind::project, writeDesignValue},
    {NATIVEIO_RESULT_BETA, DatabaseKind::project, writeBeta},
    {NATIVEIO_RESULT_ALPHA, DatabaseKind::project, writeAlpha},
    {NATIVEIO_RESULT_CLOSING_SCENARIO_BETA, DatabaseKind::hydraulic, writeClosingScenarioBeta},
    {NATIVEIO_RESULT_CLOSING_SCENARIO_ALPHA, DatabaseKind::hydraulic, writeClosingScenarioAlpha},
    {NATIVEIO_RESULT_CLOSING_SCENARIO_SCHEMA, DatabaseKind::hydraulic, writeClosingScenarioSchema},
    {NATIVEIO_RESULT_CLOSING_CRITERION, DatabaseKind::hydraulic, writeClosingCriterion},
    {NATIVEIO_RESULT_WATER_LEVEL, DatabaseKind::project, writeStabilityResult},
    {NATIVEIO_RESULT_DESIGN_VALUE_BETA, DatabaseKind::project, writeDesignValueBeta},
    {NATIVEIO_RESULT_DESIGN_VALUE_ALPHA, DatabaseKind::project, writeDesignValueAlpha},
    {NATIVEIO_RESULT_WATER_LEVEL_ALPHA, DatabaseKind::project, writeStabilityAlpha}};

} // namespace

Outcome writeResult(WriteSession& session, PendingCriteria& pending, const WriteRequest& request,
                    std::int32_t& newId) {
  newId = 0;
  const TableWriter* writer = nullptr;
  for (const TableWriter& candidate : tableWriters) {
    if (candidate.table == request.table) writer = &candidate;
  }
  if (writer == nullptr) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "unknown result table " + std::to_string(request.table));
  }
  if (request.mode != NATIVEIO_WRITE_INSERT && request.mode != NATIVEIO_WRITE_REPLACE) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "unknown mode " + std::to_string(request.mode));
  }
  std::int32_t id = 0;
  Outcome outcome = writeToFile(session, request.file, contentScriptRules, [&](WritableFile& file) {
    Write w{file, request, pending, id};
    Outcome kind = file.requireKind(writer->kind);
    if (!kind.ok()) return failure(kind.status, tableText(w) + ": " + kind.reason);
    return writer->write(w);
  });
  // The id of a row that a failed call wrote is gone with the call's work.
  if (outcome.ok()) newId = id;
  return outcome;
}

} // namespace nativeIo
