#pragma once
// What the calculation schemes share: the design points they write to the computation log (and,
// through it, to the native design-point log), each with its nesting level (the record's
// currentEvaluation when it is written) and one of the kinds below; their work arrays; the closing
// situations and wind directions they compute, and how they combine them; and the outcome "no
// result".

#include <new>
#include <optional>
#include <string_view>

#include "io/allInputData.h"
#include "platform/indexedArray.h"
#include "probabilistic/vectorView.h"
#include "probabilistic/workArrays.h"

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
constexpr int dischargeWave = 6;             // the time steps combined to a discharge wave (scheme "NTI")
constexpr int submechanism = 7;
constexpr int scenarioRule = 8;              // a closing-scenario rule
constexpr int scenarioProbability = 9;       // the rule after its probability
constexpr int rulesCombined = 10;            // the rules of a closing scenario combined
constexpr int scenariosCombined = 11;        // the closing scenarios combined
constexpr int largestBlock = 12;             // upscaled to the largest block duration (scheme "FBC")
} // namespace pointKind

// writeDesignPoint of (beta, alphas) with the wind direction and closing situation shown (0: not
// shown), the block durations D(durationsClosingSituation, durationsWindDirection, ·), the
// governing wind direction when given and the period number (the time step of scheme "NTI"; 0:
// not shown).
void logSchemePoint(const io::allData& data, std::string_view title, int level, int kind, int windDirection,
                    int closingSituation, double beta, probabilistic::ConstRealVector alphas,
                    int durationsClosingSituation, int durationsWindDirection,
                    std::optional<int> governingWindDirection = std::nullopt, int period = 0);

// The fatal error "Allocation of a two dimensional matrix failed - size: " with the element count.
void matrixAllocationFailed(long size);

// probabilistic::allocateArrays for a matrix of `size` elements; with `asMatrix` a failure is
// reported as a matrix's (matrixAllocationFailed), else as an array's.
template <class Allocate>
bool allocateMatrix(long size, bool asMatrix, Allocate allocate) {
  if (!asMatrix) return probabilistic::allocateArrays(size, allocate);
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    matrixAllocationFailed(size);
    return false;
  }
  return true;
}

// The work arrays every scheme has, allocated in two parts around its own: first the block
// durations (the record's referencePeriods, anew, every element 0), the closing situations' points
// (closing situation x variable) and the wind direction's point; last the alphas combined over the
// wind directions and the final ones. A failed allocation is the fatal error "Allocation of an
// array failed - size: " with the element count (for the closing alphas, with `matrices`, the
// matrix's), and false. Every element starts at 0.
struct schemeWorkArrays {
  platform::Array<double> closingBetas;     // per closing situation of the current wind direction
  platform::Matrix<double> closingAlphas;
  platform::Array<double> directionAlphas;  // the point of the current wind direction
  platform::Array<double> combinedAlphas;   // over the wind directions
  platform::Array<double> finalAlphas;      // for the calculation period

  bool allocateFirst(io::allData& data, bool matrices = false);
  bool allocateLast(io::allData& data);
};

// The work arrays of the wind directions of one block of time (scheme "APT", a time step of scheme
// "NTI"), allocated in this order, every element 0: the current wind direction's point upscaled to
// the section (nVar), the wind directions' betas before their probability (nWD, reported with
// `betasBeforeCount`), after it (nWD) and the alphas after it (nWD x nVar, a matrix's failure with
// `matrices`). False after the fatal error of a failed allocation.
struct windDirectionArrays {
  platform::Array<double> sectionAlphas;
  platform::Array<double> betasBefore;
  platform::Array<double> betasAfter;
  platform::Matrix<double> alphasAfter;

  bool allocate(const io::allData& data, long betasBeforeCount, bool matrices);
};

// How a scheme logs the wind directions of one block of time: the mechanism's points at level
// base + 3 (base + 8 with closing scenarios), the wind direction's point and its point upscaled to
// the section (with this title and kind) at base + 2, the point after its probability at base + 1;
// every one with this period number (0: none).
struct windDirectionStage {
  int base = 0;
  int period = 0;
  std::string_view sectionTitle;
  int sectionKind = 0;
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

// The design points of every wind direction for one block of time. Per used wind direction i
// (currentWindDirection), G its closing scenarios:
//   1. per closing situation j = 1 .. max(1, min(G, nrClosingSituations)) (currentClosingSituation):
//      setBlockDurations, calculateMechanismForWindDirection, logged "Mechanisme given wind
//      direction" (kind 0, durations D(j, i, ·)) at base + 3, or base + 8 when G > 0; those not
//      computed have beta NaN;
//   2. at level base + 2 its point (windDirectionDesignPoint, without durations);
//   3. upscaleToSection, logged with the stage's title and kind (durations D(1, i, ·)), its beta
//      betasBefore(i);
//   4. at level base + 1 applyWindDirectionProbability into betasAfter(i) and row i of
//      alphasAfter, logged "Dike section and wind direction" (kind 2, durations D(1, i, ·)).
// A wind direction that is not used then has beta 50 before and after its probability, and the
// alphas after it and the durations D(1, ·) of firstUsed. False when a wind direction has no design
// point (after the fatal errors that said why): the caller leaves no result.
bool computeWindDirectionPoints(io::allData& data, const windDirectionStage& stage, int firstUsed,
                                schemeWorkArrays& common, windDirectionArrays& a);

// The point combined over the wind directions at `level`, from their points after their
// probability (betasAfter, alphasAfter) and their betas before it: the governing wind direction;
// combineWindDirections and calculateWindDirectionStochast into (beta, combinedAlphas), logged
// "Combined over wind directions" (kind 3, durations D(1, 1, ·), with the governing wind direction
// and the period number).
double combineWindDirectionsPoint(io::allData& data, int level, int period, const platform::Array<double>& betasBefore,
                                  const platform::Array<double>& betasAfter,
                                  const platform::Matrix<double>& alphasAfter,
                                  platform::Array<double>& combinedAlphas);

// The record's result at `level`: upscaleToCalculationPeriod of (beta, alphas), logged "Final
// result for calculation period" (kind 4, durations D(1, 1, ·)). finalAlphas is a work array of
// nVar elements, moved into the record.
void storeFinalResult(io::allData& data, int level, double beta, probabilistic::ConstRealVector alphas,
                      platform::Array<double>& finalAlphas);

// The end of a scheme, at level L: combineWindDirectionsPoint at L+1 (period 0), then
// storeFinalResult at L.
void combineWindDirectionsIntoResult(io::allData& data, int level, const platform::Array<double>& betasBefore,
                                     const platform::Array<double>& betasAfter,
                                     const platform::Matrix<double>& alphasAfter,
                                     platform::Array<double>& combinedAlphas, platform::Array<double>& finalAlphas);

} // namespace calculation
