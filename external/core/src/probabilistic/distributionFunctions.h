#pragma once
// Distributions: the transform of a standard-normal value u to the physical value x of a variable
// (through p = Phi(u) and q = 1 - p of the kernel's own tail, each formed where it is near 1 from the
// other, the small tail on u's side), the reverse transform for the codes that need it, and the
// inverse distribution functions one by one.
//
// Nothing here keeps state or allocates: the transforms run inside the parallel loops of the
// methods, on several threads at once.

#include "probabilistic/betaConversions.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/vectorView.h"

namespace probabilistic {

// Distribution codes; p1 .. p4 are the four parameters of a variable.
constexpr int distributionNotSet = -1;
constexpr int distributionDeterministic = 0;          // p1 value
constexpr int distributionUniform = 1;                // p1 lower, p2 upper bound
constexpr int distributionNormal = 2;                 // p1 mean, p2 standard deviation
constexpr int distributionLogNormal = 3;              // p1 mean and p2 sd of ln(x - p3), p3 shift
constexpr int distributionLogNormalII = 4;            // p1 mean, p2 sd, p3 shift
constexpr int distributionExponential = 5;            // p1 rate, p2 shift
constexpr int distributionGumbel = 6;                 // p1 location, p2 scale a
constexpr int distributionGumbelII = 7;               // p1 mean, p2 sd
constexpr int distributionWeibull = 8;                // p1 scale, p2 shape, p3 shift
constexpr int distributionRayleigh = 9;               // p1 sigma, p2 shift
constexpr int distributionPareto = 10;                // p1 location, p2 scale, p3 shape
constexpr int distributionTriangular = 11;            // p1 minimum, p2 mode, p3 maximum
constexpr int distributionTableFrequency = 12;        // exceedance-frequency table (no transform)
constexpr int distributionTableReturnPeriod = 13;     // return-period table (no transform)
constexpr int distributionConditionalWeibull = 14;    // p1 sigma, p2 omega, p3 threshold, p4 frequency
constexpr int distributionModifiedGumbel = 15;        // p1 a, p2 b, p3 c
constexpr int distributionTruncatedModifiedGumbel = 16;  // p1 a, p2 b, p3 c, p4 truncation probability
constexpr int distributionTableProbability = 17;      // exceedance-probability table (no transform)
constexpr int distributionRayleighN = 18;             // p1 sigma, p2 N

// x(index(k)) := transform of u(k) with the code and parameters of variable index(k), for
// k = 1 .. nStochastic; other elements of x are not touched.
void calculateXFromU(const ProbabilisticData& data, ConstRealVector u, RealVector x, IndexVector index,
                     int nStochastic);
// x := transform of u for the given code and parameters. An unknown code (and the table codes 12,
// 13, 17) is the fatal error "Unknown distribution function - code:" with the code; x unchanged.
void calculateSingleXFromU(double u, double& x, int code, double p1, double p2, double p3, double p4);
// u := inverse transform of x; computed for codes 2 and 4 only. p4 is accepted and not used.
void calculateUFromX(double x, double& u, int code, double p1, double p2, double p3, double p4 = 0.0);

// For every variable i: isStochastic 0 -> every element of row i := x(i); -1 -> row i := 0;
// rows of stochastic variables are not touched. Columns before fromColumn are not touched either.
void setDeterministicRows(const ProbabilisticData& data, platform::Matrix<double>& xMatrix, ConstRealVector x,
                          std::ptrdiff_t fromColumn = 1);

// Inverse distribution functions (same formulas as the transforms of the codes).
double uniformInverse(double p, double a, double b);                                     // code 1
double exponentialInverse(double p, double lambda, double shift, double q);              // code 5
double logNormalInverse(double u, double meanLn, double sdLn, double shift);             // code 3
double logNormalInverseII(double u, double mean, double standardDeviation, double shift);  // code 4
double gumbelInverse(double u, double location, double a, double p, double q);           // code 6
double gumbelInverseII(double u, double mean, double standardDeviation, double p, double q);  // code 7
double weibullInverse(double scale, double shape, double shift, double q);               // code 8
double rayleighInverse(double sigma, double shift, double q);                            // code 9
double rayleighNInverse(double sigma, double n, double q);                               // code 18
double paretoInverse(double location, double scale, double shape, double q);             // code 10
double triangularInverse(double minimum, double mode, double maximum, double p, double q);  // code 11
double conditionalWeibullInverse(double sigma, double omega, double threshold, double lambda, double p,
                                 double q);                                               // code 14
double modifiedGumbelInverse(double u, double a, double b, double c, double p, double q);  // code 15

// u of x for the lognormal type 2 distribution (code 4 of calculateUFromX, with its checks).
double logNormalII(double mean, double standardDeviation, double shift, double x);
// Exceedance frequency lambda*exp((t/sigma)^omega - (x/sigma)^omega) of the conditional Weibull.
double conditionalWeibullExceedance(double sigma, double omega, double threshold, double lambda, double x);

} // namespace probabilistic
