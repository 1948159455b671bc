#pragma once
// The result writers: every result the kernel stores goes through one of them, and each stores its
// rows through the export _WriteData of the native input/output library. A writer fixes the result
// table (nativeIoResultTable), which of the two values and of the keys k1 .. k13 carry which of its
// arguments (keys not named are 0), and how the status is handled.
//
// Every writer but writeBetaAlphasForWaterLevels announces itself under its name ("WriteBeta",
// ...) and hands a nonzero status to evaluateErrorCode (the database written and two empty names):
// the fatal error "Error message: " with the library's text. Beyond that, so that no failure goes
// unseen and no failed write leaves a wrong id behind:
//   - every writer returns its status (also the design-value writers);
//   - writeBeta keeps the caller's resultId after a failed write;
//   - the closing writers return 0 after a failed write, and writeClosingCriterion makes its second
//     write only after a successful first;
//   - writeBetaAlphasForWaterLevels reports a failed write like the others and stops there.
// The writers open no transaction; callers bracket a calculation's writes with one.

#include <string_view>

#include "io/mechanismRecords.h"
#include "io/variableRecords.h"
#include "platform/indexedArray.h"

namespace io {

// Table 10: k1 mechanism, k2 section, k3 layer, k4 alternative; the value.
void writeDesignValue(std::string_view database, int mechanismId, int sectionId, int layerId, int alternativeId,
                      double value, int& status);
// Table 46: keys as table 10; the beta.
void writeDesignValueBeta(std::string_view database, int mechanismId, int sectionId, int layerId, int alternativeId,
                          double beta, int& status);
// Table 47: keys as table 10, k5 strength-variable id, k6 load-variable id (one of them 0); the alpha.
void writeDesignValueAlpha(std::string_view database, int mechanismId, int sectionId, int layerId, int alternativeId,
                           int strengthVariableId, int loadVariableId, double alpha, int& status);

// Table 33: k1 resultId, k2 parent, k3 second parent, k4 .. k11 the eight level values in the order
// ring combination method, presentation section, main mechanism, main-mechanism combination
// method, mechanism, section, layer, alternative; the beta; the caller's mode. After a successful
// write resultId holds the id of the new row.
void writeBeta(std::string_view database, int& resultId, int parentResultId, int secondParentResultId,
               int ringCombinationMethod, int presentationSection, int mainMechanism,
               int mainMechanismCombinationMethod, int mechanism, int section, int layer, int alternative, double beta,
               int mode, int& status);

// Table 34: k1 resultId of the beta row, k2 .. k9 the eight level values as for table 33, k10
// strength-variable id, k11 load-variable id (one of them 0); the alpha; the caller's mode.
void writeAlpha(std::string_view database, int resultId, int ringCombinationMethod, int presentationSection,
                int mainMechanism, int mainMechanismCombinationMethod, int mechanism, int section, int layer,
                int alternative, int strengthVariableId, int loadVariableId, double alpha, int mode, int& status);

// Tables 45 and 52, announced as "writeBetaAlphasForWaterLevels": a first write to table 45 with
// both values 0 and mode NATIVEIO_WRITE_REPLACE (the selection's earlier results go), then per
// water level i = 1 .. nrWaterLevels a row of table 45 (water level, beta; k1 0, k2 section, k3
// mechanism, k4 layer, k5 alternative) and per alpha j of that level a row of table 52 (the alpha;
// k1 the water-level row's id, k2 the variable id), every alpha written, zeros included. The
// writer takes the mechanism before the section. Levels beyond the list, and alphas beyond a
// level's arrays, are not written.
void writeBetaAlphasForWaterLevels(std::string_view database, int mechanismId, int sectionId, int layerId,
                                   int alternativeId, int nrWaterLevels,
                                   const platform::Array<kelvastParameters>& waterLevelResults, int& status);

// Hydraulic database; k10 is the location number (the track of the first support station).
// Table 43, two writes: k1 closingCriterionId, k2 the calculation-scheme code, mode
// NATIVEIO_WRITE_REPLACE; then k1 closingCriterionId, k2 criterionValue. Returns the id of the
// second row.
int writeClosingCriterion(std::string_view database, int locationNumber, const closingCriterion& criterion,
                          int schemeCode, int criterionValue, int& status);
// Table 41: k1 the schema's schemaId, k2 the criterion's closingCriterionId, k3 uncertainty option,
// k4 calculation-scheme code, k5 schemaField. Returns the new row's id.
int writeClosingScenarioSchema(std::string_view database, int locationNumber, const closingCriterionSchema& schema,
                               const closingCriterion& criterion, int uncertaintyOption, int schemeCode,
                               int schemaField, int& status);
// Table 38: the beta and the result value; k1 the result's resultId, k2 the schema's schemaId.
// Returns the new row's id.
int writeClosingScenarioBeta(std::string_view database, int locationNumber, const closingCriterionResult& criterionResult,
                             const closingCriterionSchema& schema, double beta, double resultValue, int& status);
// Table 39: the alpha and the duration; k1 the result's resultId, k2 the variable id. Returns the
// new row's id.
int writeClosingScenarioAlpha(std::string_view database, int locationNumber, const closingCriterionResult& criterionResult,
                              int variableId, double alpha, double duration, int& status);

} // namespace io
