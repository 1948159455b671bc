#pragma once
// What every probabilistic method shares: the limit-state evaluation at a point in u-space, the
// seeding of the random generator and the check of the sampling settings.

#include <string>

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

// The samples of crude Monte Carlo and importance sampling are drawn a block at a time: the n
// uniform numbers of each sample of the block, sample after sample and within a sample variable
// after variable (the order in which the methods use them), then mapped together to their
// standard-normal values (uFromUniforms, whose table reads then overlap). The method consumes the
// samples in order; numbers drawn for samples after the last one it uses are never used, and
// the generator is seeded anew at the next run, so the results are those of drawing and mapping
// one sample at a time. A block is also what the threads share out (parallelEvaluation.h): large
// enough that a costly limit state gives every thread a good share of work per start and barrier.
constexpr int samplesPerBlock = 256;

// Work storage of a block: n reals per sample. A failed allocation is the fatal error
// "Allocation of an array failed - size:" with n, and the result false.
bool allocateSampleBlock(int n, platform::Matrix<double>& block);

// Column j of block := the standard-normal values of the next sample's n numbers, for
// j = 1 .. count. errorCode and message are those of the first number whose map fails (0 when
// none fails; never for a number the generator drew).
void drawSampleBlock(RandomGeneratorState& generator, int n, int count, platform::Matrix<double>& block,
                     int& errorCode, std::string& message);

// seedOption 0: seeds (millisecond of the current second, second of the current minute) from the
// clock; any other value: seeds (seedOption, seedOption). Reported as progress at level 2.
void seedRandomGenerator(int seedOption, RandomGeneratorState& state);

// Corrects invalid sampling settings in place, each reported as an error (not fatal):
//   maxSamples < minSamples   -> maxSamples := minSamples
//   varCoefFailure <= 0       -> 0.1
//   varCoefNonFailure <= 0    -> 0.1
void checkSamplingSettings(int& minSamples, int& maxSamples, double& varCoefFailure, double& varCoefNonFailure);

} // namespace probabilistic
