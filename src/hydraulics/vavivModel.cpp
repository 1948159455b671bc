#include "hydraulics/vavivModel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "feedback/feedback.h"
#include "hydraulics/workArray.h"

// Everything here computes in 4-byte reals: a double creeping into a formula would change the
// regression values, so it is an error.
#pragma GCC diagnostic error "-Wdouble-promotion"
#pragma GCC diagnostic error "-Wfloat-conversion"

namespace hydraulics {

namespace {

constexpr float g = 9.81f;
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float halfPi = 1.5707964f;
constexpr float degreesPerRadian = 57.2957763671875f;
constexpr float radiansPerDegree = 0.017453292f;
constexpr float deepWaterLengthFactor = 1.56131f;  // g / (2 pi): L0 = 1.56131 T^2
constexpr float fourPiSquared = 39.47842f;
constexpr float sqrtTwo = 1.4142135f;              // Hs = 1.4142135 Hrms

// The iterations below converge in a few dozen passes for every finite input; the limit only keeps
// a NaN (which never passes a convergence test) from looping for ever.
constexpr int iterationLimit = 1000;

// An iteration that ended on a value that is not a number (input that is not a number) is a fatal
// error, never a silent NaN in the waves.
void reportNotANumber(float value, const char* iteration) {
  if (std::isnan(value)) feedback::fatalErrorTxt(std::string(iteration) + " gives no number");
}

// Hyperbolic functions are evaluated only while the integer part of the argument's magnitude is at
// most 88; beyond it tanh is 1, the friction term 0 and the group velocity its deep-water value.
bool beyondHyperbolicRange(float a) { return std::fabs(a) >= 89.0f; }
float tanhOrOne(float a) { return beyondHyperbolicRange(a) ? 1.0f : std::tanh(a); }

using ProfileArray = workArray<float, vavivStackPoints>;

// Reports a work array that could not be allocated.
bool reportedAllocationFailure(const ProfileArray& array) {
  if (array.allocated()) return false;
  feedback::fatalErrorInt("Allocation error foreland coordinates, size = ", static_cast<int>(array.size()));
  return true;
}

// The wavelength for depth d and period T > 0: with k0h = 39.47842 d / (9.81 T^2), the iteration
// x' = 3 / (2 tanh(x) / k0h + 1 / x) from x = k0h until |1 - x'/x| <= 0.0001 solves
// x tanh(x) = k0h; L = 6.2831855 d / x. A depth of 0 or less gives 0.
float waveLength(float period, float depth) {
  if (depth <= 0.0f) return 0.0f;
  const float k0h = fourPiSquared * depth / (g * (period * period));
  float x = k0h;
  for (int pass = 0; pass < iterationLimit; ++pass) {
    const float next = 3.0f / (2.0f * std::tanh(x) / k0h + 1.0f / x);
    const bool converged = std::fabs(1.0f - next / x) <= 0.0001f;
    x = next;
    if (converged) break;
  }
  reportNotANumber(x, "Wave length iteration");
  return twoPi * depth / x;
}

// The largest angle (degrees) whose ray still has a deep-water direction: asin(L / L0) in degrees,
// or `beyond` when L / L0 exceeds 1.
float deepWaterAngleLimit(float wavePeriod, float depth, float beyond) {
  const float L0 = deepWaterLengthFactor * (wavePeriod * wavePeriod);
  const float ratio = waveLength(wavePeriod, depth) / L0;
  return ratio <= 1.0f ? std::asin(ratio) * degreesPerRadian : beyond;
}

// The wind set-up s(1..n) over the flat foreland (steps 3 and 4 of WNDSETUP):
//   U' = U cos(phi pi / 180); d(i) = h - z(i); dmin = min(9999, d(i)).
//   The flat foreland runs from point 1 over the sections with |d(i+1) - d(i)| / |dx| <= 0.125 up
//   to point m, before the first steeper section; A = sum 0.5 |dx| (d(i) + d(i+1)) over it and the
//   mean depth dm = A / |x(m) - x(1)|.
//   When dmin > 0.001: c = U' 0.0025 |U'| 1.2 / 9810 and s(i) = sqrt(|x(i) - x(1)| 2c + dm^2) - dm
//   for i <= m; the points beyond m keep 0.
// A flat foreland of length zero (m = 1) has no set-up: the formula would give 0/0 for dm, whose
// only sound value gives s(1) = 0 like every finite one.
void computeWindSetup(std::span<float> s, ProfileArray& x, ProfileArray& z, float windSpeed, float windAngle,
                      float waterLevel) {
  const std::size_t n = s.size();
  const float windAlongNormal = windSpeed * std::cos(windAngle * pi / 180.0f);
  float dmin = 9999.0f;
  for (std::size_t i = 0; i < n; ++i) dmin = std::min(dmin, waterLevel - z[i]);

  std::size_t m = 1;  // points of the flat foreland
  float area = 0.0f;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const float dx = std::fabs(x[i + 1] - x[i]);
    const float depth = waterLevel - z[i];
    const float nextDepth = waterLevel - z[i + 1];
    if (!(std::fabs(nextDepth - depth) / dx <= 0.125f)) break;
    area = area + 0.5f * dx * (depth + nextDepth);
    m = i + 2;
  }
  const float flatLength = std::fabs(x[m - 1] - x[0]);
  if (!(dmin > 0.001f) || flatLength == 0.0f) return;

  const float meanDepth = area / flatLength;
  const float c = windAlongNormal * 0.0025f * std::fabs(windAlongNormal) * 1.2f / 9810.0f;
  for (std::size_t i = 0; i < m; ++i) {
    const float argument = std::fabs(x[i] - x[0]) * 2.0f * c + meanDepth * meanDepth;
    if (argument < 0.0f) {
      feedback::fatalErrorTxt("subroutine WNDSETUP: negative value while evaluating SQRT()");
      continue;  // the point keeps set-up 0
    }
    s[i] = std::sqrt(argument) - meanDepth;
  }
}

// The value at position xq on the line through the last two points of a section.
float onSectionLine(std::span<const float> x, std::span<const float> values, float xq) {
  const std::size_t last = x.size() - 1;
  const float slope = (values[last] - values[last - 1]) / (x[last] - x[last - 1]);
  return values[last - 1] + slope * (xq - x[last - 1]);
}

// The friction term (sigma / sinh(k D))^3, 0 beyond the hyperbolic range.
float frictionTerm(float sigma, float k, float D) {
  if (beyondHyperbolicRange(k * D)) return 0.0f;
  const float ratio = sigma / std::sinh(k * D);
  return ratio * ratio * ratio;
}

// The breaking limit 0.88 / k tanh(gamma k D / 0.88).
float breakingLimit(float gamma, float k, float D) { return 0.88f / k * std::tanh(gamma * k * D / 0.88f); }

// The inverse hyperbolic tangent by its series v + v^3/3 + v^5/5 + ..., summed while the last
// power is at least 0.0001 (a single term when |v| < 0.0001).
float inverseTanhSeries(float v) {
  float sum = v;
  if (std::fabs(v) >= 0.0001f) {
    float term = v;
    int n = 1;
    do {
      term = term * (v * v);
      n = n + 2;
      sum = sum + term / static_cast<float>(n);
    } while (std::fabs(term) >= 0.0001f);
  }
  return sum;
}

// The values a section hands on to the next one (and, after the last, to the caller).
struct MarchState {
  float waveHeight;  // Hs
  float wavePeriod;  // T
  float waveAngle;   // degrees
  float waveSetup;   // eta gained over the last section
  int status = vavivStatusOk;
};

// One section of VAVIV (step 6), from point i to point i + 1 of the depths d (wind set-up and the
// shallow-water raise included), with breaking coefficient alpha and wind speed Uw along the
// profile.
void marchSection(MarchState& state, float x1, float x2, float depth1, float depth2, float alpha,
                  float windAlongProfile) {
  const float eta = state.waveSetup;
  // a. Angle cap from the deep-water angle at the section start.
  const float thetaMax = deepWaterAngleLimit(state.wavePeriod, depth1 + eta, 90.0f);
  const float thetaS = std::max(0.0f, std::min(state.waveAngle, thetaMax - 0.5f));

  // b. Section data.
  if (x2 - x1 <= 0.0f) {
    state.status = vavivStatusEmptySection;
    return;
  }
  const std::array<float, 2> sectionX{x1, x2};
  const std::array<float, 2> sectionDepth{depth1 + eta, depth2 + eta};
  const std::array<float, 2> noCurrent{0.0f, 0.0f};
  const vavivSection section{sectionX, sectionDepth, noCurrent, noCurrent};

  // c. Steps.
  float base = (x2 - x1) / 2.0f;
  while (base > 100.0f) base = base / 2.0f;
  float H = base / 3.0f;
  const float Hmax = base;

  // d. Wave state at x1.
  float Hrms = state.waveHeight / sqrtTwo;
  const float thetaRadians = thetaS * radiansPerDegree;
  vavivStepSettings settings;
  settings.f = 1.0f / state.wavePeriod;
  settings.omega = twoPi * settings.f;
  settings.breakingCoefficient = alpha / pi;
  settings.windSpeed = windAlongProfile;
  settings.minimumStep = base / 200.0f;
  settings.accuracy = 0.001f;
  const float omega = settings.omega;

  // e. Wave number at x1: Newton's method on kh tanh(kh) = k0h.
  const float Da = sectionDepth[0];
  const float k0h = omega * omega * Da / g;
  float kh = k0h;
  for (int pass = 0; pass < iterationLimit; ++pass) {
    const float t = tanhOrOne(kh);
    const float next = (k0h - kh * t) / (t * (1.0f - kh * t) + kh) + kh;
    const bool converged = std::fabs((next - kh) / next) <= 0.001f;
    kh = next;
    if (converged) break;
  }
  reportNotANumber(kh, "Wave number iteration");
  const float k = kh / Da;
  settings.ky = k * std::sin(thetaRadians);  // Snell's law: constant over the section

  // f. Deep-water angle, group velocity, deep-water height and breaker index.
  const float k0 = omega * omega / g;
  const float sinTheta0 = settings.ky / k0;
  if (std::fabs(sinTheta0) > 1.0f) {
    state.status = vavivStatusNoDeepWaterAngle;
    return;
  }
  const float cg = beyondHyperbolicRange(2.0f * kh) ? 0.5f * omega / k
                                                    : (kh / std::sinh(2.0f * kh) + 0.5f) * omega / k;
  const float cosTheta0 = std::cos(std::asin(sinTheta0));
  const float H0 = std::sqrt(Hrms * Hrms * cg * std::cos(thetaRadians) / (g / omega * 0.5f * cosTheta0));
  settings.gamma = 0.5f + 0.4f * std::tanh(207.34512f * (settings.f * settings.f) * H0 / g);

  // g. March from x1 to x2 in at most 150 steps. The end values of a step that RKVAR leaves
  // unset (a dry end) are those of the step before, and zero in the section's first step.
  vavivStepPoints points{};
  points[stepStart].theta = thetaRadians;
  float x = x1;
  float eta1 = 0.0f;  // set-up gained in this section
  float Hn = Hrms;
  float errorMeasure = 0.0f;
  int status = vavivStatusOk;
  int steps = 0;
  do {
    vavivPoint& start = points[stepStart];
    start.D = onSectionLine(sectionX, sectionDepth, x) + eta1;
    if (start.D <= 0.0f) {
      status = vavivStatusDry;
      break;
    }
    DISPER(stepStart, stepStart, settings.ky, points, status, settings.f, omega);
    start.Hm = breakingLimit(settings.gamma, start.k, start.D);
    start.S = frictionTerm(start.sigma, start.k, start.D);
    float Qb;
    if (Hrms >= start.Hm) {
      Hrms = start.Hm;
      Qb = 1.0f;
    } else {
      Qb = FQB(Hrms / start.Hm);
    }
    // The height the step ends with when no attempt of RKVAR computes one (a flux that is not
    // positive at every step length down to the smallest, or a dry middle or end) is the height
    // the step starts from, after the breaking clip above. The height before the clip (what Hn
    // still held from the step before) would undo the clip for a step that made no progress, and
    // carry a wave higher than the breaking limit into the set-up and the next step. A decision
    // of this kernel: it changes only the rare steps that fail, and the set-up they give.
    Hn = Hrms;

    // Set-up iteration: the radiation-stress difference over the step gives the set-up change.
    points[stepMiddle].eta = eta1;
    points[stepEnd].eta = eta1;
    float etaNew = eta1;
    float xn = x;
    for (int call = 1; call <= 6; ++call) {
      if (std::fabs(x - x2) < H + settings.minimumStep) H = std::fabs(x - x2);
      float windIncrement = 0.0f;
      RKVAR(H, section, settings, x, Hrms, Qb, points, xn, Hn, windIncrement, errorMeasure, status);
      const vavivPoint& end = points[stepEnd];
      const float cos1 = std::cos(start.theta);
      const float cos3 = std::cos(end.theta);
      const float deltaEta = (Hrms * Hrms * (start.cg * start.k * (1.0f + cos1 * cos1) - 0.5f) -
                              Hn * Hn * (end.cg * end.k * (1.0f + cos3 * cos3) - 0.5f)) /
                             (4.0f * omega * (start.D + end.D));
      etaNew = eta1 + deltaEta;
      const float previousEnd = points[stepEnd].eta;
      points[stepMiddle].eta = (eta1 + etaNew) / 2.0f;
      points[stepEnd].eta = etaNew;
      if (status > 0 || std::fabs(etaNew - previousEnd) <= 0.05f * std::fabs(etaNew)) break;
    }

    // The step is taken whatever the status.
    x = xn;
    Hrms = Hn;
    start.theta = points[stepEnd].theta;
    start.sigma = points[stepEnd].sigma;
    eta1 = etaNew;
    if (errorMeasure < 0.01f * settings.accuracy) H = std::min(2.0f * H, Hmax);
    ++steps;
  } while (x < x2 && steps < 150);

  // h. Section end by the status of its last step.
  state.status = status;
  if (status == vavivStatusOk || status == vavivStatusBelowMinimumStep) {
    state.waveAngle = points[stepStart].theta / radiansPerDegree;
    state.waveSetup = eta1;
    state.waveHeight = sqrtTwo * Hrms;
    state.wavePeriod = twoPi / omega;
  } else if (status == vavivStatusDry) {
    state.waveAngle = thetaS;
    state.waveHeight = 0.0f;
    state.waveSetup = 0.0f;
  }
}

} // namespace

// WNDSETUP:
// 1. The profile and the six scalars in 4-byte reals; s(1..n) = 0.
// 2.-4. The wind set-up (computeWindSetup) when the wind angle phi < 90.
// 5. S = s(n); d1 = h - z(1); L from the wavelength iteration at d1; L0 = 1.56131 T^2.
// 6. thetaLim = asin(L / L0) in degrees - 10, limited to [0, 60]; 60 when L / L0 > 1.
// 7. theta >= 110: no waves reach the dike (Hs' = 0, T and theta kept, eta' = 0).
//    theta <= thetaLim: VAVIV with theta.
//    otherwise: VAVIV with thetaLim, then with r = (theta - thetaLim) / (110 - thetaLim) and
//    c = cos(1.5707964 (theta - thetaLim) / (110 - thetaLim)): Hs' = c HsE,
//    T' = TE + (1 - c)(T - TE), theta' = thetaE + r (110 - thetaE), eta' = (1 - r) etaE.
// 8. Water level + S + eta' (in 8-byte arithmetic, so that a level without set-up stays exact),
//    Hs', T' and theta' back to 8 bytes.
void WNDSETUP(std::span<const double> x, std::span<const double> z, double windSpeed, double windAngle,
              double& waterLevel, double& waveHeight, double& wavePeriod, double& waveAngle) {
  const std::size_t n = std::min(x.size(), z.size());
  if (n < 2) return;

  ProfileArray x4(n), z4(n), s(n);
  if (reportedAllocationFailure(x4) || reportedAllocationFailure(z4) || reportedAllocationFailure(s)) return;
  for (std::size_t i = 0; i < n; ++i) {
    x4[i] = static_cast<float>(x[i]);
    z4[i] = static_cast<float>(z[i]);
    s[i] = 0.0f;
  }
  const float U = static_cast<float>(windSpeed);
  const float phi = static_cast<float>(windAngle);
  const float h = static_cast<float>(waterLevel);
  const float Hs = static_cast<float>(waveHeight);
  const float T = static_cast<float>(wavePeriod);
  const float theta = static_cast<float>(waveAngle);

  if (phi < 90.0f) computeWindSetup(s.span(), x4, z4, U, phi, h);
  const float windSetupAtDike = s[n - 1];

  // Beyond the deep-water limit (L / L0 > 1) the admitted angle is 60: 90 - 10, limited to 60.
  const float thetaLim = std::max(0.0f, std::min(60.0f, deepWaterAngleLimit(T, h - z4[0], 90.0f) - 10.0f));

  float HsOut = 0.0f, TOut = T, thetaOut = theta, etaOut = 0.0f;
  if (theta >= 110.0f) {
    // Waves running away from the dike: none arrive.
  } else if (theta <= thetaLim) {
    VAVIV(x4.span(), z4.span(), s.span(), h, Hs, T, theta, U, phi, HsOut, TOut, thetaOut, etaOut);
  } else {
    float HsE = 0.0f, TE = 0.0f, thetaE = 0.0f, etaE = 0.0f;
    VAVIV(x4.span(), z4.span(), s.span(), h, Hs, T, thetaLim, U, phi, HsE, TE, thetaE, etaE);
    const float r = (theta - thetaLim) / (110.0f - thetaLim);
    const float c = std::cos(halfPi * (theta - thetaLim) / (110.0f - thetaLim));
    HsOut = c * HsE;
    TOut = TE + (1.0f - c) * (T - TE);
    thetaOut = thetaE + r * (110.0f - thetaE);
    etaOut = (1.0f - r) * etaE;
  }

  waveAngle = static_cast<double>(thetaOut);
  waterLevel = waterLevel + static_cast<double>(windSetupAtDike) + static_cast<double>(etaOut);
  waveHeight = static_cast<double>(HsOut);
  wavePeriod = static_cast<double>(TOut);
}

// VAVIV:
// 1. d(i) = s(i) + h - z(i); dmin = min(9999, d(i)).
// 2. dmin <= 0.001 (a dry point): Hs' = 0, T' = T, theta' = theta, eta' = 0.
// 3. dmin < 0.2: every d(i) raised by 0.2 - dmin and F = dmin / 0.2; else F = 1.
// 4. Breaking coefficient per section from slope = (d(i) - d(i+1)) / (x(i+1) - x(i)): 0.1 for a
//    slope <= 0, 1.0 from 0.005 on, 180 slope + 0.1 between.
// 5. Uw = max(0, U cos(phi pi / 180)).
// 6. The sections in turn (marchSection) while the status is 0.
// 7. Hs' = F Hs, T' = T, theta' = F theta, eta' = eta.
void VAVIV(std::span<const float> x, std::span<const float> z, std::span<const float> windSetup, float waterLevel,
           float waveHeight, float wavePeriod, float waveAngle, float windSpeed, float windAngle,
           float& waveHeightOut, float& wavePeriodOut, float& waveAngleOut, float& waveSetupOut) {
  const std::size_t n = std::min({x.size(), z.size(), windSetup.size()});
  ProfileArray d(n);
  if (reportedAllocationFailure(d)) {
    waveHeightOut = waveHeight;
    wavePeriodOut = wavePeriod;
    waveAngleOut = waveAngle;
    waveSetupOut = 0.0f;
    return;
  }
  float dmin = 9999.0f;
  for (std::size_t i = 0; i < n; ++i) {
    d[i] = windSetup[i] + waterLevel - z[i];
    dmin = std::min(dmin, d[i]);
  }
  if (dmin <= 0.001f) {
    waveHeightOut = 0.0f;
    wavePeriodOut = wavePeriod;
    waveAngleOut = waveAngle;
    waveSetupOut = 0.0f;
    return;
  }
  float depthFactor = 1.0f;
  if (dmin < 0.2f) {
    for (std::size_t i = 0; i < n; ++i) d[i] = d[i] + (0.2f - dmin);
    depthFactor = dmin / 0.2f;
  }
  const float windAlongProfile = std::max(0.0f, windSpeed * std::cos(windAngle * pi / 180.0f));

  MarchState state{waveHeight, wavePeriod, waveAngle, 0.0f};
  for (std::size_t i = 0; i + 1 < n && state.status == vavivStatusOk; ++i) {
    const float slope = (d[i] - d[i + 1]) / (x[i + 1] - x[i]);
    const float alpha = slope <= 0.0f ? 0.1f : slope >= 0.005f ? 1.0f : 180.0f * slope + 0.1f;
    marchSection(state, x[i], x[i + 1], d[i], d[i + 1], alpha, windAlongProfile);
  }

  waveHeightOut = depthFactor * state.waveHeight;
  wavePeriodOut = state.wavePeriod;
  waveAngleOut = depthFactor * state.waveAngle;
  waveSetupOut = state.waveSetup;
}

// RKVAR:
// 1. xn = x - H dir; xm = x - 0.5 H dir.
// 2. D(2), D(3) on the section line at xm, xn plus the set-up estimates; currents likewise.
//    A dry point: status 3.
// 3. DISPER at the middle and the end.
// 4. Hm(j) = 0.88 / k tanh(gamma k D / 0.88); S(j) the friction term; theta(j) = asin(ky / k).
// 5. Flux F1 = Hrms^2 (cos theta(1) cg(1) + Ux(1)) / sigma(1); a flux F is the height
//    sqrt(F sigma / (cg kx / k + Ux)) at point j; the flux change for height h' and fraction q is
//    -H m (q (alpha/pi) Hm^2 + cf S h'^3 / sigma).
// 6. Runge-Kutta stages, each flux tested positive; the third-order Kutta result Hk beside the
//    fourth-order Hn gives the error measure e = |Hn - Hk| / Hn.
// 7. A flux <= 0 (e := 2 epsilon) or e > epsilon refuses the step: H is halved and the step tried
//    again, or status 2 once |H| < |Hmin|.
// 8. Wind growth of an accepted step while the height is below the fully developed one, along the
//    growth curve tanh(c t^p) over the step's dimensionless duration.
// 9. Hn = min(Hn, Hm(3)).
void RKVAR(float& H, const vavivSection& section, const vavivStepSettings& settings, float x, float Hrms, float Qb,
           vavivStepPoints& points, float& xn, float& Hn, float& windIncrement, float& errorMeasure, int& status) {
  vavivPoint& p1 = points[stepStart];
  vavivPoint& p2 = points[stepMiddle];
  vavivPoint& p3 = points[stepEnd];
  windIncrement = 0.0f;

  const auto height = [](float flux, const vavivPoint& p) {
    return std::sqrt(flux * p.sigma / (p.cg * p.kx / p.k + p.Ux));
  };
  const auto fluxChange = [&](float h, float q, const vavivPoint& p) {
    return -H * settings.multiplier *
           (q * settings.breakingCoefficient * (p.Hm * p.Hm) + settings.frictionCoefficient * p.S * (h * h * h) / p.sigma);
  };

  for (;;) {
    xn = x - H * settings.dir;
    const float xm = x - 0.5f * H * settings.dir;
    p2.D = onSectionLine(section.x, section.depth, xm) + p2.eta;
    p3.D = onSectionLine(section.x, section.depth, xn) + p3.eta;
    p2.Ux = onSectionLine(section.x, section.Ux, xm);
    p3.Ux = onSectionLine(section.x, section.Ux, xn);
    p2.Uy = onSectionLine(section.x, section.Uy, xm);
    p3.Uy = onSectionLine(section.x, section.Uy, xn);
    if (p2.D <= 0.0f || p3.D <= 0.0f) {
      status = vavivStatusDry;
      return;
    }
    DISPER(stepMiddle, stepEnd, settings.ky, points, status, settings.f, settings.omega);
    if (status > 0) return;
    for (vavivPoint* p : {&p2, &p3}) {
      p->Hm = breakingLimit(settings.gamma, p->k, p->D);
      p->S = frictionTerm(p->sigma, p->k, p->D);
      p->theta = std::asin(settings.ky / p->k);
    }

    const float F1 = Hrms * Hrms * (std::cos(p1.theta) * p1.cg + p1.Ux) / p1.sigma;
    bool fluxPositive = false;
    do {
      const float dF1 = fluxChange(Hrms, Qb, p1);
      const float Fa = F1 + dF1 / 2.0f;
      if (Fa <= 0.0f) break;
      const float h2 = height(Fa, p2);
      const float dF2 = fluxChange(h2, FQB(h2 / p2.Hm), p2);
      const float Fb = F1 + dF2 / 2.0f;
      if (Fb <= 0.0f) break;
      const float h3 = height(Fb, p2);
      const float dF3 = fluxChange(h3, FQB(h3 / p2.Hm), p2);
      const float Fc = F1 + dF3;
      if (Fc <= 0.0f) break;
      const float h4 = height(Fc, p3);
      const float dF4 = fluxChange(h4, FQB(h4 / p3.Hm), p3);
      const float F = F1 + (dF1 + 2.0f * dF2 + 2.0f * dF3 + dF4) / 6.0f;
      if (F <= 0.0f) break;
      Hn = height(F, p3);
      const float Fd = F1 - dF1 + 2.0f * dF2;
      if (Fd <= 0.0f) break;
      const float h5 = height(Fd, p3);
      const float dF5 = fluxChange(h5, FQB(h5 / p3.Hm), p3);
      const float Fk = F1 + (dF1 + 4.0f * dF2 + dF5) / 6.0f;
      if (Fk <= 0.0f) break;
      const float Hk = height(Fk, p3);
      errorMeasure = std::fabs(Hn - Hk) / Hn;
      fluxPositive = true;
    } while (false);
    if (!fluxPositive) errorMeasure = 2.0f * settings.accuracy;

    if (fluxPositive && !(errorMeasure > settings.accuracy)) break;  // accepted
    H = H / 2.0f;
    if (std::fabs(H) < std::fabs(settings.minimumStep)) {
      status = vavivStatusBelowMinimumStep;
      return;
    }
  }

  const float Uw = settings.windSpeed;
  if (std::fabs(Uw) > 1e-6f) {
    // Height over the fully developed height 0.22 Uw^2 / g.
    const float relativeHeight = sqrtTwo * Hn * g / (Uw * Uw) / 0.22f;
    if (relativeHeight < 1.0f) {
      const float c1 = std::cos(settings.windDirection - p1.theta) * p1.cg;
      const float c3 = std::cos(settings.windDirection - p3.theta) * p3.cg;
      if (c1 < 0.0f || c3 < 0.0f) {
        status = vavivStatusWindAgainstWaves;
        return;
      }
      const float duration = H / (0.5f * (c1 + c3)) * g / Uw;
      const float A = inverseTanhSeries(relativeHeight);
      float c, p, inverseP;
      if (relativeHeight <= 0.62763f) {
        c = 0.000462f;
        p = 0.7786f;
        inverseP = 1.2843566f;
      } else {
        c = 0.00191f;
        p = 0.6286f;
        inverseP = 1.5908368f;
      }
      const float durationSoFar = std::pow(A / c, inverseP);
      const float grownHeight = std::tanh(c * std::pow(durationSoFar + duration, p));
      windIncrement = (0.22f * grownHeight * (Uw * Uw) / g - sqrtTwo * Hn) / sqrtTwo;
      Hn = Hn + windIncrement;
    }
  }
  Hn = std::min(Hn, p3.Hm);
}

// DISPER, for each point i from first to last whose depth h is not negative:
// 1. Start: kh = h omega^2 / g and sigma = omega at the step start; else kh = k(i-1) D(i-1) and
//    sigma = omega - kx(i-1) Ux(i) - ky Uy(i).
// 2. Newton passes kh' = (h sigma^2 / g - kh t) / (t (1 - kh t) + kh) + kh with t = tanh(kh);
//    kx = sqrt(kh'^2 / h^2 - ky^2); sigma = omega - kx Ux - Uy ky; until |(kh' - kh) / kh'| < 0.001.
// 3. k = kh' / h; cg = g (t + kh' (1 - t^2)) / (2 sigma) while sqrt(0.780655 / h) >= f (water
//    shallower than half the deep-water wavelength), else the deep-water 0.5 g / sigma.
void DISPER(vavivStepPosition first, vavivStepPosition last, float ky, vavivStepPoints& points, int& status,
            float f, float omega) {
  status = vavivStatusOk;
  for (int i = first; i <= last; ++i) {
    vavivPoint& p = points[static_cast<std::size_t>(i)];
    const float h = p.D;
    if (h < 0.0f) continue;
    float kh;
    if (i == stepStart) {
      kh = h * (omega * omega) / g;
      p.sigma = omega;
    } else {
      const vavivPoint& before = points[static_cast<std::size_t>(i - 1)];
      kh = before.k * before.D;
      p.sigma = omega - before.kx * p.Ux - ky * p.Uy;
    }
    for (int pass = 0; pass < iterationLimit; ++pass) {
      const float t = tanhOrOne(kh);
      const float next = (h * (p.sigma * p.sigma) / g - kh * t) / (t * (1.0f - kh * t) + kh) + kh;
      const float argument = next * next / (h * h) - ky * ky;
      if (argument < 0.0f) {
        feedback::fatalErrorTxt("subroutine DISPER: negatieve wortel");  // kx keeps its value
      } else {
        p.kx = std::sqrt(argument);
      }
      p.sigma = omega - p.kx * p.Ux - p.Uy * ky;
      const bool converged = std::fabs((next - kh) / next) < 0.001f;
      kh = next;
      if (converged) break;
    }
    reportNotANumber(kh, "Dispersion iteration");
    p.k = kh / h;
    const float t = tanhOrOne(kh);
    if (std::sqrt(0.780655f / h) >= f) {
      p.cg = g * (t + kh * (1.0f - t * t)) / (2.0f * p.sigma);
    } else {
      p.cg = 0.5f * g / p.sigma;
    }
  }
}

// FQB: 0 below b = 0.3; b^2 e / (b^2 - e) with e = exp(-1 / b^2) up to 0.5; from 0.5 on, with b at
// most 1 and q = (2b - 1)^2: q from 0.9 on, else q - b^2 (q - e) / (b^2 - e) with
// e = exp((q - 1) / b^2).
float FQB(float b) {
  if (b < 0.3f) return 0.0f;
  if (b < 0.5f) {
    const float b2 = b * b;
    const float e = std::exp(-1.0f / b2);
    return b2 * e / (b2 - e);
  }
  b = std::min(b, 1.0f);
  const float q = (2.0f * b - 1.0f) * (2.0f * b - 1.0f);
  if (b >= 0.9f) return q;
  const float b2 = b * b;
  const float e = std::exp((q - 1.0f) / b2);
  return q - b2 * (q - e) / (b2 - e);
}

} // namespace hydraulics
