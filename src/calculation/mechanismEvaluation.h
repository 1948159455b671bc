#pragma once
// The design point of the selected mechanism for the current wind direction and closing situation
// (currentWindDirection, currentClosingSituation, set by the calling scheme): the design point of
// every submechanism that is needed, each with its own limit-state function, combined over the
// mechanism's fault trees.

#include "io/allInputData.h"
#include "probabilistic/probabilisticData.h"

namespace calculation {

// The mechanism's beta and nVar alphas (nVar = nrStrengthVariables + nrLoadVariables):
//   1. the registry of output-variable names cleared; the data checked before anything is
//      computed (a fatal error each, after which the result is beta NaN with alphas 0):
//      no submechanism ("Mechanism has no submechanisms"), several submechanisms and no fault tree
//      ("Mechanism with several submechanisms has no fault tree"); a fault-tree branch that names
//      no submechanism or fault tree of the calculation, or names a fault tree that is not listed
//      before its own ("Fault tree <f> branch <b> names no submechanism", "... names no fault tree",
//      "... refers to fault tree <p>, which does not come before it") makes that fault tree's point
//      beta NaN with alphas 0;
//   2. the submechanisms to compute: every one when there is one or evaluateAllSubmechanisms is
//      set, else those that a fault-tree branch names (by id, the first with that id);
//   3. each in list order at design-point level S (L + 1 with one submechanism, L + 2 otherwise, L
//      the level at entry): its index and id become current, checkSubmechanismOfMechanism, the
//      limit-state function of its id (limitStateFunctionOf) and calculateSubmechanism; a
//      submechanism without a function keeps beta NaN;
//   4. one submechanism: its design point is the mechanism's;
//   5. otherwise every fault tree in list order at level L + 1: its two branches' design points
//      (a submechanism's, or an earlier fault tree's) combined with full correlation by AND or OR,
//      logged as "Fault tree combination" with its position (I3), kind 5; a branch whose beta is
//      NaN makes the tree's point NaN (alphas 0) without a combination. The mechanism's design
//      point is the last fault tree's.
// The design-point level is back at L on return.
void calculateMechanismForWindDirection(io::allData& data, double& beta, probabilistic::RealVector alphas);

// The limit-state function of submechanism k: zFuncPlugin when its plug-in library is loaded,
// else by id: 1, 6 zFuncWaterLevel; 2 zFuncDifference; 3 zFuncQvariantWaterLevel; 4
// zFuncQvariantWaveParameters; 5 zFuncQvariant; 11, 13-16 zFuncWaveConditions; 33
// zFuncSlowStochast. A plug-in id (102, 205-207, 311-314, 421-427, 430-435, 501) without a library
// is the fatal error "This should be a plugin failure mechanism, but is not configured as one"
// with the id, any other id "Submechanism not implemented yet" with the id; both give null.
probabilistic::ZFunction limitStateFunctionOf(const io::allData& data, int submechanismIndex);

// Warns when the submechanism belongs to another mechanism than the one computed (mechanismId);
// an id outside the submechanism table is the fatal error "Submechanism not implemented yet".
void checkSubmechanismOfMechanism(int submechanismId, const io::allData& data);

// The warning "Submechanism <id> is not part of mechanism <mechanism> but of <expected>" (each
// number I3 in a 5-character field) when the two mechanisms differ.
void compareSubmechanismMechanism(int submechanismId, int mechanism, int expected);

} // namespace calculation
