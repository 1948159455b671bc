// Relations that the combination and the upscaling of design points obey whatever their input,
// checked over generated grids of indices from the failing floor to the safe floor (-37.05 to
// 37.05) and correlations from -1 to 1; they need no expected value:
//   - mirror: a series is the complement of the parallel system of the complements,
//     OR(a, b, rho) = -AND(-a, -b, rho), with the alphas negated (the complement of an element has
//     the negated alphas, so the correlation is the same);
//   - order: the index of two elements does not depend on which of them comes first;
//   - monotone: an index never falls where an element's index rises;
//   - bounds: a series is never safer than its weakest element, a parallel system never less safe
//     than its strongest; a series of blocks or of lengths never safer than one;
//   - a failing side as exact as the safe side: what a routine gives where a closed form holds
//     (two independent blocks fail where either fails, a probability of 1 weighs nothing) holds on
//     both sides alike, formed from the tail that is small.
// Each within the accuracy of the method: the pairwise combination is exact in its relations;
// the integrals of the upscaling reach 1e-3 of the index.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/upscaling.h"
#include "probabilisticTestSupport.h"

using namespace probabilistic;
using platform::Array;
using platform::Matrix;

namespace combinationRelations {

double safeFloorIndex() { return probabilistic::testing::indexFromQ(1e-300); }

// Indices from floor to floor, symmetric about 0, with the points where 1 - q rounds (about -8.3),
// where a survival of 1e-16 lies (-8.2 to -8.5) and the example of a failing OR that fell from
// -8.13 to the floor along -6 to -5.75.
std::vector<double> indexGrid() {
  const double F = safeFloorIndex();
  std::vector<double> grid;
  for (const double b : {F, 20.0, 8.5, 8.0, 6.0, 5.75, 3.0, 1.0}) {
    grid.push_back(b);
    grid.push_back(-b);
  }
  grid.push_back(0.0);
  std::sort(grid.begin(), grid.end());
  return grid;
}

// Correlations from -1 to 1, with those close to either end where FORM's conditional probability
// is hard to reach.
const double correlations[] = {-1.0, -0.9999999999, -0.999999, -0.99, -0.9, 0.0, 0.9, 0.99, 1.0};

// A combination of two elements of one variable each (alpha 1), whose correlation is rho.
struct Combined {
  double beta;
  double alpha;
};
Combined combineTwo(double b1, double b2, double rho, int code, double alpha1 = 1.0, double alpha2 = 1.0) {
  Array<double> alphaC(1);
  double betaC = 0.0;
  combineTwoElementsPartialCorrelation(b1, Array<double>{alpha1}, b2, Array<double>{alpha2}, Array<double>{rho}, betaC,
                                       alphaC, code);
  return {betaC, alphaC(1)};
}

std::string pairName(const char* code, double b1, double b2, double rho) {
  return std::string(code) + "(" + std::to_string(b1) + ", " + std::to_string(b2) + "), rho " + std::to_string(rho);
}

// At correlation -1 two elements are one variable with opposite signs, and the probability that
// both fail is the interval between their limits. Where that interval is empty (an AND of b1 + b2
// >= 0; for an OR, the AND of the complements, b1 + b2 <= 0) FORM does not converge and its last
// point stands: an index far out on its side, bounded but no value of anything.
bool domainsApartAtMinusOne(double b1, double b2, int code) {
  return code == combinationAnd ? b1 + b2 >= 0.0 : b1 + b2 <= 0.0;
}

} // namespace combinationRelations

using namespace combinationRelations;

// Two elements over the grid of indices and correlations: the mirror (OR from the AND of the
// complements, alphas negated, bit for bit), the order of the elements, the bounds of the systems,
// a result everywhere, and an index that never falls where an element's rises. The OR of a failing
// element fell along -6 to -5.75 beside -3 at rho -0.999999 from -8.13 to the floor, and OR(-8, -8)
// of independent elements gave the floor for -11.55.
TEST(CombinationRelations, TwoElementsMirrorOrderBoundsAndMonotone) {
  const std::vector<double> grid = indexGrid();
  int checked = 0;
  for (const double rho : correlations) {
    // The ANDs are those of elements whose alphas are negated: the complements of the ORs' elements
    // where the indices are negated too. (Their indices are those of the same elements with the
    // alphas as given: the correlation is the same.)
    std::map<std::pair<double, double>, Combined> orOf, andOf;
    for (const double b1 : grid) {
      for (const double b2 : grid) {
        orOf[{b1, b2}] = combineTwo(b1, b2, rho, combinationOr);
        andOf[{b1, b2}] = combineTwo(b1, b2, rho, combinationAnd, -1.0, -1.0);
      }
    }
    for (const double b1 : grid) {
      for (const double b2 : grid) {
        SCOPED_TRACE(pairName("OR", b1, b2, rho));
        const Combined o = orOf[std::pair(b1, b2)], a = andOf[std::pair(b1, b2)];
        ASSERT_FALSE(std::isnan(o.beta) || std::isnan(a.beta)) << "every combination has a result";
        // Mirror, bit for bit.
        const Combined mirror = andOf[std::pair(-b1, -b2)];
        EXPECT_EQ(o.beta, -mirror.beta);
        EXPECT_EQ(o.alpha, -mirror.alpha);
        // Order.
        EXPECT_EQ(o.beta, orOf[std::pair(b2, b1)].beta);
        EXPECT_EQ(a.beta, andOf[std::pair(b2, b1)].beta);
        // Bounds.
        EXPECT_LE(o.beta, std::max(std::min(b1, b2), -safeFloorIndex()));
        EXPECT_GE(a.beta, std::min(std::max(b1, b2), safeFloorIndex()));
        ++checked;
      }
    }
    // Monotone along each element's index (the other by the order above).
    for (const double b2 : grid) {
      for (std::size_t k = 1; k < grid.size(); ++k) {
        for (const auto* systems : {&orOf, &andOf}) {
          const int code = systems == &orOf ? combinationOr : combinationAnd;
          if (rho == -1.0 && domainsApartAtMinusOne(grid[k - 1], b2, code) && domainsApartAtMinusOne(grid[k], b2, code))
            continue;  // bounded there, not monotone (the test below)
          const double before = systems->at({grid[k - 1], b2}).beta, after = systems->at({grid[k], b2}).beta;
          EXPECT_GE(after, before - 1e-9) << pairName(systems == &orOf ? "OR" : "AND", grid[k], b2, rho) << " after "
                                          << grid[k - 1];
        }
      }
    }
  }
  EXPECT_EQ(checked, 9 * 17 * 17);
}

namespace combinationRelations {

// The exceedance probability Q(b) in 16-byte reals (the kernel's conversion in 16-byte arithmetic).
__float128 tailQuad(__float128 b) {
  __float128 p = 0, q = 0;
  PQFromBetaQuad(b, p, q);
  return q;
}

// The probability that a standard-normal W lies in (lo, hi), from the tails that keep its digits.
__float128 withinQuad(double lo, double hi) {
  if (!(lo < hi)) return 0.0Q;
  if (hi <= 0.0) return tailQuad(-hi) - tailQuad(-lo);  // Phi(hi) - Phi(lo)
  if (lo >= 0.0) return tailQuad(lo) - tailQuad(hi);
  return 1.0Q - tailQuad(-lo) - tailQuad(hi);  // 1 - Phi(lo) - Q(hi): at least 1/2 less those tails
}

// The index of an event given by its two tails in 16-byte reals: the smaller decides (betaFromQQuad),
// beyond the floors the floor.
double indexOfTailsQuad(__float128 pf, __float128 ps) {
  const bool failure = pf <= ps;
  __float128 beta = 0;
  int errorCode = 0;
  std::string message;
  betaFromQQuad(failure ? pf : ps, beta, errorCode, message);
  const double F = safeFloorIndex();
  const double index = std::min(static_cast<double>(beta), F);
  return failure ? index : -index;
}

// The exact index of two elements of indices b1 and b2 whose variables are one standard-normal W
// with the same sign (rho 1) or opposite signs (rho -1): element 1 fails where W > b1, element 2
// where W > b2 (rho 1) or W < -b2 (rho -1). With rho 1 the failure domains are nested: the AND is
// the stronger element, the OR the weaker. With rho -1 they are apart or overlap: the AND fails on
// b1 < W < -b2 and survives elsewhere, the OR survives on -b2 < W < b1 and fails elsewhere. Each
// tail formed on its own, in 16-byte reals.
double exactIndex(double b1, double b2, double rho, int code) {
  const __float128 q1 = tailQuad(b1), q2 = tailQuad(b2), s1 = tailQuad(-b1), s2 = tailQuad(-b2);
  if (rho > 0.0) {
    const bool first = code == combinationAnd ? b1 >= b2 : b1 <= b2;  // the element that is the system
    return indexOfTailsQuad(first ? q1 : q2, first ? s1 : s2);
  }
  if (code == combinationAnd) {
    const bool meet = b1 + b2 < 0.0;
    return indexOfTailsQuad(withinQuad(b1, -b2), meet ? s1 + s2 : 1.0Q);
  }
  const bool apart = b1 + b2 > 0.0;
  return indexOfTailsQuad(apart ? q1 + q2 : 1.0Q, withinQuad(-b2, b1));
}

} // namespace combinationRelations

// At correlation -1 and 1 two elements are one variable. At 1 their failure domains are nested and
// the combination is exact: within 1e-9 of the exact index (the formula in 16-byte reals). At -1
// they lie apart or overlap. Where they overlap the conditional FORM gives the exact value within
// its precision: the tail that decides the index (the smaller of failure and survival) within a
// relative 1e-3 of the exact one (grid overlaps are at least 0.21 wide; a sliver of 1e-6 at 7.25
// is 0.6 % off, in a probability of 1.5e-18). Where they do not meet FORM's last point stands: an
// AND on the safe side with a failure probability of at most 1e-9 (exact: 0), an OR on the failing
// side with a survival probability of at most 1e-9 (exact: 0). OR(a, b) = -AND(-a, -b) bit for bit
// at both ends, over a grid of indices on both sides, floors and beyond included.
TEST(CombinationRelations, AtCorrelationMinusOneAndOneTwoElementsAreOneVariable) {
  std::vector<double> grid = indexGrid();
  for (const double b : {40.0, 8.29, 2.5, 0.5}) {
    grid.push_back(b);
    grid.push_back(-b);
  }
  // The tail on the side of the index, clamped at the floors as the kernel's indices are.
  const auto tailOnSide = [F = safeFloorIndex()](double beta, bool failure) {
    return tailQuad(std::min(failure ? beta : -beta, F));
  };
  int checked = 0;
  for (const double rho : {-1.0, 1.0}) {
    for (const double b1 : grid) {
      for (const double b2 : grid) {
        for (const int code : {combinationOr, combinationAnd}) {
          SCOPED_TRACE(pairName(code == combinationOr ? "OR" : "AND", b1, b2, rho));
          const double combined = combineTwo(b1, b2, rho, code).beta;
          const double exact = exactIndex(b1, b2, rho, code);
          const int other = code == combinationOr ? combinationAnd : combinationOr;
          EXPECT_EQ(combined, -combineTwo(-b1, -b2, rho, other, -1.0, -1.0).beta) << "the mirror image";
          ++checked;
          if (rho == 1.0) {
            EXPECT_NEAR(combined, exact, 1e-9 * std::max(1.0, std::fabs(exact)));
          } else if (domainsApartAtMinusOne(b1, b2, code)) {
            const bool andSystem = code == combinationAnd;
            EXPECT_LE(static_cast<double>(tailOnSide(combined, andSystem)), 1e-9) << "index " << combined;
          } else {
            const bool failureDecides = exact >= 0.0;
            const __float128 want = tailOnSide(exact, failureDecides), got = tailOnSide(combined, failureDecides);
            EXPECT_LE(std::fabs(static_cast<double>(got / want) - 1.0), 1e-3) << "index " << combined << ", exact " << exact;
          }
        }
      }
    }
  }
  EXPECT_EQ(checked, 2 * 2 * static_cast<int>(grid.size() * grid.size()));
}

// Lists of two to five elements (indices of the grid and between, random alphas of two variables,
// correlations per variable from -1 to 1) combined at once, with every variable correlated as given,
// fully, and per pair of elements: the OR of a list is the AND of the negated list negated, bit for
// bit, alphas included, and never safer than its weakest element (the AND never less safe than its
// strongest).
TEST(CombinationRelations, ListsMirrorAndBounds) {
  const std::vector<double> grid = indexGrid();
  std::mt19937 generator(103);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr int m = 2;
  int lists = 0;
  for (int t = 0; t < 48; ++t) {
    const int n = 2 + t % 4;
    Array<double> betas(n), negated(n);
    Matrix<double> alphas(n, m), negatedAlphas(n, m);
    for (int i = 1; i <= n; ++i) {
      betas(i) = unit(generator) < 0.6 ? grid[static_cast<std::size_t>(unit(generator) * grid.size())]
                                       : -10.0 + 20.0 * unit(generator);
      const double angle = 2.0 * 3.141592653589793 * unit(generator);
      alphas(i, 1) = std::cos(angle);
      alphas(i, 2) = std::sin(angle);
      negated(i) = -betas(i);
      for (int k = 1; k <= m; ++k) negatedAlphas(i, k) = -alphas(i, k);
    }
    const Array<double> rho{-1.0 + 2.0 * unit(generator), unit(generator) < 0.3 ? 0.0 : unit(generator)};
    platform::Array3<double> pairRho(n, n, m, 0.0);
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j)
        for (int k = 1; k <= m; ++k) pairRho(i, j, k) = pairRho(j, i, k) = rho(k) * (0.5 + 0.5 * unit(generator));
    const auto [lowest, highest] = std::minmax_element(betas.begin(), betas.end());
    const std::pair<const char*, std::function<void(const Array<double>&, const Matrix<double>&, double&,
                                                     RealVector, int)>>
        routines[] = {
            {"multiple", [&](const Array<double>& b, const Matrix<double>& a, double& betaC, RealVector alphaC,
                             int code) { combineMultipleElements(b, a, rho, betaC, alphaC, code); }},
            {"fully correlated", [&](const Array<double>& b, const Matrix<double>& a, double& betaC, RealVector alphaC,
                                     int code) { combineMultipleElementsFullCorrelation(b, a, betaC, alphaC, code); }},
            {"spatially correlated",
             [&](const Array<double>& b, const Matrix<double>& a, double& betaC, RealVector alphaC, int code) {
               combineMultipleElementsSpatialCorrelated(b, a, pairRho, betaC, alphaC, code);
             }},
        };
    for (const auto& [name, combine] : routines) {
      SCOPED_TRACE(std::string(name) + ", list " + std::to_string(t));
      Array<double> alphaOr(m), alphaMirror(m);
      double betaOr = 0.0, betaMirror = 0.0;
      combine(betas, alphas, betaOr, alphaOr, combinationOr);
      combine(negated, negatedAlphas, betaMirror, alphaMirror, combinationAnd);
      EXPECT_EQ(betaOr, -betaMirror);
      for (int k = 1; k <= m; ++k) EXPECT_EQ(alphaOr(k), -alphaMirror(k)) << k;
      EXPECT_LE(betaOr, std::max(*lowest, -safeFloorIndex()));
      Array<double> alphaAnd(m);
      double betaAnd = 0.0;
      combine(betas, alphas, betaAnd, alphaAnd, combinationAnd);
      EXPECT_GE(betaAnd, std::min(*highest, safeFloorIndex()));
      ++lists;
    }
  }
  EXPECT_EQ(lists, 3 * 48);
}

namespace combinationRelations {

// The index of two independent elements of index beta in series: they survive with s^2 (s the
// survival of one, from its own tail), both tails formed apart.
double twoIndependentInSeries(double beta) {
  const double q = QFromBeta(beta), s = QFromBeta(-beta);
  double index = 0.0;
  int errorCode = 0;
  std::string message;
  betaFromTails(q + q - q * q, s * s, index, errorCode, message);
  return index;
}

} // namespace combinationRelations

// Two independent blocks in time (the first-order estimate of nearly independent blocks is exact for
// two), two independent lengths of a section, and the OR of two independent elements are one system:
// each gives the index of s^2 over the grid, the failing side as the safe side (two blocks of -6
// gave the floor for -8.76). Along the grid each routine's index never falls where the element's
// rises, for blocks correlated 0, 0.5 and 1 and for more blocks never rises.
TEST(CombinationRelations, UpscalingTwoIndependentBlocksIsTheSeriesOfTwoAndMonotone) {
  const std::vector<double> grid = indexGrid();
  const double F = safeFloorIndex();
  for (const double beta : grid) {
    SCOPED_TRACE("beta " + std::to_string(beta));
    // Held within the bound of the series; a block at a floor is the floor of its side (the element
    // is the series), where two distinct elements at the safe floor fail with 2e-300.
    const double ofTwo = std::min(twoIndependentInSeries(beta), std::clamp(beta, -F, F));
    double atFloor = 0.0;
    const double series = elementDecidedByFloors(beta, atFloor) ? atFloor : ofTwo;
    const double margin = 1e-9 * std::max(1.0, std::fabs(ofTwo));
    double inTime = beta;
    Array<double> alpha{1.0};
    upscaleInTime(2.0, inTime, alpha, Array<double>{0.0});
    EXPECT_NEAR(inTime, series, margin);
    double overLength = 0.0;
    upscaleLengthBetaOnly(beta, 200.0, 100.0, 0.0, 100.0, 100.0, overLength);
    EXPECT_NEAR(overLength, series, margin);
    EXPECT_NEAR(combineTwo(beta, beta, 0.0, combinationOr).beta, ofTwo, margin);
  }
  for (const double rhoT : {0.0, 0.5, 1.0}) {
    for (const double N : {2.0, 5.0, 100.0, 1e10}) {
      SCOPED_TRACE("rhoT " + std::to_string(rhoT) + ", N " + std::to_string(N));
      double previous = -F;
      for (const double beta : grid) {
        double upscaled = beta, fewer = beta;
        Array<double> alpha{1.0}, alphaFewer{1.0};
        upscaleInTime(N, upscaled, alpha, Array<double>{rhoT});
        upscaleInTime(N / 2.0, fewer, alphaFewer, Array<double>{rhoT});
        EXPECT_GE(upscaled, previous - 1e-9) << "beta " << beta;
        EXPECT_LE(upscaled, fewer + 1e-9) << "beta " << beta;
        EXPECT_LE(upscaled, std::max(beta, -F)) << "beta " << beta;
        previous = upscaled;
      }
    }
  }
}

// A section none of whose length is left beyond the covered length is its cross section, on both
// sides alike (beta -10 gave -8.21 or the floor: the survival's digits rounded away), and a longer
// section is never safer than a shorter one. Correlations along the section from the integral's
// branch (0.5) to nearly full (0.99).
TEST(CombinationRelations, UpscalingOverLengthFromItsCrossSectionOnBothSides) {
  const std::vector<double> grid = indexGrid();
  const double F = safeFloorIndex();
  for (const double rhoZ : {0.5, 0.9, 0.99}) {
    for (const double beta : grid) {
      SCOPED_TRACE("rhoZ " + std::to_string(rhoZ) + ", beta " + std::to_string(beta));
      double none = 0.0, shorter = 0.0, longer = 0.0;
      upscaleLengthBetaOnly(beta, 1000.0, 1000.0, rhoZ, 100.0, 50.0, none);
      upscaleLengthBetaOnly(beta, 1000.0, 50.0, rhoZ, 100.0, 50.0, shorter);
      upscaleLengthBetaOnly(beta, 1e6, 50.0, rhoZ, 100.0, 50.0, longer);
      EXPECT_NEAR(none, std::clamp(beta, -F, F), 1e-3 * std::max(1.0, std::fabs(beta)));
      EXPECT_LE(shorter, none + 1e-9);
      EXPECT_LE(longer, shorter + 1e-9);
    }
  }
}

// A series with an element that adds nothing (it never fails) is the series of the others, and a
// parallel system with one that always fails the parallel system of the others, with correlations
// per pair of elements too: the element that never fails is combined first (the most correlated
// pair), and the combination, the other element again with its alphas, keeps that element's
// correlations with the rest. Over a negative alpha these were turned (0.5 read as -0.5).
TEST(CombinationRelations, SpatiallyCorrelatedAnElementThatAddsNothingChangesNothing) {
  for (const double alpha : {1.0, -1.0}) {
    for (const int code : {combinationOr, combinationAnd}) {
      SCOPED_TRACE("alpha " + std::to_string(alpha) + ", code " + std::to_string(code));
      const double sign = code == combinationOr ? 1.0 : -1.0;
      // Elements 1 and 2 of index 3 (or -3), element 3 beyond the floor on the side that adds nothing.
      const Array<double> betas{sign * 3.0, sign * 3.0, sign * 40.0};
      const Matrix<double> alphas(3, 1, alpha);
      platform::Array3<double> rho(3, 3, 1, 0.0);
      rho(1, 3, 1) = rho(3, 1, 1) = 0.9;
      rho(1, 2, 1) = rho(2, 1, 1) = 0.5;
      rho(2, 3, 1) = rho(3, 2, 1) = 0.1;
      Array<double> alphaC(1);
      double betaC = 0.0;
      combineMultipleElementsSpatialCorrelated(betas, alphas, rho, betaC, alphaC, code);
      const Combined others = combineTwo(sign * 3.0, sign * 3.0, 0.5, code, alpha, alpha);
      EXPECT_NEAR(betaC, others.beta, 1e-9);
      EXPECT_NEAR(alphaC(1), others.alpha, 1e-9);
    }
  }
}

// An element weighted by a share of 100 percent is the element, on both sides alike (-8 gave -7.99,
// the index of its q read back); a smaller share never makes it less safe, and the weighted index
// never falls where the element's rises.
TEST(CombinationRelations, WeightingByAShareKeepsTheElementAtOneAndIsMonotone) {
  const std::vector<double> grid = indexGrid();
  const double F = safeFloorIndex();
  const Matrix<double> alphas(1, 2, 0.6);
  Array<double> alphaC(2);
  for (const double share : {100.0, 90.0, 50.0, 1.0}) {
    double previous = -F;
    for (const double beta : grid) {
      SCOPED_TRACE("share " + std::to_string(share) + ", beta " + std::to_string(beta));
      double weighted = 0.0, whole = 0.0;
      combineMultipleElementsProb(Array<double>{beta}, alphas, Array<double>{share}, weighted, alphaC);
      combineMultipleElementsProb(Array<double>{beta}, alphas, Array<double>{100.0}, whole, alphaC);
      EXPECT_NEAR(whole, std::clamp(beta, -F, F), 1e-9 * std::max(1.0, std::fabs(beta)));
      EXPECT_GE(weighted, whole - 1e-9);
      EXPECT_GE(weighted, previous - 1e-9);
      previous = weighted;
    }
  }
}
