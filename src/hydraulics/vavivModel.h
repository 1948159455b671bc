#pragma once
// The foreland energy-decay wave model (foreland model 2): carries the waves from the seaward end
// of a foreland profile to the dike. It raises the water level by the wind set-up over the flat
// foreland and by the wave set-up, turns the waves by refraction and reduces their height by
// depth-induced breaking while the wind still feeds them.
//
// Two layers: WNDSETUP computes the wind set-up and the largest wave angle the profile admits and
// calls VAVIV, which marches over the profile section by section; each section is integrated in
// steps by RKVAR (a fourth-order Runge-Kutta step checked against a third-order one), with the
// dispersion relation DISPER and the fraction of breaking waves FQB.
//
// Precision. WNDSETUP takes and returns 8-byte reals; everything behind it computes in 4-byte
// reals, in the order of operations written above each routine, and the regression values depend
// on it: keep every constant a float and every product and sum in the order it is written.
//
// Angles are in degrees against the dike normal (0 to 180) at the interfaces, in radians inside a
// step. Heights are significant heights Hs at the interfaces and root-mean-square heights
// Hrms = Hs / 1.4142135 inside VAVIV and RKVAR. The profile runs from the seaward end (point 1) to
// the dike (point n), x increasing, z the bed level in the datum of the water level.
//
// The module keeps no state and writes no file; an evaluation allocates nothing for profiles of
// up to vavivStackPoints points. Fatal errors (a negative wind speed that makes the set-up's
// square root fail, a negative square root in DISPER, work arrays of a longer profile that cannot
// be allocated: "Allocation error foreland coordinates, size = " and the number of points) go
// through the logging binding; when they return, the computation goes on as described at the
// routine (after an allocation failure the waves stay as they came).

#include <array>
#include <cstddef>
#include <span>

namespace hydraulics {

// Profiles of up to this many points are worked on the stack; longer ones on the heap.
constexpr std::size_t vavivStackPoints = 64;

// Status of the march (0 success), set by VAVIV and RKVAR.
constexpr int vavivStatusOk = 0;
constexpr int vavivStatusBelowMinimumStep = 2;   // a step cannot be made accurate above the smallest step
constexpr int vavivStatusDry = 3;                // water depth not positive
constexpr int vavivStatusNoDeepWaterAngle = 5;   // |sin theta0| > 1 at the section start
constexpr int vavivStatusEmptySection = 7;       // section of zero or negative length
constexpr int vavivStatusWindAgainstWaves = 11;  // wind against the direction of the wave energy

// The wind set-up, refraction, breaking and wind growth over the profile (x, z), both of n points.
// In: wind speed (m/s) and wind angle (degrees from the dike normal). In/out: water level (m),
// significant wave height Hs (m), wave period T (s) and wave angle (degrees from the dike normal),
// which become the values at the dike. The caller passes Hs > 0 and T > 0.
//
// Sound results for profiles the model itself leaves undefined:
// - fewer than two points (no section to cross): every value stays as it is;
// - no flat foreland (the first section is steeper than 1:8): no wind set-up (the set-up over a
//   flat stretch of length zero), where the plain formula divides 0 by 0.
// x and z are used up to the shorter of the two.
void WNDSETUP(std::span<const double> x, std::span<const double> z, double windSpeed, double windAngle,
              double& waterLevel, double& waveHeight, double& wavePeriod, double& waveAngle);

// The march over the profile with the wind set-up s per point (all arrays of n = x.size()
// values), the water level h, the waves at the seaward end (Hs, T, angle theta in degrees) and the
// wind (speed U, angle phi in degrees). Out: Hs, T and angle at the dike and the wave set-up eta
// gained over the last section.
void VAVIV(std::span<const float> x, std::span<const float> z, std::span<const float> windSetup, float waterLevel,
           float waveHeight, float wavePeriod, float waveAngle, float windSpeed, float windAngle,
           float& waveHeightOut, float& wavePeriodOut, float& waveAngleOut, float& waveSetupOut);

// ---- One integration step --------------------------------------------------------------------

// The state at one point of a step: depth D (set-up included), set-up estimate eta, wave angle
// theta (radians), wave number k, group velocity cg, breaking limit Hm, friction term S, current
// components Ux and Uy, intrinsic angular frequency sigma and the wave-number component kx across
// the depth contours.
struct vavivPoint {
  float D = 0.0f;
  float eta = 0.0f;
  float theta = 0.0f;
  float k = 0.0f;
  float cg = 0.0f;
  float Hm = 0.0f;
  float S = 0.0f;
  float Ux = 0.0f;
  float Uy = 0.0f;
  float sigma = 0.0f;
  float kx = 0.0f;
};

// The step's start, middle and end. VAVIV fills the start and the set-up estimates of the middle
// and the end; RKVAR fills the middle and the end.
enum vavivStepPosition : int { stepStart = 0, stepMiddle = 1, stepEnd = 2 };
using vavivStepPoints = std::array<vavivPoint, 3>;

// The points of the section a step lies in (NP = x.size() points, positions, depths and current
// profiles). Depths and currents of a step are taken on the line through the last two points.
struct vavivSection {
  std::span<const float> x;
  std::span<const float> depth;
  std::span<const float> Ux;
  std::span<const float> Uy;
};

// What stays fixed over the steps of a section.
struct vavivStepSettings {
  float dir = -1.0f;                  // direction sign: the march runs to xn = x - H * dir
  float f = 0.0f;                     // frequency (1/s)
  float omega = 0.0f;                 // angular frequency (rad/s)
  float breakingCoefficient = 0.0f;   // alpha / pi of the section
  float frictionCoefficient = 0.0f;   // cf
  float gamma = 0.0f;                 // breaker index
  float windSpeed = 0.0f;             // wind speed along the profile Uw (m/s)
  float windDirection = 0.0f;         // wind direction against the profile w (radians)
  float multiplier = 1.0f;            // dissipation multiplier m
  float minimumStep = 0.0f;           // Hmin
  float accuracy = 0.0f;              // epsilon
  float ky = 0.0f;                    // alongshore wave number, constant over the section
};

// One step of length H from position x with height Hrms and fraction of breaking waves Qb at its
// start. Out: the end position xn, the end height Hn, the wind increment of the step (an Hrms
// increment, 0 without wind growth), the error measure and the status (0, 2, 3 or 11). H is
// halved until the step is accepted, or the status is 2 when it falls below the smallest step.
// Hn is written only when an attempt computes it: a step that ends dry leaves it as it was.
void RKVAR(float& H, const vavivSection& section, const vavivStepSettings& settings, float x, float Hrms, float Qb,
           vavivStepPoints& points, float& xn, float& Hn, float& windIncrement, float& errorMeasure, int& status);

// The dispersion relation with the Doppler shift of the current, and the group velocity, at the
// points first..last of the step. Sets status to 0 and never to anything else; a point with a
// negative depth is left as it is.
void DISPER(vavivStepPosition first, vavivStepPosition last, float ky, vavivStepPoints& points, int& status,
            float f, float omega);

// The fraction of breaking waves for the ratio b = Hrms / Hm.
float FQB(float b);

} // namespace hydraulics
