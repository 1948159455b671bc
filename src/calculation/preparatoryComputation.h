#pragma once
// The preparatory computation: some submechanisms (the stability submechanisms 206 and 207) need,
// for each of a list of water levels, a reliability index and influence coefficients that another
// plug-in, the preparatory plug-in, computes first. The input data describe that preparatory
// submechanism: its plug-in with its procedures, its water levels, and room for the stochasts the
// plug-in reports itself. Per water level the design point of the plug-in's limit state is
// computed and refined in up to five passes, condensed to one alpha per variable id
// (preparatoryDesignPoint.h), kept in the record's kelvastParameters and written to the project
// database (the stability results, StabilityResults and StabilityAlphas). The stability
// submechanisms later receive these results through their data block.
//
// Field names of the running record: the water levels are preparatoryWaterLevels
// (nrPreparatoryWaterLevels), the stochasts preparatoryVariables (nrPreparatoryVariables; each
// owns its variable), the level under computation currentPreparatoryWaterLevel.
//
// Main thread, except ZFuncPreparatory, which the probabilistic method calls from several threads
// at once; it only reads the running record and calls the plug-in, which must be reentrant.

#include <span>
#include <string>

#include "io/allInputData.h"
#include "probabilistic/probabilisticData.h"

namespace calculation {

// The preparatory computation of the running calculation `data` (io::calculationRecordPointer);
// the ids go to the database writer. With n = nrPreparatoryWaterLevels:
//   1. n = 0: nothing happens; kelvastParameters keep what the input data gave them;
//   2. without the preparatory plug-in (no library, or no initialise procedure) the fatal error
//      "The preparatory computation needs its plug-in and its initialise procedure: <library>",
//      and nothing else happens: none of its procedures is called;
//   3. kelvastParameters := n records in their initial state;
//   4. per water level i, in list order: currentPreparatoryWaterLevel := level i, logged as
//      "Water level " (F12.5); the plug-in initialised (zFuncPreparatoryInitialize); m :=
//      zFuncStochastCount, the stochasts m records anew and the x-vectors m values each (a failed
//      allocation is the fatal error "Allocation of an array failed - size: " with m, or
//      "Allocation of x vector in Prep. failed - size: " with 2m, and ends the water level
//      without a result); then passes, at most five:
//        a. evaluatePreparatoryLimitState at x (the first pass first sets the stochasts up and x to
//           their values at u = -1.65); a failed evaluation ends the water level (its record keeps
//           beta NaN);
//        b. previous := x; condenseDesignPoint fills record i and leaves x at the design point;
//           a pass without a result (beta NaN) ends the passes: there is no point to go on from;
//        c. S = sum previous(j)^2, D = sum (x(j) - previous(j))^2: the pass has converged when
//           0.0001 S > D (the design point moved by less than 1 % of the length of the previous x);
//        d. otherwise, before the next pass, the plug-in is initialised again;
//   5. writeBetaAlphasForWaterLevels writes the n records (its failure is its own fatal error).
// A plug-in reporting no stochast makes S and D both 0: every water level takes five passes.
void calculatePreparatory(io::allData& data, int sectionId, int mechanismId, int layerId, int alternativeId);

// The preparatory limit state at the x-values of the nrPreparatoryVariables stochasts, with the
// water level h = currentPreparatoryWaterLevel of the running calculation:
//   - preparatory submechanism 999, a fixed test formula: z = h - x1 + x2 + 0.1 x3 + 0.1 x4 - x5,
//     the plug-in's z-function is not called; fewer than five x-values: status 1, z NaN and the
//     message "The preparatory test formula needs 5 stochasts: <n>";
//   - otherwise the plug-in's z-function with the x-values, a load record holding h (all else 0
//     and a blank text) and a result record; a non-zero status is handed back with the plug-in's
//     message (no log line); no z-function: status 1, z NaN, "The preparatory plug-in has no
//     z-function".
// Without a running calculation: status 1, z NaN, "The preparatory limit state needs a running
// calculation". At the final evaluation (logging switch 0) with status 0 the line "Z" goes to the
// computation log. Announced on the routine stack as "ZFuncPreparatory".
void ZFuncPreparatory(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message);

// The plug-in wrappers; each announces itself on the routine stack under its own name. The fixed
// exports (_GetStochastCount, _GetStochast, _GetMaxWaterLevel) are looked up in the preparatory
// library at every call; a missing library or export is the fatal error of the loading step
// ("Error loading function <name>.") and nothing is called.
//   zFuncPreparatoryInitialize: the initialise procedure with sectionDataFileName (255 characters,
//     blank-padded), 255, 255; a non-zero status is the fatal error "Error in Initialize". No
//     procedure: the fatal error "The preparatory plug-in has no initialise procedure".
//   zFuncStochastCount: the plug-in's number of stochasts (0 when it cannot be asked).
//   zFuncGetStochast: stochast `index` (1-based); a non-zero status is the fatal error "Error in
//     GetStochast"; the outputs are then as the plug-in left them. Returns the status (1 when the
//     export is missing).
//   zFuncGetMaxWaterLevel: the plug-in's highest water level (NaN when it cannot be asked).
void zFuncPreparatoryInitialize();
int zFuncStochastCount();
int zFuncGetStochast(int index, int& variableId, int& distributionType, double& p1, double& p2, double& p3, double& p4);
double zFuncGetMaxWaterLevel();

// True when some element of `list` differs from `value` by less than 0.05.
bool isValueInList(double value, std::span<const double> list);

} // namespace calculation
