// Tests of the roller model of the foreshore wave-model library "DynamicLib-Vandek.dll", through
// the kernel's call of it: waves at the seaward end of a foreshore (Hm0, Tp, water level, wave
// direction), the dike normal, an optional dam and the foreshore points go in; Hm0, Tp and the
// refracted wave angle at the toe of the dike come out and are compared with the values of the
// library for these inputs, or, in the file test, with a reference table per case.
//
// Many inputs are single-precision decimals held in 8-byte reals (0.3 is 0.30000001192092896);
// the expected values, compared with a relative margin of 1e-10, hold for exactly those inputs.

#include "verification/core/rollerModelTests.h"

#include "feedback/feedback.h"
#include "hydraulics/rollerModel.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "platform/indexedArray.h"
#include "platform/paths.h"
#include "platform/textFormat.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace suites_core {

namespace {

// A 4-byte decimal held in an 8-byte real: single(0.3f) is 0.30000001192092896.
constexpr double single(float value) { return value; }

constexpr double missingValue = hydraulics::rollerModelMissingValue;  // -999.99: no value computed
constexpr double notCompared = -999.0;  // an expected value of the result files that is not compared
constexpr double rollerMargin = 1.0e-10;
constexpr std::size_t rollerFileNameLength = 64;

// Module state.
struct RollerState {
  std::string physicsTestDataDir = platform::padTo("..\\physics\\Testdata", 128);
  // Profile number of file case 1 to 6; -1 skips the case.
  platform::Array<int> caseProfiles{5216, 5091, 5091, 1172, -1, 1003};
  // The three case files in use, 64 characters each.
  std::string hydraulicFile;
  std::string profileFile;
  std::string resultFile;
  // Inputs and outputs of the running test, one value per time step.
  std::vector<double> hm0, tp, level, direction;
  std::vector<double> hm0Toe, tpToe, angleToe;
  std::string message;
};
RollerState rollerState;

struct Foreshore {
  std::vector<double> x;
  std::vector<double> z;
};
const Foreshore F5{{0.0, 12.0, 13.0, single(16.38f), single(110.38f)},
                  {single(-1.7f), -1.0, -0.5, single(-0.3f), single(-0.02f)}};
const Foreshore F2{{0.0, 12.0}, {single(-1.7f), -1.0}};
const Foreshore F1{{0.0}, {single(-1.7f)}};
const Foreshore Fdeep{{0.0, 4.0, 8.0}, {single(-13.88f), single(-13.917f), single(-14.134f)}};
const Foreshore Fcomplex{{17.873, 24.765, 30.404, 34.79, 41.682, 49.201, 55.154, 60.166, 67.0},
                         {7.264, 7.149, 7.101, 7.006, 7.006, 7.006, 7.197, 7.292, 7.13}};
const Foreshore Fflat{{0.0, 50.0}, {0.0, 0.0}};
const Foreshore noPoints{};

constexpr double defaultNormal = 270.0;

// The waves of one time step; the defaults are those of most checks.
void setOneStep(double hm0 = single(0.3f), double tp = 5.0, double level = single(0.15f), double direction = 222.0) {
  rollerState.hm0 = {hm0};
  rollerState.tp = {tp};
  rollerState.level = {level};
  rollerState.direction = {direction};
}

// The three time steps of the time-series checks.
void setTimeSeries(std::vector<double> directions) {
  rollerState.hm0 = {single(0.1f), single(0.3f), single(0.15f)};
  rollerState.tp = {5.0, 0.5, 1.0};
  rollerState.level = {0.25, single(0.1f), single(0.05f)};
  rollerState.direction = std::move(directions);
}

// The roller model on the module's inputs with the given grid and log settings; the outputs go to
// the module's output arrays, one per time step.
int callModel(int damType, double damHeight, double dikeNormal, const Foreshore& foreshore, double gridSetting1,
              double gridSetting2, int logFlag, std::string_view logFileName) {
  const std::size_t n = rollerState.hm0.size();
  rollerState.hm0Toe.assign(n, 0.0);
  rollerState.tpToe.assign(n, 0.0);
  rollerState.angleToe.assign(n, 0.0);
  return hydraulics::callRollerModel(damType, damHeight, 1.0, 0.015, missingValue, static_cast<int>(n), rollerState.hm0,
                                     rollerState.tp, rollerState.level, rollerState.direction, dikeNormal,
                                     static_cast<int>(foreshore.x.size()), foreshore.x, gridSetting1, foreshore.z,
                                     gridSetting2, logFlag, logFileName, rollerState.hm0Toe, rollerState.tpToe,
                                     rollerState.angleToe, rollerState.message);
}

// The module's common call: both grid settings 0.5, no log ("foreland.log").
int runRollerModel(int damType, double damHeight, double dikeNormal, const Foreshore& foreshore) {
  return callModel(damType, damHeight, dikeNormal, foreshore, 0.5, 0.5, 0, "foreland.log");
}

struct Expected {
  double hm0;
  double tp;
  double angle;
};
struct ValueMessages {
  std::string hm0;
  std::string tp;
  std::string angle;
};

// The messages of the value checks of one label.
ValueMessages pattern(std::string_view label) {
  const std::string head = "IRollerModels test " + std::string(label);
  return {head + ", checking Hm0 at toe of dike", head + ", checking Tp at toe of dike",
          head + ", checking Refracted angle at toe of dike"};
}
std::string codeMessage(std::string_view label) { return "IRollerModels integration test " + std::string(label); }

// Hm0, Tp and refracted angle at the toe of time step i (from 0), in that order.
void checkStep(std::size_t i, const Expected& expected, const ValueMessages& messages,
               double stepMargin = rollerMargin) {
  framework::assert_comparable_double(rollerState.hm0Toe[i], expected.hm0, stepMargin, messages.hm0);
  framework::assert_comparable_double(rollerState.tpToe[i], expected.tp, stepMargin, messages.tp);
  framework::assert_comparable_double(rollerState.angleToe[i], expected.angle, stepMargin, messages.angle);
}

// One call of one time step with the default waves, expected code 0 and the given values.
void checkSingle(std::string_view label, int damType, double damHeight, double dikeNormal, const Foreshore& foreshore,
                 const Expected& expected, const ValueMessages& messages, std::string_view message = {}) {
  const int code = runRollerModel(damType, damHeight, dikeNormal, foreshore);
  framework::assert_equal_integer(code, 0, message.empty() ? codeMessage(label) : std::string(message));
  checkStep(0, expected, messages);
}

// ---- The tests ---------------------------------------------------------------------------------

// Foreshore F5 behind no dam, then each dam type above and below the water level: a dam well below
// the water (1i, 1j) leaves the waves as without a dam.
void testRollerModelDamTypes() {
  struct DamCase {
    const char* label;
    int damType;
    double damHeight;
    double hm0;
    ValueMessages messages;
  };
  const DamCase cases[] = {
      {"1a", 0, 0.0, 0.0447069315642161,
       {"IRollerModels test 1a, checking Hm0 at toe of dike ", pattern("1a").tp, pattern("1a").angle}},
      {"1e", 1, single(0.15f), 0.0445805163853765, pattern("1e")},
      {"1f", 2, single(0.15f), 0.0446511776532726, pattern("1f")},
      {"1g", 3, single(0.15f), 0.0446505623914369, pattern("1g")},
      {"1h", 1, single(-0.15f), 0.0446914218142825,
       {"IRollerModels test 1h, DamType 1, DamHeight=-0.15, checking Hm0 at toe of dike",
        "IRollerModels test 1h, DamType 1h, DamHeight=-0.15, checking Tp at toe of dike",
        "IRollerModels test 1h, DamType 1, DamHeight=-0.15,checking Refracted angle at toe of dike"}},
      {"1i", 2, single(-1.15f), 0.0447069315642161,
       {"IRollerModels test 1i, DamType 2, DamHeight=-1.15,checking Hm0 at toe of dike",
        "IRollerModels test 1i, DamType 2, DamHeight=-1.15, checking Tp at toe of dike",
        "IRollerModels test 1i, DamType 2, DamHeight=-1.15, checking Refracted angle at toe of dike"}},
      {"1j", 3, single(-1.15f), 0.0447069315642161,
       {"IRollerModels test 1j, DamType 3, DamHeight=-1.15, checking Hm0 at toe of dike",
        "IRollerModels test 1j, DamType 3, DamHeight=-1.15, checking Tp at toe of dike",
        "IRollerModels test 1j, DamType 3, DamHeight=-1.15, checking Refracted angle at toe of dike"}},
  };
  for (const DamCase& c : cases) {
    setOneStep();
    checkSingle(c.label, c.damType, c.damHeight, defaultNormal, F5, {c.hm0, 5.0, 256.288755844055}, c.messages);
  }
}

// Foreshore F5 with the first grid setting varied and the second 1e-8 (4 bytes); a log switch of 0
// with the name "log".
void testRollerModelGridStep() {
  struct GridCase {
    const char* label;
    double gridSetting1;
    double hm0;
    double angle;
  };
  const GridCase cases[] = {
      {"1b", 0.5, 0.0447069315642161, 256.288755844055},
      {"1c", single(0.01f), 0.0448983116708614, 256.349231465586},
      {"1d", 10.0, 0.0, 256.349231465586},
  };
  for (const GridCase& c : cases) {
    setOneStep();
    const int code = callModel(0, 0.0, defaultNormal, F5, c.gridSetting1, single(1e-8f), 0, "log");
    // Check 1b shows the model's whole message, all 1000 characters of it.
    const std::string message = std::string_view(c.label) == "1b"
                                    ? "IRollerModels integration test 1b: " +
                                          platform::padTo(rollerState.message, hydraulics::rollerModelMessageLength)
                                    : codeMessage(c.label);
    framework::assert_equal_integer(code, 0, message);
    checkStep(0, {c.hm0, 5.0, c.angle}, pattern(c.label));
  }
}

void testRollerModelRefraction() {
  setOneStep();
  ValueMessages messages = pattern("2");
  messages.tp = "IRollerModels test 2,, checking Tp at toe of dike";
  checkSingle("2", 0, 0.0, defaultNormal, F2, {0.322324891214261, 5.0, 233.304584210629}, messages);
}

// A dam 3.0 high stops the waves of 0.3 at a water level of 0.15.
void testRollerModelHighDam() {
  setOneStep();
  checkSingle("3", 2, 3.0, defaultNormal, F1, {0.0, 5.0, 222.0}, pattern("3"));
}

// No foreshore points at all: the library refuses with its grid-size message.
void testRollerModelNoGrid() {
  setTimeSeries({222.0, 100.0, 300.0});
  const int code = runRollerModel(0, 0.0, defaultNormal, noPoints);
  framework::assert_equal_integer(code, -1, codeMessage("4"));
  framework::assert_true(rollerState.message.find("The size of the grid array equals 0. Must be at least 1") !=
                             std::string::npos,
                         "returns a message");
}

// Three time steps over foreshore F2; the waves of step 2 come from behind the dike (100 degrees
// against a normal of 270) and do not reach it.
void testRollerModelTimeSeries() {
  setTimeSeries({222.0, 100.0, 300.0});
  const int code = runRollerModel(0, 0.0, defaultNormal, F2);
  framework::assert_equal_integer(code, 0, codeMessage("5a"));
  const std::string step2 = "IRollerModels test 5b, incoming wave angle 100 and dikenormal 270";
  checkStep(0, {0.108011812013193, 5.0, 232.637813865274}, pattern("5a"));
  checkStep(1, {0.0, 0.5, 100.0},
            {step2 + ", checking Hm0 at toe of dike", step2 + ", checking Tp at toe of dike",
             step2 + ", checking Refracted angle at toe of dike"});
  checkStep(2, {0.149763756477733, 1.0, 299.985968423727}, pattern("5c"));
}

// A foreshore of one point and no dam leaves every time step as it came.
void testRollerModelTimeSeriesNoForeshore() {
  setTimeSeries({222.0, 240.0, 300.0});
  const int code = runRollerModel(0, 0.0, defaultNormal, F1);
  framework::assert_equal_integer(code, 0, codeMessage("6a"));
  const char* labels[] = {"6a", "6b", "6c"};
  for (std::size_t i = 0; i < rollerState.hm0.size(); ++i) {
    checkStep(i, {rollerState.hm0[i], rollerState.tp[i], rollerState.direction[i]}, pattern(labels[i]));
  }
}

void testRollerModelLowDam() {
  setOneStep();
  checkSingle("7", 2, 0.5, defaultNormal, F1, {0.01595510847619206, 5.0, 222.0}, pattern("7"));
}

void testRollerModelSecondQuadrant() {
  setOneStep(single(0.3f), 5.0, single(0.15f), 119.0);
  checkSingle("8", 0, 0.0, 126.0, F2, {0.322324891214261, 5.0, 120.376283285418}, pattern("8"));
}

// Deep water over a short foreshore: the library must find a grid step for it.
void testRollerModelDxFormula() {
  setOneStep(single(0.3f), 5.0, 14.5);
  checkSingle("9", 2, 3.0, defaultNormal, Fdeep, {0.300018103040639, 5.0, 221.99892824975}, pattern("9"),
              "IRollerModels test 9: can dx be calculated?");
}

// The file cases of the physics test-data folder: a case runs only when its three files exist.
void testRollerModelPrflFiles() {
  const std::string folder = platform::trimRight(rollerState.physicsTestDataDir);
  for (std::ptrdiff_t k = 1; k <= rollerState.caseProfiles.size(); ++k) {
    const int profile = rollerState.caseProfiles(k);
    if (profile < 0) continue;
    const std::string caseFolder = folder + "\\Case" + platform::formatI(k, 1);
    rollerState.hydraulicFile = platform::padTo(caseFolder + "\\Hydro.txt", rollerFileNameLength);
    rollerState.profileFile = platform::padTo(caseFolder + "\\Profiel_" + platform::formatI(profile, 4) + ".prfl",
                                              rollerFileNameLength);
    rollerState.resultFile =
        platform::padTo(caseFolder + "\\uit_Case" + platform::formatI(k, 1) + ".txt", rollerFileNameLength);
    const struct {
      const char* label;
      const std::string& name;
    } files[] = {{"hydrofile: ", rollerState.hydraulicFile},
                 {"prflfile: ", rollerState.profileFile},
                 {"resultfile: ", rollerState.resultFile}};
    bool allExist = true;
    for (const auto& file : files) {
      const std::string name = platform::trimRight(file.name);
      const bool exists = platform::fileExists(name);
      framework::assert_true(exists, file.label + name + " exists");
      allExist = allExist && exists;
    }
    if (allExist) runRollerModelCase(rollerState.hydraulicFile, rollerState.profileFile, rollerState.resultFile);
  }
}

// A foreshore of a dike on a high bank, in deep water, with the waves at an angle.
void complexForeshoreTest() {
  setOneStep(0.4, 2.3, 10.0, 145.0);
  const int code = callModel(0, 0.0, 225.0, Fcomplex, 0.5, 0.5, 1, "log");
  framework::assert_equal_integer(code, 0, "complexForeshoreTest failed");
  checkStep(0, {0.4009578815, 2.3, 143.309826125825},
            {"ComplexForeshoreTest, checking Hm0 at toe of dike", "complexForeshoreTest, checking Tp at toe of dike",
             "complexForeshoreTest, checking Refracted angle at toe of dike"});
}

// Waves along the dike (90 degrees from its normal) still reach it; one degree further they come
// from behind it and do not.
void foreshoreWaveDirectionTest() {
  const ValueMessages messages{"foreshoreWaveDirectionTest, checking Hm0 at toe of dike",
                               "foreshoreWaveDirectionTest, checking Tp at toe of dike",
                               "foreshoreWaveDirectionTest, checking Refracted angle at toe of dike"};
  const Expected expected[] = {{1.183006, 6.0, 90.0}, {0.0, 6.0, 91.0}};
  for (const Expected& e : expected) {
    setOneStep(2.0, 6.0, 2.5, e.angle);
    const int code = callModel(0, 0.0, 0.0, Fflat, 0.5, 0.5, 1, "log");
    framework::assert_equal_integer(code, 0, "foreshoreWaveDirectionTest failed");
    checkStep(0, e, messages, 1.0e-6);
  }
}

// ---- File cases ----------------------------------------------------------------------------------

// A record read, the end of the file, a line that does not hold the items asked, or a file that
// cannot be read any further.
enum class Record { read, endOfFile, unreadable, readError };

// Reads the next record of a file in free format into the values, in order. Blank lines are passed
// over, as a free-format read goes on to the next line for the items it still needs.
template <class... Values>
Record readRecord(int unit, Values&... values) {
  std::string line;
  do {
    const int status = platform::readLine(unit, line);
    if (status == platform::ioEndOfFile) return Record::endOfFile;
    if (status != platform::ioOk) return Record::readError;
  } while (platform::trim(line).empty());
  platform::FreeReader reader(line);
  return (reader.read(values) && ...) ? Record::read : Record::unreadable;
}

// Opens a case file that must exist on a free unit; a failure is the fatal error with the
// message and the name.
bool openCaseFile(int& unit, const std::string& name, std::string_view failure) {
  utilities::getFreeLuNumber(unit);
  if (platform::openUnit(unit, name, platform::FileMode::Read) == platform::ioOk) return true;
  feedback::fatalErrorTxt(std::string(failure) + name);
  return false;
}

// The dam, dike normal and foreshore of a profile file.
struct CaseProfile {
  int damType = 0;
  double damHeight = 0.0;
  double dikeNormal = 0.0;
  Foreshore foreshore;
};

// Reads the profile file: five records of a one-word label and a value (dam type, dam height, dike
// normal, a real not used, the point count m), a record of three reals not used, then m records
// of x, bottom level and a real not used. False after a failed assertion for a record that is
// missing or does not read, or the fatal error for point arrays that cannot be allocated.
bool readCaseProfile(int unit, const std::string& name, CaseProfile& profile) {
  std::string label;
  double unused = 0.0;
  double unused2 = 0.0;
  double unused3 = 0.0;
  int m = 0;
  bool ok = readRecord(unit, label, profile.damType) == Record::read &&
            readRecord(unit, label, profile.damHeight) == Record::read &&
            readRecord(unit, label, profile.dikeNormal) == Record::read &&
            readRecord(unit, label, unused) == Record::read && readRecord(unit, label, m) == Record::read &&
            m >= 0 && readRecord(unit, unused, unused2, unused3) == Record::read;
  if (ok) {
    std::unique_ptr<double[]> x(new (std::nothrow) double[static_cast<std::size_t>(m)]);
    std::unique_ptr<double[]> z(new (std::nothrow) double[static_cast<std::size_t>(m)]);
    if (!x || !z) {
      feedback::fatalErrorTxt("allocate failed in vintretest with size: " + std::to_string(2LL * m));
      return false;
    }
    for (int i = 0; i < m && ok; ++i) ok = readRecord(unit, x[i], z[i], unused) == Record::read;
    profile.foreshore.x.assign(x.get(), x.get() + m);
    profile.foreshore.z.assign(z.get(), z.get() + m);
  }
  if (!ok) framework::assert_true(false, "prflfile: " + name + " holds a record that cannot be read");
  return ok;
}

// The comparisons of one time step with its result record (expected Hm0, Tp and angle). A value
// the model did not compute, or an expected value marked as not compared, is passed over, and so
// is a zero Hm0; Hm0 has the wider margin.
void compareWithResult(double expectedHm0, double expectedTp, double expectedAngle) {
  if (rollerState.angleToe[0] != missingValue && expectedAngle != notCompared) {
    framework::assert_comparable_double(rollerState.angleToe[0], expectedAngle, 0.1, "RefractedWaveAngle");
  }
  // Tp is compared under the same rule as the angle, applied to the values of Tp.
  if (rollerState.tpToe[0] != missingValue && expectedTp != notCompared) {
    framework::assert_comparable_double(rollerState.tpToe[0], expectedTp, 0.1, "Tp");
  }
  if (rollerState.hm0Toe[0] != missingValue && rollerState.hm0Toe[0] != 0.0 && expectedHm0 != notCompared &&
      expectedHm0 != 0.0) {
    framework::assert_comparable_double(rollerState.hm0Toe[0], expectedHm0, 1.0, "Hm0");
  }
}

void runCaseSteps(const CaseProfile& profile, int hydraulicUnit, const std::string& hydraulicName, int resultUnit,
                  const std::string& resultName) {
  for (;;) {
    int integers[6];
    double level = 0.0, hm0 = 0.0, tp = 0.0, direction = 0.0;
    const Record hydraulic = readRecord(hydraulicUnit, integers[0], integers[1], integers[2], integers[3],
                                        integers[4], integers[5], level, hm0, tp, direction);
    if (hydraulic == Record::endOfFile) break;
    if (hydraulic == Record::readError) {
      framework::assert_true(false, "hydrofile: " + hydraulicName + " cannot be read to its end");
      break;
    }
    double result[11] = {};
    const Record expected = readRecord(resultUnit, result[0], result[1], result[2], result[3], result[4], result[5],
                                       result[6], result[7], result[8], result[9], result[10]);
    // A record that does not read is reported, and its result record passed over with it, so that
    // the two files stay in step; no step runs on the values of the record before it.
    if (hydraulic == Record::unreadable) {
      framework::assert_true(false, "hydrofile: " + hydraulicName + " holds a record that cannot be read");
      continue;
    }
    setOneStep(hm0, tp, level, direction);
    const int code = runRollerModel(profile.damType, profile.damHeight, profile.dikeNormal, profile.foreshore);
    framework::assert_equal_integer(code, 0, "error message foreland code: " + rollerState.message);
    if (expected != Record::read) {
      framework::assert_true(false, "resultfile: " + resultName + " holds no readable record for this time step");
      continue;
    }
    compareWithResult(result[7], result[8], result[10]);
  }
}

} // namespace

void setPhysicsTestDataDir(std::string_view folder) { rollerState.physicsTestDataDir = platform::padTo(folder, 128); }

void runRollerModelCase(std::string_view hydraulicFile, std::string_view profileFile, std::string_view resultFile) {
  const std::string hydraulicName = platform::trimRight(hydraulicFile);
  const std::string profileName = platform::trimRight(profileFile);
  const std::string resultName = platform::trimRight(resultFile);

  int unit = utilities::noFreeUnit;
  if (!openCaseFile(unit, profileName, "Could not open prfl file - ")) return;
  CaseProfile profile;
  const bool profileRead = readCaseProfile(unit, profileName, profile);
  platform::closeUnit(unit);
  if (!profileRead) return;

  if (!openCaseFile(unit, hydraulicName, "Could not open hydrofile - ")) return;
  int resultUnit = utilities::noFreeUnit;
  if (!openCaseFile(resultUnit, resultName, "Could not open result file - ")) {
    platform::closeUnit(unit);
    return;
  }
  std::string header;
  for (int i = 0; i < 3; ++i) platform::readLine(resultUnit, header);

  runCaseSteps(profile, unit, hydraulicName, resultUnit, resultName);
  platform::closeUnit(unit);
  platform::closeUnit(resultUnit);
}

void allRollerModelTests() {
  using framework::run_test;
  run_test(testRollerModelDamTypes, "Test IRollerModel, test 1a, foreshore and all dam types", 1);
  run_test(testRollerModelGridStep, "Test IRollerModel, test 1b, foreshore and all dam types", 1);
  run_test(testRollerModelRefraction, "Test IRollerModel, test 2, foreshore and no dam and refracted angle", 1);
  run_test(testRollerModelHighDam, "Test IRollerModel, test 3, no foreshore and dam type 2, height=3.0", 1);
  run_test(testRollerModelNoGrid, "Test IRollerModel, test 4, no grid and depth specified", 1);
  run_test(testRollerModelTimeSeries, "Test IRollerModel, test 5, foreshore and no dam and time serie", 1);
  run_test(testRollerModelTimeSeriesNoForeshore, "Test IRollerModel, test 6, no foreshore and no dam and time serie",
           1);
  run_test(testRollerModelLowDam, "Test IRollerModel, test 7, no foreshore and dam type 2, height=0.5", 1);
  run_test(testRollerModelSecondQuadrant,
           "Test IRollerModel, test 8, foreshore and no dam, dikenormal second quadrant", 1);
  run_test(testRollerModelDxFormula, "Test IRollerModel, test 9, dx formula", 1);
  run_test(testRollerModelPrflFiles, "Test IRollerModel, test 10, prfl files", 1);
  run_test(complexForeshoreTest, "Test the Vandek-module with a complex foreshore", 1);
  run_test(foreshoreWaveDirectionTest, "Test with the Vandek-module variation of the wave direction", 1);
}

} // namespace suites_core
