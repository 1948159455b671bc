#pragma once
// A limit state already in the kernel's z-function interface: z = x3 - x1 - x2; and what every
// z-function of the suites does besides its value.

#include <string>

#include "probabilistic/vectorView.h"

namespace suites_probabilistic {

// z = x(3) - x(1) - x(2); errorCode 0; the message blanked at the final evaluation (logging 0).
void simpleZFunction(probabilistic::RealVector x, double& z, int logging, int& errorCode, std::string& message);

// What every z-function of the suites does besides its value: errorCode 0, and the message blanked
// at the final evaluation.
void finishZEvaluation(int loggingSwitch, int& errorCode, std::string& message);

// x3 - x1 - x2.
double simpleZFunctionScalar(double x1, double x2, double x3);

} // namespace suites_probabilistic
