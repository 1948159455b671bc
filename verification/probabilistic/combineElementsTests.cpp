/*
 * Runs the kernel's combination of design points on fixed inputs and compares the combined beta
 * and alphas with stored or derived values. A two-element test is a constant data record:
 * runTwoElementCase copies it, prepares the alphas, works out the expected beta, calls the kernel
 * through combineTwo and hands the result to assertCombined. Three-element tests feed the outcome
 * of one combineTwo into a second one. The spatial tests first upscale a cross section to a
 * section, repeat it twenty times and combine, without comparing the outcome.
 * allCombineElementsTests passes the registered tests to run_test in numerical order, the spatial
 * ones last.
 */
#include "verification/probabilistic/combineElementsTests.h"

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "platform/indexedArray.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/upscaling.h"
#include "utilities/vectorUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_probabilistic {

namespace {

using framework::assert_comparable_double;
using framework::assert_equal_integer;
using Values = std::vector<double>;

constexpr int codeOr = probabilistic::combinationOr;
constexpr int codeAnd = probabilistic::combinationAnd;

// How a test gets its expected beta: a constant, or from the two elements' probabilities.
enum class ExpectedBetaKind {
  // The field expectedBeta is used as it stands. The other kinds ignore that field, so their
  // records hold 0.0 there as a filler.
  constant,
  // With independent elements neither is exceeded with probability p1*p2, so at least one is with
  // 1 - p1*p2. For betas 3.0 and 2.5 that is 1 - 0.99865 * 0.99379, about 0.00755.
  uncorrelatedOr,        // betaFromQ(1 - p1*p2)
  uncorrelatedAnd,       // betaFromQ(q1*q2)
  // Fully opposite elements with positive betas cannot be exceeded together, so the two
  // probabilities simply add, without a product term. Betas 3.0 and 2.5 give 0.00135 + 0.00621 =
  // 0.00756, a beta of about 2.43.
  negativelyCorrelatedOr,  // betaFromQ(q1 + q2)
};

// What a test asserts after the combination.
enum class Checks { betaAndAlphas, betaOnly, nothing };

// One two-element test. Vectors marked normalised are replaced by normaliseVector of themselves
// before anything else.
struct TwoElementCase {
  double beta1;
  Values alpha1;
  bool normaliseAlpha1;
  double beta2;
  Values alpha2;
  bool normaliseAlpha2;
  // One entry per variable: the correlation between the two elements' values of that variable. The
  // correlation of the elements themselves is the sum over the variables of alpha1 * rho * alpha2.
  Values rho;
  int code;
  ExpectedBetaKind kind;
  double expectedBeta;  // for ExpectedBetaKind::constant
  // May be empty when checks is betaOnly or nothing, since the entries are then not read.
  Values expectedAlphas;
  // Applies to the beta and to the alpha entries alike.
  double margin;
  // Being last and having a default, it can be left out of a record, which then gets the full
  // comparison.
  Checks checks = Checks::betaAndAlphas;
};

Values normalised(const Values& v) { return utilities::normaliseVector(std::span<const double>(v)); }

// A zero entry becomes -0.0, which compares equal to 0.0, so {1, 0} turns into the exact opposite
// direction.
Values negated(const Values& v) {
  Values w(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) w[i] = -v[i];
  return w;
}

// betaFromQ with its error code asserted against 0 under the message betaFromQ returned.
double betaFromQAsserted(double q) {
  double beta = 0.0;
  int errorCode = 0;
  std::string message;
  probabilistic::betaFromQ(q, beta, errorCode, message);
  assert_equal_integer(errorCode, 0, message);
  return beta;
}

// i counts from 1, so alpha(1) in the message is element 0 of the vector.
std::string alphaMessage(std::size_t i) {
  return "An unexpected value is found for design point entry  alpha(" + std::to_string(i) +
         ")  of the combined elements";
}

// The loop runs over expectedAlphas, so alphaCombined must be at least as long. An empty
// expectedAlphas would pass without a single alpha being compared.
void assertCombined(double betaCombined, const Values& alphaCombined, double expectedBeta,
                    const Values& expectedAlphas, double margin, bool withAlphas) {
  assert_comparable_double(betaCombined, expectedBeta, margin,
                           "An unexpected value is found for the beta of the combined elements");
  if (!withAlphas) return;
  // Every entry is asserted, whatever the earlier ones gave.
  for (std::size_t i = 1; i <= expectedAlphas.size(); ++i) {
    assert_comparable_double(alphaCombined[i - 1], expectedAlphas[i - 1], margin, alphaMessage(i));
  }
}

// Wraps the vectors as pointer and length for the kernel. alpha2 and rho must have as many entries
// as alpha1, whose size sets that of the result. alphaCombined must be a different vector from the
// inputs, because it is cleared before they are read.
void combineTwo(double beta1, Values& alpha1, double beta2, Values& alpha2, Values& rho, double& betaCombined,
                Values& alphaCombined, int code) {
  // The sizing has to come before data() is taken below: assign may reallocate, which would leave
  // an earlier pointer dangling.
  alphaCombined.assign(alpha1.size(), 0.0);
  probabilistic::combineTwoElementsPartialCorrelation(
      beta1, probabilistic::ConstRealVector(alpha1.data(), static_cast<std::ptrdiff_t>(alpha1.size())), beta2,
      probabilistic::ConstRealVector(alpha2.data(), static_cast<std::ptrdiff_t>(alpha2.size())),
      probabilistic::ConstRealVector(rho.data(), static_cast<std::ptrdiff_t>(rho.size())), betaCombined,
      probabilistic::RealVector(alphaCombined.data(), static_cast<std::ptrdiff_t>(alphaCombined.size())), code);
}

// Takes the record by value because the normalisation overwrites its alphas and combineTwo wants
// non-const vectors, while the records themselves are constants that variant also copies.
void runTwoElementCase(TwoElementCase c) {
  if (c.normaliseAlpha1) c.alpha1 = normalised(c.alpha1);
  if (c.normaliseAlpha2) c.alpha2 = normalised(c.alpha2);

  double expectedBeta = c.expectedBeta;
  // The expected beta depends on the two betas and the kind alone. The alphas and rho must
  // therefore really describe the correlation that the kind names, or the comparison has no
  // meaning.
  if (c.kind != ExpectedBetaKind::constant) {
    double p1 = 0.0, q1 = 0.0, p2 = 0.0, q2 = 0.0;
    probabilistic::PQFromBeta(c.beta1, p1, q1);
    probabilistic::PQFromBeta(c.beta2, p2, q2);
    double qC = 0.0;
    switch (c.kind) {
      case ExpectedBetaKind::uncorrelatedOr: qC = 1.0 - p1 * p2; break;
      case ExpectedBetaKind::uncorrelatedAnd: qC = q1 * q2; break;
      case ExpectedBetaKind::negativelyCorrelatedOr: qC = q1 + q2; break;
      // Not reached, since the surrounding condition excludes it. It keeps the switch complete, so
      // that a compiler can still warn when a new kind is added without a case.
      case ExpectedBetaKind::constant: break;
    }
    expectedBeta = betaFromQAsserted(qC);
  }

  double betaCombined = 0.0;
  Values alphaCombined;
  combineTwo(c.beta1, c.alpha1, c.beta2, c.alpha2, c.rho, betaCombined, alphaCombined, c.code);
  // For such a record the test amounts to the kernel call running to its end.
  if (c.checks == Checks::nothing) return;
  assertCombined(betaCombined, alphaCombined, expectedBeta, c.expectedAlphas, c.margin,
                 c.checks == Checks::betaAndAlphas);
}

using K = ExpectedBetaKind;

// ---- The inputs of the two-element tests --------------------------------------------------------

const TwoElementCase case01{3.0, {1, 0}, false, 2.5, {0, 1}, false, {0, 0}, codeOr, K::uncorrelatedOr, 0.0,
                            {0.246344807453086, 0.969182251096718}, 1e-6};
// The elements of case01 in the opposite order. The expected alphas are the same, so the result
// may not depend on which element comes first.
const TwoElementCase case02{2.5, {0, 1}, false, 3.0, {1, 0}, false, {0, 0}, codeOr, K::uncorrelatedOr, 0.0,
                            {0.246344807453086, 0.969182251096718}, 1e-6};
// Here the element with beta 2.5 acts on the first variable instead of the second, so the expected
// alphas of case02 change places. With OR the lower beta dominates and gets the larger alpha,
// 0.969.
const TwoElementCase case03{2.5, {1, 0}, false, 3.0, {0, 1}, false, {0, 0}, codeOr, K::uncorrelatedOr, 0.0,
                            {0.969182251096718, 0.246344807453086}, 1e-6};
// With AND the higher beta weighs more: 3.0 gets 0.758 and 2.5 gets 0.652. The expected
// probability is 0.00621 * 0.00135, about 8.4e-6, or a beta of about 4.30.
const TwoElementCase case04{2.5, {1, 0}, false, 3.0, {0, 1}, false, {0, 0}, codeAnd, K::uncorrelatedAnd, 0.0,
                            {0.651842922338044, 0.758354010075637}, 1e-6};
// Negative betas make both exceedance probabilities nearly 1: 0.99379 * 0.99865 is about 0.99245,
// so the expected beta is about -2.43.
const TwoElementCase case05{-2.5, {1, 0}, false, -3.0, {0, 1}, false, {0, 0}, codeAnd, K::uncorrelatedAnd, 0.0,
                            {0.970353143592546, 0.241691490789528}, 1e-6};
// Both probabilities are 0.5, so the expected one is 0.25 and the beta about 0.67. By symmetry the
// two alphas are equal, each the square root of one half.
const TwoElementCase case06{0.0, {1, 0}, false, 0.0, {0, 1}, false, {0, 0}, codeAnd, K::uncorrelatedAnd, 0.0,
                            {0.7071067811865476, 0.7071067811865476}, 1e-6};
// The element correlation is 0.6 * 0.5 * 0.8 + 0.8 * 0.5 * 0.6 = 0.48. In case08, with rho 1, it
// is 0.96.
const TwoElementCase case07{3.0, {0.6, 0.8}, false, 2.5, {0.8, 0.6}, false, {0.5, 0.5}, codeOr, K::constant,
                            2.43858163097793, {0.77703704795073, 0.629454864237314}, 1e-6};
const TwoElementCase case08{3.0, {0.6, 0.8}, false, 2.5, {0.8, 0.6}, false, {1, 1}, codeOr, K::constant,
                            2.49715643746047, {0.795187280968291, 0.606363907390814}, 1e-6};
const TwoElementCase case09{2.5, {0.6, 0.8}, false, 2.5, {0.8, 0.6}, false, {1, 1}, codeOr, K::constant,
                            2.388133034772, {0.7071067811865476, 0.7071067811865476}, 1e-6};
// Although rho is 1 for both variables, the elements are uncorrelated: -0.6 * 0.8 + 0.8 * 0.6 = 0.
// This is why the independent formula supplies the expected beta.
const TwoElementCase case10{2.5, {-0.6, 0.8}, false, 2.5, {0.8, 0.6}, false, {1, 1}, codeOr, K::uncorrelatedOr, 0.0,
                            {0.149904324474973, 0.988700507486318}, 1e-6};
// The two negative first entries multiply to a positive term, so the correlation is 0.96 as in
// case09 and the expected beta is the same. The first expected alpha is negative.
const TwoElementCase case11{2.5, {-0.6, 0.8}, false, 2.5, {-0.8, 0.6}, false, {1, 1}, codeOr, K::constant,
                            2.388133034772, {-0.713029134520995, 0.701134404607448}, 1e-6};
// The four products are 0.25, -0.25, -0.25 and 0.25. They cancel for an equal rho of 0.9, so the
// independent formula applies.
const TwoElementCase case12{2.5, {-0.5, 0.5, -0.5, 0.5}, false, 2.5, {-0.5, -0.5, 0.5, 0.5}, false,
                            {0.9, 0.9, 0.9, 0.9}, codeOr, K::uncorrelatedOr, 0.0,
                            {-0.689062334733955, -0.158849035402622, 0.157472623165194, 0.689320285321795}, 1e-6};
// One variable with opposite signs gives a correlation of -0.9, strongly but not fully negative,
// so none of the formulas applies and the beta is stored. case14 swaps the signs and expects the
// same beta.
const TwoElementCase case13{2.5, {-1}, false, 2.5, {1}, false, {0.9}, codeOr, K::constant, 2.24390055691005, {}, 1e-6,
                            Checks::betaOnly};
// The elements of case19 spread over five variables. Entries where both alphas are 0 add nothing,
// whatever their rho (0, 0.5 and 1 here), so the beta and the two non-zero alphas match those of
// case19.
const TwoElementCase case13a{3.5, {0, 0.6, 0, 0.8, 0}, false, 3.8, {0, 0.6, 0, 0.8, 0}, false, {0, 1, 0.5, 0, 1},
                             codeOr, K::constant, 3.42799886561232, {0, 0.686559182984556, 0, 0.727073922142432, 0},
                             1e-9};
const TwoElementCase case14{2.5, {1}, false, 2.5, {-1}, false, {0.9}, codeOr, K::constant, 2.24390055691005, {}, 1e-6,
                            Checks::betaOnly};
// The squares sum to 0.190096 + 0.81 = 1.000096, slightly off 1, hence the normalisation flags.
const TwoElementCase case15{3.5, {0.436, 0.9}, true, 3.5, {0.9, 0.436}, true, {1, 0}, codeOr, K::constant,
                            3.31254448027163, {0.798938801899327, 0.601412330119418}, 1e-6};
// case15 with its uncorrelated second variable split into two separate ones. The correlation and
// the beta stay the same, and the alpha 0.6014 is divided over two entries: 0.5417^2 + 0.2613^2 =
// 0.6014^2.
const TwoElementCase case16{3.5, {0.436, 0.9, 0}, true, 3.5, {0.9, 0, 0.436}, true, {1, 1, 1}, codeOr, K::constant,
                            3.31254448027163, {0.798938801899327, 0.541665026146293, 0.261334632740484}, 1e-6};
const TwoElementCase case17{3.5, {0.6, 0.8}, false, 3.5, {0.6, 0.8}, false, {1, 0}, codeOr, K::constant,
                            3.31213070614028, {0.725229178066158, 0.688507544825389}, 1e-6};
// Relates to case17 as case16 does to case15. The elements have equal betas and mirrored alphas,
// so 0.6885 splits into two equal parts of 0.4868.
const TwoElementCase case18{3.5, {0.6, 0.8, 0}, false, 3.5, {0.6, 0, 0.8}, false, {1, 1, 1}, codeOr, K::constant,
                            3.31213070614028, {0.725229178066158, 0.486848353844133, 0.486848353844133}, 1e-6};
const TwoElementCase case19{3.5, {0.6, 0.8}, false, 3.8, {0.6, 0.8}, false, {1, 0}, codeOr, K::constant,
                            3.42799886561232, {0.686559182984556, 0.727073922142432}, 1e-9};
// The split of case19. The betas differ here, so the parts are unequal: the element with the lower
// beta, 3.5, gets 0.689 and the other 0.231.
const TwoElementCase case20{3.5, {0.6, 0.8, 0}, false, 3.8, {0.6, 0, 0.8}, false, {1, 1, 1}, codeOr, K::constant,
                            3.42799886561232, {0.686559182984556, 0.689432328009546, 0.23091027122005}, 1e-9};
// The exceedance probabilities lie far apart, about 2.3e-4 against 1e-21. The zero beta and the
// empty alphas are fillers that are not compared.
const TwoElementCase case21{3.5, {0.8, 0.6}, false, 9.5, {0.8, 0.6}, false, {1, 0}, codeOr, K::constant, 0.0, {}, 0.0,
                            Checks::nothing};
// Values(10, 1.0) needs its parentheses: with braces it would be a vector of the two numbers 10
// and 1.
const TwoElementCase case22{3.0, {0.6, 0.8, 0.4, 0, 0.2, 0.7, 0.3, 0.8, 0.9, 1.0}, true, 3.5,
                            {0.1, 0, 0.7, 0.9, 0.8, 0.1, 0.9, 0.5, 0.3, 0}, true, Values(10, 1.0), codeOr,
                            K::constant, 2.95369220100359,
                            {0.276718484722571, 0.355992578625044, 0.246929500663167, 0.08934246282493763,
                             0.168082000877036, 0.321229137047491, 0.222421540240202, 0.404946735567986,
                             0.429818797361036, 0.445087400330955},
                            1e-9};
// Identical directions with rho 1 make one exceedance region lie inside the other. OR then yields
// the larger region, the lower beta 2.5, and case24 with AND the smaller one, beta 3.0. The alphas
// stay unchanged.
const TwoElementCase case23{3.0, {0.6, 0.8}, false, 2.5, {0.6, 0.8}, false, {1, 1}, codeOr, K::constant, 2.5,
                            {0.6, 0.8}, 1e-6};
const TwoElementCase case24{3.0, {0.6, 0.8}, false, 2.5, {0.6, 0.8}, false, {1, 1}, codeAnd, K::constant, 3.0,
                            {0.6, 0.8}, 1e-6};
// Negatively fully correlated: alpha2 is alpha1 negated element by element, (-1, -0).
const TwoElementCase case25{3.0, {1, 0}, false, 2.5, negated({1, 0}), false, {1, 1}, codeOr,
                            K::negativelyCorrelatedOr, 0.0, negated({1, 0}), 1e-6};
// The expected beta is a single-precision constant widened to double.
const TwoElementCase case26{3.0, {1, 0}, false, 2.5, negated({1, 0}), false, {1, 1}, codeAnd, K::constant,
                            static_cast<double>(25.104333877563477f), {1, 0}, 1e-6};

// The tests are handed to run_test as functions without parameters, so each record needs a
// function of its own. A new record takes effect after it gets one here and a run_test line in
// allCombineElementsTests.
void testCombineElements01() { runTwoElementCase(case01); }
void testCombineElements02() { runTwoElementCase(case02); }
void testCombineElements03() { runTwoElementCase(case03); }
void testCombineElements04() { runTwoElementCase(case04); }
void testCombineElements05() { runTwoElementCase(case05); }
void testCombineElements06() { runTwoElementCase(case06); }
void testCombineElements07() { runTwoElementCase(case07); }
void testCombineElements08() { runTwoElementCase(case08); }
void testCombineElements09() { runTwoElementCase(case09); }
void testCombineElements10() { runTwoElementCase(case10); }
void testCombineElements11() { runTwoElementCase(case11); }
void testCombineElements12() { runTwoElementCase(case12); }
void testCombineElements13() { runTwoElementCase(case13); }
void testCombineElements13a() { runTwoElementCase(case13a); }
void testCombineElements14() { runTwoElementCase(case14); }
void testCombineElements15() { runTwoElementCase(case15); }
void testCombineElements16() { runTwoElementCase(case16); }
void testCombineElements17() { runTwoElementCase(case17); }
void testCombineElements18() { runTwoElementCase(case18); }
void testCombineElements19() { runTwoElementCase(case19); }
void testCombineElements20() { runTwoElementCase(case20); }
void testCombineElements21() { runTwoElementCase(case21); }
void testCombineElements22() { runTwoElementCase(case22); }
void testCombineElements23() { runTwoElementCase(case23); }
void testCombineElements24() { runTwoElementCase(case24); }
void testCombineElements25() { runTwoElementCase(case25); }
// Opposite elements with positive betas have no common exceedance region, so no product or sum of
// probabilities gives a usable beta. The record stores a large one, about 25.1, instead.
void testCombineElements26() { runTwoElementCase(case26); }

// Variants that no suite registers: the inputs and expected beta of a registered test with other
// expected alphas (and margin).
TwoElementCase variant(TwoElementCase c, Values expectedAlphas, double margin) {
  // c is a copy, so the registered record keeps its own alphas and margin.
  c.expectedAlphas = std::move(expectedAlphas);
  c.margin = margin;
  return c;
}
// The attribute suppresses the warning for a function in an unnamed namespace that nothing calls.
[[maybe_unused]] void testCombineElements15b() {
  runTwoElementCase(variant(case15, {0.744133165793672, 0.668031310318527}, 1e-6));
}
// Consistent with variant 15b in the way case16 is with case15: 0.6017^2 + 0.2903^2 = 0.6680^2.
[[maybe_unused]] void testCombineElements16b() {
  runTwoElementCase(variant(case16, {0.744133165793672, 0.601665744194401, 0.290282903094354}, 1e-6));
}
[[maybe_unused]] void testCombineElements17b() {
  runTwoElementCase(variant(case17, {0.57468290793078, 0.818376169821814}, 1e-9));
}
[[maybe_unused]] void testCombineElements18b() {
  runTwoElementCase(variant(case18, {0.57468290793078, 0.578679339242478, 0.578679339242478}, 1e-9));
}
[[maybe_unused]] void testCombineElements19b() {
  runTwoElementCase(variant(case19, {0.592188492895477, 0.80579947188006}, 1e-9));
}
[[maybe_unused]] void testCombineElements20b() {
  runTwoElementCase(variant(case20, {0.592188492895477, 0.764082150230527, 0.255912595589348}, 1e-9));
}
[[maybe_unused]] void testCombineElements22b() {
  runTwoElementCase(variant(case22,
                            {0.278763501225188, 0.365360334438818, 0.241647887033461, 0.09169346232829152,
                             0.168997061686557, 0.324471528504723, 0.222085095305993, 0.386865303292798,
                             0.424861273428319, 0.456799639103435},
                            1e-9));
}

// ---- Three elements, by chaining two combinations -----------------------------------------------

struct Element {
  double beta;
  Values alpha;
};

// (a with b) with c, all with OR and the same rho.
Element chain(const Element& a, const Element& b, const Element& c, Values rho) {
  Element ab{0.0, {}};
  // Copies, because combineTwo takes its vectors by non-const reference while the elements are
  // const.
  Values alphaA = a.alpha, alphaB = b.alpha, alphaC = c.alpha;
  combineTwo(a.beta, alphaA, b.beta, alphaB, rho, ab.beta, ab.alpha, codeOr);
  Element abc{0.0, {}};
  // The intermediate result enters as an ordinary element, described by its beta and alphas alone.
  // Its alphas must be complete before this call, and the outcome goes to a separate element so
  // that ab.alpha is not cleared while it is input.
  combineTwo(ab.beta, ab.alpha, c.beta, alphaC, rho, abc.beta, abc.alpha, codeOr);
  return abc;
}

void testCombineElements27() {
  // e1 and e2 are the elements of case16 with a zero fourth entry. The first step thus corresponds
  // to a beta of 3.3125, and adding e3 with OR lowers the expected value to 3.2141.
  const Element e1{3.5, normalised({0.436, 0.9, 0, 0})};
  const Element e2{3.5, normalised({0.9, 0, 0.436, 0})};
  const Element e3{3.5, normalised({0.9, 0, 0, 0.436})};
  const Element combined = chain(e1, e2, e3, {1, 1, 1, 1});
  assertCombined(combined.beta, combined.alpha, 3.21413044358059,
                 {0.889024306850333, 0.388118982250535, 0.186939873100584, 0.155090042527662}, 1e-6, true);
}

// The expected values are single-precision constants widened to double.
void testCombineElements28() {
  // Any two of these elements share just the first variable, with correlation 0.8 * 0.8 = 0.64.
  // The expected alphas of the second and third variables are equal, while that of the fourth,
  // which belongs to the element added last, is a little smaller.
  const Element e1{3.5, normalised({0.8, 0.6, 0, 0})};
  const Element e2{3.5, normalised({0.8, 0, 0.6, 0})};
  const Element e3{3.5, normalised({0.8, 0, 0, 0.6})};
  const Element combined = chain(e1, e2, e3, {1, 1, 1, 1});
  assertCombined(combined.beta, combined.alpha, 3.2185819149017334,
                 {0.9166261553764343, 0.2360263615846634, 0.2360263615846634, 0.21995367109775543}, 1e-6, true);
}

// Three orthogonal elements: the reference beta of three independent elements is worked out (its
// conversion checked), then both combination orders run; their results are not compared.
void testCombineElements29() {
  const double p1 = probabilistic::PFromBeta(3.3);
  const double p2 = probabilistic::PFromBeta(3.3);
  const double p3 = probabilistic::PFromBeta(3.5);
  // About 0.0012: the sum of 4.83e-4 twice and 2.33e-4, less some very small products. The
  // matching beta is about 3.04.
  const double qC = 1.0 - p1 * p2 * p3;
  [[maybe_unused]] const double referenceBeta = betaFromQAsserted(qC);
  const Element e1{3.3, normalised({1, 0, 0})};
  const Element e2{3.3, normalised({0, 1, 0})};
  const Element e3{3.5, normalised({0, 0, 1})};
  Element combined = chain(e1, e2, e3, {1, 1, 1});
  combined = chain(e1, e3, e2, {1, 1, 1});
}

// Three partially correlated elements in three orders; nothing is compared.
void testCombineElements30() {
  const Element e1{3.3, normalised({0.8, 0.5, 0.33})};
  const Element e2{3.3, normalised({0.6, 0.7, 0.39})};
  const Element e3{3.5, normalised({0.6, 0.5, 0.63})};
  // The first variable is fully shared, the second partly and the third not at all. For e1 and e2
  // this gives a correlation of about 0.48 + 0.7 * 0.35 = 0.725.
  const Values rho{1.0, 0.7, 0.0};
  Element combined = chain(e1, e2, e3, rho);
  combined = chain(e1, e3, e2, rho);
  combined = chain(e2, e3, e1, rho);
}

// ---- The spatial correlation model -------------------------------------------------------------

constexpr int nSpatialVariables = 4;
// Twenty elements of length 100 make up the 2000 that testSpatialCorrelationModel3 passes as a
// literal, so a change here or in L has to be carried over there.
constexpr int nSpatialElements = 20;

// The cross-section design point of the four spatial tests.
struct CrossSection {
  // The squares, 0.36 and 0.14 each twice, add up to 1 within rounding.
  platform::Array<double> alpha{0.6, 0.37416571956138, 0.6, 0.37416571956138};
  // The part of the correlation that remains at large distance: the formulas in models 2 and 4
  // fall from 1 at distance zero to this value.
  platform::Array<double> rhoX{0.5, 0.5, 0.2, 0.2};
  platform::Array<double> correlationLengths{500.0, 300.0, 500.0, 300.0};
};

// The section design point over length L.
void sectionDesignPoint(const CrossSection& cs, double L, double& betaSection, platform::Array<double>& alphaSection) {
  // Callers pass an empty array, so it gets its size here before upscaleLength receives it.
  alphaSection = platform::Array<double>(nSpatialVariables);
  probabilistic::upscaleLength(5.0, cs.alpha, cs.rhoX, cs.correlationLengths, L, betaSection, alphaSection);
}

// Twenty equal elements, each the section design point.
void equalElements(double betaSection, const platform::Array<double>& alphaSection, platform::Array<double>& betas,
                   platform::Matrix<double>& alphas) {
  betas = platform::Array<double>(nSpatialElements, betaSection);
  // One row per element and one column per variable; the indices of the platform arrays start at
  // 1.
  alphas = platform::Matrix<double>(nSpatialElements, nSpatialVariables);
  for (int i = 1; i <= nSpatialElements; ++i) {
    for (int k = 1; k <= nSpatialVariables; ++k) alphas(i, k) = alphaSection(k);
  }
}

void testSpatialCorrelationModel1() {
  const CrossSection cs;
  const double L = 100.0;
  double betaSection = 0.0;
  platform::Array<double> alphaSection;
  sectionDesignPoint(cs, L, betaSection, alphaSection);
  platform::Array<double> betas;
  platform::Matrix<double> alphas;
  equalElements(betaSection, alphaSection, betas, alphas);
  double betaCombined = 0.0;
  platform::Array<double> alphaCombined(nSpatialVariables);
  // Passes rhoX itself, thus treating every pair of elements as if they were far apart. The result
  // is dropped.
  probabilistic::combineMultipleElements(betas, alphas, cs.rhoX, betaCombined, alphaCombined);
}

// The correlation between two neighbouring elements of length L.
void testSpatialCorrelationModel2() {
  const CrossSection cs;
  const double L = 100.0;
  double betaSection = 0.0;
  platform::Array<double> alphaSection;
  sectionDesignPoint(cs, L, betaSection, alphaSection);
  platform::Array<double> betas;
  platform::Matrix<double> alphas;
  equalElements(betaSection, alphaSection, betas, alphas);
  platform::Array<double> rho(nSpatialVariables);
  for (int k = 1; k <= nSpatialVariables; ++k) {
    // For the first variable: 0.5 + 0.5 * exp(-(100^2 / 500^2)) = 0.5 + 0.5 * 0.9608 = 0.980. This
    // neighbour value is passed for the whole set of elements, also for those further apart.
    rho(k) = cs.rhoX(k) + (1.0 - cs.rhoX(k)) * std::exp(-(L * L) / (cs.correlationLengths(k) * cs.correlationLengths(k)));
  }
  double betaCombined = 0.0;
  platform::Array<double> alphaCombined(nSpatialVariables);
  probabilistic::combineMultipleElements(betas, alphas, rho, betaCombined, alphaCombined);
}

// Only the section design point over the length of the twenty elements together.
void testSpatialCorrelationModel3() {
  const CrossSection cs;
  double betaSection = 0.0;
  platform::Array<double> alphaSection;
  sectionDesignPoint(cs, 2000.0, betaSection, alphaSection);
}

// The correlation between every pair of elements, by their distance.
void testSpatialCorrelationModel4() {
  const CrossSection cs;
  const double L = 100.0;
  double betaSection = 0.0;
  platform::Array<double> alphaSection;
  sectionDesignPoint(cs, L, betaSection, alphaSection);
  platform::Array<double> betas;
  platform::Matrix<double> alphas;
  equalElements(betaSection, alphaSection, betas, alphas);
  platform::Array3<double> rho(nSpatialElements, nSpatialElements, nSpatialVariables);
  for (int i = 1; i <= nSpatialElements; ++i) {
    for (int j = 1; j <= nSpatialElements; ++j) {
      for (int k = 1; k <= nSpatialVariables; ++k) {
        // Distance in correlation lengths. The sign for i < j vanishes in the square below, so rho
        // is symmetric in i and j, and i = j gives exactly 1. The outermost pair has d = 19 * 100
        // / 500 = 3.8 for the first variable, which leaves rho practically at 0.5.
        const double d = (i - j) * L / cs.correlationLengths(k);
        rho(i, j, k) = cs.rhoX(k) + (1.0 - cs.rhoX(k)) * std::exp(-(d * d));
      }
    }
  }
  double betaCombined = 0.0;
  platform::Array<double> alphaCombined(nSpatialVariables);
  probabilistic::combineMultipleElementsSpatialCorrelated(betas, alphas, rho, betaCombined, alphaCombined);
}

} // namespace

void allCombineElementsTests() {
  using framework::run_test;
  const std::string uncorrelatedOr = " OR -combination of two non-identical UNCORRELATED elements";
  const std::string uncorrelatedAnd = " AND-combination of two non-identical UNCORRELATED elements";
  const std::string partialOr = " OR -combination of two non-identical PARTIALLY CORRELATED elements";
  const std::string threePartialOr = " OR -combination of three non-identical PARTIALLY CORRELATED elements";
  const std::string prefix = "combineElementsTests: ";
  run_test(testCombineElements01, prefix + " 1" + uncorrelatedOr, 1);
  run_test(testCombineElements02, prefix + " 2" + uncorrelatedOr, 1);
  run_test(testCombineElements03, prefix + " 3" + uncorrelatedOr, 1);
  run_test(testCombineElements04, prefix + " 4" + uncorrelatedAnd, 1);
  run_test(testCombineElements05, prefix + " 5" + uncorrelatedAnd, 1);
  run_test(testCombineElements06, prefix + " 6" + uncorrelatedAnd, 1);
  run_test(testCombineElements07, prefix + " 7" + partialOr, 1);
  run_test(testCombineElements08, prefix + " 8" + partialOr, 1);
  run_test(testCombineElements09, prefix + " 9" + partialOr, 1);
  // Labelled uncorrelated, like test 12, because the products of the alphas cancel, although rho
  // is not zero.
  run_test(testCombineElements10, prefix + "10" + uncorrelatedOr, 1);
  run_test(testCombineElements11, prefix + "11" + partialOr, 1);
  run_test(testCombineElements12, prefix + "12" + uncorrelatedOr, 1);
  run_test(testCombineElements13, prefix + "13" + partialOr, 1);
  run_test(testCombineElements13a, prefix + "13a" + partialOr, 1);
  run_test(testCombineElements14, prefix + "14" + partialOr, 1);
  run_test(testCombineElements15, prefix + "15" + partialOr, 1);
  run_test(testCombineElements16, prefix + "16" + partialOr, 1);
  run_test(testCombineElements17, prefix + "17" + partialOr, 1);
  run_test(testCombineElements18, prefix + "18" + partialOr, 1);
  run_test(testCombineElements19, prefix + "19" + partialOr, 1);
  run_test(testCombineElements20, prefix + "20" + partialOr, 1);
  run_test(testCombineElements21, prefix + "21" + partialOr, 1);
  run_test(testCombineElements22, prefix + "22" + partialOr, 1);
  run_test(testCombineElements23, prefix + "23 OR -combination of two FULLY CORRELATED elements", 1);
  run_test(testCombineElements24, prefix + "24 AND-combination of two FULLY CORRELATED elements", 1);
  run_test(testCombineElements25, prefix + "25 OR -combination of two NEGATIVE CORRELATED elements", 1);
  run_test(testCombineElements26, prefix + "26 AND-combination of two NEGATIVE CORRELATED elements", 1);
  run_test(testCombineElements27, prefix + "27" + threePartialOr, 1);
  run_test(testCombineElements28, prefix + "28" + threePartialOr, 1);
  run_test(testCombineElements29, prefix + "29" + threePartialOr, 1);
  run_test(testCombineElements30, prefix + "30" + threePartialOr, 1);
  const std::string spatial = "combineElementsTests: Test for the development of a spatial correlation model";
  run_test(testSpatialCorrelationModel1, spatial, 1);
  run_test(testSpatialCorrelationModel2, spatial, 1);
  run_test(testSpatialCorrelationModel3, spatial, 1);
  run_test(testSpatialCorrelationModel4, spatial, 1);
}

} // namespace suites_probabilistic
