#pragma once
// The plug-in life cycle around the design method of a calculation: every submechanism's plug-in
// receives its data block through its initialise procedure before the design method runs, and
// every plug-in's finalise procedure is called after it, whatever its outcome. Main thread only;
// the initialise and finalise procedures are never called concurrently.

#include "io/allInputData.h"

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

} // namespace calculation
