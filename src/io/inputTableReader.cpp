/*
 * Passes count and fetch calls to the native library entries and turns each returned status into
 * the reader's own state. The status is a reference to the caller's variable, so the caller sees
 * the outcome of the last call too. A failed call or a rejected record sets one shared refusal
 * mark, which nothing here clears, while each fetch sets the acceptance mark anew.
 */
#include "io/inputTableReader.h"

#include <utility>

#include "feedback/feedback.h"
#include "io/inputChecks.h"

namespace io {

inputTableReader::inputTableReader(const databaseReadEntries& entries, std::string projectDatabase,
                                   std::string configDatabase, std::string hydraulicDatabase,
                                   const inputSelection& selection, int& status)
    : entries_(entries), projectDatabase_(std::move(projectDatabase)), configDatabase_(std::move(configDatabase)),
      hydraulicDatabase_(std::move(hydraulicDatabase)), selection_(selection), status_(status) {}

void inputTableReader::evaluate(statusEvaluation evaluation) {
  // Kept apart from the status, so a later successful call cannot hide an earlier failure.
  if (status_ != 0) refused_ = true;
  if (evaluation == statusEvaluation::simple) {
    simpleEvaluateErrorCode(status_);
  } else {
    evaluateErrorCode(projectDatabase_, configDatabase_, hydraulicDatabase_, status_);
  }
}

int inputTableReader::count(int table) {
  nativeIoInt n = 0;
  const nativeIoInt tableId = table;
  entries_.getCount(&tableId, &n, &status_);
  evaluate(statusEvaluation::withDatabaseNames);
  return status_ == 0 ? n : 0;
}

libraryRecord inputTableReader::fetch(int table, std::int32_t index, statusEvaluation evaluation) {
  libraryRecord record(entries_.freeData);
  const nativeIoInt tableId = table;
  const nativeIoInt at = index;
  entries_.getData(&tableId, &at, record.address(), &status_);
  evaluate(evaluation);
  // Emptied even if the failed call stored an address, so callers need to test only the holder.
  if (status_ != 0) record.reset();
  // Every delivered record is held to the domains of its fields (inputChecks.h).
  lastAccepted_ = record && checkDeliveredRecord(*this, table, index, record);
  // A record that failed the domain check is still returned; lastAccepted() tells it from an
  // accepted one.
  return record;
}

std::string inputRecordText(int table, int index, const inputSelection& selection) {
  return "Input table " + std::to_string(table) + ", record " + std::to_string(index) + ", of section " +
         std::to_string(selection.sectionId) + ", mechanism " + std::to_string(selection.mechanismId) +
         ", alternative " + std::to_string(selection.alternativeId) + ", layer " + std::to_string(selection.layerId);
}

void inputTableReader::reject(int table, int index, const std::string& why) const {
  refused_ = true;
  feedback::fatalErrorTxt(inputRecordText(table, index, selection_) + ": " + why);
}

bool inputTableReader::within(int table, int index, const std::string& what, std::int64_t position,
                              std::int64_t extent) const {
  // An extent of 0 admits no position: position 1 is then rejected as outside 1 .. 0.
  if (position >= 1 && position <= extent) return true;
  reject(table, index, what + " " + std::to_string(position) + " lies outside 1 .. " + std::to_string(extent));
  return false;
}

} // namespace io
