#pragma once
// The bound on the work a probabilistic method may be asked for, counted in limit-state
// evaluations, one limit for every method:
//   crude Monte Carlo, importance sampling   one evaluation per sample;
//   directional sampling                     per direction at most the steps of its line search,
//                                            the two ends of the bracket and its iterations;
//   FORM                                     2n + 1 per iteration (the point and the central
//                                            differences of its gradient), over all its trials;
//   numerical integration                    one per cell: intervals^n.
// A hundred million evaluations hold every count a study sets, several times over: the 14.3
// million importance samples a two-branch limit state of beta 5 needs for its accuracy, the ten
// million crude Monte Carlo samples of the largest case of the suites, a grid of 2 000 intervals
// over two variables (4 million cells), FORM's few hundred iterations. Yet they end a calculation
// within minutes: some 200 seconds at the 2 microseconds an evaluation of E2 takes. What asks for
// more (2 147 483 647 iterations at a relaxation factor of 1e-12, whose steps still move the point
// but would need some 7 10^12 iterations to converge; 100 000 intervals over two variables) would
// not end in a time anyone waits for: the methods take such settings down to the bound. A count a
// method stops short of by convergence (FORM's iterations, the most samples or directions) is a
// cap and only corrected, and a method that reaches it without converging has no result; a
// calculation whose input requires more work than the bound (the fewest samples or directions,
// the cells of numerical integration) is refused before it starts (docs/input-checks.md,
// "Input a calculation refuses").

namespace probabilistic {

constexpr long long maxLimitStateEvaluations = 100'000'000;

// The counts below saturate: anything above the bound counts as maxLimitStateEvaluations + 1.
constexpr long long beyondTheBound = maxLimitStateEvaluations + 1;

// FORM over `maxTrials` trials of at most `maxIterations` iterations for the first, each later
// trial allowed twice the iterations of the one before (at most INT_MAX), for n stochastic
// variables.
long long formEvaluations(long long maxIterations, long long maxTrials, int n);

// Numerical integration with `intervals` intervals on each of n axes.
long long integrationCells(long long intervals, int n);

// The most intervals per axis whose cells over n axes stay within the bound (at least 1).
int largestIntervalsWithinBound(int n);

// One direction of directional sampling: the line search's steps of `stepSize` up to
// `maxLength`, the two ends of its bracket and `maxIterations` false-position iterations.
long long lineSearchEvaluations(double stepSize, double maxLength, long long maxIterations);

// `count` units of `evaluationsEach` evaluations.
long long evaluationsOf(long long count, long long evaluationsEach);

// The line search of directional sampling as the computation of a calculation sets it up (its
// data hold none): 20 false-position iterations, steps of 1 up to a distance of 20.
constexpr int setUpLineSearchIterations = 20;
constexpr double setUpLineSearchStep = 1.0;
constexpr double setUpLineSearchLength = 20.0;

} // namespace probabilistic
