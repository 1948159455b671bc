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
// a method on one in its default suite, the matrix's settings of a method on one (its z-function;
// `threads`: the method's thread count, 0 for the matrix's own: 4 for FORM and directional sampling,
// the default for the others), and one run of it with those settings on at most `threads` threads
// (its beta).
int standardLimitStates();
std::string standardLimitStateName(int index);
bool matrixHolds(int methodId, int index);
probabilistic::ZFunction setUpMethodOnLimitState(int methodId, int index, int threads,
                                                 probabilistic::ProbabilisticData& data, platform::Array<double>& alpha,
                                                 platform::Array<double>& x);
double methodOnLimitState(int methodId, int index, int threads);

// The distribution types that the suites give their test variables (setTestStochast).
inline constexpr int typeDeterministic = 0;
inline constexpr int typeNormal = 2;

void setTestStochast(probabilistic::ProbabilisticData& data, int i, int distributionType, double p1, double p2,
                     double p3, double p4);
void initTestProbabilisticData(probabilistic::ProbabilisticData& data, int n, platform::Array<double>& alpha,
                               platform::Array<double>& x);
void repeatedLimitStateCalculation(probabilistic::ProbabilisticData& data, probabilistic::ZFunction zFunction,
                                   int methodId, probabilistic::RealVector alpha, double& meanBeta,
                                   probabilistic::RealVector x, int& convergenceFlag);

} // namespace suites_probabilistic
