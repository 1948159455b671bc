/*
 * Evaluates one linear limit state, both as a kernel callback and as a plain scalar function,
 * without shared state.
 */
#include "verification/probabilistic/simpleZFunctions.h"

#include "probabilistic/probabilisticData.h"

namespace suites_probabilistic {

void simpleZFunction(probabilistic::RealVector x, double& z, int logging, int& errorCode, std::string& message) {
  errorCode = 0;
  // At any other logging value the caller's message stays as it was.
  if (logging == 0) message.clear();
  z = x(3) - x(1) - x(2);
}

void finishZEvaluation(int loggingSwitch, int& errorCode, std::string& message) {
  errorCode = 0;
  if (loggingSwitch == probabilistic::loggingFinalEvaluation) message.clear();
}

double simpleZFunctionScalar(double x1, double x2, double x3) { return x3 - x1 - x2; }

} // namespace suites_probabilistic
