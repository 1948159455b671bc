#pragma once
// The "Load stochastic variables" block of the input report (inputDataReport.h): the list of the
// stochastic load variables and, per load variable from id 2 on, its header lines and up to seven
// groups of distribution data (distribution, statistical uncertainty, peak durations, duration
// line, correlation, rise per wind direction and, under scheme APT, the APT correction), each
// printed once for all wind directions or once per wind direction as windDirectionGrouping.h
// decides. Besides the 142-character rules under its title and its column header, every rule of
// this block is 60 characters of "-".
//
// Lines of the block:
//   label line   a label blank-padded or cut to 35 characters, then the value: an integer as I4
//                moved to the start of its field, a text at its declared length;
//   real line    writeLabelledReal;
//   heading      of a group printed c times: "All wind directions" when c is 1, else the label
//                line "Wind direction" with the position of the wind direction (1 .. n).

#include <string_view>

#include "io/allInputData.h"
#include "platform/indexedArray.h"

namespace reports {

// The block. The first load variable is only listed, never detailed; the others are detailed when
// they are stochastic, except those of loadVariableType 3 under scheme FBC.
void writeLoadVariables(int unit, const io::allData& data);

// One line: the label blank-padded or cut to 35 characters, then the value as F14.3 (ending in
// column 49).
void writeLabelledReal(int unit, double value, std::string_view label);

// A table whose first index is the column and whose second the row: the title, a header of 20
// blanks and "  Parameter " with the column number (I2) per column, and per row "Row" with the row
// number (I4) padded to 20 characters followed by the values as ES14.6. The column part of each
// line holds at most 142 characters: ten columns fit, an eleventh is cut to two characters, later
// ones are lost. A table without rows writes nothing, not even its title.
void writeReportTable(int unit, const platform::Matrix<double>& table, std::string_view title);

} // namespace reports
