/*
 * Turns a finished sampling result into the x-values handed back: each option either writes x
 * directly or fills u first and has x derived from it.
 */
#include "probabilistic/samplingDesignPoint.h"

#include "feedback/feedback.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilistic/samplingSupport.h"

namespace probabilistic {

void setSamplingDesignPoint(const ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                            ConstRealVector alpha, double beta, ConstRealVector nearestU, ConstRealVector nearestX,
                            RealVector u, RealVector x, std::string& message) {
  double z = 0.0;
  int errorCode = 0;
  switch (data.designPointOption) {
  case designPointZero:
    for (int k = 1; k <= n; ++k) x(index(k)) = 0.0;
    break;
  case designPointFromAlpha:
    // u is packed by k, while x is scattered through index(k). With alpha(k) = 0.6 and beta = 3,
    // u(k) becomes -1.8.
    for (int k = 1; k <= n; ++k) u(k) = -alpha(k) * beta;
    calculateXFromU(data, u, x, index, n);
    break;
  case designPointFromAlphaAndZ:
    for (int k = 1; k <= n; ++k) u(k) = -alpha(k) * beta;
    // Sets x from u before calling the function, which may still convert x in place; a nonzero
    // errorCode is reported inside.
    evaluateZFunctionReporting(data, zFunction, u, index, n, x, z, errorCode, message, loggingFinalEvaluation);
    break;
  case designPointNearestX:
    // Nothing is derived from u here, so u keeps its earlier contents.
    for (int k = 1; k <= n; ++k) x(index(k)) = nearestX(k);
    break;
  case designPointNearestWithZ:
    for (int k = 1; k <= n; ++k) u(k) = nearestU(k);
    evaluateZFunctionReporting(data, zFunction, u, index, n, x, z, errorCode, message, loggingFinalEvaluation);
    break;
  default:
    feedback::fatalErrorInt("Unknown design point option: ", data.designPointOption);
    break;
  }
}

} // namespace probabilistic
