/*
 * Carries the waves over the dam and foreland by one of two routes, chosen by the model code in
 * applyForelandModel. The roller route hands dam and foreland points together to an external
 * library and takes over its results only after success. The other route applies the dam
 * transmission first and then, for the energy-decay model, runs WNDSETUP on the waves the dam has
 * left. Both routes change the caller's values in place, so an early return leaves them as they
 * were at that point.
 */
#include "hydraulics/foreland.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "feedback/feedback.h"
#include "hydraulics/breakwater.h"
#include "hydraulics/rollerModel.h"
#include "hydraulics/vavivModel.h"
#include "hydraulics/workArray.h"
#include "utilities/angleUtilities.h"

namespace hydraulics {

namespace {

using PointArray = workArray<double, vavivStackPoints>;

// False after the fatal error when the coordinate arrays could not be allocated.
bool coordinatesAllocated(const PointArray& x, const PointArray& z) {
  if (x.allocated() && z.allocated()) return true;
  feedback::fatalErrorInt("Allocation error foreland coordinates, size = ", static_cast<int>(x.size()));
  return false;
}

// The first n points of the foreland into x and z.
void copyPoints(const io::forelandData& foreland, std::size_t n, PointArray& x, PointArray& z) {
  for (std::size_t i = 0; i < n; ++i) {
    // The offset is added to the array's own lower bound, so the copy starts at the first point
    // whatever index the array begins with.
    const io::forelandPoint& point = foreland.points(foreland.points.lower() + static_cast<std::ptrdiff_t>(i));
    x[i] = point.x;
    z[i] = point.z;
  }
}

// A direction reduced into [0, 360] by one turn at most.
double oneTurnIntoCircle(double direction) {
  // Both 0 and 360 pass unchanged; 370 becomes 10 and -10 becomes 350.
  if (direction < 0.0) return direction + 360.0;
  if (direction > 360.0) return direction - 360.0;
  return direction;
}

// The angle between two directions; a direction outside [0, 360] is the fatal error with the
// message of the angle routine (the angle is then not a number).
double angleToNormal(double dikeNormal, double direction) {
  int errorFlag = 0;
  std::string message;
  const double angle = utilities::angleBetween2Directions(dikeNormal, direction, errorFlag, message);
  if (errorFlag != 0) feedback::fatalErrorTxt(message);
  return angle;
}

// True when `direction` lies clockwise of `normal` along the shorter arc (or on it).
bool clockwiseOf(double normal, double direction) {
  // Adding 720 keeps the dividend positive for two directions within the circle, since fmod keeps
  // the sign of its dividend. Normal 350 and direction 10 give 380, so a turn of 20: clockwise.
  // Swapped, they give 1060 and a turn of 340: not clockwise.
  const double turn = std::fmod(direction - normal + 720.0, 360.0);
  return turn <= 180.0;
}

void rollerModelForeland(double& waterLevel, double& waveHeight, double& waveDirection, double& wavePeriod,
                         const io::forelandData& foreland, std::size_t nrPoints, const io::damData& dam,
                         double dikeNormal) {
  if (nrPoints == 0 && dam.damType == damTypeNone) return;
  // The library call needs at least one point, also when there is only a dam.
  const std::size_t n = std::max<std::size_t>(1, nrPoints);
  PointArray x(n), z(n);
  if (!coordinatesAllocated(x, z)) return;
  if (nrPoints == 0) {
    x[0] = 0.0;  // the dam alone, at a single point
    z[0] = 0.0;
  } else {
    copyPoints(foreland, n, x, z);
  }

  // The library works on arrays of wave conditions; here each holds one. Separate output arrays
  // keep the caller's values intact if the call fails.
  const double hm0[1] = {waveHeight}, tp[1] = {wavePeriod}, level[1] = {waterLevel}, direction[1] = {waveDirection};
  double hm0Toe[1], tpToe[1], angleToe[1];
  std::string message;
  const auto call = [&](int logSwitch, const char* logFileName) {
    return callRollerModel(dam.damType, dam.damHeight, 1.0, 0.015, rollerModelMissingValue, 1, hm0, tp, level,
                           direction, dikeNormal, static_cast<int>(n), x.span(), 0.5, z.span(), 0.5, logSwitch,
                           logFileName, hm0Toe, tpToe, angleToe, message);
  };
  if (call(0, " ") != 0) {
    // The message must be reported before the second call, which writes to the same string.
    feedback::warningMessageTxt(message);
    call(1, "foreland.log");  // to have the library write its log; the outputs are not used
    return;
  }
  // Each output is tested on its own, so one missing result does not discard the others. The water
  // level is input only on this route.
  if (tpToe[0] != rollerModelMissingValue) wavePeriod = tpToe[0];
  if (hm0Toe[0] != rollerModelMissingValue) waveHeight = hm0Toe[0];
  if (angleToe[0] != rollerModelMissingValue) waveDirection = oneTurnIntoCircle(angleToe[0]);
}

void energyDecayForeland(double& waterLevel, double& waveHeight, double& waveDirection, double& wavePeriod,
                         const io::forelandData& foreland, std::size_t nrPoints, double dikeNormal,
                         std::optional<double> windSpeed, std::optional<double> windDirection) {
  // Written as a negated test so that a height or period that is not a number also ends here.
  if (!(waveHeight > 0.0 && wavePeriod > 0.0)) return;
  PointArray x(nrPoints), z(nrPoints);
  if (!coordinatesAllocated(x, z)) return;
  copyPoints(foreland, nrPoints, x, z);
  if (!windSpeed || !windDirection) {
    feedback::fatalErrorTxt("wind must be given for foreland model Vaviv");
    return;
  }
  if (nrPoints < 2) return;

  const double windAngle = angleToNormal(dikeNormal, *windDirection);
  // The angle carries no side of the normal; clockwiseOf recovers that from waveDirection, which
  // must therefore keep its incoming value until the new direction is computed.
  double waveAngle = angleToNormal(dikeNormal, waveDirection);
  WNDSETUP(x.span(), z.span(), *windSpeed, windAngle, waterLevel, waveHeight, wavePeriod, waveAngle);
  // With normal 350, incoming direction 10 and a new angle of 12, the sum is 362, which
  // oneTurnIntoCircle brings to 2.
  const double turned = clockwiseOf(dikeNormal, waveDirection) ? dikeNormal + waveAngle : dikeNormal - waveAngle;
  waveDirection = oneTurnIntoCircle(turned);
}

} // namespace

void applyForelandModel(double& waterLevel, double& waveHeight, double& waveDirection, double& wavePeriod,
                        const io::forelandData& foreland, const io::damData& dam, double dikeNormal,
                        std::optional<double> windSpeed, std::optional<double> windDirection) {
  // The clamp comes before the cast to an unsigned type, where a negative count would turn into a
  // huge one.
  const std::size_t nrPoints =
      static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(foreland.nrPoints, 0, foreland.points.size()));
  // The roller model receives the dam itself, so this branch returns before
  // breakwaterTransmission; otherwise the dam would count twice.
  if (foreland.model == forelandModelRoller) {
    rollerModelForeland(waterLevel, waveHeight, waveDirection, wavePeriod, foreland, nrPoints, dam, dikeNormal);
    return;
  }
  breakwaterTransmission(dam.damType, dam.damHeight, waterLevel, waveHeight);
  switch (foreland.model) {
    case forelandModelNone: break;
    case forelandModelEnergyDecay:
      energyDecayForeland(waterLevel, waveHeight, waveDirection, wavePeriod, foreland, nrPoints, dikeNormal, windSpeed,
                          windDirection);
      break;
    default: feedback::fatalErrorInt("Unknown foreland model: ", foreland.model); break;
  }
}

} // namespace hydraulics
