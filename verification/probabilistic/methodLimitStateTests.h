#pragma once
// The method-by-limit-state matrix: every probabilistic method on every standard limit state.

#include <string>

#include "platform/indexedArray.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/vectorView.h"

namespace suites_probabilistic {

void allMethodLimitStateTests();
void allMethodLimitStateTestsRepeated();
void allMethodLimitStateTestsAtLevel(int level);

// For benchmarks: the standard limit states (1 to standardLimitStates()), whether the matrix runs
// a method on one in its default suite, and one run of it with the matrix's settings on at most
// `threads` threads (its beta).
int standardLimitStates();
std::string standardLimitStateName(int index);
bool matrixHolds(int methodId, int index);
double methodOnLimitState(int methodId, int index, int threads);

void setTestStochast(probabilistic::ProbabilisticData& data, int i, int distributionType, double p1, double p2,
                     double p3, double p4);
void initTestProbabilisticData(probabilistic::ProbabilisticData& data, int n, platform::Array<double>& alpha,
                               platform::Array<double>& x);
void repeatedLimitStateCalculation(probabilistic::ProbabilisticData& data, probabilistic::ZFunction zFunction,
                                   int methodId, probabilistic::RealVector alpha, double& meanBeta,
                                   probabilistic::RealVector x, int& convergenceFlag);

} // namespace suites_probabilistic
