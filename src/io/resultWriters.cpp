/*
 * Packs each kind of result into one generic row of a table number, two values and thirteen
 * integer keys, and sends it to the native library. A public writer fills the row, mostly through
 * designValueRow, setLevels or closingRow, and passes it to writeReported, or to writeEvaluated
 * when it stores several rows under one announcement. Both end in writeRow, the one place where
 * the export is called. Nothing is kept between calls: the status and the new id go back to the
 * caller. A row that refers to another carries that row's id as a key, so a beta must be written
 * before its alphas.
 */
#include "io/resultWriters.h"

#include <algorithm>
#include <array>

#include "feedback/feedback.h"
#include "io/databaseBinding.h"

namespace io {
namespace {

// One row for _WriteData: the table, the two values and the thirteen keys (0 where unused).
struct resultRow {
  // The rows are built by position, as {table, value, 0.0, {}}, so the order of these fields must
  // stay as it is; the empty braces set all thirteen keys to 0.
  int table = 0;
  double value1 = 0.0;
  double value2 = 0.0;
  std::array<int, 13> keys{};

  // Keys count from 1 as in the table descriptions: key(1) is keys[0] and key(13) is keys[12]. The
  // range is not checked, so k must lie in 1 .. 13.
  int& key(int k) { return keys[static_cast<std::size_t>(k - 1)]; }
};

// Writes one row; `newId` receives the library's id of the new row. The status of the write.
int writeRow(std::string_view database, resultRow row, int& newId, int mode = NATIVEIO_WRITE_INSERT) {
  auto call = databaseExport<decltype(&nativeIoWriteData)>("_WriteData");
  // Without the export newId is left as the caller set it, which is why writeEvaluated starts it
  // at 0.
  if (call == nullptr) return statusLibraryUnavailable;
  const textArgument name(database);
  const auto& k = row.keys;
  int status = 0;
  // Every argument goes by address except the text length, which comes last. The row and the mode
  // are copies, so the caller's row stays as it was and can be reused for a next write.
  call(name.data(), &row.table, &row.value1, &row.value2, &k[0], &k[1], &k[2], &k[3], &k[4], &k[5], &k[6], &k[7],
       &k[8], &k[9], &k[10], &k[11], &k[12], &newId, &mode, &status, name.length());
  return status;
}

// writeRow with the status evaluation; the new id, 0 after a failure.
int writeEvaluated(std::string_view database, const resultRow& row, int& status, int mode = NATIVEIO_WRITE_INSERT) {
  int newId = 0;
  status = writeRow(database, row, newId, mode);
  evaluateErrorCode(database, "", "", status);
  return status == 0 ? newId : 0;
}

// writeEvaluated announced under the writer's name.
int writeReported(std::string_view routine, std::string_view database, const resultRow& row, int& status,
                  int mode = NATIVEIO_WRITE_INSERT) {
  feedback::feedbackEnter(routine);
  // The status is evaluated between enter and leave, so an error is raised while the writer's name
  // is still announced.
  const int newId = writeEvaluated(database, row, status, mode);
  feedback::feedbackLeave();
  return newId;
}

// The four keys of the design-value tables 10, 46 and 47.
resultRow designValueRow(int table, int mechanismId, int sectionId, int layerId, int alternativeId, double value) {
  resultRow row{table, value, 0.0, {}};
  // Mechanism precedes section here, while table 45 takes the section first; both are plain ints,
  // so the compiler does not notice an exchange.
  row.key(1) = mechanismId;
  row.key(2) = sectionId;
  row.key(3) = layerId;
  row.key(4) = alternativeId;
  return row;
}

// The eight level values from key `first` on, in the order of the write.
void setLevels(resultRow& row, int first, int ringCombinationMethod, int presentationSection, int mainMechanism,
               int mainMechanismCombinationMethod, int mechanism, int section, int layer, int alternative) {
  // The position in this list decides the key: with first = 4 the section, sixth in the list,
  // lands in key 9, with first = 2 in key 7. The last key used is first + 7, so first may be at
  // most 6.
  const int levels[] = {ringCombinationMethod, presentationSection, mainMechanism, mainMechanismCombinationMethod,
                        mechanism, section, layer, alternative};
  for (int i = 0; i < 8; ++i) row.key(first + i) = levels[i];
}

resultRow closingRow(int table, int locationNumber, double value1, double value2, int key1, int key2) {
  resultRow row{table, value1, value2, {}};
  row.key(1) = key1;
  row.key(2) = key2;
  row.key(10) = locationNumber;
  return row;
}

} // namespace

void writeDesignValue(std::string_view database, int mechanismId, int sectionId, int layerId, int alternativeId,
                      double value, int& status) {
  writeReported("WriteDesignValue", database,
                designValueRow(NATIVEIO_RESULT_DESIGN_VALUE, mechanismId, sectionId, layerId, alternativeId, value),
                status);
}

void writeDesignValueBeta(std::string_view database, int mechanismId, int sectionId, int layerId, int alternativeId,
                          double beta, int& status) {
  writeReported("WriteDesignValueBeta", database,
                designValueRow(NATIVEIO_RESULT_DESIGN_VALUE_BETA, mechanismId, sectionId, layerId, alternativeId, beta),
                status);
}

void writeDesignValueAlpha(std::string_view database, int mechanismId, int sectionId, int layerId, int alternativeId,
                           int strengthVariableId, int loadVariableId, double alpha, int& status) {
  // Keys 5 and 6 tell the kind of variable: an alpha of strength variable 7 has key 5 = 7 and key
  // 6 = 0.
  resultRow row =
      designValueRow(NATIVEIO_RESULT_DESIGN_VALUE_ALPHA, mechanismId, sectionId, layerId, alternativeId, alpha);
  row.key(5) = strengthVariableId;
  row.key(6) = loadVariableId;
  writeReported("WriteDesignValueAlpha", database, row, status);
}

void writeBeta(std::string_view database, int& resultId, int parentResultId, int secondParentResultId,
               int ringCombinationMethod, int presentationSection, int mainMechanism,
               int mainMechanismCombinationMethod, int mechanism, int section, int layer, int alternative, double beta,
               int mode, int& status) {
  resultRow row{NATIVEIO_RESULT_BETA, beta, 0.0, {}};
  // resultId goes in as well as out: writeBetaAndAlphas sends 0 to insert a new row,
  // removeDesignPoints sends the id of an existing row together with the replace mode.
  row.key(1) = resultId;
  row.key(2) = parentResultId;
  row.key(3) = secondParentResultId;
  setLevels(row, 4, ringCombinationMethod, presentationSection, mainMechanism, mainMechanismCombinationMethod,
            mechanism, section, layer, alternative);
  const int newId = writeReported("WriteBeta", database, row, status, mode);
  if (status == 0) resultId = newId;
}

void writeAlpha(std::string_view database, int resultId, int ringCombinationMethod, int presentationSection,
                int mainMechanism, int mainMechanismCombinationMethod, int mechanism, int section, int layer,
                int alternative, int strengthVariableId, int loadVariableId, double alpha, int mode, int& status) {
  resultRow row{NATIVEIO_RESULT_ALPHA, alpha, 0.0, {}};
  row.key(1) = resultId;
  // An alpha has one leading key where a beta has three, so the same eight levels start at key 2
  // and end at key 9, just before the variable ids.
  setLevels(row, 2, ringCombinationMethod, presentationSection, mainMechanism, mainMechanismCombinationMethod,
            mechanism, section, layer, alternative);
  row.key(10) = strengthVariableId;
  row.key(11) = loadVariableId;
  writeReported("WriteAlpha", database, row, status, mode);
}

void writeBetaAlphasForWaterLevels(std::string_view database, int mechanismId, int sectionId, int layerId,
                                   int alternativeId, int nrWaterLevels,
                                   const platform::Array<kelvastParameters>& waterLevelResults, int& status) {
  feedback::feedbackEnter("writeBetaAlphasForWaterLevels");
  // This row serves first, with both values 0, for the replacing write and then for every level,
  // which changes only the values. The replacing write must stay ahead of the loop, since it would
  // otherwise remove the new rows too.
  resultRow level{NATIVEIO_RESULT_WATER_LEVEL, 0.0, 0.0, {}};
  level.key(2) = sectionId;
  level.key(3) = mechanismId;
  level.key(4) = layerId;
  level.key(5) = alternativeId;
  // Every write is evaluated; the first failure ends the writer.
  writeEvaluated(database, level, status, NATIVEIO_WRITE_REPLACE);
  // A count of 5 with 3 stored results gives 3 levels; a count of 0 or less writes no level,
  // though the replacing write has been made by then.
  const int levels = static_cast<int>(std::min<std::ptrdiff_t>(nrWaterLevels, waterLevelResults.size()));
  for (int i = 1; i <= levels && status == 0; ++i) {
    const kelvastParameters& result = waterLevelResults(i);
    level.value1 = result.waterLevel;
    level.value2 = result.beta;
    // The alphas refer to their level through this id. After a failed write it is 0, and the
    // status test of the inner loop keeps any alpha from being stored under it.
    const int levelId = writeEvaluated(database, level, status);
    // The smallest of the count and the two array sizes holds: nrAlphas 6 with 5 alphas and 4
    // variable ids gives 4. A negative count or an absent array gives 0.
    std::ptrdiff_t alphas = std::max(result.nrAlphas, 0);
    alphas = std::min(alphas, result.alphas ? result.alphas->size() : 0);
    alphas = std::min(alphas, result.variableIds ? result.variableIds->size() : 0);
    for (std::ptrdiff_t j = 1; j <= alphas && status == 0; ++j) {
      resultRow alpha{NATIVEIO_RESULT_WATER_LEVEL_ALPHA, (*result.alphas)(j), 0.0, {}};
      alpha.key(1) = levelId;
      alpha.key(2) = (*result.variableIds)(j);
      // Both loops test this same status, so a failed alpha also ends the remaining levels.
      writeEvaluated(database, alpha, status);
    }
  }
  feedback::feedbackLeave();
}

int writeClosingCriterion(std::string_view database, int locationNumber, const closingCriterion& criterion,
                          int schemeCode, int criterionValue, int& status) {
  feedback::feedbackEnter("WriteClosingCriterion");
  const int id = criterion.closingCriterionId;
  int newId = 0;
  // Both rows of this writer have values 0 and carry their content in key 2: the scheme code here,
  // the criterion value in the second. The id of this first row is dropped.
  writeEvaluated(database, closingRow(NATIVEIO_RESULT_CLOSING_CRITERION, locationNumber, 0.0, 0.0, id, schemeCode),
                 status, NATIVEIO_WRITE_REPLACE);
  if (status == 0) {
    newId = writeEvaluated(
        database, closingRow(NATIVEIO_RESULT_CLOSING_CRITERION, locationNumber, 0.0, 0.0, id, criterionValue), status);
  }
  feedback::feedbackLeave();
  return newId;
}

int writeClosingScenarioSchema(std::string_view database, int locationNumber, const closingCriterionSchema& schema,
                               const closingCriterion& criterion, int uncertaintyOption, int schemeCode,
                               int schemaField, int& status) {
  resultRow row = closingRow(NATIVEIO_RESULT_CLOSING_SCENARIO_SCHEMA, locationNumber, 0.0, 0.0, schema.schemaId,
                             criterion.closingCriterionId);
  // closingRow has filled keys 1, 2 and 10; these three add to them, and the rest stay 0.
  row.key(3) = uncertaintyOption;
  row.key(4) = schemeCode;
  row.key(5) = schemaField;
  return writeReported("WriteClosingScenarioSchema", database, row, status);
}

int writeClosingScenarioBeta(std::string_view database, int locationNumber, const closingCriterionResult& criterionResult,
                             const closingCriterionSchema& schema, double beta, double resultValue, int& status) {
  // The result record is only read: the id of the new row goes back as the return value, and the
  // caller must keep it if it is needed later.
  return writeReported("WriteClosingScenarioBeta", database,
                       closingRow(NATIVEIO_RESULT_CLOSING_SCENARIO_BETA, locationNumber, beta, resultValue,
                                  criterionResult.resultId, schema.schemaId),
                       status);
}

int writeClosingScenarioAlpha(std::string_view database, int locationNumber, const closingCriterionResult& criterionResult,
                              int variableId, double alpha, double duration, int& status) {
  // The second value, 0 in most tables, carries the duration here.
  return writeReported("WriteClosingScenarioAlpha", database,
                       closingRow(NATIVEIO_RESULT_CLOSING_SCENARIO_ALPHA, locationNumber, alpha, duration,
                                  criterionResult.resultId, variableId),
                       status);
}

} // namespace io
