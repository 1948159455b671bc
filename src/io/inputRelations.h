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
// (inputTableReader::within); the references that the kernel itself resolves (the relations with
// a target below) are resolved by resolveReference alone, from their entry of the table; and
// checkInputRelations holds what is left once everything is read, before anything is prepared,
// computed or written: a table that holds less than its use needs, a request without the fields it
// needs. Each refusal is a fatal error that names the table, the record, the field with its value
// and what is missing, and marks the input refused.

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
  reading,       // the reading, once the records of the table are placed
  afterReading,  // checkInputRelations, once everything is read
  setUp,         // where the computation of a submechanism is set up, before it computes
};

// What a reference that the kernel resolves must name (resolveReference); the input library
// resolves the others.
enum class referenceTarget {
  library,            // resolved by the input library as it reads
  loadVariable,       // a load variable of the configuration database
  readLoadVariable,   // one whose value a computation reads: not the wind-direction variable (1), whose
                      // place in the x-vector only names the direction
  drawnLoadVariable,  // one whose standard-normal value the methods draw: a stochastic load variable,
                      // not the wind-direction variable and not a duration variable (whose place
                      // holds a fraction of time)
  inputVariable,      // an input variable of the hydraulic database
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
  referenceTarget target = referenceTarget::library;
};

// The relation table, in the order of the input tables.
const std::vector<inputRelation>& inputRelations();
// The reference of the table for `field` of input table `table`; null for none.
const inputRelation* findReference(int table, std::string_view field);

// How a reference resolved: to a record, to none (0), or refused.
enum class resolution { named, none, refused };

// Resolves reference `field` of record `index` of input table `table` by its entry of the relation
// table, which must name it as a reference that the kernel resolves (checked by the reading or
// after it, with a target other than the input library): any other field is refused whatever its
// id, as a reference without a rule. Then: `id` must name a record of the entry's target, and not `own`, the record's own entity (0:
// it has none). 0 names none: refused when the entry gives none no meaning, otherwise left to the
// caller, which knows whether its record needs one. A refusal is the fatal error "<field> = <id>,
// <what>, is ..." of record `index` (inputTableReader::reject).
resolution resolveReference(const inputTableReader& tables, const allData& data, int table, std::string_view field,
                            int index, int id, int own, const std::string& what);

// Record `index` of table 31, the distribution of load variable `l` in wind direction position
// `w`, as the reading places it: one per variable and wind direction (`placed` holds those placed
// before).
bool placeLoadDistribution(const inputTableReader& tables, int index, const allData& data, int w, int l,
                           std::set<std::pair<int, int>>& placed);

// Once every record of table 31 is placed: the partner, rise target and uncertainty variable of
// record `index`, the distribution of load variable `l` in wind direction position `w`.
bool checkLoadDistributionReferences(const inputTableReader& tables, int index, const allData& data, int w, int l);

// The warning that design method `designMethod` names no design variable, and that a plain
// calculation is made instead.
void warnDesignMethodWithoutVariable(int designMethod);

// After the reading of a section's input: every relation of the table that the reading leaves to
// it. False when one refused the input (data.inputRefused is then set).
bool checkInputRelations(allData& data, const inputTableReader& tables);

} // namespace io
