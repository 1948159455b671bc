// The integration cases and the suite that registers them; see integrationCases.h.

#include "verification/integration/integrationCases.h"

#include "platform/fileUnits.h"
#include "platform/paths.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/integration/integrationTests.h"
#include "verification/integration/runProject.h"
#include "verification/integration/runProjectTests.h"
#include "verification/integration/sharedTestFolders.h"
#include "verification/testSupport/ioTestUtils.h"
#include "verification/testSupport/listDirectedInput.h"

#include <array>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace suites_integration {

namespace {

// Holds the routine that carries out one run, set to runIntegrationTest on first use. The result
// is a reference, so setIntegrationRun can swap the stored routine and later calls pick up the new
// one. Table rows, regional cases and directional sampling fetch it again for each run instead of
// keeping a copy, which is what makes a swap take effect everywhere.
IntegrationRun& integrationRun() {
  static IntegrationRun run = runIntegrationTest;
  return run;
}

// ---- Choices ----

// The reliability indices of the annual exceedance probabilities 1/250, 1/500, 1/1250, 1/2000,
// 1/4000 and 1/10000, to five decimals: the design betas 1 to 6.
constexpr double designBetas[] = {2.65207, 2.87816, 3.15591, 3.29053, 3.48076, 3.71902};

// The index counts from 1, as in the comment above: designBeta(1) is 2.65207 and designBeta(6) is
// 3.71902. It must lie between 1 and 6, since the array is read without a range check.
double designBeta(int index) { return designBetas[index - 1]; }

// Keeps the order of the indices, and with it the order of the runs: {4, 5, 6} becomes 3.29053,
// 3.48076, 3.71902. The vector is returned by value, so a caller may pass it straight on as a
// span; the temporary lives until that call has returned.
std::vector<double> designBetasOf(std::initializer_list<int> indices) {
  std::vector<double> betas;
  for (const int index : indices) betas.push_back(designBeta(index));
  return betas;
}

// An option at -999 or below leaves the case its own list; any other value is the list.
constexpr int ownList = -999;
// The result is never a merge of both sources. With own list {1, 2, 3}, option -999 gives 1, 2, 3
// and option 2 gives just 2. An option need not occur in the own list: with own list {0}, option 1
// gives 1. With a non-empty own list the result is non-empty, which the callers that take front()
// rely on.
std::vector<int> choiceList(int option, std::initializer_list<int> own) {
  if (option <= ownList) return own;
  return {option};
}
// Reads the calculation scheme option at each call, so a case sees the value in force when it
// runs, not the one from when the tables were built.
std::vector<int> schemeList(std::initializer_list<int> own) {
  return choiceList(integrationTestOptions().calculationScheme, own);
}
// Here 0 is a real choice, calculation without uncertainties, and not a sign for "unset"; that is
// why the limit for an unset option lies as low as -999.
std::vector<int> uncertaintyList(std::initializer_list<int> own) {
  return choiceList(integrationTestOptions().uncertaintyChoice, own);
}

// Values for the numericsMethod field of the run options. Shapes that leave this field out hand
// the choice of method to the run itself.
constexpr int form = 1;
constexpr int numericalIntegration = 5;
constexpr int directionalSampling = 4;

// ---- The runs of a table row ----

void runRow(const IntegrationCase& c) {
  // Every run of a row shares the row's test id and report name and uses sub id 0; only the
  // options differ. The row is captured by reference, which is sound because the lambda does not
  // outlive this function.
  const auto run = [&c](const IntegrationRunOptions& options) {
    integrationRun()(c.testId, 0, c.reportName, options);
  };
  // Each shape decides two things: which loops it makes, and whether the options may replace its
  // lists. Shapes that go through schemeList or uncertaintyList follow the options; shapes with
  // literal values do not. Fields that are not named in the braces keep their defaults.
  switch (c.run) {
    // Nothing to run from the table: such a row must name its own routine, which caseRoutine then
    // registers in place of the table routine. With a null routine the case would finish without a
    // single run.
    case CaseRun::own:
      break;
    // One run with all options at their defaults; the global options are not consulted here.
    case CaseRun::single:
      run({});
      break;
    // The schemes are written out, so this shape makes three runs even when the scheme option
    // names a single one.
    case CaseRun::threeSchemes:
      for (const int s : {1, 2, 3}) run({.calculationScheme = s});
      break;
    // With no option set this makes nine runs: for each of three schemes, FORM and numerical
    // integration at uncertainty 0, then FORM at uncertainty 1. If the uncertainty option is 1,
    // three FORM runs remain.
    case CaseRun::choicesWithMethods:
      // Numerical integration only without uncertainties; with them FORM alone.
      for (const int s : schemeList({1, 2, 3})) {
        for (const int u : uncertaintyList({0, 1})) {
          run({.calculationScheme = s, .uncertaintyChoice = u, .numericsMethod = form});
          // Tests the value and not the position in the list, so the extra run also follows when
          // the option narrows the list to 0, and is left out when it narrows it to 1.
          if (u == 0) run({.calculationScheme = s, .uncertaintyChoice = u, .numericsMethod = numericalIntegration});
        }
      }
      break;
    // Same loops as the shape above but with the method left unset, hence one run per pair: six
    // when no option is set.
    case CaseRun::choices:
      for (const int s : schemeList({1, 2, 3})) {
        for (const int u : uncertaintyList({0, 1})) run({.calculationScheme = s, .uncertaintyChoice = u});
      }
      break;
    // The scheme is pinned to 1 and the scheme option is not read; only the uncertainty option can
    // narrow the two runs to one.
    case CaseRun::uncertaintyChoices:
      for (const int u : uncertaintyList({0, 1})) run({.calculationScheme = 1, .uncertaintyChoice = u});
      break;
    // Its own uncertainty list holds only 0, so the default is three FORM runs. Because the list
    // still passes through uncertaintyList, an option of 1 switches all three to runs with
    // uncertainties.
    case CaseRun::schemesWithForm:
      for (const int s : schemeList({1, 2, 3})) {
        for (const int u : uncertaintyList({0})) run({.calculationScheme = s, .uncertaintyChoice = u, .numericsMethod = form});
      }
      break;
    // Betas 2.65207, 3.15591, 3.48076 and 3.71902, each with both uncertainty choices: eight runs
    // by default. The scheme stays unset, so the scheme option has no influence on this shape.
    case CaseRun::designBetaChoices:
      for (const double beta : designBetasOf({1, 3, 5, 6})) {
        for (const int u : uncertaintyList({0, 1})) run({.beta = beta, .uncertaintyChoice = u});
      }
      break;
    // Two shapes share this code because they differ only in the row step. The scheme is the first
    // of the list: 1 without an option, otherwise the option itself. Unlike the shapes that loop
    // over schemes, this one makes at most two runs.
    case CaseRun::firstScheme:
    case CaseRun::firstSchemeWithRowStep: {
      const int s = schemeList({1, 2, 3}).front();
      // Only the second shape passes the row step from the options. The first leaves it empty,
      // which is not the same as passing a step of some default value: the run can tell that none
      // was given.
      const std::optional<int> rowStep = c.run == CaseRun::firstSchemeWithRowStep
                                             ? std::optional<int>(integrationTestOptions().designTableRowStep)
                                             : std::nullopt;
      for (const int u : uncertaintyList({0, 1})) run({.calculationScheme = s, .uncertaintyChoice = u, .rowStep = rowStep});
      break;
    }
    // Uncertainty is a literal 0 here and cannot be changed by the option, in contrast to
    // schemesWithForm, where 0 is only the default. The method is left unset.
    case CaseRun::schemesWithoutUncertainty:
      for (const int s : schemeList({1, 2, 3})) run({.calculationScheme = s, .uncertaintyChoice = 0});
      break;
  }
}

// Declared ahead of its definition because the routines generated below call it, while its body
// needs the case table, which in turn comes after them.
void runTableRow(int row);

// A registered procedure takes no arguments, so it cannot be told which row to run. This builds
// one small routine per row at compile time, each with its row number fixed in its code.
template <std::size_t... Rows>
constexpr auto rowRoutines(std::index_sequence<Rows...>) {
  // The pack expansion repeats the lambda for every index. Indices start at 0 and rows at 1, hence
  // the + 1: element 0 runs row 1 and element 102 runs row 103. The lambdas capture nothing; Rows
  // is a template constant within each of them.
  return std::array<framework::TestProcedure, sizeof...(Rows)>{[] { runTableRow(static_cast<int>(Rows) + 1); }...};
}

// ---- Regional cases ----

// The regions of the 2017 data set: test id and report name.
struct Region {
  int testId;
  const char* reportName;
};
// Serves as a lookup by test id through region2017, so the order of the entries does not set the
// order of any runs; the lists in the cases below do that.
constexpr Region regions2017[] = {
    {409, "mhwtest_IJsselmeer2017.txt"},         {410, "mhwtest_Markermeer2017.txt"},
    {411, "mhwtest_WaddenzeeOost2017.txt"},      {412, "mhwtest_WaddenzeeWest2017.txt"},
    {413, "mhwtest_HollandseKustNoord2017.txt"}, {414, "mhwtest_HollandseKustMidden2017.txt"},
    {415, "mhwtest_HollandseKustZuid2017.txt"},  {416, "mhwtest_Westerschelde2017.txt"},
    {437, "mhwtest_bovenRijn2017.txt"},          {438, "mhwtest_bovenMaas2017.txt"},
    {439, "mhwtest_IJsseldelta2017.txt"},        {440, "mhwtest_Vechtdelta2017.txt"},
    {442, "mhwtest_benedenRijn2017.txt"},        {443, "mhwtest_benedenMaas2017.txt"},
    {445, "mhwtest_europoort2017.txt"},
};
// The dune locations of the 2017 data set, calculated with the regions in one case.
constexpr Region dunes2017 = {418, "MHWDunes2017.txt"};

// Linear search by test id. An id that is not in the table yields the dune entry, which is how 418
// finds its report name. Any new region must therefore be added to the table before a case uses
// its id, or its runs would carry the report name of the dunes. The reference points to static
// data and stays valid.
const Region& region2017(int testId) {
  for (const Region& r : regions2017) {
    if (r.testId == testId) return r;
  }
  return dunes2017;
}

// A single run: test 11 at beta 3.71902. The scheme is passed as empty, and the uncertainty choice
// and row step are left to the defaults of the declaration, so the global options play no part.
void testMhwRegions() {
  const double betas[] = {designBeta(6)};
  runRegionIntegrationTests(11, 0, "mhwtest_HollandseKustNoord.txt", std::nullopt, betas);
}

// Four betas times three schemes, twelve runs of test 1. The beta is the outer loop, so all
// schemes of 2.65207 are done before 2.87816 starts.
void testMhwRegionsAllSchemes() {
  runAllSchemesForBetas(1, 0, "mhwtest_bovenRijn.txt", designBetasOf({1, 2, 3, 4}));
}

// The options are not read: every scheme and both uncertainty choices, 240 runs.
void testMhwRegions2017() {
  // Each region has its own selection of design betas, given as indices from 1 to 6. The lists
  // hold 40 entries together, and three schemes times two uncertainty choices times 40 gives the
  // 240 runs. Adding one index to a list adds six runs.
  const struct {
    int testId;
    std::initializer_list<int> designBetas;
  } calls[] = {{437, {1, 2, 3, 4}}, {438, {1, 2, 3, 4}}, {442, {3, 4, 5, 6}}, {443, {3, 4, 5, 6}},
               {445, {3, 4, 5, 6}}, {439, {3, 4}},       {440, {3, 4}},       {409, {4, 5, 6}},
               {410, {3, 5, 6}},    {411, {4, 5}},       {412, {4, 5, 6}},    {413, {6}},
               {414, {6}},          {415, {5, 6}},       {416, {5}}};
  // The regions form the innermost loop: all fifteen are calculated for one pair of scheme and
  // uncertainty before the next pair begins. Literal lists are used here in place of schemeList
  // and uncertaintyList so that the options cannot narrow the case.
  for (const int s : {1, 2, 3}) {
    for (const int u : {0, 1}) {
      for (const auto& call : calls) {
        runRegionIntegrationTests(call.testId, 0, region2017(call.testId).reportName, s,
                                  designBetasOf(call.designBetas), u);
      }
    }
  }
}

// The regions in order, each for one beta, per scheme (list 1, 2, 3) and uncertainty choice (list 0, 1).
void mhwRegionsForOneBeta(std::initializer_list<int> testIds, double beta) {
  // A one-element array, because runRegionIntegrationTests takes a span of betas. It is declared
  // outside the loops and so outlives every call that views it.
  const double betas[] = {beta};
  // For {409, 410} without options this comes to 3 x 2 x 2 = 12 runs: 409 and then 410 for scheme
  // 1 without uncertainties, then both with uncertainties, and so on. An option for the scheme and
  // one for the uncertainty reduce it to one run per region.
  for (const int s : schemeList({1, 2, 3})) {
    for (const int u : uncertaintyList({0, 1})) {
      for (const int id : testIds) runRegionIntegrationTests(id, 0, region2017(id).reportName, s, betas, u);
    }
  }
}

// This and the next seven cases split the regions of testMhwRegions2017 into groups, each at one
// beta and subject to the options. Together the groups name each of the fifteen regions once.
void testMhwIJsselmeerMarkermeer2017() { mhwRegionsForOneBeta({409, 410}, designBeta(6)); }
void testMhwWaddenzee2017() { mhwRegionsForOneBeta({411, 412}, designBeta(5)); }
void testMhwHollandseKust2017() { mhwRegionsForOneBeta({413, 414, 415}, designBeta(6)); }
void testMhwWesterschelde2017() { mhwRegionsForOneBeta({416}, designBeta(5)); }
// The river regions, the two deltas and Europoort use design beta 4, which is 3.29053, where the
// lakes and the Hollandse Kust use 3.71902 and Waddenzee and Westerschelde 3.48076. The same
// pairing of region and beta returns in mhwTestSomeSections2017 and has to be changed in both
// places.
void testMhwBovenRijnMaas2017() { mhwRegionsForOneBeta({437, 438}, designBeta(4)); }
void testMhwIJsseldeltaVechtdelta2017() { mhwRegionsForOneBeta({439, 440}, designBeta(4)); }
void testMhwBenedenRijnMaas2017() { mhwRegionsForOneBeta({442, 443}, designBeta(4)); }
void testMhwEuropoort2017() { mhwRegionsForOneBeta({445}, designBeta(4)); }

// Some sections of every region: each region with one beta and a row step, per scheme (list 1) and
// uncertainty choice (list 0).
void mhwTestSomeSections2017() {
  // Sixteen entries: the fifteen regions and the dune locations, test 418, which region2017 finds
  // through its fallback. The row step is chosen per entry, from 1 for the Hollandse Kust regions
  // to 200 for the dunes, and is passed on unchanged with each run.
  const struct {
    int testId;
    double beta;
    int rowStep;
  } calls[] = {{409, designBeta(6), 10}, {410, designBeta(6), 10}, {411, designBeta(5), 20}, {412, designBeta(5), 20},
               {413, designBeta(6), 1},  {414, designBeta(6), 1},  {415, designBeta(6), 1},  {416, designBeta(5), 20},
               {437, designBeta(4), 20}, {438, designBeta(4), 20}, {439, designBeta(4), 10}, {440, designBeta(4), 10},
               {442, designBeta(4), 20}, {443, designBeta(4), 10}, {445, designBeta(4), 5},  {418, designBeta(6), 200}};
  // Both own lists hold one value, so the default is 16 runs, one per entry, with scheme 1 and no
  // uncertainties. An option replaces the value and leaves the number of runs the same.
  for (const int s : schemeList({1})) {
    for (const int u : uncertaintyList({0})) {
      for (const auto& call : calls) {
        // Wraps the single beta of the entry for the span parameter; the array only has to last
        // for the call that follows.
        const double betas[] = {call.beta};
        runRegionIntegrationTests(call.testId, 0, region2017(call.testId).reportName, s, betas, u, call.rowStep);
      }
    }
  }
}

// ---- Directional sampling ----

// No option is read: per iteration count the four test ids, each with scheme 1, no uncertainty and
// directional sampling; twenty runs, whose results are also copied into the directional-sampling
// folders.
void testDirectionalSampling() {
  // Five iteration counts, one coefficient and four tests make the twenty runs. Since all tests
  // are done for one count before the next, the results for a given count are produced together.
  constexpr int iterationCounts[] = {2000, 5000, 10000, 15000, 20000};
  // One value for now, yet looped over like the counts: a second coefficient here would double the
  // case to forty runs.
  constexpr double varCoefficients[] = {0.1};
  // Region is used here merely as a pair of test id and report name. These ids are not in
  // regions2017 and must not be looked up there, so the names are given in place.
  constexpr Region tests[] = {{401, "WaterLevelCurves2017.txt"},
                              {402, "WaveheightCurves2017.txt"},
                              {408, "Overtopping2017.txt"},
                              {405, "Qvariant2017.txt"}};
  for (const int iterations : iterationCounts) {
    for (const double coefficient : varCoefficients) {
      for (const Region& test : tests) {
        // Calls the run routine directly because runRegionIntegrationTests has no parameters for
        // the method, the iteration count or the coefficient. The beta and row step stay unset.
        integrationRun()(test.testId, 0, test.reportName,
                           {.calculationScheme = 1, .uncertaintyChoice = 0, .numericsMethod = directionalSampling,
                            .dsIterations = iterations, .dsVarCoefficient = coefficient});
      }
    }
  }
}

// ---- The table ----

constexpr int boxmeerRow = 4;  // the one row that runs with the 2017 data set as its data folder

using enum CaseRun;
// An empty mark is a third state next to true and false. Row 79 is the one row that carries a
// value, true; all others pass this on to run_test as "not stated".
constexpr std::optional<bool> noMark = std::nullopt;

// A row either leaves its runs to the shape in the last column, with a null routine, or names a
// routine. Rows with shape own must name one. Rows 15 and 81 have both: their routines lead back
// to the shape. Rows are also addressed by number elsewhere: boxmeerRow is 4, and
// integrationTestQvariant and integrationTestDuneErosion2017 use 15 and 81. These numbers must
// follow when rows are inserted or moved.
constexpr IntegrationCase caseTable[] = {
    {1, nullptr, "Test distribution of basic stochastic variables", 3, noMark, 100, "basicStochastics.txt", single},
    {2, nullptr, "Test for water level curves", 3, noMark, 101, "WaterLevelCurves.txt", single},
    {3, nullptr, "Test for wave height curves", 3, noMark, 114, "WaveheightCurves.txt", single},
    {4, testWaveHeightCurvesBoxmeer, "Test for wave height curves (only Boxmeer)", 1, noMark, noTestId, "", own},
    {5, nullptr, "Test for wave period curves", 3, noMark, 115, "WavePeriodCurves.txt", single},
    {6, nullptr, "Test for frequency lines overtopping Selvane", 3, noMark, 102, "Overtopping.txt", single},
    {7, nullptr, "Test for frequency lines overtopping TVO overtopping module", 3, noMark, 103, "Overtopping.txt", single},
    {8, nullptr, "Integration test for MHW water levels", 3, noMark, 200, "IntegrationMHW.txt", single},
    {9, nullptr, "Integration test for MHW water levels with bad start values", 3, noMark, 210,
     "IntegrationMHWBadStartValues.txt", single},
    {10, nullptr, "Integration test for interpolation of hydraulic data", 3, noMark, 301, "InterpolateHydraulics.txt",
     single},
    {11, nullptr, "Integration test for MHW using all types of computational techniques", 3, noMark, 302,
     "ComputationalTechniques.txt", single},
    {12, nullptr, "Integration test for overtopping Selvane", 3, noMark, 201, "IntegrationOvertopping.txt", single},
    {13, nullptr, "Integration test for overtopping TVO overtopping module", 3, noMark, 202,
     "IntegrationOvertopping.txt", single},
    {14, nullptr, "Integration test for foreland module", 3, noMark, 212, "IntegrationForeland.txt", single},
    {15, integrationTestQvariant, "Test Qvariant", 3, noMark, 113, "Qvariant.txt", single},
    {16, testMhwRegions, "Test MHW level for various regions", 3, noMark, noTestId, "", own},
    {17, nullptr, "Test closure regime implementation", 3, noMark, 303, "IntegrationClosureRegimes.txt", single},
    {18, nullptr, "Integration test foreland module with HRD and HLCD-databases 2017", 3, noMark, 447,
     "IntegrationForeland2017.txt", single},
    {19, nullptr, "Integration test for macrostability", 3, noMark, 205, "IntegrationMacroStability.txt", single},
    {20, nullptr, "Integration test for piping", 3, noMark, 203, "IntegrationPiping.txt", single},
    {21, nullptr, "Integration test for hydraulic structures overtopping", 3, noMark, 206,
     "IntegrationStrucOvertop.txt", single},
    {22, nullptr, "Integration test for hydraulic structures overtopping 2017", 3, noMark, 213,
     "IntegrationStrucOvertop2017.txt", single},
    {23, nullptr, "Integration test for hydraulic structures not closing", 3, noMark, 208,
     "IntegrationStrucNotClosing.txt", single},
    {24, nullptr, "Integration test for hydraulic structures not closing 2017", 3, noMark, 214,
     "IntegrationStrucNotClosing2017.txt", single},
    {25, nullptr, "Integration test for hydraulic structures piping", 3, noMark, 207, "IntegrationStrucPiping.txt",
     single},
    {26, nullptr, "Integration test for hydraulic structures constructive failure", 3, noMark, 209,
     "IntegrationsStrucConstrFailure.txt", single},
    {27, nullptr, "Integration test for hydraulic structures constructive failure 2017", 3, noMark, 215,
     "IntegrationsStrucConstrFailure2017.txt", single},
    {28, nullptr, "Test piping for the Netherlands", 3, noMark, 106, "piping_Netherlands.txt", single},
    {29, nullptr, "Test piping 2017 for the Netherlands", 3, noMark, 305, "piping2017_Netherlands.txt", single},
    {30, nullptr, "Test piping original for the Netherlands", 3, noMark, 306, "pipingOriginal_Netherlands.txt",
     single},
    {31, nullptr, "Test piping 2017 for the Netherlands sensitivity of blanket", 3, noMark, 308,
     "piping2017Blanket_Netherlands.txt", single},
    {32, nullptr, "Test piping 2017 for the Netherlands sensitivity of seepage length", 3, noMark, 309,
     "piping2017SeepageLength_Netherlands.txt", single},
    {33, nullptr, "Test dune erosion for the Netherlands", 3, noMark, 107, "duneErosion_Netherlands.txt", single},
    {34, nullptr, "Test macrostability for the Netherlands", 3, noMark, 108, "macroStability_Netherlands.txt", single},
    {35, nullptr, "Test macrostability 2017 for the Netherlands", 3, noMark, 116, "macroStability2017_Netherlands.txt",
     single},
    {36, nullptr, "Test hydraulic structures overtopping for the Netherlands", 3, noMark, 109,
     "structuresOvertopping_Netherlands.txt", single},
    {37, nullptr, "Test hydraulic structures overtopping 2017 for the Netherlands", 3, noMark, 307,
     "structuresOvertopping2017_Netherlands.txt", single},
    {38, nullptr, "Test hydraulic structures not closing for the Netherlands", 3, noMark, 110,
     "structuresNotClosing_Netherlands.txt", single},
    {39, nullptr, "Test hydraulic structures not closing 2017 for the Netherlands", 3, noMark, 311,
     "structuresNotClosing2017_Netherlands.txt", single},
    {40, nullptr, "Test hydraulic structures piping for the Netherlands", 3, noMark, 111,
     "structuresPiping_Netherlands.txt", single},
    {41, nullptr, "Test hydraulic structures constructive failure for the Netherlands", 3, noMark, 112,
     "constrFailure_Netherlands.txt", single},
    {42, nullptr, "Test hydraulic structures constructive failure 2017 for the Netherlands", 3, noMark, 312,
     "constrFailure2017_Netherlands.txt", single},
    {43, nullptr, "Test basic stochasts for all computation schemes", 3, noMark, 100, "basicStochastics.txt",
     threeSchemes},
    {44, nullptr, "Test for water level curves for all computation schemes", 3, noMark, 101, "WaterLevelCurves.txt",
     threeSchemes},
    {45, nullptr, "Test for frequency lines overtopping Selvane for all computation schemes", 3, noMark, 102,
     "Overtopping.txt", threeSchemes},
    {46, nullptr, "Test for frequency lines overtopping TVO overtopping module for all computation schemes", 3, noMark,
     103, "Overtopping.txt", threeSchemes},
    {47, testMhwRegionsAllSchemes, "Test MHW level for the regions for all computation schemes", 3, noMark, noTestId,
     "", own},
    {48, nullptr, "Test for reproduction Tovrin", 3, noMark, 0, "TovrinReproduction.txt", single},
    {49, nullptr, "Test combined calculations for dike-ring 50", 3, noMark, 304, "AllDikeRing50.txt", single},
    {50, nullptr, "Test distribution of basic stochastic variables for HRD and HLCD-databases 2017", 3, noMark, 400,
     "basicStochastics2017.txt", single},
    {51, nullptr, "Test for water level curves for HRD and HLCD-databases 2017", 3, noMark, 401,
     "WaterLevelCurves2017.txt", single},
    {52, nullptr, "Test for wave height curves for HRD and HLCD-databases 2017", 3, noMark, 402,
     "WaveheightCurves2017.txt", single},
    {53, nullptr, "Test for wave peak period curves for HRD and HLCD-databases 2017", 3, noMark, 403,
     "WavePeriodCurves2017.txt", single},
    {54, nullptr, "Test for spectral wave period curves for HRD and HLCD-databases 2017", 3, noMark, 404,
     "WavePeriodCurves2017.txt", single},
    {55, nullptr, "Test for frequency lines overtopping for HRD and HLCD-databases 2017", 3, noMark, 408,
     "Overtopping2017.txt", single},
    {56, nullptr, "Test the Lake regions for HRD and HLCD-databases 2017", 3, noMark, 407, "AllLakeRegions2017.txt",
     single},
    {57, nullptr, "Test combined calculations for dike-ring 50 for 2017 mechanisms", 3, noMark, 310,
     "AllDikeRing50_2017.txt", single},
    {58, nullptr, "Test Qvariant for HRD and HLCD-databases 2017", 3, noMark, 405, "Qvariant2017.txt", single},
    {59, nullptr, "Calculations for  APT correction", 3, noMark, 406, "APT2017.txt", single},
    {60, testMhwRegions2017, "Test MHW level for various regions 2017", 3, noMark, noTestId, "", own},
    {61, testMhwIJsselmeerMarkermeer2017, "Test MHW level for IJsselmeer and Markermeer 2017", 3, noMark, noTestId,
     "", own},
    {62, testMhwWaddenzee2017, "Test MHW level for Waddenzee Oost and West 2017", 3, noMark, noTestId, "", own},
    {63, testMhwHollandseKust2017, "Test MHW level for Hollandse Kust 2017", 3, noMark, noTestId, "", own},
    {64, testMhwWesterschelde2017, "Test MHW level for Westerschelde 2017", 3, noMark, noTestId, "", own},
    {65, testMhwBovenRijnMaas2017, "Test MHW level for Boven Rijn and Boven Maas 2017", 3, noMark, noTestId, "", own},
    {66, testMhwIJsseldeltaVechtdelta2017, "Test MHW level for IJsseldelta and Vechtdelta 2017", 3, noMark, noTestId,
     "", own},
    {67, testMhwBenedenRijnMaas2017, "Test MHW level for Beneden Rijn and Beneden Maas 2017", 3, noMark, noTestId, "",
     own},
    {68, testMhwEuropoort2017, "Test MHW level for Europoort 2017", 3, noMark, noTestId, "", own},
    {69, nullptr, "Quick Test Qvariant for HRD and HLCD-databases 2017", 2, noMark, 499, "QuickTestQvariant2017.txt",
     single},
    {70, nullptr, "Test for water level curves for HRD and HLCD-databases 2017 for different choices", 3, noMark, 401,
     "WaterLevelCurves2017.txt", choicesWithMethods},
    {71, nullptr, "Test for wave height curves for HRD and HLCD-databases 2017 for different choices", 3, noMark, 402,
     "WaveheightCurves2017.txt", choicesWithMethods},
    {72, nullptr, "Test for wave peak period curves for HRD and HLCD-databases 2017 for different choices", 3, noMark,
     403, "WavePeriodCurves2017.txt", choicesWithMethods},
    {73, nullptr, "Test for spectral wave period level curves for HRD and HLCD-databases 2017 for different choices", 3,
     noMark, 404, "WavePeriodCurves2017.txt", choicesWithMethods},
    {74, nullptr, "Test for overtopping curves for HRD and HLCD-databases 2017 for different choices", 3, noMark, 408,
     "Overtopping2017.txt", choicesWithMethods},
    {75, nullptr, "Test the QVariant for HRD and HLCD-databases 2017 for different choices", 3, noMark, 405,
     "Qvariant2017.txt", uncertaintyChoices},
    {76, nullptr, "Test combined calculations for dike-ring 50 for 2017 mechanisms and HRD and HLCD-databases", 3,
     noMark, 444, "AllDikeRing50_full2017.txt", single},
    {77, nullptr, "Test for design water levels with different calcualtion schemes", 3, noMark, 446,
     "CalculationSchemes2017.txt", schemesWithForm},
    {78, nullptr, "Test HBNs for HRD and HLCD-databases 2017 for different choices", 3, noMark, 417, "HBN_2017.txt",
     designBetaChoices},
    {79, nullptr, "Test MHWs for HRD and HLCD-databases 2017 for all dune locations", 3, true, 418, "MHWDunes2017.txt",
     firstScheme},
    {80, nullptr, "Test Dune Erosion calculations for all dune locations with HRD and HLCD-databases 2017", 3, noMark,
     426, "DuneErosion2017.txt", schemesWithoutUncertainty},
    {81, integrationTestDuneErosion2017,
     "Test Dune Erosion calculations for selected dune locations with HRD and HLCD-databases 2017", 3, noMark, 436,
     "integrationDuneErosion2017.txt", firstSchemeWithRowStep},
    {82, testDirectionalSampling, "Test Directional Sampling", 3, noMark, noTestId, "", own},
    {83, nullptr, "Test hydraulic structures overtopping 2017 with 2017 databases", 3, noMark, 448,
     "structuresOvertoppingAll2017_Netherlands.txt", single},
    {84, nullptr, "Test hydraulic structures not closing 2017 with 2017 databases", 3, noMark, 449,
     "structuresNotClosingAll2017_Netherlands.txt", single},
    {85, nullptr, "Test hydraulic structures constructive failure 2017 with 2017 databases", 3, noMark, 450,
     "constrFailureAll2017_Netherlands.txt", single},
    {86, nullptr, "Test piping 2017 with 2017 databases", 3, noMark, 451, "pipingAll2017_Netherlands.txt", single},
    {87, nullptr, "Integration test MHWs for HRD and HLCD-databases 2017", 3, noMark, 419, "Integration_MHW2017.txt",
     choices},
    {88, nullptr, "Integration test HBNs for HRD and HLCD-databases 2017", 3, noMark, 420, "Integration_HBN2017.txt",
     choices},
    {89, nullptr, "Integration test for water level curves for HRD and HLCD-databases 2017", 3, noMark, 421,
     "Integration_WaterLevel2017.txt", choices},
    {90, nullptr, "Integration test for wave height curves for HRD and HLCD-databases 2017", 3, noMark, 422,
     "Integration_WaveHeight2017.txt", choices},
    {91, nullptr, "Integration test for wave peak period curves for HRD and HLCD-databases 2017", 3, noMark, 423,
     "Integration_WavePeakPeriod2017.txt", choices},
    {92, nullptr, "Integration test for spectral wave period curves for HRD and HLCD-databases 2017", 3, noMark, 424,
     "Integration_SpectralWavePeriod2017.txt", choices},
    {93, nullptr, "Integration test for Q-variant for HRD and HLCD-databases 2017", 3, noMark, 425,
     "Integration_Qvariant2017.txt", choices},
    {94, nullptr, "Integration test for piping for HRD and HLCD-databases 2017", 3, noMark, 427,
     "Integration_DKPiping2017.txt", choices},
    {95, nullptr, "Integration test for structures overtopping for HRD and HLCD-databases 2017", 3, noMark, 428,
     "Integration_KWOverslag2017.txt", choices},
    {96, nullptr, "Integration test for structures not closing verticale wand for HRD and HLCD-databases 2017", 3,
     noMark, 429, "Integration_KWNietSluitenVertWand2017.txt", choices},
    {97, nullptr, "Integration test for structures not closing lage drempel for HRD and HLCD-databases 2017", 3, noMark,
     430, "Integration_KWNietSluitenLageDrem2017.txt", choices},
    {98, nullptr, "Integration test for structures not closing verdronker koker HRD and HLCD-databases 2017", 3, noMark,
     431, "Integration_KWNietSluitenVerdrKok2017.txt", choices},
    {99, nullptr, "Integration test for constructive failure lage drempel linear for HRD and HLCD-databases 2017", 3,
     noMark, 432, "Integration_KWConstrFalenLageDrempelLin2017.txt", choices},
    {100, nullptr, "Integration test for constructive failure lage drempel kwadratisch for HRD and HLCD-databases 2017",
     3, noMark, 433, "Integration_KWConstrFalenLageDrempelKwad2017.txt", choices},
    {101, nullptr, "Integration test for constructive failure verdronker koker linear for HRD and HLCD-databases 2017",
     3, noMark, 434, "Integration_KWConstrFalenVerdrKokLin2017.txt", choices},
    {102, nullptr,
     "Integration test for constructive failure verdronker koker kwadratisch for HRD and HLCD-databases 2017", 3, noMark,
     435, "Integration_KWConstrFalenVerdrKokKwad2017.txt", choices},
    {103, mhwTestSomeSections2017, "MHW test for SOME sections, HRD and HLCD-databases 2017", 3, noMark, noTestId, "",
     own},
};

// Taken from the table itself, so a new row automatically gets its generated routine as well; no
// separate count needs to be kept.
constexpr std::size_t caseCount = std::size(caseTable);

// Evaluated by the compiler. The row number is both a label and an index: runTableRow and
// caseRoutine look at position row - 1, so row 15 has to sit at index 14.
constexpr bool rowsNumberedInOrder() {
  for (std::size_t i = 0; i < caseCount; ++i) {
    if (caseTable[i].row != static_cast<int>(i) + 1) return false;
  }
  return true;
}
// A row inserted without renumbering the ones after it stops the build here, where otherwise a
// test would be registered under the description of one row and run another. It does not check the
// fixed row numbers used outside the table.
static_assert(rowsNumberedInOrder(), "the rows of the case table are numbered 1, 2, ... in order");

// One routine per row: what `caseRoutine` registers for a row without a routine of its own.
constexpr auto tableRoutines = rowRoutines(std::make_index_sequence<caseCount>());

// Runs the shape of the row and does not look at its routine column. A row's own routine may
// therefore call this without ending up in itself again.
void runTableRow(int row) { runRow(caseTable[row - 1]); }

// ---- The Boxmeer case ----

constexpr double boxmeerBetas[] = {0.36148, 1.5276, 2.0799, 2.4218, 2.8318, 2.6624, 3.3131, 3.7429, 4.022,
                                   4.0234,  4.4565, 5.0248, 5.2933, 5.5525, 5.7999, 6.0342, 6.258,  6.4894,
                                   6.7077,  6.9235, 7.1445, 7.3645, 7.5759, 7.7899, 8.0049, 8.2076, 8.4077};
// The permitted deviation scales with the expected value: about 0.0017 at 8.4077, but only about
// 0.00007 at 0.36148.
constexpr double boxmeerMargin = 0.0002;  // relative
// Used both to delete the table before the calculation and to open it afterwards, so the two steps
// cannot drift apart to different files. It must equal the name under which the calculation writes
// its table.
constexpr const char* boxmeerDesignTable = "designTable.txt";

} // namespace

// A view of the constant table, not a copy. The table has static storage, so the span remains
// valid for the whole program.
std::span<const IntegrationCase> integrationCases() { return caseTable; }

// Stores the new routine and returns the previous one, so that a caller can put it back: keep the
// result, run the cases, then pass it in again. The replacement holds for all later runs made
// through integrationRun until it is set anew.
IntegrationRun setIntegrationRun(IntegrationRun run) { return std::exchange(integrationRun(), run); }

// Row 15 yields integrationTestQvariant, row 1 the generated routine at index 0. In the second
// case only the number of the given row is used, and the generated routine reads the table again
// by that number. The argument should thus be a row of the table; an altered copy would still run
// the original.
framework::TestProcedure caseRoutine(const IntegrationCase& row) {
  return row.routine ? row.routine : tableRoutines[static_cast<std::size_t>(row.row - 1)];
}

// Steps: (1) the program folder; (2) the data folder of the general set; (3)-(7) the rows in
// order, row 4 with the data folder of the 2017 set (its test runs while it is registered), the
// others with the general one. Without a root of the reference hydraulic databases the lookup is
// one failed assertion and nothing is registered: every case needs the databases.
void allIntegrationTests() {
  // The cases do not receive folders as arguments. They share this one object, so it has to be
  // filled before the first run_test call.
  SharedTestFolders& folders = sharedTestFolders();
  folders.testProgramDirectory = testSupport::testProgramFolder;
  if (!testSupport::suiteHydraulicDataPath(0, folders.testDataDirectory)) return;
  for (const IntegrationCase& c : caseTable) {
    // The switch to the 2017 data folder is undone right after the row. Without the second lookup,
    // row 5 and those after it would work with the 2017 set.
    if (c.row == boxmeerRow) testSupport::suiteHydraulicDataPath(1, folders.testDataDirectory);
    // The routine comes from caseRoutine, so a row with its own routine and a row run by its shape
    // are registered in the same way.
    framework::run_test(caseRoutine(c), c.description, c.level, c.workInProgress);
    if (c.row == boxmeerRow) testSupport::suiteHydraulicDataPath(0, folders.testDataDirectory);
  }
}

// Registered by row 15 itself and callable from outside the table too. It takes test id, report
// name and shape from the row, so there is no second copy of them to maintain.
void integrationTestQvariant() { runTableRow(15); }

// Row 81 has the shape firstSchemeWithRowStep: without options this gives scheme 1 with
// uncertainty 0 and then 1, both with the row step of the options.
void integrationTestDuneErosion2017() { runTableRow(81); }

// The Waddenzee Oost entry of mhwTestSomeSections2017 on its own: test 411, beta 3.48076, row step
// 20. Both lists hold exactly one value, whether their own or the option, so front() drops nothing
// and one run results. Beta and step are repeated here and must be kept equal to that entry.
void mhwTestSomeSectionsWaddenzeeOost2017() {
  const Region& region = region2017(411);
  const double betas[] = {designBeta(5)};
  runRegionIntegrationTests(region.testId, 0, region.reportName, schemeList({1}).front(), betas,
                            uncertaintyList({0}).front(), 20);
}

// One run per beta, in the order of the span; an empty span makes none. Empty optionals are handed
// on as empty, so the run can still tell "not given" from a value such as uncertainty 0. The
// global options are not read here; callers that want to honour them do so through their lists.
void runRegionIntegrationTests(int testId, int subId, std::string_view reportName, std::optional<int> calculationScheme,
                               std::span<const double> betas, std::optional<int> uncertaintyChoice,
                               std::optional<int> rowStep) {
  for (const double beta : betas) {
    integrationRun()(testId, subId, reportName,
                       {.calculationScheme = calculationScheme,
                        .beta = beta,
                        .uncertaintyChoice = uncertaintyChoice,
                        .rowStep = rowStep});
  }
}

// Differs from runRegionIntegrationTests in that the scheme is not a parameter: each beta is run
// for 1, 2 and 3 in turn. The uncertainty choice and row step stay unset.
void runAllSchemesForBetas(int testId, int subId, std::string_view reportName, std::span<const double> betas) {
  for (const double beta : betas) {
    for (const int s : {1, 2, 3}) integrationRun()(testId, subId, reportName, {.calculationScheme = s, .beta = beta});
  }
}

// Steps: (1) test database 422 in the shared folders, its status not examined (the calculation
// names what is missing); (2)-(3) the settings of section 2, mechanism 11 of project "422"; (4) the
// calculation, after the table of an earlier one is deleted; (5) its beta; (6)-(9) the table's
// header and its first 27 rows, each row's fourth value its beta.
void testWaveHeightCurvesBoxmeer() {
  // This case drives the calculation through designTableRunRoutines and not through
  // integrationRun, so a routine set with setIntegrationRun has no effect on it.
  SharedTestFolders& folders = sharedTestFolders();
  const DesignTableRunRoutines& routines = designTableRunRoutines();
  int status = 0;
  // Uses the shared data folder as it stands at this moment. allIntegrationTests points it at the
  // 2017 set for this row; a caller from elsewhere has to arrange that first.
  routines.createTestDatabase(422, 0, folders.testProjectDatabaseName, folders.testConfigDatabaseName,
                              folders.testHydraulicDatabaseName, folders.testProgramDirectory,
                              folders.testDataDirectory, status, testSupport::databaseNameLength);
  io::calculationSettings settings;
  fillTestProjectSettings(settings, 2, 11, "422");
  // Keeps a table left by an earlier run from being read as the result of this one. If the
  // calculation then writes no table, the check on opening the file fails instead of passing on
  // old values.
  platform::deleteFile(boxmeerDesignTable);
  calculation::calculationResults results;
  routines.calculate(true, nullptr, &results, settings);
  // The expected overall beta is the last entry of the list, 8.4077, the same number that the 27th
  // row of the table is compared with further on.
  framework::assert_comparable_double(boxmeerBetas[std::size(boxmeerBetas) - 1], results.beta, boxmeerMargin,
                                      "Incorrect beta");

  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  framework::assert_equal_integer(platform::openUnit(unit, boxmeerDesignTable, platform::FileMode::Read),
                                  platform::ioOk, "error opening file");
  // The header is one line of text; it has to be passed over before the numeric reads, which would
  // otherwise start on it and not on the first row of values.
  framework::assert_equal_integer(testSupport::skipLines(unit, 1), platform::ioOk, "error reading header");
  // Rows are matched by position, so the list must stay in the order of the file. It is not
  // sorted: the sixth value, 2.6624, is lower than the fifth, 2.8318. Rows after the 27th are not
  // looked at.
  for (const double expected : boxmeerBetas) {
    // Declared inside the loop so that each row starts from zeros and no value of the row before
    // can be mistaken for one just read. The first three are read only to reach the fourth.
    double value = 0.0, probability = 0.0, returnPeriod = 0.0, beta = 0.0;
    const int read = testSupport::readListDirected(unit, value, probability, returnPeriod, beta);
    framework::assert_equal_integer(read, platform::ioOk, "error reading values");
    // After a failed read beta does not hold a value to compare, and the position in the file is
    // no longer known to match the list. Leaving the loop reports the failure once instead of for
    // every remaining row.
    if (read != platform::ioOk) break;
    framework::assert_comparable_double(expected, beta, boxmeerMargin, "Incorrect beta");
  }
  // Placed after the loop so that it is also reached when a read fails and the loop ends early,
  // and the unit is given back in both cases.
  platform::closeUnit(unit);
}

} // namespace suites_integration
