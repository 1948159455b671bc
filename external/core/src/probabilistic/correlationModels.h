#pragma once
// Correlation models: the value of a second variable that depends on the value u1 of a first one.
//
// One record describes the model of a variable. Its fields are in the order of the stored record;
// other parts of the kernel know them by other names, matched by position:
//   reservedId            -- first integer of the load data's correlation record (not read here)
//   modelId               -- model / correlationModel
//   reservedCode          -- third integer (nrCorrelationParameters of the load data; not read here)
//   firstDistributionType -- distributionType of the first (partner) variable
//   firstParameters       -- parameters (1..4) of the first variable
//   c1 .. c8              -- modelParameters (1..8); the load data's correlationParameter1..4 and
//                            its four model constants fill them in that order
//   reservedReal          -- extraParameter (not read here)
//   table                 -- a table the record owns; the load data keep theirs apart

#include <array>
#include <string>

#include "platform/indexedArray.h"

namespace probabilistic {

// Model ids.
constexpr int correlationIndependent = 0;
constexpr int correlationComplete = 1;
constexpr int correlationModelNL = 2;       // computed outside the kernel's models
constexpr int correlationModelNLDunes = 3;  // computed outside the kernel's models
constexpr int correlationModelSLV = 4;
constexpr int correlationModelQuenlow = 5;

struct CorrelationModelData {
  int reservedId = 0;             // not read by the models
  int modelId = 0;                // 0 independent (see the ids above)
  int reservedCode = 0;           // not read by the models
  int firstDistributionType = 0;  // distribution code of the first variable (model 5)
  std::array<double, 4> firstParameters{};  // its four parameters, [0] is parameter 1 (model 5)
  double c1 = 0.0;  // model 4 uses c1, model 5 all eight
  double c2 = 0.0;
  double c3 = 0.0;
  double c4 = 0.0;
  double c5 = 0.0;
  double c6 = 0.0;
  double c7 = 0.0;
  double c8 = 0.0;
  double reservedReal = 0.0;       // not read by the models
  platform::Matrix<double> table;  // not read by the models; empty = unallocated
};

// u2 := the model's value for the second variable, given u1 of the first and the independent u2.
// Model 1: u2 := u1. Model 4 only when applySwitch is true. Model 5 always. Any other model id is
// the fatal error "Unknown correlation model - ID = " with the id; u2 is then unchanged.
void calculateCorrelatedU(double u1, double& u2, const CorrelationModelData& record, bool applySwitch);

// Model 4 (SLV) as though the switch were true, and model 5 (Quenlow), on their own.
void calculateCorrelatedUSLV(double u1, double& u2, const CorrelationModelData& record);
void calculateCorrelatedUQuenlow(double u1, double& u2, const CorrelationModelData& record);

} // namespace probabilistic
