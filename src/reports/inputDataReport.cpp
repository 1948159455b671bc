/*
 * Writes the input report of a calculation as a text file, and separately stores the results of a
 * closing criterion in the hydraulic database. For the report, one function opens the file on a
 * free unit and passes that unit with the input data to a series of block writers, so the order of
 * those calls is the order of the blocks in the file. The block writers keep no state here and
 * need a unit that is already open. The database function does not touch the report: it walks
 * criterion, schemas, results and alphas from the top down and puts the returned identifiers into
 * the records.
 */
#include "reports/inputDataReport.h"

#include "feedback/feedback.h"
#include "io/resultWriters.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "reports/hydraulicDataReport.h"
#include "reports/loadVariableReport.h"
#include "reports/outputNames.h"
#include "reports/profileAndStrengthReport.h"
#include "reports/reportLines.h"
#include "utilities/generalUtilities.h"
#include "utilities/outputUtilities.h"

#include <string>

namespace reports {

namespace {

constexpr std::size_t headerLabelWidth = 20;   // colon in column 19
constexpr std::size_t controlLabelWidth = 30;  // colon in column 29
constexpr std::size_t sectionLabelWidth = 33;  // colon in column 32
constexpr std::size_t labelledValueWidth = 35;

// The label as it stands, then seven characters with three decimals: 999.999 and -99.999 are the
// outermost values that fit the field.
constexpr std::string_view controlLayout = "(A, F7.3)";

// A label of `width` characters followed by an integer as I5.
void writeIntegerLine(int unit, std::string_view name, std::size_t width, int value) {
  utilities::writeLine(unit, colonLabel(name, width) + utilities::integerToString(value));
}

// Pads the label to the width the integer settings use, so that the colons of a block stay in one
// column.
void writeControlReal(int unit, std::string_view name, double value) {
  utilities::writeLabelAndValue(unit, controlLayout, colonLabel(name, controlLabelWidth), value);
}

// Methods 1, 11 and 12 share these lines, so a change here shows in the reports of all three.
void writeFormLines(int unit, const io::numerics& n) {
  writeIntegerLine(unit, "Form startmethod", controlLabelWidth, n.formStartMethod);
  writeIntegerLine(unit, "Form max. nr. of iterations", controlLabelWidth, n.formNumberOfIterations);
  writeControlReal(unit, "Form relaxation factor", n.formRelaxationFactor);
  // Beta, Hohenbichler, z: not the order of the record (beta, z, Hohenbichler).
  writeControlReal(unit, "Form Epsilon Beta", n.formEpsBeta);
  writeControlReal(unit, "Form Epsilon Hohb", n.formEpsHOH);
  writeControlReal(unit, "Form Epsilon Z", n.formEpsZfunc);
}

void writeDirectionalSamplingLines(int unit, const io::numerics& n) {
  writeIntegerLine(unit, "DS startmethod", controlLabelWidth, n.dsStartMethod);
  writeIntegerLine(unit, "DS iteration method", controlLabelWidth, n.dSIterationMethod);
  writeIntegerLine(unit, "DS min. nr. of iterations", controlLabelWidth, n.dsMinNumberOfIterations);
  writeIntegerLine(unit, "DS max. nr. of iterations", controlLabelWidth, n.dsMaxNumberOfIterations);
  writeControlReal(unit, "DS variation coefficient", n.dsVarCoefficient);
}

void writeNumericalIntegrationLines(int unit, const io::numerics& n) {
  writeControlReal(unit, "NI min. value U", n.niUMin);
  writeControlReal(unit, "NI max. value U", n.niUMax);
  writeIntegerLine(unit, "NI nr. of intervals", controlLabelWidth, n.niNumberOfIntervals);
}

// The settings lines of a probabilistic method.
void writeMethodLines(int unit, const io::numerics& n) {
  // Methods 11 and 12 give the same lines in the same order, FORM settings first, so these lines
  // do not show which of the two ran.
  switch (n.method) {
  case 1:  // FORM
    writeFormLines(unit, n);
    break;
  case 4:  // directional sampling
    writeDirectionalSamplingLines(unit, n);
    break;
  case 5:  // numerical integration
    writeNumericalIntegrationLines(unit, n);
    break;
  case 11:  // FORM, then directional sampling
  case 12:  // directional sampling, then FORM
    writeFormLines(unit, n);
    writeDirectionalSamplingLines(unit, n);
    break;
  default:  // crude Monte Carlo, importance sampling and their combinations show no settings
    break;
  }
}

// "Date: dd-mm-yyyy" or "Time: hh:mm:ss".
std::string timeLine(std::string_view label, int first, int second, int third, int thirdWidth, char separator) {
  // The repeated width in formatI is the minimum number of digits, which fills up with zeros: 3, 7
  // and 2024 with width 4 and '-' give "03-07-2024", and the seconds use width 2.
  const std::string between(1, separator);
  return std::string(label) + platform::formatI(first, 2, 2) + between + platform::formatI(second, 2, 2) + between +
         platform::formatI(third, thirdWidth, thirdWidth);
}

} // namespace

void writeInputReport(std::string_view fileName, const io::allData& data) {
  const std::string name = platform::trimRight(fileName);
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  // The fatal error can return to its caller, so the return after it is needed: without it the
  // blocks would be written to a unit that was not opened.
  if (platform::openUnit(unit, name, platform::FileMode::Replace) != platform::ioOk) {
    feedback::fatalErrorTxt("Could not open report file - " + name);
    return;
  }
  writeReportHeader(unit, data);
  writeNumericalControlData(unit, data);
  writeSectionData(unit, data);
  // Without fault trees the block is left out altogether, heading included.
  if (!data.faultTrees.empty()) writeFaultTreeData(unit, data);
  writeCalculationProfile(unit, data);
  writeForeland(unit, data);
  writeStrengthCorrelations(unit, data);
  writeStrengthVariables(unit, data);
  writeLoadVariables(unit, data);
  writeFetchAndSwell(unit, data);
  writeWaveSetupHeight(unit, data);
  writeHydraulicData(unit, data);
  platform::closeUnit(unit);
}

void writeReportHeader(int unit, const io::allData& data) {
  writeRule(unit, '=');

  const auto [executableName, executableVersion] = executableNameAndVersionLines();
  utilities::writeLine(unit, executableName);
  utilities::writeLine(unit, executableVersion);

  utilities::writeLine(unit, "Quellmark Project: " + fixedText(data.projectName, shortTextLength));
  utilities::writeLine(unit, "Area number: " + fixedText(data.areaNumber, shortTextLength));
  utilities::writeLine(unit, "Area name: " + fixedText(data.areaName, longTextLength));

  // Date and time come from the input data and not from the clock, so a report written again from
  // the same data shows the same moment.
  const io::clockTime& t = data.calculationTime;
  utilities::writeLine(unit, timeLine("Date: ", t.day, t.month, t.year, 4, '-'));
  utilities::writeLine(unit, timeLine("Time: ", t.hour, t.minute, t.second, 2, ':'));

  writeIntegerLine(unit, "Section Id", headerLabelWidth, data.sectionId);
  utilities::writeLine(unit, colonLabel("Failure mechanism", headerLabelWidth) +
                                 fixedText(data.mechanismName, longTextLength));
  // A mismatch only warns and the header goes on. The number in the warning is the selected
  // mechanism's id, not the configured one.
  if (data.mechanismId != data.configuredMechanismId) {
    feedback::warningMessageInt("Selected calculation mechanism does not match configured failure mechanism - ID",
                                data.mechanismId);
  }
  writeIntegerLine(unit, "Layer", headerLabelWidth, data.layerId);
  writeIntegerLine(unit, "Alternative", headerLabelWidth, data.alternativeId);
  utilities::writeLine(unit, colonLabel("Calculation scheme", headerLabelWidth) +
                                 fixedText(calculationSchemeName(data.calculationScheme), nameLength));

  writeRule(unit, '=');
  writeEmptyLine(unit);
}

void writeNumericalControlData(int unit, const io::allData& data) {
  // Each submechanism gets a complete block with its own heading; an empty list writes nothing.
  for (const io::submechanism& sub : data.submechanisms) {
    utilities::writeLine(unit, "Numerical control data");
    utilities::writeLine(unit, "Submechanism " + fixedText(sub.name, longTextLength));
    writeRule(unit);
    utilities::writeLine(unit, colonLabel("Probabilistic method", controlLabelWidth) +
                                   fixedText(probabilisticMethodName(sub.numerics.method), nameLength));
    writeMethodLines(unit, sub.numerics);
    writeRule(unit);
    writeEmptyLine(unit);
  }
}

void writeSectionData(int unit, const io::allData& data) {
  const io::section& s = data.section;
  const auto line = [&](std::string_view name, const std::string& value) {
    utilities::writeLine(unit, colonLabel(name, sectionLabelWidth) + value);
  };
  // The layout fixes width and decimals of the value, while the label width stays the same as for
  // the text lines above.
  const auto real = [&](std::string_view layout, std::string_view name, double value) {
    utilities::writeLabelAndValue(unit, layout, colonLabel(name, sectionLabelWidth), value);
  };

  utilities::writeLine(unit, "Section data");
  writeRule(unit);
  // The integer comes right-aligned in five characters; left-aligning makes 42 start directly
  // behind the label, as the texts do.
  line("Section Id", leftAligned(utilities::integerToString(s.sectionId)));
  line("Name", fixedText(s.name, longTextLength));
  line("Description", fixedText(s.description, longTextLength));
  // F7.0 rounds to whole metres but keeps the decimal point: 12345.6 becomes " 12346.", and six
  // digits are the most that fit.
  real("(A, F7.0)", "Ring coord. begin section [m]", s.ringCoordinateBegin);
  real("(A, F7.0)", "Ring coord. end section   [m]", s.ringCoordinateEnd);
  real("(A, F7.0)", "X coord. section [m] RD", s.xCoordinate);
  real("(A, F7.0)", "Y coord. section [m] RD", s.yCoordinate);
  line("Reference to HD station 1", leftAligned(platform::formatI(s.station1.id, 7)));
  line("Reference to HD station 2", leftAligned(platform::formatI(s.station2.id, 7)));
  real("(A, F7.1)", "Rel. pos. between 1 and 2", s.relativePosition);
  real("(A, F7.1)", "Normal of section", s.normal);
  real("(A, F7.1)", "Length of mechanism in section", s.length);
  writeRule(unit);
  writeEmptyLine(unit);
}

// The value comes before the label in the arguments but after it on the line. As E14.3, 12.5 is
// written as 0.125E+02 behind five blanks.
void writeLabelledValue(int unit, double value, std::string_view label) {
  utilities::writeLine(unit, labelField(label, labelledValueWidth) + platform::formatE(value, 14, 3));
}

// Parents are written before their children because each child's write receives the parent record,
// which must already hold its new identifier. The same status variable goes to every write and is
// tested directly after it, before the next write can change it.
void writeClosingCriterionResults(const io::allData& data, io::closingCriterion& criterion, int& status) {
  const std::string& database = data.hydraulicDbFileName;
  // The location is the track number of the first support station; the second station plays no
  // part here.
  const int location = data.section.station1.trackNumber;
  const int scheme = data.calculationScheme;

  // Kept because the assignment below overwrites the identifier; the error message then names the
  // one the criterion came in with.
  const int criterionId = criterion.closingCriterionId;
  criterion.closingCriterionId =
      io::writeClosingCriterion(database, location, criterion, scheme, criterion.criterionValue, status);
  if (status != 0) feedback::fatalErrorInt("Error writing closing criterion", criterionId);

  for (int i = 1; i <= criterion.schemas.size(); ++i) {
    io::closingCriterionSchema& schema = criterion.schemas(i);
    schema.schemaId = io::writeClosingScenarioSchema(database, location, schema, criterion, data.uncertaintyOption,
                                                     scheme, schema.schemaField, status);
    // The message gives the position in the list, counted from 1, since schemaId has just been
    // replaced by the returned value.
    if (status != 0) feedback::fatalErrorInt("Error writing schema", i);
    for (int j = 1; j <= schema.results.size(); ++j) {
      io::closingCriterionResult& result = schema.results(j);
      // The identifier has to be in the result before the loop over its alphas, which passes this
      // record to each write.
      result.resultId =
          io::writeClosingScenarioBeta(database, location, result, schema, result.beta, result.resultValue, status);
      if (status != 0) feedback::fatalErrorInt("Error writing beta for load variable", j);
      for (int k = 1; k <= result.alphas.size(); ++k) {
        const io::closingCriterionAlpha& alpha = result.alphas(k);
        // Only an exact zero is skipped, -0.0 included; a value as small as 1e-12 still gets its
        // write.
        if (alpha.alpha == 0.0) continue;  // a NaN is written
        io::writeClosingScenarioAlpha(database, location, result, alpha.variableId, alpha.alpha, alpha.duration,
                                      status);
        // k also counts skipped zeros: with alphas 0.6, 0.0 and 0.8 a failure on the last one
        // reports 3, which is its position and not its variableId.
        if (status != 0) feedback::fatalErrorInt("Error writing alpha for load variable", k);
      }
    }
  }
}

} // namespace reports
