#include "probabilistic/combineElements.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "feedback/feedback.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/workArrays.h"
#include "utilities/precision.h"
#include "utilities/vectorUtilities.h"

namespace probabilistic {

namespace {

// Module state.
struct CombineElementsState {
  // x-values and alphas of Hohenbichler's FORM computation; zeroed at every call that runs FORM.
  std::array<double, 5> hohenbichlerX{};
  std::array<double, 5> hohenbichlerAlpha{};
};
CombineElementsState& state() {
  static CombineElementsState s;
  return s;
}

double quietNaN() {
  double x;
  utilities::setToNaNDouble(x);
  return x;
}

// The index of an event from its failure probability pf where that is the smaller tail (at most
// 0.5, or so near it that 1 - pf loses nothing), from its survival ps where that is, or from both
// tails (indexOfTails: the smaller decides, so that a probability near 1 keeps the digits of its
// complement). A tail that is no result (NaN: FORM gave no conditional probability, and said why)
// gives no index: NaN, without a fatal error of its own.
double indexOfFailure(double pf) { return std::isnan(pf) ? quietNaN() : indexOfTails({pf, 1.0 - pf}); }
double indexOfSurvival(double ps) { return std::isnan(ps) ? quietNaN() : indexOfTails({1.0 - ps, ps}); }
double indexOfBothTails(double pf, double ps) {
  if (std::isnan(pf) || std::isnan(ps)) return quietNaN();
  return indexOfTails({pf, ps});
}

// Column-major row copy helpers: the alphas of element i are row i of the list's matrix.
void copyRow(const platform::Matrix<double>& from, std::ptrdiff_t i, platform::Matrix<double>& to, std::ptrdiff_t k) {
  for (std::ptrdiff_t j = 1; j <= from.columns(); ++j) to(k, j) = from(i, j);
}

// The probability that the elements of indices b1 and b2 (failure probabilities q1 and q2) fail
// together: pfU * P(V | U), U the element with the larger index (element 2 for equal ones) and V the
// other, held within the bound of an AND, min(q1, q2); NaN where FORM gave no conditional probability.
double bothFail(double b1, double b2, double q1, double q2, double rhoEquivalent) {
  const double pfU = b1 > b2 ? q1 : q2;
  const double betaV = b1 > b2 ? b2 : b1;
  double pVgivenU = 0.0;
  Hohenbichler(betaV, pfU, rhoEquivalent, pVgivenU);
  return std::min(pfU * pVgivenU, std::min(q1, q2));
}

// The tail of a system whose index decided it: the failure or the survival; unknown before both
// are formed.
enum class Tail { unknown, failure, survival };

// The index of the AND of b1 and b2 from both tails of the system, each formed where it is small:
// the failure, both fail (bothFail), and the survival, either survives: s1 + s2 less the probability
// that both survive, which is the AND of the complements (indices -b1 and -b2, the same correlation:
// the complement of an element has the negated alphas), held within [max(s1, s2), 1]. The smaller
// tail decides (betaFromTails). Which one that is the elements' own tails tell at once in most
// cases, and only that one is formed: the failure where an element fails with at most 0.5 (then
// both fail with at most 0.5), the survival where s1 + s2 is at most 0.5. In between both are
// formed. `decided` (where given) says which tail decided; a `known` tail (the one that decided at
// a point 0.01 away, for the differences of the combination's alphas) is formed alone wherever the
// point lies, also across those two bounds, so that the differences take the side of the index
// they are differences of, at one FORM each.
// Where the floors decide the system, their index; otherwise held within the system's bound
// (systemIndex). NaN where a tail is no result (its FORM said why).
double andIndex(double b1, double b2, double rhoEquivalent, Tail known = Tail::unknown, Tail* decided = nullptr) {
  if (std::isnan(b1) || std::isnan(b2)) return quietNaN();
  return systemIndex(b1, b2, combinationAnd, [&] {
    const auto failure = [&] { return bothFail(b1, b2, QFromBeta(b1), QFromBeta(b2), rhoEquivalent); };
    const double s1 = QFromBeta(-b1), s2 = QFromBeta(-b2);
    const auto survival = [&] {
      return std::clamp(s1 + s2 - bothFail(-b1, -b2, s1, s2, rhoEquivalent), std::max(s1, s2), 1.0);
    };
    if (known == Tail::failure) return indexOfFailure(failure());
    if (known == Tail::survival) return indexOfSurvival(survival());
    const auto decide = [&](Tail tail) {
      if (decided != nullptr) *decided = tail;
    };
    // An element fails with at most 0.5 exactly where its index is not negative.
    if (std::max(b1, b2) >= 0.0) {
      decide(Tail::failure);
      return indexOfFailure(failure());
    }
    if (s1 + s2 <= 0.5) {
      decide(Tail::survival);
      return indexOfSurvival(survival());
    }
    const double pf = failure(), ps = survival();
    if (decided != nullptr && !std::isnan(pf) && !std::isnan(ps)) *decided = pf <= ps ? Tail::failure : Tail::survival;
    return indexOfBothTails(pf, ps);
  });
}

// The combined index of two indices b1 and b2 with the equivalent correlation rhoEquivalent. An OR
// is the complement of the AND of the complements, OR(b1, b2) = -AND(-b1, -b2), formed so: the
// series and the parallel system are one computation, and the failing side of a series is
// resolved as far as the safe side of a parallel system. Where the OR fails with at most 0.5 this
// is the OR of the elements' probabilities, q1 + q2 - pfU * P(V | U). `known` and `decided` are
// those of the AND (of the complements for an OR).
double combinedIndex(double b1, double b2, double rhoEquivalent, int code, Tail known = Tail::unknown,
                     Tail* decided = nullptr) {
  if (code == combinationOr) return -andIndex(-b1, -b2, rhoEquivalent, known, decided);
  return andIndex(b1, b2, rhoEquivalent, known, decided);
}

// The correlation of elements i and j that the pair search compares: c(i, j) = sum_k alphas(i, k) *
// alphas(j, k) * r(i, j, k). Each product is formed in 8 bytes, but the running sum is kept in 4 bytes
// (widened, added, rounded back after every addition): kept so, since it decides which pair is
// combined first.
template <class Correlation>
double pairCorrelation(int nVariables, const platform::Matrix<double>& alphas, Correlation correlation, int i, int j) {
  float sum = 0.0f;
  for (int k = 1; k <= nVariables; ++k) {
    const double product = alphas(i, k) * alphas(j, k) * correlation(i, j, k);
    sum = static_cast<float>(static_cast<double>(sum) + product);
  }
  return sum;
}

// Pair search over the first nElements elements: pair (1, 2) is taken first with best value -1,
// and a later pair in the order of the loops (i = 1..n-1, j = i+1..n) replaces it only when its
// correlation is strictly larger, so that of equally correlated pairs the first in the list is
// combined. Which pair that is, and so the combined index, may depend on the order in which the
// list is given: the pairwise reduction is an approximation whose order is part of the method.
template <class Correlation>
void largestCorrelationPair(int nVariables, int nElements, const platform::Matrix<double>& alphas,
                            Correlation correlation, int& i1, int& i2) {
  i1 = 1;
  i2 = 2;
  double best = -1.0;
  for (int i = 1; i <= nElements - 1; ++i) {
    for (int j = i + 1; j <= nElements; ++j) {
      const double c = pairCorrelation(nVariables, alphas, correlation, i, j);
      if (c > best) {
        best = c;
        i1 = i;
        i2 = j;
      }
    }
  }
}

// A list of no element leaves the outputs as they are; a list of one element is its result.
// True for both: there is nothing to combine.
bool fewerThanTwoElements(const platform::Array<double>& betas, const platform::Matrix<double>& alphas, double& betaC,
                          RealVector alphaC) {
  if (betas.size() == 1) {
    betaC = betas(betas.lower());
    for (std::ptrdiff_t k = 1; k <= alphaC.size(); ++k) alphaC(k) = alphas(1, k);
  }
  return betas.size() < 2;
}

// Shrinks a list of count elements after combining i1 < i2: elements i1+1..i2-1 move down one
// place, i2+1..count two places; place count-1 is left for the combined element.
template <class Move>
void shrinkList(int i1, int i2, int count, Move move) {
  for (int k = i1 + 1; k <= i2 - 1; ++k) move(k, k - 1);
  for (int k = i2 + 1; k <= count; ++k) move(k, k - 2);
}

// The alphas of a combination whose index no variable moves: every finite difference is 0, as
// when the two elements are so unlikely to fail together that each probability lies below the
// floor of betaFromQ (an AND with an element that cannot fail). The differences then give no
// direction, and normalising their zero vector would spread 1/sqrt(n) over every variable, also
// over variables that neither element has. The element that governs the combination gives them
// instead: for AND the one less likely to fail (U, the larger index; element 2 for equal ones),
// for OR the one more likely to fail (the smaller index; element 2 for equal ones, the U of the AND
// of the complements, whose alphas the OR's are negated). The parts say how the combined variable
// is made of element 1's variable and of the part of element 2's independent of it, in the size of
// the alpha (its sign is the alpha's, of the combined variable, as where the differences give the
// parts): element 1's variable wholly, or of element 2's rho(i) shared and sqrt(1 - rho(i)^2)
// independent. Elements without alphas give a combination without alphas.
void takeGoverningAlphas(double beta1, ConstRealVector alpha1, double beta2, ConstRealVector alpha2,
                         ConstRealVector rho, int code, RealVector alphaC, RealVector* alphaPart1,
                         RealVector* alphaPart2) {
  const bool fromFirst = code == combinationAnd ? beta1 > beta2 : beta1 < beta2;
  const ConstRealVector governing = fromFirst ? alpha1 : alpha2;
  for (std::ptrdiff_t i = 1; i <= alphaC.size(); ++i) alphaC(i) = governing(i);
  if (!alphaPart1 || !alphaPart2) return;
  for (std::ptrdiff_t i = 1; i <= alphaC.size(); ++i) {
    const double shared = fromFirst ? 1.0 : rho(i);
    const double size = std::fabs(alphaC(i));
    (*alphaPart1)(i) = size * shared;
    (*alphaPart2)(i) = fromFirst || std::fabs(rho(i)) >= 1.0 ? 0.0 : size * std::sqrt(1.0 - rho(i) * rho(i));
  }
}

// The indices of the probabilities 1 and 1e-300: no index the kernel forms lies beyond them.
double failingFloor() {
  static const double floor = indexOfTails({1.0, 0.0});
  return floor;
}

double safeFloor() {
  static const double floor = indexOfTails({probabilityFloor, 1.0});
  return floor;
}

} // namespace

namespace {

// The one rule of the floors for a system of beta1 and beta2 (see combineElements.h). The element
// that can decide the system alone (OR: the weaker; AND: the stronger) decides it at or beyond the
// floor of its side. For one element with itself the element is the system, so it is also decided
// at or beyond the floor of the other side; for two distinct elements there the formula holds (two
// never-failing elements in series fail with the sum of their probabilities).
bool floorsDecide(double beta1, double beta2, int code, bool oneElement, double& index) {
  if (std::isnan(beta1) || std::isnan(beta2)) return false;
  const bool series = code == combinationOr;
  const double deciding = series ? std::min(beta1, beta2) : std::max(beta1, beta2);
  const double other = series ? std::max(beta1, beta2) : std::min(beta1, beta2);
  const bool decides = atProbabilityFloor(deciding) && (series ? deciding < 0.0 : deciding > 0.0);
  const bool itself = oneElement && atProbabilityFloor(other) && (series ? other > 0.0 : other < 0.0);
  if (!decides && !itself) return false;
  index = std::clamp(deciding, failingFloor(), safeFloor());
  return true;
}

} // namespace

bool systemDecidedByFloors(double beta1, double beta2, int code, double& index) {
  return floorsDecide(beta1, beta2, code, false, index);
}

bool elementDecidedByFloors(double beta, double& index) {
  return floorsDecide(beta, beta, combinationOr, true, index);
}

double withinSystemBound(double combined, double beta1, double beta2, int code) {
  double index = 0.0;
  if (systemDecidedByFloors(beta1, beta2, code, index)) return index;
  if (std::isnan(beta1) || std::isnan(beta2)) return combined;
  // A bound beyond a floor is held at it (an OR of two elements of 40 gives the safe floor).
  if (code == combinationOr) {
    const double weakest = std::clamp(std::min(beta1, beta2), failingFloor(), safeFloor());
    return combined > weakest ? weakest : combined;
  }
  const double strongest = std::clamp(std::max(beta1, beta2), failingFloor(), safeFloor());
  return combined < strongest ? strongest : combined;
}

// Where the failure is at most 0.5 it is the smaller tail (the survival is 1 less it, without
// loss), and the survival is not formed.
double weightedIndex(const Tails& element, const Tails& weight) {
  const double w = weight.failure;
  // An element without a result (a NaN tail) weighted is none either: its own verdict said why.
  if (!std::isnan(w) && (std::isnan(element.failure) || std::isnan(element.survival))) return quietNaN();
  const double pf = element.failure * w;
  if (pf <= 0.5) return indexOfTails({pf, 1.0 - pf});
  return indexOfTails({pf, weight.survival + w * element.survival});
}

// A weight given as a number is the probability as given, and 1 less it its complement.
double weightedIndex(const Tails& element, double weight) { return weightedIndex(element, {weight, 1.0 - weight}); }

double weightedIndex(double beta, double weight) { return weightedIndex(tailsOfBeta(beta), weight); }

void zFuncHohenbichler(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  z = zFuncHohenbichlerValue(x(1), x(2), x(3), x(4), x(5), errorCode, message);
  (void)loggingSwitch;
}

// z = betaV - rho * b - s * u2, with s = sqrt(1 - rho^2) (at least 0) and b = betaFromQ(pfU * PFromBeta(u1)):
// as u1 runs over the real line, b runs over U's own standard-normal variable restricted to U's
// failure domain. A failing betaFromQ gives z = NaN with its error code and message.
double zFuncHohenbichlerValue(double u1, double u2, double betaV, double pfU, double rho, int& errorCode,
                              std::string& message) {
  message.clear();
  const double s = std::max(std::sqrt(1.0 - rho * rho), 0.0);
  const double q = pfU * PFromBeta(u1);
  double b = 0.0;
  betaFromQ(q, b, errorCode, message);
  if (errorCode != 0) return quietNaN();
  return betaV - rho * b - s * u2;
}

void setHohenbichlerForm(ProbabilisticData& data, double betaV, double pfU, double rho) {
  initProbabilisticData(data, 5);
  setStochasticParameter(data, 1, 2, 0.0, 1.0, 0.0, 0.0);
  setStochasticParameter(data, 2, 2, 0.0, 1.0, 0.0, 0.0);
  setStochasticParameter(data, 3, 0, betaV, 0.0, 0.0, 0.0);
  setStochasticParameter(data, 4, 0, pfU, 0.0, 0.0, 0.0);
  setStochasticParameter(data, 5, 0, rho, 0.0, 0.0, 0.0);
  data.relaxationFactor = 0.4;
  data.du = 0.1;
}

namespace {

// The settings of Hohenbichler's second FORM computation, on the data of the first: smaller steps,
// from the start again, in three trials (relaxation 0.2, 0.1 and 0.05, each trial with twice the
// iterations of the one before, the first with twice those of the first computation).
void setHohenbichlerRetry(ProbabilisticData& data) {
  data.relaxationFactor = 0.2;
  data.maxIterations = 2 * data.maxIterations;
  data.maxTrials = 3;
}

// Hohenbichler's FORM computation through the entry that judges its result, as every result that is
// combined: its index where FORM vouches for it, NaN where it does not (the warning says why).
double judgedForm(ProbabilisticData& data) {
  auto& s = state();
  const MethodResult result = calculateLimitStateResult(data, zFuncHohenbichler, methodFORM,
                                                        RealVector(s.hohenbichlerAlpha.data(), 5),
                                                        RealVector(s.hohenbichlerX.data(), 5));
  return result.beta();
}

// judgedForm with its reports held in `held`: they are made, or some of them dropped, once the
// verdict of the whole computation is known (makeHeldReports).
double heldJudgedForm(ProbabilisticData& data, feedback::HeldReports& held) {
  const feedback::ReportHold hold(held);
  return judgedForm(data);
}

// Makes the held reports of a FORM computation, its warnings only where `warn` (its verdict is
// the final one and says why there is no result); a fatal error among them makes them all.
void makeHeldReports(feedback::HeldReports& held, bool warn) {
  if (!warn && !held.fatal) {
    std::erase_if(held.reports,
                  [](const feedback::HeldReports::Report& r) { return r.kind == feedback::HeldReports::Kind::warning; });
  }
  feedback::handOn(held);
}

// FORM's own index, whether or not it vouches for it.
double formsOwnIndex(ProbabilisticData& data) {
  auto& s = state();
  double beta = 0.0;
  int convergenceFlag = 0;
  bool samplingConverged = true;
  calculateLimitStateFunction(data, zFuncHohenbichler, methodFORM, RealVector(s.hohenbichlerAlpha.data(), 5), beta,
                              RealVector(s.hohenbichlerX.data(), 5), convergenceFlag, samplingConverged);
  return beta;
}

} // namespace

// P(V fails | U fails):
// 1. |rho| < 1e-8: the elements are independent, the result is Q(betaV).
// 2. Otherwise FORM (relaxation 0.4, derivative step 0.1, one thread) on zFuncHohenbichler with
//    rho limited to [-1, 0.98]; p = Q(beta of that computation). Above -1 FORM's result is judged,
//    as every result that is combined: where FORM does not converge its beta is no index of this
//    probability (the median of its last points). It fails so where the limit state lies far out,
//    with strong correlation and indices of opposite sign (AND of two elements of index 1 at rho
//    -0.99: 14.19, where FORM converged with smaller steps gives 14.47 and the bivariate normal
//    14.53). So FORM runs again with smaller steps (setHohenbichlerRetry), and converges there to a
//    value of a piece with those of its neighbours (where one input converges at once and the next
//    does not, the combination's differences see no jump). Its value is taken only where it
//    converged; where it did not either, there is no conditional probability (NaN), and the
//    combination that asked for it has no result, unless U fails surely or V surely or never (their
//    probabilities round to 1 or 0): the condition then changes nothing, P(V | U) = Q(betaV).
//    At rho -1 FORM's own value stands, converged or not: the two elements are one variable W
//    with opposite signs (U fails where W > betaU, V where W < -betaV). Where their failure domains
//    overlap (betaU + betaV < 0) FORM converges to the exact P(betaU < W < -betaV) / pfU within its
//    precision: the probability that both fail within a relative 1e-3 (0.6 % for a sliver of an
//    overlap, 1e-6 wide at 7.25). Where they do not meet (z >= betaV + betaU >= 0 everywhere, P = 0)
//    it does not converge, warns so, and its last point stands: both fail with a probability of at
//    most 3.5e-10 (an index of 6.17 or more; 3 and 2.5: 25.10), above the exact 0 by a tail that
//    does not matter.
// 3. Above 0.98 the result moves linearly to 1 at rho = 1: p + (rho - 0.98) / (1 - 0.98) * (1 - p),
//    with the divisor the real difference 1 - 0.98.
void Hohenbichler(double betaV, double pfU, double rho, double& pVgivenU) {
  feedback::feedbackEnter("Hohenbichler");
  if (std::fabs(rho) < 1e-8) {
    pVgivenU = QFromBeta(betaV);
    feedback::feedbackLeave();
    return;
  }
  auto& s = state();
  s.hohenbichlerX.fill(0.0);
  s.hohenbichlerAlpha.fill(0.0);
  double rhoF = std::min(rho, 0.98);
  rhoF = std::max(rhoF, -1.0);

  ProbabilisticData data;
  setHohenbichlerForm(data, betaV, pfU, rhoF);
  double beta = 0.0;
  const double qV = QFromBeta(betaV);
  const bool conditionChangesNothing = pfU == 1.0 || qV == 0.0 || qV == 1.0;
  if (rhoF > -1.0) {
    // Only the final verdict warns: a first computation that the retry mends, or a retry where the
    // condition changes nothing, has no "No result" to say.
    feedback::HeldReports held;
    beta = heldJudgedForm(data, held);
    const bool retry = std::isnan(beta);
    makeHeldReports(held, !retry);
    if (retry) {
      setHohenbichlerRetry(data);
      beta = heldJudgedForm(data, held);
      makeHeldReports(held, !conditionChangesNothing);
    }
  } else {
    beta = formsOwnIndex(data);
  }
  if (std::isnan(beta) && conditionChangesNothing) {
    // Where U fails surely, or V fails surely or never, the condition changes nothing, whatever the
    // correlation: P(V | U) = P(V). FORM fails there on a limit state that lies all on one side.
    pVgivenU = qV;
  } else {
    double p = QFromBeta(beta);
    if (rho > 0.98) p = p + (rho - 0.98) / (1.0 - 0.98) * (1.0 - p);
    pVgivenU = p;
  }
  deallocateProbabilisticData(data);
  feedback::feedbackLeave();
}

// Combines two elements:
// 1. rhoEquivalent = sum_i alpha1(i) * alpha2(i) * rho(i); betaC = the combined index (OR or AND;
//    an OR is the AND of the complements negated, so that every output of an OR, the alphas and
//    their parts included, is that of the AND of the negated elements, negated).
// 2. Per variable, forward differences of the combined index with step 0.01: w1 along the shared
//    component (element 1 moved by 0.01 * alpha1(i), element 2 by 0.01 * alpha2(i) * rho(i)),
//    w2 along element 2's independent component (0.01 * alpha2(i) * sqrt(1 - rho(i)^2); none when |rho(i)| = 1).
// 3. alphaC(i) = sqrt(w1^2 + w2^2) with the sign of the larger component, normalised; when no
//    variable moves the index at all, the alphas of the governing element (takeGoverningAlphas).
// 4. The split outputs: alphaC(i) * w1(i) / |w| and alphaC(i) * w2(i) / |w| (0 when |w| = 0).
void combineTwoElementsPartialCorrelation(double beta1, ConstRealVector alpha1, double beta2, ConstRealVector alpha2,
                                          ConstRealVector rho, double& betaC, RealVector alphaC, int code,
                                          RealVector* alphaPart1, RealVector* alphaPart2) {
  const std::ptrdiff_t n = alpha1.size();
  if (alpha2.size() != n || rho.size() != n || alphaC.size() != n) {
    if (alpha2.size() != n) feedback::fatalErrorTxt("Array size not correct:");
    if (rho.size() != n) feedback::fatalErrorTxt("Array size not correct:");
    if (alphaC.size() != n) feedback::fatalErrorTxt("Array size not correct:");
    betaC = quietNaN();
    return;
  }
  if (code != combinationOr && code != combinationAnd) {
    feedback::fatalErrorInt("Unknown combination - code:", code);
    betaC = quietNaN();
    return;
  }

  // The sensitivities w1 and w2, and the combined alphas before they are normalised.
  std::vector<double> w1, w2, combined;
  if (!allocateArrays(n, [&] {
        w1.assign(static_cast<std::size_t>(n), 0.0);
        w2.assign(static_cast<std::size_t>(n), 0.0);
        combined.assign(static_cast<std::size_t>(n), 0.0);
      })) {
    betaC = quietNaN();
    return;
  }

  double rhoEquivalent = 0.0;
  for (std::ptrdiff_t i = 1; i <= n; ++i) rhoEquivalent += alpha1(i) * alpha2(i) * rho(i);

  // The differences take the tail that decided betaC, where both were formed for it.
  Tail decided = Tail::unknown;
  betaC = combinedIndex(beta1, beta2, rhoEquivalent, code, Tail::unknown, &decided);

  constexpr double step = 0.01;
  for (std::ptrdiff_t i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (alpha1(i) == 0.0 && alpha2(i) == 0.0) continue;
    const double betaA =
        combinedIndex(beta1 - step * alpha1(i), beta2 - step * alpha2(i) * rho(i), rhoEquivalent, code, decided);
    w1[k] = (betaC - betaA) / step;
    if (std::fabs(rho(i)) < 1.0) {
      const double betaB = combinedIndex(beta1, beta2 - step * alpha2(i) * std::sqrt(1.0 - rho(i) * rho(i)),
                                         rhoEquivalent, code, decided);
      w2[k] = (betaC - betaB) / step;
    }
  }

  // A combined index or a difference that is no result (a conditional probability that FORM could
  // not give, or an element without a result) leaves the combination without one.
  bool formed = !std::isnan(betaC);
  for (std::size_t k = 0; k < combined.size(); ++k) formed = formed && !std::isnan(w1[k]) && !std::isnan(w2[k]);
  if (!formed) {
    if (!std::isnan(beta1) && !std::isnan(beta2)) {
      feedback::warningMessageTxt("No result of the combination of two elements: FORM gave no conditional "
                                  "probability of the one given the other (indices " + platform::shortestReal(beta1) + " and " +
                                  platform::shortestReal(beta2) + ", correlation " +
                                  platform::shortestReal(rhoEquivalent) + ")");
    }
    betaC = quietNaN();
    for (std::ptrdiff_t i = 1; i <= n; ++i) alphaC(i) = quietNaN();
    if (alphaPart1 && alphaPart2) {
      for (std::ptrdiff_t i = 1; i <= n; ++i) (*alphaPart1)(i) = (*alphaPart2)(i) = quietNaN();
    }
    return;
  }

  bool responds = false;
  for (std::size_t k = 0; k < combined.size(); ++k) {
    const double s = w1[k] * w1[k] + w2[k] * w2[k];
    if (s > 0.0) {
      const double sign = std::fabs(w1[k]) > std::fabs(w2[k]) ? w1[k] : w2[k];
      combined[k] = sign >= 0.0 ? std::sqrt(s) : -std::sqrt(s);
      responds = true;
    }
  }
  if (!responds) {
    takeGoverningAlphas(beta1, alpha1, beta2, alpha2, rho, code, alphaC, alphaPart1, alphaPart2);
    return;
  }
  utilities::normaliseVectorInPlace(combined);
  for (std::ptrdiff_t i = 1; i <= n; ++i) alphaC(i) = combined[static_cast<std::size_t>(i - 1)];

  if (alphaPart1 && alphaPart2) {
    for (std::ptrdiff_t i = 1; i <= n; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      const double length = std::sqrt(w1[k] * w1[k] + w2[k] * w2[k]);
      // A variable without sensitivity in either component has no parts.
      (*alphaPart1)(i) = length > 0.0 ? alphaC(i) * w1[k] / length : 0.0;
      (*alphaPart2)(i) = length > 0.0 ? alphaC(i) * w2[k] / length : 0.0;
    }
  }
}

void calculateCombinationWithLargestCorrelation(int nVariables, ConstRealVector rho, int nElements,
                                                const platform::Matrix<double>& alphas, int& i1, int& i2) {
  if (nElements < 2) {
    feedback::fatalErrorTxt("The subroutine calculateCombinationWithLargestCorrelation is called with only one element");
    return;
  }
  largestCorrelationPair(nVariables, nElements, alphas, [&](int, int, int k) { return rho(k); }, i1, i2);
}

namespace {

// Reduces the list by pairwise combination, in the order the list is given: the most correlated pair
// of the first count elements (largestCorrelationPair) is combined, into the caller's betaC and
// alphaC; the elements between the two move down one place, those after the second two places, and
// the combination is put last, at place count - 1. The other elements keep their order. Each step is
// one combination of two elements; the list of n elements takes n - 1 of them.
// The pairwise reduction is an approximation of the system's probability, and its order is part of
// it: of equally correlated pairs the first in the list is combined, so that a list given in another
// order may give another index. It is kept as it is, order included: its results are those the
// method gives wherever it is used, which is what they are compared with. How far it lies from the
// exact probability (a series close to it; a parallel system of many elements far below it, unless
// one shared load decides them) is in docs/limits.md.
void combineList(const platform::Array<double>& betas, const platform::Matrix<double>& alphas, ConstRealVector rho,
                 double& betaC, RealVector alphaC, int code) {
  const int n = static_cast<int>(betas.size());
  const int m = static_cast<int>(alphas.columns());
  if (fewerThanTwoElements(betas, alphas, betaC, alphaC)) return;
  platform::Array<double> beta;
  platform::Matrix<double> alpha;
  if (!allocateArrays(n, [&] { beta.assign(n, 0.0); }) || !allocateMatrices([&] { alpha.assign(n, m, 0.0); })) {
    betaC = quietNaN();
    return;
  }
  for (int i = 1; i <= n; ++i) {
    beta(i) = betas.values()[static_cast<std::size_t>(i - 1)];
    copyRow(alphas, i, alpha, i);
  }
  const auto correlation = [&](int, int, int k) { return rho(k); };
  for (int count = n; count > 1; --count) {
    int i1 = 1, i2 = 2;
    largestCorrelationPair(m, count, alpha, correlation, i1, i2);
    combineTwoElementsPartialCorrelation(beta(i1), rowView(std::as_const(alpha), i1), beta(i2),
                                         rowView(std::as_const(alpha), i2), rho, betaC, alphaC, code);
    shrinkList(i1, i2, count, [&](int from, int to) {
      beta(to) = beta(from);
      copyRow(alpha, from, alpha, to);
    });
    beta(count - 1) = betaC;
    for (int k = 1; k <= m; ++k) alpha(count - 1, k) = alphaC(k);
  }
}

} // namespace

void combineMultipleElements(const platform::Array<double>& betas, const platform::Matrix<double>& alphas,
                             ConstRealVector rho, double& betaC, RealVector alphaC, int code) {
  combineList(betas, alphas, rho, betaC, alphaC, code);
}

void combineMultipleElementsFullCorrelation(const platform::Array<double>& betas,
                                            const platform::Matrix<double>& alphas, double& betaC,
                                            RealVector alphaC, int code) {
  platform::Array<double> rho;
  if (!allocateArrays(alphas.columns(), [&] { rho.assign(alphas.columns(), 1.0); })) {
    betaC = quietNaN();
    return;
  }
  combineMultipleElements(betas, alphas, rho, betaC, alphaC, code);
}

// Element i's failure probability is weighted by its percentage: betaW(i) = betaFromQ(Q(beta(i)) * perc(i) / 100),
// from both tails (weightedIndex); the weighted elements are combined as combineMultipleElements
// combines them, with uncorrelated variables and their alphas unchanged.
void combineMultipleElementsProb(const platform::Array<double>& betas, const platform::Matrix<double>& alphas,
                                 const platform::Array<double>& percentages, double& betaC, RealVector alphaC,
                                 int code) {
  platform::Array<double> rho, weighted;
  if (!allocateArrays(alphas.columns(), [&] { rho.assign(alphas.columns(), 0.0); }) ||
      !allocateArrays(betas.size(), [&] { weighted.assign(betas.size(), 0.0); })) {
    betaC = quietNaN();
    return;
  }
  for (std::ptrdiff_t i = 1; i <= betas.size(); ++i) weighted(i) = weightedIndex(betas(i), percentages(i) / 100.0);
  combineList(weighted, alphas, rho, betaC, alphaC, code);
}

void selectLargestBetaElement(const platform::Array<double>& betas, const platform::Matrix<double>& alphas,
                              double& betaOut, RealVector alphaOut) {
  if (betas.size() == 0) {
    // No element to select: no index and no alphas.
    betaOut = quietNaN();
    for (std::ptrdiff_t j = 1; j <= alphaOut.size(); ++j) alphaOut(j) = quietNaN();
    return;
  }
  std::ptrdiff_t k = 1;
  double largest = -std::numeric_limits<double>::infinity();
  for (std::ptrdiff_t i = 1; i <= betas.size(); ++i) {
    // Only a strictly larger index is taken: of equal maxima the first.
    if (betas(i) > largest) {
      largest = betas(i);
      k = i;
    }
  }
  betaOut = betas(k);
  for (std::ptrdiff_t j = 1; j <= alphaOut.size(); ++j) alphaOut(j) = alphas(k, j);
}

void calculateCombinationWithLargestCorrelationSpatialCorrelated(int nVariables, const platform::Array3<double>& rho,
                                                                 int nElements, const platform::Matrix<double>& alphas,
                                                                 int& i1, int& i2) {
  if (nElements < 2) {
    feedback::fatalErrorTxt(
        "The subroutine calculateCombinationWithLargestCorrelationSpatialCorrelated is called with only one element");
    return;
  }
  largestCorrelationPair(nVariables, nElements, alphas, [&](int i, int j, int k) { return rho(i, j, k); }, i1, i2);
}

// As combineMultipleElements with a correlation per pair of elements. After combining i1 and i2,
// the combined variable k is alphaPart1(k) times element i1's variable plus alphaPart2(k) times the
// part of element i2's variable independent of element i1, over |alphaC(k)|: of unit variance, and
// the variable whose alpha alphaC(k) is (alphaC(k) times it is the combination's sensitivity to the
// two, w1 and w2, normalised). Its correlation with element j is therefore
//   (r1j * alphaPart1(k) + (r2j - r12 * r1j) / sqrt(1 - r12^2) * alphaPart2(k)) / |alphaC(k)|,
// or r1j when |alphaC(k)| <= 1e-6. (Over alphaC(k) itself the correlation would take the sign of the
// alpha: an element combined with one that adds nothing, itself again, would have its correlations
// with every other element turned for each variable of a negative alpha, and an OR would no longer
// be the AND of the complements, whose alphas are negated.)
// The pair search and the shrinking of the list are those of combineMultipleElements, in the order
// the list is given; the correlations follow the elements to their new places.
void combineMultipleElementsSpatialCorrelated(const platform::Array<double>& betas,
                                              const platform::Matrix<double>& alphas,
                                              const platform::Array3<double>& rho, double& betaC, RealVector alphaC,
                                              int code) {
  const int n = static_cast<int>(betas.size());
  const int m = static_cast<int>(alphas.columns());
  if (fewerThanTwoElements(betas, alphas, betaC, alphaC)) return;
  // Work data: the list (betas, alphas, correlations), the moved correlations, the new
  // correlations of a combined element, the split alphas, the correlations of the pair combined,
  // and the new places of the elements kept.
  platform::Array<double> beta, part1, part2, rhoPair;
  platform::Matrix<double> alpha, rNew;
  platform::Array3<double> r, moved;
  std::vector<int> place;
  if (!allocateArrays(n, [&] { beta.assign(n, 0.0); }) ||
      !allocateMatrices([&] {
        alpha.assign(n, m, 0.0);
        r = platform::Array3<double>(n, n, m, 0.0);
        moved = platform::Array3<double>(n, n, m, 0.0);
        rNew.assign(n, m, 0.0);
      }) ||
      !allocateArrays(m, [&] {
        part1.assign(m, 0.0);
        part2.assign(m, 0.0);
        rhoPair.assign(m, 0.0);
      }) ||
      !allocateArrays(n + 1, [&] { place.assign(static_cast<std::size_t>(n) + 1, 0); })) {
    betaC = quietNaN();
    return;
  }
  // The work copies of the list and its correlations.
  for (int i = 1; i <= n; ++i) {
    beta(i) = betas.values()[static_cast<std::size_t>(i - 1)];
    copyRow(alphas, i, alpha, i);
    for (int j = 1; j <= n; ++j) {
      for (int k = 1; k <= m; ++k) r(i, j, k) = rho(i, j, k);
    }
  }

  for (int count = n; count > 1; --count) {
    int i1 = 1, i2 = 2;
    largestCorrelationPair(m, count, alpha, [&](int i, int j, int k) { return r(i, j, k); }, i1, i2);
    for (int k = 1; k <= m; ++k) rhoPair(k) = r(i1, i2, k);
    RealVector p1(part1), p2(part2);
    combineTwoElementsPartialCorrelation(beta(i1), rowView(std::as_const(alpha), i1), beta(i2),
                                         rowView(std::as_const(alpha), i2), rhoPair, betaC, alphaC, code, &p1, &p2);

    for (int j = 1; j <= count; ++j) {
      if (j == i1 || j == i2) continue;
      for (int k = 1; k <= m; ++k) {
        const double r12 = r(i1, i2, k), r1j = r(i1, j, k), r2j = r(i2, j, k);
        if (std::fabs(alphaC(k)) <= 1e-6) {
          rNew(j, k) = r1j;
        } else {
          // With |r12| = 1 element i2 has no part independent of element i1 (alphaPart2 is 0 then),
          // so that part adds nothing to the correlation.
          const double independent =
              std::fabs(r12) < 1.0 ? (r2j - r12 * r1j) / std::sqrt(1.0 - r12 * r12) * part2(k) : 0.0;
          rNew(j, k) = (r1j * part1(k) + independent) / std::fabs(alphaC(k));
        }
      }
    }

    // New places: old place -> new place for the elements kept; the combined one goes to count - 1.
    for (int k = 1; k <= count; ++k) place[static_cast<std::size_t>(k)] = k;
    shrinkList(i1, i2, count, [&](int from, int to) { place[static_cast<std::size_t>(from)] = to; });
    place[static_cast<std::size_t>(i1)] = 0;
    place[static_cast<std::size_t>(i2)] = 0;

    shrinkList(i1, i2, count, [&](int from, int to) {
      beta(to) = beta(from);
      copyRow(alpha, from, alpha, to);
    });
    for (int a = 1; a <= count; ++a) {
      const int pa = place[static_cast<std::size_t>(a)];
      if (pa == 0) continue;
      for (int b = 1; b <= count; ++b) {
        const int pb = place[static_cast<std::size_t>(b)];
        if (pb == 0) continue;
        for (int k = 1; k <= m; ++k) moved(pa, pb, k) = r(a, b, k);
      }
    }
    const int c = count - 1;
    beta(c) = betaC;
    for (int k = 1; k <= m; ++k) alpha(c, k) = alphaC(k);
    for (int j = 1; j <= count; ++j) {
      const int pj = place[static_cast<std::size_t>(j)];
      if (pj == 0) continue;
      for (int k = 1; k <= m; ++k) {
        moved(c, pj, k) = rNew(j, k);
        moved(pj, c, k) = rNew(j, k);
      }
    }
    for (int a = 1; a <= c; ++a)
      for (int b = 1; b <= c; ++b)
        if (a != b)
          for (int k = 1; k <= m; ++k) r(a, b, k) = moved(a, b, k);
  }
}

} // namespace probabilistic
