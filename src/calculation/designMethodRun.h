#pragma once
// The plug-in life cycle around the design method of a calculation: every submechanism's plug-in
// receives its data block through its initialise procedure before the design method runs, and
// every plug-in's finalise procedure is called after it, whatever its outcome. Main thread only;
// the initialise and finalise procedures are never called concurrently.

#include "io/allInputData.h"
#include "io/settingsInput.h"

namespace calculation {

// Fills the data block (dataBlocks.h) for the submechanism with id `submechanismId`:
//   102                      layout O: the profile points with the section's normal
//   205                      layout T: sectionDataFileName, blank-padded to 30000 bytes
//   206, 207                 layout S: the stability results (kelvastParameters)
//   422, 426, 427, 431, 433  layout R: the deterministic value of strength variable 105, 68, 69,
//                            85, 91 respectively
//   501                      layout P: the profile points
//   any other id             nothing; the block keeps what it held
// A converter's refusal is its own fatal error. A layout-R strength variable that the calculation
// does not have is the fatal error "Strength variable <id> missing for the data block of
// submechanism <id>", and the block is left as it was.
void fillDataBlock(const io::allData& data, int submechanismId);

// For each submechanism in list order: fillDataBlock (also without an initialise procedure), then
// its initialise procedure, if any, with the block, the address of 30000 and 30000. A non-zero
// status is the fatal error "exception in InitializeFunction"; the loop goes on.
void initializeSubmechanismPlugins(io::allData& data);

// For each submechanism in list order: its finalise procedure, if any. A non-zero status is the
// fatal error "exception in FinalizeFunction"; the loop goes on.
void finalizeSubmechanismPlugins(io::allData& data);

// The design-method run of a calculation, on the main thread:
//   1. initializeSubmechanismPlugins;
//   2. currentEvaluation := 1 (the level of the design points the method logs first);
//   3. the design method of designSettings.designMethod:
//        0, 1  one run of the calculation scheme (calculateMechanismByScheme), then its result
//              written (writeBetaAlphaResults); a run without a result (beta NaN), or whose beta
//              or alphas are not finite, writes no design point and says so (the warning "No
//              result of the calculation: no design point is written"): the selection's earlier
//              design point goes (removeSupersededDesignPoints) and its element's nodes stay, or
//              are written, without one (writeElementWithoutResult), so that a combination over
//              the stored results refuses the element by name rather than leave it out;
//        2     the iteration to the required beta (iterateToGivenBeta);
//        3, 4  the design table over the given series, or over a searched one (calculateDesignTable);
//        5     the closing-criterion results over a design table (calculateDesignCriteria);
//        6, 7  the design value (calculateDesignValue), which tells the two apart;
//        other the fatal error "Unknown design method: <value>";
//   4. finalizeSubmechanismPlugins, after every outcome of step 3.
void runDesignMethod(io::allData& data, const io::calculationSettings& settings);

} // namespace calculation
