/*
 * Copies the tables that a native library has read from the databases into allData. readAllDataF
 * lets the library do its reading and checks the status; readInputTables then drives an
 * allDataReader, which takes the variables first and after them either the stored results or the
 * tables of one section. Records arrive through a shared inputTableReader, and small decoders turn
 * them into structs. The order of the steps matters, since later steps check ids and positions
 * against arrays that earlier ones sized, and keep pointers into them. A refused reading is passed
 * on in inputRefused.
 */
#include "io/readAllData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "feedback/feedback.h"
#include "io/closingDataReading.h"
#include "io/databaseBinding.h"
#include "io/inputChecks.h"
#include "io/inputRelations.h"
#include "io/inputTableReader.h"
#include "io/libraryRecords.h"
#include "io/postProcessing.h"
#include "io/seicheTables.h"
#include "io/stabilityCheck.h"
#include "io/storedResults.h"
#include "platform/clocks.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/samplingSupport.h"

namespace io {
namespace {

using nativeIo::field;  // a field of the shared layout table, found while compiling

// The field of a table that a decoder template takes as its argument: looked up inside a consteval
// function of its own, as clang 14 (the sanitizer build's compiler) does not evaluate a consteval
// call whose arguments name a template parameter. A name the table lacks still does not compile.
template <int Table>
consteval const nativeIo::Field& tableField(std::string_view name) {
  return field(Table, name);
}

// Table ids, named once.
constexpr int areaTable = NATIVEIO_TABLE_AREA;
constexpr int projectTable = NATIVEIO_TABLE_PROJECT;
constexpr int mechanismTable = NATIVEIO_TABLE_MECHANISM;
constexpr int modelTable = NATIVEIO_TABLE_MECHANISM_MODEL;
constexpr int strengthTable = NATIVEIO_TABLE_STRENGTH_VARIABLES;
constexpr int submechanismTable = NATIVEIO_TABLE_SUBMECHANISMS;
constexpr int faultTreeTable = NATIVEIO_TABLE_FAULT_TREES;
constexpr int linkTable = NATIVEIO_TABLE_VARIABLE_LINKS;
constexpr int sectionTable = NATIVEIO_TABLE_SECTION;
constexpr int designTable = NATIVEIO_TABLE_DESIGN_SETTINGS;
constexpr int swellTable = NATIVEIO_TABLE_SWELL;
constexpr int profileTable = NATIVEIO_TABLE_PROFILE_POINTS;
constexpr int forelandPointTable = NATIVEIO_TABLE_FORELAND_POINTS;
constexpr int forelandModelTable = NATIVEIO_TABLE_FORELAND_MODEL;
constexpr int windDirectionTable = NATIVEIO_TABLE_WIND_DIRECTIONS;
constexpr int windWaveTable = NATIVEIO_TABLE_WIND_WAVES;
constexpr int fetchTable = NATIVEIO_TABLE_FETCHES;
constexpr int fetchAreaTable = NATIVEIO_TABLE_FETCH_AREAS;
constexpr int strengthDistributionTable = NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS;
constexpr int numericsTable = NATIVEIO_TABLE_NUMERICS;
constexpr int schemeTable = NATIVEIO_TABLE_CALCULATION_SCHEME;
constexpr int inputVariableTable = NATIVEIO_TABLE_HYDRAULIC_INPUT_VARIABLES;
constexpr int resultVariableTable = NATIVEIO_TABLE_HYDRAULIC_RESULT_VARIABLES;
constexpr int seicheTable = NATIVEIO_TABLE_SEICHES;
constexpr int lakeTable = NATIVEIO_TABLE_LAKE_RESULTS;
constexpr int resultTableTable = NATIVEIO_TABLE_RESULT_TABLES;
constexpr int axisValueTable = NATIVEIO_TABLE_RESULT_AXIS_VALUES;
constexpr int resultValueTable = NATIVEIO_TABLE_RESULT_VALUES;
constexpr int scenarioTable = NATIVEIO_TABLE_CLOSING_SCENARIO_RULES;
constexpr int loadTable = NATIVEIO_TABLE_LOAD_VARIABLES;
constexpr int loadDistributionTable = NATIVEIO_TABLE_LOAD_DISTRIBUTIONS;
constexpr int storedResultTable = NATIVEIO_TABLE_STORED_RESULTS;
constexpr int mechanismTextTable = NATIVEIO_TABLE_MECHANISM_TEXTS;
constexpr int damTable = NATIVEIO_TABLE_DAM;
constexpr int criterionTable = NATIVEIO_TABLE_CLOSING_CRITERIA;
constexpr int stabilityTable = NATIVEIO_TABLE_STABILITY_RESULTS;
constexpr int closingSituationTable = NATIVEIO_TABLE_CLOSING_SITUATIONS;
constexpr int preparatoryTable = NATIVEIO_TABLE_PREPARATORY_SUBMECHANISM;
constexpr int preparatoryLevelTable = NATIVEIO_TABLE_PREPARATORY_WATER_LEVELS;
constexpr int preparatoryVariableTable = NATIVEIO_TABLE_PREPARATORY_VARIABLES;
constexpr int modelFactorTable = NATIVEIO_TABLE_MODEL_FACTORS;
constexpr int sectionFileTable = NATIVEIO_TABLE_SECTION_DATA_FILE;
constexpr int preparatoryTextTable = NATIVEIO_TABLE_PREPARATORY_TEXTS;

// Values of loadVariableType that get special treatment: 6 in readVariables, and 3, 9 and 13 in
// readLoadDistributions, where such variables are not checked for a distribution of their own.
constexpr int loadVariableTypeDuration = 3;
constexpr int loadVariableTypeWindSpeed = 6;
constexpr int loadVariableTypeUncertainty = 9;
constexpr int loadVariableTypeLakeU = 13;
// The model uncertainties of the water level, the wave height and the wave period.
constexpr int firstModelUncertainty = 200;
// The end belongs to the range, so 200, 201 and 202 count. They are compared with the id of the
// load variable, not with its type.
constexpr int lastModelUncertainty = 202;

// The variable id that a number set holds as a real, truncated to an integer; false when it is
// not a number or does not fit an integer (truncating it would be undefined).
bool truncatedId(double value, int& id) {
  // The finite test comes first because comparisons with NaN are false and would let it pass. The
  // limits are held against the truncated value: 2147483647.9 still fits as 2147483647, while
  // 2147483648.0 does not.
  if (!std::isfinite(value) || std::trunc(value) < std::numeric_limits<int>::min() ||
      std::trunc(value) > std::numeric_limits<int>::max()) {
    // id is not written here, so a caller keeps the default it had put there.
    return false;
  }
  id = static_cast<int>(value);
  return true;
}

// ---- Decoders of single records -------------------------------------------------------------------

// Tables 5 and 30 share one layout; table 5 leaves the load-variable fields at their defaults.
template <int Table>
variable decodeVariable(const libraryRecord& r) {
  variable v;
  v.id = r.integer(tableField<Table>("id"));
  v.inputVariable = r.integer(tableField<Table>("inputVariable"));
  v.name = r.text(tableField<Table>("name"));
  // With a plain `if` the lookup would be compiled for table 5 as well, and a name that a table
  // lacks does not compile.
  if constexpr (Table == loadTable) v.loadVariableType = r.integer(tableField<Table>("loadVariableType"));
  v.isStochast = r.logical(tableField<Table>("isStochast"));
  v.rhoX = r.real(tableField<Table>("rhoX"));
  v.rhoT = r.real(tableField<Table>("rhoT"));
  v.rhoW = r.real(tableField<Table>("rhoW"));
  v.unit = r.text(tableField<Table>("unit"));
  v.timeScale = r.text(tableField<Table>("timeScale"));
  if constexpr (Table == loadTable) {
    v.supportX = r.real(tableField<Table>("supportX"));
    v.supportY = r.real(tableField<Table>("supportY"));
  }
  return v;
}

// The five texts of a submechanism (tables 6 and 56).
template <int Table>
void decodeSubmechanismTexts(const libraryRecord& r, submechanism& s) {
  s.name = r.text(tableField<Table>("name"));
  s.dllName = r.text(tableField<Table>("dllName"));
  s.zFunctionName = r.text(tableField<Table>("zFunctionName"));
  s.initializeFunctionName = r.text(tableField<Table>("initializeFunctionName"));
  s.finalizeFunctionName = r.text(tableField<Table>("finalizeFunctionName"));
}

// The distribution fields of tables 19 and 51 (the variable id aside).
template <int Table>
void decodeDistribution(const libraryRecord& r, variableData& d) {
  // variableId is left to the callers: readStrengthDistributions has to check it before it can
  // choose the row, and readPreparatory also stores it in the variable that belongs to the entry.
  d.deterministicValue = r.real(tableField<Table>("deterministicValue"));
  d.distributionType = r.integer(tableField<Table>("distributionType"));
  d.parameter1 = r.real(tableField<Table>("parameter1"));
  d.parameter2 = r.real(tableField<Table>("parameter2"));
  d.parameter3 = r.real(tableField<Table>("parameter3"));
  d.parameter4 = r.real(tableField<Table>("parameter4"));
  d.deviationType = r.integer(tableField<Table>("deviationType"));
  d.variationCoefficient = r.real(tableField<Table>("variationCoefficient"));
  d.correlationLength = r.real(tableField<Table>("correlationLength"));
}

// Tables 22 and 23.
template <int Table>
void decodeHydraulicVariable(const libraryRecord& r, hlcdVariable& v) {
  v.variableId = r.integer(tableField<Table>("variableId"));
  v.name = r.text(tableField<Table>("name"));
  v.label = r.text(tableField<Table>("label"));
}

// Field i of station block S (0: the first station, 1: the second) of table 9, found as tableField
// finds a table's.
template <int S>
consteval const nativeIo::Field& stationField(int i) {
  return field(sectionTable, nativeIo::layoutFields::stationFieldNames[S][i]);
}

// Station block S of table 9.
template <int S>
void decodeStation(const libraryRecord& r, station& st) {
  // The numbers are positions in stationFieldNames[S]. A name inserted into that list shifts the
  // later positions, which must then be changed here too.
  st.id = r.integer(stationField<S>(0));
  st.code = r.integer(stationField<S>(1));
  st.name = r.text(stationField<S>(2));
  st.xCoordinate = r.real(stationField<S>(3));
  st.yCoordinate = r.real(stationField<S>(4));
  st.type = r.text(stationField<S>(5));
  st.waterLevelCorrection = r.real(stationField<S>(6));
  st.hrdLocationId = r.integer(stationField<S>(7));
  st.trackNumber = r.integer(stationField<S>(8));
  st.trackName = r.text(stationField<S>(9));
  st.regionNumber = r.integer(stationField<S>(10));
  st.regionName = r.text(stationField<S>(11));
  // Positions 12 to 14 are fields of three elements and position 15 is one of six; the second
  // argument selects the element, counted from 1.
  for (int k = 1; k <= 3; ++k) {
    st.waterLevelVariableIds(k) = r.integer(stationField<S>(12), k);
    st.implicLocationIds(k) = r.integer(stationField<S>(13), k);
    st.implicPerformanceLevelSupports(k) = r.integer(stationField<S>(14), k);
  }
  for (int k = 1; k <= 6; ++k) st.implicLocationCoordinates(k) = r.real(stationField<S>(15), k);
}

void decodeSection(const libraryRecord& r, section& s) {
  s.sectionId = r.integer(field(sectionTable, "sectionId"));
  s.name = r.text(field(sectionTable, "name"));
  s.description = r.text(field(sectionTable, "description"));
  s.presentationSectionId = r.integer(field(sectionTable, "presentationSectionId"));
  // Both stations lie in the same record; the template argument selects the block of names, 0 for
  // the first station and 1 for the second.
  decodeStation<0>(r, s.station1);
  decodeStation<1>(r, s.station2);
  s.ringCoordinateBegin = r.real(field(sectionTable, "ringCoordinateBegin"));
  s.ringCoordinateEnd = r.real(field(sectionTable, "ringCoordinateEnd"));
  s.xCoordinate = r.real(field(sectionTable, "xCoordinate"));
  s.yCoordinate = r.real(field(sectionTable, "yCoordinate"));
  s.relativePosition = r.real(field(sectionTable, "relativePosition"));
  s.normal = r.real(field(sectionTable, "normal"));
  s.length = r.real(field(sectionTable, "length"));
}

void decodeNumerics(const libraryRecord& r, numerics& n) {
  n.method = r.integer(field(numericsTable, "method"));
  n.formStartMethod = r.integer(field(numericsTable, "formStartMethod"));
  n.formNumberOfIterations = r.integer(field(numericsTable, "formNumberOfIterations"));
  n.formRelaxationFactor = r.real(field(numericsTable, "formRelaxationFactor"));
  n.formEpsBeta = r.real(field(numericsTable, "formEpsBeta"));
  n.formEpsZfunc = r.real(field(numericsTable, "formEpsZfunc"));
  n.formEpsHOH = r.real(field(numericsTable, "formEpsHOH"));
  n.dsStartMethod = r.integer(field(numericsTable, "dsStartMethod"));
  n.dSIterationMethod = r.integer(field(numericsTable, "dSIterationMethod"));
  n.dsMinNumberOfIterations = r.integer(field(numericsTable, "dsMinNumberOfIterations"));
  n.dsMaxNumberOfIterations = r.integer(field(numericsTable, "dsMaxNumberOfIterations"));
  n.dsVarCoefficient = r.real(field(numericsTable, "dsVarCoefficient"));
  n.niUMin = r.real(field(numericsTable, "niUMin"));
  n.niUMax = r.real(field(numericsTable, "niUMax"));
  n.niNumberOfIntervals = r.integer(field(numericsTable, "niNumberOfIntervals"));
}

void decodeLoadDistribution(const libraryRecord& r, loadVariableData& d) {
  constexpr int t = loadDistributionTable;
  d.distributionType = r.integer(field(t, "distributionType"));
  d.parameter1 = r.real(field(t, "parameter1"));
  d.parameter2 = r.real(field(t, "parameter2"));
  d.parameter3 = r.real(field(t, "parameter3"));
  d.parameter4 = r.real(field(t, "parameter4"));
  // Bound by reference, so the assignments below fill d itself. The partner variable ends up in
  // reservedId and the number of correlation parameters in reservedCode, which is where to look
  // for them.
  probabilistic::CorrelationModelData& c = d.correlationParameter;
  c.reservedId = r.integer(field(t, "partnerVariable"));
  c.reservedCode = r.integer(field(t, "nrCorrelationParameters"));
  c.modelId = r.integer(field(t, "correlationModel"));
  c.c1 = r.real(field(t, "correlationParameter1"));
  c.c2 = r.real(field(t, "correlationParameter2"));
  c.c3 = r.real(field(t, "correlationParameter3"));
  c.c4 = r.real(field(t, "correlationParameter4"));
  d.durationLineType = r.integer(field(t, "durationLineType"));
  for (int k = 1; k <= 4; ++k) d.durationLineCoefficients(k) = r.real(field(t, "durationLineCoefficients"), k);
  d.risePerWindDirection = r.real(field(t, "risePerWindDirection"));
  d.distributionParametersId = r.integer(field(t, "distributionParametersId"));
  d.distributionTableId = r.integer(field(t, "distributionTableId"));
  // This count and the two after it decide later on whether a number set is fetched at all:
  // readLoadDistributions fetches the matching table only for a count above 0.
  d.nrDistributionElements = r.integer(field(t, "nrDistributionElements"));
  d.nrPeakDurationElements = r.integer(field(t, "nrPeakDurationElements"));
  d.nrDurationLineElements = r.integer(field(t, "nrDurationLineElements"));
  d.riseTargetVariable = r.integer(field(t, "riseTargetVariable"));
  // Kept as delivered. The arrays of correction factors are sized from another field,
  // nrCorrectionPairs, and the uncertainty rows from nrUncertaintyRows, both read in
  // readLoadDistributions.
  d.nrCorrectionFactors = r.integer(field(t, "nrCorrectionFactors"));
  d.uncertainty.variableId = r.integer(field(t, "uncertaintyVariableId"));
  d.uncertainty.distributionType = r.integer(field(t, "uncertaintyDistributionType"));
  d.uncertainty.uncertaintyType = r.integer(field(t, "uncertaintyType"));
  d.nrUncertaintyElements = r.integer(field(t, "nrUncertaintyElements"));
}

// Returned by value instead of written into a row of allData, because the rules are gathered in a
// list first and handed to fillClosingScenarios as a whole.
closingScenarioRecord decodeScenarioRule(const libraryRecord& r) {
  constexpr int t = scenarioTable;
  closingScenarioRecord c;
  c.closingSituationId = r.integer(field(t, "closingSituationId"));
  c.name = r.text(field(t, "name"));
  c.ruleData1 = r.integer(field(t, "ruleData1"));
  c.ruleData3 = r.integer(field(t, "ruleData3"));
  c.ruleData4 = r.integer(field(t, "ruleData4"));
  c.probability = r.real(field(t, "probability"));
  // Filled from the field windDirectionPosition, although the member's name speaks of an id.
  c.windDirectionId = r.integer(field(t, "windDirectionPosition"));
  c.scenarioKey = r.integer(field(t, "scenarioKey"));
  c.ruleId = r.integer(field(t, "ruleId"));
  c.ruleData2 = r.integer(field(t, "ruleData2"));
  return c;
}

closingCriterionRecord decodeCriterionRow(const libraryRecord& r) {
  constexpr int t = criterionTable;
  closingCriterionRecord c;
  c.criterionId = r.integer(field(t, "closingCriterionId"));
  c.criterionCode = r.integer(field(t, "criterionCode"));
  c.criterionValue = r.integer(field(t, "criterionValue"));
  c.schemaKey = r.integer(field(t, "schemaKey"));
  c.schemaField = r.integer(field(t, "schemaField"));
  c.schemaValue = r.integer(field(t, "schemaValue"));
  c.resultId = r.integer(field(t, "resultId"));
  c.beta = r.real(field(t, "beta"));
  c.resultValue = r.real(field(t, "resultValue"));
  c.alphaVariableId = r.integer(field(t, "alphaVariableId"));
  c.alpha = r.real(field(t, "alpha"));
  c.duration = r.real(field(t, "duration"));
  return c;
}

modelFactorRecord decodeModelFactor(const libraryRecord& r) {
  constexpr int t = modelFactorTable;
  modelFactorRecord m;
  m.stationId = r.integer(field(t, "stationId"));
  m.closingSituationId = r.integer(field(t, "closingSituationId"));
  m.resultVariableNumber = r.integer(field(t, "resultVariableNumber"));
  m.mean = r.real(field(t, "mean"));
  m.standardDeviation = r.real(field(t, "standardDeviation"));
  return m;
}

storedResult decodeStoredResult(const libraryRecord& r) {
  constexpr int t = storedResultTable;
  storedResult s;
  s.betaId = r.integer(field(t, "betaId"));
  s.parentBetaId = r.integer(field(t, "parentBetaId"));
  s.secondParentBetaId = r.integer(field(t, "secondParentBetaId"));
  s.ringCombinationMethod = r.integer(field(t, "ringCombinationMethod"));
  s.presentationSectionId = r.integer(field(t, "presentationSectionId"));
  s.mainMechanismId = r.integer(field(t, "mainMechanismId"));
  s.mainMechanismCombinationMethod = r.integer(field(t, "mainMechanismCombinationMethod"));
  s.sectionId = r.integer(field(t, "sectionId"));
  s.mechanismId = r.integer(field(t, "mechanismId"));
  s.layerId = r.integer(field(t, "layerId"));
  s.alternativeId = r.integer(field(t, "alternativeId"));
  s.alphaSetId = r.integer(field(t, "alphaSetId"));
  s.probability = r.real(field(t, "probability"));
  s.beta = r.real(field(t, "beta"));
  return s;
}

// ---- The reading --------------------------------------------------------------------------------

class allDataReader {
public:
  // Only references are kept, so both objects must outlive the reader. readVariables has to run
  // before the other two public methods, as they use the variable counts and arrays it sets.
  allDataReader(allData& data, inputTableReader& tables) : data_(data), tables_(tables) {}

  // Steps 3 and 4, read in every case.
  void readVariables();
  // Step 5: the combination tree, for a section below 1.
  void readStoredResults();
  // Steps 6 to 32, for a section of 1 or more.
  void readSection();

private:
  // For each record i (1 .. n) of a table that the library delivers: visit(record, i). The record
  // is handed back after the visit.
  template <class Visit>
  void visitDelivered(int table, int n, Visit visit) {
    // A count of 0 or less gives no visit. After a record that was not delivered, the next one
    // still gets its own number i. Because r ends with each round, a visit must copy what it wants
    // to keep.
    for (int i = 1; i <= n; ++i) {
      if (libraryRecord r = tables_.fetch(table, i)) visit(r, i);
    }
  }

  // Every record of a table, decoded; records the library did not deliver are left out.
  template <class Decode>
  auto fetchAll(int table, Decode decode) {
    const int n = tables_.count(table);
    // The element type follows from what decode returns, so one function serves the different
    // record structs.
    std::vector<decltype(decode(std::declval<const libraryRecord&>()))> list;
    // A negative count cast to size_t would become a huge number, so it is raised to 0 first.
    list.reserve(static_cast<std::size_t>(std::max(n, 0)));
    visitDelivered(table, n, [&](const libraryRecord& r, int) { list.push_back(decode(r)); });
    return list;
  }

  // For each record i of a table the library delivers: visit(record, i).
  template <class Visit>
  int forEachRecord(int table, Visit visit) {
    // The count is returned as the library gives it, also when some of the records were not
    // delivered.
    const int n = tables_.count(table);
    visitDelivered(table, n, visit);
    return n;
  }

  // One row per record of a table: `rows` made as long as the count (at least 0), then row i
  // filled from record i by fill(record, row), or by fill(record, row, i) where the fill rejects
  // records; a row the library does not deliver keeps its defaults. Returns the count.
  template <class Row, class Fill>
  int readRows(int table, platform::Array<Row>& rows, Fill fill) {
    const int n = tables_.count(table);
    // The array has its full length before the first fill. A fill may therefore check positions
    // against it and point to rows that are still to be filled, as readFaultTrees does. Resizing
    // it afterwards would break such pointers.
    rows = platform::Array<Row>(std::max(n, 0));
    visitDelivered(table, n, [&](const libraryRecord& r, int i) {
      // Chosen while compiling from the parameters of the fill: one that takes the record number,
      // for use in its messages, gets it; the others are called with two arguments.
      if constexpr (std::is_invocable_v<Fill&, const libraryRecord&, Row&, int>) {
        fill(r, rows(i), i);
      } else {
        fill(r, rows(i));
      }
    });
    // The raw count, not the length of rows: it can be below 0, which is why callers test it with
    // <= 0 or raise it before they size something with it.
    return n;
  }

  // The variables of table 5 or 30 at their ids; the largest id (at least 0).
  template <int Table>
  int readById(platform::Array<variable>& variables);

  // A table-32 set of `n` pairs into columns 1 .. n of a (2, n) table; `values` the set as read
  // (empty when the library delivered none).
  void readPairTable(int key, int n, platform::Matrix<double>& table, std::vector<double>& values);

  void readMechanism();
  void readSubmechanisms();
  void readPreparatory();
  void readFaultTrees();
  void readVariableLinks();
  void readSchemeAndHydraulicVariables();
  void readAreaProjectSectionFile();
  void readLakeResults();
  void readDesignSettings();
  void readLocationTables();
  void readStabilityResults();
  void readWindTables();
  void readSeiches();
  void readStrengthDistributions();
  void readLoadDistributions();
  void readNumerics();
  void readHydraulicResults();
  void readClosingData();

  allData& data_;
  inputTableReader& tables_;
};

void allDataReader::readVariables() {
  // Step 3: strength variables by id, each distribution referring to its variable.
  data_.nrStrengthVariables = readById<strengthTable>(data_.variables);
  // Has the same length as data_.variables, so an id that fits one array fits the other. The steps
  // that follow rely on this.
  data_.variableData = platform::Array<variableData>(data_.nrStrengthVariables);
  for (int id = 1; id <= data_.nrStrengthVariables; ++id) {
    // An id that no record used has a row whose own id differs from its index, and gets no
    // pointer. The pointers lead into data_.variables, which must not be resized from here on.
    if (data_.variables(id).id == id) data_.variableData(id).variable = &data_.variables(id);
  }

  // Step 4: load variables by id; load variable 1 takes the time scale of the last stochastic
  // wind speed.
  data_.nrLoadVariables = readById<loadTable>(data_.loadVariables);
  // The loop does not stop at the first match, so the last one wins: with stochastic wind speeds
  // at 3 and 7, variable 1 gets the time scale of 7. The flag tested is the one read just now;
  // readLoadDistributions may clear it later without any effect on this choice.
  for (int i = 2; i <= data_.nrLoadVariables; ++i) {
    const variable& v = data_.loadVariables(i);
    if (v.isStochast && v.loadVariableType == loadVariableTypeWindSpeed) data_.loadVariables(1).timeScale = v.timeScale;
  }
}

template <int Table>
int allDataReader::readById(platform::Array<variable>& variables) {
  const std::vector<variable> list = fetchAll(Table, decodeVariable<Table>);
  // The array is as long as the largest id, not as the number of records: ids 4, 2 and 7 give 7
  // rows, of which 1, 3, 5 and 6 keep their defaults. Starting at 0 makes an empty table give an
  // empty array.
  int largest = 0;
  for (const variable& v : list) largest = std::max(largest, v.id);
  variables = platform::Array<variable>(largest);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int id = list[i].id;
    // The range test guards the indexing, since the maximum says nothing about ids below 1. When
    // two records carry the same id, the later one replaces the earlier.
    if (tables_.within(Table, static_cast<int>(i) + 1, "variable id", id, largest)) variables(id) = list[i];
  }
  return largest;
}

void allDataReader::readStoredResults() {
  const std::vector<storedResult> list = fetchAll(storedResultTable, decodeStoredResult);
  // One alpha for each strength variable and each load variable: 90 and 60 of them would give 150.
  const int nrAlphas = data_.nrStrengthVariables + data_.nrLoadVariables;
  if (!list.empty()) {
    // The first record is handed over as that of the root, along with the complete list and its
    // length.
    const platform::Array<storedResult> records(list);
    assignBeta(data_.combinationRoot, records(1), static_cast<int>(records.size()), records, nrAlphas,
               tables_.projectDatabase());
  } else {
    // Without stored results the root still gets its zero alphas in full length, so that the count
    // and the array agree.
    data_.combinationRoot.nrAlphas = nrAlphas;
    data_.combinationRoot.alpha = platform::Array<double>(std::max(nrAlphas, 0), 0.0);
  }
}

void allDataReader::readSection() {
  // The order carries dependencies. Fault trees and variable links refer to submechanisms; the
  // stations must be known before the seiches and the post-processing; load distributions need the
  // number of wind directions. The closing data comes last, because it sizes its arrays by wind
  // directions and submechanisms and starts the post-processing, which works on the hydraulic
  // results.
  readMechanism();
  readSubmechanisms();
  readPreparatory();
  readFaultTrees();
  readVariableLinks();
  readSchemeAndHydraulicVariables();
  readAreaProjectSectionFile();
  readLakeResults();
  readDesignSettings();
  readLocationTables();
  readStabilityResults();
  readWindTables();
  readSeiches();
  readStrengthDistributions();
  readLoadDistributions();
  readNumerics();
  readHydraulicResults();
  readClosingData();
}

// Step 6.
void allDataReader::readMechanism() {
  // A record that is not delivered leaves its fields as they were; the other tables with a single
  // record are treated in the same way.
  if (libraryRecord r = tables_.fetch(mechanismTable, 1)) {
    data_.configuredMechanismId = r.integer(field(mechanismTable, "configuredMechanismId"));
    data_.mainMechanismId = r.integer(field(mechanismTable, "mainMechanismId"));
    data_.mechanismName = r.text(field(mechanismTable, "mechanismName"));
    data_.statisticSet = r.integer(field(mechanismTable, "statisticSet"));
  }
  if (libraryRecord r = tables_.fetch(modelTable, 1)) {
    data_.mechanismModel = r.integer(field(modelTable, "mechanismModel"));
  }
}

// Step 7.
void allDataReader::readSubmechanisms() {
  data_.nrSubmechanisms = readRows(submechanismTable, data_.submechanisms, [](const libraryRecord& r, submechanism& s) {
    constexpr int t = submechanismTable;
    s.subMechanismId = r.integer(field(t, "subMechanismId"));
    s.model = r.integer(field(t, "model"));
    decodeSubmechanismTexts<t>(r, s);
    s.hydraulicLoadType = r.integer(field(t, "hydraulicLoadType"));
    s.wavePeriodSequence = r.integer(field(t, "wavePeriodSequence"));
    s.nrStrengthVariables = r.integer(field(t, "nrStrengthVariables"));
    // Both counts start out equal, as each strength variable gets one slot in variables and one in
    // variableData.
    s.nrVariableData = s.nrStrengthVariables;
    s.isBetaCorrectionWavesOffLand = r.logical(field(t, "isBetaCorrectionWavesOffLand"));
    s.maxCores = r.integer(field(t, "maxCores"));
    s.variables = platform::Array<variable>(std::max(s.nrStrengthVariables, 0));
    // The slots are made here and filled by readVariableLinks. A slot that no link reaches keeps
    // its null pointer, so code that goes through them has to allow for that.
    s.variableData = platform::Array<variableData*>(std::max(s.nrStrengthVariables, 0), nullptr);
  });
  // Without records there is nothing to fetch: the error follows the count directly.
  if (data_.nrSubmechanisms <= 0) {
    feedback::fatalErrorInt("The mechanism should have at least one submechanism - ID", data_.configuredMechanismId);
  }
}

// Steps 8, 9 and 10.
void allDataReader::readPreparatory() {
  libraryRecord ids = tables_.fetch(preparatoryTable, 1);
  if (libraryRecord texts = tables_.fetch(preparatoryTextTable, 1)) {
    decodeSubmechanismTexts<preparatoryTextTable>(texts, data_.preparatorySubmechanism);
  }
  if (ids) {
    data_.preparatorySubmechanism.subMechanismId = ids.integer(field(preparatoryTable, "subMechanismId"));
    data_.preparatorySubmechanism.model = ids.integer(field(preparatoryTable, "model"));
  }
  // Hands the record back before the next tables are read; as a local of the whole method it would
  // otherwise be held until the end.
  ids.reset();

  data_.nrPreparatoryWaterLevels =
      readRows(preparatoryLevelTable, data_.preparatoryWaterLevels, [](const libraryRecord& r, double& level) {
        level = r.real(field(preparatoryLevelTable, "waterLevel"));
      });

  data_.nrPreparatoryVariables =
      readRows(preparatoryVariableTable, data_.preparatoryVariables, [](const libraryRecord& r, variableData& entry) {
        variable& owned = ownVariable(entry);
        owned.id = r.integer(field(preparatoryVariableTable, "variableId"));
        // The id goes both to the variable that ownVariable returns and to the entry, so that the
        // two agree.
        entry.variableId = owned.id;
        decodeDistribution<preparatoryVariableTable>(r, entry);
      });
}

// Step 11: branches are positions in submechanisms and faultTrees.
void allDataReader::readFaultTrees() {
  data_.nrFaultTrees = readRows(faultTreeTable, data_.faultTrees, [&](const libraryRecord& r, faultTree& tree, int i) {
    constexpr int t = faultTreeTable;
    const int submechanism1 = r.integer(field(t, "branch1SubMechanismPosition"));
    const int submechanism2 = r.integer(field(t, "branch2SubMechanismPosition"));
    const int tree1 = r.integer(field(t, "branch1FaultTreePosition"));
    const int tree2 = r.integer(field(t, "branch2FaultTreePosition"));
    // A position of 0 or less means that the branch does not refer to this kind of node and is
    // accepted; only positive positions are held against the array.
    const auto branchFits = [&](int position, std::ptrdiff_t extent, const std::string& what) {
      return position <= 0 || tables_.within(t, i, what, position, extent);
    };
    // All four positions are checked before anything is written, so a rejected tree keeps its
    // defaults as a whole. The test ends at the first position that does not fit.
    if (!branchFits(submechanism1, data_.submechanisms.size(), "branch-1 submechanism position") ||
        !branchFits(submechanism2, data_.submechanisms.size(), "branch-2 submechanism position") ||
        !branchFits(tree1, data_.faultTrees.size(), "branch-1 fault-tree position") ||
        !branchFits(tree2, data_.faultTrees.size(), "branch-2 fault-tree position")) {
      return;
    }
    tree.faultTreeId = r.integer(field(t, "faultTreeId"));
    tree.name = r.text(field(t, "name"));
    tree.isAnd = r.logical(field(t, "isAnd"));
    if (submechanism1 > 0) {
      tree.branch1Submechanism = &data_.submechanisms(submechanism1);
      tree.branch1IsSubmechanism = true;
    }
    if (submechanism2 > 0) {
      tree.branch2Submechanism = &data_.submechanisms(submechanism2);
      tree.branch2IsSubmechanism = true;
    }
    // Runs after the submechanism of the same branch. If a record gives both positions, both
    // pointers are set and the flag ends up false, so the fault tree counts.
    if (tree1 > 0) {
      // May point to a tree whose record comes later. The address holds already, but its contents
      // must not be used before the whole table is read.
      tree.branch1FaultTree = &data_.faultTrees(tree1);
      tree.branch1IsSubmechanism = false;
    }
    if (tree2 > 0) {
      tree.branch2FaultTree = &data_.faultTrees(tree2);
      tree.branch2IsSubmechanism = false;
    }
  });
}

// Step 12: the links of one submechanism are consecutive records, in slot order.
void allDataReader::readVariableLinks() {
  int previousPosition = 0;
  int slot = 0;
  forEachRecord(linkTable, [&](const libraryRecord& r, int i) {
    const int position = r.integer(field(linkTable, "subMechanismPosition"));
    const int id = r.integer(field(linkTable, "variableId"));
    // Counts within a run of equal positions: 1, 1, 2, 2, 2 gives the slots 1, 2, 1, 2, 3. The
    // counting comes before the checks, so a rejected link still uses up its slot and the links
    // after it keep theirs. A position that returns after another one starts at slot 1 again.
    slot = (i == 1 || position != previousPosition) ? 1 : slot + 1;
    previousPosition = position;
    if (!tables_.within(linkTable, i, "submechanism position", position, data_.submechanisms.size()) ||
        !tables_.within(linkTable, i, "variable id", id, data_.variables.size())) {
      return;
    }
    submechanism& s = data_.submechanisms(position);
    if (!tables_.within(linkTable, i, "variable slot", slot, s.variables.size())) return;
    // The variable is copied as it stands now, whereas its distribution is linked by pointer. That
    // is why the distributions that readStrengthDistributions reads later on can be reached from
    // here without another copy.
    s.variables(slot) = data_.variables(id);
    s.variableData(slot) = &data_.variableData(id);
    // Grows only as far as the slot in use. When the link for slot 1 was rejected and slot 2 gets
    // id 14, the list becomes 0, 14, with 0 marking the gap.
    if (s.variableLinks.size() < slot) s.variableLinks.resize(slot, 0);
    s.variableLinks(slot) = id;
    s.nrVariableLinks = static_cast<int>(s.variableLinks.size());
  });
}

// Steps 13 and 14.
void allDataReader::readSchemeAndHydraulicVariables() {
  if (libraryRecord r = tables_.fetch(schemeTable, 1)) {
    data_.calculationScheme = r.integer(field(schemeTable, "calculationScheme"));
    data_.uncertaintyOption = r.integer(field(schemeTable, "uncertaintyOption"));
  }
  data_.nrHlcdInputVariables =
      readRows(inputVariableTable, data_.hlcdInputVariables, decodeHydraulicVariable<inputVariableTable>);
  data_.nrHlcdResultVariables =
      readRows(resultVariableTable, data_.hlcdResultVariables, decodeHydraulicVariable<resultVariableTable>);
}

// Steps 15, 16 and 17.
void allDataReader::readAreaProjectSectionFile() {
  if (libraryRecord r = tables_.fetch(areaTable, 1)) {
    data_.areaNumber = r.text(field(areaTable, "areaNumber"));
    data_.areaName = r.text(field(areaTable, "areaName"));
  }
  if (libraryRecord r = tables_.fetch(projectTable, 1)) {
    data_.projectName = r.text(field(projectTable, "projectName"));
    data_.projectDescription = r.text(field(projectTable, "projectDescription"));
  }
  // Must come before readSeiches and postProcessData, which work with the two stations filled
  // here.
  if (libraryRecord r = tables_.fetch(sectionTable, 1)) {
    decodeSection(r, data_.section);
  }
  if (libraryRecord r = tables_.fetch(sectionFileTable, 1)) {
    data_.sectionDataFileName = r.text(field(sectionFileTable, "sectionDataFileName"));
  }
}

// Step 18: the alpha set of every lake result is fetched, also for none, and its status goes to
// simpleEvaluateErrorCode.
void allDataReader::readLakeResults() {
  const int n = tables_.count(lakeTable);
  // Raw lake results, kept for the post-processing: where postProcessData calls fillImplicTables,
  // that call releases them. Code that runs later cannot count on them.
  data_.allImplicData.emplace(std::max(n, 0));
  for (int i = 1; i <= n; ++i) {
    implicData& entry = (*data_.allImplicData)(i);
    {
      // The surrounding block ends the life of this record before the alpha set is fetched, so the
      // two are not held at the same time. Without a record the set is not fetched either.
      libraryRecord r = tables_.fetch(lakeTable, i);
      if (!r) continue;
      constexpr int t = lakeTable;
      entry.implicDataId = r.integer(field(t, "implicDataId"));
      entry.implicStationId = r.integer(field(t, "implicStationId"));
      entry.windDirectionId = r.integer(field(t, "windDirectionId"));
      entry.uncertaintyChoice = r.integer(field(t, "uncertaintyChoice"));
      entry.windspeed = r.real(field(t, "windspeed"));
      entry.waterLevel = r.real(field(t, "waterLevel"));
      entry.pf = r.real(field(t, "pf"));
      entry.nrAlphas = r.integer(field(t, "nrAlphas"));
      entry.alphaSetId = r.integer(field(t, "alphaSetId"));
    }
    libraryRecord set = tables_.fetchSet(entry.alphaSetId, statusEvaluation::simple);
    // Sized before the set is looked at, so the array matches nrAlphas even when no set was
    // delivered; its entries then keep their defaults.
    entry.alphas = platform::Array<alphaEntry>(std::max(entry.nrAlphas, 0));
    if (!set) continue;
    std::vector<double> values;
    for (int j = 1; j <= entry.nrAlphas; ++j) {
      alphaEntry& alpha = entry.alphas(j);
      // Alphas lie in the set as pairs of variable id and value: alpha 3 takes numbers 5 and 6.
      // Both are gathered as read, before the id is tested, so that checkNumberSet sees the
      // complete set.
      values.push_back(set.number(2 * j - 1));
      values.push_back(set.number(2 * j));
      if (!truncatedId(set.number(2 * j - 1), alpha.loadVariableId)) {
        tables_.reject(lakeTable, i, "the variable id of alpha " + std::to_string(j) + " is not an integer");
        // The entry keeps its default id and value, and the loop goes on so that further bad ids
        // in the same set are reported too.
        continue;
      }
      alpha.alpha = set.number(2 * j);
    }
    checkNumberSet(tables_, lakeTable, i, numberSetKind::lakeAlphas, 0, values,
                   "lake result " + std::to_string(entry.implicDataId));
  }
}

// Step 19.
void allDataReader::readDesignSettings() {
  libraryRecord r = tables_.fetch(designTable, 1);
  if (!r) return;
  designSettings& settings = data_.designSettings;
  settings.designMethod = r.integer(field(designTable, "designMethod"));
  for (int k = 1; k <= 8; ++k) settings.designIterationValues(k) = r.real(field(designTable, "designIterationValues"), k);
  const int strengthId = r.integer(field(designTable, "strengthDesignVariableId"));
  const int loadId = r.integer(field(designTable, "loadDesignVariableId"));
  // The strength variable goes first: the load variable is looked at only when no strength id is
  // given. A strength id out of range does not fall back on the load variable; the setting then
  // keeps its default.
  if (strengthId > 0) {
    if (tables_.within(designTable, 1, "strength design variable", strengthId, data_.variables.size())) {
      settings.designStrengthVariable = data_.variables(strengthId);
    }
  } else if (loadId > 0) {
    if (tables_.within(designTable, 1, "load design variable", loadId, data_.loadVariables.size())) {
      settings.designLoadVariable = data_.loadVariables(loadId);
    }
  } else {
    // Has to come before the next line, since the message needs the method as it was read. Without
    // a design variable the method always ends as 1, and iteration values 1, 2, 3 and 8 are
    // cleared while 4 to 7 stay as read.
    if (settings.designMethod >= 2) warnDesignMethodWithoutVariable(settings.designMethod);
    settings.designMethod = 1;
    for (int k : {1, 2, 3, 8}) settings.designIterationValues(k) = 0.0;
  }
}

// Steps 20 and 21.
void allDataReader::readLocationTables() {
  if (libraryRecord r = tables_.fetch(swellTable, 1)) {
    data_.swellHeight = r.real(field(swellTable, "swellHeight"));
    data_.swellPeriod = r.real(field(swellTable, "swellPeriod"));
  }
  if (libraryRecord r = tables_.fetch(damTable, 1)) {
    data_.damData.damType = r.integer(field(damTable, "damType"));
    data_.damData.damHeight = r.real(field(damTable, "damHeight"));
  }
  data_.nrProfilePoints = readRows(profileTable, data_.profilePoints, [](const libraryRecord& r, profilePoint& p) {
    // The values go in by position, so their order here must follow the order in which
    // profilePoint takes them. The same holds for the foreland points, wind waves and fetch areas.
    p = {r.real(field(profileTable, "x")), r.real(field(profileTable, "z")), r.real(field(profileTable, "roughness"))};
  });
  forelandData& foreland = data_.forelandData;
  foreland.nrPoints = readRows(forelandPointTable, foreland.points, [](const libraryRecord& r, forelandPoint& p) {
    p = {r.real(field(forelandPointTable, "x")), r.real(field(forelandPointTable, "z"))};
  });
  if (libraryRecord r = tables_.fetch(forelandModelTable, 1)) foreland.model = r.integer(field(forelandModelTable, "model"));
}

// Step 22.
void allDataReader::readStabilityResults() {
  data_.nrKelvastParameters =
      readRows(stabilityTable, data_.kelvastParameters, [&](const libraryRecord& r, kelvastParameters& entry, int i) {
        entry.waterLevel = r.real(field(stabilityTable, "waterLevel"));
        entry.beta = r.real(field(stabilityTable, "beta"));
        entry.nrAlphas = r.integer(field(stabilityTable, "nrAlphas"));
        // Both arrays are created even for a count of 0, so that they can be dereferenced for
        // every row that was delivered.
        entry.variableIds.emplace(std::max(entry.nrAlphas, 0), 0);
        entry.alphas.emplace(std::max(entry.nrAlphas, 0), 0.0);
        // Unlike for the lake results, no set is fetched when there are no alphas.
        if (entry.nrAlphas <= 0) return;
        libraryRecord set = tables_.fetchSet(r.integer(field(stabilityTable, "alphaSetId")));
        if (!set) return;
        std::vector<double> values;
        for (int j = 1; j <= entry.nrAlphas; ++j) {
          values.push_back(set.number(2 * j - 1));
          values.push_back(set.number(2 * j));
          // The id is written straight into the array. When it is rejected, id and alpha of this
          // pair keep their zeros and the next pair is tried.
          if (!truncatedId(set.number(2 * j - 1), (*entry.variableIds)(j))) {
            tables_.reject(stabilityTable, i, "the variable id of alpha " + std::to_string(j) + " is not an integer");
            continue;
          }
          (*entry.alphas)(j) = set.number(2 * j);
        }
        checkNumberSet(tables_, stabilityTable, i, numberSetKind::stabilityAlphas, 0, values,
                       "the stability result at water level " + platform::shortestReal(entry.waterLevel));
      });
}

// Steps 23 to 26.
void allDataReader::readWindTables() {
  // The count is asked first, so an empty table causes no fetch. The other tables with a single
  // record are fetched without this test.
  if (tables_.count(mechanismTextTable) > 0) {
    if (libraryRecord r = tables_.fetch(mechanismTextTable, 1)) {
      data_.referencePeriodText = r.text(field(mechanismTextTable, "referencePeriodText"));
    }
  }

  data_.nrWindDirections =
      readRows(windDirectionTable, data_.windDirections, [&](const libraryRecord& r, windDirection& w) {
        w.windDirectionId = r.integer(field(windDirectionTable, "windDirectionId"));
        w.name = r.text(field(windDirectionTable, "name"));
        w.angle = r.real(field(windDirectionTable, "angle"));
        w.probability = r.real(field(windDirectionTable, "probability"));
      });

  readRows(windWaveTable, data_.windWaves, [](const libraryRecord& r, windWave& w) {
    w = {r.flag(field(windWaveTable, "isUsed")), r.real(field(windWaveTable, "setupHeight")),
         r.real(field(windWaveTable, "waveReductionFactor"))};
  });

  readRows(fetchTable, data_.fetches, [](const libraryRecord& r, fetch& f) {
    f.nrFetchAreas = r.integer(field(fetchTable, "nrFetchAreas"));
    // Makes room for the fetch areas of this wind direction; they come from a table of their own,
    // which is read next and can fill no more slots than these.
    f.fetchAreas = platform::Array<fetchArea>(std::max(f.nrFetchAreas, 0));
  });
  int previousPosition = 0;
  int slot = 0;
  forEachRecord(fetchAreaTable, [&](const libraryRecord& r, int i) {
    const int position = r.integer(field(fetchAreaTable, "windDirectionPosition"));
    // Same counting as in readVariableLinks: areas of one wind direction are expected as
    // consecutive records, so positions 1, 1, 2 fill areas 1, 2 and 1. Records that are refused
    // below still use up their number.
    slot = (i == 1 || position != previousPosition) ? 1 : slot + 1;
    previousPosition = position;
    if (!tables_.within(fetchAreaTable, i, "fetch position", position, data_.fetches.size())) return;
    fetch& f = data_.fetches(position);
    if (!tables_.within(fetchAreaTable, i, "fetch area", slot, f.fetchAreas.size())) return;
    f.fetchAreas(slot) = {r.real(field(fetchAreaTable, "length")), r.real(field(fetchAreaTable, "bottom"))};
  });
}

// Step 27.
void allDataReader::readSeiches() {
  const int n = tables_.count(seicheTable);
  // The count decides which stations are served: 1 means the first station only, 2 or more means
  // both.
  if (n >= 1) readSeicheTable(data_.section.station1, 1);
  if (n >= 2) readSeicheTable(data_.section.station2, 2);
}

// Step 28.
void allDataReader::readStrengthDistributions() {
  forEachRecord(strengthDistributionTable, [&](const libraryRecord& r, int i) {
    constexpr int t = strengthDistributionTable;
    const int id = r.integer(field(t, "variableId"));
    // variableData and variables have the same length since readVariables, so this one test also
    // covers the lookup in variables further down.
    if (!tables_.within(t, i, "variable id", id, data_.variableData.size())) return;
    variableData& d = data_.variableData(id);
    d.variableId = id;
    decodeDistribution<t>(r, d);
    // Set only for variables with an accepted record in this table, after the distribution has
    // been filled in.
    d.isFromDatabase = true;
    // The distribution as the set-up of a computation takes it, for a stochastic variable.
    const variable& v = data_.variables(id);
    if (v.isStochast) checkStochasticRecord(tables_, t, i, r, variableText("strength", v, id));
  });
}

void allDataReader::readPairTable(int key, int n, platform::Matrix<double>& table, std::vector<double>& values) {
  // Sized and zeroed before the fetch, so the table has its n columns even when the set is not
  // delivered.
  table = platform::Matrix<double>(2, n, 0.0);
  // The caller uses one buffer for several sets, so what an earlier set left in it has to go. It
  // stays empty when there is no set, which checkSet takes as nothing to check.
  values.clear();
  libraryRecord set = tables_.fetchSet(key);
  if (!set) return;
  values.reserve(2 * static_cast<std::size_t>(n));
  for (int j = 1; j <= n; ++j) {
    // The numbers come in pairs, one pair to a column: pair 2 takes numbers 3 and 4 into rows 1
    // and 2 of column 2.
    table(1, j) = set.number(2 * j - 1);
    table(2, j) = set.number(2 * j);
    values.push_back(table(1, j));
    values.push_back(table(2, j));
  }
}

// Step 29.
void allDataReader::readLoadDistributions() {
  data_.loadVariableData = platform::Matrix<loadVariableData>(data_.nrWindDirections, data_.nrLoadVariables);
  for (int w = 1; w <= data_.nrWindDirections; ++w) {
    // Every combination is linked to its load variable, also those for which no record follows, so
    // the pointer can be used without knowing whether the distribution was filled.
    for (int l = 1; l <= data_.nrLoadVariables; ++l) data_.loadVariableData(w, l).variable = &data_.loadVariables(l);
  }
  // Handed to placeLoadDistribution for each record of the table, so it has to live outside the
  // visit.
  std::set<std::pair<int, int>> placed;
  std::vector<std::array<int, 3>> references;  // record, wind-direction position, load variable
  forEachRecord(loadDistributionTable, [&](const libraryRecord& r, int i) {
    constexpr int t = loadDistributionTable;
    const int l = r.integer(field(t, "loadVariableId"));
    const int w = r.integer(field(t, "windDirectionPosition"));
    if (!tables_.within(t, i, "wind-direction position", w, data_.loadVariableData.rows()) ||
        !tables_.within(t, i, "load variable id", l, data_.loadVariableData.columns())) {
      return;
    }
    // On false the record is dropped before it is decoded, and it does not join the references
    // that are checked at the end.
    if (!placeLoadDistribution(tables_, i, data_, w, l, placed)) return;
    loadVariableData& d = data_.loadVariableData(w, l);
    decodeLoadDistribution(r, d);
    references.push_back({i, w, l});
    if (!r.flag(field(t, "isStochast"))) {
      // This changes the load variable itself, which all wind directions share. One record without
      // the flag makes the variable non-stochastic everywhere, and no later record turns it back
      // on. The checks below therefore see the state after the records read so far.
      data_.loadVariables(l).isStochast = false;
      data_.loadVariables(l).stochastAvailable = false;
    }
    // What the computation of a stochastic load variable reads: its distribution and the number
    // sets that serve it. Durations, uncertainty variables, the lake station's u-variable and the
    // model uncertainties take their values elsewhere than from their own distribution.
    const variable& v = data_.loadVariables(l);
    const bool stochastic = v.isStochast;
    const bool ownDistribution = stochastic && v.loadVariableType != loadVariableTypeDuration &&
                                 v.loadVariableType != loadVariableTypeUncertainty &&
                                 v.loadVariableType != loadVariableTypeLakeU &&
                                 !(l >= firstModelUncertainty && l <= lastModelUncertainty);
    // For messages only: they name the wind direction by its id, while the code indexes by
    // position.
    const int direction = w <= data_.windDirections.size() ? data_.windDirections(w).windDirectionId : w;
    const std::string subject = variableText("load", v, l) + " in wind direction " + std::to_string(direction);
    if (ownDistribution) checkStochasticRecord(tables_, t, i, r, subject);
    // Sets are stored whether they are checked or not. The check is skipped where the computation
    // does not use the set, and where the set was not delivered and values is empty.
    const auto checkSet = [&](bool used, numberSetKind kind, int type, const std::vector<double>& values) {
      if (used && !values.empty()) checkNumberSet(tables_, t, i, kind, type, values, subject);
    };
    std::vector<double> values;
    if (d.nrDistributionElements > 0) {
      readPairTable(r.integer(field(t, "distributionTableSetId")), d.nrDistributionElements, d.distributionTable,
                    values);
      checkSet(ownDistribution, numberSetKind::distributionTable, d.distributionType, values);
    }
    if (d.nrPeakDurationElements > 0) {
      readPairTable(r.integer(field(t, "peakDurationTableSetId")), d.nrPeakDurationElements, d.peakDurationTable,
                    values);
      // Tested against stochastic and not ownDistribution, so the peak durations of a duration
      // variable are checked although its own distribution is not.
      checkSet(stochastic, numberSetKind::peakDurations, 0, values);
    }
    if (d.nrDurationLineElements > 0) {
      readPairTable(r.integer(field(t, "durationLineTableSetId")), d.nrDurationLineElements, d.durationLineTable,
                    values);
      // The table is read for every line type, but checked only for types 2 and 3.
      const bool lineTable = d.durationLineType == 2 || d.durationLineType == 3;
      checkSet(stochastic && lineTable, numberSetKind::durationLine, 0, values);
    }
    const int pairs = r.integer(field(t, "nrCorrectionPairs"));
    if (pairs > 0) {
      // Both arrays get their length from the pair count before the fetch and hold zeros when the
      // set is not delivered. In the set, the two numbers of a pair follow each other, so pair 2
      // takes numbers 3 and 4.
      d.VExcl = platform::Array<double>(pairs, 0.0);
      d.correctionFactor = platform::Array<double>(pairs, 0.0);
      if (libraryRecord set = tables_.fetchSet(r.integer(field(t, "correctionPairsSetId")))) {
        values.clear();
        for (int j = 1; j <= pairs; ++j) {
          d.VExcl(j) = set.number(2 * j - 1);
          d.correctionFactor(j) = set.number(2 * j);
          values.push_back(d.VExcl(j));
          values.push_back(d.correctionFactor(j));
        }
        checkSet(ownDistribution, numberSetKind::correctionFactors, 0, values);
      }
    }
    const int rows = r.integer(field(t, "nrUncertaintyRows"));
    if (rows > 0) {
      d.uncertaintyDistributionParameters = platform::Array<uncertaintyParameterRow>(rows);
      if (libraryRecord set = tables_.fetchSet(r.integer(field(t, "uncertaintyParametersSetId")))) {
        values.clear();
        for (int j = 1; j <= rows; ++j) {
          // First of the five numbers of row j: row 1 takes 1 to 5, row 3 starts at 5 * 3 - 4 = 11
          // and ends at 15. Computed in 64 bits, as five times a large row number may not fit an
          // int.
          const std::int64_t at = 5 * static_cast<std::int64_t>(j) - 4;
          d.uncertaintyDistributionParameters(j) = {set.number(at), set.number(at + 1), set.number(at + 2),
                                                    set.number(at + 3), set.number(at + 4)};
          for (std::int64_t k = 0; k < 5; ++k) values.push_back(set.number(at + k));
        }
        // The rows are stored in every case, but checked only when the record names an uncertainty
        // variable and the load variable uses its own distribution.
        checkSet(ownDistribution && d.uncertainty.variableId != 0, numberSetKind::uncertaintyRows,
                 d.uncertainty.distributionType, values);
      }
    }
  });
  // The variables that the distributions name, once every record has said whether its variable is
  // stochastic.
  for (const auto& [i, w, l] : references) checkLoadDistributionReferences(tables_, i, data_, w, l);
}

// Step 30.
void allDataReader::readNumerics() {
  forEachRecord(numericsTable, [&](const libraryRecord& r, int i) {
    const int position = r.integer(field(numericsTable, "subMechanismPosition"));
    // The settings go straight into the submechanism. One without a record keeps its default
    // numerics, and a second record for the same position replaces the first.
    if (!tables_.within(numericsTable, i, "submechanism position", position, data_.submechanisms.size())) return;
    decodeNumerics(r, data_.submechanisms(position).numerics);
  });
}

// Step 31: table 26 gives the header of result table i, table 27 its axis points, table 28 its
// values (the first axis varying fastest).
void allDataReader::readHydraulicResults() {
  const int n = tables_.count(resultTableTable);
  data_.nrHydraulicResults = n;
  data_.hydraulicResults = platform::Array<hydraulicResult>(std::max(n, 0));
  for (int i = 1; i <= n; ++i) {
    libraryRecord header = tables_.fetch(resultTableTable, i);
    // Without a header the row keeps its defaults, and the points and values of this table are not
    // fetched, since their sizes are unknown.
    if (!header) continue;
    constexpr int t = resultTableTable;
    const int nAxes = header.integer(field(t, "nAxes"));
    // Tested before anything is written, so a rejected table leaves its row in the initial state.
    // The loops below run over maxAxes axes and could not hold more.
    if (nAxes > maxAxes) {
      tables_.reject(t, i, "a result table has " + std::to_string(nAxes) + " axes, at most " + std::to_string(maxAxes));
      continue;
    }
    hydraulicResult& result = data_.hydraulicResults(i);
    result.locationId = header.integer(field(t, "locationId"));
    result.closingSituationId = header.integer(field(t, "closingSituationId"));
    result.windDirectionAngle = header.real(field(t, "windDirectionAngle"));
    resultTable& table = result.resultTable;
    table.name = header.text(field(t, "name"));
    table.variableId = header.integer(field(t, "variableId"));
    table.repairNonDecreasingValues = header.flag(field(t, "repairNonDecreasingValues"));
    table.nAxes = nAxes;
    table.axes = platform::Array<resultTableAxis>(maxAxes);
    platform::ArrayN<double, maxAxes>::Extents extents{};
    for (int k = 1; k <= maxAxes; ++k) {
      resultTableAxis& axis = table.axes(k);
      axis.inputVariableName = header.text(field(t, "axisInputVariableNames"), k);
      axis.size = header.integer(field(t, "axisSizes"), k);
      axis.variableId = header.integer(field(t, "axisVariableIds"), k);
      // Only the first nAxes axes get points. The others keep an empty array, which makes the
      // copying and gathering loops below pass over them.
      if (k <= nAxes) axis.values = platform::Array<double>(std::max(axis.size, 0), 0.0);
      // All five sizes count, also those beyond nAxes: sizes 4, 3, 1, 1, 1 with two axes give 12
      // values. A size of 0 on any axis leaves the table without values.
      extents[static_cast<std::size_t>(k - 1)] = std::max(axis.size, 0);
    }
    table.values.assign(extents, 0.0);
    // Hands the header back before the points and values of the same table are fetched.
    header.reset();

    // Axes beyond nAxes keep their size but get no points; their numbers are passed over.
    if (libraryRecord points = tables_.fetch(axisValueTable, i)) {
      // Number of points already passed, as those of all axes lie one after another. With sizes 4
      // and 3, axis 1 takes numbers 1 to 4 and axis 2 takes 5 to 7.
      std::int64_t at = 0;
      for (int k = 1; k <= maxAxes; ++k) {
        resultTableAxis& axis = table.axes(k);
        for (std::ptrdiff_t j = 1; j <= axis.values.size(); ++j) axis.values(j) = points.number(at + j);
        at += std::max(axis.size, 0);
      }
    }
    if (libraryRecord values = tables_.fetch(resultValueTable, i)) {
      // Copied in storage order, with no index arithmetic, because the storage also lets the first
      // index vary fastest. With sizes 4 and 3, number 6 belongs to point (2, 2).
      for (std::ptrdiff_t k = 1; k <= table.values.size(); ++k) table.values.element(k) = values.number(k);
    }
    // Flat copies for the checks, taken from what was stored. They are made before postProcessData
    // repairs the values, so the checks see the numbers as delivered.
    std::vector<double> points;
    for (const resultTableAxis& axis : table.axes) points.insert(points.end(), axis.values.begin(), axis.values.end());
    std::vector<double> values(static_cast<std::size_t>(table.values.size()));
    for (std::ptrdiff_t k = 1; k <= table.values.size(); ++k) {
      values[static_cast<std::size_t>(k - 1)] = table.values.element(k);
    }
    const std::string subject = "result table " + platform::trimRight(table.name);
    checkNumberArray(tables_, axisValueTable, i, points, subject);
    checkNumberArray(tables_, resultValueTable, i, values, subject);
  }
}

// Step 32 and the reading's steps after it that need the closing data.
void allDataReader::readClosingData() {
  const int situations = tables_.count(closingSituationTable);
  // There is at least one closing situation: without records, a single one with id 1 stands in, so
  // loops over the situations run once.
  data_.nrClosingSituations = std::max(situations, 1);
  data_.closingSituations = platform::Array<closingSituation>(std::max(situations, 1));
  if (situations <= 0) {
    data_.closingSituations(1).closingSituationId = 1;
  } else {
    for (int i = 1; i <= situations; ++i) {
      if (libraryRecord r = tables_.fetch(closingSituationTable, i)) {
        data_.closingSituations(i).closingSituationId = r.integer(field(closingSituationTable, "closingSituationId"));
        data_.closingSituations(i).name = r.text(field(closingSituationTable, "name"));
      }
    }
  }

  // One set for each wind direction, made before the rules are handed out; without rules the sets
  // stay in their initial state.
  data_.closingScenarios = platform::Array<closingScenarioSet>(std::max(data_.nrWindDirections, 0));
  const int rules = tables_.count(scenarioTable);
  if (rules > 0) {
    std::vector<closingScenarioRecord> list;
    for (int i = 1; i <= rules; ++i) {
      if (libraryRecord r = tables_.fetch(scenarioTable, i)) list.push_back(decodeScenarioRule(r));
    }
    fillClosingScenarios(data_, list, tables_);
  }
  // The last extent is at least 1, so results have a place when there are no rules: 12 wind
  // directions, 2 submechanisms and no rules give 24 entries.
  data_.evaluationResults = platform::Array3<evaluationResult>(data_.nrWindDirections, data_.nrSubmechanisms,
                                                               std::max(rules, 1));
  data_.closingScenarioResults = platform::Array<designPointResult>(std::max(data_.nrWindDirections, 0));

  fillClosingCriteria(data_, fetchAll(criterionTable, decodeCriterionRow));
  // Needs the wind directions, the stations and the hydraulic results to be complete, so it must
  // stay behind the steps that read them.
  postProcessData(data_);
  // A model factor outside its domain (a negative spread would turn its uncertainty around) is
  // refused and left out.
  std::vector<modelFactorRecord> factors;
  forEachRecord(modelFactorTable, [&](const libraryRecord& r, int) {
    // Asked inside the visit, while the record in question is still the last one fetched.
    if (tables_.lastAccepted()) factors.push_back(decodeModelFactor(r));
  });
  placeModelFactors(data_, factors, tables_);
}

} // namespace

void readAllDataF(allData& data, std::string_view projectDbFileName, std::string_view configDbFileName,
                  std::string_view hydraulicDbFileName, int sectionId, int mechanismId, int alternativeId, int layerId,
                  int& status) {
  feedback::feedbackEnter("readallDataF");
  // Set before the library is looked for, so the early return below reports this status; a
  // successful start lets the library overwrite it.
  status = statusLibraryUnavailable;
  if (!initDllPointers()) {
    data.inputRefused = true;  // initDllPointers has said why
    // Each way out of this function has to leave the feedback level entered at the top, so a new
    // early return needs this call as well.
    feedback::feedbackLeave();
    return;
  }
  const databaseReadEntries& entries = readEntries();
  const inputSelection selection{sectionId, mechanismId, alternativeId, layerId};
  // A string_view need not end in a null character, while the library call takes C pointers. The
  // copies provide that and stay alive through the whole reading.
  const std::string project(projectDbFileName);
  const std::string config(configDbFileName);
  const std::string hydraulic(hydraulicDbFileName);
  inputTableReader tables(entries, project, config, hydraulic, selection, status);

  // Brought to two characters, and the length passed on below is taken from the padded text.
  const std::string language = platform::padTo(data.language, 2);
  // The ids are passed by address and the lengths of the four texts by value at the end, in the
  // same order as the texts. The call must come before readInputTables, which fetches the tables
  // it has read.
  entries.readAllData(project.c_str(), config.c_str(), hydraulic.c_str(), language.c_str(), &selection.sectionId,
                      &selection.mechanismId, &selection.alternativeId, &selection.layerId, &status,
                      static_cast<nativeIoLength>(project.size()), static_cast<nativeIoLength>(config.size()),
                      static_cast<nativeIoLength>(hydraulic.size()), static_cast<nativeIoLength>(language.size()));
  // Runs for every status, before the test that ends the reading on a value other than 0. In that
  // case no table is copied.
  evaluateErrorCode(project, config, hydraulic, status);
  if (status != 0) {
    data.inputRefused = true;
    feedback::feedbackLeave();
    return;
  }

  readInputTables(data, tables);
  feedback::feedbackLeave();
}

// Expects the library's own reading to have succeeded. The work after the branch is done for both
// kinds of selection.
void readInputTables(allData& data, inputTableReader& tables) {
  allDataReader reader(data, tables);
  reader.readVariables();
  // A section id below 1 selects the combination tree of stored results instead of the data of one
  // section, and the input checks of the other branch do not apply to it.
  if (tables.selection().sectionId < 1) {
    reader.readStoredResults();
  } else {
    reader.readSection();
    checkReadInput(data);
    // A reading that refused a record leaves records half filled: their relations are not checked.
    if (!tables.refused()) checkInputRelations(data, tables);
  }
  verifyStabilitySLVData(data);
  setCalculationTimeToNow(data);
  // Looked at last, since any of the steps above may refuse something. The flag is only raised
  // here, never lowered, so an earlier refusal stays.
  if (tables.refused()) data.inputRefused = true;
}

void readAllDataD(allData& data, int& status) {
  // The names and ids are copied first: the reading fills the record they live in.
  const std::string project = data.projectDbFileName;
  const std::string config = data.configDbFileName;
  const std::string hydraulic = data.hydraulicDbFileName;
  readAllDataF(data, project, config, hydraulic, data.sectionId, data.mechanismId, data.alternativeId, data.layerId,
               status);
}

void setCalculationTimeToNow(allData& data) {
  const std::array<int, 8> now = platform::localDateTime();  // year, month, day, zone, hour, minute, second, ms
  // Rearranged into hour, minute, second, day, month and year. The zone at index 3 and the
  // milliseconds at index 7 are not kept.
  data.calculationTime = {now[4], now[5], now[6], now[2], now[1], now[0]};
}

// Puts the default clockTime back, undoing setCalculationTimeToNow.
void clearCalculationTime(allData& data) { data.calculationTime = clockTime{}; }

} // namespace io
