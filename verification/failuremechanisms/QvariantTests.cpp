// Tests of the Q-variant load: load = f q1^a q2^b, with f the reduction factor for the wave angle
// beta of type 70 (trapezoidal between the angles B1 and B2) or 71 (cos(beta)^c).

#include "verification/failuremechanisms/QvariantTests.h"

#include "failuremechanisms/Qvariant.h"
#include "feedback/feedback.h"
#include "platform/textFormat.h"
#include "utilities/equalReals.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <string>
#include <vector>

namespace suites_failuremechanisms {

namespace {

using failuremechanisms::reductionTypeCosine;
using failuremechanisms::reductionTypeTrapezoidal;

constexpr double qvariantMargin = 1.0e-6;
constexpr double pi = 3.141592653589793;

// Module state: the input and result records handed to the kernel.
struct QvariantState {
  failuremechanisms::qvariantInput input;
  failuremechanisms::qvariantOutput result;
};
QvariantState qvariantState;

bool equalWithinMargin(double a, double b) { return utilities::equalRealsAbsolute(a, b, qvariantMargin); }

void compute(int reductionType) {
  failuremechanisms::computeLoadQvariant(qvariantState.input, qvariantState.result, reductionType);
}

// Every combination of six candidates per input and both reduction types: the routine must not
// stop the program. Results that are not finite (a negative base with a broken exponent, a zero
// base with a negative one) are allowed; nothing is asserted.
void testQvariant1() {
  const std::vector<double> loads{-1.0, -1e-7, 0.0, 1e-7, 1.0, 100.0};
  const std::vector<double> angles{-1.0, 0.0, 1e-7, 80.0, 110.0, 181.0};
  const std::vector<double> exponents{-0.1, 0.0, 1e-7, 0.5, 1.5, 10.0};
  auto& in = qvariantState.input;
  for (int type : {reductionTypeTrapezoidal, reductionTypeCosine})
    for (double q1 : loads)
      for (double q2 : loads)
        for (double beta : angles)
          for (double a : exponents)
            for (double b : exponents)
              for (double B1 : angles)
                for (double B2 : angles)
                  for (double c : exponents) {
                    in = {q1, q2, beta, a, b, B1, B2, c};
                    compute(type);
                  }
}

const std::vector<double> reductionAngles{-1.0, 10.0, 80.0, 90.0, 110.0, 181.0};

std::string angleText(double value) { return platform::formatF(value, 8, 2); }

// Type 70 over every beta, B1 and B2: the factor lies in [0, 1], is 0 from B2 on and 1 up to B1.
void testQvariant2() {
  for (double beta : reductionAngles)
    for (double B1 : reductionAngles)
      for (double B2 : reductionAngles) {
        qvariantState.input = {0.0, 0.0, beta, 0.0, 0.0, B1, B2, 0.0};
        compute(reductionTypeTrapezoidal);
        const double factor = qvariantState.result.reductionFactor;
        const std::string message = "Unexpected redcution factor for wave angle " + angleText(beta) + " with B1= " +
                                    angleText(B1) + " and B2=" + angleText(B2);
        framework::assert_in_range_double(factor, 0.0, 1.0, message);
        if (beta > B2 || equalWithinMargin(beta, B2)) {
          framework::assert_comparable_double(0.0, factor, qvariantMargin, message);
        } else if (B1 > beta || equalWithinMargin(B1, beta)) {
          framework::assert_comparable_double(1.0, factor, qvariantMargin, message);
        }
      }
}

// Type 71 over every beta and c: the factor lies in [0, 1], is 1 for c <= 0 and for a negative
// beta, and 0 for waves from behind the dike (beta above 90 degrees).
void testQvariant3() {
  const std::vector<double> cosineExponents{-1.0, -0.1, 0.0, 0.1, 0.5, 1.0};
  for (double beta : reductionAngles)
    for (double c : cosineExponents) {
      qvariantState.input = {0.0, 0.0, beta, 0.0, 0.0, 0.0, 0.0, c};
      compute(reductionTypeCosine);
      const double factor = qvariantState.result.reductionFactor;
      const std::string message =
          "Unexpected redcution factor for wave angle " + angleText(beta) + " with c= " + angleText(c);
      framework::assert_in_range_double(factor, 0.0, 1.0, message);
      if (c < 0.0 || equalWithinMargin(c, 0.0)) {
        framework::assert_comparable_double(1.0, factor, qvariantMargin, message);
      } else if (beta > 90.0) {
        framework::assert_comparable_double(0.0, factor, qvariantMargin, message);
      } else if (beta < 0.0) {
        framework::assert_comparable_double(1.0, factor, qvariantMargin, message);
      }
    }
}

// The load itself: each exponent picks its quantity, the trapezoid reduces by (110 - 95) / 30,
// the cosine law with c = 2 at 45 degrees by one half.
void testQvariant4() {
  struct LoadCase {
    failuremechanisms::qvariantInput input;
    int type;
    double load;
  };
  const LoadCase cases[] = {
      {{pi, 4.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0}, reductionTypeCosine, pi},
      {{2.0, pi, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0}, reductionTypeCosine, pi},
      {{2.0, 4.0, 95.0, 3.0, 2.0, 80.0, 110.0, 0.0}, reductionTypeTrapezoidal, 64.0},
      {{0.5, 2.0, 45.0, 3.0, 3.0, 0.0, 0.0, 2.0}, reductionTypeCosine, 0.5},
  };
  for (const LoadCase& c : cases) {
    qvariantState.input = c.input;
    compute(c.type);
    framework::assert_comparable_double(c.load, qvariantState.result.load, qvariantMargin,
                                        "Unexpected load in Q-variant");
  }
}

void testQvariantCatchesIncorrectModel() {
  feedback::setFatalErrorExpected(true);
  qvariantState.input = {pi, 4.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0};
  compute(-1);
  framework::assert_true(feedback::fatalErrorOccured(), "Incorrect reductionTypeQvariant not detected");
  std::string message;
  feedback::getFatalErrorMessage(message, 255);
  framework::assert_equal_string("Fatal error: Impossible choice for wave angle reduction type in Q-variant", message,
                                 "Incorrect error message in Q-variant");
}

} // namespace

void allQvariantTests() {
  using framework::run_test;
  run_test(testQvariant1, "QvariantTests 01: check call to computeQvariant with different inputs", 1);
  run_test(testQvariant2, "QvariantTests 02: check trapezoidal type of wave angle reduction factor", 1);
  run_test(testQvariant3, "QvariantTests 03: check cosine type of wave angle reduction factor", 1);
  run_test(testQvariant4, "QvariantTests 04: check expected values load value Q-variant", 1);
  run_test(testQvariantCatchesIncorrectModel, "QvariantTests 05: generates fatal error if incorrect model specified",
           1);
}

} // namespace suites_failuremechanisms
