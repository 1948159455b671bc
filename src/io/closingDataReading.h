#pragma once
// Reading the closing data and the model factors: three groups of input that are regrouped while
// they are read. The records of tables 29 (closing-scenario rules) and 43 (closing-criterion rows)
// are collected in the order the library delivers them and then grouped; the model factors of
// table 54 are placed by closing situation, location and result variable into allHydraulicData.

#include <string>
#include <vector>

#include "io/allInputData.h"
#include "io/inputTableReader.h"

namespace io {

// A record of table 29.
struct closingScenarioRecord {
  int closingSituationId = 0;
  std::string name;
  int ruleData1 = 0;
  int ruleData3 = 0;
  int ruleData4 = 0;
  double probability = 0.0;
  int windDirectionId = 0;  // a wind-direction position; 0: the rule holds for every wind direction
  int scenarioKey = 0;
  int ruleId = 0;
  int ruleData2 = 0;
};

// A record of table 43.
struct closingCriterionRecord {
  int criterionId = 0;
  int criterionCode = 0;
  int criterionValue = 0;
  int schemaKey = 0;
  int schemaField = 0;
  int schemaValue = 0;
  int resultId = 0;
  double beta = 0.0;
  double resultValue = 0.0;
  int alphaVariableId = 0;
  double alpha = 0.0;
  double duration = 0.0;
};

// Fills closingScenarios (already allocated with one empty set per wind direction) from the
// records of table 29, in the order delivered; the previous record is the one before in that
// order.
//   1. Counting, per wind direction w: over the records whose wind direction is w or 0, a record
//      counts when its closing situation and its scenario key both differ from those of the last
//      record counted (both -1 at first); nrScenarios of set w := the count.
//   2. Filling, for every record j, into set w (the record's wind direction, 1 for 0):
//      - scenario index k: 1 for the first record and whenever the wind direction differs from the
//        previous record's; k + 1 when both the closing situation and the scenario key differ from
//        the previous record's; else unchanged. When k is set or advanced the rule index m is 0.
//      - scenario k takes the record's closing situation and name;
//      - when m is 0: nrRules := the number of records r = j .. n of record j's wind direction for
//        which r = j, or the closing situation differs from record r-1's while the scenario key
//        equals record j's; rules are allocated and m := 1. Otherwise m grows by 1 when the closing
//        situation, the scenario key or the rule id differs from the previous record's;
//      - rule m of scenario k takes ruleData1, ruleId, ruleData2, ruleData3, ruleData4 and the
//        probability.
// A record whose wind direction lies outside 0 .. nrWindDirections, or whose scenario or rule
// index lies beyond what the counting allocated, is rejected (reader.reject) and left out.
void fillClosingScenarios(allData& data, const std::vector<closingScenarioRecord>& records,
                          const inputTableReader& reader);

// Fills closingCriteria from the records of table 43: criteria are the runs of equal criterion ids
// among consecutive records; within a criterion the schemas are the runs of equal schema keys,
// within a schema the results the runs of equal result ids, and every record adds one alpha entry
// (variable id, alpha, duration) to its result. Every record writes its criterion's id, code and
// value, its schema's field and value and its result's id, beta and value.
void fillClosingCriteria(allData& data, const std::vector<closingCriterionRecord>& records);

// A record of table 54.
struct modelFactorRecord {
  int stationId = 0;            // a support station's hrdLocationId
  int closingSituationId = 0;
  int resultVariableNumber = 0;  // 1 .. 7
  double mean = 0.0;
  double standardDeviation = 0.0;
};

// Places the model factors into allHydraulicData's uncertaintyModelFactor. No records: nothing
// changes. Otherwise the array is made anew with extents (nClosingSituations, nLocations, 7) of
// allHydraulicData, every entry zero, and each record goes to entry (c, l, result-variable number)
// as (station id, closing situation, mean, standard deviation), where
//   c is the last position among the calculation's closing situations with the record's id (none:
//     the fatal error "Closing situation not found"),
//   l is 1 for the first support station's hrdLocationId, 2 for the second's (none: the fatal
//     error "Location not found"; a station beyond the locations that have hydraulic results: the
//     fatal error "Location not found among the locations with hydraulic results:" with its id).
// A result-variable number outside 1 .. 7 is rejected (reader.reject). A record that is not placed
// writes nothing.
void placeModelFactors(allData& data, const std::vector<modelFactorRecord>& records, const inputTableReader& reader);

} // namespace io
