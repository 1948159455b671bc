#include "calculation/designValueIteration.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>

#include "feedback/feedback.h"
#include "io/inputTableReader.h"
#include "io/resultsToDatabase.h"
#include "native/io/nativeIoLibrary.h"
#include "platform/dynamicLibrary.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/distributionFunctions.h"
#include "reports/outputNames.h"
#include "utilities/precision.h"

namespace calculation {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr feedback::verbosityLevel basic = feedback::verboseBasic;
constexpr feedback::verbosityLevel detailed = feedback::verboseDetailed;

// The progress reports in which the two iterations differ: their texts and, for iterateToGivenBeta,
// the detailed level of the betas and of the phases.
struct iterationTexts {
  bool designValueRule;  // iterateDesignValue: lower bound 0, the value 0 and the extension of xmax
  std::string_view startMinimum, betaMinimum, startMaximum, betaMaximum;
  std::string_view secondTry, betaSecondTry, stepLine;
  feedback::verbosityLevel betaLevel, phaseLevel;
  bool columnLine;  // the column titles below a phase title
  std::string_view designValue, realised, probability, returnPeriod;
  bool resultsTitle;
};

constexpr iterationTexts toGivenBetaTexts{
    false,
    "Design start value minimum = ", "beta minimum value = ", "Design start value maximum = ", "beta maximum value = ",
    "Design start value minimum (2nd try) = ", "beta minimum value (2nd try) = ", "designBeta, calc. beta, var = ",
    detailed, detailed, true,
    "Design value:                 ", "Realised reliability:         ", "Realised failure probability: ",
    "Return period (years):        ", false};

constexpr iterationTexts designValueTexts{
    true,
    "Design start value minimum: ", "Beta minimum value: ", "Design start value maximum: ", "Beta maximum value: ",
    "Design start value minimum (2nd try): ", "Beta minimum value (2nd try): ", "DesignBeta, calc. beta, var = ",
    basic, basic, false,
    "Design value                : ", "Realised reliability        : ", "Realised failure probability: ",
    "Return period (years)       : ", true};

using logValueExport = decltype(&nativeIoLogValue);

// The export _LogValue of the native input/output library, looked up anew for every iteration;
// null after a warning when the library or the export is missing (the values are then not logged).
logValueExport findLogValue() {
  std::string error;
  platform::LibraryHandle library = platform::loadLibrary("Quellmark.IO.Native.dll", &error);
  logValueExport found = library ? platform::findFunction<logValueExport>(library, "_LogValue", &error) : nullptr;
  if (found == nullptr) feedback::warningMessageTxt("Trial values of the design variable are not logged: " + error);
  return found;
}

using probabilistic::atProbabilityFloor;
using probabilistic::betaOfProbabilityFloor;

struct trialPoint {
  double x = 0.0;
  double beta = 0.0;
};

// One iteration: what it works with, and its outcome.
struct iteration {
  io::allData& data;
  schemeRun run;
  const iterationTexts& texts;
  int variableId = 0;
  logValueExport logValue = nullptr;
  double required = 0.0;
  double lower = 0.0;
  double upper = 0.0;
  double scale = 0.0;  // |xmin| + |xmax| after the start: the bracket widths are relative to it
  bool converged = false;
  bool ended = false;  // no design value, and why said
  double designValue = nan;
  double realised = nan;
  // The record of the design settings and what the iteration took from it, as its messages name
  // them; and the values tried within the bounds (those that may be the design value; method 7
  // extends its start values beyond them) with the lowest and the highest finite beta.
  std::string record{};
  std::string settingsText{};
  trialPoint lowest{nan, std::numeric_limits<double>::infinity()};
  trialPoint highest{nan, -std::numeric_limits<double>::infinity()};

  double evaluate(double x) {
    setDesignValueAndCalculate(data, x, run);
    const double beta = data.beta;
    if (x >= lower && x <= upper && std::isfinite(beta)) {
      if (beta < lowest.beta) lowest = {x, beta};
      if (beta > highest.beta) highest = {x, beta};
    }
    return beta;
  }
  double bounded(double x) const { return std::min(upper, std::max(x, lower)); }
  void log(double x) {
    if (logValue == nullptr) return;
    nativeIoInt id = variableId;
    nativeIoReal value = x;
    logValue(&id, &value);
  }
  // Logs, reports and evaluates a start value.
  double start(double x, std::string_view valueText, std::string_view betaText) {
    log(x);
    feedback::progressReportDouble(basic, valueText, x);
    const double beta = evaluate(x);
    feedback::progressReportDouble(texts.betaLevel, betaText, beta);
    return beta;
  }
  // The value 0 of iterateDesignValue whose beta exceeds the required one: 0 suffices, however far
  // beyond (a beta at the floor of the safe side included).
  bool convergeAtZero(double beta) {
    converged = true;
    designValue = 0.0;
    realised = beta;
    return true;
  }
  bool converge(double x, double beta) {
    if (!sound(beta)) return end("the beta of the design value found", beta);
    converged = true;
    designValue = x;
    realised = beta;
    return true;
  }
  // A beta the iteration may work with: finite, and inside the betas the normal tail tells apart.
  // One at the floor of the probabilities (about +-37.05) says only on which side of the limit
  // state the origin lies; interpolating on it, or taking it for a design value's, would give a
  // value that nothing computed.
  static bool sound(double beta) { return std::isfinite(beta) && !atProbabilityFloor(beta); }
  // Every end without a design value says why, then names the record of the design settings with
  // the values the iteration took from it. True: the iteration has ended.
  bool noDesignValue(const std::string& why) {
    ended = true;
    feedback::errorMessageTxt("No design value: " + why + ". " + record + ": " + settingsText);
    return true;
  }
  // Ends the iteration on a beta that gives it nothing to go on.
  bool end(std::string_view what, double beta) {
    if (std::isnan(beta)) {
      return noDesignValue(std::string(what) + " is not a number (the calculation of a trial value gave no result)");
    }
    return noDesignValue(std::string(what) + " is " + platform::trim(platform::formatG(beta, 14, 6)) +
                         ", at the floor of the failure probabilities (beta +-" +
                         platform::trim(platform::formatF(betaOfProbabilityFloor(), 8, 2)) +
                         "), which tells only that the section always or never fails there; choose start values " +
                         "nearer the design value");
  }
  // An iteration that gave up (its steps, or its bracket, ran out) says whether the required beta
  // lies beyond every beta it saw, or where those lay.
  void gaveUp() {
    const std::string r = platform::shortestReal(required);
    const auto at = [](trialPoint p) {
      return platform::shortestReal(p.beta) + " (at the value " + platform::shortestReal(p.x) + ")";
    };
    if (!(lowest.beta <= highest.beta)) {
      noDesignValue("no value tried within the bounds gave a beta");
    } else if (required > highest.beta) {
      noDesignValue("the required beta " + r + " is not reached: every value tried within the bounds gives less, at "
                    "most " + at(highest));
    } else if (required < lowest.beta) {
      noDesignValue("the required beta " + r + " is not reached: every value tried within the bounds gives more, at "
                    "least " + at(lowest));
    } else {
      noDesignValue("the iteration did not converge to the required beta " + r + ": the betas of the values tried " +
                    "lie from " + at(lowest) + " to " + at(highest) + ", and none within " +
                    platform::shortestReal(designBetaTolerance) + " of it was found");
    }
  }
  // A bracket whose two betas are the floor of one side, or one that is not a number, tells
  // nothing of where the required beta lies: the iteration ends (true) without a design value.
  bool uninformative(trialPoint p1, trialPoint p2, std::string_view what) {
    if (std::isnan(p1.beta)) return end(what, p1.beta);
    if (std::isnan(p2.beta)) return end(what, p2.beta);
    if (atProbabilityFloor(p1.beta) && atProbabilityFloor(p2.beta) &&
        std::signbit(p1.beta) == std::signbit(p2.beta)) {
      return end(what, p1.beta);
    }
    return false;
  }
  void stepLine(double beta, double x) const {
    feedback::progressReportTxt(texts.phaseLevel, std::string(texts.stepLine) + platform::formatF(required, 10, 4) +
                                                      platform::formatF(beta, 10, 4) + platform::formatF(x, 10, 4));
  }
  void phaseTitle(std::string_view title) const {
    feedback::progressReportTxt(texts.phaseLevel, title);
    if (texts.columnLine) {
      feedback::progressReportTxt(texts.phaseLevel, platform::formatA("Desired", 10) + platform::formatA("Current", 10) +
                                                        platform::formatA("Value", 10));
    }
  }
  // The bracket (p1, p2) after the trial point p: p becomes an end beyond the bracket, or, inside
  // it, replaces the end whose beta lies on the same side of the required beta.
  void updateBracket(trialPoint& p1, trialPoint& p2, trialPoint p) const {
    if (p.x < p1.x) {
      p2 = p1;
      p1 = p;
    } else if (p.x > p2.x) {
      p1 = p2;
      p2 = p;
    } else {
      const double d = p.beta - required;
      const double d1 = p1.beta - required;
      if ((d > 0.0 && d1 > 0.0) || (d < 0.0 && d1 < 0.0)) {
        p1 = p;
      } else {
        p2 = p;
      }
    }
  }
  // The convergence tests after a trial point p with bracket (p1, p2). A narrow bracket counts only
  // when its betas enclose the required one: one that does not (the required beta lies beyond the
  // bounds, or beta does not reach it) would otherwise be taken for a design value.
  bool reached(trialPoint p, trialPoint p1, trialPoint p2) {
    if (std::fabs(p.beta - required) <= designBetaTolerance) return converge(p.x, p.beta);
    const double d1 = p1.beta - required;
    const double d2 = p2.beta - required;
    const bool encloses = (d1 <= 0.0 && d2 >= 0.0) || (d1 >= 0.0 && d2 <= 0.0);
    if (encloses && std::fabs(p2.x - p1.x) / scale <= designBracketTolerance) {
      // The mean of a floor and another beta is no beta of the value found.
      if (!sound(p1.beta)) return end("the beta of an end of the bracket found", p1.beta);
      if (!sound(p2.beta)) return end("the beta of an end of the bracket found", p2.beta);
      return converge((p1.x + p2.x) / 2.0, (p1.beta + p2.beta) / 2.0);
    }
    return false;
  }
};

// The start values; false when the iteration has already converged (iterateDesignValue at 0) or
// ended (start betas that are not a number, or both at the floor of one side).
bool startValues(iteration& it, trialPoint& minimum, trialPoint& maximum) {
  const platform::Array<double>& values = it.data.designSettings.designIterationValues;
  minimum.x = std::min(it.upper, std::max(values(io::designIteration::startMinimum), it.lower));
  maximum.x = std::max(it.lower, std::min(values(io::designIteration::startMaximum), it.upper));
  if (minimum.x >= maximum.x) {
    feedback::fatalErrorTxt(
        "Incorrect start values for design iterations - minimum value should be smaller then the maximum value");
  }
  minimum.beta = it.start(minimum.x, it.texts.startMinimum, it.texts.betaMinimum);
  if (it.texts.designValueRule && minimum.x == 0.0 && minimum.beta > it.required) {
    it.convergeAtZero(minimum.beta);
    return false;
  }
  maximum.beta = it.start(maximum.x, it.texts.startMaximum, it.texts.betaMaximum);

  if (it.texts.designValueRule && it.required > maximum.beta) {
    // Beta rises with the value: move the upper start value up by the start interval until its beta
    // exceeds the required one.
    const double width = maximum.x - minimum.x;
    trialPoint previous = maximum;
    for (int k = 1; k <= designStepsPerPhase; ++k) {
      const double x = maximum.x + k * width;
      const double beta = it.start(x, "Design modified start value maximum: ", "Beta modified maximum value: ");
      if (beta > it.required) {
        minimum = previous;
        maximum = {x, beta};
        break;
      }
      previous = {x, beta};
    }
  }

  if (minimum.beta < designSecondTryBeta && maximum.beta > 0.0) {
    minimum.x = (minimum.x + maximum.x) / 2.0;
    minimum.beta = it.start(minimum.x, it.texts.secondTry, it.texts.betaSecondTry);
  }
  return !it.uninformative(minimum, maximum, "the beta of both start values");
}

// True when the secant method converged.
bool secantPhase(iteration& it, trialPoint minimum, trialPoint maximum) {
  it.phaseTitle("First attempt - secant method");
  trialPoint p1 = minimum;
  trialPoint p2 = maximum;
  if (p1.beta == p2.beta) return false;
  for (int k = 1;;) {
    const double x = it.bounded(p1.x + (it.required - p1.beta) / (p2.beta - p1.beta) * (p2.x - p1.x));
    const double beta = it.evaluate(x);
    if (it.texts.designValueRule && x == 0.0 && beta > it.required) return it.convergeAtZero(beta);
    it.stepLine(beta, x);
    if (std::isnan(beta)) return it.end("the beta of the trial value " + platform::shortestReal(x), beta);
    it.updateBracket(p1, p2, {x, beta});
    if (it.uninformative(p1, p2, "the beta of both ends of the bracket")) return true;
    if (it.reached({x, beta}, p1, p2)) return true;
    ++k;
    if (k > designStepsPerPhase || p1.beta == p2.beta) return false;
  }
}

// True when the bisection converged.
bool bisectionPhase(iteration& it, trialPoint a, trialPoint b) {
  it.phaseTitle("Second attempt - bisection method");
  const double t = it.required;
  if (t == a.beta) return it.converge(a.x, a.beta);
  double previous = nan;
  for (int k = 1;;) {
    if (t == b.beta) return it.converge(b.x, b.beta);
    double x = 0.0;
    if ((a.beta > t && t > b.beta) || (a.beta < t && t < b.beta)) {
      x = (a.x + b.x) / 2.0;
    } else if ((a.beta > t && b.beta > a.beta) || (a.beta < t && a.beta > b.beta)) {
      // The required beta lies beyond a: extend below it.
      x = it.bounded(a.x - (b.x - a.x) / 2.0);
    } else {
      x = it.bounded(b.x + (b.x - a.x) / 2.0);
    }
    if (k > 1 && std::fabs(previous - x) / it.scale <= designBisectionTolerance) return false;
    const double beta = it.evaluate(x);
    it.stepLine(beta, x);
    if (std::isnan(beta)) return it.end("the beta of the trial value " + platform::shortestReal(x), beta);
    it.updateBracket(a, b, {x, beta});
    if (it.uninformative(a, b, "the beta of both ends of the bracket")) return true;
    if (it.reached({x, beta}, a, b)) return true;
    ++k;
    if (k > designStepsPerPhase) return false;
    if (t == a.beta) return it.converge(a.x, a.beta);
    previous = x;
  }
}

void finish(iteration& it, const io::calculationSettings& settings) {
  io::allData& data = it.data;
  double returnTime = 0.0;
  probabilistic::returnTimeFromBeta(it.realised, returnTime);
  const double q = probabilistic::QFromBeta(it.realised);
  if (it.texts.resultsTitle) feedback::progressReportTxt(basic, "Design results");
  feedback::progressReportDouble(basic, it.texts.designValue, it.designValue);
  feedback::progressReportDouble(basic, it.texts.realised, it.realised);
  feedback::progressReportDouble(basic, it.texts.probability, q);
  feedback::progressReportDouble(basic, it.texts.returnPeriod, returnTime);

  if (!it.converged && !it.ended) it.gaveUp();
  data.converged = it.converged;
  if (it.converged) {
    data.designValue = it.designValue;
  } else {
    utilities::setToNaNDouble(data.designValue);
  }

  const std::string fileName = platform::trimRight(data.designTableFileName);
  if (fileName.empty()) {
    std::cout << "Value: " << platform::formatF(data.designValue, 10, 3) << std::endl;
  } else {
    reports::appendToDesignTable(fileName, std::nullopt, settings, static_cast<int>(std::lround(data.section.xCoordinate)),
                                 static_cast<int>(std::lround(data.section.yCoordinate)), data.designValue, it.realised);
  }
  io::writeDesignValueResults(data);
}

void iterate(io::allData& data, const io::calculationSettings& settings, schemeRun run, const iterationTexts& texts) {
  data.converged = false;
  const io::variableData* variable = strengthDesignVariable(data);
  if (variable == nullptr) {
    utilities::setToNaNDouble(data.designValue);
    return;
  }
  const platform::Array<double>& values = data.designSettings.designIterationValues;
  iteration it{data, run, texts};
  it.variableId = data.designSettings.designStrengthVariable.id;
  it.required = values(io::designIteration::requiredBeta);
  it.upper = values(io::designIteration::upperBound);
  it.lower = texts.designValueRule ? 0.0 : values(io::designIteration::lowerBound);
  if (data.variables(it.variableId).isStochast && variable->distributionType == probabilistic::distributionLogNormalII) {
    it.lower = std::max(it.lower, variable->parameter3 + designLowerBoundMargin);
  }

  it.record = io::inputRecordText(NATIVEIO_TABLE_DESIGN_SETTINGS, 1,
                                  {data.sectionId, data.mechanismId, data.alternativeId, data.layerId});
  const auto value = [&](int k) {
    return "designIterationValues(" + std::to_string(k) + ") = " + platform::shortestReal(values(k));
  };
  it.settingsText = value(io::designIteration::requiredBeta) + ", the required beta of strength variable " +
                    std::to_string(it.variableId) + " (" + platform::trimRight(data.variables(it.variableId).name) +
                    "), with the start values " + value(io::designIteration::startMinimum) + " and " +
                    value(io::designIteration::startMaximum) + " and the bounds " +
                    (texts.designValueRule ? std::string("0 (of this method)")
                                           : value(io::designIteration::lowerBound)) +
                    " and " + value(io::designIteration::upperBound);
  it.logValue = findLogValue();
  feedback::feedbackPrintContext();
  feedback::progressReportDouble(basic, "Required reliability index: ", it.required);

  trialPoint minimum;
  trialPoint maximum;
  if (startValues(it, minimum, maximum)) {
    it.scale = std::fabs(minimum.x) + std::fabs(maximum.x);
    if (!secantPhase(it, minimum, maximum) && !texts.designValueRule) bisectionPhase(it, minimum, maximum);
  }
  finish(it, settings);
}

} // namespace

void iterateToGivenBeta(io::allData& data, const io::calculationSettings& settings, schemeRun run) {
  iterate(data, settings, run, toGivenBetaTexts);
}

void iterateDesignValue(io::allData& data, const io::calculationSettings& settings, schemeRun run) {
  iterate(data, settings, run, designValueTexts);
}

void calculateDesignValue(io::allData& data, const io::calculationSettings& settings, schemeRun run) {
  switch (data.designSettings.designMethod) {
    case 6:
      iterateToGivenBeta(data, settings, run);
      break;
    case 7:
      iterateDesignValue(data, settings, run);
      break;
    default:
      feedback::fatalErrorInt("Unknown design method: ", data.designSettings.designMethod);
      return;
  }
  // The design point of the design value in full: the governing wind direction alone, with every
  // submechanism.
  const int governing = data.governingWindDirection;
  if (governing < 1 || governing > data.windWaves.size()) {
    feedback::fatalErrorInt("No governing wind direction for the design point of the design value:", governing);
    return;
  }
  for (io::windWave& wave : data.windWaves) wave.isUsed = false;
  data.windWaves(governing).isUsed = true;
  data.evaluateAllSubmechanisms = true;
  run(data);
}

} // namespace calculation
