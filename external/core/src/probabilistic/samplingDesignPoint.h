#pragma once
// The last step that crude Monte Carlo, numerical integration, directional sampling and
// importance sampling share: the x-values a method returns for its stochastic variables, chosen
// by the design-point option of the record.

#include <string>

#include "probabilistic/probabilisticData.h"

namespace probabilistic {

// Sets x(index(k)), k = 1 .. n, by data.designPointOption (deterministic and unset variables keep
// their values):
//   0  x(index(k)) := 0
//   1  u := -alpha*beta; x from u (calculateXFromU), without a limit-state evaluation
//   2  u := -alpha*beta; one evaluation at u with logging switch 0 (its z is not used)
//   3  x(index(k)) := nearestX(k), the x-values recorded at the nearest point on the other side of
//      the limit state (0 when the method recorded none)
//   4  u := nearestU; one evaluation at u with logging switch 0
// u is work storage of n reals; on return it holds the point of options 1, 2 and 4. An error code
// of the final evaluation is a fatal error with the function's message; any other option is the
// fatal error "Unknown design point option: " followed by the option, and x is left as it was.
void setSamplingDesignPoint(const ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                            ConstRealVector alpha, double beta, ConstRealVector nearestU, ConstRealVector nearestX,
                            RealVector u, RealVector x, std::string& message);

} // namespace probabilistic
