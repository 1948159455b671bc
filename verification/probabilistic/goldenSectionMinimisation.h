#pragma once
// Golden-section search for the minimum of a function of one real, in 8- and 16-byte reals.
// Test-side code: the beta reference solver minimises with it.

#include <span>

namespace suites_probabilistic {

// An objective: f(x, data). `data` is handed on unchanged from the search's caller; it is empty
// when the caller gave none.
using Objective = double (*)(double x, std::span<const double> data);
using ObjectiveQuad = __float128 (*)(__float128 x, std::span<const __float128> data);

// Searches a minimum of f from the three abscissae ax, bx, cx until the bracket is narrower than
// tol * (|x1| + |x2|) or 301 steps were taken; xmin and fmin are the best point and its value.
void goldenSectionSearch(Objective f, double ax, double bx, double cx, double tol, double& xmin,
                         double& fmin, std::span<const double> data = {});
void goldenSectionSearchQuad(ObjectiveQuad f, __float128 ax, __float128 bx, __float128 cx,
                             __float128 tol, __float128& xmin, __float128& fmin,
                             std::span<const __float128> data = {});

} // namespace suites_probabilistic
