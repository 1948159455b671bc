#pragma once
// Conversions between the reliability index beta and probabilities: the exceedance probability
// q = 1 - Phi(beta) and the non-exceedance probability p = Phi(beta) of the standard normal
// distribution, and the return time, exceedance frequency and reduced variate derived from them.
//
// The normal tail is the five-term polynomial approximation 26.2.17 of Abramowitz and Stegun and
// the inverse (betaFromQ) is a search on that same tail, so that both directions use one tail.
// Regression values depend on it bit for bit: do not replace it by erfc or a library quantile.
//
// No state; safe to call from several threads at once.

#include <string>

namespace probabilistic {

// Above this beta the exceedance probability q replaces -ln(p) (p too close to 1).
constexpr double betaSwitchToQ = 5.6;
// Probabilities are raised to at least this before a logarithm or a division.
constexpr double probabilityFloor = 1e-300;

// p := Phi(beta), q := 1 - Phi(beta) by the tail approximation.
void PQFromBeta(double beta, double& p, double& q);
void PQFromBetaQuad(__float128 beta, __float128& p, __float128& q);
double PFromBeta(double beta);
double QFromBeta(double beta);
// ln q of the same tail, also where q itself is below the smallest real (beta above 38.6) or the
// floor: the density's exponent is kept as -beta^2/2. -inf only where beta^2 overflows.
double logQFromBeta(double beta);

// -ln p, the exceedance frequency of a non-exceedance probability p, with q = 1 - p beside it: from
// the smaller of the two, the one that carries its digits, -ln(1 - q) by log1p where q < p, else
// -ln max(p, floor). -ln p itself loses the digits of a small q that 1 - q rounded away.
double minusLnNonExceedance(double p, double q, double floor = probabilityFloor);

// The exceedance frequency f (p = exp(-f)), the return time 1/f and the reduced variate -ln f of
// beta. Up to beta 5.6 f = -ln p of PQFromBeta's p and q (minusLnNonExceedance): from the tail q as
// -log1p(-q) from 0 up, where p is 1 less q and its logarithm would keep only the digits of q that
// 1 - q kept; as -ln(max(p, 1e-300)) below 0, where p is the tail.
// Above 5.6 f is taken as q itself, max(q, 1e-300) (-ln(1 - q) = q (1 + q/2 + ...), within 6e-9).
// returnTime := 1/max(q, 1e-300) when beta > 5.6, else 1/f.
void returnTimeFromBeta(double beta, double& returnTime);
// frequency := max(q, 1e-300) when beta > 5.6, else f.
void frequencyFromBeta(double beta, double& frequency);
// reducedVariate := -ln(max(q, 1e-300)) when beta > 5.6, else -ln(f).
void reducedVariateFromBeta(double beta, double& reducedVariate);

// beta with 1 - Phi(beta) = q. errorCode 0, or -1 with message "betaFromQ: q = NaN" and beta NaN
// when q is NaN (nothing is reported; callers turn it into a fatal error). q <= 0 and q >= 1 are
// not errors: the target is floored at 1e-300, giving about +-37.05.
// A q above 0.5 is searched by its complement 1 - q, formed here: where q lies within 1e-16 of 1
// that complement keeps none of its digits. An event that may fail all but surely is given by both
// its tails instead (indexOfTails).
void betaFromQ(double q, double& beta, int& errorCode, std::string& message);
void betaFromQQuad(__float128 q, __float128& beta, int& errorCode, std::string& message);

// beta of an event given by both its tails, each as computed on its own (never one as 1 minus the
// other): pf = 1 - Phi(beta), the failure probability, and ps = Phi(beta), the survival. The
// smaller tail decides: betaFromQ(pf) where pf <= ps, else -betaFromQ(ps). So a failure probability
// near 1 keeps the digits that 1 - pf would round away, and the failing side resolves down to its
// floor as the safe side does up to its own; swapping the tails turns the sign exactly. Where
// ps = 1 - pf, the same beta as betaFromQ(pf) on the safe side. errorCode and message as betaFromQ
// (either tail NaN: -1).
void betaFromTails(double pf, double ps, double& beta, int& errorCode, std::string& message);

// ---- Probabilities with their complements --------------------------------------------------------
//
// A probability near 1 keeps none of the digits of its complement: 1 - 1e-20 is 1. So the kernel
// never forms the small side of an event as 1 less the large side. A routine that makes a
// probability whose complement may be asked for makes both, each from the tail on its own side,
// as a Tails value (as a maths library offers a distribution's complement beside its cdf), and an
// index is formed only from both tails (indexOfTails). Where one tail is known to be the smaller
// (at most 0.5) the other may be 1 less it, without loss; such a "1 -" is written where the Tails
// value is made, with the reason beside it.

// The probability of an event (`failure`) and of its complement (`survival`), each formed on its
// own. They add up to 1 only up to the rounding of the larger.
struct Tails {
  double failure = 0.0;
  double survival = 1.0;
};

// Both tails of the standard normal at beta: failure Q(beta), survival Phi(beta) (PQFromBeta: the
// smaller is the polynomial tail itself, the larger 1 less it).
Tails tailsOfBeta(double beta);

// The probability that a standard-normal variable falls between lo and hi (lo <= hi): where the
// band lies at or above 0, Q(lo) - Q(hi), the difference of the two small tails on its side; below
// that, Phi(hi) - Phi(lo), of which Phi(lo) is the small tail and Phi(hi) the tail itself where hi
// is below 0 as well. Phi(hi) - Phi(lo) above 0 would be the difference of two numbers rounded near
// 1, 0 beyond 8.3. A band and its mirror image (-hi, -lo) on one side of 0 get the same bits.
double bandProbability(double lo, double hi);

// The kernel's one conversion of a probability into a reliability index: betaFromTails of both
// tails (the smaller decides). A tail that is NaN is the fatal error "betaFromQ: q = NaN" (its
// message cut to 128 characters), and the index is NaN; callers for whom a NaN tail means "no
// result", which another verdict has explained, test for it before they call.
double indexOfTails(const Tails& tails);

// The largest |beta| the normal tail tells apart: betaFromQ(probabilityFloor), about 37.05. A beta
// at or beyond it says only on which side of the limit state the origin lies, not how far away:
// a difference of two such betas measures nothing.
double betaOfProbabilityFloor();
// |beta| at or beyond that floor, on either side (false for NaN). The two sides' floors come from
// searches from either end of the tail: a relative margin of 1e-9 takes both, and no beta the tail
// resolves.
bool atProbabilityFloor(double beta);

} // namespace probabilistic
