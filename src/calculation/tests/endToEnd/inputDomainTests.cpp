// The domains of the input, tried column by column from the schema of the three databases.
//
// 1. Every numeric column of every table of the schema scripts (native/io/schema) is found by
//    asking SQLite for the columns of the tables the scripts make, not from a list written here.
// 2. Each column is probed on the end-to-end cases: its values are changed in the case's files and
//    the native library's records compared with those of the case as it is. The fields whose
//    values change are the fields that the column feeds; every one of them must have a declared
//    domain in the input checks (io::fieldDomains). A column whose change the library refuses, or
//    which changes which rows the selection holds, is a key; one that changes no field is read by
//    no calculation of these cases. What each column is, is printed, column by column.
// 3. For every column that feeds a field with a domain, values just outside the domain are written
//    into the case and the calculation must refuse them (a fatal error that names the value,
//    nothing stored, the three files as they were), and the ends just inside must let it run; a
//    method setting outside its range must be corrected and reported, a field that is not used
//    must leave the beta as it was. The parameters of every distribution type are tried the same
//    way, on the strength variable R and the load variable Q of E2 (and on E5's table of Q).
//
// The values written are derived from the domains themselves; the cases' own values stay as the
// case scripts give them. Cost: some two thousand reads of the library and some three hundred small
// calculations, about ten seconds.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/tests/endToEnd/endToEndSupport.h"
#include "combination/combinationTree.h"
#include "combination/ringCombination.h"
#include "io/calculationRecord.h"
#include "calculation/submechanismComputation.h"
#include "io/inputChecks.h"
#include "io/inputPreparation.h"
#include "io/inputRelations.h"
#include "io/releaseInputData.h"
#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "platform/textFormat.h"
#include "platform/tests/testFolder.h"

namespace calculation::endToEnd {
namespace {

constexpr const char* databaseNames[] = {"project", "config", "hydraulic"};

struct schemaColumn {
  database file;
  std::string table;
  std::string column;
  std::string type;  // INTEGER or REAL
  bool key;          // an integer of the table's primary key, a unique index or a foreign key
  bool unique;       // part of the primary key or of a unique index
  std::string name() const { return std::string(databaseNames[file]) + "." + table + "." + column; }
};

// 1. The numeric columns of the schema.
std::vector<schemaColumn> numericColumns() {
  const io::testing::databaseFiles files = io::testing::buildDatabases("schemaOnly", {});
  const std::string paths[] = {files.project, files.config, files.hydraulic};
  std::vector<schemaColumn> columns;
  for (int d = 0; d < 3; ++d) {
    const std::string unique = "(p.pk > 0 OR EXISTS (SELECT 1 FROM pragma_index_list(m.name) l JOIN "
                               "pragma_index_info(l.name) i WHERE l.\"unique\" = 1 AND i.name = p.name))";
    const std::string foreign = "EXISTS (SELECT 1 FROM pragma_foreign_key_list(m.name) f WHERE f.\"from\" = p.name)";
    for (const auto& row :
         queryRows(paths[d], "SELECT m.name, p.name, p.type, " + unique + ", " + foreign +
                                 " FROM sqlite_schema m JOIN pragma_table_info(m.name) p WHERE m.type = 'table' AND "
                                 "p.type IN ('INTEGER', 'REAL') ORDER BY m.name, p.cid")) {
      const bool isUnique = row[3] == "1";
      const bool key = row[2] == "INTEGER" && (isUnique || row[4] == "1");
      columns.push_back({static_cast<database>(d), row[0], row[1], row[2], key, isUnique});
    }
  }
  return columns;
}

// ---- The cases -------------------------------------------------------------------------------------

struct probeCase {
  std::string name;
  std::vector<std::string> scripts;
  int mechanism;
};

const std::vector<probeCase> cases = {{"E2+", {"e2.sql", "domains.sql"}, 1},
                                      {"E5", {"e2.sql", "e5.sql"}, 1},
                                      {"E1", {"e1.sql"}, 110},
                                      {"E4", {"e4.sql"}, 102}};

// The files of a case, built once; trials work on copies.
const io::testing::databaseFiles& builtCase(const probeCase& c) {
  static std::map<std::string, io::testing::databaseFiles> built;
  const auto found = built.find(c.name);
  if (found != built.end()) return found->second;
  return built.emplace(c.name, buildCase("domains-" + std::to_string(built.size()), c.scripts)).first->second;
}

// The case's files with the one of `file` copied to "<stem>.<kind>.sqlite", for a change that the
// library only reads.
io::testing::databaseFiles oneCopied(const io::testing::databaseFiles& files, database file, const std::string& stem) {
  io::testing::databaseFiles copy = files;
  std::string& path = file == project ? copy.project : file == configuration ? copy.config : copy.hydraulic;
  const std::string target = stem + "." + databaseNames[file] + ".sqlite";
  std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing);
  path = target;
  return copy;
}

io::testing::databaseFiles copyOf(const io::testing::databaseFiles& files, const std::string& stem) {
  const io::testing::databaseFiles copy{stem + ".project.sqlite", stem + ".config.sqlite", stem + ".hydraulic.sqlite"};
  const auto overwrite = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(files.project, copy.project, overwrite);
  std::filesystem::copy_file(files.config, copy.config, overwrite);
  std::filesystem::copy_file(files.hydraulic, copy.hydraulic, overwrite);
  return copy;
}

// ---- What the library delivers ---------------------------------------------------------------------

// Where a number of the records sits: table, field (or set-key field), record, element.
struct place {
  int table;
  std::string field;
  int record;
  int element;  // element of the field; for a number set: row * 100 + column
  bool operator<(const place& o) const {
    return std::tie(table, field, record, element) < std::tie(o.table, o.field, o.record, o.element);
  }
};

// The fields that count the rows of the number set a key field names.
const std::map<std::pair<int, std::string>, std::string> setCounts = {
    {{NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "distributionTableSetId"}, "nrDistributionElements"},
    {{NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "peakDurationTableSetId"}, "nrPeakDurationElements"},
    {{NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "durationLineTableSetId"}, "nrDurationLineElements"},
    {{NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "correctionPairsSetId"}, "nrCorrectionPairs"},
    {{NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "uncertaintyParametersSetId"}, "nrUncertaintyRows"},
    {{NATIVEIO_TABLE_LAKE_RESULTS, "alphaSetId"}, "nrAlphas"},
    {{NATIVEIO_TABLE_STABILITY_RESULTS, "alphaSetId"}, "nrAlphas"},
    {{NATIVEIO_TABLE_SEICHES, "setKey"}, "nrPairs"}};

struct snapshot {
  bool read = false;
  std::string error;
  std::map<int, int> counts;
  std::map<place, double> numbers;
};

std::vector<double> setValues(int key, std::size_t n) {
  nativeIoTests::Record set(NATIVEIO_TABLE_NUMBER_SETS, key);
  if (set.status() != 0 || n == 0) return {};
  return nativeIoTests::reals(set.bytes(), n);
}

// Every number of every record of the case's selection, as the library delivers it.
snapshot readRecords(const io::testing::databaseFiles& files, int mechanism) {
  snapshot s;
  const int status = nativeIoTests::readAllData(files.project, files.config, files.hydraulic, 1, mechanism, 1, 0);
  if (status != 0) {
    s.error = nativeIoTests::lastError();
    return s;
  }
  s.read = true;
  for (const nativeIo::RecordLayout& layout : nativeIo::recordLayouts) {
    if (layout.size == 0) continue;
    const int n = nativeIoTests::count(layout.tableId);
    s.counts[layout.tableId] = n;
    for (int i = 1; i <= n; ++i) {
      nativeIoTests::Record record(layout.tableId, i);
      if (record.status() != 0) continue;
      for (int f = 0; f < layout.fieldCount; ++f) {
        const nativeIo::Field& field = layout.fields[f];
        for (int e = 0; e < field.count; ++e) {
          const unsigned char* at = record.bytes() + field.offset + e * field.width;
          double value = 0.0;
          if (nativeIo::heldAsReal(field.kind)) {
            std::memcpy(&value, at, 8);
          } else if (field.kind != nativeIo::FieldKind::text) {
            std::int32_t integer = 0;
            std::memcpy(&integer, at, 4);
            value = integer;
          } else {
            continue;
          }
          const auto counted = setCounts.find({layout.tableId, std::string(field.name)});
          if (counted == setCounts.end()) {
            s.numbers[{layout.tableId, std::string(field.name), i, e}] = value;
            continue;
          }
          // A key field: the numbers of its set, by row and column, in place of the key.
          const io::fieldDomain* domain = io::findFieldDomain(layout.tableId, field.name);
          const std::size_t width = domain ? io::setDomainOf(domain->domain.set, 17).columns.size() : 2;
          const int rows = nativeIoTests::integerAt(record.bytes(), layout.tableId, counted->second);
          const std::vector<double> values = setValues(static_cast<int>(value), static_cast<std::size_t>(rows) * width);
          for (std::size_t k = 0; k < values.size(); ++k) {
            s.numbers[{layout.tableId, std::string(field.name), i, static_cast<int>((k / width) * 100 + k % width)}] =
                values[k];
          }
        }
      }
      if (layout.tableId == NATIVEIO_TABLE_RESULT_TABLES) {
        // The axis points (27) and values (28) of result table i.
        std::size_t points = 0, product = 1;
        for (int k = 0; k < 5; ++k) {
          const int size = nativeIoTests::integerAt(record.bytes(), layout.tableId, "axisSizes", k);
          points += static_cast<std::size_t>(size);
          product *= static_cast<std::size_t>(size);
        }
        for (const auto& [table, n2] : {std::pair{NATIVEIO_TABLE_RESULT_AXIS_VALUES, points},
                                        std::pair{NATIVEIO_TABLE_RESULT_VALUES, product}}) {
          nativeIoTests::Record array(table, i);
          if (array.status() != 0) continue;
          const std::vector<double> values = nativeIoTests::reals(array.bytes(), n2);
          for (std::size_t k = 0; k < values.size(); ++k) s.numbers[{table, "values", i, static_cast<int>(k)}] = values[k];
        }
      }
    }
  }
  return s;
}

// ---- 2. Probing ---------------------------------------------------------------------------------

enum class reach { fields, key, noRow, refusedByLibrary, selectsRows, noField, unchangeable };

// A field that a column feeds, and the case in which it was found first.
struct fieldReached {
  int table;
  std::string field;
  const probeCase* where;
  std::set<int> setColumns;  // for a number set: the columns of its rows the column feeds
};

struct probeResult {
  reach kind = reach::noRow;
  std::string how;  // the library's refusal, or the cases
  std::vector<fieldReached> fields;
};

std::string changeStatement(const schemaColumn& c, const std::string& expression) {
  return "UPDATE " + c.table + " SET " + c.column + " = " + expression;
}

bool hasRows(const std::string& file, const std::string& table) {
  return io::testing::queryText(file, "SELECT COUNT(*) FROM " + table) != "0";
}

std::map<std::string, snapshot> baselines;

probeResult probe(const schemaColumn& column) {
  probeResult result;
  if (column.key) {
    result.kind = reach::key;
    return result;
  }
  std::string refusal;
  bool changed = false;
  bool selects = false;
  bool changesNothing = false;
  bool anyRow = false;
  std::string probedIn;
  for (const probeCase& c : cases) {
    // Later cases are probed for what the earlier ones did not show: a column that fed nothing
    // yet, or one that feeds number sets, whose meaning depends on the record that names them.
    bool setsOnly = !result.fields.empty();
    for (const fieldReached& f : result.fields) setsOnly = setsOnly && setCounts.count({f.table, f.field}) > 0;
    if (!result.fields.empty() && !setsOnly) break;
    const io::testing::databaseFiles& files = builtCase(c);
    if (!hasRows(pathOf(files, column.file), column.table)) continue;
    anyRow = true;
    probedIn += (probedIn.empty() ? "" : ", ") + c.name;
    snapshot& before = baselines[c.name];
    if (!before.read) before = readRecords(files, c.mechanism);
    // Changes that a column's CHECK may allow: a step, its mirror, and the codes of small lists.
    const std::string& C = column.column;
    const std::vector<std::string> changes =
        column.type == "REAL" ? std::vector<std::string>{C + " * 0.5 + 0.25", C + " + 1"}
                              : std::vector<std::string>{C + " + 1", C + " - 1", "1 - " + C, "2", "3"};
    for (const std::string& change : changes) {
      const io::testing::databaseFiles copy = oneCopied(files, column.file, "probe");
      if (!nativeIoTests::rawExecute(pathOf(copy, column.file), changeStatement(column, change)).empty()) continue;
      changed = true;
      const snapshot after = readRecords(copy, c.mechanism);
      if (!after.read) {
        refusal = after.error;
        continue;
      }
      if (after.counts != before.counts) {
        selects = true;
        continue;
      }
      std::map<std::pair<int, std::string>, std::set<int>> changed;
      for (const auto& [where, value] : after.numbers) {
        const auto old = before.numbers.find(where);
        if (old != before.numbers.end() && (old->second == value || (std::isnan(old->second) && std::isnan(value)))) {
          continue;
        }
        std::set<int>& setColumns = changed[{where.table, where.field}];
        if (setCounts.count({where.table, where.field}) > 0) setColumns.insert(where.element % 100);
      }
      if (changed.empty()) {
        changesNothing = true;
        continue;
      }
      for (const auto& [key, setColumns] : changed) {
        bool known = false;
        for (fieldReached& f : result.fields) {
          if (f.table != key.first || f.field != key.second) continue;
          known = true;
          f.setColumns.insert(setColumns.begin(), setColumns.end());
        }
        if (!known) result.fields.push_back({key.first, key.second, &c, setColumns});
      }
      result.how += (result.how.empty() ? "" : ", ") + c.name;
      break;
    }
  }
  if (!result.fields.empty()) {
    result.kind = reach::fields;
  } else if (!anyRow) {
    result.kind = reach::noRow;
  } else if (!changed) {
    result.kind = reach::unchangeable;
  } else if (!refusal.empty()) {
    result = {reach::refusedByLibrary, refusal, {}};
  } else if (selects) {
    result.kind = reach::selectsRows;
  } else if (changesNothing) {
    result.kind = reach::noField;
    result.how = probedIn;
  }
  return result;
}


// ---- The ends, written once here ---------------------------------------------------------------------

// The ends of every field whose domain has ends or a list of codes, written here from what the
// computations that take the values need (a square root, a division, a probability, a list of the
// codes a routine handles), not taken from the domain table they check: the domain table must hold
// each of them as written, every domain of the table with an end must be written here, and the
// trials of the columns and distribution types take their values from here. `low` and `high` with
// their open ends, or the codes.
struct writtenEnd {
  int table;  // input table; 0 for a distribution parameter
  std::string field;  // the field; for a distribution parameter "<type>.<k>"
  io::domainKind kind;
  double low, high;
  bool lowOpen, highOpen;
  std::vector<int> codes;
  const char* why;
};

constexpr double inf = std::numeric_limits<double>::infinity();
using K = io::domainKind;

writtenEnd range(int table, const std::string& field, double low, double high, bool lowOpen, bool highOpen,
                 const char* why, K kind = K::realRange) {
  return {table, field, kind, low, high, lowOpen, highOpen, {}, why};
}
writtenEnd codeList(int table, const std::string& field, std::vector<int> codes, const char* why) {
  return {table, field, K::codes, -inf, inf, false, false, std::move(codes), why};
}

const std::vector<writtenEnd>& writtenEnds() {
  static const std::vector<writtenEnd> ends = [] {
    std::vector<writtenEnd> e;
    for (int t : {NATIVEIO_TABLE_STRENGTH_VARIABLES, NATIVEIO_TABLE_LOAD_VARIABLES}) {
      e.push_back(range(t, "rhoX", 0, 1, false, false, "the upscaling over length takes sqrt(rhoX) and sqrt(1 - rhoX)"));
      e.push_back(range(t, "rhoT", 0, 1, false, false, "the upscaling over time takes sqrt(rhoT) and sqrt(1 - rhoT)"));
      // The weighting with a wind direction's probability squares the correlation it builds from
      // rhoW, so a negative rhoW would weigh as the positive one.
      e.push_back(range(t, "rhoW", 0, 1, false, false, "the weighting over wind directions squares it"));
      e.push_back(range(t, "timeScale", 0, inf, true, false, "a time scale divides the period", K::numberText));
    }
    const int sub = NATIVEIO_TABLE_SUBMECHANISMS;
    e.push_back(codeList(sub, "hydraulicLoadType", {0, 1, 3, 4, 5, 6}, "the load types the hydraulic loads compute"));
    e.push_back(codeList(sub, "wavePeriodSequence", {3456, 4356, 5346, 6345}, "the four orders of the wave periods"));
    e.push_back(range(sub, "maxCores", 1, inf, false, false, "a count of cores", K::integerRange));
    const int sd = NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS;
    e.push_back(codeList(sd, "distributionType", {-1, 0, 2, 4, 18}, "the types the strength set-up takes"));
    e.push_back(codeList(sd, "deviationType", {0, 1}, "standard deviation (1) or variation coefficient (0)"));
    e.push_back(codeList(sd, "deviationType", {1}, "a Rayleigh distribution has no variation coefficient"));
    e.push_back(range(sd, "variationCoefficient", 0, inf, false, false, "a standard deviation of 0 or more"));
    e.push_back(range(sd, "correlationLength", 0, inf, false, false, "a length"));
    const int ld = NATIVEIO_TABLE_LOAD_DISTRIBUTIONS;
    e.push_back(codeList(ld, "distributionType",
                         {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
                         "the types the load statistics compute"));
    e.push_back(codeList(ld, "correlationModel", {0, 1, 4, 5}, "the correlation models computed"));
    e.push_back(range(ld, "correlationParameter1", 0, inf, false, false, "the spread of the SLV model"));
    e.push_back({ld, "correlationParameter2", K::nonZero, -inf, inf, false, false, {}, "c2 divides"});
    e.push_back(codeList(ld, "durationLineType", {0, 1, 2, 3}, "none, the cubic, the table, the table in ln"));
    e.push_back(codeList(ld, "uncertaintyDistributionType", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 18},
                         "the parametric types"));
    e.push_back(codeList(ld, "uncertaintyType", {1, 2, 3, 4}, "added, multiplied, and each with a floor of 0"));
    const int nu = NATIVEIO_TABLE_NUMERICS;
    e.push_back(codeList(nu, "method", {1, 3, 4, 5, 6, 11, 12, 13, 14}, "the methods and their combinations"));
    e.push_back(range(nu, "formNumberOfIterations", 1, inf, false, false, "at least one iteration", K::correctedByMethod));
    e.push_back(range(nu, "formRelaxationFactor", 0, 1, true, true, "a relaxation factor", K::correctedByMethod));
    e.push_back(range(nu, "formEpsBeta", 0, inf, true, false, "an accuracy", K::correctedByMethod));
    e.push_back(range(nu, "formEpsZfunc", 0, inf, true, false, "an accuracy", K::correctedByMethod));
    e.push_back(range(nu, "dsStartMethod", 0, 30081, false, false, "the seeds of the generator", K::integerRange));
    e.push_back(codeList(nu, "dSIterationMethod", {1}, "the one line search"));
    e.push_back(range(nu, "dsMinNumberOfIterations", -inf, inf, false, false, "corrected to the most",
                      K::correctedByMethod));
    e.push_back(range(nu, "dsMaxNumberOfIterations", 1, inf, false, false, "at least one sample",
                      K::correctedByMethod));
    e.push_back(range(nu, "dsVarCoefficient", 0, inf, true, false, "a variation coefficient", K::correctedByMethod));
    e.push_back(range(nu, "niUMin", -inf, inf, false, false, "corrected to the highest", K::correctedByMethod));
    e.push_back(range(nu, "niUMax", -inf, inf, false, false, "corrected to the lowest", K::correctedByMethod));
    e.push_back(range(nu, "niNumberOfIntervals", 1, inf, false, false, "at least one interval", K::correctedByMethod));
    e.push_back(range(NATIVEIO_TABLE_SECTION, "relativePosition", 0, 100, false, false, "percent between the stations"));
    e.push_back(range(NATIVEIO_TABLE_SECTION, "length", 0, inf, false, false, "a length"));
    e.push_back(codeList(NATIVEIO_TABLE_DESIGN_SETTINGS, "designMethod", {0, 1, 2, 3, 4, 5, 6, 7}, "the design methods"));
    e.push_back(range(NATIVEIO_TABLE_SWELL, "swellHeight", 0, inf, false, false, "a height"));
    e.push_back(range(NATIVEIO_TABLE_SWELL, "swellPeriod", 0, inf, false, false, "a period"));
    e.push_back(range(NATIVEIO_TABLE_PROFILE_POINTS, "roughness", 0, inf, true, false, "a roughness factor divides"));
    e.push_back(codeList(NATIVEIO_TABLE_FORELAND_MODEL, "model", {0, 2, 3}, "none, energy decay, roller model"));
    e.push_back(range(NATIVEIO_TABLE_WIND_DIRECTIONS, "probability", 0, 1, false, false, "a probability"));
    // Wind directions are matched within 0.1 degree, which reals tell apart below 2^50.
    for (const auto& [t, field] : {std::pair{NATIVEIO_TABLE_WIND_DIRECTIONS, "angle"},
                                   std::pair{NATIVEIO_TABLE_RESULT_TABLES, "windDirectionAngle"}}) {
      e.push_back(range(t, field, -std::ldexp(1.0, 50), std::ldexp(1.0, 50), true, true,
                        "matched within 0.1 degree"));
    }
    e.push_back(range(NATIVEIO_TABLE_WIND_WAVES, "waveReductionFactor", 0, inf, false, false, "a factor on a height"));
    e.push_back(range(NATIVEIO_TABLE_FETCH_AREAS, "length", 0, inf, false, false, "a length"));
    e.push_back(codeList(NATIVEIO_TABLE_CALCULATION_SCHEME, "calculationScheme", {0, 1, 2, 3}, "none, FBC, APT, NTI"));
    e.push_back(codeList(NATIVEIO_TABLE_CALCULATION_SCHEME, "uncertaintyOption", {0, 1, 2, 3}, "the options"));
    e.push_back(range(NATIVEIO_TABLE_LAKE_RESULTS, "windspeed", 0, inf, false, false, "a speed"));
    e.push_back(range(NATIVEIO_TABLE_LAKE_RESULTS, "pf", 0, 1, false, false, "a probability"));
    e.push_back(range(NATIVEIO_TABLE_CLOSING_SCENARIO_RULES, "probability", 0, 1, false, false, "a probability"));
    e.push_back(range(NATIVEIO_TABLE_STORED_RESULTS, "probability", 0, 100, false, false, "a percentage"));
    e.push_back(range(NATIVEIO_TABLE_MECHANISM_TEXTS, "referencePeriodText", 0, inf, true, false,
                      "the period divides time scales", K::numberText));
    e.push_back(codeList(NATIVEIO_TABLE_DAM, "damType", {0, 1, 2, 3}, "none, caisson, vertical wall, rubble mound"));
    e.push_back(range(NATIVEIO_TABLE_MODEL_FACTORS, "standardDeviation", 0, inf, false, false, "a standard deviation"));
    // The distribution parameters, "<type>.<k>", from the u-to-x transforms.
    const auto p = [&](int type, int k, double low, double high, bool lowOpen, bool highOpen, const char* why) {
      e.push_back(range(0, std::to_string(type) + "." + std::to_string(k), low, high, lowOpen, highOpen, why));
    };
    for (int type : {2, 3, 4}) p(type, 2, 0, inf, false, false, "a standard deviation: 0 a fixed value");
    p(5, 1, 0, inf, true, false, "the rate divides");
    p(6, 2, 0, inf, true, false, "the scale divides");
    p(7, 2, 0, inf, true, false, "the standard deviation divides");
    p(8, 1, 0, inf, true, false, "a scale");
    p(8, 2, 0, inf, true, false, "the shape divides");
    p(9, 1, 0, inf, true, false, "a scale");
    p(10, 2, 0, inf, true, false, "a scale");
    p(14, 1, 0, inf, true, false, "a scale");
    p(14, 2, 0, inf, true, false, "the shape divides");
    p(14, 3, 0, inf, false, false, "a threshold of 0 or more");
    p(14, 4, 0, inf, true, false, "the frequency divides");
    e.push_back({0, "15.1", K::nonZero, -inf, inf, false, false, {}, "a divides"});
    e.push_back({0, "16.1", K::nonZero, -inf, inf, false, false, {}, "a divides"});
    p(16, 4, 0, 1, false, true, "a probability below 1");
    p(18, 1, 0, inf, true, false, "a scale");
    p(18, 2, 1, inf, false, false, "the maximum of at least one");
    return e;
  }();
  return ends;
}

bool sameDomain(const io::valueDomain& d, const writtenEnd& w) {
  if (d.kind != w.kind) return false;
  if (w.kind == K::codes) {
    std::vector<int> a = d.codes, b = w.codes;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
  }
  if (w.kind == K::nonZero) return true;
  return d.low == w.low && d.high == w.high && d.lowOpen == w.lowOpen && d.highOpen == w.highOpen;
}

io::valueDomain domainOf(const writtenEnd& w) {
  io::valueDomain d;
  d.kind = w.kind;
  d.low = w.low;
  d.high = w.high;
  d.lowOpen = w.lowOpen;
  d.highOpen = w.highOpen;
  d.codes = w.codes;
  return d;
}

bool hasEnds(io::domainKind kind) {
  return kind == K::realRange || kind == K::integerRange || kind == K::codes || kind == K::nonZero ||
         kind == K::correctedByMethod || kind == K::numberText;
}

// The written end that a domain of the table must be; null when none is written.
const writtenEnd* writtenFor(int table, const std::string& field, const io::valueDomain& d) {
  const writtenEnd* any = nullptr;
  for (const writtenEnd& w : writtenEnds()) {
    if (w.table != table || w.field != field) continue;
    if (sameDomain(d, w)) return &w;
    any = &w;
  }
  return any;
}

// The domain a trial takes: the written one when there is one.
io::valueDomain triedDomain(int table, const std::string& field, const io::valueDomain& d) {
  const writtenEnd* w = hasEnds(d.kind) ? writtenFor(table, field, d) : nullptr;
  return w != nullptr ? domainOf(*w) : d;
}

TEST(InputDomains, TheDomainTableHoldsEveryEndWrittenBesideItsTest) {
  std::vector<std::string> failures;
  std::vector<bool> matched(writtenEnds().size(), false);
  const auto check = [&](int table, const std::string& field, const io::valueDomain& d) {
    if (!hasEnds(d.kind)) return;
    for (std::size_t i = 0; i < writtenEnds().size(); ++i) {
      const writtenEnd& w = writtenEnds()[i];
      if (w.table == table && w.field == field && sameDomain(d, w)) {
        matched[i] = true;
        return;
      }
    }
    failures.push_back("table " + std::to_string(table) + " " + field + ": the domain table says it must " +
                       io::domainText(d) + ", which no end written beside this test gives");
  };
  for (const io::fieldDomain& d : io::fieldDomains()) check(d.table, std::string(d.field), d.domain);
  for (const io::distributionDomain& t : io::distributionDomains()) {
    for (int k = 1; k <= 4; ++k) {
      const io::parameterDomain& p = t.parameters[static_cast<std::size_t>(k - 1)];
      if (!p.role.empty()) check(0, std::to_string(t.type) + "." + std::to_string(k), p.domain);
    }
  }
  for (std::size_t i = 0; i < writtenEnds().size(); ++i) {
    if (matched[i]) continue;
    const writtenEnd& w = writtenEnds()[i];
    failures.push_back("table " + std::to_string(w.table) + " " + w.field + " must " + io::domainText(domainOf(w)) +
                       " (" + w.why + "), which the domain table does not say");
  }
  std::string text;
  for (const std::string& f : failures) text += "\n  " + f;
  EXPECT_TRUE(failures.empty()) << failures.size() << " differences:" << text;
}

// ---- 3. Trials ----------------------------------------------------------------------------------

std::string fileBytes(const std::string& file) { return unitTesting::readFile(file); }

std::vector<std::string> logLines(const std::string& log) {
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string number(double v) { return platform::shortestReal(v); }

// A value as SQL takes it: a real with every digit it has, an infinity as an overflowing literal,
// NaN as NULL.
std::string sqlNumber(double v) {
  if (std::isinf(v)) return v > 0 ? "1e999" : "-1e999";
  if (std::isnan(v)) return "NULL";
  std::ostringstream text;
  text.precision(17);
  text << v;
  std::string s = text.str();
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

enum class expect {
  refused,       // a fatal error naming the value; nothing stored; the files as they were
  runs,          // no fatal error
  notRefused,    // no fatal error of the input checks (the set-up of the trial may break the case)
  corrected,     // a method setting corrected and reported as an error; no fatal error
  unchanged,     // the beta of the case as it is
  named,         // a finite beta stored, or none, with a message that names the value and its record
};

const char* expectText(expect e) {
  switch (e) {
    case expect::refused: return "refused";
    case expect::runs: return "runs";
    case expect::notRefused: return "not refused";
    case expect::corrected: return "corrected";
    case expect::unchanged: return "unchanged";
    case expect::named: return "a finite beta, or none with a message naming the value";
  }
  return "";
}

struct trial {
  std::vector<std::pair<database, std::string>> changes;  // SQL, in order
  expect outcome;
  double value;  // the value whose text the refusal must name; NaN: none
};

double storedBeta(const std::string& projectFile, int mechanism) {
  return io::testing::queryReal(projectFile, "SELECT Beta FROM BetaResults WHERE MechanismId = " +
                                                 std::to_string(mechanism) +
                                                 " AND SectionId = 1 AND LayerId = 0 AND AlternativeId = 1");
}

std::map<std::string, double> caseBetas;
int trialCount = 0;

double caseBeta(const probeCase& c) {
  const auto found = caseBetas.find(c.name);
  if (found != caseBetas.end()) return found->second;
  const io::testing::databaseFiles plain = copyOf(builtCase(c), "baseline");
  calculate(settingsFor(plain, "baseline", c.mechanism, 2));
  return caseBetas[c.name] = storedBeta(plain.project, c.mechanism);
}

// "" when the calculation did what the trial expects; else why not.
std::string runTrial(const probeCase& c, const trial& t) {
  ++trialCount;
  const io::testing::databaseFiles copy = copyOf(builtCase(c), "trial");
  for (const auto& [file, sql] : t.changes) {
    const std::string error = nativeIoTests::rawExecute(pathOf(copy, file), sql);
    if (error.empty()) continue;
    // The file's schema holds the value out: refused before any calculation sees it.
    if (t.outcome == expect::refused && error.find("CHECK constraint") != std::string::npos) return "";
    // NULL in a column that the file's schema holds to values: no value that is not a number.
    if (t.outcome == expect::named && error.find("NOT NULL constraint") != std::string::npos) return "";
    return "the change cannot be made: " + sql + ": " + error;
  }
  const std::string before[] = {fileBytes(copy.project), fileBytes(copy.config), fileBytes(copy.hydraulic)};
  const io::calculationSettings settings = settingsFor(copy, "trial", c.mechanism, 2);
  std::filesystem::remove(settings.logFile);
  const calculationOutcome outcome = calculate(settings);
  const std::vector<std::string> log = logLines(settings.logFile);
  const auto logHas = [&](const std::string& start, const std::string& part) {
    for (const std::string& line : log) {
      if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos) return true;
    }
    return false;
  };
  const std::string fatal = outcome.fatal.occurred ? outcome.fatal.message : "no fatal error";
  switch (t.outcome) {
    case expect::refused:
      if (!outcome.fatal.occurred) return "not refused (beta " + number(outcome.results.beta) + ")";
      if (!std::isnan(t.value) && !logHas("Fatal error:", number(t.value))) {
        return "refused without naming " + number(t.value) + ": " + fatal;
      }
      if (!std::isnan(outcome.results.beta)) return "refused, yet beta " + number(outcome.results.beta);
      if (fileBytes(copy.project) != before[0] || fileBytes(copy.config) != before[1] ||
          fileBytes(copy.hydraulic) != before[2]) {
        return "refused, yet a file changed";
      }
      return "";
    case expect::runs:
      return outcome.fatal.occurred ? "refused: " + fatal : "";
    case expect::notRefused:
      return logHas("Fatal error: Input table", "") ? "refused: " + fatal : "";
    case expect::corrected:
      if (outcome.fatal.occurred) return "refused: " + fatal;
      return logHas("Error:", "") ? "" : "not corrected";
    case expect::unchanged: {
      if (outcome.fatal.occurred) return "refused: " + fatal;
      const double beta = storedBeta(copy.project, c.mechanism);
      const double expected = caseBeta(c);
      return beta == expected ? "" : "beta " + number(beta) + " where the case gives " + number(expected);
    }
    case expect::named: {
      // A value that can make a NaN: the calculation stores a finite beta, or stores none and a
      // fatal error or an error names the value with its table and record (or stored result).
      const std::string stored = io::testing::queryText(
          copy.project, "SELECT quote(Beta) FROM BetaResults WHERE MechanismId = " + std::to_string(c.mechanism) +
                            " AND SectionId = 1 AND LayerId = 0 AND AlternativeId = 1");
      if (stored == "NULL") return "a beta that is not a number stored";
      if (!stored.empty() && !outcome.fatal.occurred && std::isfinite(outcome.results.beta)) return "";
      const std::vector<std::string> texts =
          std::isnan(t.value) ? std::vector<std::string>{"NULL", "NaN", "not a number"}
                              : std::vector<std::string>{number(t.value)};
      // The changes that make a domain's condition hold may leave another field of the record
      // outside its own domain: its refusal names that field and the record.
      const bool setUp = t.changes.size() > 1;
      for (const std::string& line : log) {
        if (setUp && line.rfind("Fatal error: Input table ", 0) == 0) return stored.empty() ? "" : "refused, yet stored";
        if (line.rfind("Fatal error:", 0) != 0 && line.rfind("Error:", 0) != 0) continue;
        const bool record = line.find("table") != std::string::npos || line.find("record") != std::string::npos ||
                            line.find("stored result") != std::string::npos;
        for (const std::string& text : texts) {
          if (record && line.find(text) != std::string::npos) return stored.empty() ? "" : "refused, yet a beta stored";
        }
      }
      return "no beta (" + number(outcome.results.beta) + "), and no message names " + texts.front() +
             " with its record: " + fatal;
    }
  }
  return "";
}

double below(double v) { return std::nextafter(v, -std::numeric_limits<double>::infinity()); }
double above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

// The values just outside a domain and the ends just inside it, each with what the calculation
// must do with it. Domains without an end (any number) are tried with an infinity.
std::vector<std::pair<double, expect>> triedValues(const io::valueDomain& d) {
  using io::domainKind;
  std::vector<std::pair<double, expect>> values;
  const bool integer = d.kind == domainKind::integerRange;
  const expect outside = d.kind == domainKind::correctedByMethod ? expect::corrected : expect::refused;
  switch (d.kind) {
    case domainKind::anyNumber:
      values.push_back({std::numeric_limits<double>::infinity(), expect::refused});
      // The largest finite values, which the computation may take beyond the finite range.
      values.push_back({1e308, expect::named});
      values.push_back({-1e308, expect::named});
      break;
    case domainKind::storedResult:
      // NULL: a result not computed.
      values.push_back({std::numeric_limits<double>::quiet_NaN(), expect::named});
      break;
    case domainKind::nonZero:
      values.push_back({0.0, expect::refused});
      break;
    case domainKind::codes: {
      const auto [low, high] = std::minmax_element(d.codes.begin(), d.codes.end());
      values.push_back({*high + 1.0, expect::refused});
      values.push_back({*low - 1.0, expect::refused});
      break;
    }
    case domainKind::realRange:
    case domainKind::integerRange:
    case domainKind::correctedByMethod:
      if (std::isfinite(d.low)) {
        values.push_back({d.lowOpen ? d.low : integer ? d.low - 1 : below(d.low), outside});
        values.push_back({!d.lowOpen ? d.low : integer ? d.low + 1 : above(d.low), expect::runs});
      }
      if (std::isfinite(d.high)) {
        values.push_back({d.highOpen ? d.high : integer ? d.high + 1 : above(d.high), outside});
        values.push_back({!d.highOpen ? d.high : integer ? d.high - 1 : below(d.high), expect::runs});
      }
      break;
    default:
      break;
  }
  return values;
}

std::string kindText(io::domainKind kind) {
  switch (kind) {
    case io::domainKind::anyInteger: return "every integer has a meaning";
    case io::domainKind::logical: return "a logical";
    case io::domainKind::identifier: return "an id, position or count: the reading places it";
    case io::domainKind::distributionParameter: return "a distribution parameter (the distribution trials)";
    case io::domainKind::storedResult: return "a stored result";
    default: return "no end to try";
  }
}

// Per field: the schema columns that feed it (per column of a number set), from the probes.
struct fieldColumn {
  const schemaColumn* column;
  int setColumn;  // -1: not a number set
};
using fieldColumns = std::map<std::pair<int, std::string>, std::vector<fieldColumn>>;

const schemaColumn* columnFor(const fieldColumns& columns, int table, const std::string& field,
                              const std::string& inTable = "", int setColumn = -1) {
  const auto found = columns.find({table, field});
  if (found == columns.end()) return nullptr;
  for (const fieldColumn& f : found->second) {
    if ((inTable.empty() || f.column->table == inTable) && f.setColumn == setColumn) return f.column;
  }
  return nullptr;
}

// The changes that make a domain's condition hold in the case: each tested field set to its first
// value. False when that cannot be done here (a condition that excludes values, or a field that
// no column of the same table feeds).
bool conditionChanges(const io::domainCondition& when, int table, const schemaColumn& column,
                      const fieldColumns& columns, std::vector<std::pair<database, std::string>>& changes) {
  for (const io::fieldTest& test : when.fields) {
    if (test.except) return false;
    const schemaColumn* source = columnFor(columns, table, std::string(test.field), column.table);
    if (source == nullptr) return false;
    changes.push_back({source->file, changeStatement(*source, std::to_string(test.values.front()))});
    // A correlation model other than 0 correlates the variable with a partner, which the relations
    // of the input require to be another load variable whose standard-normal value the methods
    // draw: load variable 3 (P), which the set-up adds to the case, stochastic and feeding nothing
    // (its value is drawn without a distribution of its own; the cases' own are 1 and 2).
    if (table == NATIVEIO_TABLE_LOAD_DISTRIBUTIONS && test.field == "correlationModel" && test.values.front() != 0) {
      const schemaColumn* partner = columnFor(columns, table, "partnerVariable", column.table);
      if (partner == nullptr) return false;
      changes.push_back({configuration, "INSERT INTO LoadVariables (VariableId, InputVariableId, Name, "
                                        "LoadVariableType, IsStochast, TimeScale) VALUES (3, 0, 'P', 1, 1, '1')"});
      changes.push_back({partner->file, changeStatement(*partner, "3")});
    }
  }
  return true;
}

struct report {
  std::vector<std::string> lines;
  std::vector<std::string> failures;
  void check(const std::string& what, const probeCase& c, const trial& t) {
    const std::string why = runTrial(c, t);
    if (!why.empty()) failures.push_back(what + " in " + c.name + ", expected " + expectText(t.outcome) + ": " + why);
  }
};

// The rows of a number set: the values outside a column's domain in every row; the ends inside it
// in the row where the set's order allows them; and for an ordered column the order reversed.
void trySetColumn(const schemaColumn& column, const probeCase& c, const io::setDomain& set, int k,
                  const std::vector<std::pair<database, std::string>>& setUp, const std::string& what, report& r) {
  const io::setColumn& sc = set.columns[static_cast<std::size_t>(k)];
  const bool positioned = !io::testing::queryText(pathOf(builtCase(c), column.file),
                                                  "SELECT name FROM pragma_table_info('" + column.table +
                                                      "') WHERE name = 'Position'")
                               .empty();
  int tried = 0;
  for (const auto& [value, outcome] : triedValues(sc.domain)) {
    trial t{setUp, outcome, value};
    std::string where;
    if (outcome != expect::refused && sc.order != io::setOrder::none && positioned) {
      // An end inside the domain, in the row whose place in the order it can take.
      const bool atFirst = (sc.order == io::setOrder::nonIncreasing) == (value >= 1.0);
      where = " WHERE Position = (SELECT " + std::string(atFirst ? "MIN" : "MAX") + "(Position) FROM " + column.table + ")";
    }
    if (where.empty() && column.unique) where = " WHERE rowid = (SELECT MIN(rowid) FROM " + column.table + ")";
    t.changes.push_back({column.file, changeStatement(column, sqlNumber(value)) + where});
    r.check(column.name() + " -> " + what + " = " + number(value), c, t);
    ++tried;
  }
  if (sc.order != io::setOrder::none && positioned) {
    // Two rows against the order: 99 then 98 for rising values, 0.1 then 0.2 for falling ones, 10
    // then 5 for rising return periods.
    const std::string expression = sc.order == io::setOrder::strictlyAscending ? "100.0 - Position"
                                   : sc.order == io::setOrder::nonIncreasing   ? "0.1 * Position"
                                                                                : "10.0 / Position";
    const double second = sc.order == io::setOrder::strictlyAscending ? 98.0
                          : sc.order == io::setOrder::nonIncreasing   ? 0.2
                                                                       : 5.0;
    trial t{setUp, expect::refused, second};
    t.changes.push_back({column.file, changeStatement(column, expression)});
    r.check(column.name() + " -> " + what + " against its order", c, t);
    ++tried;
  }
  r.lines.push_back(column.name() + " -> " + what + ": must " + io::domainText(sc.domain) + ", " +
                    std::to_string(tried) + " trials in " + c.name);
}

void tryColumn(const schemaColumn& column, const probeResult& probed, const fieldColumns& columns, report& r) {
  for (const fieldReached& reached : probed.fields) {
    const std::string field = "table " + std::to_string(reached.table) + " " + reached.field;
    std::vector<const io::fieldDomain*> domains;
    for (const io::fieldDomain& d : io::fieldDomains()) {
      if (d.table == reached.table && d.field == reached.field) domains.push_back(&d);
    }
    if (domains.empty()) {
      r.failures.push_back(column.name() + " feeds " + field + ", which has no declared domain");
      continue;
    }
    const probeCase& c = *reached.where;
    for (const io::fieldDomain* d : domains) {
      std::vector<std::pair<database, std::string>> setUp;
      if (!conditionChanges(d->when, reached.table, column, columns, setUp)) {
        r.lines.push_back(column.name() + " -> " + field + " (" + std::string(d->what) +
                          "): its condition is not made to hold here");
        continue;
      }
      if (d->domain.kind == io::domainKind::notUsed) {
        bool onlyUnused = true;
        for (const fieldReached& other : probed.fields) {
          const io::fieldDomain* o = io::findFieldDomain(other.table, other.field);
          onlyUnused = onlyUnused && o != nullptr && o->domain.kind == io::domainKind::notUsed;
        }
        if (!onlyUnused) {
          r.lines.push_back(column.name() + " -> " + field + ": not used (the column feeds used fields too)");
          continue;
        }
        // A value the column's CHECK allows, far from the case's own.
        const std::string& C = column.column;
        std::string value;
        for (const std::string& candidate : {std::string(column.type == "REAL" ? "-12345.5" : "12345"), "1 - " + C}) {
          const io::testing::databaseFiles copy = oneCopied(builtCase(c), column.file, "probe");
          if (nativeIoTests::rawExecute(pathOf(copy, column.file), changeStatement(column, candidate)).empty()) {
            value = candidate;
            break;
          }
        }
        trial t{setUp, expect::unchanged, std::numeric_limits<double>::quiet_NaN()};
        t.changes.push_back({column.file, changeStatement(column, value)});
        r.check(column.name() + " (" + field + ", not used) = " + value, c, t);
        r.lines.push_back(column.name() + " -> " + field + ": not used, tried in " + c.name);
        continue;
      }
      if (d->domain.kind == io::domainKind::numberSet) {
        if (d->domain.set == io::numberSetKind::distributionTable) {
          r.lines.push_back(column.name() + " -> " + field + ": the distribution trials try its tables");
          continue;
        }
        const io::setDomain set = io::setDomainOf(d->domain.set);
        for (int k : reached.setColumns) {
          if (k >= static_cast<int>(set.columns.size())) continue;
          trySetColumn(column, c, set, k, setUp, "table " + std::to_string(reached.table) + " " + reached.field + " (" +
                                                     std::string(set.columns[static_cast<std::size_t>(k)].what) + ")",
                       r);
        }
        continue;
      }
      const auto values = triedValues(triedDomain(reached.table, reached.field, d->domain));
      if (values.empty()) {
        r.lines.push_back(column.name() + " -> " + field + ": " + kindText(d->domain.kind));
        continue;
      }
      // A value of a unique column goes into one row only.
      const std::string rows =
          column.unique ? " WHERE rowid = (SELECT MIN(rowid) FROM " + column.table + ")" : std::string();
      for (const auto& [value, wanted] : values) {
        if (column.type == "INTEGER" && std::isfinite(value) && value != std::trunc(value)) continue;
        const expect outcome = wanted == expect::runs && !setUp.empty() ? expect::notRefused : wanted;
        trial t{setUp, outcome, value};
        t.changes.push_back({column.file, changeStatement(column, column.type == "REAL" || !std::isfinite(value)
                                                                      ? sqlNumber(value)
                                                                      : number(value)) +
                                              rows});
        r.check(column.name() + " (" + field + ") = " + number(value), c, t);
      }
      r.lines.push_back(column.name() + " -> " + field + ": must " + io::domainText(d->domain) + ", " +
                        std::to_string(values.size()) + " values tried in " + c.name);
    }
  }
}

// ---- The distribution types ----------------------------------------------------------------------

// A plain point inside every type's domain, for R ~ 3.5 (strength) and Q ~ 2000 (load, h = Q/1000).
std::map<int, std::array<double, 4>> loadBase = {
    {0, {2000, 0, 0, 0}},     {1, {1000, 3000, 0, 0}},   {2, {2000, 500, 0, 0}},      {3, {7.6, 0.25, 0, 0}},
    {4, {2000, 500, 0, 0}},   {5, {0.002, 1000, 0, 0}},  {6, {1800, 0.005, 0, 0}},    {7, {2000, 500, 0, 0}},
    {8, {2000, 2, 0, 0}},     {9, {1500, 0, 0, 0}},      {10, {1000, 500, 0.1, 0}},   {11, {1000, 2000, 3000, 0}},
    {14, {1000, 1, 500, 0.5}}, {15, {1, 0, -4e6, 0}},    {16, {1, 0, -4e6, 0.1}},     {18, {1000, 2, 0, 0}}};
std::map<int, std::array<double, 4>> strengthBase = {
    {0, {3.5, 0, 0, 0}}, {2, {3.5, 0.3, 0, 0}}, {4, {3.5, 0.3, 0, 0}}, {18, {2, 1, 0, 0}}};

// The trials of one distribution type on the record of one variable.
void tryType(const probeCase& c, int table, const std::string& variableWhere, int type,
             const std::array<double, 4>& base, const std::array<const schemaColumn*, 5>& columns,
             const std::vector<std::pair<database, std::string>>& setUp, report& r) {
  const io::distributionDomain* d = io::findDistributionDomain(type);
  const std::string name = "table " + std::to_string(table) + " type " + std::to_string(type);
  const auto with = [&](const std::array<double, 4>& p) {
    std::vector<std::pair<database, std::string>> changes = setUp;
    std::string sql = "UPDATE " + columns[0]->table + " SET " + columns[0]->column + " = " + std::to_string(type);
    for (std::size_t k = 0; k < 4; ++k) sql += ", " + columns[k + 1]->column + " = " + sqlNumber(p[k]);
    changes.push_back({columns[0]->file, sql + " WHERE " + variableWhere});
    return changes;
  };
  r.check(name + " at a plain point", c, {with(base), expect::runs, 0.0});
  int tried = 1;
  for (int k = 1; k <= 4 && d != nullptr; ++k) {
    const io::parameterDomain& p = d->parameters[static_cast<std::size_t>(k - 1)];
    if (p.role.empty() || p.domain.kind == io::domainKind::anyNumber) continue;
    for (const auto& [value, outcome] :
         triedValues(triedDomain(0, std::to_string(type) + "." + std::to_string(k), p.domain))) {
      std::array<double, 4> values = base;
      values[static_cast<std::size_t>(k - 1)] = value;
      r.check(name + " " + std::string(p.role) + " = " + number(value), c, {with(values), outcome, value});
      ++tried;
    }
  }
  for (const io::parameterRelation& relation : d != nullptr ? d->relations : std::vector<io::parameterRelation>{}) {
    const double upper = base[static_cast<std::size_t>(relation.upper - 1)];
    std::array<double, 4> values = base;
    // Just against the relation, and at its end (equal, or just below for a strict one).
    values[static_cast<std::size_t>(relation.lower - 1)] = relation.strict ? upper : above(upper);
    r.check(name + " " + std::string(relation.text), c,
            {with(values), expect::refused, values[static_cast<std::size_t>(relation.lower - 1)]});
    values[static_cast<std::size_t>(relation.lower - 1)] = relation.strict ? below(upper) : upper;
    ++tried;
    bool others = true;  // the end of one relation may lie outside another: then it is not tried
    for (const io::parameterRelation& o : d->relations) {
      const double a = values[static_cast<std::size_t>(o.lower - 1)], b = values[static_cast<std::size_t>(o.upper - 1)];
      others = others && (o.strict ? a < b : a <= b);
    }
    if (!others) continue;
    r.check(name + " at the end of: " + std::string(relation.text), c, {with(values), expect::runs, 0.0});
    ++tried;
  }
  r.lines.push_back(name + ": " + std::to_string(tried) + " trials in " + c.name);
}

void tryDistributions(const fieldColumns& columns, report& r) {
  const auto parameterColumns = [&](int table) {
    std::array<const schemaColumn*, 5> found{};
    const char* fields[] = {"distributionType", "parameter1", "parameter2", "parameter3", "parameter4"};
    for (int k = 0; k < 5; ++k) found[static_cast<std::size_t>(k)] = columnFor(columns, table, fields[k]);
    return found;
  };
  const probeCase& e2 = cases[0];
  const probeCase& e5 = cases[1];
  const auto strength = parameterColumns(NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS);
  const auto load = parameterColumns(NATIVEIO_TABLE_LOAD_DISTRIBUTIONS);
  for (const auto* c : strength) ASSERT_NE(c, nullptr) << "a distribution field of table 19 that no column feeds";
  for (const auto* c : load) ASSERT_NE(c, nullptr) << "a distribution field of table 31 that no column feeds";
  const schemaColumn* deviation = columnFor(columns, NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS, "deviationType");
  ASSERT_NE(deviation, nullptr);

  // The strength variable R: the types its computation takes, and one it does not.
  const std::vector<std::pair<database, std::string>> byDeviation = {
      {deviation->file, changeStatement(*deviation, "1")}};
  for (int type : io::strengthDistributionTypes()) {
    const auto base = strengthBase.count(type) > 0 ? strengthBase.at(type) : std::array<double, 4>{3.5, 0, 0, 0};
    tryType(e2, NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS, "VariableId = 26", type, base, strength, byDeviation, r);
  }
  for (int type : {1, 8, 19}) {
    std::vector<std::pair<database, std::string>> changes = byDeviation;
    changes.push_back({strength[0]->file, changeStatement(*strength[0], std::to_string(type))});
    r.check("table 19 type " + std::to_string(type) + " (not taken for a strength variable)", e2,
            {changes, expect::refused, static_cast<double>(type)});
  }

  // The load variable Q: every parametric type; -1 is refused, since Q feeds the result table of
  // its only wind direction; 19 is no type.
  for (int type : io::loadDistributionTypes()) {
    const io::distributionDomain* d = io::findDistributionDomain(type);
    if (type == -1 || d == nullptr || d->tabled) continue;
    tryType(e2, NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "LoadVariableId = 2", type, loadBase.at(type), load, {}, r);
  }
  r.check("table 31 type -1 for a variable that feeds the loads", e2,
          {{{load[0]->file, changeStatement(*load[0], "-1")}}, expect::refused, std::numeric_limits<double>::quiet_NaN()});
  r.check("table 31 type 19", e2, {{{load[0]->file, changeStatement(*load[0], "19")}}, expect::refused, 19.0});

  // The tables of E5 (exceedance probabilities 0.1 and 0.001 at Q = 1000 and 3000) under each
  // table type: as probabilities and frequencies as they are, as return periods inverted.
  const schemaColumn* value = columnFor(columns, NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "distributionTableSetId", "", 0);
  const schemaColumn* probability = columnFor(columns, NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "distributionTableSetId", "", 1);
  ASSERT_NE(value, nullptr) << "no column feeds the values of a distribution table";
  ASSERT_NE(probability, nullptr) << "no column feeds the probabilities of a distribution table";
  for (int type : {17, 12, 13}) {
    std::vector<std::pair<database, std::string>> setUp = {{load[0]->file, changeStatement(*load[0], std::to_string(type))}};
    if (type == 13) setUp.push_back({probability->file, changeStatement(*probability, "1.0 / " + probability->column)});
    r.check("table 31 type " + std::to_string(type) + " with E5's table", e5, {setUp, expect::runs, 0.0});
    const io::setDomain set = io::setDomainOf(io::numberSetKind::distributionTable, type);
    trySetColumn(*value, e5, set, 0, setUp, "type " + std::to_string(type) + " value", r);
    trySetColumn(*probability, e5, set, 1, setUp, "type " + std::to_string(type) + " " + std::string(set.columns[1].what), r);
    // One probability for every row is no distribution.
    std::vector<std::pair<database, std::string>> flat = setUp;
    flat.push_back({probability->file, changeStatement(*probability, "0.01")});
    r.check("table 31 type " + std::to_string(type) + " with one probability", e5, {flat, expect::refused, 0.01});
  }
}

TEST(InputDomains, EveryNumericColumnOfTheSchemaFeedsFieldsOfDeclaredDomainsThatHoldItsValues) {
  const std::vector<schemaColumn> columns = numericColumns();
  ASSERT_GT(columns.size(), 150u) << "the schema scripts were not read";
  std::vector<probeResult> probed;
  fieldColumns feeds;
  for (const schemaColumn& column : columns) {
    probed.push_back(probe(column));
    for (const fieldReached& f : probed.back().fields) {
      std::vector<fieldColumn>& list = feeds[{f.table, f.field}];
      if (f.setColumns.empty()) list.push_back({&column, -1});
      for (int k : f.setColumns) list.push_back({&column, k});
    }
  }
  report r;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const schemaColumn& column = columns[i];
    const probeResult& p = probed[i];
    switch (p.kind) {
      case reach::fields: tryColumn(column, p, feeds, r); break;
      case reach::key:
        r.lines.push_back(column.name() + ": a key of its table (primary, unique or foreign): the library selects and "
                                          "places rows by it");
        break;
      case reach::unchangeable:
        r.lines.push_back(column.name() + ": the file's schema allows no other value in these cases");
        break;
      case reach::noRow:
        r.lines.push_back(column.name() + ": no row in these cases: read by none of their calculations");
        break;
      case reach::refusedByLibrary:
        r.lines.push_back(column.name() + ": a key: the library refuses a change (" + p.how + ")");
        break;
      case reach::selectsRows: r.lines.push_back(column.name() + ": a key: a change selects other rows"); break;
      case reach::noField:
        r.lines.push_back(column.name() + ": feeds no field in " + p.how + " (it orders rows, or nothing reads it)");
        break;
    }
  }
  tryDistributions(feeds, r);

  std::cout << "Numeric columns of the schema: " << columns.size() << "; trials: " << trialCount << "\n";
  for (const std::string& line : r.lines) std::cout << "  " << line << "\n";
  std::string failures;
  for (const std::string& f : r.failures) failures += "\n  " + f;
  EXPECT_TRUE(r.failures.empty()) << r.failures.size() << " failures:" << failures;
}

// The work of a method is bounded with the number of stochastic variables that the input checks
// count for each submechanism (io::stochasticVariablesOf); it must be the number that the set-up of
// the computation makes stochastic, whatever the variables' types, the load type and the scheme.
TEST(InputDomains, TheStochasticVariablesCountedForTheWorkBoundAreThoseOfTheSetUp) {
  struct variant {
    const char* what;
    std::vector<std::string> scripts;
    int mechanism;
    caseRows rows;
    int stochastic;  // of the first submechanism, from the scripts
  };
  // A duration variable (stochastic under APT only) and the model uncertainty of the wave height
  // (stochastic only with waves), beside E2's R and Q.
  const caseRows moreLoads{"", "INSERT INTO LoadVariables (VariableId, InputVariableId, Name, LoadVariableType, IsStochast, "
                               "TimeScale) VALUES (3, 1, 'Duration', 3, 1, '1'), (201, 0, 'Model factor', 9, 1, '1');\n",
                           ""};
  const caseRows underAPT{"UPDATE HydraulicModels SET CalculationSchemeId = 2;\n", "", ""};
  caseRows both = moreLoads;
  both.project += underAPT.project;
  // E1: X1, X2 (a1, a2, aB, b deterministic); E2: R and Q; E4: X1; the duration variable only
  // under APT; the model factor of the wave height never without waves.
  const std::vector<variant> variants = {{"E1", {"e1.sql"}, 110, {}, 2},
                                         {"E2", {"e2.sql"}, 1, {}, 2},
                                         {"E4", {"e4.sql"}, 102, {}, 1},
                                         {"E2 and more loads", {"e2.sql"}, 1, moreLoads, 2},
                                         {"E2 and more loads under APT", {"e2.sql"}, 1, both, 3}};
  for (const variant& v : variants) {
    SCOPED_TRACE(v.what);
    const io::testing::databaseFiles files = buildCase("stochastic", v.scripts, v.rows);
    io::allData data;
    data.projectDbFileName = files.project;
    data.configDbFileName = files.config;
    data.hydraulicDbFileName = files.hydraulic;
    data.sectionId = 1;
    data.mechanismId = v.mechanism;
    data.alternativeId = 1;
    data.layerId = 0;
    data.language = "UK";
    testing::FatalOutcome fatal = testing::expectingFatalError([&] { io::readAndPrepareInputData(data); });
    ASSERT_FALSE(fatal.occurred) << fatal.message;
    data.currentWindDirection = 1;
    const int nVar = data.nrStrengthVariables + data.nrLoadVariables;
    for (int k = 1; k <= data.nrSubmechanisms; ++k) {
      probabilistic::ProbabilisticData set;
      probabilistic::initProbabilisticData(set, nVar);
      setSubmechanismVariables(data, k, set);
      int stochastic = 0;
      for (int i = 1; i <= nVar; ++i) stochastic += set.isStochastic(i) == 1 ? 1 : 0;
      EXPECT_EQ(io::stochasticVariablesOf(data, data.submechanisms(k)), stochastic) << "submechanism " << k;
      if (k == 1) {
        EXPECT_EQ(stochastic, v.stochastic);
      }
      probabilistic::deallocateProbabilisticData(set);
    }
    io::deallocateAllData(data);
  }
}


// ---- The relations between records -----------------------------------------------------------------

// Every key of the schema (an integer of a primary key, a unique index or a foreign key) and every
// column that the relation table (io::inputRelations) says names another record, tried on the
// first case whose calculation reads its table (on the first row; on every row of a table that
// names submechanisms or fault trees, whose rows each play their own part in the trees; the stored
// results on a stored chain, read by a combination over them, on every row of the chain), in every
// shape a reference can take (keyTrial). Each trial must be refused by name (a fatal error that
// names the value, nothing stored, the three files as they were; or the file's schema refuses the
// change) or keep a meaning listed below with its reason. Trials that change nothing (the id
// already is its own record's) are passed over.
const std::vector<probeCase> relationCases = {{"E2R", {"e2.sql", "domains.sql", "relations.sql"}, 1},
                                              {"E5", {"e2.sql", "e5.sql"}, 1},
                                              {"E1", {"e1.sql"}, 110},
                                              {"E4", {"e4.sql"}, 102}};

constexpr long long absentId = 987654;

// The shapes in which a reference is tried.
enum class keyTrial {
  absent,      // an id that no record has
  own,         // the id of its own record
  duplicated,  // its row copied under a new id
  wrongKind,   // a record of the table it names that is not of the kind its relation asks for
  missing,     // its row deleted: a variable gone from the links of the submechanism that reads it
  opened,      // a level of a stored result set to -1: a level combined over
  none,        // a level of a stored result set to 0: no place at that level
};

// A trial whose outcome is a meaning kept on purpose, not a refusal.
struct keptMeaning {
  std::string_view column;  // "Table.Column"; "Table.*" for a duplicated row of the table
  keyTrial trial = keyTrial::absent;
  std::string_view meaning;
};

std::vector<keptMeaning> makeKeptMeanings() {
  using k = keyTrial;
  std::vector<keptMeaning> kept = {
      // Rows of a section or mechanism that is not the selection's are another selection's rows:
      // for the selection the table has none, which has its own meaning.
      {"Alternatives.SectionId", k::absent,
       "an alternative is a label of the results a calculation writes: its row is read by the combinations over "
       "stored results only"},
      {"Alternatives.AlternativeId", k::absent,
       "an alternative is a label of the results a calculation writes: its row is read by the combinations over "
       "stored results only"},
      {"DesignTables.MechanismId", k::absent,
       "no design settings for the selection: a plain calculation by the calculation scheme (design method 0)"},
      {"DesignTables.TableStep", k::absent, "the step is read by design method 3 only"},
      {"Numerics.SubMechanismId", k::absent,
       "a submechanism without numerics takes the default settings that the reading gives every submechanism"},
      {"HydraulicModels.MechanismId", k::absent,
       "no calculation scheme for the selection: scheme 0, which a calculation refuses where it takes its scheme "
       "(\"Unknown calculation scheme: 0\")"},
      {"HydraulicModels.SectionId", k::absent,
       "no calculation scheme for the selection: scheme 0, which a calculation refuses where it takes its scheme "
       "(\"Unknown calculation scheme: 0\")"},
      {"PreparatoryWaterLevels.MechanismId", k::absent,
       "no preparatory water levels for the selection: the preparatory calculation has none to compute"},
      {"MechanismConfigurations.MechanismId", k::absent,
       "a mechanism without configuration texts has no calculation period, which a calculation refuses where it "
       "takes it (\"The calculation period is not a number: \")"},
      // Positions and ids that only order rows.
      {"Fetches.Position", k::absent, "the position orders the fetch areas of a wind direction"},
      {"ForelandPoints.Position", k::absent, "the position orders the foreland points"},
      {"ProfilePoints.Position", k::absent,
       "the position orders the profile points: in another order the profile is refused where it is checked"},
      {"SubMechanismVariables.Position", k::absent, "the position orders the links of a submechanism"},
      {"ClosingScenarioRules.ClosingScenarioRuleId", k::absent,
       "the id of a rule orders the rules of one closing situation, scenario key and rule id"},
      // A record whose id nothing names.
      {"LoadVariables.VariableId", k::absent,
       "a load variable is found by its id: one that no distribution names takes no part in the computation"},
      // References that a record's type does not read.
      {"LoadVariableDistributions.DistributionTableId", k::own,
       "the distribution table is read for the table types 12, 13 and 17 only"},
      {"LoadVariableDistributions.DurationLineTableId", k::own,
       "the duration line's table is read for the duration-line types 2 and 3 only"},
      {"LoadVariableDistributions.PeakDurationTableId", k::own,
       "the peak-duration table is read for duration variables under the schemes APT and NTI only"},
      // Correlation model 0 (independent, the cases' own) reads no partner; under model 1 the same
      // partners are refused (the records that do not agree, among the bad inputs).
      {"LoadVariableDistributions.CorrelationPartnerId", k::absent,
       "the partner is read by the correlation models that correlate only, not by model 0"},
      {"LoadVariableDistributions.CorrelationPartnerId", k::own,
       "the partner is read by the correlation models that correlate only, not by model 0"},
      {"LoadVariableDistributions.CorrelationPartnerId", k::wrongKind,
       "the partner is read by the correlation models that correlate only, not by model 0"},
      {"UncertaintyParameters.Position", k::absent, "the position orders the rows of the statistical uncertainty"},
      {"StabilityAlphas.StabilityAlphaId", k::absent, "the id orders the alphas of a stability result"},
      {"AlphaClosingCriterions.AlphaResultId", k::absent, "the id orders the alphas of a closing-criterion result"},
      {"FaultTrees.FaultTreeId", k::absent,
       "the id of the last fault tree, which no branch names, orders the trees: it stays the last, the mechanism's "
       "(with one submechanism no tree is combined)"},
      {"FaultTrees.Branch2SubMechanismId", k::own,
       "a fault tree's id taken for a submechanism's names one of the mechanism's (here the first branch's): a tree "
       "of one submechanism on both branches combines its design point with itself, fully correlated, which leaves "
       "it as it is"},
      {"PreparatoryVariables.MechanismId", k::absent,
       "preparatory variables are replaced by the preparatory library's own before any use"},
      {"PreparatoryVariables.VariableId", k::absent,
       "preparatory variables are replaced by the preparatory library's own before any use"},
      // Stored results (their levels are judged by the beta of the chain: an alternative that its
      // section does not list has the share 100 percent, the one alternative of its section).
      {"AlphaResults.AlphaResultId", k::absent, "an alpha is placed by its result and its variable; its id orders "
                                                "nothing"},
      {"AlphaResults.BetaResultId", k::own,
       "an alpha row that names another stored result is that result's alpha; here a node above the design "
       "points, whose alphas its combination replaces"},
      {"AlphaResults.LoadVariableId", k::own,
       "a row that names a strength variable as well is that variable's alpha: with both ids set the load "
       "variable, one of the configuration database, is not read"},
      // The section's second station the same as its first: the loads of both are the same.
      {"Sections.Station2Id", k::own, "the second station the same as the first: the loads of both are the same"},
  };
  // A copy of a row under a new id is another record, which the selection does not name.
  for (std::string_view table :
       {"Areas.*", "Projects.*", "Sections.*", "MainMechanisms.*", "Mechanisms.*", "SubMechanisms.*",
        "StrengthVariables.*", "LoadVariables.*", "Regions.*", "Tracks.*", "HrdLocations.*", "Stations.*",
        "InputVariables.*", "ResultVariables.*", "ClosingSituations.*", "StatisticSets.*", "PairTables.*",
        "WindDirections.*"}) {
    kept.push_back({table, k::duplicated, "a copy under a new id is another record, which the selection does not name"});
  }
  return kept;
}


const std::vector<keptMeaning>& keptMeanings() {
  static const std::vector<keptMeaning> kept = makeKeptMeanings();
  return kept;
}

const keptMeaning* findKeptMeaning(std::string_view column, keyTrial trial) {
  for (const keptMeaning& k : keptMeanings()) {
    if (k.column == column && k.trial == trial) return &k;
  }
  return nullptr;
}

// The records of every case that a relation's target excludes: load variable 1, the wind-direction
// variable, is a load variable whose place in the x-vector only names the direction (its value is
// never drawn nor read).
std::vector<std::string> wrongKindIds(io::referenceTarget target) {
  switch (target) {
    case io::referenceTarget::drawnLoadVariable:
    case io::referenceTarget::readLoadVariable:
      return {"1"};
    default:
      return {};
  }
}

// The tables that a calculation writes and no calculation reads.
const std::map<std::string, std::string> writtenOnly = {
    {"DesignValues", "the design values a calculation writes"},
    {"DesignValueAlphas", "the alphas of the design values a calculation writes"}};

// The stored results, which a calculation writes and the combination over stored results reads:
// tried on E2's files after one calculation (a chain of thirteen results from the root down to the
// design point), on every row of BetaResults and the first alpha row, by a combination over them.
// Besides the keys, every level of every result is tried: set to an absent id, to the result's own
// id, opened (-1) and cleared (0). Each such tree must be refused by name, or combine to the beta
// of the chain as it was: the level is then a label that the combination does not read there (a
// route, or a level below the one a node combines over).
const std::set<std::string> storedTables = {"BetaResults", "AlphaResults"};
const probeCase storedCase = {"E2 stored", {"e2.sql"}, 1};

const io::testing::databaseFiles& storedFiles() {
  static const io::testing::databaseFiles files = [] {
    io::testing::databaseFiles f = copyOf(builtCase(storedCase), "stored-built");
    const calculationOutcome outcome = calculate(settingsFor(f, "stored-built", storedCase.mechanism, 2));
    EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    return f;
  }();
  return files;
}

// The rows of a stored table that are tried: the design point's (the last result) first, then the
// chain above it; the first alpha row.
std::vector<std::string> storedRows(const std::string& table) {
  if (table != "BetaResults") return {" WHERE rowid = (SELECT MIN(rowid) FROM " + table + ")"};
  std::vector<std::string> rows;
  for (const auto& row : queryRows(storedFiles().project, "SELECT rowid FROM BetaResults ORDER BY rowid DESC")) {
    rows.push_back(" WHERE rowid = " + row[0]);
  }
  return rows;
}

bool isLevelColumn(const std::string& table, const std::string& column) {
  if (table != "BetaResults") return false;
  for (const combination::treeLevel& level : combination::treeLevels) {
    if (level.column == column) return true;
  }
  return false;
}

struct keyOutcome {
  std::string schemaError;  // the change itself was refused by the file
  bool fatal = false;
  std::string message;      // the fatal error and the errors before it
  double beta = std::numeric_limits<double>::quiet_NaN();
  bool filesKept = true;
  std::string changed;  // the files that changed
};

keyOutcome runKeyTrial(const probeCase& c, database file, const std::string& sql) {
  keyOutcome o;
  const io::testing::databaseFiles copy = copyOf(builtCase(c), "relation");
  o.schemaError = nativeIoTests::rawExecute(pathOf(copy, file), sql);
  if (!o.schemaError.empty()) return o;
  const std::string before[] = {fileBytes(copy.project), fileBytes(copy.config), fileBytes(copy.hydraulic)};
  const io::calculationSettings settings = settingsFor(copy, "relation", c.mechanism, 2);
  std::filesystem::remove(settings.logFile);
  const calculationOutcome outcome = calculate(settings);
  o.fatal = outcome.fatal.occurred;
  for (const std::string& line : logLines(settings.logFile)) {
    if (line.rfind("Fatal error:", 0) == 0 || line.rfind("Error:", 0) == 0) o.message += line + "\n";
  }
  if (o.fatal) {
    const std::string* files[] = {&copy.project, &copy.config, &copy.hydraulic};
    for (int d = 0; d < 3; ++d) {
      if (fileBytes(*files[d]) != before[d]) o.changed += std::string(o.changed.empty() ? "" : ", ") + databaseNames[d];
    }
    o.filesKept = o.changed.empty();
  } else {
    o.beta = storedBeta(copy.project, c.mechanism);
  }
  return o;
}

// A trial on the stored results: the change, then a combination over them.
keyOutcome runStoredKeyTrial(const std::string& sql) {
  keyOutcome o;
  const io::testing::databaseFiles copy = copyOf(storedFiles(), "relation");
  o.schemaError = nativeIoTests::rawExecute(copy.project, sql);
  if (!o.schemaError.empty()) return o;
  const std::string before[] = {fileBytes(copy.project), fileBytes(copy.config), fileBytes(copy.hydraulic)};
  const io::calculationSettings settings = settingsFor(copy, "relation", storedCase.mechanism, 2);
  std::filesystem::remove(settings.logFile);
  io::allData combined;
  const testing::FatalOutcome fatal =
      testing::expectingFatalError([&] { combination::combineAllFromDatabase(settings, combined); });
  io::setCalculationRecordPointer(nullptr);
  o.fatal = fatal.occurred;
  for (const std::string& line : logLines(settings.logFile)) {
    if (line.rfind("Fatal error:", 0) == 0 || line.rfind("Error:", 0) == 0) o.message += line + "\n";
  }
  if (o.fatal) {
    o.message += fatal.message + "\n";
    const std::string* files[] = {&copy.project, &copy.config, &copy.hydraulic};
    for (int d = 0; d < 3; ++d) {
      if (fileBytes(*files[d]) != before[d]) o.changed += std::string(o.changed.empty() ? "" : ", ") + databaseNames[d];
    }
    o.filesKept = o.changed.empty();
  } else {
    o.beta = combined.combinationRoot.beta;
  }
  return o;
}

const char* trialText(keyTrial t) {
  switch (t) {
    case keyTrial::absent: return "an absent id";
    case keyTrial::own: return "its own record's id";
    case keyTrial::duplicated: return "its row duplicated";
    case keyTrial::wrongKind: return "a record of the wrong kind";
    case keyTrial::missing: return "its row deleted";
    case keyTrial::opened: return "opened (-1)";
    case keyTrial::none: return "cleared (0)";
  }
  return "";
}

// True when `message` names stored result `id`: as its row, or as a result it names.
bool namesStoredResult(const std::string& message, const std::string& id) {
  return std::regex_search(message, std::regex("\\b(row|rows|result|results) (\\d+ and )?" + id + "\\b"));
}

// "" when the outcome is a refusal that names one of `values`, or a kept meaning of `column`.
std::string judgeKeyTrial(const keyOutcome& o, const std::string& column, keyTrial trial,
                          const std::vector<std::string>& values, std::vector<std::string>& lines) {
  if (!o.schemaError.empty()) {
    lines.push_back(column + ", " + trialText(trial) + ": the file's schema refuses it (" + o.schemaError + ")");
    return "";
  }
  if (o.fatal) {
    if (!o.filesKept) return "refused, yet the " + o.changed + " file changed: " + o.message;
    bool named = values.empty();
    for (const std::string& v : values) named = named || o.message.find(v) != std::string::npos;
    if (!named) {
      // Refused where its listed meaning says.
      const keptMeaning* kept = findKeptMeaning(column, trial);
      if (kept == nullptr) return "refused without naming the value: " + o.message;
      lines.push_back(column + ", " + trialText(trial) + ": refused as kept: " + std::string(kept->meaning));
      return "";
    }
    lines.push_back(column + ", " + trialText(trial) + ": refused");
    return "";
  }
  const keptMeaning* kept = findKeptMeaning(column, trial);
  if (kept == nullptr) return "neither refused nor a kept meaning (beta " + number(o.beta) + ")";
  lines.push_back(column + ", " + trialText(trial) + ": kept: " + std::string(kept->meaning));
  return "";
}

// A level of a stored result: refused naming that result (as its row, or as the parent its
// children no longer fit), or the tree combines to `chainBeta`, the beta of the chain as it was.
std::string judgeLevelTrial(const keyOutcome& o, const std::string& column, keyTrial trial, const std::string& id,
                            double chainBeta, std::vector<std::string>& lines) {
  if (!o.schemaError.empty()) {
    lines.push_back(column + ", " + trialText(trial) + ": the file's schema refuses it (" + o.schemaError + ")");
    return "";
  }
  if (o.fatal) {
    if (!o.filesKept) return "refused, yet the " + o.changed + " file changed: " + o.message;
    if (!namesStoredResult(o.message, id)) return "refused without naming stored result " + id + ": " + o.message;
    lines.push_back(column + " of result " + id + ", " + trialText(trial) + ": refused");
    return "";
  }
  if (std::fabs(o.beta - chainBeta) > 1e-12 * std::fabs(chainBeta)) {
    return "neither refused nor the chain's beta " + number(chainBeta) + " (beta " + number(o.beta) + ")";
  }
  lines.push_back(column + " of result " + id + ", " + trialText(trial) + ": a label the combination does not read");
  return "";
}

// True when a column of the table names a submechanism or a fault tree (its name ends so).
bool namesTreeParts(const std::string& file, const std::string& table) {
  for (const auto& row : queryRows(file, "SELECT name FROM pragma_table_info('" + table + "')")) {
    const std::string& name = row[0];
    for (const std::string end : {"SubMechanismId", "FaultTreeId"}) {
      if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) return true;
    }
  }
  return false;
}

// The columns of a table.
std::vector<std::string> columnsOf(const std::string& file, const std::string& table) {
  std::vector<std::string> names;
  for (const auto& row : queryRows(file, "SELECT name FROM pragma_table_info('" + table + "')")) names.push_back(row[0]);
  return names;
}

// The single integer primary key of a table ("" for none or a composite one).
std::string singleIntegerKey(const std::string& file, const std::string& table) {
  const auto rows = queryRows(file, "SELECT name, type FROM pragma_table_info('" + table + "') WHERE pk > 0");
  return rows.size() == 1 && rows[0][1] == "INTEGER" ? rows[0][0] : "";
}

TEST(InputRelations, EveryReferenceInEveryShapeIsRefusedByNameOrKeepsAListedMeaning) {
  const std::vector<schemaColumn> all = numericColumns();
  ASSERT_GT(all.size(), 150u) << "the schema scripts were not read";
  // The columns the relation table names, which the schema need not declare as keys.
  std::map<std::string, const io::inputRelation*> related;
  for (const io::inputRelation& r : io::inputRelations()) {
    if (!r.column.empty()) related.emplace(std::string(r.column), &r);
  }
  // The stored chain's beta: E2's, passed up unchanged (one design point under every node).
  const double chainBeta = runStoredKeyTrial("SELECT 1").beta;
  EXPECT_NEAR(chainBeta, 2.5724787771, 1e-9) << "the chain as it was";
  std::vector<std::string> lines, failures;
  std::set<std::string> duplicatedTables, deletedRows, triedColumns;
  int trials = 0;
  for (const schemaColumn& column : all) {
    const std::string name = column.table + "." + column.column;
    const bool level = isLevelColumn(column.table, column.column);
    if (!column.key && related.count(name) == 0 && !level) continue;
    triedColumns.insert(name);
    const bool stored = storedTables.count(column.table) > 0;
    const probeCase* where = stored ? &storedCase : nullptr;
    for (const probeCase& c : relationCases) {
      if (where == nullptr && hasRows(pathOf(builtCase(c), column.file), column.table)) {
        where = &c;
        break;
      }
    }
    const auto written = writtenOnly.find(column.table);
    if (written != writtenOnly.end()) {
      lines.push_back(name + ": " + written->second);
      continue;
    }
    if (where == nullptr) {
      failures.push_back(name + ": no case gives its table a row, so no calculation reads it");
      continue;
    }
    const std::string file = stored ? storedFiles().project : pathOf(builtCase(*where), column.file);
    const std::vector<std::string> tableColumns = columnsOf(file, column.table);
    const std::string key = singleIntegerKey(file, column.table);
    // The rows tried: the first; every row of a table whose columns name a submechanism or a fault
    // tree, whose rows each play another part in the trees (a leaf, a branch, the top); every row
    // of the stored chain.
    std::vector<std::string> rowsTried = {" WHERE rowid = (SELECT MIN(rowid) FROM " + column.table + ")"};
    if (stored) {
      rowsTried = storedRows(column.table);
    } else if (namesTreeParts(file, column.table)) {
      rowsTried.clear();
      for (const auto& row : queryRows(file, "SELECT rowid FROM " + column.table + " ORDER BY rowid")) {
        rowsTried.push_back(" WHERE rowid = " + row[0]);
      }
    }
    for (const std::string& row : rowsTried) {
      const std::string old = io::testing::queryText(file, "SELECT " + column.column + " FROM " + column.table + row);
      const std::string ownId = key.empty() ? "" : io::testing::queryText(file, "SELECT " + key + " FROM " + column.table + row);
      const auto run = [&](const std::string& sql) {
        ++trials;
        return stored ? runStoredKeyTrial(sql) : runKeyTrial(*where, column.file, sql);
      };
      const auto judge = [&](keyTrial trial, const std::string& sql, const std::vector<std::string>& values,
                             const std::string& what) {
        const std::string why = judgeKeyTrial(run(sql), what, trial, values, lines);
        if (!why.empty()) failures.push_back(what + " in " + where->name + ", " + trialText(trial) + ": " + why);
      };
      if (level) {
        // A level of a stored result, in each shape it can take.
        const std::pair<keyTrial, std::string> shapes[] = {
            {keyTrial::absent, std::to_string(absentId)}, {keyTrial::own, ownId}, {keyTrial::opened, "-1"},
            {keyTrial::none, "0"}};
        for (const auto& [trial, value] : shapes) {
          if (value == old) continue;
          const std::string why =
              judgeLevelTrial(run(changeStatement(column, value) + row), name, trial, ownId, chainBeta, lines);
          if (!why.empty()) failures.push_back(name + " of result " + ownId + ", " + trialText(trial) + ": " + why);
        }
      } else {
        // An absent id: a reference that resolves to nothing, or, for the record's own id, the
        // records that name it left naming nothing. The refusal names the value, or the id that is
        // now missing (the records that named it name it).
        judge(keyTrial::absent, changeStatement(column, std::to_string(absentId)) + row, {std::to_string(absentId), old},
              name);
        // Its own record: the id of the entity the row belongs to.
        std::string own;
        const auto relation = related.find(name);
        if (relation != related.end() && !relation->second->ownColumn.empty()) {
          own = std::string(relation->second->ownColumn.substr(relation->second->ownColumn.find('.') + 1));
        }
        if (own.empty()) own = key;
        if (!own.empty() && own != column.column) {
          const std::string value = io::testing::queryText(file, "SELECT " + own + " FROM " + column.table + row);
          if (value != old) judge(keyTrial::own, changeStatement(column, own) + row, {value}, name);
        }
        // A record of the table it names that is not of the kind its relation asks for.
        if (relation != related.end()) {
          for (const std::string& id : wrongKindIds(relation->second->target)) {
            if (id == old) continue;
            judge(keyTrial::wrongKind, changeStatement(column, id) + row,
                  {std::string(relation->second->field) + " = " + id}, name);
          }
        }
      }
      // Its row duplicated under a new id (once per table).
      if (duplicatedTables.insert(column.table).second && row == rowsTried.front()) {
        std::string columns;
        for (const std::string& c : tableColumns) {
          if (c == key) continue;
          columns += (columns.empty() ? "" : ", ") + c;
        }
        judge(keyTrial::duplicated,
              "INSERT INTO " + column.table + " (" + columns + ") SELECT " + columns + " FROM " + column.table + row, {},
              column.table + ".*");
      }
      // A link of a variable to a submechanism by position, deleted (once per row): the variable is
      // gone from the places the submechanism's function reads. The refusal names the variable.
      const bool linksBySubmechanism =
          std::count(tableColumns.begin(), tableColumns.end(), "Position") > 0 &&
          std::any_of(tableColumns.begin(), tableColumns.end(), [](const std::string& c) {
            return c.size() >= 14 && c.compare(c.size() - 14, 14, "SubMechanismId") == 0;
          });
      if (linksBySubmechanism && deletedRows.insert(column.table + row).second) {
        std::vector<std::string> values;
        for (const std::string& c : tableColumns) {
          if (c == "Position" || c.find("SubMechanismId") != std::string::npos) continue;
          values.push_back(io::testing::queryText(file, "SELECT " + c + " FROM " + column.table + row));
        }
        judge(keyTrial::missing, "DELETE FROM " + column.table + row, values, column.table + ".*");
      }
    }
  }
  // Every column the relation table names is one of the schema's.
  for (const auto& [name, relation] : related) {
    if (triedColumns.count(name) == 0) failures.push_back(name + ": named by the relation table, not in the schema");
  }
  std::cout << "Key columns: " << triedColumns.size() << "; trials: " << trials << "\n";
  for (const probeCase& c : relationCases) std::cout << "  case " << c.name << ": beta " << number(caseBeta(c)) << "\n";
  for (const std::string& line : lines) std::cout << "  " << line << "\n";
  std::string text;
  for (const std::string& f : failures) text += "\n  " + f;
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures:" << text;
}

}  // namespace
}  // namespace calculation::endToEnd
