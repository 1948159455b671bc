#pragma once
// One reading of input tables from the native input/output library: to *count* table t is
// _GetCount of t, to *fetch* record i of t is _GetData of t with index i, each followed by the
// status evaluation (evaluateErrorCode with the three database names, or simpleEvaluateErrorCode
// for the alpha sets of the lake results). The reader keeps the status of the last library call.
//
// A record that the library did not deliver is never used: a failed fetch gives an empty holder,
// a failed count gives 0. A delivered record is held to the domains of its fields (inputChecks.h)
// before it is handed on. Where the rows break what the reading relies on (an index outside its
// array, more links than slots), the record concerned is rejected: the fatal error
// "Input table <t>, record <i>, of section <s>, mechanism <m>, alternative <a>, layer <l>: <why>",
// and the record is left out.

#include <cstdint>
#include <string>

#include "io/databaseBinding.h"
#include "io/libraryRecords.h"

namespace io {

// The selection a reading is for, in the order in which all input data are read.
struct inputSelection {
  int sectionId = 0;
  int mechanismId = 0;
  int alternativeId = 0;
  int layerId = 0;
};

enum class statusEvaluation { withDatabaseNames, simple };

// How every message names a record of the input: "Input table <t>, record <i>, of section <s>,
// mechanism <m>, alternative <a>, layer <l>".
std::string inputRecordText(int table, int index, const inputSelection& selection);

class inputTableReader {
public:
  inputTableReader(const databaseReadEntries& entries, std::string projectDatabase, std::string configDatabase,
                   std::string hydraulicDatabase, const inputSelection& selection, int& status);

  int count(int table);
  libraryRecord fetch(int table, std::int32_t index, statusEvaluation evaluation = statusEvaluation::withDatabaseNames);
  // The number set of table 32 under `key`.
  libraryRecord fetchSet(std::int32_t key, statusEvaluation evaluation = statusEvaluation::withDatabaseNames) {
    return fetch(NATIVEIO_TABLE_NUMBER_SETS, key, evaluation);
  }

  // The fatal error that rejects record `index` of `table`.
  void reject(int table, int index, const std::string& why) const;
  // True once a record has been rejected or a library call of the reading has failed.
  bool refused() const { return refused_; }
  // True when the record last fetched was delivered and held no field outside its domain.
  bool lastAccepted() const { return lastAccepted_; }
  // True when 1 <= position <= extent; otherwise rejects the record with "<what> <position> lies
  // outside 1 .. <extent>".
  bool within(int table, int index, const std::string& what, std::int64_t position, std::int64_t extent) const;

  const std::string& projectDatabase() const { return projectDatabase_; }
  const inputSelection& selection() const { return selection_; }
  const databaseReadEntries& entries() const { return entries_; }

private:
  void evaluate(statusEvaluation evaluation);

  const databaseReadEntries& entries_;
  std::string projectDatabase_;
  std::string configDatabase_;
  std::string hydraulicDatabase_;
  inputSelection selection_;
  int& status_;
  mutable bool refused_ = false;  // a record was rejected or a library call failed
  bool lastAccepted_ = false;     // the last fetch delivered a record within the domains
};

} // namespace io
