/*
 * Prints the load variables in two passes over the same list: first one line per stochastic
 * variable, then a detailed section for each that qualifies. The detailed section passes one
 * LoadData accessor to the group writers in a fixed order. Apart from the rise group, these ask
 * the wind direction grouping for a count and loop from 1 to that count. A count of 1 means that
 * the record of wind direction 1 stands for all of them. The group writers share no state but the
 * open unit, so the order of the calls is the order of the lines.
 */
#include "reports/loadVariableReport.h"

#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "reports/outputNames.h"
#include "reports/reportLines.h"
#include "reports/windDirectionGrouping.h"
#include "utilities/outputUtilities.h"

#include <string>

namespace reports {

namespace {

constexpr std::size_t labelWidth = 35;
constexpr std::size_t tableLabelWidth = 20;
constexpr std::size_t tableColumnsLength = 142;
constexpr int durationType = 3;  // loadVariableType of a duration: no distribution of its own shown

void writeShortRule(int unit) { writeRule(unit, '-', shortRuleLength); }

void writeLabelLine(int unit, std::string_view label, const std::string& value) {
  utilities::writeLine(unit, labelField(label, labelWidth) + value);
}

void writeLabelledInteger(int unit, std::string_view label, int value) {
  writeLabelLine(unit, label, leftAligned(platform::formatI(value, 4)));
}

// The heading depends on the count and not on w, so a group printed once shows the record of wind
// direction 1 under a text that covers them all.
void writeEntryHeading(int unit, int count, int w) {
  if (count == 1) {
    utilities::writeLine(unit, "All wind directions");
  } else {
    writeLabelledInteger(unit, "Wind direction", w);
  }
}

void writeFourParameters(int unit, double p1, double p2, double p3, double p4) {
  writeLabelledReal(unit, p1, "  Parameter 1");
  writeLabelledReal(unit, p2, "  Parameter 2");
  writeLabelledReal(unit, p3, "  Parameter 3");
  writeLabelledReal(unit, p4, "  Parameter 4");
}

// The record of wind direction w and load variable v.
struct LoadData {
  // Both members are references, so the accessor must not outlive the record or the variable;
  // writeLoadVariableDetails builds one on its stack for each variable.
  const io::allData& data;
  const io::variable& variable;
  // The variable's own id, not its place in the list, is the second index, so an id must be a
  // valid column of loadVariableData.
  const io::loadVariableData& operator()(int w) const { return data.loadVariableData(w, variable.id); }
  bool isDuration() const { return variable.loadVariableType == durationType; }
};

// The type gives three outcomes: a negative one leaves only the heading, 0 gives the name and a
// rule without parameters, and a positive one adds four parameters or a table.
void writeDistributionGroup(int unit, const LoadData& e) {
  const int count = distributionWindDirectionCount(e.data, e.variable);
  for (int w = 1; w <= count; ++w) {
    const io::loadVariableData& d = e(w);
    writeEntryHeading(unit, count, w);
    if (d.distributionType < 0) continue;  // no distribution in this wind direction: not even a rule
    // For a duration only the name line is dropped; its parameters or table still follow when the
    // type is positive.
    if (!e.isDuration()) {
      writeLabelLine(unit, "Distribution type", fixedText(distributionName(d.distributionType), nameLength));
    }
    if (d.distributionType > 0) {
      // The element count only chooses between parameters and table. The number of printed rows
      // comes from the matrix itself, so a positive count with a matrix without rows prints
      // neither.
      if (d.nrDistributionElements <= 0) {
        writeFourParameters(unit, d.parameter1, d.parameter2, d.parameter3, d.parameter4);
      } else {
        writeReportTable(unit, d.distributionTable, "Table with distribution");
      }
    }
    writeShortRule(unit);
  }
}

void writeUncertaintyGroup(int unit, const LoadData& e) {
  const int count = uncertaintyWindDirectionCount(e.data, e.variable);
  for (int w = 1; w <= count; ++w) {
    const io::loadVariableData& d = e(w);
    writeEntryHeading(unit, count, w);
    // The load variable's own distribution decides, not that of its uncertainty.
    if (d.distributionType < 0) continue;
    // A duration keeps its heading and closing rule here, but nothing is printed between them.
    if (!e.isDuration()) {
      utilities::writeLine(unit, "Parameters statistical uncertainties");
      writeLabelLine(unit, "Distribution type", fixedText(distributionName(d.uncertainty.distributionType), nameLength));
      const auto& rows = d.uncertaintyDistributionParameters;
      // A single row is shown as four labelled lines and its VExcl is left out; from two rows on
      // VExcl matters and becomes the first column.
      if (rows.size() == 1) {
        writeFourParameters(unit, rows(1).parameter1, rows(1).parameter2, rows(1).parameter3, rows(1).parameter4);
      } else if (rows.size() > 1) {
        utilities::writeLine(unit, "     value      Parameter 1  Parameter 2  Parameter 3  Parameter 4");
        for (const io::uncertaintyParameterRow& row : rows) {
          // The widths add up to 10 + 4 x 13 = 62 characters and have to stay in step with the
          // title line above the loop.
          utilities::writeLine(unit, platform::formatF(row.VExcl, 10, 2) + platform::formatF(row.parameter1, 13, 5) +
                                         platform::formatF(row.parameter2, 13, 5) +
                                         platform::formatF(row.parameter3, 13, 5) +
                                         platform::formatF(row.parameter4, 13, 5));
        }
      }
      // An entry without rows (possible when the group is printed per wind direction) shows none.
    }
    writeShortRule(unit);
  }
}

void writePeakDurationGroup(int unit, const LoadData& e) {
  const int count = peakDurationWindDirectionCount(e.data, e.variable);
  for (int w = 1; w <= count; ++w) {
    const io::loadVariableData& d = e(w);
    // The test comes before the heading, so a wind direction without peak durations leaves no
    // trace, unlike in the distribution group, where the heading is already written.
    if (d.nrPeakDurationElements <= 0) continue;
    writeEntryHeading(unit, count, w);
    writeReportTable(unit, d.peakDurationTable, "Table with peak durations");
    writeShortRule(unit);
  }
}

void writeDurationLineGroup(int unit, const LoadData& e) {
  const int count = durationLineWindDirectionCount(e.data, e.variable);
  for (int w = 1; w <= count; ++w) {
    const io::loadVariableData& d = e(w);
    // As with the peak durations, an entry without elements is skipped before its heading. This
    // also keeps its type code from being looked up, which could log a warning.
    if (d.nrDurationLineElements <= 0) continue;
    writeEntryHeading(unit, count, w);
    writeLabelLine(unit, "Duration line type", fixedText(durationLineTypeName(d.durationLineType), nameLength));
    writeReportTable(unit, d.durationLineTable, "Table of duration line");
    writeShortRule(unit);
  }
}

void writeCorrelationGroup(int unit, const LoadData& e) {
  const int count = correlationWindDirectionCount(e.data, e.variable);
  for (int w = 1; w <= count; ++w) {
    // modelId is the correlation model, reservedCode the number of correlation parameters, c1 .. c4
    // the parameters.
    const probabilistic::CorrelationModelData& c = e(w).correlationParameter;
    // Model 0 has a display name in outputNames, but it is skipped here together with negative
    // codes, so an independent variable gets no correlation lines at all.
    if (c.modelId <= 0) continue;
    writeEntryHeading(unit, count, w);
    writeLabelLine(unit, "Correlation model", fixedText(correlationModelName(c.modelId), nameLength));
    // The number of parameters serves only as a switch: with 1 as well as with 4, all four values
    // are printed.
    if (c.reservedCode > 0) {
      writeLabelledReal(unit, c.c1, "Correlation parameter1");
      writeLabelledReal(unit, c.c2, "Correlation parameter2");
      writeLabelledReal(unit, c.c3, "Correlation parameter3");
      writeLabelledReal(unit, c.c4, "Correlation parameter4");
    }
    writeShortRule(unit);
  }
}

void writeRiseGroup(int unit, const LoadData& e) {
  // This group has no form for all wind directions at once: it is either absent or lists every row
  // of loadVariableData.
  if (!hasRisePerWindDirection(e.data, e.variable)) return;
  utilities::writeLine(unit, "Rise per wind direction");
  // For a duration the title and the rule remain, without values between them.
  if (!e.isDuration()) {
    for (int w = 1; w <= static_cast<int>(e.data.loadVariableData.rows()); ++w) {
      // The label takes 20 characters of text and 4 for the number, so it stays within the 35 of
      // the label field and the number is not cut.
      writeLabelledReal(unit, e(w).risePerWindDirection,
                        "Wind direction id = " + leftAligned(platform::formatI(w, 4)));
    }
  }
  writeShortRule(unit);
}

void writeAptCorrectionGroup(int unit, const LoadData& e) {
  const int count = aptCorrectionWindDirectionCount(e.data, e.variable);
  for (int w = 1; w <= count; ++w) {
    const io::loadVariableData& d = e(w);
    // For a duration even the heading is skipped, so it gets one bare rule per pass of the loop.
    if (!e.isDuration()) {
      writeEntryHeading(unit, count, w);
      utilities::writeLine(unit, "Correction for APT on parameter value");
      // A single pair prints its factor without the value it belongs to. The size of
      // correctionFactor is tested as well, because the two arrays can differ in length.
      if (d.VExcl.size() == 1 && d.correctionFactor.size() >= 1) {
        writeLabelledReal(unit, d.correctionFactor(1), "  Correction factor");
      } else if (d.VExcl.size() > 1) {
        utilities::writeLine(unit, "        value      correction");
        for (std::ptrdiff_t r = 1; r <= d.VExcl.size(); ++r) {
          // A value without a matching factor prints 0.0, and the test keeps the index within
          // correctionFactor. With three values and two factors, the third line shows 0.00000.
          const double factor = r <= d.correctionFactor.size() ? d.correctionFactor(r) : 0.0;
          utilities::writeLine(unit, platform::formatF(d.VExcl(r), 13, 5) + platform::formatF(factor, 13, 5));
        }
      }
      // An entry without pairs (possible when the group is printed per wind direction) shows none.
    }
    writeShortRule(unit);
  }
}

void writeLoadVariableDetails(int unit, const io::allData& data, const io::variable& v) {
  writeLabelledInteger(unit, "Loadvariable Id", v.id);
  writeLabelLine(unit, "Loadvariable name", fixedText(v.name, longTextLength));
  writeLabelLine(unit, "Unit", fixedText(v.unit, shortTextLength));
  writeLabelledReal(unit, v.rhoX, "Rho X");
  writeLabelledReal(unit, v.rhoT, "Rho T");
  writeLabelledReal(unit, v.rhoW, "Rho W");
  writeLabelLine(unit, "Time scale", fixedText(v.timeScale, longTextLength));
  // This rule closes the general lines. The groups that print a rule write it themselves, and the
  // one after the last group closes the variable, so two or more rules in a row are normal.
  writeShortRule(unit);

  const LoadData e{data, v};
  writeDistributionGroup(unit, e);
  writeUncertaintyGroup(unit, e);
  writePeakDurationGroup(unit, e);
  writeDurationLineGroup(unit, e);
  writeCorrelationGroup(unit, e);
  writeRiseGroup(unit, e);
  if (data.calculationScheme == io::schemeAPT) writeAptCorrectionGroup(unit, e);
  writeShortRule(unit);
}

} // namespace

void writeLoadVariables(int unit, const io::allData& data) {
  utilities::writeLine(unit, "Load stochastic variables");
  writeRule(unit);
  utilities::writeLine(unit, "Id  Load stochastic variable");
  writeRule(unit);
  for (const io::variable& v : data.loadVariables) {
    // The list tests only isStochast, so it can show variables that the second pass leaves out.
    if (!v.isStochast) continue;
    utilities::writeLine(unit, platform::formatI(v.id, 3) + blanks(1) + firstCharacters(v.name, longTextLength, 50));
  }
  writeShortRule(unit);
  writeShortRule(unit);
  // This loop runs over positions and starts at the second one. With four variables of which the
  // third is not stochastic, the list shows the first, second and fourth, and the details cover
  // the second and fourth.
  for (std::ptrdiff_t id = 2; id <= data.loadVariables.size(); ++id) {
    const io::variable& v = data.loadVariables(id);
    if (!v.isStochast) continue;
    if (data.calculationScheme == io::schemeFBC && v.loadVariableType == durationType) continue;
    writeLoadVariableDetails(unit, data, v);
  }
  writeEmptyLine(unit);
}

void writeLabelledReal(int unit, double value, std::string_view label) {
  utilities::writeLine(unit, labelField(label, labelWidth) + platform::formatF(value, 14, 3));
}

void writeReportTable(int unit, const platform::Matrix<double>& table, std::string_view title) {
  const std::ptrdiff_t columns = table.rows();  // the first index is the column
  const std::ptrdiff_t rows = table.columns();
  // This has to come before the title is written, or an empty table would leave a title and a
  // column header behind.
  if (rows <= 0) return;
  // Each column's text is appended to the column part so far, which holds 142 characters.
  const auto columnPart = [&](auto columnText) {
    std::string part;
    // Ten columns of 14 characters make 140, which is still below 142, so an eleventh is appended
    // and the result of 154 is cut back to 142. A twelfth is never formatted.
    for (std::ptrdiff_t c = 1; c <= columns && part.size() < tableColumnsLength; ++c) part += columnText(c);
    return platform::cutTo(part, tableColumnsLength);
  };
  utilities::writeLine(unit, title);
  // The title text of 12 characters plus the two-digit number is 14 wide, the same as an ES14.6
  // value, which keeps titles and values aligned.
  utilities::writeLine(unit, blanks(static_cast<int>(tableLabelWidth)) + columnPart([](std::ptrdiff_t c) {
                         return "  Parameter " + platform::formatI(c, 2);
                       }));
  for (std::ptrdiff_t r = 1; r <= rows; ++r) {
    utilities::writeLine(unit, labelField("Row" + platform::formatI(r, 4), tableLabelWidth) +
                                   columnPart([&](std::ptrdiff_t c) { return platform::formatES(table(c, r), 14, 6); }));
  }
}

} // namespace reports
