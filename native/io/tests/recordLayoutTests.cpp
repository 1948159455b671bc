// The record layouts of the input tables, one parameterised suite over the layout table: every
// field inside its record and after the one before it, every record of the size the interface
// gives it, and a round trip of distinct values through SQLite and the exports for every table
// id: the fixture's selection is read, and every field of every record is decoded with the layout
// table and compared with the value the fixture stored (fields the fixture does not fill must be
// zero).

#include "native/io/nativeIoLibrary.h"
#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/readingFixture.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace nativeIo {
// Test parameters print as their table id.
void PrintTo(const RecordLayout& layout, std::ostream* out) { *out << "table " << layout.tableId; }
} // namespace nativeIo

namespace {

// Record sizes as the interface gives them (0: an array of reals of a length another record fixes).
const std::map<int, int> interfaceSizes = {
    {1, 291},  {2, 291},  {3, 268},   {4, 259}, {5, 616},  {6, 1304}, {7, 280},  {8, 8},
    {9, 1536}, {10, 76},  {11, 16},   {12, 24}, {13, 16},  {14, 4},   {15, 80},  {16, 24},
    {17, 8},   {18, 24},  {19, 80},   {20, 92}, {21, 18},  {22, 68},  {23, 68},  {24, 12},
    {25, 48},  {26, 260}, {27, 0},    {28, 0},  {29, 72},  {30, 616}, {31, 220}, {32, 0},
    {33, 64},  {37, 1024}, {42, 16},  {43, 72}, {45, 24},  {48, 36},  {49, 8},   {50, 8},
    {51, 80},  {54, 32},  {55, 255},  {56, 1304}};

// The fixture has the same name as the type it is parameterised with, so inside this anonymous
// namespace the layout type has to be written nativeIo::RecordLayout; the bare name means the
// fixture.
class RecordLayout : public ::testing::TestWithParam<nativeIo::RecordLayout> {};

// Walks the fields once with a running end position. A gap between two fields is accepted as
// padding, while an offset below the running end is an overlap. For table 11, two reals of 8 bytes
// move the end from 0 to 8 to 16, which is exactly its record size.
TEST_P(RecordLayout, FieldsLieInOrderInsideTheRecord) {
  const nativeIo::RecordLayout& layout = GetParam();
  // Fatal because the next line reads fields[0], which a layout without fields does not have.
  ASSERT_GT(layout.fieldCount, 0);
  EXPECT_EQ(layout.fields[0].offset, 0) << "the first field starts the record";
  // The first byte after the fields seen so far; it starts at 0, so a negative first offset fails
  // as well.
  int end = 0;
  for (int i = 0; i < layout.fieldCount; ++i) {
    const nativeIo::Field& field = layout.fields[i];
    SCOPED_TRACE(std::string(field.name));
    EXPECT_GE(field.offset, end) << "overlaps the field before it";
    // The width follows from how the kind is held: 8 bytes for a real, 4 for an integer or a
    // logical. A text has no width of its own kind, so the layout's own figure is taken and a text
    // is bounded here by its neighbours and the record's end.
    const int width = nativeIo::heldAsReal(field.kind)            ? 8
                      : field.kind == nativeIo::FieldKind::text    ? field.width
                                                                    : 4;
    EXPECT_EQ(field.width, width);
    // A field of several elements takes its width once for each, so three integers advance the end
    // by 12 bytes.
    end = field.offset + field.width * field.count;
    // A size of 0 marks an array whose length another record fixes. Such a layout has no end to
    // compare with and may give no element count, so both checks are left out for it.
    if (layout.size > 0) {
      EXPECT_GE(field.count, 1);
      EXPECT_LE(end, layout.size) << "ends outside the record";
    }
    // Comparing with the earlier fields alone meets each pair once. Names have to be unique
    // because the round trip looks up its expectations by name: two fields of one name would both
    // be held to the same values.
    for (int j = 0; j < i; ++j) EXPECT_NE(layout.fields[j].name, field.name) << "named twice";
  }
}

// Compares the layout's size with the separate table of interface sizes above. A change of a
// record's size therefore has to be made in both places, and a change of the layout alone shows up
// here.
TEST_P(RecordLayout, HasTheSizeOfTheInterface) {
  const nativeIo::RecordLayout& layout = GetParam();
  const auto size = interfaceSizes.find(layout.tableId);
  // Fatal because the iterator is dereferenced below, and the end iterator of a map may not be.
  ASSERT_NE(size, interfaceSizes.end()) << "table " << layout.tableId << " is no input table";
  EXPECT_EQ(layout.size, size->second);
}

// --- Round trip ---------------------------------------------------------------------------------

// One expected element of a field: an integer (logicals are -1 or 0), a real, a text, or the key
// of a number set with the set's values.
struct E {
  // Says which one of the members below holds the expectation; the others keep their empty values.
  // The switch in expectElement reads the member that belongs to the kind and first checks that
  // the field's kind can hold it.
  enum Kind { integer, real, text, set } kind;
  // Wider than the 4 bytes a record holds, so an expectation outside the 32-bit range compares
  // unequal instead of being cut to a value that might match.
  std::int64_t i = 0;
  double r = 0;
  std::string t;
  std::vector<double> s;
};
// These four helpers keep the expectation table below short. They fill the struct by position
// (kind, i, r, t, s), so a change in the order of its members has to be followed here.
E i(std::int64_t value) { return {E::integer, value, 0, {}, {}}; }
E r(double value) { return {E::real, 0, value, {}, {}}; }
E t(std::string value) { return {E::text, 0, 0, std::move(value), {}}; }
// Takes the numbers of the set and not its key: the library chooses the key, so the comparison
// asks for a positive one and then looks at the numbers stored under it.
E set(std::vector<double> values) { return {E::set, 0, 0, {}, std::move(values)}; }

using Fields = std::vector<std::pair<std::string_view, std::vector<E>>>;
const std::string blank;

// What the fixture's selection (section 7, mechanism 31, alternative 2, layer 3) delivers.
const std::map<int, std::vector<Fields>>& expectedRecords() {
  using nativeIoTests::areaName254;
  using nativeIoTests::areaNumber32;
  using nativeIoTests::strengthName255;
  using nativeIoTests::unit32;
  // Records stand in the order in which the library has to deliver them, since the test matches
  // them by position from 1. An empty list, as for table 33, expects a count of 0. Tables 27, 28
  // and 32 have no entry because the test handles them before it looks here. Leaving a field out
  // is stricter than giving t(""): the first requires every byte of the field to be zero, the
  // second just its first byte. Arrays must still give all their elements, zeros and empty texts
  // included. The names are views of string literals and so stay valid as long as the map.
  static const std::map<int, std::vector<Fields>> records = {
      {1, {{{"areaId", {i(9)}}, {"areaNumber", {t(areaNumber32)}}, {"areaName", {t(areaName254)}}}}},
      {2, {{{"projectId", {i(6)}}, {"projectName", {t("")}}, {"projectDescription", {t(" Project with a leading blank")}}}}},
      {3, {{{"configuredMechanismId", {i(31)}}, {"mainMechanismId", {i(4)}}, {"mechanismName", {t("Mechanism thirty-one")}},
            {"statisticSet", {i(2)}}}}},
      {4, {{{"mechanismModel", {i(13)}}, {"modelName", {t("Model thirteen")}}}}},
      {5, {{{"id", {i(2)}}, {"inputVariable", {i(7)}}, {"name", {t(strengthName255)}}, {"loadVariableType", {i(1)}},
            {"rhoX", {r(1.5)}}, {"rhoT", {r(1.25)}}, {"rhoW", {r(1.125)}}, {"unit", {t(unit32)}}},
           {{"id", {i(5)}}, {"name", {t("Strength five")}}, {"loadVariableType", {i(1)}}, {"isStochast", {i(-1)}},
            {"rhoX", {r(0.5)}}, {"rhoT", {r(0.25)}}, {"rhoW", {r(0.125)}}, {"unit", {t("m")}}, {"timeScale", {t("24")}}}}},
      {6, {{{"subMechanismId", {i(311)}}, {"model", {i(21)}}, {"name", {t("Sub a")}}, {"dllName", {t("a.dll")}},
            {"zFunctionName", {t("zA")}}, {"initializeFunctionName", {t("initA")}}, {"finalizeFunctionName", {t("finA")}},
            {"hydraulicLoadType", {i(3)}}, {"wavePeriodSequence", {i(3456)}}, {"nrStrengthVariables", {i(2)}},
            {"maxCores", {i(4)}}},
           {{"subMechanismId", {i(312)}}, {"model", {i(22)}}, {"name", {t("Sub b")}}, {"dllName", {t("b.dll")}},
            {"zFunctionName", {t("zB")}}, {"initializeFunctionName", {t("initB")}}, {"finalizeFunctionName", {t("finB")}},
            {"hydraulicLoadType", {i(6)}}, {"wavePeriodSequence", {i(6345)}}, {"nrStrengthVariables", {i(1)}},
            {"isBetaCorrectionWavesOffLand", {i(-1)}}, {"maxCores", {i(2)}}}}},
      {7, {{{"faultTreeId", {i(71)}}, {"name", {t("Top")}}, {"branch1SubMechanismPosition", {i(1)}},
            {"branch2FaultTreePosition", {i(2)}}, {"isAnd", {i(-1)}}},
           {{"faultTreeId", {i(72)}}, {"name", {t("Lower")}}, {"branch1SubMechanismPosition", {i(2)}},
            {"branch2SubMechanismPosition", {i(1)}}}}},
      {8, {{{"subMechanismPosition", {i(1)}}, {"variableId", {i(2)}}},
           {{"subMechanismPosition", {i(1)}}, {"variableId", {i(5)}}},
           {{"subMechanismPosition", {i(2)}}, {"variableId", {i(5)}}}}},
      {9, {{{"sectionId", {i(7)}}, {"name", {t("Section seven")}}, {"description", {t("Seven described")}},
            {"presentationSectionId", {i(8)}},
            {"station1.id", {i(101)}}, {"station1.code", {i(2200101)}}, {"station1.name", {t("Station one")}},
            {"station1.xCoordinate", {r(204514.5)}}, {"station1.yCoordinate", {r(429127.5)}},
            {"station1.type", {t("type one")}}, {"station1.waterLevelCorrection", {r(0.125)}},
            {"station1.hrdLocationId", {i(147)}}, {"station1.trackNumber", {i(27)}},
            {"station1.trackName", {t("Track twenty-seven")}}, {"station1.regionNumber", {i(17)}},
            {"station1.regionName", {t("Europoort")}}, {"station1.waterLevelVariableIds", {i(3), i(0), i(1)}},
            {"station1.implicLocationIds", {i(201), i(202), i(203)}},
            {"station1.implicPerformanceLevelSupports", {i(9), i(16), i(17)}},
            {"station1.implicLocationCoordinates", {r(10.5), r(20.5), r(11.5), r(21.5), r(12.5), r(22.5)}},
            {"station2.id", {i(102)}}, {"station2.code", {i(2200102)}}, {"station2.name", {t("Station two")}},
            {"station2.xCoordinate", {r(1.5)}}, {"station2.yCoordinate", {r(2.5)}},
            {"station2.waterLevelCorrection", {r(-0.25)}}, {"station2.hrdLocationId", {i(148)}},
            {"station2.waterLevelVariableIds", {i(0), i(3), i(0)}},
            {"station2.implicLocationCoordinates", {r(0), r(0), r(13.5), r(23.5), r(0), r(0)}},
            {"ringCoordinateBegin", {r(123.5)}}, {"ringCoordinateEnd", {r(321.5)}}, {"xCoordinate", {r(204514.25)}},
            {"yCoordinate", {r(429127.75)}}, {"relativePosition", {r(37.5)}}, {"normal", {r(80.25)}},
            {"length", {r(1.75)}}}}},
      {10, {{{"designMethod", {i(4)}}, {"strengthDesignVariableId", {i(5)}},
             {"designIterationValues", {r(1.0), r(2.0), r(0.25), r(3.0), r(4.0), r(-1.0), r(10.0), r(3.75)}}}}},
      {11, {{{"swellHeight", {r(0.75)}}, {"swellPeriod", {r(6.5)}}}}},
      {12, {{{"x", {r(30.0)}}, {"z", {r(8.0)}}, {"roughness", {r(1.0)}}},
            {{"x", {r(35.0)}}, {"z", {r(8.5)}}, {"roughness", {r(0.875)}}}}},
      {13, {{{"x", {r(-64.466)}}, {"z", {r(17.343)}}}, {{"x", {r(-19.901)}}, {"z", {r(17.57)}}}}},
      {14, {{{"model", {i(3)}}}}},
      {15, {{{"windDirectionId", {i(1)}}, {"name", {t(" NOORD")}}, {"probability", {r(0.017510165)}}},
            {{"windDirectionId", {i(2)}}, {"name", {t("O.N.O.")}}, {"angle", {r(67.5)}}, {"probability", {r(0.060971725)}}}}},
      {16, {{{"windDirectionId", {i(1)}}, {"isUsed", {i(-1)}}, {"waveReductionFactor", {r(1.0)}}},
            {{"windDirectionId", {i(2)}}, {"setupHeight", {r(0.3)}}, {"waveReductionFactor", {r(0.9)}}}}},
      {17, {{{"windDirectionId", {i(1)}}, {"nrFetchAreas", {i(1)}}}, {{"windDirectionId", {i(2)}}, {"nrFetchAreas", {i(2)}}}}},
      {18, {{{"windDirectionPosition", {i(1)}}, {"areaNumber", {i(1)}}, {"length", {r(75.0)}}, {"bottom", {r(1.25)}}},
            {{"windDirectionPosition", {i(2)}}, {"areaNumber", {i(1)}}, {"length", {r(2666.0)}}, {"bottom", {r(14.94)}}},
            {{"windDirectionPosition", {i(2)}}, {"areaNumber", {i(2)}}, {"length", {r(150.0)}}, {"bottom", {r(3.5)}}}}},
      {19, {{{"variableId", {i(2)}}, {"deterministicValue", {r(2.5)}}, {"distributionType", {i(4)}},
             {"parameter1", {r(1.0)}}, {"parameter2", {r(2.0)}}, {"parameter3", {r(3.0)}}, {"parameter4", {r(4.0)}},
             {"deviationType", {i(1)}}, {"variationCoefficient", {r(0.2)}}, {"correlationLength", {r(100.0)}}},
            {{"variableId", {i(5)}}, {"deterministicValue", {r(5.5)}}, {"distributionType", {i(2)}},
             {"parameter1", {r(21.0)}}, {"parameter2", {r(0.02)}}, {"variationCoefficient", {r(0.1)}},
             {"correlationLength", {r(300.0)}}}}},
      {20, {{{"subMechanismPosition", {i(2)}}, {"method", {i(4)}}, {"formStartMethod", {i(3)}},
             {"formNumberOfIterations", {i(60)}}, {"formRelaxationFactor", {r(0.15)}}, {"formEpsBeta", {r(0.01)}},
             {"formEpsZfunc", {r(0.02)}}, {"formEpsHOH", {r(0.03)}}, {"dsStartMethod", {i(2)}},
             {"dSIterationMethod", {i(1)}}, {"dsMinNumberOfIterations", {i(500)}},
             {"dsMaxNumberOfIterations", {i(50000)}}, {"dsVarCoefficient", {r(0.1)}}, {"niUMin", {r(-6.0)}},
             {"niUMax", {r(6.0)}}, {"niNumberOfIntervals", {i(24)}}}}},
      {21, {{{"calculationScheme", {i(2)}}, {"uncertaintyOption", {i(3)}}, {"calculationSchemeCode", {t("APT")}}}}},
      {22, {{{"variableId", {i(1)}}, {"name", {t("Discharge")}}, {"label", {t("Q")}}},
            {{"variableId", {i(2)}}, {"name", {t("Wind speed")}}, {"label", {t("U")}}}}},
      {23, {{{"variableId", {i(1)}}, {"name", {t("h")}}, {"label", {t("Water level")}}},
            {{"variableId", {i(2)}}, {"name", {t("Hs")}}, {"label", {t("Wave height")}}}}},
      {24, {{{"stationId", {i(147)}}, {"nrPairs", {i(2)}}, {"setKey", {set({2.39, 0.113, 3.6, 0.205})}}},
            {{"stationId", {i(148)}}, {"nrPairs", {i(1)}}, {"setKey", {set({5.84, 0.191})}}}}},
      {25, {{{"implicDataId", {i(2)}}, {"implicStationId", {i(9)}}, {"windDirectionId", {i(1)}},
             {"uncertaintyChoice", {i(1)}}, {"windspeed", {r(10.0)}}, {"waterLevel", {r(1.0)}}, {"pf", {r(0.004)}},
             {"alphaSetId", {set({})}}},
            {{"implicDataId", {i(1)}}, {"implicStationId", {i(9)}}, {"windDirectionId", {i(2)}},
             {"windspeed", {r(10.0)}}, {"waterLevel", {r(2.0)}}, {"pf", {r(0.0057216987640124)}}, {"nrAlphas", {i(2)}},
             {"alphaSetId", {set({3, 0.6, 41, -0.8})}}},
            {{"implicDataId", {i(3)}}, {"implicStationId", {i(16)}}, {"windDirectionId", {i(1)}},
             {"windspeed", {r(20.0)}}, {"waterLevel", {r(1.5)}}, {"pf", {r(0.003)}}, {"nrAlphas", {i(1)}},
             {"alphaSetId", {set({7, 1.0})}}}}},
      {26, {{{"locationId", {i(147)}}, {"closingSituationId", {i(1)}}, {"name", {t("h")}}, {"variableId", {i(1)}},
             {"repairNonDecreasingValues", {i(-1)}}, {"nAxes", {i(5)}},
             {"axisInputVariableNames", {t("Discharge"), t(""), t(""), t(""), t("")}},
             {"axisSizes", {i(3), i(1), i(1), i(1), i(1)}}, {"axisVariableIds", {i(1), i(0), i(0), i(0), i(0)}}},
            {{"locationId", {i(147)}}, {"closingSituationId", {i(2)}}, {"windDirectionAngle", {r(67.5)}},
             {"name", {t("Hs")}}, {"variableId", {i(2)}}, {"repairNonDecreasingValues", {i(-1)}}, {"nAxes", {i(5)}},
             {"axisInputVariableNames", {t("Wind speed"), t(""), t(""), t(""), t("")}},
             {"axisSizes", {i(1), i(1), i(1), i(1), i(1)}}, {"axisVariableIds", {i(2), i(0), i(0), i(0), i(0)}}},
            {{"locationId", {i(148)}}, {"closingSituationId", {i(2)}}, {"name", {t("h")}}, {"variableId", {i(1)}},
             {"nAxes", {i(5)}}, {"axisInputVariableNames", {t("Discharge"), t("Wind speed"), t(""), t(""), t("")}},
             {"axisSizes", {i(2), i(3), i(1), i(1), i(1)}}, {"axisVariableIds", {i(1), i(2), i(0), i(0), i(0)}}},
            {{"locationId", {i(201)}}, {"closingSituationId", {i(3)}}, {"name", {t("h")}}, {"variableId", {i(1)}},
             {"nAxes", {i(5)}}, {"axisInputVariableNames", {t("Discharge"), t(""), t(""), t(""), t("")}},
             {"axisSizes", {i(1), i(1), i(1), i(1), i(1)}}, {"axisVariableIds", {i(1), i(0), i(0), i(0), i(0)}}}}},
      {29, {{{"closingSituationId", {i(2)}}, {"name", {t("Closed")}}, {"ruleData1", {i(11)}}, {"ruleData3", {i(13)}},
             {"ruleData4", {i(14)}}, {"probability", {r(0.25)}}, {"scenarioKey", {i(5)}}, {"ruleId", {i(1)}},
             {"ruleData2", {i(12)}}},
            {{"closingSituationId", {i(1)}}, {"name", {t("Open")}}, {"ruleData1", {i(31)}}, {"ruleData3", {i(33)}},
             {"ruleData4", {i(34)}}, {"probability", {r(0.75)}}, {"windDirectionPosition", {i(1)}},
             {"scenarioKey", {i(4)}}, {"ruleId", {i(3)}}, {"ruleData2", {i(32)}}},
            {{"closingSituationId", {i(1)}}, {"name", {t("Open")}}, {"ruleData1", {i(21)}}, {"ruleData3", {i(23)}},
             {"ruleData4", {i(24)}}, {"probability", {r(0.5)}}, {"windDirectionPosition", {i(2)}},
             {"scenarioKey", {i(4)}}, {"ruleId", {i(2)}}, {"ruleData2", {i(22)}}}}},
      {30, {{{"id", {i(1)}}, {"inputVariable", {i(2)}}, {"name", {t(" Load one")}}, {"loadVariableType", {i(1)}}},
            {{"id", {i(3)}}, {"inputVariable", {i(1)}}, {"name", {t("Load three")}}, {"loadVariableType", {i(6)}},
             {"isStochast", {i(-1)}}, {"rhoX", {r(0.75)}}, {"rhoT", {r(0.625)}}, {"rhoW", {r(0.875)}},
             {"unit", {t("m3/s")}}, {"timeScale", {t("12")}}, {"supportX", {r(101.5)}}, {"supportY", {r(202.5)}}}}},
      {31, {{{"loadVariableId", {i(1)}}, {"windDirectionPosition", {i(1)}}, {"distributionType", {i(2)}},
             {"parameter1", {r(1.25)}}, {"parameter2", {r(2.75)}}, {"correctionPairsSetId", {set({})}},
             {"uncertaintyParametersSetId", {set({})}}},
            {{"loadVariableId", {i(3)}}, {"windDirectionPosition", {i(2)}}, {"distributionType", {i(16)}},
             {"parameter1", {r(0.0007)}}, {"parameter2", {r(0.2536)}}, {"parameter3", {r(-0.6351)}},
             {"parameter4", {r(0.02)}}, {"partnerVariable", {i(1)}}, {"nrCorrelationParameters", {i(4)}},
             {"correlationModel", {i(3)}}, {"correlationParameter1", {r(0.873)}},
             {"correlationParameter2", {r(0.236)}}, {"correlationParameter3", {r(0.356)}},
             {"correlationParameter4", {r(0.67)}}, {"durationLineType", {i(1)}},
             {"durationLineCoefficients", {r(1.5), r(2.5), r(3.5), r(4.5)}}, {"risePerWindDirection", {r(0.05)}},
             {"distributionParametersId", {i(77)}}, {"distributionTableId", {i(1)}},
             {"nrDistributionElements", {i(2)}}, {"distributionTableSetId", {set({200.0, 0.1, 16000.0, 0.2})}},
             {"nrPeakDurationElements", {i(1)}}, {"peakDurationTableSetId", {set({5.0, 6.0})}},
             {"nrDurationLineElements", {i(2)}}, {"durationLineTableSetId", {set({7.0, 8.0, 9.0, 10.0})}},
             {"riseTargetVariable", {i(2)}}, {"isStochast", {i(-1)}}, {"nrCorrectionFactors", {i(2)}},
             {"nrCorrectionPairs", {i(2)}}, {"correctionPairsSetId", {set({200.0, 1.1, 16000.0, 1.2})}},
             {"uncertaintyParametersSetId",
              {set({1000.0, 0.0, 80.0, 0.0, 0.0, 20000.0, 0.125, 1600.0, 0.5, 0.25})}},
             {"uncertaintyVariableId", {i(152)}}, {"uncertaintyDistributionType", {i(2)}},
             {"uncertaintyType", {i(4)}}, {"nrUncertaintyElements", {i(2)}}, {"nrUncertaintyRows", {i(2)}}}}},
      {33, {}},
      {37, {{{"mechanismId", {i(31)}}, {"text1", {t("first text")}}, {"text2", {t("second text")}},
             {"text3", {t("third text")}}, {"referencePeriodText", {t(" 12.5")}}}}},
      {42, {{{"damType", {i(2)}}, {"damHeight", {r(3.25)}}}}},
      {43, {{{"closingCriterionId", {i(1)}}, {"criterionCode", {i(7)}}, {"criterionValue", {i(8)}},
             {"schemaKey", {i(13)}}, {"schemaField", {i(1)}}, {"schemaValue", {i(9)}}},
            {{"closingCriterionId", {i(2)}}, {"criterionCode", {i(5)}}, {"criterionValue", {i(6)}},
             {"schemaKey", {i(12)}}, {"schemaField", {i(1)}}, {"schemaValue", {i(4)}}, {"resultId", {i(22)}},
             {"beta", {r(5.5)}}, {"resultValue", {r(0.2)}}, {"alphaVariableId", {i(3)}}, {"alpha", {r(-1.0)}},
             {"duration", {r(46.5)}}},
            {{"closingCriterionId", {i(2)}}, {"criterionCode", {i(5)}}, {"criterionValue", {i(6)}},
             {"schemaKey", {i(11)}}, {"schemaField", {i(2)}}, {"schemaValue", {i(3)}}, {"resultId", {i(21)}},
             {"beta", {r(4.5)}}, {"resultValue", {r(0.1)}}, {"alphaVariableId", {i(1)}}, {"alpha", {r(0.5)}},
             {"duration", {r(10.0)}}},
            {{"closingCriterionId", {i(2)}}, {"criterionCode", {i(5)}}, {"criterionValue", {i(6)}},
             {"schemaKey", {i(11)}}, {"schemaField", {i(2)}}, {"schemaValue", {i(3)}}, {"resultId", {i(21)}},
             {"beta", {r(4.5)}}, {"resultValue", {r(0.1)}}, {"alphaVariableId", {i(3)}}, {"alpha", {r(-0.05)}},
             {"duration", {r(200.5)}}}}},
      {45, {{{"waterLevel", {r(3.5)}}, {"beta", {r(1.75)}}, {"alphaSetId", {set({})}}},
            {{"waterLevel", {r(4.5)}}, {"beta", {r(2.25)}}, {"nrAlphas", {i(2)}},
             {"alphaSetId", {set({38, -0.8, 40, 0.6})}}}}},
      {48, {{{"closingSituationId", {i(1)}}, {"name", {t("Open")}}}, {{"closingSituationId", {i(2)}}, {"name", {t("Closed")}}}}},
      {49, {{{"subMechanismId", {i(313)}}, {"model", {i(23)}}}}},
      {50, {{{"waterLevel", {r(1.5)}}}, {{"waterLevel", {r(2.5)}}}}},
      {51, {{{"variableId", {i(4)}}, {"deterministicValue", {r(4.25)}}, {"distributionType", {i(3)}},
             {"parameter1", {r(4.5)}}, {"parameter2", {r(4.75)}}, {"parameter3", {r(4.875)}},
             {"parameter4", {r(4.9375)}}, {"variationCoefficient", {r(0.04)}}, {"correlationLength", {r(40.0)}}},
            {{"variableId", {i(9)}}, {"deterministicValue", {r(9.25)}}, {"distributionType", {i(2)}},
             {"parameter1", {r(9.5)}}, {"parameter2", {r(9.75)}}, {"deviationType", {i(1)}},
             {"variationCoefficient", {r(0.09)}}, {"correlationLength", {r(90.0)}}}}},
      {54, {{{"stationId", {i(147)}}, {"closingSituationId", {i(1)}}, {"resultVariableNumber", {i(1)}},
             {"standardDeviation", {r(0.35)}}},
            {{"stationId", {i(147)}}, {"closingSituationId", {i(2)}}, {"resultVariableNumber", {i(4)}},
             {"mean", {r(0.96)}}, {"standardDeviation", {r(0.11)}}},
            {{"stationId", {i(148)}}, {"closingSituationId", {i(2)}}, {"resultVariableNumber", {i(1)}},
             {"mean", {r(0.1)}}, {"standardDeviation", {r(0.3)}}}}},
      {55, {{{"sectionDataFileName", {t("sectiondata.xml")}}}}},
      {56, {{{"subMechanismId", {i(313)}}, {"model", {i(23)}}, {"name", {t("Preparatory")}}, {"dllName", {t("prep.dll")}},
             {"zFunctionName", {t("_GetZValue")}}, {"initializeFunctionName", {t("_Initialize")}},
             {"finalizeFunctionName", {t("_Finalize")}}, {"hydraulicLoadType", {i(1)}},
             {"wavePeriodSequence", {i(4356)}}, {"maxCores", {i(1)}}}}}};
  return records;
}

// The arrays of tables 27 and 28, one per table-26 record.
const std::map<int, std::vector<std::vector<double>>> expectedArrays = {
    {27, {{1, 2, 3, 0, 0, 0, 0}, {5, 0, 0, 0, 0}, {100, 200, 10, 20, 30, 0, 0, 0}, {7, 0, 0, 0, 0}}},
    {28, {{4.25, 4.5, 4.75}, {0.75}, {11.5, 12.5, 21.5, 22.5, 31.5, 32.5}, {8.5}}}};

// The number sets that the fixture's records name: table 32 holds exactly these.
constexpr int expectedSets = 14;

// Fetches a set of table 32 by its key. The caller gives the length, because the expectation knows
// it; the count that the library reports is a field of the naming record and is compared there,
// such as nrPairs 2 for the four numbers of station 147. When the set cannot be read the result is
// zeros.
std::vector<double> numberSet(int key, std::size_t size) {
  nativeIoTests::Record set(32, key);
  // Not fatal, because the fatal assertions of GoogleTest return without a value and can stand
  // only in functions returning void. The copy below therefore repeats the status check.
  EXPECT_EQ(set.status(), 0) << "key " << key;
  std::vector<double> values(size);
  // An empty set must still exist under its key, but nothing is copied for it: data() of an empty
  // vector may be null, which memcpy does not permit even for a length of 0.
  if (set.status() == 0 && size > 0) std::memcpy(values.data(), set.bytes(), size * sizeof(double));
  return values;
}

// Compares one element of a field with its expectation; nullptr: the element must be zero.
void expectElement(const unsigned char* record, const nativeIo::Field& field, int element, const E* expected) {
  // Elements lie next to each other without padding, so the third of an array of 4-byte integers
  // begins 8 bytes after the field's offset.
  const unsigned char* at = record + field.offset + element * field.width;
  // The trace counts elements from 1, so element 2 of axisSizes is reported as axisSizes[3].
  SCOPED_TRACE(std::string(field.name) + "[" + std::to_string(element + 1) + "]");
  if (expected == nullptr) {
    // The whole width is compared as bytes. A text must therefore be zero past its first NUL too,
    // and a real must be positive zero, since negative zero has its sign bit set.
    const std::vector<unsigned char> zeros(static_cast<std::size_t>(field.width), 0);
    EXPECT_EQ(std::memcmp(at, zeros.data(), zeros.size()), 0) << "should be zero";
    return;
  }
  std::int32_t integer = 0;
  double real = 0;
  // Copied and not read through a cast pointer, because a position in a byte record need not be
  // aligned for an integer. The value is used by the integer and set cases.
  std::memcpy(&integer, at, 4);
  // A fatal assertion in a case leaves this function alone; the caller goes on with the next
  // element, so one field of a wrong kind does not hide the results of the others.
  switch (expected->kind) {
    case E::integer:
      // Checked before the comparison, because the four bytes read above would be just half of a
      // real.
      ASSERT_FALSE(nativeIo::heldAsReal(field.kind));
      EXPECT_EQ(integer, expected->i);
      break;
    case E::real:
      ASSERT_TRUE(nativeIo::heldAsReal(field.kind));
      std::memcpy(&real, at, 8);
      // Allows a difference of a few units in the last place, unlike the number sets and the
      // arrays of tables 27 and 28, which are compared exactly.
      EXPECT_DOUBLE_EQ(real, expected->r);
      break;
    // The braces are needed: width is initialised in this case, and C++ does not let the jump to a
    // later case pass over it within one scope.
    case E::text: {
      ASSERT_EQ(field.kind, nativeIo::FieldKind::text);
      const std::size_t width = static_cast<std::size_t>(field.width);
      // Fatal so that the comparison below cannot read past the field when an expected text is
      // longer than the field is wide.
      ASSERT_LE(expected->t.size(), width);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(at), expected->t.size()), expected->t);
      // A text that fills its field has no room for a NUL, so the end of the text is then given by
      // the width alone; looking for a terminator there would read the next field.
      if (expected->t.size() < width) {
        EXPECT_EQ(at[expected->t.size()], 0) << "a shorter text ends in a NUL";
      }
      break;
    }
    case E::set:
      ASSERT_EQ(field.kind, nativeIo::FieldKind::integer);
      // Holds for an empty set as well: a record names a set of no numbers by a real key, and a
      // key of 0 fails here.
      EXPECT_GT(integer, 0) << "a set key";
      // The key in the record leads to table 32, which is how the contents of that table are
      // compared; the test of table 32 itself looks at their number.
      EXPECT_EQ(numberSet(integer, expected->s.size()), expected->s);
      break;
  }
}

// The selection is read once for the suite and the tests of the single tables then look at its
// result. They share that state, so a test added here must not start another read, or the tables
// after it would be compared with different data.
class RoundTrip : public ::testing::TestWithParam<nativeIo::RecordLayout> {
protected:
  // The order matters: the folder has to exist before the fixture's files are built in it, and the
  // files before they are read. The status is kept and not asserted here, so that SetUp can report
  // it for each table.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<unitTesting::TestFolder>("nativeio-roundtrip");
    const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder_->path());
    readStatus_ = nativeIoTests::readAllData(files.project, files.configuration, files.hydraulic, 7, 31, 2, 3);
  }
  // The folder is a static member and would otherwise live until the process ends; resetting it
  // releases it as soon as the suite's last test is done.
  static void TearDownTestSuite() { folder_.reset(); }
  // A fatal failure in SetUp keeps the test body from running, so a failed read is reported with
  // the library's own message and not as a long list of wrong fields.
  void SetUp() override { ASSERT_EQ(readStatus_, 0) << nativeIoTests::lastError(); }

  static inline std::unique_ptr<unitTesting::TestFolder> folder_;
  // Starts at a value other than 0, so SetUp passes only after readAllData has returned 0.
  static inline int readStatus_ = -99;
};

// Takes one of three ways by table id: a count for the number sets, a plain comparison of reals
// for the arrays, and a comparison field by field for the rest. The last makes two passes over
// each record: the first checks that the expectations fit the layout, the second compares the
// bytes.
TEST_P(RoundTrip, DeliversEveryFieldAsStored) {
  const nativeIo::RecordLayout& layout = GetParam();
  const int table = layout.tableId;
  if (table == 32) {
    // The 14 sets are 2 of table 24, 3 of table 25, 7 of table 31 (2 of its first record and 5 of
    // its second) and 2 of table 45. Empty sets count, so an expectation added with set({}) raises
    // the number too.
    EXPECT_EQ(nativeIoTests::count(32), expectedSets);
    return;
  }
  // The length of each array follows from axisSizes in the table 26 record of the same position.
  // The lengths in table 27 are the sum of the sizes and those in table 28 their product: sizes 2,
  // 3, 1, 1, 1 of the third record give 8 and 6 numbers.
  if (table == 27 || table == 28) {
    const std::vector<std::vector<double>>& arrays = expectedArrays.at(table);
    // Fatal, since the loop below would otherwise ask for records that were not delivered.
    ASSERT_EQ(nativeIoTests::count(table), static_cast<int>(arrays.size()));
    for (std::size_t k = 0; k < arrays.size(); ++k) {
      // Records are numbered from 1 in the interface and from 0 in the vector.
      nativeIoTests::Record array(table, static_cast<int>(k + 1));
      ASSERT_EQ(array.status(), 0);
      std::vector<double> values(arrays[k].size());
      std::memcpy(values.data(), array.bytes(), values.size() * sizeof(double));
      EXPECT_EQ(values, arrays[k]) << "record " << k + 1;
    }
    return;
  }
  // A layout added to the table without expectations makes at() throw, which fails the test
  // instead of passing it unseen.
  const std::vector<Fields>& records = expectedRecords().at(table);
  ASSERT_EQ(nativeIoTests::count(table), static_cast<int>(records.size()));
  for (std::size_t k = 0; k < records.size(); ++k) {
    SCOPED_TRACE("record " + std::to_string(k + 1));
    nativeIoTests::Record record(table, static_cast<int>(k + 1));
    ASSERT_EQ(record.status(), 0) << nativeIoTests::lastError();
    // Checks the expectations before they are used. A misspelt name would match no field in the
    // pass below, and the field that was meant would be compared with zero, a misleading failure
    // or none at all.
    for (const auto& [name, elements] : records[k]) {
      const nativeIo::Field* field = nativeIo::findField(layout, name);
      ASSERT_NE(field, nullptr) << name;
      // The pass below indexes the expected elements up to the field's count without a bounds
      // check, so the two have to agree: axisSizes needs five elements even where four of the axes
      // are unused.
      ASSERT_EQ(static_cast<int>(elements.size()), field->count) << name;
    }
    // Goes over the layout and not over the expectations, so that fields nobody listed are looked
    // at too.
    for (int f = 0; f < layout.fieldCount; ++f) {
      const nativeIo::Field& field = layout.fields[f];
      // Stays null when the record's expectations do not name the field, which tells expectElement
      // to require zeros.
      const std::vector<E>* expected = nullptr;
      for (const auto& [name, elements] : records[k]) {
        if (name == field.name) expected = &elements;
      }
      for (int e = 0; e < field.count; ++e) {
        expectElement(record.bytes(), field, e, expected ? &(*expected)[static_cast<std::size_t>(e)] : nullptr);
      }
    }
  }
}

// Makes one test for each layout, named by its table id, as in
// InputTables/RoundTrip.DeliversEveryFieldAsStored/table9, so a single table can be run by a
// filter. GoogleTest requires these names to be unique within a suite, and therefore the ids as
// well.
INSTANTIATE_TEST_SUITE_P(
    InputTables, RoundTrip, ::testing::ValuesIn(nativeIo::recordLayouts),
    [](const ::testing::TestParamInfo<nativeIo::RecordLayout>& info) {
      return "table" + std::to_string(info.param.tableId);
    });

// The layout tests get the same names as the round trip, so a filter on table9 selects all the
// tests of that table. They need no files and do not depend on the fixture's read.
INSTANTIATE_TEST_SUITE_P(
    InputTables, RecordLayout, ::testing::ValuesIn(nativeIo::recordLayouts),
    [](const ::testing::TestParamInfo<nativeIo::RecordLayout>& info) {
      return "table" + std::to_string(info.param.tableId);
    });

// The plural suite name keeps these plain tests apart from the parameterised suite RecordLayout,
// since GoogleTest does not accept tests of different fixture classes in one suite.
TEST(RecordLayouts, CoverEveryInputTableOnce) {
  std::map<int, int> seen;
  for (const nativeIo::RecordLayout& layout : nativeIo::recordLayouts) ++seen[layout.tableId];
  // The lookup adds an id that has no layout with a count of 0, so a missing table fails here, as
  // does one listed twice.
  for (const auto& [tableId, size] : interfaceSizes) EXPECT_EQ(seen[tableId], 1) << "table " << tableId;
  // After the loop the map holds every id of the interface, so a larger size means a layout of an
  // id outside it: one extra layout gives 45 entries against 44.
  EXPECT_EQ(seen.size(), interfaceSizes.size());
}

// Covers both ways of looking up a field, while compiling and at run time, and the null results
// for a name or a table that does not exist. The round trip relies on that null to report a
// misspelt name.
TEST(RecordLayouts, FieldsAreFoundByName) {
  // A wrong offset stops the compilation, so the lookup has to stay usable in constant
  // expressions. The name of a field in a nested station is one text with a dot in it, not a path.
  static_assert(nativeIo::field(9, "station2.hrdLocationId").offset == 1320);
  // The last integer of the record: 216 and its 4 bytes make 220, the size the interface gives
  // table 31.
  static_assert(nativeIo::field(31, "nrUncertaintyRows").offset == 216);
  EXPECT_EQ(nativeIo::findField(*nativeIo::findLayout(26), "axisSizes")->count, 5);
  EXPECT_EQ(nativeIo::findField(*nativeIo::findLayout(26), "noSuchField"), nullptr);
  // Table 35 is not among the interface's tables, so there is no layout to find; giving it one
  // would need this line changed.
  EXPECT_EQ(nativeIo::findLayout(35), nullptr);
}

} // namespace
