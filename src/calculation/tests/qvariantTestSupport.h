#pragma once
// A running calculation of the Q-variant for the unit tests of its limit states and wave
// conditions, with hydraulic tables simple enough that every wave at a given water level can be
// worked out by hand.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "calculation/limitStateContext.h"
#include "calculation/qvariantLimitStates.h"
#include "calculation/qvariantWaveConditions.h"
#include "calculation/tests/calculationTestSupport.h"

namespace calculation::testing {

// Strength variables 1 .. 119 (the Q-variant reads 113 .. 119), wind directions 0 and 90 (current:
// 0), closing situations 1 and 2 (current: 1), the dike normal 0. Load variables: 1 the
// wind-direction stochast, 2 the discharge Q on axis 2, 3 the wind speed u (type 6) on axis 6, and
// with model uncertainties also 201 and 202; none has a distribution, so the statistics pass their
// values on unchanged. Submechanism `id` with the trapezoidal reduction (model 70), load type 4 and
// wave-period sequence 4356.
//
// The hydraulic results at every location, closing situation and wind direction, over the
// discharge axis (0, 100, 200, 300) and the wind-speed axis (0, 10, 20), all linear in Q and u:
//   water level (1)     1 + Q / 100
//   wave height (2)     0.1 + 0.002 Q + 0.05 u
//   peak period (4)     2 + Q / 100 + u / 10
//   wave direction (7)  10 + Q / 20 + u / 2
// At the water level hQ the discharge is 100 (hQ - 1); with u = 5, midway between two axis points,
// the waves at hQ = 2 are 0.55 m, 3.5 s and 17.5 degrees, and at hQ = 3 0.75 m, 4.5 s and 22.5
// degrees (a direction midway between two is exactly their mean).
class QvariantCalculation {
public:
  static constexpr int nStrength = 119;
  static constexpr int dischargeAxis = 2;
  static constexpr int windSpeedAxis = 6;

  explicit QvariantCalculation(int id = 5, bool modelUncertainties = false) : c({id}) {
    setVariables(nStrength, modelUncertainties);
    io::submechanism& entry = data().submechanisms(1);
    entry.name = "Q-variant " + std::to_string(id);
    entry.model = 70;
    entry.hydraulicLoadType = 4;
    entry.wavePeriodSequence = 4356;
    data().currentSubmechanismModel = 70;
    setTables({1, 2, 4, 7}, {11});
  }

  io::allData& data() { return c.data; }

  // Strength variables 1 .. n and the load variables above.
  void setVariables(int n, bool modelUncertainties = false) {
    std::vector<hydraulics::testing::loadDefinition> loads{{1, 1, 10}, {2, 1, dischargeAxis}, {3, 6, windSpeedAxis}};
    if (modelUncertainties) {
      loads.push_back({201});
      loads.push_back({202});
    }
    hydraulics::testing::setVariables(c.data, n, loads);
    // Submechanism 1 links the strength variables its limit states read, those the vector holds.
    std::vector<int> read;
    for (int id = qvariantWaterLevelPosition; id <= std::min(n, qvariantLastLoadParameterPosition); ++id) read.push_back(id);
    c.link(1, read);
  }

  static double level(double q, double) { return 1.0 + q / 100.0; }
  static double height(double q, double u) { return 0.1 + 0.002 * q + 0.05 * u; }
  static double period(double q, double u) { return 2.0 + q / 100.0 + u / 10.0; }
  static double direction(double q, double u) { return 10.0 + q / 20.0 + u / 2.0; }

  // A table of result type `type` over the two axes with value f(Q, u).
  static io::resultTable table(int type, const std::function<double(double, double)>& f) {
    static const std::vector<double> discharges{0.0, 100.0, 200.0, 300.0};
    static const std::vector<double> windSpeeds{0.0, 10.0, 20.0};
    return hydraulics::testing::makeTable(type, {{dischargeAxis, discharges}, {windSpeedAxis, windSpeeds}},
                                          [&f](const hydraulics::testing::tableIndices& i) {
                                            return f(discharges[static_cast<std::size_t>(i[0] - 1)],
                                                     windSpeeds[static_cast<std::size_t>(i[1] - 1)]);
                                          });
  }

  // The hydraulic data: result variables of these types (the wave periods all by the period law)
  // at these locations, the same tables everywhere.
  void setTables(const std::vector<int>& types, const std::vector<int>& locations) {
    hydraulics::testing::shapeHydraulicData(c.data.allHydraulicData, types, 2, locations, {0.0, 90.0});
    for (int r = 1; r <= static_cast<int>(types.size()); ++r) {
      const int type = types[static_cast<std::size_t>(r - 1)];
      const auto law = type == 1 ? level : type == 2 ? height : type == 7 ? direction : period;
      hydraulics::testing::setTableEverywhere(c.data.allHydraulicData, r, table(type, law));
    }
  }

  // The table of result variable r at location l (every closing situation and wind direction).
  void setTableAt(int r, int l, const io::resultTable& table) {
    auto& results = c.data.allHydraulicData.results;
    for (int cs = 1; cs <= results.extent(2); ++cs)
      for (int w = 1; w <= results.extent(4); ++w) results(r, cs, l, w).resultTable = table;
  }

  // The x-vector of an evaluation: hQ, R = 1, exponents 2 and 1, angles 10 and 50, cosine
  // exponent 2, Q and u.
  std::vector<double> point(double hQ = 2.0, double q = 150.0, double u = 5.0) const {
    std::vector<double> x(static_cast<std::size_t>(c.data.nrStrengthVariables + c.data.nrLoadVariables), 0.0);
    const auto set = [&x](int position, double value) {
      if (position >= 1 && position <= static_cast<int>(x.size())) x[static_cast<std::size_t>(position - 1)] = value;
    };
    set(113, hQ);
    set(114, 1.0);
    set(115, 2.0);
    set(116, 1.0);
    set(117, 10.0);
    set(118, 50.0);
    set(119, 2.0);
    set(c.data.nrStrengthVariables + 2, q);
    set(c.data.nrStrengthVariables + 3, u);
    return x;
  }

  // The limit-state context and the set-up check of `f`.
  bool setUp(probabilistic::ZFunction f) {
    return setLimitStateContext(c.data, 1) && checkQvariantLimitState(f, limitState());
  }

  LimitStateCalculation c;
};

// One evaluation's outcome.
struct Evaluation {
  double z = 0.0;
  int errorCode = 0;
  std::string message;
};

inline Evaluation evaluate(probabilistic::ZFunction f, std::vector<double>& x,
                           int logging = probabilistic::loggingOrdinary) {
  Evaluation e;
  e.z = -99.0;
  e.errorCode = -99;
  f(probabilistic::RealVector(x.data(), static_cast<std::ptrdiff_t>(x.size())), e.z, logging, e.errorCode, e.message);
  return e;
}

} // namespace calculation::testing

namespace calculation {

// The tests of the Q-variant limit states (in more than one source file) leave no computation set
// up and no tables prepared.
class QvariantLimitStates : public ::testing::Test {
protected:
  void TearDown() override {
    clearLimitStateContext();
    clearQvariantWaveConditions();
  }
};

} // namespace calculation
