#pragma once
// What the calculation schemes share: the design points they write to the computation log (and,
// through it, to the native design-point log), each with its nesting level (the record's
// currentEvaluation when it is written) and one of the kinds below; the closing situations and
// wind directions they compute; and the outcome "no result".

#include <optional>
#include <string_view>

#include "io/allInputData.h"
#include "platform/indexedArray.h"
#include "probabilistic/vectorView.h"

namespace calculation {

// What a logged design point is.
namespace pointKind {
constexpr int mechanism = 0;                 // the mechanism for one wind direction and closing situation
constexpr int section = 1;                   // upscaled to the dike section (scheme "APT")
constexpr int windDirection = 2;             // per wind direction, upscaled and after its probability
constexpr int windDirectionsCombined = 3;    // combined over wind directions
constexpr int calculationPeriod = 4;         // the final result for the calculation period
constexpr int faultTree = 5;                 // a fault-tree combination
constexpr int largestDischargeDuration = 6;  // a closing scenario upscaled to the largest discharge duration
constexpr int submechanism = 7;
constexpr int scenarioRule = 8;              // a closing-scenario rule
constexpr int scenarioProbability = 9;       // the rule after its probability
constexpr int rulesCombined = 10;            // the rules of a closing scenario combined
constexpr int scenariosCombined = 11;        // the closing scenarios combined
constexpr int largestBlock = 12;             // upscaled to the largest block duration (scheme "FBC")
} // namespace pointKind

// writeDesignPoint of (beta, alphas) with period 0, the wind direction and closing situation shown
// (0: not shown), the block durations D(durationsClosingSituation, durationsWindDirection, ·) and
// the governing wind direction when given.
void logSchemePoint(const io::allData& data, std::string_view title, int level, int kind, int windDirection,
                    int closingSituation, double beta, probabilistic::ConstRealVector alphas,
                    int durationsClosingSituation, int durationsWindDirection,
                    std::optional<int> governingWindDirection = std::nullopt);

// The work arrays every scheme has, allocated in two parts around its own: first the block
// durations (the record's referencePeriods, anew, every element 0), the closing situations' points
// (closing situation x variable) and the wind direction's point; last the alphas combined over the
// wind directions and the final ones. A failed allocation is the fatal error "Allocation of an
// array failed - size: " with the element count, and false.
struct schemeWorkArrays {
  platform::Array<double> closingBetas;     // per closing situation of the current wind direction
  platform::Matrix<double> closingAlphas;
  platform::Array<double> directionAlphas;  // the point of the current wind direction
  platform::Array<double> combinedAlphas;   // over the wind directions
  platform::Array<double> finalAlphas;      // for the calculation period

  bool allocateFirst(io::allData& data);
  bool allocateLast(io::allData& data);
};

// The number of closing scenarios of wind direction w (0 when the record holds none for it).
int closingScenarioCount(const io::allData& data, int w);

// The closing situations a scheme computes for wind direction w: 1 .. max(1, min(G,
// nrClosingSituations)), G its number of closing scenarios.
int closingSituationsToCompute(const io::allData& data, int w);

// The first wind direction whose wind wave is used; 0 after the fatal error "No wind direction is
// used in this calculation" when there is none.
int firstUsedWindDirection(const io::allData& data);

// The position of the smallest beta, the first of equal ones (a later one must be strictly
// smaller); 1 with fewer than two.
int governingWindDirection(const platform::Array<double>& betas);

// The record's result is "no result": beta NaN, nVar alphas 0.
void leaveNoResult(io::allData& data);

// The design point of the current wind direction w from the points of its closing situations
// (closingBetas(c), row c of closingAlphas): closing situation 1's under design method 5 (design
// criteria), where it is also stored for w when hasCriterionScenarios (with the durations
// D(1, w, ·) when `withDurations`), and when w has no closing scenarios; otherwise the closing
// scenarios combined (calculateClosingScenarios). True when the closing scenarios were combined.
bool windDirectionDesignPoint(io::allData& data, const platform::Array<double>& closingBetas,
                              const platform::Matrix<double>& closingAlphas, bool withDurations, double& beta,
                              probabilistic::RealVector alphas);

// The end of a scheme, at level L, from the wind directions' design points after their probability
// (betasAfter, alphasAfter) and their betas before it: the governing wind direction;
// combineWindDirections and calculateWindDirectionStochast, logged "Combined over wind directions"
// (L+1, kind 3, with the governing wind direction); upscaleToCalculationPeriod, logged "Final result
// for calculation period" (L, kind 4): the record's result. Both rows show the durations
// D(1, 1, ·). combinedAlphas and finalAlphas are work arrays of nVar elements; the final alphas
// are moved into the record.
void combineWindDirectionsIntoResult(io::allData& data, int level, const platform::Array<double>& betasBefore,
                                     const platform::Array<double>& betasAfter,
                                     const platform::Matrix<double>& alphasAfter,
                                     platform::Array<double>& combinedAlphas, platform::Array<double>& finalAlphas);

} // namespace calculation
