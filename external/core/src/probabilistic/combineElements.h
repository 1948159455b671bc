#pragma once
// Combining design points ("elements").
//
// An element is a reliability index beta and one influence coefficient per variable, the strength
// variables first and the load variables after them; its failure probability is QFromBeta(beta)
// and its design point in u-space is u = -alpha * beta. A list of n elements is betas(1..n) with
// alphas(1..n, 1..m), the alphas of element i being row i. rho(k) is the correlation of variable
// k between two elements (1 the same variable, 0 independent).
//
// Combination code: 1 OR (fails when either fails; series system), 0 AND (fails only when both
// fail; parallel system); every other code is the fatal error "Unknown combination - code:".
//
// Every routine writes its result into the caller's beta and alpha arguments and works on copies
// of its input lists. A fatal error that returns (the expected-fatal-error mode) leaves a NaN
// index where no result could be formed. Main thread only: Hohenbichler keeps the x and alpha
// arrays of its FORM computation in module state.

#include <string>

#include "platform/indexedArray.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/vectorView.h"

namespace probabilistic {

constexpr int combinationAnd = 0;
constexpr int combinationOr = 1;

// The floors of the indices: those of the probabilities 1 and 1e-300, about -37.05 and 37.05 (the
// failing and the safe floor). An index at or beyond a floor stands for every index beyond it: it
// says on which side of the limit state the origin lies, not how far away. So the floors decide a
// system before any formula does where one element decides it alone:
// - an OR with an element at or beyond the failing floor fails: the failing floor; an AND with an
//   element at or beyond the safe floor never fails: the safe floor.
// Elsewhere two distinct elements are combined by the formula in probabilities, held within the
// bound of their system and the floors (withinSystemBound): two elements at the safe floor in series
// fail with the sum of their probabilities, 2e-300, whose index lies just inside the floor, and an
// element beyond the safe floor ORed with one of 3 gives the index of that one's probability.
// True when the floors decide the system of the distinct elements beta1 and beta2, with its index in
// `index`; false for a NaN element. code is combinationOr or combinationAnd.
bool systemDecidedByFloors(double beta1, double beta2, int code, double& index);

// A series of one element with itself (the blocks of a period, the stretches of a section) is that
// element where it lies at or beyond a floor, on either side: the floor of its side, for any number
// of blocks and any length. No formula may turn the floor's q into a probability of its own (1e-300
// times the 1e300 blocks of a period is not a failure; a length of 1e308 times a q of 0 is not a
// number). The same rule as systemDecidedByFloors, with the element itself on the other side too.
// True when beta lies at or beyond a floor, with that floor in `index`; false for NaN.
bool elementDecidedByFloors(double beta, double& index);

// The bound every system of two elements obeys, whatever their correlation: a series (OR) fails at
// least as often as its weaker element, so its index is at most the smaller of the two; a parallel
// system (AND) fails at most as often as its stronger element, so its index is at least the larger.
// `combined` is the index a formula gave the system; where the arithmetic carried it past that
// bound (an index read back from its q a bit above the element's), the bound is returned, and where
// the floors decide the system (systemDecidedByFloors), their index. Every index of a series or
// parallel system the kernel forms passes through it: two elements combined (systemIndex), and a
// series of one element upscaled in time or over length (with beta1 = beta2, once
// elementDecidedByFloors has left it to the formula); the combination of two elements holds the
// same bound in probabilities first (an element whose q rounds to 1 ORed with one of 2.57 was read
// back as -8.21, the beta of 1 - 2^-53). A bound beyond the floors is held at them (two elements of
// 40 in series give the safe floor). A NaN stays NaN.
double withinSystemBound(double combined, double beta1, double beta2, int code);

// The index of the system of the distinct elements beta1 and beta2: where the floors decide it, theirs, and `formula` is
// not called (its arithmetic would give a floor a probability of its own, or fail on it: a length
// of 1e308 times a q of 0); otherwise formula(), held within the bound (withinSystemBound).
template <class Formula>
double systemIndex(double beta1, double beta2, int code, Formula formula) {
  double index = 0.0;
  if (systemDecidedByFloors(beta1, beta2, code, index)) return index;
  return withinSystemBound(formula(), beta1, beta2, code);
}

// The index of an event that occurs with probability `weight` and then fails as an element of
// failure probability q and survival s does (an alternative of that share, a wind direction of that
// probability), from both tails: the failure w q and the survival (1 - w) + w s, the smaller
// deciding, so that an element near certain failure keeps its index where w is 1 (betaFromQ of
// Q(-8) is -7.99). Where the failure is the smaller tail this is betaFromQ(w q). The element's
// tails are each as formed on its own (Q(beta) and Q(-beta)). An element without a result (a NaN
// tail) gives no index, NaN, without an error of its own: the element's verdict says why. A NaN
// weight is the fatal error of indexOfTails, and the index is NaN.
double weightedIndex(const Tails& element, double weight);
// The same for a weight formed with its complement (`failure` the probability that the event
// occurs, `survival` that it does not, each from its own tails): the survival is then
// weight.survival + w s. A weight near 1 (a band of a normal variable that holds all but its far
// tails) keeps so the digits of its complement, which 1 - w would round away.
double weightedIndex(const Tails& element, const Tails& weight);
// The same for the element of index beta, its tails those of tailsOfBeta.
double weightedIndex(double beta, double weight);

// pVgivenU: the probability that element V (index betaV) fails given that element U (failure
// probability pfU) fails, the two having correlation rho, by FORM, judged as every result that is
// combined; where FORM does not converge at once (rho above -1), FORM again with smaller steps. NaN
// where neither converged: no conditional probability (the warnings of FORM say why), unless U fails
// surely or V surely or never, where the condition changes nothing: Q(betaV). At rho -1 FORM's own
// value, converged or not: exact where the failure domains overlap, and a last point far out where
// they do not meet.
void Hohenbichler(double betaV, double pfU, double rho, double& pVgivenU);

// The data of Hohenbichler's first FORM computation (released by the caller): u1 and u2 standard
// normal, betaV, pfU and rho (already limited to [-1, 0.98]) deterministic, relaxation 0.4,
// derivative step 0.1, every other setting at its default.
struct ProbabilisticData;
void setHohenbichlerForm(ProbabilisticData& data, double betaV, double pfU, double rho);

// The conditional limit state of Hohenbichler's FORM computation over
// x = (u1, u2, betaV, pfU, rho): z = betaV - rho * b - sqrt(1 - rho^2) * u2 with b the index
// of the probability pfU * PFromBeta(u1).
void zFuncHohenbichler(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message);
// The same limit state with its arguments apart; nothing in the kernel calls it.
double zFuncHohenbichlerValue(double u1, double u2, double betaV, double pfU, double rho, int& errorCode,
                              std::string& message);

// Combines (beta1, alpha1) and (beta2, alpha2) into (betaC, alphaC). When both split outputs are
// given they receive the parts of alphaC carried by element 1's variables and by the part of
// element 2's variables independent of element 1. A combined index that no variable moves (every
// probability below the floor of betaFromQ, as for AND with an element that cannot fail) takes the
// alphas of the element that governs it: for AND the larger index, for OR the smaller.
void combineTwoElementsPartialCorrelation(double beta1, ConstRealVector alpha1, double beta2, ConstRealVector alpha2,
                                          ConstRealVector rho, double& betaC, RealVector alphaC, int code,
                                          RealVector* alphaPart1 = nullptr, RealVector* alphaPart2 = nullptr);

// The pair (i1 < i2) among the first nElements rows of alphas with the largest correlation
// sum_k alphas(i, k) * alphas(j, k) * rho(k), the sum rounded to 4 bytes after every addition; of
// equally correlated pairs the first in the order of the loops (i rising, and j within it).
void calculateCombinationWithLargestCorrelation(int nVariables, ConstRealVector rho, int nElements,
                                                const platform::Matrix<double>& alphas, int& i1, int& i2);

// Reduces the list to one element by combining the most correlated pair first, repeatedly: the
// pair is taken out of the list and its combination put last. The list is taken in the order it
// is given; of equally correlated pairs the first is combined, so that the same list in another
// order may give another index. The pairwise reduction approximates the system's probability:
// how far it lies from the exact one is in docs/limits.md.
void combineMultipleElements(const platform::Array<double>& betas, const platform::Matrix<double>& alphas,
                             ConstRealVector rho, double& betaC, RealVector alphaC, int code = combinationOr);

// combineMultipleElements with every variable fully correlated.
void combineMultipleElementsFullCorrelation(const platform::Array<double>& betas,
                                            const platform::Matrix<double>& alphas, double& betaC,
                                            RealVector alphaC, int code = combinationOr);

// Each element's failure probability weighted by its percentage, then combined as
// combineMultipleElements does with uncorrelated variables.
void combineMultipleElementsProb(const platform::Array<double>& betas, const platform::Matrix<double>& alphas,
                                 const platform::Array<double>& percentages, double& betaC, RealVector alphaC,
                                 int code = combinationOr);

// The element with the largest index, unchanged; of equal maxima the first.
void selectLargestBetaElement(const platform::Array<double>& betas, const platform::Matrix<double>& alphas,
                              double& betaOut, RealVector alphaOut);

// As combineMultipleElements, with the correlation of variable k given per pair of elements:
// rho(i, j, k). The correlations of a combined element with the others follow from its split alphas.
void combineMultipleElementsSpatialCorrelated(const platform::Array<double>& betas,
                                              const platform::Matrix<double>& alphas,
                                              const platform::Array3<double>& rho, double& betaC, RealVector alphaC,
                                              int code = combinationOr);

// The pair search of combineMultipleElementsSpatialCorrelated as a routine of its own.
void calculateCombinationWithLargestCorrelationSpatialCorrelated(int nVariables, const platform::Array3<double>& rho,
                                                                 int nElements, const platform::Matrix<double>& alphas,
                                                                 int& i1, int& i2);

} // namespace probabilistic
