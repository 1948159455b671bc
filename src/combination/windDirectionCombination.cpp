#include "combination/windDirectionCombination.h"

#include <cmath>
#include <string>

#include "combination/combinationSupport.h"
#include "feedback/feedback.h"
#include "probabilistic/betaConversions.h"

namespace combination {

namespace {

// combineMultipleElements with one correlation field of the variables as rho. The alphas must have
// a column for every variable; more columns (positions without a variable) get correlation 0.
void combineWithVariableCorrelation(const char* routine, double io::variable::*field, const io::allData& data,
                                    const platform::Array<double>& betas, const platform::Matrix<double>& alphas,
                                    double& betaC, probabilistic::RealVector alphaC, int code) {
  if (alphas.columns() < numberOfVariables(data)) {
    dimensionsDoNotMatch(routine);
    return;
  }
  platform::Array<double> rho(alphas.columns(), 0.0);
  const platform::Array<double> correlations = fieldOfEveryVariable(data, field);
  for (std::ptrdiff_t i = 1; i <= correlations.size(); ++i) rho(i) = correlations(i);
  probabilistic::combineMultipleElements(betas, alphas, rho, betaC, alphaC, code);
}

} // namespace

void combineElementsRhoX(const io::allData& data, const platform::Array<double>& betas,
                         const platform::Matrix<double>& alphas, double& betaC, probabilistic::RealVector alphaC,
                         int code) {
  combineWithVariableCorrelation("combineElementsRhoX", &io::variable::rhoX, data, betas, alphas, betaC, alphaC, code);
}

void combineElementsRhoT(const io::allData& data, const platform::Array<double>& betas,
                         const platform::Matrix<double>& alphas, double& betaC, probabilistic::RealVector alphaC,
                         int code) {
  combineWithVariableCorrelation("combineElementsRhoT", &io::variable::rhoT, data, betas, alphas, betaC, alphaC, code);
}

void combineWindDirections(const io::allData& data, const platform::Array<double>& betas,
                           const platform::Matrix<double>& alphas, double& betaC, probabilistic::RealVector alphaC,
                           int code) {
  combineWithVariableCorrelation("combineWindDirections", &io::variable::rhoW, data, betas, alphas, betaC, alphaC,
                                 code);
}

// 1. betas must hold one index per wind direction, alpha one alpha per variable.
// 2. sumQ = sum Q(beta(i)), sumBetaQ = sum beta(i) Q(beta(i)) over the wind directions, in order.
// 3. f = (sumBetaQ / sumQ) / betaC.
// 4. |f| < 0.99999999 (eight nines): alphaW = -sqrt(1 - f^2), the other alphas times sqrt(1 - alphaW^2),
//    with no normalisation afterwards; otherwise alphaW = 0.
void calculateWindDirectionStochast(const io::allData& data, const platform::Array<double>& betas, double betaC,
                                    probabilistic::RealVector alpha) {
  const char* routine = "calculateWindDirectionStochast";
  if (betas.size() != data.nrWindDirections) {
    dimensionsDoNotMatch(routine);
    return;
  }
  double sumQ = 0.0;
  double sumBetaQ = 0.0;
  for (std::ptrdiff_t i = 1; i <= data.nrWindDirections; ++i) {
    const double q = probabilistic::QFromBeta(betas(i));
    sumQ = sumQ + q;
    sumBetaQ = sumBetaQ + betas(i) * q;
  }
  if (alpha.size() != numberOfVariables(data)) {
    dimensionsDoNotMatch(routine);
    return;
  }
  if (data.nrLoadVariables < 1) {
    feedback::warningMessageTxt("calculateWindDirectionStochast: no load variable holds the wind direction; "
                                "the alphas are left as they are");
    return;
  }
  const std::ptrdiff_t windPosition = data.nrStrengthVariables + 1;
  const double f = (sumBetaQ / sumQ) / betaC;
  if (std::fabs(f) < 0.99999999) {
    alpha(windPosition) = -std::sqrt(1.0 - f * f);
    const double factor = std::sqrt(1.0 - alpha(windPosition) * alpha(windPosition));
    for (std::ptrdiff_t i = 1; i <= alpha.size(); ++i)
      if (i != windPosition) alpha(i) = alpha(i) * factor;
  } else {
    alpha(windPosition) = 0.0;
  }
}

} // namespace combination
