// Reading all input data from small SQL-scripted databases through the native input/output
// library: one shape per case the reading distinguishes, compared field by field, and each
// failure with its message.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/databaseBinding.h"
#include "io/readAllData.h"
#include "io/releaseInputData.h"
#include "io/tests/databaseFixture.h"
#include "io/tests/ioTestSupport.h"
#include "io/tests/testSelection.h"

namespace io {
namespace {

using testing::baseDatabases;
using testing::CapturedMessages;
using testing::configContent;
using testing::expectingFatalError;
using testing::hydraulicContent;
using testing::projectContent;
using testing::readOutcome;
using testing::readSelection;

// ---- Helpers ------------------------------------------------------------------------------------

std::vector<int> idsOf(const platform::Array<variable>& variables) {
  // Ids come out in slot order and a default variable gives 0, so the list shows gaps as well as
  // order: ids 1, 2 and 7 in seven slots read 1, 2, 0, 0, 0, 0, 7.
  std::vector<int> ids;
  for (const variable& v : variables) ids.push_back(v.id);
  return ids;
}

// ---- The shapes -------------------------------------------------------------------------------------

TEST(ReadAllData, VariablesMechanismAndSubmechanisms) {
  // The second argument is the section; the mechanism and the remaining selection keep their
  // defaults. A fatal error returns to the test here, so the outcome has to be checked before its
  // data is used.
  const readOutcome read = readSelection(baseDatabases(), 1);
  ASSERT_FALSE(read.fatal.occurred) << read.fatal.message;
  ASSERT_EQ(read.status, 0);
  const allData& data = read.data;

  // Strength variables 1, 2, 7: slots 3 to 6 hold default variables.
  EXPECT_EQ(data.nrStrengthVariables, 7);
  EXPECT_EQ(idsOf(data.variables), (std::vector<int>{1, 2, 0, 0, 0, 0, 7}));
  EXPECT_EQ(data.variables(7).name, " Strength seven");
  EXPECT_EQ(data.variables(7).inputVariable, 3);
  EXPECT_TRUE(data.variables(7).isStochast);
  EXPECT_EQ(data.variables(7).rhoX, 0.7);
  EXPECT_EQ(data.variables(7).unit, "kN");
  EXPECT_EQ(data.variables(7).timeScale, "7");
  EXPECT_EQ(data.variables(7).loadVariableType, 1);
  EXPECT_EQ(data.variables(4).name, "?");
  EXPECT_EQ(data.variables(4).unit, "?");
  // Addresses are compared, not contents: the distribution refers to the variable in the record's
  // own list. The reference therefore holds only as long as that list keeps its storage.
  EXPECT_EQ(data.variableData(7).variable, &data.variables(7));
  // A slot without a variable has a null reference, so code that walks the slots by number must
  // test it before following it.
  EXPECT_EQ(data.variableData(4).variable, nullptr);
  // Type -1 means that no distribution was read. It occurs in an empty slot (3) and also for a
  // variable that exists but has no stored distribution (1), so it says nothing about whether the
  // variable itself exists.
  EXPECT_EQ(data.variableData(3).distributionType, -1);
  EXPECT_EQ(data.variableData(1).distributionType, -1);
  EXPECT_FALSE(data.variableData(1).isFromDatabase);
  const variableData& distribution = data.variableData(7);
  EXPECT_TRUE(distribution.isFromDatabase);
  EXPECT_EQ(distribution.variableId, 7);
  EXPECT_EQ(distribution.deterministicValue, 7.5);
  EXPECT_EQ(distribution.distributionType, 4);
  EXPECT_EQ(distribution.parameter4, 4.0);
  EXPECT_EQ(distribution.variationCoefficient, 0.2);
  EXPECT_EQ(data.variableData(2).deviationType, 1);
  EXPECT_EQ(data.variableData(2).correlationLength, 100.0);

  // Load variables 1, 2, 5; load variable 1 takes the time scale of the last stochastic wind speed.
  EXPECT_EQ(data.nrLoadVariables, 5);
  EXPECT_EQ(idsOf(data.loadVariables), (std::vector<int>{1, 2, 3, 0, 5}));
  EXPECT_EQ(data.loadVariables(1).timeScale, "24");
  EXPECT_EQ(data.loadVariables(5).loadVariableType, 6);
  EXPECT_EQ(data.loadVariables(5).supportX, 15.5);
  EXPECT_EQ(data.loadVariables(5).supportY, 16.5);
  EXPECT_EQ(data.loadVariables(5).rhoW, 0.125);

  EXPECT_EQ(data.configuredMechanismId, 1);
  EXPECT_EQ(data.mainMechanismId, 1);
  EXPECT_EQ(data.mechanismName, "Mechanism one");
  EXPECT_EQ(data.statisticSet, 1);
  EXPECT_EQ(data.mechanismModel, 11);
  EXPECT_EQ(data.referencePeriodText, "12.5");
  EXPECT_EQ(data.calculationScheme, 2);
  EXPECT_EQ(data.uncertaintyOption, 1);

  // Submechanisms by id; 101 has strength variables 7 and 2 in link order.
  ASSERT_EQ(data.nrSubmechanisms, 2);
  // Places in this list follow the ids but are not the ids: place 1 holds 101 and place 2 holds
  // 102.
  const submechanism& one = data.submechanisms(1);
  EXPECT_EQ(one.subMechanismId, 101);
  EXPECT_EQ(one.model, 21);
  EXPECT_EQ(one.name, "Sub one");
  EXPECT_EQ(one.dllName, "one.dll");
  EXPECT_EQ(one.zFunctionName, "zOne");
  EXPECT_EQ(one.initializeFunctionName, "initOne");
  EXPECT_EQ(one.finalizeFunctionName, "finOne");
  EXPECT_EQ(one.hydraulicLoadType, 3);
  EXPECT_EQ(one.wavePeriodSequence, 3456);
  EXPECT_EQ(one.maxCores, 2);
  EXPECT_TRUE(one.isBetaCorrectionWavesOffLand);
  EXPECT_EQ(one.nrStrengthVariables, 2);
  EXPECT_EQ(one.nrVariableData, 2);
  EXPECT_EQ(idsOf(one.variables), (std::vector<int>{7, 2}));
  // The submechanism's own order is the link order, so its place 1 refers to slot 7 of the
  // record's list. Being a pointer into that list, it shows later changes to the distribution as
  // well.
  EXPECT_EQ(one.variableData(1), &data.variableData(7));
  EXPECT_EQ(one.variableData(2), &data.variableData(2));
  EXPECT_EQ(one.nrVariableLinks, 2);
  EXPECT_EQ(one.variableLinks, (platform::Array<int>{7, 2}));
  EXPECT_EQ(one.numerics.method, 1);  // no Numerics row: the defaults
  const submechanism& two = data.submechanisms(2);
  EXPECT_EQ(two.subMechanismId, 102);
  EXPECT_FALSE(two.isBetaCorrectionWavesOffLand);
  EXPECT_EQ(idsOf(two.variables), (std::vector<int>{1}));
  // Submechanism 102 does have a row of settings. The values differ from the default method 1 seen
  // above, so a row that was skipped or given to the other submechanism would be noticed.
  EXPECT_EQ(two.numerics.method, 3);
  EXPECT_EQ(two.numerics.formStartMethod, 2);
  EXPECT_EQ(two.numerics.formNumberOfIterations, 60);
  EXPECT_EQ(two.numerics.formRelaxationFactor, 0.25);
  EXPECT_EQ(two.numerics.formEpsHOH, 0.03);
  EXPECT_EQ(two.numerics.dSIterationMethod, 2);
  EXPECT_EQ(two.numerics.dsMaxNumberOfIterations, 200);
  EXPECT_EQ(two.numerics.niUMin, -5.0);
  EXPECT_EQ(two.numerics.niNumberOfIntervals, 20);
  EXPECT_EQ(data.calculationMethod, 1);  // post-processing: the first submechanism's method

  // Fault trees by id; branches are places in the lists.
  ASSERT_EQ(data.nrFaultTrees, 2);
  const faultTree& top = data.faultTrees(1);
  EXPECT_EQ(top.faultTreeId, 1);
  EXPECT_EQ(top.name, "Top");
  EXPECT_FALSE(top.isAnd);
  // A branch refers either to a submechanism or to another fault tree, and its flag tells which
  // pointer to follow. Here branch 1 ends at a submechanism while branch 2 leads on to the tree in
  // place 2.
  EXPECT_EQ(top.branch1Submechanism, &data.submechanisms(2));
  EXPECT_TRUE(top.branch1IsSubmechanism);
  EXPECT_EQ(top.branch2FaultTree, &data.faultTrees(2));
  EXPECT_FALSE(top.branch2IsSubmechanism);
  EXPECT_TRUE(data.faultTrees(2).isAnd);
  // Fault tree 2 has submechanisms on both sides, so the tree ends here: top leads to 102 and to
  // this one, which joins 101 and 102.
  EXPECT_EQ(data.faultTrees(2).branch1Submechanism, &data.submechanisms(1));
  EXPECT_EQ(data.faultTrees(2).branch2Submechanism, &data.submechanisms(2));

  // The preparatory computation.
  EXPECT_EQ(data.preparatorySubmechanism.subMechanismId, 103);
  EXPECT_EQ(data.preparatorySubmechanism.model, 23);
  EXPECT_EQ(data.preparatorySubmechanism.dllName, "prep.dll");
  EXPECT_EQ(data.preparatorySubmechanism.finalizeFunctionName, "finPrep");
  EXPECT_EQ(data.nrPreparatoryWaterLevels, 2);
  EXPECT_EQ(data.preparatoryWaterLevels, (platform::Array<double>{1.0, 2.0}));
  ASSERT_EQ(data.nrPreparatoryVariables, 1);
  const variableData& prepared = data.preparatoryVariables(1);
  // The next line follows this pointer, so a null one has to end the test here.
  ASSERT_NE(prepared.variable, nullptr);
  // Slot 4 of data.variables holds a default variable with id 0, so this one cannot have come from
  // there: the preparatory data refer to a variable of their own.
  EXPECT_EQ(prepared.variable->id, 4);
  EXPECT_EQ(prepared.variableId, 4);
  EXPECT_EQ(prepared.deterministicValue, 4.5);
  EXPECT_EQ(prepared.parameter2, 0.5);
  EXPECT_EQ(prepared.deviationType, 1);
  EXPECT_EQ(prepared.correlationLength, 10.0);

  // Design by load variable 5.
  EXPECT_EQ(data.designSettings.designMethod, 4);
  // The design varies one variable. The load variable is the chosen one here, and the strength
  // variable keeps id 0, which stands for none.
  EXPECT_EQ(data.designSettings.designLoadVariable.id, 5);
  EXPECT_EQ(data.designSettings.designStrengthVariable.id, 0);
  EXPECT_EQ(data.designSettings.designIterationValues,
            (platform::Array<double>{1.0, 2.0, 0.5, 3.0, 4.0, -1.0, 9.0, 3.5}));
}

TEST(ReadAllData, SectionWithStations) {
  // The same selection as in the previous test, this time checked for the section, its two
  // stations and the tables that hang on them.
  const readOutcome read = readSelection(baseDatabases(), 1);
  ASSERT_FALSE(read.fatal.occurred) << read.fatal.message;
  const allData& data = read.data;

  EXPECT_EQ(data.areaNumber, "16");
  EXPECT_EQ(data.areaName, "Area sixteen");
  EXPECT_EQ(data.projectName, "Project one");
  EXPECT_EQ(data.projectDescription, "Project described");
  EXPECT_EQ(data.sectionDataFileName, "section1.xml");
  const section& s = data.section;
  EXPECT_EQ(s.sectionId, 1);
  EXPECT_EQ(s.name, "Section one");
  EXPECT_EQ(s.description, "Section described");
  EXPECT_EQ(s.presentationSectionId, 3);
  EXPECT_EQ(s.ringCoordinateBegin, 1.5);
  EXPECT_EQ(s.ringCoordinateEnd, 2.5);
  EXPECT_EQ(s.xCoordinate, 100.25);
  EXPECT_EQ(s.yCoordinate, 200.75);
  EXPECT_EQ(s.relativePosition, 40.0);
  EXPECT_EQ(s.normal, 270.0);
  EXPECT_EQ(s.length, 850.0);
  const station& one = s.station1;
  EXPECT_EQ(one.id, 11);
  // This number, not the station's id, links the station to the hydraulic results: they carry
  // location 1001 or 1002, never 11 or 12.
  EXPECT_EQ(one.hrdLocationId, 1001);
  EXPECT_EQ(one.code, 5);
  EXPECT_EQ(one.name, "Station eleven");
  EXPECT_EQ(one.xCoordinate, 10.0);
  EXPECT_EQ(one.yCoordinate, 20.0);
  EXPECT_EQ(one.type, "type a");
  EXPECT_EQ(one.waterLevelCorrection, 0.05);
  EXPECT_EQ(one.trackNumber, 16);
  EXPECT_EQ(one.trackName, "Track sixteen");
  EXPECT_EQ(one.regionNumber, 3);
  EXPECT_EQ(one.regionName, "Region three");
  // Three fixed places, with 0 where nothing is stored. The place counts: the other station has
  // its id in the third one, and the zeros before it are not closed up.
  EXPECT_EQ(one.waterLevelVariableIds, (platform::Array<int>{200, 0, 0}));
  EXPECT_EQ(one.implicPerformanceLevelSupports, (platform::Array<int>{7, 8, 0}));
  EXPECT_EQ(one.implicLocationIds, (platform::Array<int>{0, 0, 0}));
  // Two numbers for each of the three places, so place k fills elements 2k - 1 and 2k. The first
  // two places are filled here, and the other station fills the third, elements 5 and 6.
  EXPECT_EQ(one.implicLocationCoordinates, (platform::Array<double>{1.0, 2.0, 3.0, 4.0, 0.0, 0.0}));
  const station& two = s.station2;
  EXPECT_EQ(two.id, 12);
  EXPECT_EQ(two.hrdLocationId, 1002);
  // The leading blank belongs to the stored name and has to survive the reading.
  EXPECT_EQ(two.name, " Station twelve");
  EXPECT_EQ(two.trackNumber, 0);
  // Where no region is stored the text is empty and the number is 0; the \"?\" of a default
  // variable is not used for stations.
  EXPECT_EQ(two.regionName, "");
  EXPECT_EQ(two.waterLevelVariableIds, (platform::Array<int>{0, 0, 5}));
  EXPECT_EQ(two.implicLocationCoordinates, (platform::Array<double>{0.0, 0.0, 0.0, 0.0, 5.0, 6.0}));

  // Seiches: each station its own table, in water-level order.
  ASSERT_TRUE(one.seiches.has_value());
  // Column 1 is the water level and column 2 the value that goes with it. The table is optional,
  // so it is dereferenced only after the check above.
  EXPECT_EQ(one.seiches->rows(), 2);
  EXPECT_EQ((*one.seiches)(1, 1), 1.0);
  EXPECT_EQ((*one.seiches)(1, 2), 0.1);
  EXPECT_EQ((*one.seiches)(2, 1), 2.0);
  EXPECT_EQ((*one.seiches)(2, 2), 0.2);
  ASSERT_TRUE(two.seiches.has_value());
  EXPECT_EQ(two.seiches->rows(), 1);
  EXPECT_EQ((*two.seiches)(1, 2), 0.3);

  // Location tables.
  EXPECT_EQ(data.swellHeight, 0.5);
  EXPECT_EQ(data.swellPeriod, 6.0);
  EXPECT_EQ(data.damData.damType, 1);
  EXPECT_EQ(data.damData.damHeight, 2.5);
  ASSERT_EQ(data.nrProfilePoints, 2);
  EXPECT_EQ(data.profilePoints(1).x, 10.0);
  EXPECT_EQ(data.profilePoints(2).roughness, 0.9);
  EXPECT_EQ(data.forelandData.model, 2);
  ASSERT_EQ(data.forelandData.nrPoints, 2);
  EXPECT_EQ(data.forelandData.points(1).x, -50.0);
  EXPECT_EQ(data.forelandData.points(2).z, 1.5);

  // Wind directions by id, their wave data and fetches by position.
  ASSERT_EQ(data.nrWindDirections, 2);
  EXPECT_EQ(data.windDirections(1).name, "N");
  EXPECT_EQ(data.windDirections(2).windDirectionId, 2);
  EXPECT_EQ(data.windDirections(2).angle, 90.0);
  EXPECT_EQ(data.windDirections(2).probability, 0.6);
  // Wave data and fetches have no key of their own in these checks: element w belongs to
  // windDirections(w). Sorting one of the three lists without the others would attach the data to
  // the wrong direction.
  ASSERT_EQ(data.windWaves.size(), 2);
  EXPECT_TRUE(data.windWaves(1).isUsed);
  EXPECT_EQ(data.windWaves(1).waveReductionFactor, 1.0);
  EXPECT_FALSE(data.windWaves(2).isUsed);
  EXPECT_EQ(data.windWaves(2).setupHeight, 0.25);
  EXPECT_EQ(data.windWaves(2).waveReductionFactor, 0.75);
  ASSERT_EQ(data.fetches.size(), 2);
  // The number of fetch areas varies by wind direction, two for the first and one for the second,
  // so it has to be asked for each direction.
  ASSERT_EQ(data.fetches(1).nrFetchAreas, 2);
  EXPECT_EQ(data.fetches(1).fetchAreas(2).length, 500.0);
  EXPECT_EQ(data.fetches(1).fetchAreas(2).bottom, 2.0);
  ASSERT_EQ(data.fetches(2).nrFetchAreas, 1);
  EXPECT_EQ(data.fetches(2).fetchAreas(1).length, 250.0);

  // Hydraulic-database variables and results: the support stations' tables, then post-processing.
  ASSERT_EQ(data.nrHlcdInputVariables, 1);
  EXPECT_EQ(data.hlcdInputVariables(1).variableId, 10);
  EXPECT_EQ(data.hlcdInputVariables(1).name, "Water level");
  EXPECT_EQ(data.hlcdInputVariables(1).label, "h");
  ASSERT_EQ(data.nrHlcdResultVariables, 1);
  EXPECT_EQ(data.hlcdResultVariables(1).label, "Water level");
  // One result variable and one closing situation for two stations and two wind directions make
  // four results. The fourth is the last combination: location 1002 at 90 degrees.
  ASSERT_EQ(data.nrHydraulicResults, 4);
  const hydraulicResult& result = data.hydraulicResults(4);
  EXPECT_EQ(result.locationId, 1002);
  EXPECT_EQ(result.closingSituationId, 1);
  EXPECT_EQ(result.windDirectionAngle, 90.0);
  const resultTable& table = result.resultTable;
  EXPECT_EQ(table.name, "h");
  EXPECT_EQ(table.variableId, 1);
  EXPECT_FALSE(table.repairNonDecreasingValues);
  // The table has five axes although just the first varies. An axis of size 1 adds nothing to the
  // number of values, which stays 2, but its index must still be given, as 1.
  EXPECT_EQ(table.nAxes, 5);
  ASSERT_EQ(table.axes.size(), 5);
  EXPECT_EQ(table.axes(1).inputVariableName, "Water level");
  EXPECT_EQ(table.axes(1).variableId, 10);
  EXPECT_EQ(table.axes(1).values, (platform::Array<double>{1.0, 2.0}));
  EXPECT_EQ(table.axes(3).size, 1);
  EXPECT_EQ(table.values.size(), 2);
  EXPECT_EQ(table.values(1, 1, 1, 1, 1), 2.2);
  EXPECT_EQ(table.values(2, 1, 1, 1, 1), 3.2);
  const hydraulicData& hydraulic = data.allHydraulicData;
  EXPECT_EQ(hydraulic.nLocations, 2);
  EXPECT_EQ(hydraulic.nWindDirections, 2);
  // The indexes are result variable, closing situation, location and wind direction. Element (1,
  // 1, 2, 2) is therefore the fourth result checked above, found by place instead of by record
  // order.
  EXPECT_EQ(hydraulic.results(1, 1, 2, 2).resultTable.values(1, 1, 1, 1, 1), 2.2);

  // Model factors of both stations, placed by closing situation, location and result variable.
  ASSERT_TRUE(hydraulic.uncertaintyModelFactor.has_value());
  const auto& factors = *hydraulic.uncertaintyModelFactor;
  EXPECT_EQ(factors(1, 1, 1).stationId, 1001);
  EXPECT_EQ(factors(1, 1, 1).standardDeviation, 0.35);
  EXPECT_EQ(factors(1, 2, 4).stationId, 1002);
  EXPECT_EQ(factors(1, 2, 4).mean, 0.96);
  // A place for which no model factor was stored stays default, with station 0. Location 2 has a
  // factor for result variable 4 but none for 1.
  EXPECT_EQ(factors(1, 2, 1).stationId, 0);

  // Lake results of the first station's lake stations 7 and 8, with their alphas by load variable.
  ASSERT_TRUE(data.allImplicData.has_value());
  ASSERT_EQ(data.allImplicData->size(), 2);
  const implicData& lake = (*data.allImplicData)(1);
  EXPECT_EQ(lake.implicDataId, 1);
  EXPECT_EQ(lake.implicStationId, 7);
  EXPECT_EQ(lake.windDirectionId, 1);
  EXPECT_EQ(lake.windspeed, 10.0);
  EXPECT_EQ(lake.waterLevel, 1.0);
  EXPECT_EQ(lake.pf, 0.01);
  // Alphas are stored without gaps, each with the id of its load variable. The place is not the
  // id: place 1 holds load variable 2 and place 2 holds load variable 5.
  ASSERT_EQ(lake.nrAlphas, 2);
  EXPECT_EQ(lake.alphas(1).loadVariableId, 2);
  EXPECT_EQ(lake.alphas(1).alpha, 0.6);
  EXPECT_EQ(lake.alphas(2).loadVariableId, 5);
  EXPECT_EQ(lake.alphas(2).alpha, -0.8);
  const implicData& noAlphas = (*data.allImplicData)(2);
  EXPECT_EQ(noAlphas.windDirectionId, 2);
  EXPECT_EQ(noAlphas.uncertaintyChoice, 1);
  // A lake record without alphas is valid and stays in the list; its count is 0 and its array
  // empty.
  EXPECT_EQ(noAlphas.nrAlphas, 0);
  EXPECT_TRUE(noAlphas.alphas.empty());

  // Stability results by water level, alphas by variable id.
  ASSERT_EQ(data.nrKelvastParameters, 2);
  const kelvastParameters& low = data.kelvastParameters(1);
  EXPECT_EQ(low.waterLevel, 2.0);
  EXPECT_EQ(low.beta, 3.5);
  ASSERT_EQ(low.nrAlphas, 1);
  // The ids are optional and are dereferenced here without a check of their own; the count
  // asserted just before says that there is one.
  EXPECT_EQ(*low.variableIds, (platform::Array<int>{7}));
  const kelvastParameters& high = data.kelvastParameters(2);
  EXPECT_EQ(*high.variableIds, (platform::Array<int>{1, 2}));
  // Runs parallel to the variable ids: 0.8 belongs to variable 1 and 0.6 to variable 2. The two
  // arrays must keep the same order.
  EXPECT_EQ(*high.alphas, (platform::Array<double>{0.8, 0.6}));

  // The moment of reading differs from run to run, so the check is limited to showing that the
  // time was set; a cleared one has year 0.
  EXPECT_GT(data.calculationTime.year, 2000);
}

TEST(ReadAllData, LoadDistributionsAndClosingData) {
  const readOutcome read = readSelection(baseDatabases(), 1);
  ASSERT_FALSE(read.fatal.occurred) << read.fatal.message;
  const allData& data = read.data;

  // Statistic set 1: load variable 2 at wind direction 2, load variable 5 at wind direction 1.
  ASSERT_EQ(data.loadVariableData.rows(), 2);
  ASSERT_EQ(data.loadVariableData.columns(), 5);
  for (int w = 1; w <= 2; ++w) {
    // Each combination refers to its load variable, also where no distribution was read, such as
    // (1, 1) below. The wind direction comes first in the index and the load variable second.
    for (int l = 1; l <= 5; ++l) EXPECT_EQ(data.loadVariableData(w, l).variable, &data.loadVariables(l));
  }
  EXPECT_EQ(data.loadVariableData(1, 1).distributionType, -1);
  // The record with the fullest set of tables. Each part has its own count, and a part that is not
  // stored has count 0 and an empty table, as the duration line shows.
  const loadVariableData& d = data.loadVariableData(2, 2);
  EXPECT_EQ(d.distributionType, 16);
  EXPECT_EQ(d.parameter1, 0.5);
  EXPECT_EQ(d.parameter4, 0.02);
  EXPECT_EQ(d.correlationParameter.reservedId, 3);
  EXPECT_EQ(d.correlationParameter.modelId, 4);
  EXPECT_EQ(d.correlationParameter.reservedCode, 4);
  EXPECT_EQ(d.correlationParameter.c1, 0.8);
  EXPECT_EQ(d.correlationParameter.c4, 0.6);
  EXPECT_EQ(d.correlationParameter.c5, 0.0);
  EXPECT_EQ(d.durationLineType, 1);
  EXPECT_EQ(d.durationLineCoefficients, (platform::Array<double>{1.5, 2.5, 3.5, 4.5}));
  EXPECT_EQ(d.risePerWindDirection, 0.05);
  EXPECT_EQ(d.riseTargetVariable, 5);
  EXPECT_EQ(d.distributionParametersId, 77);
  EXPECT_EQ(d.distributionTableId, 1);
  ASSERT_EQ(d.nrDistributionElements, 2);
  // The first index picks the quantity and the second the element: element 1 is the pair 200 and
  // 0.1, element 2 the pair 16000 and 0.2. Swapping the indexes would still stay within this
  // two-by-two table and return a wrong number.
  EXPECT_EQ(d.distributionTable(1, 1), 200.0);
  EXPECT_EQ(d.distributionTable(2, 1), 0.1);
  EXPECT_EQ(d.distributionTable(1, 2), 16000.0);
  EXPECT_EQ(d.distributionTable(2, 2), 0.2);
  ASSERT_EQ(d.nrPeakDurationElements, 1);
  EXPECT_EQ(d.peakDurationTable(2, 1), 6.0);
  EXPECT_EQ(d.nrDurationLineElements, 0);
  EXPECT_EQ(d.durationLineTable.size(), 0);
  EXPECT_EQ(d.nrCorrectionFactors, 2);
  // These two arrays belong together by place: factor 1.1 goes with 200 and 1.2 with 16000.
  EXPECT_EQ(d.VExcl, (platform::Array<double>{200.0, 16000.0}));
  EXPECT_EQ(d.correctionFactor, (platform::Array<double>{1.1, 1.2}));
  EXPECT_EQ(d.uncertainty.variableId, 5);
  EXPECT_EQ(d.uncertainty.uncertaintyType, 4);
  EXPECT_EQ(d.uncertainty.distributionType, 2);
  ASSERT_EQ(d.nrUncertaintyElements, 2);
  ASSERT_EQ(d.uncertaintyDistributionParameters.size(), 2);
  // Here an element is a record with named fields, unlike the tables above, so one index is
  // enough. The second row is taken to show that rows do not overwrite one another.
  const uncertaintyParameterRow& row = d.uncertaintyDistributionParameters(2);
  EXPECT_EQ(row.VExcl, 2000.0);
  EXPECT_EQ(row.parameter1, 0.5);
  EXPECT_EQ(row.parameter2, 160.0);
  EXPECT_EQ(row.parameter4, 0.125);
  // Load variable 5's record marks it deterministic.
  EXPECT_EQ(data.loadVariableData(1, 5).parameter2, 2.75);
  // The flags sit on the load variable, which the wind directions share. A record for wind
  // direction 1 therefore makes the variable deterministic for direction 2 as well.
  EXPECT_FALSE(data.loadVariables(5).isStochast);
  EXPECT_FALSE(data.loadVariables(5).stochastAvailable);
  EXPECT_TRUE(data.loadVariables(2).isStochast);

  // Closing situation 1 (the one the results name); its rules for every wind direction and for 2.
  ASSERT_EQ(data.nrClosingSituations, 1);
  EXPECT_EQ(data.closingSituations(1).closingSituationId, 1);
  EXPECT_EQ(data.closingSituations(1).name, "Open");
  // One element for each wind direction, in the order of windDirections; each has its own number
  // of scenarios.
  ASSERT_EQ(data.closingScenarios.size(), 2);
  ASSERT_EQ(data.closingScenarios(1).nrScenarios, 1);
  const closingScenario& everyDirection = data.closingScenarios(1).scenarios(1);
  EXPECT_EQ(everyDirection.closingSituationId, 1);
  EXPECT_EQ(everyDirection.name, "Open");
  ASSERT_EQ(everyDirection.nrRules, 1);
  // Rule 1 reaches this wind direction because it is stored for every direction. Its data 11, 12
  // and 14 differ from the 21 of the rule stored for direction 2, so the checks tell which rule
  // was used.
  EXPECT_EQ(everyDirection.rules(1).ruleId, 1);
  EXPECT_EQ(everyDirection.rules(1).ruleData1, 11);
  EXPECT_EQ(everyDirection.rules(1).ruleData2, 12);
  EXPECT_EQ(everyDirection.rules(1).ruleData4, 14);
  EXPECT_EQ(everyDirection.rules(1).probability, 0.5);
  // Wind direction 2 has the rule for every direction and its own; the counting takes a scenario
  // only where both the closing situation and the scenario key change, so one scenario, filled
  // with the rule of its own.
  ASSERT_EQ(data.closingScenarios(2).nrScenarios, 1);
  EXPECT_EQ(data.closingScenarios(2).scenarios(1).rules(1).ruleData1, 21);
  EXPECT_EQ(data.evaluationResults.extent(1), 2);
  EXPECT_EQ(data.evaluationResults.extent(2), 2);
  EXPECT_EQ(data.evaluationResults.extent(3), 2);
  EXPECT_EQ(data.closingScenarioResults.size(), 2);

  // The closing criterion at the first station's track.
  ASSERT_EQ(data.nrClosingCriteria, 1);
  // The closing data are nested: a criterion holds schemas, a schema holds results and a result
  // holds alphas. Each level is entered only after its count is asserted, since an index beyond
  // the end would hide the real cause of a failure.
  const closingCriterion& criterion = data.closingCriteria(1);
  EXPECT_EQ(criterion.closingCriterionId, 5);
  EXPECT_EQ(criterion.criterionCode, 50);
  EXPECT_EQ(criterion.criterionValue, 500);
  ASSERT_EQ(criterion.nrSchemas, 1);
  EXPECT_EQ(criterion.schemas(1).schemaField, 3);
  EXPECT_EQ(criterion.schemas(1).schemaValue, 4);
  ASSERT_EQ(criterion.schemas(1).nrResults, 1);
  const closingCriterionResult& result = criterion.schemas(1).results(1);
  EXPECT_EQ(result.beta, 4.5);
  EXPECT_EQ(result.resultValue, 0.5);
  ASSERT_EQ(result.nrAlphas, 2);
  // As with the lake records, the alpha carries the id of its variable: 5 is in place 2.
  EXPECT_EQ(result.alphas(2).variableId, 5);
  EXPECT_EQ(result.alphas(2).alpha, 0.8);
  EXPECT_EQ(result.alphas(2).duration, 24.0);
}

TEST(ReadAllData, SectionWithoutStations) {
  // Section 2 has no stations, so whatever is looked up through a station must come out empty
  // without making the reading fail.
  const readOutcome read = readSelection(baseDatabases(), 2);
  ASSERT_FALSE(read.fatal.occurred) << read.fatal.message;
  const allData& data = read.data;
  EXPECT_EQ(data.section.name, "Without stations");
  // A station that is absent is still a member of the section. Id 0 and location 0 tell it apart
  // from one that was read.
  EXPECT_EQ(data.section.station1.id, 0);
  EXPECT_EQ(data.section.station2.hrdLocationId, 0);
  EXPECT_FALSE(data.section.station1.seiches.has_value());
  EXPECT_FALSE(data.section.station2.seiches.has_value());
  EXPECT_EQ(data.nrHydraulicResults, 0);
  EXPECT_EQ(data.allHydraulicData.nLocations, 0);
  // Without locations there is nothing to place factors by, so the optional stays unset instead of
  // holding an empty array.
  EXPECT_FALSE(data.allHydraulicData.uncertaintyModelFactor.has_value());
  EXPECT_EQ(data.nrClosingCriteria, 0);
  // No closing situation named by results: one closing situation with id 1.
  ASSERT_EQ(data.nrClosingSituations, 1);
  EXPECT_EQ(data.closingSituations(1).closingSituationId, 1);
  ASSERT_EQ(data.nrSubmechanisms, 1);
  EXPECT_EQ(data.nrFaultTrees, 0);
  // An id of 0 means that there is no preparatory computation; the member itself always exists.
  EXPECT_EQ(data.preparatorySubmechanism.subMechanismId, 0);
  EXPECT_EQ(data.nrKelvastParameters, 0);
  // Optional rows absent: their defaults, and no design variable (method 1, values 1 to 3 and 8 zero).
  EXPECT_EQ(data.swellHeight, 0.0);
  EXPECT_EQ(data.forelandData.model, 0);
  EXPECT_EQ(data.designSettings.designMethod, 1);
  EXPECT_EQ(data.nrWindDirections, 2);
  // The list of fetches keeps its element for the wind direction even though no areas are stored,
  // so indexing it by direction remains valid.
  EXPECT_EQ(data.fetches(1).nrFetchAreas, 0);
}

TEST(ReadAllData, SectionBelowOneReadsTheStoredResultsOnly) {
  // The columns, as the checks below read them, start with the id, the two parents and the
  // combination method; the last five are mechanism, section, layer, alternative and beta. An
  // alpha row gives its id, the stored result, a strength variable or else a load variable, and
  // the value. Record 13 has parent 0 and second parent 11, so it hangs on 11 through the second
  // parent alone.
  const std::string stored = R"sql(
INSERT INTO BetaResults VALUES
  (10, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0.0),
  (11, 10, 0, 0, 3, 1, 0, 1, 1, 0, 1, 2.5),
  (12, 10, 0, 0, 3, 1, 0, 1, 2, 3, 5, 3.5),
  (13, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 1.5),
  (14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9.0);
INSERT INTO AlphaResults VALUES (1, 11, 7, 0, 0.6), (2, 11, 0, 2, 0.8), (3, 12, 1, 0, -1.0);
)sql";
  // The stored results are appended to the ordinary project content, so the rest of the database
  // is the same as in the other tests.
  const testing::databaseFiles files =
      testing::buildDatabases("stored", {std::string(projectContent) + stored, configContent, hydraulicContent()});
  // Section 0 selects the stored results. Variables are still read, because their numbers fix the
  // length of the alpha arrays; submechanisms, wind directions and the section stay empty.
  const readOutcome read = readSelection(files, 0, 0, 0, 0);
  ASSERT_FALSE(read.fatal.occurred) << read.fatal.message;
  const allData& data = read.data;
  EXPECT_EQ(data.nrStrengthVariables, 7);
  EXPECT_EQ(data.nrLoadVariables, 5);
  EXPECT_EQ(data.nrSubmechanisms, 0);
  EXPECT_EQ(data.nrWindDirections, 0);
  EXPECT_TRUE(data.section.name.empty());
  EXPECT_GT(data.calculationTime.year, 2000);

  // The first record is the root; children in record order; a record with two parents stands
  // under each; another root (record 14) is not part of the tree.
  const failureItem& root = data.combinationRoot;
  EXPECT_EQ(root.betaId, 10);
  EXPECT_EQ(root.ringCombinationMethod, -1);
  // Seven strength slots and five load slots, empty ones included: 7 + 5 = 12.
  EXPECT_EQ(root.nrAlphas, 12);
  ASSERT_EQ(root.nrChildren, 2);
  // The children are an optional array counted from 1. The count asserted above guarantees that
  // both elements exist.
  const failureItem& first = (*root.children)(1);
  const failureItem& second = (*root.children)(2);
  EXPECT_EQ(first.betaId, 11);
  EXPECT_EQ(first.parentBetaId, 10);
  EXPECT_EQ(first.presentationSectionId, 3);
  EXPECT_EQ(first.mainMechanismId, 1);
  EXPECT_EQ(first.sectionId, 1);
  EXPECT_EQ(first.mechanismId, 1);
  EXPECT_EQ(first.beta, 2.5);
  EXPECT_EQ(first.probability, 100.0);
  ASSERT_TRUE(first.alpha.has_value());
  // The expected array starts at zero and gets the two stored alphas. Strength variable s stands
  // at place s and load variable l at place 7 + l, one less in this vector, which counts from 0.
  std::vector<double> alphas(12, 0.0);
  alphas[6] = 0.6;           // strength variable 7
  alphas[7 + 2 - 1] = 0.8;   // load variable 2
  EXPECT_EQ(first.alpha->values(), alphas);
  // Record 12: section 2, mechanism 1, layer 3, alternative 5 (no such alternative: 100 percent).
  EXPECT_EQ(second.betaId, 12);
  EXPECT_EQ(second.sectionId, 2);
  EXPECT_EQ(second.mechanismId, 1);
  EXPECT_EQ(second.layerId, 3);
  EXPECT_EQ(second.alternativeId, 5);
  // Strength variable 1 is the first place of the array.
  EXPECT_EQ((*second.alpha)(1), -1.0);
  ASSERT_EQ(first.nrChildren, 1);
  EXPECT_EQ((*first.children)(1).betaId, 13);
  // The child keeps its own parent columns. It was found through the second one, since its first
  // parent is 0.
  EXPECT_EQ((*first.children)(1).secondParentBetaId, 11);
  EXPECT_EQ((*first.children)(1).nrChildren, 0);
  // A leaf that was read from a record has an empty array of children, which is not the same as no
  // array. Code should go by nrChildren, which is 0 in both cases.
  EXPECT_TRUE((*first.children)(1).children.has_value());
  EXPECT_EQ(second.nrChildren, 0);

  // Without stored results: the root has only its alphas, all zero.
  const readOutcome empty = readSelection(baseDatabases(), 0, 0, 0, 0);
  ASSERT_FALSE(empty.fatal.occurred) << empty.fatal.message;
  EXPECT_EQ(empty.data.combinationRoot.nrAlphas, 12);
  EXPECT_EQ(empty.data.combinationRoot.alpha->values(), std::vector<double>(12, 0.0));
  EXPECT_EQ(empty.data.combinationRoot.nrChildren, 0);
  // With no stored results no array is made at all, unlike for the leaf above.
  EXPECT_FALSE(empty.data.combinationRoot.children.has_value());
}

// Stored results that no root could reach without a word, or only without end: a parent that is
// absent, and results that are their own ancestors (through either parent, reached from the root or
// not). The library refuses them by row, column and value; nothing of the tree is read.
TEST(ReadAllData, StoredResultsWithAnAbsentParentOrThatFormACycleAreRefusedByName) {
  // Each case starts with a valid root, so the refusal can come only from the rows after it. The
  // ids equal the row numbers, which makes the row named in the message easy to find.
  const struct {
    const char* rows;
    const char* message;
  } cases[] = {
      {"(1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0.0), (2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0), "
       "(3, 99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9.0)",
       "BetaResults row 3: ParentBetaResultId 99 names no stored result"},
      // 1 -> 2 -> 3, and 3 names 2 as its parent again.
      {"(1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0.0), (2, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1.0), "
       "(3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2.0)",
       "BetaResults row 3: ParentBetaResultId 2 makes the stored result its own ancestor"},
      // Two results that name each other, which the root does not reach.
      {"(1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0.0), (2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0), "
       "(3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2.0)",
       "BetaResults row 3: ParentBetaResultId 2 makes the stored result its own ancestor"},
      {"(1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0.0), (2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1.0)",
       "BetaResults row 2: SecondParentBetaResultId 2 makes the stored result its own ancestor"}};
  for (const auto& c : cases) {
    // Adds the rows of the case to a failure, because the messages alone do not always tell the
    // cases apart: two of them expect the same text.
    SCOPED_TRACE(c.rows);
    const std::string stored = std::string("INSERT INTO BetaResults VALUES ") + c.rows + ";\n";
    const testing::databaseFiles files =
        testing::buildDatabases("cycle", {std::string(projectContent) + stored, configContent, hydraulicContent()});
    const readOutcome read = readSelection(files, 0, 0, 0, 0);
    // Compared in full, so the row, the column and the value in the message are all part of what
    // is promised.
    EXPECT_EQ(read.fatal.message, std::string("Fatal error: Error message: _ReadAllData: ") + c.message);
    // The root still has its default id 0, although row 1 is valid by itself: the refusal comes
    // before a partial tree is built.
    EXPECT_EQ(read.data.combinationRoot.betaId, 0);
    EXPECT_EQ(read.data.combinationRoot.nrChildren, 0);
  }
}

TEST(ReadAllData, AMechanismWithoutSubmechanisms) {
  // Section 3 has the mechanism but none of its submechanisms. The message lacks the _ReadAllData
  // part that marks a refusal by the library.
  const readOutcome read = readSelection(baseDatabases(), 3);
  EXPECT_EQ(read.fatal.message, "Fatal error: The mechanism should have at least one submechanism - ID 1");
  EXPECT_EQ(read.data.nrSubmechanisms, 0);
  EXPECT_EQ(read.data.submechanisms.size(), 0);
  // The mechanism was already set when the error occurred, so after this failure the record is
  // partly filled, unlike after a refusal by the library.
  EXPECT_EQ(read.data.configuredMechanismId, 1);
}

// ---- Failures -----------------------------------------------------------------------------------

TEST(ReadAllData, AMissingDatabaseIsReportedAndNotCreated) {
  // A copy of the names, in which just the hydraulic one is changed; the other two databases
  // exist.
  testing::databaseFiles files = baseDatabases();
  files.hydraulic = "missing.hydraulic.sqlite";
  // Has to exist before the reading starts, as it collects the messages logged from then on.
  CapturedMessages messages;
  const readOutcome read = readSelection(files, 1);
  EXPECT_EQ(read.status, NATIVEIO_STATUS_MISSING_FILE);
  // rfind with position 0 can match only at the start, so this tests for a prefix. The rest of the
  // text is left open, apart from the file name checked next.
  EXPECT_EQ(read.fatal.message.rfind("Fatal error: Error message: _ReadAllData: ", 0), 0u) << read.fatal.message;
  EXPECT_NE(read.fatal.message.find("missing.hydraulic.sqlite"), std::string::npos) << read.fatal.message;
  EXPECT_EQ(messages.count("Error: Database file does not exist: missing.hydraulic.sqlite"), 1);
  // The message must name the file that is absent and not be given for a file that is present.
  EXPECT_EQ(messages.count("Error: Database file does not exist: reading.project.sqlite"), 0);
  // SQLite creates a file that does not exist when it is opened with the default flags, so an
  // attempt to open it could leave an empty database behind.
  EXPECT_FALSE(std::filesystem::exists("missing.hydraulic.sqlite"));
  // The reading ended at once: nothing was read.
  EXPECT_EQ(read.data.nrStrengthVariables, 0);
  EXPECT_FALSE(read.data.variables.size() > 0);
  // Year 0 shows that the reading stopped before the calculation time was set.
  EXPECT_EQ(read.data.calculationTime.year, 0);
}

TEST(ReadAllData, FailuresOfTheReadEndItWithTheLibrarysReason) {
  const testing::databaseFiles files = baseDatabases();
  struct Case {
    const char* what;
    testing::databaseFiles files;
    int section;
    int mechanism;
    int status;
    const char* reason;  // part of the fatal error's text
  };
  // In the first case the hydraulic and the configuration file change places: both exist and are
  // databases, so the failure has to come from their content and not from opening them. The other
  // two use valid files and ask for a number that is not stored.
  const std::vector<Case> cases{
      {"a file of the wrong kind", {files.project, files.hydraulic, files.config}, 1, 1, NATIVEIO_STATUS_DATABASE_ERROR,
       "_ReadAllData: "},
      {"an unknown section", files, 9, 1, NATIVEIO_STATUS_BAD_ARGUMENT, "_ReadAllData: unknown section 9"},
      {"an unknown mechanism", files, 1, 9, NATIVEIO_STATUS_BAD_ARGUMENT, "_ReadAllData: unknown mechanism 9"},
  };
  for (const Case& c : cases) {
    const readOutcome read = readSelection(c.files, c.section, c.mechanism);
    EXPECT_EQ(read.status, c.status) << c.what;
    // The comparison is by prefix, since what follows the reason is not fixed here. For the first
    // case just the name of the failing call is expected.
    EXPECT_EQ(read.fatal.message.rfind(std::string("Fatal error: Error message: ") + c.reason, 0), 0u)
        << c.what << ": " << read.fatal.message;
    // The refusal leaves the record without variables, so a caller cannot mistake it for a partial
    // result.
    EXPECT_EQ(read.data.nrStrengthVariables, 0) << c.what;
  }
}

TEST(ReadAllData, RowsTheReadingCannotPlaceAreRefusedByTheLibrary) {
  // A fault tree naming a submechanism that the section does not compute, and the distribution of
  // a strength variable beyond the highest id: positions and ids the reading would use as indexes.
  struct Case {
    const char* what;
    std::string project;
    const char* reason;
  };
  // Submechanism 201 is not among those of section 1, which are 101 and 102. Strength variable 9
  // lies beyond the highest id, 7, so slot 9 does not exist.
  const std::vector<Case> cases{
      {"fault-tree branch", "INSERT INTO FaultTrees VALUES (3, 1, 1, 'Stray', 201, NULL, NULL, NULL, 0);",
       "fault tree 3 of section 1 names submechanism 201"},
      {"strength variable", "INSERT INTO StrengthDistributions VALUES (1, 9, 0, 2, 0, 0, 0, 0, 0, 0, 0);",
       "table 19 record 3: variableId 9 is no strength variable"},
  };
  for (const Case& c : cases) {
    // One bad row is added to content that otherwise reads without error, so the refusal can be
    // put down to that row.
    const testing::databaseFiles files =
        testing::buildDatabases("broken", {std::string(projectContent) + c.project, configContent, hydraulicContent()});
    const readOutcome read = readSelection(files, 1);
    EXPECT_EQ(read.status, NATIVEIO_STATUS_DATABASE_ERROR) << c.what;
    EXPECT_EQ(read.fatal.message.rfind(std::string("Fatal error: Error message: _ReadAllData: ") + c.reason, 0), 0u)
        << read.fatal.message;
    EXPECT_EQ(read.data.nrStrengthVariables, 0) << c.what;
  }
}

TEST(ReadAllData, AReleasedRecordReadsAgainTheSame) {
  const testing::databaseFiles files = baseDatabases();
  // Not const, unlike in the other tests: the same record is released and filled again below.
  readOutcome read = readSelection(files, 1);
  ASSERT_EQ(read.status, 0);
  std::string text;
  getLastErrorMessage(text);
  // After a successful reading the library's last message is this fixed text and not an empty one.
  EXPECT_EQ(text, "No errors");
  // Saved before the release, because the record is the only place that holds it.
  const int nrSubmechanisms = read.data.nrSubmechanisms;
  deallocateAllData(read.data);
  // Starts at a value that does not mean success, so the 0 expected below has to be written by the
  // call.
  int status = -1;
  // readAllDataD takes the names and the selection from the record.
  read.data.projectDbFileName = files.project;
  read.data.configDbFileName = files.config;
  read.data.hydraulicDbFileName = files.hydraulic;
  read.data.sectionId = 1;
  read.data.mechanismId = 1;
  read.data.alternativeId = 1;
  readAllDataD(read.data, status);
  EXPECT_EQ(status, 0);
  // The same count as before shows that the second reading replaced the content and did not add to
  // it.
  EXPECT_EQ(read.data.nrSubmechanisms, nrSubmechanisms);
  EXPECT_EQ(read.data.projectName, "Project one");
}

TEST(CalculationTime, ClearedAndSetToNow) {
  allData data;
  // The actual time is not known to the test, so the checks are bounds: the month counts from 1
  // and the hour runs to 23.
  setCalculationTimeToNow(data);
  EXPECT_GT(data.calculationTime.year, 2000);
  EXPECT_GE(data.calculationTime.month, 1);
  EXPECT_LE(data.calculationTime.hour, 23);
  clearCalculationTime(data);
  // Clearing sets the parts to 0. Month and day 0 do not occur in a real date, so a cleared time
  // cannot be confused with one that was set.
  EXPECT_EQ(data.calculationTime.year, 0);
  EXPECT_EQ(data.calculationTime.day, 0);
  EXPECT_EQ(data.calculationTime.second, 0);
}

} // namespace
} // namespace io
