// The builder's values are the report test's reference: its single-precision steps (roughness,
// axis points, table values) are kept in float in the order written here, so that the stored
// values are the widened single-precision results bit for bit.

#include "verification/core/testInputData.h"

#include <string>

#include "io/postProcessing.h"
#include "utilities/outputUtilities.h"

namespace suites_core {

namespace {

// The model factors of a record: (closing situation, location, result-variable id 1 to 7).
constexpr int modelFactorVariables = 7;
constexpr int axesPerTable = 5;
// Location l of the raw results is hydraulic location 12345 + l.
constexpr int firstLocationId = 12345;

io::variable strengthVariable(int id, const std::string& name, bool isStochast, double rhoX, double rhoT,
                              double rhoW) {
  io::variable v;
  v.id = id;
  v.name = name;
  v.isStochast = isStochast;
  v.rhoX = rhoX;
  v.rhoT = rhoT;
  v.rhoW = rhoW;
  return v;
}

// Links the submechanism to the distributions of the given strength variables, in this order.
void linkStrengthVariables(io::allData& data, io::submechanism& sub, std::initializer_list<int> ids) {
  const int n = static_cast<int>(ids.size());
  sub.nrStrengthVariables = n;
  sub.nrVariableData = n;
  sub.variables = platform::Array<io::variable>(n);
  sub.variableData = platform::Array<io::variableData*>(n, nullptr);
  int k = 0;
  for (int id : ids) {
    ++k;
    sub.variables(k) = data.variables(id);
    sub.variableData(k) = &data.variableData(id);
  }
}

io::hlcdVariable hlcdVariable(int id, const std::string& name, const std::string& unit) {
  io::hlcdVariable v;
  v.variableId = id;
  v.name = name;
  v.label = unit;
  return v;
}

// The table of result variable r: five axes, axis a holding a + 3 points 0.1 k + a, and the value
// 10 i1 + i2 + 0.1 i3 + 0.01 i4 + 0.001 i5 at (i1, .., i5), both in single precision.
io::resultTable resultTableOf(int r, int nInputVariables) {
  static const char* const axisNames[axesPerTable] = {"h", "Q", "A", "B", "C"};
  io::resultTable table;
  table.name = r == 1 ? "h" : r == 2 ? "Tp" : "Unknown";
  if (r == 1 || r == 2) table.variableId = r;
  table.nAxes = axesPerTable;
  table.axes = platform::Array<io::resultTableAxis>(axesPerTable);
  for (int a = 1; a <= nInputVariables && a <= axesPerTable; ++a) {
    io::resultTableAxis& axis = table.axes(a);
    axis.inputVariableName = axisNames[a - 1];
    axis.variableId = a;
    axis.size = a + 3;
    axis.values = platform::Array<double>(axis.size);
    for (int k = 1; k <= axis.size; ++k) {
      axis.values(k) = 0.1f * static_cast<float>(k) + static_cast<float>(a);
    }
  }
  table.values.assign({table.axes(1).size, table.axes(2).size, table.axes(3).size, table.axes(4).size,
                       table.axes(5).size});
  for (int i5 = 1; i5 <= table.axes(5).size; ++i5)
    for (int i4 = 1; i4 <= table.axes(4).size; ++i4)
      for (int i3 = 1; i3 <= table.axes(3).size; ++i3)
        for (int i2 = 1; i2 <= table.axes(2).size; ++i2)
          for (int i1 = 1; i1 <= table.axes(1).size; ++i1) {
            // Left to right in float: the converted integer, then each single-precision term.
            float value = static_cast<float>(10 * i1 + i2);
            value = value + 0.1f * static_cast<float>(i3);
            value = value + 0.01f * static_cast<float>(i4);
            value = value + 0.001f * static_cast<float>(i5);
            table.values(i1, i2, i3, i4, i5) = value;
          }
  return table;
}

// The support station of location l: the first for l = 1, the second for every other.
void setStation(io::allData& data, int l) {
  io::station& s = l == 1 ? data.section.station1 : data.section.station2;
  const std::string which = l == 1 ? "station1" : "station2";
  s.hrdLocationId = firstLocationId + l;
  s.name = which + "name";
  s.type = which + "type";
  s.regionName = which + "region";
}

} // namespace

void fillTestInputData(io::allData& data) {
  data.areaNumber = "10a";
  data.areaName = "Vuvari Rered";
  data.projectName = "Project name";
  data.section.name = "DP120.0";
  data.section.description = "Dijkpaal 120.0";
  data.calculationScheme = io::schemeAPT;
  data.mechanismId = 101;
  data.mechanismName = "Overtopping";

  data.nrStrengthVariables = 3;
  data.variables = platform::Array<io::variable>{
      strengthVariable(1, "Dijkhoogte h_d", true, 0.0, 1.0, 2.0),
      strengthVariable(2, "Buitenbermhoogte", true, 0.1, 1.1, 2.1),
      strengthVariable(3, "Buitenbermbreedte", false, 0.2, 1.2, 2.2),
  };
  data.variableData = platform::Array<io::variableData>(3);
  for (int i = 1; i <= 3; ++i) {
    io::variableData& d = data.variableData(i);
    d.variable = &data.variables(i);
    d.deterministicValue = 10.0 * i;
    d.parameter1 = 10.0 * i + 1;
    d.parameter2 = 10.0 * i + 2;
    d.parameter3 = 10.0 * i + 3;
    d.parameter4 = 10.0 * i + 4;
    d.variationCoefficient = 10.0 * i + 5;
    d.correlationLength = 10.0 * i + 6;
    d.deviationType = 1;
  }
  data.variableData(1).distributionType = 0;
  data.variableData(2).distributionType = 1;
  data.variableData(2).deviationType = 0;

  data.nrSubmechanisms = 3;
  data.submechanisms = platform::Array<io::submechanism>(3);
  const int methods[3] = {1, 5, 4};  // FORM, numerical integration, directional sampling
  for (int i = 1; i <= 3; ++i) {
    io::submechanism& sub = data.submechanisms(i);
    sub.name = "Name of submechanism " + utilities::integerToString(i);
    sub.numerics.method = methods[i - 1];
  }
  linkStrengthVariables(data, data.submechanisms(1), {1, 2});
  linkStrengthVariables(data, data.submechanisms(2), {1, 2, 3});
  linkStrengthVariables(data, data.submechanisms(3), {3});

  data.nrProfilePoints = 3;
  data.profilePoints = platform::Array<io::profilePoint>{
      {1.0, 2.0, 0.5}, {11.0, 5.0, static_cast<double>(0.6f)}, {14.0, 7.0, static_cast<double>(0.7f)}};
  data.forelandData.nrPoints = 3;
  data.forelandData.points = platform::Array<io::forelandPoint>{{-3.0, -2.0}, {0.0, 0.0}, {1.0, 2.0}};

  data.nrWindDirections = 2;
  data.windDirections = platform::Array<io::windDirection>(2);
  data.windWaves = platform::Array<io::windWave>(2);
  data.fetches = platform::Array<io::fetch>(2);
  for (int i = 1; i <= 2; ++i) {
    data.windDirections(i).angle = 180 * (i - 1);
    data.windWaves(i).setupHeight = i;
    data.windWaves(i).waveReductionFactor = i + 0.1;
    io::fetch& f = data.fetches(i);
    f.nrFetchAreas = i;
    f.fetchAreas = platform::Array<io::fetchArea>(i);
    for (int j = 1; j <= i; ++j) {
      f.fetchAreas(j).length = 0.1 * j;
      f.fetchAreas(j).bottom = 0.1 * j + 1.0;
    }
  }

  data.nrClosingSituations = 2;
  data.closingSituations = platform::Array<io::closingSituation>(2);
  data.closingSituations(1) = {1, "Open"};
  data.closingSituations(2) = {2, "Closed"};

  fillTestStations(data, 5, 2, 2, 2, data.nrWindDirections);
  io::postProcessData(data);
}

void fillTestInputDataWithWindDirections(io::allData& data) {
  data.nrWindDirections = 12;
  data.windDirections = platform::Array<io::windDirection>(12);
  for (int i = 1; i <= 12; ++i) data.windDirections(i).angle = 30 * (i - 1);
  data.windWaves = platform::Array<io::windWave>(12);
  // Post-processing gives the hydraulic data as many closing situations as the calculation has;
  // a record that was never read has none, so the results would have nowhere to go.
  data.nrClosingSituations = 1;
  data.closingSituations = platform::Array<io::closingSituation>(1);
  data.closingSituations(1).closingSituationId = 1;

  fillTestStations(data, 5, 1, 2, 2, 1);
  io::postProcessData(data);
}

void fillTestStations(io::allData& data, int nInputVariables, int nClosingSituations, int nLocations,
                      int nResultVariables, int nWindDirections) {
  data.nrHlcdInputVariables = 5;
  data.hlcdInputVariables = platform::Array<io::hlcdVariable>{
      hlcdVariable(1, "m", "m+NAP"), hlcdVariable(2, "Q", "m3/s"), hlcdVariable(3, "A", "aa"),
      hlcdVariable(4, "B", "bb"),    hlcdVariable(5, "C", "cc")};
  data.nrHlcdResultVariables = 2;
  data.hlcdResultVariables = platform::Array<io::hlcdVariable>{hlcdVariable(1, "h", "m+NAP"),
                                                               hlcdVariable(2, "Tp", "s")};

  const int C = nClosingSituations, L = nLocations, W = nWindDirections;
  data.nrHydraulicResults = nResultVariables * C * L * W;
  data.hydraulicResults = platform::Array<io::hydraulicResult>(data.nrHydraulicResults);
  for (int r = 1; r <= nResultVariables; ++r)
    for (int c = 1; c <= C; ++c)
      for (int l = 1; l <= L; ++l)
        for (int w = 1; w <= W; ++w) {
          io::hydraulicResult& result = data.hydraulicResults((r - 1) * C * L * W + (c - 1) * L * W + (l - 1) * W + w);
          result.windDirectionAngle = data.windDirections(w).angle;
          result.locationId = firstLocationId + l;
          setStation(data, l);
          result.closingSituationId = c;
          result.resultTable = resultTableOf(r, nInputVariables);
        }

  // Records 3, 5, 6 and 7 of the third dimension and the ids of every record are not part of the
  // project: they keep the record's zero values.
  auto& factors = data.allHydraulicData.uncertaintyModelFactor;
  factors.emplace(C, L, modelFactorVariables);
  for (int c = 1; c <= C; ++c)
    for (int l = 1; l <= L; ++l) {
      const int m = c * l;
      (*factors)(c, l, 1).mean = m / 20.0;
      (*factors)(c, l, 1).standardDeviation = m * 0.5;
      (*factors)(c, l, 2).mean = m / 20.0 + 0.05;
      (*factors)(c, l, 2).standardDeviation = m * 0.5 + 0.05;
      (*factors)(c, l, 4).mean = m / 20.0 + 0.1;
      (*factors)(c, l, 4).standardDeviation = m * 0.5 + 0.1;
    }
}

} // namespace suites_core
