#pragma once
// The relations between the input records: beside the domain of every value (inputChecks.h),
// what every field that names another record must resolve to, what its 0 or "none" means, the
// least a table needs for its use, and the fields a request needs. Declared once in the table of
// this module, with the meanings that are kept on purpose.
//
// Where the checks run: the input library resolves the ids of the databases to the positions the
// records carry (wind directions, submechanisms, fault trees, number sets) and refuses, as it
// reads, a row whose id resolves to nothing (its message names the stored table, the row's id, the
// column and the value); the reading refuses a record whose position or id lies outside its arrays
// (inputTableReader::within); and checkInputRelations holds what is left once everything is read,
// before anything is prepared, computed or written: a record that names an absent or its own
// record, a table that holds less than its use needs, a request without the fields it needs. Each
// refusal is a fatal error that names the table, the record, the field with its value and what is
// missing, and marks the input refused.

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "io/allInputData.h"
#include "io/inputTableReader.h"

namespace io {

enum class relationKind {
  reference,  // a field that names another record
  tableNeed,  // the least a table needs for its use
  request,    // the fields that a request needs
};

enum class relationCheck {
  inputLibrary,  // the input library, as it reads the databases
  reading,       // the reading, as it places the record
  afterReading,  // checkInputRelations, once everything is read
};

struct inputRelation {
  relationKind kind = relationKind::reference;
  int table = 0;              // the input table; 0 for one the input library resolves away
  std::string_view field;     // the field (of the record layout) or what the table must hold
  std::string_view column;    // the stored column ("Table.Column") that feeds it; "" for none
  std::string_view ownColumn; // the stored column that names the record's own entity, for a
                              // reference that could name it ("" for the table's primary key)
  std::string_view mustBe;    // what it must resolve to, or hold
  std::string_view none;      // what 0 / none means ("" when none is refused or impossible)
  relationCheck checkedBy = relationCheck::afterReading;
};

// A trial of the generated key test (a key set to an id that does not exist, to its own record's
// id, or its row duplicated with a new id) whose outcome is a meaning kept on purpose, not a
// refusal.
enum class keyTrial { absent, own, duplicated };

struct keptMeaning {
  std::string_view column;  // "Table.Column"; "Table.*" for a duplicated row of the table
  keyTrial trial = keyTrial::absent;
  std::string_view meaning;
};

// The relation table, in the order of the input tables.
const std::vector<inputRelation>& inputRelations();
// The meanings kept on purpose.
const std::vector<keptMeaning>& keptMeanings();
const keptMeaning* findKeptMeaning(std::string_view column, keyTrial trial);

// Record `index` of table 31, the distribution `d` of load variable `l` in wind direction
// position `w`, as the reading places it: one per variable and wind direction (`placed` holds those
// placed before), and its partner, rise target and uncertainty variable other load variables.
bool checkLoadDistributionRelations(const inputTableReader& tables, int index, const allData& data, int w, int l,
                                    const loadVariableData& d, std::set<std::pair<int, int>>& placed);

// The warning that design method `designMethod` names no design variable, and that a plain
// calculation is made instead.
void warnDesignMethodWithoutVariable(int designMethod);

// After the reading of a section's input: every relation of the table that the reading leaves to
// it. False when one refused the input (data.inputRefused is then set).
bool checkInputRelations(allData& data, const inputTableReader& tables);

} // namespace io
