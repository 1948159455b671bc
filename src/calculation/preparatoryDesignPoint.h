#pragma once
// The design point of the preparatory plug-in's stochasts for one water level, condensed to one
// alpha per variable id (several stochasts may stand for the same variable), and the single
// evaluations of its limit state that the preparatory computation makes between passes.
//
// The stochasts are the running calculation's preparatoryVariables (nrPreparatoryVariables = n):
// variable i of the computation is stochast i, with its distribution type and parameters 1 to 4
// as the plug-in reports them (stochastic exactly when the type is not 0).
//
// Main thread; ZFuncPreparatory runs inside the probabilistic method on several threads.

#include "io/allInputData.h"
#include "probabilistic/probabilisticData.h"

namespace calculation {

// Stochasts 1..n read from the plug-in (zFuncGetStochast) into the running calculation's
// preparatoryVariables and into `probabilistic` (released first, then initialised for n
// variables), and xValues(1..n) := their values at u = -1.65.
void setPreparatoryStochasts(probabilistic::ProbabilisticData& probabilistic, probabilistic::RealVector xValues,
                             int n);

// The design point of the n stochasts on ZFuncPreparatory: a data set filled by
// setPreparatoryStochasts, the method and its settings of submechanism 1 of the running
// calculation (setProbabilisticMethod), then start vector 0 and FORM with start method 1, at most
// 30 iterations, epsilon beta and epsilon z 0.001, relaxation 0.75. alphas(1..n), beta and
// xValues(1..n) out. Without a submechanism 1 the fatal error "The preparatory computation takes
// its method from the first submechanism, and there is none"; beta NaN, alphas 0. The result is
// stored with the stability results: one the method cannot vouch for within its accuracy (FORM
// that did not converge, ...) is none, beta NaN with the warning "No result of <method>: <why>".
void calculatePreparatoryDesignPoint(int n, probabilistic::RealVector alphas, double& beta,
                                     probabilistic::RealVector xValues);

// One evaluation of ZFuncPreparatory at xValues(1..n) with logging switch 1; when fillFirst, the
// stochasts are first set up and xValues set to their values at u = -1.65
// (setPreparatoryStochasts). A non-zero status is the fatal error with the limit state's message.
// Returns true when the evaluation succeeded.
bool evaluatePreparatoryLimitState(int n, double& z, probabilistic::RealVector xValues, bool fillFirst);

// Steps 3 and 4 of condenseDesignPoint: the distinct ids of `ids` in order of first occurrence, and
// per distinct id the condensed alpha sqrt(S), S the sum of the squared alphas(k) of the k with that
// id, negative when the alpha of largest magnitude among them (the first of equal magnitudes) is
// negative. The sum of the squared condensed alphas is that of the alphas.
struct condensedAlphas {
  platform::Array<int> ids;
  platform::Array<double> alphas;
};
condensedAlphas condenseAlphas(const platform::Array<int>& ids, const platform::Array<double>& alphas);

// Fills `entry` for one water level:
//   1. the entry back to its initial state;
//   2. the design point (calculatePreparatoryDesignPoint), xValues left at it;
//   3-4. the stochasts' alphas condensed by their variable ids (condenseAlphas), m distinct ids;
//   5. entry := water level, the design point's beta (not recomputed from the condensed alphas),
//      m, the ids, the condensed alphas;
//   6. the computation log: "BetaCondensed " and each "AlphaCondensed " (F12.5).
void condenseDesignPoint(int n, const platform::Array<io::variableData>& stochasts, double waterLevel,
                         io::kelvastParameters& entry, probabilistic::RealVector xValues);

} // namespace calculation
