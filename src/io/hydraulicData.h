#pragma once
// The hydraulic results of the hydraulic boundary-conditions database and the hydraulic-data
// record into which post-processing regroups them.
//
// The database delivers a flat list of `hydraulicResult`s: one multi-dimensional table of one
// result variable (1 water level, 2 wave height, 3 to 6 a wave period each, 7 wave direction) for
// one location, closing situation and wind direction. A `hydraulicData` record holds the results
// that one calculation needs as a four-dimensional array indexed (result variable, closing
// situation, location, wind direction), with the lists that tell which name, id, location or
// angle belongs to each position. allData holds three of them: one for the section's two support
// stations and one lake-station record per support station (hydraulicDataBuilder.h builds them).

#include <optional>
#include <string>

#include "platform/indexedArray.h"

namespace io {

// Bounds of a hydraulic-data record.
constexpr int maxResultVariables = 5;
constexpr int maxClosingSituations = 8;
constexpr int maxLocations = 3;
constexpr int maxWindDirections = 24;
// Axes of a result table.
constexpr int maxAxes = 5;

// One axis of a result table.
struct resultTableAxis {
  std::string inputVariableName;   // empty in an axis that was never filled
  int size = 0;                    // number of points
  int variableId = 0;              // input-variable id; 10 is the water-level axis
  platform::Array<double> values;  // `size` points

  bool operator==(const resultTableAxis&) const = default;
};

// The table of one result variable.
struct resultTable {
  std::string name;                     // empty in a table that was never filled
  int variableId = 0;                   // result-variable id, 1 to 7
  bool repairNonDecreasingValues = false;
  int nAxes = 0;                        // axes in use, at most 5
  platform::Array<resultTableAxis> axes;  // reading always creates five
  // values(i1, .., i5) belongs to axes(1).values(i1), .., axes(5).values(i5); extent k is
  // axes(k).size; the first index varies fastest.
  platform::ArrayN<double, 5> values;

  bool operator==(const resultTable&) const = default;
};

// One result of the database.
struct hydraulicResult {
  double windDirectionAngle = 0.0;      // degrees
  int locationId = 0;
  int closingSituationId = 0;
  io::resultTable resultTable;

  bool operator==(const hydraulicResult&) const = default;
};

// The model factor of one result variable at one location and closing situation.
struct uncertaintyModelFactorRecord {
  int stationId = 0;
  int closingSituationId = 0;
  double mean = 0.0;
  double standardDeviation = 0.0;
};

struct hydraulicData {
  int nResultVariables = 0;
  platform::Array<std::string> resultVariableNames;  // in order of first appearance
  platform::Array<int> resultVariableIds;
  int nWavePeriodVariables = 0;        // how many result variables are wave periods (ids 3 to 6)
  int nClosingSituations = 0;          // the calculation's closing situations (at least 1)
  platform::Array<int> closingSituationIds;  // the ids of allData's closingSituations, in order
  // (closing situation, wind direction): true where the database holds results.
  platform::ArrayN<bool, 2> availableWindDirections;
  int nLocations = 0;                  // at most 3
  platform::Array<int> locationIds;    // distinct locations of the accepted results, in order
  // (closing situation, location, result-variable id 1 to 7); only allHydraulicData has it, and
  // only when the database holds model factors.
  std::optional<platform::Array3<uncertaintyModelFactorRecord>> uncertaintyModelFactor;
  int nWindDirections = 0;             // at most 24
  platform::Array<double> windDirectionAngles;
  // (result variable, closing situation, location, wind direction). Location position 1 is the
  // first location id given to the builder (for allHydraulicData the section's first support
  // station), 2 the second, 3 the third.
  platform::ArrayN<hydraulicResult, 4> results;
};

// Releases every array of the record; the counts keep their values.
void deallocateHydraulicData(hydraulicData& data);

// The position (1 to nAxes) of the first axis in use whose variableId is `variableId`; 0 when none.
int getAxisIndex(const resultTable& table, int variableId);

} // namespace io
