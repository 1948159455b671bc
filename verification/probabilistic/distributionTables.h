#pragma once
// Tables of the kernel's inverse distribution functions over u = -40 ... 40 (step 0.1), one text
// file per distribution family in the working folder, for inspection and plotting. Nothing reads
// them back.

namespace suites_probabilistic {

// Writes "uniformTable.txt", "expTable.txt", "logNTable.txt", "gumbelTable.txt",
// "weibullTable.txt", "rayleighTable.txt", "paretoTable.txt" and "triangularTable.txt".
// A table that cannot be created is reported on the console; the others are still written.
void writeDistributionTables();

} // namespace suites_probabilistic
