/*
 * Fills, refines and copies out one slice of the record's referencePeriods, the one for a closing
 * situation and a wind direction. setBlockDurations comes first and gives every variable a
 * duration from its time scale. Once a design point is known, updateDurationsFromDurationLines
 * overwrites the durations of load variables that have a duration line, then averages those of
 * correlated pairs; what it does not touch keeps the earlier value. A fatal error may return to
 * its caller, so each one is followed by an early return, a NaN or a defined fallback.
 */
#include "calculation/blockDurations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "combination/combinationSupport.h"
#include "feedback/feedback.h"
#include "hydraulics/hydraulicStatistics.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "utilities/vectorUtilities.h"

namespace calculation {

namespace {

// Stands for a duration that could not be read; arithmetic keeps it NaN, and std::isnan is the way
// to test for it, since it compares unequal even to itself.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The number of a variable's own time scale; NaN after the fatal error when it holds none.
double ownTimeScale(const io::variable& variable) {
  double value = 0.0;
  if (timeScaleNumber(variable.timeScale, value)) return value;
  feedback::fatalErrorTxt("Time scale is not a number: " + platform::trim(variable.timeScale));
  return notANumber;
}

// Indices count from 1. The third extent may be larger than needed: 3 strength and 4 load
// variables ask for at least 7 positions.
bool hasSlice(const io::allData& data, int c, int w) {
  const auto& d = data.referencePeriods;
  return c >= 1 && c <= d.extent(1) && w >= 1 && w <= d.extent(2) &&
         data.nrStrengthVariables + data.nrLoadVariables <= d.extent(3);
}

void noSlice(int c, int w) {
  feedback::fatalErrorTxt("No block durations for closing situation " + std::to_string(c) + " and wind direction " +
                          std::to_string(w));
}

bool isLoadVariable(const io::allData& data, int id) { return id >= 1 && id <= data.nrLoadVariables; }

// The load variables a duration comes from: 2..nL with an id, stochastic as seen from wind
// direction w (load variable 1 is the wind direction itself).
template <class Visit>
void forEachStochasticLoad(const io::allData& data, int w, Visit visit) {
  // Visits in increasing k, which the correlated pairs rely on, as each pair reads durations that
  // earlier pairs may have changed.
  for (int k = 2; k <= data.nrLoadVariables; ++k) {
    if (data.loadVariables(k).id == 0) continue;
    const io::loadVariableData& entry = data.loadVariableData(w, k);
    // The entry for this wind direction may point to another variable, which then decides whether
    // the load is stochastic; without one the load variable itself decides.
    const io::variable& linked = entry.variable != nullptr ? *entry.variable : data.loadVariables(k);
    if (linked.isStochast) visit(k, entry, linked);
  }
}

// False after the fatal error when `other`, named by load variable k, is no load variable.
bool namesLoadVariable(const io::allData& data, int k, int other) {
  // An id of 0 fails here too, so a caller for which 0 means "none" must test that first.
  if (isLoadVariable(data, other)) return true;
  feedback::fatalErrorTxt("Load variable " + std::to_string(k) + " names load variable " + std::to_string(other) +
                          ", which does not exist");
  return false;
}

// The duration of load variable k from its duration line at the value v; false when the line
// gives none (type 0, or after a fatal error).
bool durationFromLine(const io::loadVariableData& entry, int k, double v, double& d) {
  const int type = entry.durationLineType;
  if (type == 0) return false;
  if (type < 0 || type > 3) {
    feedback::fatalErrorInt("Unknown duration line type: ", type);
    return false;
  }
  if (type == 1) {
    const auto& c = entry.durationLineCoefficients;
    // Horner's form of a cubic, highest power first: coefficients 0, 0, 2, 5 at v = 3 give 2 * 3 +
    // 5 = 11.
    d = ((c(1) * v + c(2)) * v + c(3)) * v + c(4);
    return true;
  }
  const platform::Matrix<double>& table = entry.durationLineTable;
  const std::ptrdiff_t n = table.rows() >= 2 ? table.columns() : 0;  // no table: the interpolation's error
  // Copies, so taking logarithms below leaves the record's table as it was for the next design
  // point.
  std::vector<double> values(static_cast<std::size_t>(n)), durations(static_cast<std::size_t>(n));
  for (std::ptrdiff_t j = 1; j <= n; ++j) {
    values[static_cast<std::size_t>(j - 1)] = table(1, j);
    durations[static_cast<std::size_t>(j - 1)] = table(2, j);
  }
  if (type == 3) {
    for (double& duration : durations) {
      // Checked before the logarithm, which has no finite value at 0 or below.
      if (duration <= 0.0) {
        feedback::fatalErrorTxt("Duration line of load variable " + std::to_string(k) +
                                " has a duration of 0 or less");
        return false;
      }
      // Interpolating logarithms gives a geometric course: halfway between durations 1 and 100 the
      // result is 10, not 50.5.
      duration = std::log(duration);
    }
  }
  int errorCode = 0;
  std::string message;
  d = utilities::linearInterpolation(values, durations, v, errorCode, message);
  // There is no return here: the value the interpolation left in d goes on to the caller, which
  // bounds and stores it.
  if (errorCode != 0) feedback::fatalErrorTxt(platform::cutTo(message, 128));
  if (type == 3) d = std::exp(d);
  return true;
}

} // namespace

// Only trailing blanks are forgiven; a leading blank or another case makes the text an ordinary
// one, which must then start with a number.
bool isConstantTimeScale(const std::string& timeScale) { return platform::trimRight(timeScale) == "Constant"; }

bool timeScaleNumber(const std::string& text, double& value) {
  platform::FreeReader reader(text);
  return reader.read(value);
}

double calculationPeriod(const io::allData& data) {
  double period = 0.0;
  if (timeScaleNumber(data.referencePeriodText, period)) return period;
  feedback::fatalErrorTxt("The calculation period is not a number: " + platform::trim(data.referencePeriodText));
  return notANumber;
}

std::vector<double> blockDurationsOf(const io::allData& data, int c, int w) {
  const int n = data.nrStrengthVariables + data.nrLoadVariables;
  // A negative count would turn into a huge size when converted, hence the lower bound of 0.
  std::vector<double> durations(static_cast<std::size_t>(std::max(n, 0)), 0.0);
  if (!hasSlice(data, c, w)) return durations;
  for (int i = 1; i <= n; ++i) durations[static_cast<std::size_t>(i - 1)] = data.referencePeriods(c, w, i);
  return durations;
}

void setBlockDurations(io::allData& data) {
  const int c = data.currentClosingSituation;
  const int w = data.currentWindDirection;
  if (!hasSlice(data, c, w)) {
    noSlice(c, w);
    return;
  }
  const int nS = data.nrStrengthVariables;
  for (int i = 1; i <= nS + data.nrLoadVariables; ++i) data.referencePeriods(c, w, i) = 0.0;

  // P is read once, and only when a variable takes it.
  bool periodRead = false;
  double period = 0.0;
  // Reading P once also means that an unreadable period is reported once and not for each variable
  // that takes it.
  const auto takePeriod = [&] {
    if (!periodRead) period = calculationPeriod(data);
    periodRead = true;
    return period;
  };
  for (int i = 1; i <= nS; ++i) {
    const io::variable& variable = data.variables(i);
    // The time scale of a strength variable that is not stochastic is never read, so a bad text
    // there raises no error.
    const bool takesPeriod = !variable.isStochast || isConstantTimeScale(variable.timeScale);
    data.referencePeriods(c, w, i) = takesPeriod ? takePeriod() : ownTimeScale(variable);
  }
  for (int k = 1; k <= data.nrLoadVariables; ++k) {
    // Unlike a strength variable, a load variable that is neither stochastic nor stochastAvailable
    // still needs a readable time scale of its own.
    const io::variable& variable = data.loadVariables(k);
    const bool takesPeriod =
        isConstantTimeScale(variable.timeScale) || (!variable.isStochast && variable.stochastAvailable);
    data.referencePeriods(c, w, nS + k) = takesPeriod ? takePeriod() : ownTimeScale(variable);
  }
}

void updateDurationsFromDurationLines(io::allData& data, double beta, probabilistic::ConstRealVector alphas) {
  const int c = data.currentClosingSituation;
  const int w = data.currentWindDirection;
  const int nS = data.nrStrengthVariables;
  const int nVar = nS + data.nrLoadVariables;
  if (!hasSlice(data, c, w)) {
    noSlice(c, w);
    return;
  }
  // Checked up front because the loops below index alphas up to nVar and the load data at row w
  // without further tests.
  if (alphas.size() < nVar || w > data.loadVariableData.rows() || data.nrLoadVariables > data.loadVariableData.columns()) {
    combination::dimensionsDoNotMatch("updateDurationsFromDurationLines");
    return;
  }
  const double period = calculationPeriod(data);
  // A NaN must stop here: smallest starts from P, and std::min and std::max keep a NaN given as
  // their first argument, so every duration from a line would become NaN.
  if (std::isnan(period)) return;

  // 1-2. The design point in the space of the variables.
  std::vector<double> x(static_cast<std::size_t>(nVar));
  // With alpha 0.5, a beta of 3 gives -1.5, while a beta of 40 gives +20.
  for (int i = 1; i <= nVar; ++i) x[static_cast<std::size_t>(i - 1)] = (beta >= 39.999 ? beta : -beta) * alphas(i);
  // Works in place through a view of x: afterwards x holds the values of the variables, which the
  // duration lines take as input.
  hydraulics::calculateHydraulicStat(probabilistic::RealVector(x.data(), nVar));

  // 3. The smallest time scale of the stochastic load variables.
  double smallest = period;
  forEachStochasticLoad(data, w, [&](int k, const io::loadVariableData&, const io::variable&) {
    // The time scale comes from the load variable itself, as in setBlockDurations, even where a
    // linked variable made it stochastic.
    const io::variable& own = data.loadVariables(k);
    if (isConstantTimeScale(own.timeScale)) return;
    const double timeScale = ownTimeScale(own);
    // An unreadable time scale has been reported already and is left out of the minimum.
    if (!std::isnan(timeScale)) smallest = std::min(smallest, timeScale);
  });

  auto& D = data.referencePeriods;
  // Writes k before checking its target, so a bad target still leaves k with its new duration. The
  // target's own target is not followed.
  const auto shareDuration = [&](int k, const io::loadVariableData& entry, double d) {
    D(c, w, nS + k) = d;
    const int shared = entry.riseTargetVariable;
    if (shared != 0 && namesLoadVariable(data, k, shared)) D(c, w, nS + shared) = d;
  };

  // 4. Duration lines.
  forEachStochasticLoad(data, w, [&](int k, const io::loadVariableData& entry, const io::variable&) {
    double d = 0.0;
    // Without a value from a line, k keeps the duration it had.
    if (!durationFromLine(entry, k, x[static_cast<std::size_t>(nS + k - 1)], d)) return;
    // With smallest 12 and a period of 8760, a d of 3 becomes 12 and a d of 10000 becomes 8760.
    shareDuration(k, entry, std::min(std::max(smallest, d), period));
  });

  // 5. Correlated pairs, each seeing what the earlier ones left.
  forEachStochasticLoad(data, w, [&](int k, const io::loadVariableData& entry, const io::variable&) {
    if (entry.correlationParameter.modelId == 0) return;
    const int p = entry.correlationParameter.reservedId;
    if (!namesLoadVariable(data, k, p)) return;
    const double a = std::fabs(alphas(nS + k));
    const double b = std::fabs(alphas(nS + p));
    // Each duration is weighted by its own variable's alpha: a = 0.6 with duration 10 and b = 0.2
    // with duration 30 give (6 + 6) / 0.8 = 15. Two zero alphas would divide 0 by 0, so the
    // partner's duration is taken instead.
    const double d = a + b > 0.0 ? (b * D(c, w, nS + p) + a * D(c, w, nS + k)) / (a + b) : D(c, w, nS + p);
    shareDuration(k, entry, d);
    // The partner is stored through its own entry for w, so that its riseTargetVariable receives
    // the same duration.
    shareDuration(p, data.loadVariableData(w, p), d);
  });
}

} // namespace calculation
