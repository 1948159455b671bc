#pragma once
// What every probabilistic method shares: the limit-state evaluation at a point in u-space, the
// seeding of the random generator and the check of the sampling settings.

#include <string>
#include <string_view>

#include "probabilistic/evaluationBound.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/workArrays.h"

namespace probabilistic {

// One limit-state evaluation at the point u of the nStochastic stochastic variables:
//   1. x(index(k)) := the x-value of u(k) for every k (calculateXFromU);
//   2. zFunction(x, z, loggingSwitch, errorCode, message); when x is strided the function gets a
//      contiguous copy, which is copied back into x afterwards.
// The error code and message are passed back as the function left them; nothing is reported here.
// Safe to call from several threads at once, each with its own u, x, z, errorCode and message.
void evaluateZFunction(const ProbabilisticData& data, ZFunction zFunction, ConstRealVector u, IndexVector index,
                       int nStochastic, RealVector x, double& z, int& errorCode, std::string& message,
                       int loggingSwitch = loggingOrdinary);

// evaluateZFunction on the calling thread, where an error of the limit-state function is the
// fatal error with the function's own message (when it returns, the method goes on with z as the
// function left it). Parallel loops collect their error codes and report after the loop instead.
void evaluateZFunctionReporting(const ProbabilisticData& data, ZFunction zFunction, ConstRealVector u,
                                IndexVector index, int nStochastic, RealVector x, double& z, int& errorCode,
                                std::string& message, int loggingSwitch = loggingOrdinary);

// seedOption 0: seeds (millisecond of the current second, second of the current minute) from the
// clock; any other value: seeds (seedOption, seedOption). Reported as progress at level 2.
void seedRandomGenerator(int seedOption, RandomGeneratorState& state);

// Corrects invalid sampling settings in place, each reported as an error (not fatal); a sample
// (or a direction) counts as one limit-state evaluation here (evaluationBound.h; directional
// sampling bounds its directions once more by the evaluations of their line searches):
//   minSamples > maxLimitStateEvaluations        -> maxLimitStateEvaluations
//   maxSamples > maxLimitStateEvaluations        -> maxLimitStateEvaluations
//   maxSamples < minSamples                  -> maxSamples := minSamples
//   varCoefFailure not positive or not finite    -> 0.1
//   varCoefNonFailure not positive or not finite -> 0.1
void checkSamplingSettings(int& minSamples, int& maxSamples, double& varCoefFailure, double& varCoefNonFailure);

// The warning "No result of <method>: <why>".
void warnNoResult(std::string_view method, std::string_view why);

// No result of `method`: beta and the alphas become NaN, as do the x-values of the stochastic
// variables (there is no design point), and the warning "No result of <method>: <why>" says why.
// A NaN beta is never written as a result.
void endWithoutResult(std::string_view method, std::string_view why, int n, IndexVector index, RealVector x,
                      RealVector alpha, double& beta);

// A value of the limit-state function that is not finite (an overflow, or an input that is not a
// number) has no sign to count and no distance to measure, and a gradient or probability made
// from such values is no result either. The method that meets one stops without a result
// (endWithoutResult): "No result of <method>: a value of the limit-state function, its gradient or
// the probability is not finite".
void endWithoutFiniteResult(std::string_view method, int n, IndexVector index, RealVector x, RealVector alpha,
                            double& beta);

// The account of a method's result (MethodAccount), when the caller asked for one: `method` is the
// method whose result stands, `why` the reason it is none within its accuracy ("" when it is one).
void giveAccount(MethodAccount* account, std::string_view method, std::string why = "");

// Why the estimate of a sampling method or numerical integration is none: it saw no failure
// (`seen` says where: "no sample of 20000 failed"), and an estimate of 0 only bounds the
// probability of failure from above. `bound`, when given and below 1, is that bound for the
// message.
std::string noFailureSeen(const std::string& seen, double bound = 0.0);

// A probability for such a message, to three digits ("1.50E-04").
std::string roughly(double value);

} // namespace probabilistic
