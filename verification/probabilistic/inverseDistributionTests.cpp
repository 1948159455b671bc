#include "verification/probabilistic/inverseDistributionTests.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/distributionFunctions.h"
#include "utilities/equalReals.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_probabilistic {

namespace {

using framework::assert_comparable_double;
using framework::assert_comparable_double_array;

// The folder of the reference tables; set once by the main program before the suites run.
struct Settings {
  std::string probabilisticTestDataDir = platform::padTo("../probabilistic/testData", 128);  // 128 characters
};
Settings settings;

// Margins: single-precision constants widened to 8 bytes where the tests use them so.
const double marginPoint = static_cast<double>(1e-6f);       // 9.999999974752427e-07
const double marginContinuity = static_cast<double>(1e-7f);  // 1.0000000116860974e-07
const double marginGrid = 0.001;
const double marginGridSingle = static_cast<double>(0.001f);  // 0.0010000000474974513

// The lognormal of the tests: mu 2, sigma 1, given also by its mean e^2.5 and standard deviation
// sqrt((e - 1) e^5).
constexpr double lognormalMean = 12.182493960703473;
constexpr double lognormalStandardDeviation = 15.969208946912758;

const char* const matlabDiffer = "Matlab output and Quellmark output differ";
const char* const excelDiffer = "Excel output and Quellmark output differ";

// ---- Reference tables ---------------------------------------------------------------------------

// The items of one line of free-form numbers: separated by blanks, tabs or commas.
std::vector<std::string> lineItems(const std::string& line) {
  std::vector<std::string> items;
  std::string item;
  for (const char c : line) {
    if (c == ' ' || c == '\t' || c == ',') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

// Reads a reference table of the test-data folder into columns (columns[c][r]).
// Rows: the number of lines of the file (each line counts once, however long), or `fixedRows`
// when it is positive. The rows*nColumns numbers are then read in free form, row after row; they
// may run over line ends, and the rest of the file is ignored.
// A file that cannot be opened or read, that has no rows, or that holds fewer numbers than that,
// or an item that is not a number, is one failed assertion naming the file; the result is then
// false and the test does not compare.
bool readReferenceTable(const std::string& name, int nColumns, int fixedRows,
                        std::vector<std::vector<double>>& columns) {
  const std::string fileName = probabilisticTestDataDir() + "/" + name;
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);

  auto fail = [&](const std::string& why) {
    platform::closeUnit(unit);
    framework::assert_true(false, "Reference file " + fileName + ": " + why);
    return false;
  };

  int status = platform::openUnit(unit, fileName, platform::FileMode::Read);
  if (status != platform::ioOk) return fail("cannot be opened (" + platform::ioErrorText(status) + ")");

  int rows = fixedRows;
  std::string line;
  if (rows <= 0) {
    rows = 0;
    while ((status = platform::readLine(unit, line)) == platform::ioOk) ++rows;
    if (status != platform::ioEndOfFile) return fail("read error (" + platform::ioErrorText(status) + ")");
    platform::closeUnit(unit);
    if (rows == 0) return fail("holds no rows");
    status = platform::openUnit(unit, fileName, platform::FileMode::Read);
    if (status != platform::ioOk) return fail("cannot be opened (" + platform::ioErrorText(status) + ")");
  }

  const std::size_t needed = static_cast<std::size_t>(rows) * static_cast<std::size_t>(nColumns);
  std::vector<double> values;
  values.reserve(needed);
  while (values.size() < needed) {
    status = platform::readLine(unit, line);
    if (status == platform::ioEndOfFile) {
      return fail("holds " + std::to_string(values.size()) + " numbers where " + std::to_string(rows) +
                  " rows of " + std::to_string(nColumns) + " are read");
    }
    if (status != platform::ioOk) return fail("read error (" + platform::ioErrorText(status) + ")");
    for (const auto& item : lineItems(line)) {
      if (values.size() == needed) break;
      double value = 0.0;
      platform::FreeReader reader(item);
      if (!reader.read(value)) return fail("unreadable number \"" + item + "\"");
      values.push_back(value);
    }
  }
  platform::closeUnit(unit);

  columns.assign(static_cast<std::size_t>(nColumns), std::vector<double>(static_cast<std::size_t>(rows)));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < nColumns; ++c) {
      columns[c][r] = values[static_cast<std::size_t>(r) * nColumns + c];
    }
  }
  return true;
}

// ---- Point tests --------------------------------------------------------------------------------

void testUniformInverseProbabilityOne() {
  assert_comparable_double(3.0, probabilistic::uniformInverse(1.0, 2.0, 3.0), marginPoint,
                           "output should be the second parameter for a probability = 1");
}

void testUniformInverseProbabilityZero() {
  assert_comparable_double(2.0, probabilistic::uniformInverse(0.0, 2.0, 3.0), marginPoint,
                           "output should be the first parameter for a probability = 0");
}

void testUniformInverseProbabilityHalf() {
  assert_comparable_double(0.5 * (2.0 + 3.0), probabilistic::uniformInverse(0.5, 2.0, 3.0), marginPoint,
                           "output should be 1/2*(par1+par2) for a probability = 1/2");
}

void testExponentialInverseProbabilityZero() {
  assert_comparable_double(3.0, probabilistic::exponentialInverse(0.0, 2.0, 3.0, 1.0), marginPoint,
                           "output should be equal to the second parameter for non-exceedance probability p = 0");
}

void testLognormalInverseMedian() {
  assert_comparable_double(std::exp(2.0), probabilistic::logNormalInverse(0.0, 2.0, 1.0, 0.0), marginPoint,
                           "output should be equal to exp(par1) for non-exceedance probability p = 0.5");
}

void testLognormalInverseIIMedian() {
  const double e = 2.718281828459045;
  const double e5 = 148.4131591025766;
  const double standardDeviation = std::sqrt((e - 1.0) * e5);
  assert_comparable_double(7.38905609893065,
                           probabilistic::logNormalInverseII(0.0, lognormalMean, standardDeviation, 0.0), marginPoint,
                           "output should be equal to exp(par1) for non-exceedance probability p = 0.5");
}

// u of x = 0.1 i for the lognormal type II of mean e^2.5 and standard deviation sqrt((e - 1) e^5),
// which is ln(x) - 2.
void testLognormalIIUFromX() {
  static constexpr double expected[10] = {-4.30258509299405,  -3.6094379124341,  -3.20397280432594,
                                          -2.91629073187416,  -2.69314718055995, -2.51082562376599,
                                          -2.35667494393873,  -2.22314355131421, -2.10536051565783,
                                          -2.0};
  double u[10] = {};
  for (int i = 1; i <= 10; ++i) {
    const double x = 0.1 * static_cast<double>(i);
    probabilistic::calculateUFromX(x, u[i - 1], probabilistic::distributionLogNormalII, lognormalMean,
                                   lognormalStandardDeviation, 0.0, 0.0);
  }
  for (int i = 0; i < 10; ++i) {
    assert_comparable_double(expected[i], u[i], marginPoint,
                             "u from x of the lognormal type II distribution differs from ln(x) - 2");
  }
}

void testGumbelInverseLocation() {
  const double p = 0.36787945234315383;  // one divided by the single-precision value of e
  assert_comparable_double(1.0, probabilistic::gumbelInverse(-0.34, 1.0, 2.0, p, 1.0 - p), marginPoint,
                           "output should be equal to rate parameter (par1) for p = 1/exp(1)");
}

// Finite and non-zero at u = -40 and u = 40: |x + x| > |x| fails for 0, an infinity and NaN.
void testGumbelInverseFinite() {
  const double us[2] = {-40.0, 40.0};
  const char* const messages[2] = {"Result at u = -40 should be finite", "Result at u = +40 should be finite"};
  for (int k = 0; k < 2; ++k) {
    double p = 0.0;
    double q = 0.0;
    probabilistic::PQFromBeta(us[k], p, q);
    const double x = probabilistic::gumbelInverse(us[k], 0.0, 0.3333333333333333, p, q);
    framework::assert_true(std::fabs(x + x) > std::fabs(x), messages[k]);
  }
}

void testTriangularInverseProbabilityZero() {
  assert_comparable_double(2.0, probabilistic::triangularInverse(2.0, 5.0, 10.0, 0.0, 1.0), marginPoint,
                           "output should be equal to par1 for non-exceedance probability p = 0");
}

void testTriangularInverseProbabilityOne() {
  assert_comparable_double(10.0, probabilistic::triangularInverse(2.0, 5.0, 10.0, 1.0, 0.0), marginPoint,
                           "output should be equal to par3 for non-exceedance probability p = 1");
}

// Just above and just below the mode, at p = 0.375 +- about 1e-9, the two branches agree.
void testTriangularInverseContinuity() {
  const double x1 = probabilistic::triangularInverse(2.0, 5.0, 10.0, 0.375000001, 0.624999999);
  const double d = static_cast<double>(1e-9f);
  const double p2 = (5.0 - 2.0) / (10.0 - 2.0) - d;
  const double q2 = 1.0 - p2;
  const double x2 = probabilistic::triangularInverse(2.0, 5.0, 10.0, p2, q2);
  assert_comparable_double(x1, x2, marginContinuity, "output should be equal at x = b");
}

// ---- Spreadsheet tests --------------------------------------------------------------------------

// Water level at Hoek van Holland.
void testConditionalWeibullInverseReference() {
  struct Case {
    double p;
    double expected;
  };
  static constexpr Case cases[4] = {{0.9997500312355246, 4.762394681},
                                    {0.9999000050023593, 5.060938814},
                                    {0.9995001249554324, 4.541758606},
                                    {0.9900498339704614, 3.640516417}};
  for (const auto& c : cases) {
    const double x = probabilistic::conditionalWeibullInverse(0.0157, 0.57, 1.97, 7.237, c.p, 1.0 - c.p);
    assert_comparable_double(x, c.expected, marginPoint, excelDiffer);
  }
}

void testModifiedGumbelInverseReference() {
  const double x1 = probabilistic::modifiedGumbelInverse(0.0, 0.0007292, 0.2536, -0.6351, 0.9999, 0.0001);
  assert_comparable_double(x1, 35.2497173680827, marginPoint, excelDiffer);
  const double x2 = probabilistic::modifiedGumbelInverse(0.0, 0.0005896, 0.3107, -1.786, 1.0 - 0.0001, 0.0001);
  assert_comparable_double(x2, static_cast<double>(33.28908157348633f), marginPoint, excelDiffer);
}

// ---- Reference-table tests ----------------------------------------------------------------------

void testExponentialInverseReference() {
  std::vector<std::vector<double>> c;  // u, p, lambda, x
  if (!readReferenceTable("expinvMLTest.dat", 4, 0, c)) return;
  std::vector<double> x(c[0].size());
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = probabilistic::exponentialInverse(c[1][i], c[2][i], 0.0, 1.0 - c[1][i]);
  assert_comparable_double_array(x, c[3], marginGrid, matlabDiffer);
}

void testLognormalInverseReference() {
  std::vector<std::vector<double>> c;  // u, x
  if (!readReferenceTable("logninvMLTest.dat", 2, 0, c)) return;
  std::vector<double> x(c[0].size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = probabilistic::logNormalInverse(c[0][i], 2.0, 1.0, 0.0);
  assert_comparable_double_array(x, c[1], marginGridSingle, matlabDiffer);
}

void testLognormalInverseIIReference() {
  std::vector<std::vector<double>> c;  // u, x
  if (!readReferenceTable("logninvMLTest.dat", 2, 0, c)) return;
  std::vector<double> x(c[0].size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = probabilistic::logNormalInverseII(c[0][i], lognormalMean, lognormalStandardDeviation, 0.0);
  }
  assert_comparable_double_array(x, c[1], marginGridSingle, matlabDiffer);
}

// The Gumbel by location and scale against the table, then by mean and standard deviation
// against the first.
void testGumbelInverseTwoMethods() {
  std::vector<std::vector<double>> c;  // u, p, location, (not used), a, mean, sd, x
  if (!readReferenceTable("gumbelinvMLTest.dat", 8, 0, c)) return;
  const std::size_t n = c[0].size();
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = probabilistic::gumbelInverse(c[0][i], c[2][i], c[4][i], c[1][i], 1.0 - c[1][i]);
  assert_comparable_double_array(x, c[7], marginGrid, matlabDiffer);
  std::vector<double> xII(n);
  for (std::size_t i = 0; i < n; ++i) {
    xII[i] = probabilistic::gumbelInverseII(c[0][i], c[5][i], c[6][i], c[1][i], 1.0 - c[1][i]);
  }
  assert_comparable_double_array(x, xII, marginGrid,
                                 "Quellmark gumbel inverse and alternate gumbel inverse code output differ");
}

void testWeibullInverseReference() {
  std::vector<std::vector<double>> c;  // u, p, scale, shape, x
  if (!readReferenceTable("weibinvMLTest.dat", 5, 0, c)) return;
  std::vector<double> x(c[0].size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = probabilistic::weibullInverse(c[2][i], c[3][i], 0.0, 1.0 - c[1][i]);
  assert_comparable_double_array(x, c[4], marginGrid, matlabDiffer);
}

void testParetoInverseReference() {
  std::vector<std::vector<double>> c;  // u, p, shape 1, shape 2, scale, location, x1, x2
  if (!readReferenceTable("gpinvMLTest.dat", 8, 0, c)) return;
  const std::size_t n = c[0].size();
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = probabilistic::paretoInverse(c[5][i], c[4][i], c[2][i], 1.0 - c[1][i]);
  assert_comparable_double_array(x, c[6], marginGrid, matlabDiffer);
  for (std::size_t i = 0; i < n; ++i) x[i] = probabilistic::paretoInverse(c[5][i], c[4][i], c[3][i], 1.0 - c[1][i]);
  assert_comparable_double_array(x, c[7], marginGrid, matlabDiffer);
}

void testRayleighNInverseReference() {
  std::vector<std::vector<double>> c;  // u, p, sigma, x
  if (!readReferenceTable("raylNinvMLTest.dat", 4, 0, c)) return;
  std::vector<double> x(c[0].size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = probabilistic::rayleighNInverse(c[2][i], 1.0, 1.0 - c[1][i]);
  assert_comparable_double_array(x, c[3], marginGrid, matlabDiffer);
}

// 1000 rows (u, mu, sigma): the lognormal inverse through mean and standard deviation and the
// direct one agree everywhere.
void testLognormalCodeChanges() {
  std::vector<std::vector<double>> c;
  if (!readReferenceTable("longinvTest.dat", 3, 1000, c)) return;
  bool allAgree = true;
  for (std::size_t i = 0; i < c[0].size(); ++i) {
    double xDirect = 0.0;
    bool agree = false;
    compareLognormalRoutes(c[0][i], c[1][i], c[2][i], 0.0, xDirect, agree);
    allAgree = allAgree && agree;
  }
  framework::assert_true(allAgree, "WARNING: changes to logNormalInverse caused changes in the output!");
}

} // namespace

void setProbabilisticTestDataDir(std::string_view folder) {
  settings.probabilisticTestDataDir = platform::padTo(folder, 128);
}

std::string probabilisticTestDataDir() { return platform::trimRight(settings.probabilisticTestDataDir); }

// Steps 1 - 4 of the comparison for one row:
//   1. mean = exp(mu + sigma^2/2), sd = mean sqrt(exp(sigma^2) - 1)
//   2. through mean and sd: d = max(0, mean + shift) - shift, sL = sqrt(ln(1 + (sd/d)^2)),
//      eA = ln d - sL^2/2 + sL u; xA = 1 + shift when eA > 0, else exp(eA) + shift
//   3. direct: eB = sigma u + mu; xB = 1 + shift when eB > 0, else exp(eB) + shift
//   4. agree when xA and xB are equal within a relative 0.001
double compareLognormalRoutes(double u, double mu, double sigma, double shift, double& xDirect, bool& agree) {
  const double mean = std::exp(mu + sigma * sigma / 2.0);
  const double sd = mean * std::sqrt(std::exp(sigma * sigma) - 1.0);
  const double d = std::max(0.0, mean + shift) - shift;
  const double sigmaL = std::sqrt(std::log(1.0 + (sd / d) * (sd / d)));
  const double eA = std::log(d) - sigmaL * sigmaL / 2.0 + sigmaL * u;
  const double xA = eA > 0.0 ? 1.0 + shift : std::exp(eA) + shift;
  const double eB = sigma * u + mu;
  xDirect = eB > 0.0 ? 1.0 + shift : std::exp(eB) + shift;
  agree = utilities::equalRealsRelative(xA, xDirect, 0.001);
  return xA;
}

// ---- Registration -------------------------------------------------------------------------------

void allUniformInverseTests() {
  framework::run_test(testUniformInverseProbabilityOne, "InverseUniform: Test for non-exceedance probability equal to one", 1);
  framework::run_test(testUniformInverseProbabilityZero, "InverseUniform: Test for non-exceedance probability equal to zero", 1);
  framework::run_test(testUniformInverseProbabilityHalf,
           "InverseUniform: Test for non-exceedance probability equal to one-half", 1);
}
void allExponentialInverseTests() {
  framework::run_test(testExponentialInverseProbabilityZero,
           "InverseExponential: Test for non-exceedance probability equal to zero", 1);
  framework::run_test(testExponentialInverseReference,
           "InverseExponential: Compare Quellmark output and Matlab output for u = -8:8", 1);
}
void allLognormalCodeChangeTests() {
  framework::run_test(testLognormalCodeChanges, "Changes to lognormal code: Test for differences with original code", 1);
}
void allLognormalInverseTests() {
  framework::run_test(testLognormalInverseMedian, "InverseLognormal: Test for non-exceedance probability equal to one-half", 1);
  framework::run_test(testLognormalInverseReference,
           "InverseLognormal: Compare Quellmark output and Matlab output for u = -8:8", 1);
}
void allLognormalInverseIITests() {
  framework::run_test(testLognormalInverseIIMedian,
           "InverseLognormal: Test for non-exceedance probability equal to one-half", 1);
  framework::run_test(testLognormalInverseIIReference,
           "InverseLognormal: Compare Quellmark output and Matlab output for u = -8:8", 1);
  framework::run_test(testLognormalIIUFromX, "InverseLogNomalTypeII test", 1);
}
void allGumbelInverseTests() {
  framework::run_test(testGumbelInverseLocation, "Inverse Gumbel: Test for non-exceedance probability equal to 1/exp(1)", 1);
  framework::run_test(testGumbelInverseTwoMethods,
           "Inverse Gumbel (two methods): (1) Compare Quellmark routine with Matlab for u = -8:8 (2) compare "
           "alternate quellmark routine with principal routine",
           1);
  framework::run_test(testGumbelInverseFinite, "Inverse Gumbel: is infinity avoided?", 1);
}
void allWeibullInverseTests() {
  framework::run_test(testWeibullInverseReference, "Inverse Weibull: Compare Quellmark output and Matlab output for u = -8:8", 1);
}
void allParetoInverseTests() {
  framework::run_test(testParetoInverseReference,
           "Inverse Generalized Pareto Distribution: Compare Quellmark and Matlab output", 1);
}
void allTriangularInverseTests() {
  framework::run_test(testTriangularInverseProbabilityZero, "Triangular inverse test: Test for probability equal to zero", 1);
  framework::run_test(testTriangularInverseProbabilityOne, "Triangular inverse test: Test for probability equal to one", 1);
  framework::run_test(testTriangularInverseContinuity, "Triangular inverse test: Test for continuity around x = b", 1);
}
void allConditionalWeibullInverseTests() {
  framework::run_test(testConditionalWeibullInverseReference,
           "Inverse conditional Weibull: Compare Quellmark output and excel output for Hoek van Holland", 1);
}
void allModifiedGumbelInverseTests() {
  framework::run_test(testModifiedGumbelInverseReference, "Inverse modified Gumbel: Compare Quellmark output and excel output", 1);
}
void allRayleighNInverseTests() {
  framework::run_test(testRayleighNInverseReference,
           "RayleighNInverse: Compare Quellmark output and Matlab output for N = 1 and u = -8:8", 1);
}

void allInverseDistributionTests() {
  allUniformInverseTests();              // 1 - 3
  allExponentialInverseTests();          // 4 - 5
  allLognormalCodeChangeTests();  // 6
  allLognormalInverseTests();            // 7 - 8
  allLognormalInverseIITests();          // 9 - 11
  allGumbelInverseTests();               // 12 - 14
  allWeibullInverseTests();              // 15
  allParetoInverseTests();               // 16
  allTriangularInverseTests();           // 17 - 19
  allConditionalWeibullInverseTests();   // 20
  allModifiedGumbelInverseTests();       // 21
  allRayleighNInverseTests();            // 22
}


} // namespace suites_probabilistic
