#include "io/inputPreparation.h"

#include "feedback/feedback.h"
#include "io/inputChecks.h"
#include "io/readAllData.h"
#include "native/io/nativeIoLibrary.h"
#include "platform/textFormat.h"

#include <limits>

namespace io {

namespace {

constexpr int uncertaintyVariableType = 9;
constexpr int firstModelUncertaintyId = 200;  // ids below it are statistical uncertainties

// Profile strength variables.
constexpr int crestHeightVariable = 1;
constexpr int shoulderHeightVariable = 2;
constexpr int shoulderWidthVariable = 3;
constexpr int toeHeightVariable = 4;
constexpr int upperSlopeVariable = 5;
constexpr int lowerSlopeVariable = 6;

// The profile points as the messages name them: the records of input table 12 and the value of
// their field.
std::string profileRecords(int first, int second, const char* field, double value) {
  return ": input table " + std::to_string(NATIVEIO_TABLE_PROFILE_POINTS) + ", records " + std::to_string(first) +
         " and " + std::to_string(second) + ", " + field + " = " + platform::shortestReal(value);
}

// The slope of the segment from P(j-1) to P(j); false, after the fatal error, when both points
// have the same x.
bool segmentSlope(const platform::Array<profilePoint>& p, int j, double& slope) {
  if (p(j).x == p(j - 1).x) {
    feedback::fatalErrorTxt("Two points with the same x-coordinates in profile - incorrect profile" +
                            profileRecords(j - 1, j, "x", p(j).x));
    return false;
  }
  slope = (p(j).z - p(j - 1).z) / (p(j).x - p(j - 1).x);
  return true;
}

// Steps 1 to 5 of the profile check; false when a fatal error ended it.
bool deriveProfileValues(allData& data) {
  const platform::Array<profilePoint>& p = data.profilePoints;
  const int n = static_cast<int>(p.size());
  if (n == 0) {
    feedback::fatalErrorTxt("No coordinates given for the profile");
    return false;
  }
  if (n == 1) {
    feedback::fatalErrorTxt("Too few coordinates given for the profile");
    return false;
  }
  feedback::progressReportInt(feedback::verboseDetailed, "Number of coordinates in the profile:", n);

  data.toeHeight = p(1).z;
  data.crestHeight = std::numeric_limits<double>::lowest();
  int crest = 0;
  for (int j = 1; j <= n; ++j) {
    if (p(j).z > data.crestHeight) {
      data.crestHeight = p(j).z;
      crest = j;
    }
  }
  if (crest < 2) {
    feedback::fatalErrorTxt("First point in profile is highest - incorrect profile: input table " +
                            std::to_string(NATIVEIO_TABLE_PROFILE_POINTS) + ", record 1, z = " +
                            platform::shortestReal(p(1).z) + ", which no later point exceeds");
    return false;
  }

  // The upper slope: downwards from the crest to the first segment that is steep enough.
  data.crestShoulderDifference = 0.0;
  int i = crest;
  for (;;) {
    double slope = 0.0;
    if (!segmentSlope(p, i, slope)) return false;
    data.upperSlope = slope;
    data.upperSlopeRoughness = p(i).roughness;
    if (slope >= steepSlope) break;
    if (i <= 2) {
      feedback::fatalErrorTxt("No section found with steep enough slope in profile - incorrect profile");
      return false;
    }
    data.crestShoulderDifference = data.crestHeight - p(i - 1).z;
    --i;
  }

  // The lower slope and the shoulder below the foot k of the upper slope.
  const int k = i - 1;
  data.shoulderWidth = 0.0;
  if (k == 1) {
    data.lowerSlope = data.upperSlope;
    data.shoulderHeight = data.toeHeight;
    return true;
  }
  double below = 0.0;
  if (!segmentSlope(p, k, below)) return false;
  if (below > steepSlope) {
    data.lowerSlope = below;
    data.shoulderHeight = p(k).z;
  } else if (k == 2) {
    data.lowerSlope = data.upperSlope;
    data.shoulderHeight = p(k).z;
  } else {
    data.shoulderHeight = (p(k).z + p(k - 1).z) / 2.0;
    data.shoulderWidth = p(k).x - p(k - 1).x;
    double lower = 0.0;
    if (!segmentSlope(p, k - 1, lower)) return false;
    data.lowerSlope = lower;
  }
  return true;
}

void setProfileVariable(allData& data, int id, double value) {
  if (id > data.variableData.upper()) return;
  data.variableData(id).deterministicValue = value;
  data.variableData(id).parameter1 = value;
}

} // namespace

bool readAndPrepareInputData(allData& data) {
  int status = 0;
  readAllDataD(data, status);
  applyUncertaintyOption(data);
  const bool profileValuesTaken = !data.profilePoints.empty() && checkProfile(data);
  // A profile that the check refused (its fatal error has said why) is refused input like any other:
  // when the fatal error returns, nothing is computed from it or written.
  if (!data.profilePoints.empty() && !profileValuesTaken) data.inputRefused = true;
  // A reading that was refused leaves records half filled: their distributions are not checked.
  if (!data.inputRefused) checkDistributionsInUse(data, profileValuesTaken);
  if (!data.inputRefused) checkComputationWork(data);
  return !data.inputRefused;
}

bool checkProfile(allData& data) {
  if (!deriveProfileValues(data)) return false;
  copyProfileValuesToVariables(data);
  return true;
}

void copyProfileValuesToVariables(allData& data) {
  setProfileVariable(data, toeHeightVariable, data.toeHeight);
  if (crestHeightVariable > data.variableData.upper() || !data.variableData(crestHeightVariable).isFromDatabase) {
    setProfileVariable(data, crestHeightVariable, data.crestHeight);
  }
  setProfileVariable(data, upperSlopeVariable, data.upperSlope);
  setProfileVariable(data, lowerSlopeVariable, data.lowerSlope);
  setProfileVariable(data, shoulderHeightVariable, data.shoulderHeight);
  setProfileVariable(data, shoulderWidthVariable, data.shoulderWidth);
}

void applyUncertaintyOption(allData& data) {
  for (int id = data.loadVariables.lower(); id <= data.loadVariables.upper(); ++id) {
    variable& v = data.loadVariables(id);
    if (v.loadVariableType != uncertaintyVariableType || !v.isStochast) continue;
    switch (data.uncertaintyOption) {
    case 0:
      v.isStochast = false;
      break;
    case 1:
      break;
    case 2:
      v.isStochast = id >= firstModelUncertaintyId;
      break;
    case 3:
      v.isStochast = id < firstModelUncertaintyId;
      break;
    default:
      feedback::fatalErrorTxt("Unknown option for uncertainties");
      break;
    }
  }
}

} // namespace io
