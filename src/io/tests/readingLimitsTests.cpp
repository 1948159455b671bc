// What the reading does with rows that break what it relies on: an id or a position used as an
// index outside its array, more links than slots, a result table of more than five axes, an alpha
// id that is no number, a record the library did not deliver. The native library refuses such
// rows itself, so these tests serve records of their own through the reading's table reader: the
// reading must reject the record with a fatal error that names the table and the selection,
// never read or write outside an array, and leave a record that releases cleanly.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "io/inputRelations.h"
#include "io/readAllData.h"
#include "io/releaseInputData.h"
#include "io/tests/ioTestSupport.h"

namespace io {
namespace {

using testing::expectingFatalError;

// ---- Records served by the test -------------------------------------------------------------------

// A record of a fixed-layout table, its fields set by name.
class servedRecord {
public:
  // The result of findLayout is dereferenced at once, so the table must be one with a fixed
  // layout. The record starts zero-filled: a field that a test does not set reads as 0 or as an
  // empty text.
  explicit servedRecord(int table) : layout_(*nativeIo::findLayout(table)), bytes_(static_cast<std::size_t>(layout_.size), 0) {}

  // Stores the value in the form the field's kind asks for, whatever numeric type the caller
  // passes, and returns the record so that calls can be chained. Only a const char* counts as
  // text: a std::string has to be passed through c_str(). The element counts from 1.
  template <class Value>
  servedRecord& set(std::string_view name, Value value, int element = 1) {
    const nativeIo::Field* field = nativeIo::findField(layout_, name);
    // The expectation does not stop the test, so a misspelt field name is reported here and the
    // return below keeps the null pointer from being followed.
    EXPECT_NE(field, nullptr) << name;
    if (field == nullptr) return *this;
    if constexpr (std::is_same_v<Value, const char*>) {
      // A text shorter than the field has the rest of the field zeroed; one that fills the width
      // or exceeds it is cut there and gets no closing zero.
      std::strncpy(reinterpret_cast<char*>(at(*field, element)), value, static_cast<std::size_t>(field->width));
    } else if (nativeIo::heldAsReal(field->kind)) {
      const double real = static_cast<double>(value);
      // The bytes are copied rather than assigned through a cast pointer, so the field's offset
      // need not be aligned for a double.
      std::memcpy(at(*field, element), &real, sizeof real);
    } else {
      const std::int32_t integer = static_cast<std::int32_t>(value);
      std::memcpy(at(*field, element), &integer, sizeof integer);
    }
    return *this;
  }
  // The reference is into this record, so for a record built within one expression the bytes must
  // be copied before that expression ends, as the assignments into the served tables do.
  const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
  // Elements lie one field width apart and count from 1: element 3 of axisSizes starts two widths
  // after the field's offset. The element must exist in the layout, since the address is computed
  // without a bound.
  unsigned char* at(const nativeIo::Field& field, int element) {
    return bytes_.data() + field.offset + (element - 1) * field.width;
  }
  // Must stay declared before bytes_: members are initialised in the order of declaration, and the
  // size of bytes_ is taken from this layout. Being a reference, it also relies on the layout
  // outliving the record.
  const nativeIo::RecordLayout& layout_;
  std::vector<unsigned char> bytes_;
};

// The tables the entries below serve: records per table, number arrays per key (table 32) and
// per index (tables 27 and 28), and the fetches that fail.
struct servedTables {
  // Rows are kept in the order they were added, and that order is the record number in the
  // messages: the first row of a table is record 1.
  std::map<int, std::vector<std::vector<unsigned char>>> records;
  // A set for one alpha holds two numbers, the variable id and then the alpha: {1.0, 2.0} is an
  // alpha of 2 for variable 1. The key is the alphaSetId of the result that refers to it.
  std::map<int, std::vector<double>> numberSets;
  // The points of the five axes of a result table, one axis after the other, axes of one point
  // included: sizes 2, 3, 2, 1, 1 take 9 numbers.
  std::map<int, std::vector<double>> axisValues;
  // One number per combination of axis points, so as many as the product of the five axis sizes: 2
  // * 3 * 2 * 1 * 1 = 12.
  std::map<int, std::vector<double>> resultValues;
  std::set<std::pair<int, int>> failingFetches;  // (table, index)
  // Raised by copyOf and lowered by servedFreeData; 0 after a reading means that what was handed
  // out came back, also when a record was rejected halfway.
  int outstanding = 0;                            // records handed out and not yet handed back

  void add(const servedRecord& record, int table) { records[table].push_back(record.bytes()); }
};
// Global because the reading calls the serving functions as plain function pointers, which carry
// no state of their own. A test starts from serveMinimalInput, which empties what an earlier test
// left here.
servedTables served;

// An unknown table is an empty one, not an error: count 0 and status 0. Only the fixed-layout
// records are counted, so the tables of number arrays count 0 here although servedGetData delivers
// them by index.
void servedGetCount(const nativeIoInt* table, nativeIoInt* count, nativeIoInt* status) {
  const auto found = served.records.find(*table);
  *count = found == served.records.end() ? 0 : static_cast<nativeIoInt>(found->second.size());
  *status = 0;
}

// Hands out a block of its own for each fetch, as servedFreeData releases it with free. An empty
// array still gets one byte: malloc(0) may return null, and a null record would be counted here
// but not when it is handed back.
void* copyOf(const void* data, std::size_t size) {
  void* copy = std::malloc(size > 0 ? size : 1);
  if (size > 0) std::memcpy(copy, data, size);
  ++served.outstanding;
  return copy;
}

// Starts from failure: no record and an error status. The early returns below therefore need set
// nothing, and only a fetch that reaches the end reports status 0.
void servedGetData(const nativeIoInt* table, const nativeIoInt* index, void** record, nativeIoInt* status) {
  *record = nullptr;
  *status = NATIVEIO_STATUS_BAD_ARGUMENT;
  // Looked up before the tables, so a fetch can be made to fail even though the record is there.
  if (served.failingFetches.count({*table, *index}) > 0) return;
  // Three tables are arrays of numbers without a record layout; for any other table the pointer
  // stays null and the rows of fixed layout are searched.
  const std::map<int, std::vector<double>>* arrays = *table == NATIVEIO_TABLE_NUMBER_SETS     ? &served.numberSets
                                                     : *table == NATIVEIO_TABLE_RESULT_AXIS_VALUES ? &served.axisValues
                                                     : *table == NATIVEIO_TABLE_RESULT_VALUES      ? &served.resultValues
                                                                                                   : nullptr;
  if (arrays != nullptr) {
    // The index is used as a key and not as a position: alphaSetId 4 finds numberSets[4] although
    // sets 1 to 3 do not exist. A missing key fails the fetch, an empty array succeeds.
    const auto found = arrays->find(*index);
    if (found == arrays->end()) return;
    *record = copyOf(found->second.data(), found->second.size() * sizeof(double));
  } else {
    const auto found = served.records.find(*table);
    // The index counts from 1, so 0 and anything beyond the row count must be turned away before 1
    // is subtracted for the vector.
    if (found == served.records.end() || *index < 1 || *index > static_cast<int>(found->second.size())) return;
    const std::vector<unsigned char>& bytes = found->second[static_cast<std::size_t>(*index - 1)];
    *record = copyOf(bytes.data(), bytes.size());
  }
  *status = 0;
}

// A null record is not counted, which matches a failed fetch that never reached copyOf. Resetting
// the pointer keeps a second call with it from lowering the count twice.
void servedFreeData(void** record) {
  if (*record != nullptr) --served.outstanding;
  std::free(*record);
  *record = nullptr;
}

// The smallest input that reads without a fatal error: one submechanism (id 101, two strength
// variable slots), strength variables 1 and 2, load variable 1, two wind directions.
void serveMinimalInput() {
  // Replaces everything at once: records, number arrays, failing fetches and the count of
  // outstanding records. A test must therefore call this function first and add its own rows or
  // failures afterwards.
  served = servedTables{};
  served.add(servedRecord(NATIVEIO_TABLE_MECHANISM).set("configuredMechanismId", 1), NATIVEIO_TABLE_MECHANISM);
  served.add(servedRecord(NATIVEIO_TABLE_MECHANISM_MODEL), NATIVEIO_TABLE_MECHANISM_MODEL);
  // The two slots are the limit that the link tests run into: a third link to this submechanism
  // would need slot 3.
  served.add(
      servedRecord(NATIVEIO_TABLE_SUBMECHANISMS).set("subMechanismId", 101).set("nrStrengthVariables", 2).set("maxCores", 1),
      NATIVEIO_TABLE_SUBMECHANISMS);
  // The highest id, 2, is the upper bound of the range "1 .. 2" in the expected messages about
  // strength variables.
  for (int id : {1, 2}) {
    served.add(servedRecord(NATIVEIO_TABLE_STRENGTH_VARIABLES).set("id", id), NATIVEIO_TABLE_STRENGTH_VARIABLES);
  }
  served.add(servedRecord(NATIVEIO_TABLE_LOAD_VARIABLES).set("id", 1), NATIVEIO_TABLE_LOAD_VARIABLES);
  // The single-record tables, as the library delivers them when the selection has no row.
  for (int table : {NATIVEIO_TABLE_PREPARATORY_SUBMECHANISM, NATIVEIO_TABLE_PREPARATORY_TEXTS,
                    NATIVEIO_TABLE_CALCULATION_SCHEME, NATIVEIO_TABLE_AREA, NATIVEIO_TABLE_PROJECT, NATIVEIO_TABLE_SECTION,
                    NATIVEIO_TABLE_SECTION_DATA_FILE, NATIVEIO_TABLE_SWELL, NATIVEIO_TABLE_DAM,
                    NATIVEIO_TABLE_FORELAND_MODEL, NATIVEIO_TABLE_DESIGN_SETTINGS}) {
    // One zero-filled record per table. A test that needs other values in such a table replaces
    // the record, because an added one would become record 2.
    served.add(servedRecord(table), table);
  }
  // Two directions at 90 and 180 degrees whose probabilities add up to 1; a wind-direction
  // position of 3 is the first that lies outside.
  for (int id : {1, 2}) {
    served.add(
        servedRecord(NATIVEIO_TABLE_WIND_DIRECTIONS).set("windDirectionId", id).set("angle", 90.0 * id).set("probability", 0.5),
        NATIVEIO_TABLE_WIND_DIRECTIONS);
  }
}

// What one reading leaves behind. The data stays available after a fatal error, so a test can
// check what was written before and after the rejected record.
struct servedReading {
  allData data;
  int status = 0;
  testing::FatalOutcome fatal;
};

// Runs the whole reading over the served tables. The serving functions receive no file name, so
// what they deliver does not depend on the three paths. The selection given here must agree with
// selectionText, which the expected messages contain.
servedReading readServed() {
  const databaseReadEntries entries{nullptr, servedGetData, servedGetCount, servedFreeData};
  servedReading reading;
  inputTableReader tables(entries, "project.sqlite", "config.sqlite", "hydraulic.sqlite", inputSelection{1, 1, 0, 0},
                          reading.status);
  // The lambda works on reading.data by reference, so whatever the reading stored before or after
  // a fatal error is still there when the outcome is returned.
  reading.fatal = expectingFatalError([&] { readInputTables(reading.data, tables); });
  return reading;
}

// The middle part of a message, between the record number and the reason. It spells out the
// selection of readServed: section 1, mechanism 1, alternative 0, layer 0. The cases wrap it in a
// std::string because two character pointers cannot be joined with +.
constexpr const char* selectionText = ", of section 1, mechanism 1, alternative 0, layer 0: ";

// The baseline for the tests below: they add a fault to this input, and a fatal error can be put
// down to that fault only if the input reads without one by itself.
TEST(ReadingLimits, TheMinimalInputReadsWithoutAFatalError) {
  serveMinimalInput();
  servedReading reading = readServed();
  EXPECT_FALSE(reading.fatal.occurred) << reading.fatal.message;
  EXPECT_EQ(reading.data.nrSubmechanisms, 1);
  EXPECT_EQ(reading.data.nrWindDirections, 2);
  EXPECT_EQ(served.outstanding, 0);
}

TEST(ReadingLimits, RecordsOutsideTheirArraysAreRejectedWithTableAndSelection) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas may capture nothing; they reach the served tables
    // through the global.
    void (*serve)();
    std::string message;  // after "Fatal error: Input table "
  };
  // A message begins with the table number and the record number. The minimal input has two
  // strength variables in table 5, so the one added in the first case is record 3.
  const std::vector<Case> cases{
      {"a strength variable of id 0",
       [] { served.add(servedRecord(NATIVEIO_TABLE_STRENGTH_VARIABLES).set("id", 0), NATIVEIO_TABLE_STRENGTH_VARIABLES); },
       "5, record 3" + std::string(selectionText) + "variable id 0 lies outside 1 .. 2"},
      {"more links than the submechanism's slots",
       [] {
         // The ids are valid ones, so only the number of links is wrong: the first two take slots
         // 1 and 2, and the third would write slot 3 of 2.
         for (int id : {1, 2, 1}) {
           served.add(servedRecord(NATIVEIO_TABLE_VARIABLE_LINKS).set("subMechanismPosition", 1).set("variableId", id),
                      NATIVEIO_TABLE_VARIABLE_LINKS);
         }
       },
       "8, record 3" + std::string(selectionText) + "variable slot 3 lies outside 1 .. 2"},
      {"a link of a submechanism that is not there",
       [] {
         served.add(servedRecord(NATIVEIO_TABLE_VARIABLE_LINKS).set("subMechanismPosition", 2).set("variableId", 1),
                    NATIVEIO_TABLE_VARIABLE_LINKS);
       },
       "8, record 1" + std::string(selectionText) + "submechanism position 2 lies outside 1 .. 1"},
      {"a link to a strength variable beyond the highest",
       [] {
         // The submechanism position is right and only the id is too high, so the check of the
         // position is passed and that of the variable id must refuse the row.
         served.add(servedRecord(NATIVEIO_TABLE_VARIABLE_LINKS).set("subMechanismPosition", 1).set("variableId", 3),
                    NATIVEIO_TABLE_VARIABLE_LINKS);
       },
       "8, record 1" + std::string(selectionText) + "variable id 3 lies outside 1 .. 2"},
      {"a fault-tree branch beyond the fault trees",
       [] {
         // With this single row there is one fault tree, which makes the range 1 .. 1. The first
         // branch stays at 0, and the message is about branch 2 alone.
         served.add(servedRecord(NATIVEIO_TABLE_FAULT_TREES).set("branch2FaultTreePosition", 2), NATIVEIO_TABLE_FAULT_TREES);
       },
       "7, record 1" + std::string(selectionText) + "branch-2 fault-tree position 2 lies outside 1 .. 1"},
      {"the distribution of a strength variable beyond the highest",
       [] {
         served.add(servedRecord(NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS).set("variableId", 9),
                    NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS);
       },
       "19, record 1" + std::string(selectionText) + "variable id 9 lies outside 1 .. 2"},
      {"a load distribution of a wind direction beyond the wind directions",
       [] {
         // The load variable exists, so the refusal has to come from the position: 3, with two
         // wind directions read.
         served.add(servedRecord(NATIVEIO_TABLE_LOAD_DISTRIBUTIONS).set("loadVariableId", 1).set("windDirectionPosition", 3),
                    NATIVEIO_TABLE_LOAD_DISTRIBUTIONS);
       },
       "31, record 1" + std::string(selectionText) + "wind-direction position 3 lies outside 1 .. 2"},
      {"numerics of a submechanism that is not there",
       [] { served.add(servedRecord(NATIVEIO_TABLE_NUMERICS).set("subMechanismPosition", 0), NATIVEIO_TABLE_NUMERICS); },
       "20, record 1" + std::string(selectionText) + "submechanism position 0 lies outside 1 .. 1"},
      {"a design variable beyond the strength variables",
       [] {
         // Replaces the zero-filled record of the minimal input, so that the faulty one is record
         // 1 of this table.
         served.records[NATIVEIO_TABLE_DESIGN_SETTINGS] = {
             servedRecord(NATIVEIO_TABLE_DESIGN_SETTINGS).set("strengthDesignVariableId", 5).bytes()};
       },
       "10, record 1" + std::string(selectionText) + "strength design variable 5 lies outside 1 .. 2"},
      {"more fetch areas than the fetch holds",
       [] {
         // The fetch announces one area and two rows follow for the same wind direction. The first
         // fits; the second would be area 2 of 1 and is reported as record 2.
         served.add(servedRecord(NATIVEIO_TABLE_FETCHES).set("nrFetchAreas", 1), NATIVEIO_TABLE_FETCHES);
         for (int k = 0; k < 2; ++k) {
           served.add(servedRecord(NATIVEIO_TABLE_FETCH_AREAS).set("windDirectionPosition", 1), NATIVEIO_TABLE_FETCH_AREAS);
         }
       },
       "18, record 2" + std::string(selectionText) + "fetch area 2 lies outside 1 .. 1"},
      {"a result table of six axes",
       [] { served.add(servedRecord(NATIVEIO_TABLE_RESULT_TABLES).set("nAxes", 6), NATIVEIO_TABLE_RESULT_TABLES); },
       "26, record 1" + std::string(selectionText) + "a result table has 6 axes, at most 5"},
      {"a lake alpha whose variable id is no number",
       [] {
         served.add(servedRecord(NATIVEIO_TABLE_LAKE_RESULTS).set("nrAlphas", 1).set("alphaSetId", 4),
                    NATIVEIO_TABLE_LAKE_RESULTS);
         // The alpha of 0.5 is in range, which leaves the NaN in the place of the variable id as
         // the only fault. The id is stored as a real and must be checked before it is converted
         // to an integer.
         served.numberSets[4] = {std::numeric_limits<double>::quiet_NaN(), 0.5};
       },
       "25, record 1" + std::string(selectionText) + "the variable id of alpha 1 is not an integer"},
      {"a stability alpha whose variable id does not fit an integer",
       [] {
         served.add(servedRecord(NATIVEIO_TABLE_STABILITY_RESULTS).set("nrAlphas", 1).set("alphaSetId", 5),
                    NATIVEIO_TABLE_STABILITY_RESULTS);
         // A whole number, but far above 2147483647, the largest value of a 32-bit integer;
         // converting it without a check would be undefined.
         served.numberSets[5] = {1e12, 0.5};
       },
       "45, record 1" + std::string(selectionText) + "the variable id of alpha 1 is not an integer"},
  };
  // The order matters: the minimal input clears the tables, the case then adds its fault, and only
  // then is the input read.
  for (const Case& c : cases) {
    serveMinimalInput();
    c.serve();
    servedReading reading = readServed();
    // The whole text is compared, so a change in the wording, the record number or the selection
    // fails the case as much as a missing refusal does.
    EXPECT_EQ(reading.fatal.message, "Fatal error: Input table " + c.message) << c.what;
    // Checked before the data is released, so it speaks of the records fetched from the library: a
    // rejected one has to be handed back as well.
    EXPECT_EQ(served.outstanding, 0) << c.what;
    // The data was filled only in part; releasing it must still work and must set the count of
    // submechanisms back to 0.
    deallocateAllData(reading.data);
    EXPECT_EQ(reading.data.nrSubmechanisms, 0) << c.what;
  }
}

// Words after a number in a number text are passed over by the list-directed read: a stored file
// may carry a unit there. The reading says so, quoting the text, and goes on.
TEST(ReadingLimits, WordsAfterTheNumberOfATextAreAWarningThatQuotesIt) {
  serveMinimalInput();
  served.add(servedRecord(NATIVEIO_TABLE_MECHANISM_TEXTS).set("referencePeriodText", "2 years"),
             NATIVEIO_TABLE_MECHANISM_TEXTS);
  // Must exist before the reading starts, or the warning would be written before anything collects
  // it.
  testing::CapturedMessages messages;
  servedReading reading = readServed();
  EXPECT_FALSE(reading.fatal.occurred) << reading.fatal.message;
  // A warning does not refuse the input: the calculation may go on with the 2 that was read.
  EXPECT_FALSE(reading.data.inputRefused);
  EXPECT_EQ(messages.count("Warning: Input table 37, record 1: referencePeriodText '2 years', the calculation period, is "
                           "read as 2; the words after the number ('years') are passed over"),
            1);
  deallocateAllData(reading.data);
}

// The number texts (the calculation period of table 37, the time scales of the strength and load
// variables of tables 5 and 30): a number, or a number with one unit word after it (a warning),
// is read; what the list-directed read would take for another number than the one written is
// refused by name, like a decimal comma: a number beyond the range of an 8-byte real, a text that
// fills its 255 characters (a longer one was cut, and its number with it), or more after the
// number than a unit word. A time scale "Constant" keeps its meaning.
TEST(ReadingLimits, NumberTextsAreReadAsWrittenOrRefusedByName) {
  // Tells which table the text is put into: 37 for the period, 5 for a strength variable, 30 for a
  // load variable.
  enum textField { period, strengthTimeScale, loadTimeScale };
  // Fills the field exactly. The expected message quotes only the first 20 characters, followed by
  // three dots.
  const std::string digits255(255, '9');
  // Near neighbours get different refusals: "1,5" is a decimal comma, while "1, 5" is the number 1
  // with '5' after it. In "1D400 years" the D is an exponent letter, and the range is refused
  // although a unit word follows; 1e999 and 1D400 both exceed the largest 8-byte real, about
  // 1.8e308.
  const struct {
    textField field;
    std::string text;
    std::string refusal;  // after "Fatal error: Input table "; "" when read
    std::string warning;  // a warning line; "" for none
  } cases[] = {
      {period, "1", "", ""},
      {period, " 12.5", "", ""},
      {period, "2 years", "", "the words after the number ('years') are passed over"},
      {period, "730.5 hours", "", "the words after the number ('hours') are passed over"},
      {period, "1,5", "37, record 1" + std::string(selectionText) +
                          "referencePeriodText '1,5', the calculation period, has a decimal comma, which the "
                          "list-directed read takes for the end of the number (1)",
       ""},
      {period, "1e999", "37, record 1" + std::string(selectionText) +
                            "referencePeriodText '1e999', the calculation period, holds a number beyond the range "
                            "of an 8-byte real",
       ""},
      {period, "1D400 years", "37, record 1" + std::string(selectionText) +
                                  "referencePeriodText '1D400 years', the calculation period, holds a number beyond "
                                  "the range of an 8-byte real",
       ""},
      {period, digits255, "37, record 1" + std::string(selectionText) + "referencePeriodText '" +
                              digits255.substr(0, 20) +
                              "...', the calculation period, fills its 255 characters: a longer text is cut, and its "
                              "number with it",
       ""},
      {period, "100/2", "37, record 1" + std::string(selectionText) +
                            "referencePeriodText '100/2', the calculation period, has more after its number (100) "
                            "than a unit word: '/2'",
       ""},
      {period, "1, 5", "37, record 1" + std::string(selectionText) +
                           "referencePeriodText '1, 5', the calculation period, has more after its number (1) than "
                           "a unit word: '5'",
       ""},
      {period, "2 or 3 years", "37, record 1" + std::string(selectionText) +
                                   "referencePeriodText '2 or 3 years', the calculation period, has more after its "
                                   "number (2) than a unit word: 'or 3 years'",
       ""},
      {strengthTimeScale, "Constant", "", ""},
      {strengthTimeScale, "1e999", "5, record 2" + std::string(selectionText) +
                                       "timeScale '1e999', the time scale of strength variable 2 (R), holds a number "
                                       "beyond the range of an 8-byte real",
       ""},
      {loadTimeScale, "100/2", "30, record 1" + std::string(selectionText) +
                                   "timeScale '100/2', the time scale of load variable 1 (U), has more after its "
                                   "number (100) than a unit word: '/2'",
       ""},
      {loadTimeScale, digits255, "30, record 1" + std::string(selectionText) + "timeScale '" +
                                     digits255.substr(0, 20) +
                                     "...', the time scale of load variable 1 (U), fills its 255 characters: a longer "
                                     "text is cut, and its number with it",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    serveMinimalInput();
    switch (c.field) {
      case period:
        // Passed as c_str() because set recognises a text by the type const char*.
        served.add(servedRecord(NATIVEIO_TABLE_MECHANISM_TEXTS).set("referencePeriodText", c.text.c_str()),
                   NATIVEIO_TABLE_MECHANISM_TEXTS);
        break;
      case strengthTimeScale:
        // Replaces record 2 as a whole, so the id has to be given again. The name R appears in the
        // expected message as "strength variable 2 (R)".
        served.records[NATIVEIO_TABLE_STRENGTH_VARIABLES][1] =
            servedRecord(NATIVEIO_TABLE_STRENGTH_VARIABLES).set("id", 2).set("name", "R").set("timeScale", c.text.c_str()).bytes();
        break;
      case loadTimeScale:
        // Index 0 of the vector is record 1, the only load variable of the minimal input; its name
        // U is quoted in the messages.
        served.records[NATIVEIO_TABLE_LOAD_VARIABLES][0] =
            servedRecord(NATIVEIO_TABLE_LOAD_VARIABLES).set("id", 1).set("name", "U").set("timeScale", c.text.c_str()).bytes();
        break;
    }
    testing::CapturedMessages messages;
    servedReading reading = readServed();
    const std::vector<std::string> lines = messages.lines();
    if (c.refusal.empty()) {
      EXPECT_FALSE(reading.fatal.occurred) << reading.fatal.message;
      EXPECT_FALSE(reading.data.inputRefused);
    } else {
      EXPECT_EQ(reading.fatal.message, "Fatal error: Input table " + c.refusal);
      // The flag outlives the fatal error, so that a caller can see that this data must not be
      // computed with.
      EXPECT_TRUE(reading.data.inputRefused);
    }
    int warnings = 0;
    for (const std::string& line : lines) {
      // A search that may match only at position 0: lines that do not begin with "Warning:" are
      // skipped, among them the fatal error itself.
      if (line.rfind("Warning:", 0) != 0) continue;
      ++warnings;
      EXPECT_NE(line.find(c.warning), std::string::npos) << line;
    }
    // Catches a warning where none is expected, and one that is missing or given twice. The loop
    // above cannot notice a missing one, because it only looks at warnings that came.
    EXPECT_EQ(warnings, c.warning.empty() ? 0 : 1);
    deallocateAllData(reading.data);
  }
}

// Values that no input may hold, as a library that reads an empty field as NaN delivers them, and
// values out of their range: the record is rejected by name, and the reading leaves the input
// refused, so that nothing is computed from it.
TEST(ReadingLimits, ValuesOutOfTheirRangeAreRejectedByName) {
  // A constexpr can be used inside the lambdas without being captured, which keeps them
  // convertible to the function pointer of Case.
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    void (*serve)();
    std::string message;  // after "Fatal error: Input table "
  };
  // A NaN fails every comparison, so a check that only asks whether a length is below 0 would let
  // it pass. The first case expects NaN to be refused under the rule "0 or more".
  const std::vector<Case> cases{
      {"a section length that is no number",
       [] { served.records[NATIVEIO_TABLE_SECTION] = {servedRecord(NATIVEIO_TABLE_SECTION).set("length", nan).bytes()}; },
       "9, record 1" + std::string(selectionText) + "length = nan, the length of the section, must be 0 or more"},
      {"a wind-direction probability above 1",
       [] {
         // Replaces the second direction, hence record 2 in the message. The first keeps its
         // probability of 0.5, so the refusal concerns the single value and not the sum.
         served.records[NATIVEIO_TABLE_WIND_DIRECTIONS][1] =
             servedRecord(NATIVEIO_TABLE_WIND_DIRECTIONS).set("windDirectionId", 2).set("probability", 1.5).bytes();
       },
       "15, record 2" + std::string(selectionText) +
           "probability = 1.5, the probability of wind direction 2, must lie in [0, 1]"},
      {"a standard deviation that is no number",
       [] {
         served.records[NATIVEIO_TABLE_STRENGTH_VARIABLES][1] =
             servedRecord(NATIVEIO_TABLE_STRENGTH_VARIABLES).set("id", 2).set("name", "R").set("isStochast", -1).bytes();
         // With deviationType 1 the standard deviation is taken from parameter2, the field the
         // message names. The mean of 3.5 is valid.
         served.add(servedRecord(NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS)
                        .set("variableId", 2)
                        .set("distributionType", 2)
                        .set("parameter1", 3.5)
                        .set("parameter2", nan)
                        .set("deviationType", 1),
                    NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS);
       },
       "19, record 1" + std::string(selectionText) +
           "parameter2 = nan, the standard deviation of the normal distribution of strength variable 2 (R), must be 0 "
           "or more"},
      {"a mean and variation coefficient of opposite signs",
       [] {
         served.records[NATIVEIO_TABLE_STRENGTH_VARIABLES][1] =
             servedRecord(NATIVEIO_TABLE_STRENGTH_VARIABLES).set("id", 2).set("name", "R").set("isStochast", -1).bytes();
         // The deviationType stays 0 here, and the standard deviation is the product of the mean
         // and the variation coefficient: -2.0 * 0.25 = -0.5. Neither factor is refused by itself;
         // the message names the product.
         served.add(servedRecord(NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS)
                        .set("variableId", 2)
                        .set("distributionType", 2)
                        .set("parameter1", -2.0)
                        .set("variationCoefficient", 0.25),
                    NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS);
       },
       "19, record 1" + std::string(selectionText) +
           "parameter1 * variationCoefficient = -0.5, the standard deviation of the normal distribution of strength "
           "variable 2 (R), must be 0 or more"},
      {"a result value that is no number",
       [] {
         servedRecord header(NATIVEIO_TABLE_RESULT_TABLES);
         header.set("nAxes", 1).set("variableId", 1).set("name", "h");
         // Sizes 2, 1, 1, 1, 1: the unused axes need a size of 1, since a size left at 0 would
         // make the number of values 0.
         for (int k = 1; k <= 5; ++k) header.set("axisSizes", k == 1 ? 2 : 1, k);
         served.add(header, NATIVEIO_TABLE_RESULT_TABLES);
         // Six points, 2 + 1 + 1 + 1 + 1, the first two of them for the axis in use. The key 1 is
         // the record number of the result table.
         served.axisValues[1] = {0.0, 1.0, 0.0, 0.0, 0.0, 0.0};
         // Two values, the product of the sizes. The second is the NaN, which the message names as
         // values(2).
         served.resultValues[1] = {1.0, nan};
       },
       "28, record 1" + std::string(selectionText) + "values(2) = nan, a value of result table h, must be a finite number"},
      {"a model factor of negative spread",
       [] {
         served.add(servedRecord(NATIVEIO_TABLE_MODEL_FACTORS)
                        .set("resultVariableNumber", 1)
                        .set("mean", 0.0)
                        .set("standardDeviation", -0.25),
                    NATIVEIO_TABLE_MODEL_FACTORS);
       },
       "54, record 1" + std::string(selectionText) +
           "standardDeviation = -0.25, the standard deviation of a model factor, must be 0 or more"},
      // A number text read list-directed: '1,5' would be read as 1.
      {"a calculation period with a decimal comma",
       [] {
         served.add(servedRecord(NATIVEIO_TABLE_MECHANISM_TEXTS).set("referencePeriodText", "1,5"),
                    NATIVEIO_TABLE_MECHANISM_TEXTS);
       },
       "37, record 1" + std::string(selectionText) +
           "referencePeriodText '1,5', the calculation period, has a decimal comma, which the list-directed read takes "
           "for the end of the number (1)"},
      {"a time scale of 0",
       [] {
         // The text "0" is a readable number, so it passes the text checks and is refused for its
         // range. The message therefore shows the value without the quotes that a refused text
         // gets.
         served.records[NATIVEIO_TABLE_STRENGTH_VARIABLES][1] =
             servedRecord(NATIVEIO_TABLE_STRENGTH_VARIABLES).set("id", 2).set("name", "R").set("timeScale", "0").bytes();
       },
       "5, record 2" + std::string(selectionText) + "timeScale = 0, the time scale of strength variable 2 (R), must be "
                                                    "above 0"},
      {"a correlation between wind directions above 1",
       [] {
         // 5 is refused although it is a finite number: the range for this correlation is [0, 1],
         // without the negative values that an alpha may have.
         served.records[NATIVEIO_TABLE_LOAD_VARIABLES][0] =
             servedRecord(NATIVEIO_TABLE_LOAD_VARIABLES).set("id", 1).set("name", "U").set("rhoW", 5.0).bytes();
       },
       "30, record 1" + std::string(selectionText) +
           "rhoW = 5, the correlation between wind directions (the weighting with a direction's probability squares "
           "it) of load variable 1 (U), must lie in [0, 1]"},
      {"a closing-scenario rule of probability 1.5",
       [] {
         served.add(servedRecord(NATIVEIO_TABLE_CLOSING_SCENARIO_RULES)
                        .set("closingSituationId", 1)
                        .set("ruleData1", 1)
                        .set("probability", 1.5),
                    NATIVEIO_TABLE_CLOSING_SCENARIO_RULES);
       },
       "29, record 1" + std::string(selectionText) +
           "probability = 1.5, the probability of a closing-scenario rule, must lie in [0, 1]"},
      {"a closing-criterion alpha of 5",
       [] {
         served.add(servedRecord(NATIVEIO_TABLE_CLOSING_CRITERIA)
                        .set("closingCriterionId", 1)
                        .set("schemaKey", 1)
                        .set("resultId", 1)
                        .set("alphaVariableId", 1)
                        .set("alpha", 5.0),
                    NATIVEIO_TABLE_CLOSING_CRITERIA);
       },
       "43, record 1" + std::string(selectionText) +
           "alpha = 5, an alpha of a closing criterion (a component of a unit vector), must lie in [-1, 1]"},
      {"a lake alpha of 2",
       [] {
         served.add(servedRecord(NATIVEIO_TABLE_LAKE_RESULTS).set("nrAlphas", 1).set("alphaSetId", 3),
                    NATIVEIO_TABLE_LAKE_RESULTS);
         // Variable id 1 and alpha 2: the id is a valid integer, so the check gets as far as the
         // alpha. The message speaks of lake result 0 because the result's own id was left unset.
         served.numberSets[3] = {1.0, 2.0};
       },
       "25, record 1" + std::string(selectionText) +
           "row 1, the alpha = 2, in the alphas of lake result 0, must lie in [-1, 1]"},
      {"a lake result of failure probability -0.5",
       [] {
         served.add(servedRecord(NATIVEIO_TABLE_LAKE_RESULTS).set("pf", -0.5).set("alphaSetId", 3),
                    NATIVEIO_TABLE_LAKE_RESULTS);
         // The result has no alphas, but its set is there: a fetch of set 3 succeeds with an empty
         // array, where a missing key would fail it and bring a second error.
         served.numberSets[3] = {};
       },
       "25, record 1" + std::string(selectionText) +
           "pf = -0.5, the failure probability of a lake result, must lie in [0, 1]"},
  };
  for (const Case& c : cases) {
    serveMinimalInput();
    c.serve();
    servedReading reading = readServed();
    EXPECT_EQ(reading.fatal.message, "Fatal error: Input table " + c.message) << c.what;
    // Every one of these refusals must leave the flag set, not only print its message.
    EXPECT_TRUE(reading.data.inputRefused) << c.what;
    EXPECT_EQ(served.outstanding, 0) << c.what;
    deallocateAllData(reading.data);
  }
}

// A rejected row must leave its target as it was, and the rows accepted before it must stay. Two
// faults in different tables show that the reading carries on after the first.
TEST(ReadingLimits, RejectedRecordsWriteNothing) {
  serveMinimalInput();
  // Links 2 and 1 take the two slots in the order of the rows. The third link, to variable 2
  // again, has no slot left and must not change the first two.
  for (int id : {2, 1, 2}) {
    served.add(servedRecord(NATIVEIO_TABLE_VARIABLE_LINKS).set("subMechanismPosition", 1).set("variableId", id),
               NATIVEIO_TABLE_VARIABLE_LINKS);
  }
  // Position 4 is beyond the one submechanism. The id 7 shows whether anything of the row was
  // copied before the check.
  served.add(servedRecord(NATIVEIO_TABLE_FAULT_TREES).set("faultTreeId", 7).set("branch1SubMechanismPosition", 4),
             NATIVEIO_TABLE_FAULT_TREES);
  servedReading reading = readServed();
  const submechanism& s = reading.data.submechanisms(1);
  EXPECT_EQ(s.variables(1).id, 2);
  EXPECT_EQ(s.variables(2).id, 1);
  // The list of links must not have grown either: two entries for three rows served.
  EXPECT_EQ(s.variableLinks, (platform::Array<int>{2, 1}));
  // Still 0 and not 7, so the position is checked before any field is stored; the branch pointer
  // below stays null for the same reason.
  EXPECT_EQ(reading.data.faultTrees(1).faultTreeId, 0);
  EXPECT_EQ(reading.data.faultTrees(1).branch1Submechanism, nullptr);
}

TEST(ReadingLimits, AxesBeyondATablesAxesGetNoPoints) {
  serveMinimalInput();
  // Two axes in use (2 and 3 points) and a third of 2 points beyond nAxes: its points are passed
  // over, the values fill all three.
  servedRecord header(NATIVEIO_TABLE_RESULT_TABLES);
  header.set("nAxes", 2).set("variableId", 1).set("name", "h");
  // These sizes fix the lengths of the arrays below: 2 + 3 + 2 + 1 + 1 = 9 axis points and 2 * 3 *
  // 2 * 1 * 1 = 12 values.
  const int sizes[5] = {2, 3, 2, 1, 1};
  for (int k = 1; k <= 5; ++k) header.set("axisSizes", sizes[k - 1], k);
  // The axes in use are read at input variables 1 and 2 (an axis of more than one point needs one).
  header.set("axisVariableIds", 1, 1).set("axisVariableIds", 2, 2);
  // The two axes refer to these input variables, so their rows have to be present as well.
  for (int id : {1, 2}) {
    served.add(servedRecord(NATIVEIO_TABLE_HYDRAULIC_INPUT_VARIABLES).set("variableId", id),
               NATIVEIO_TABLE_HYDRAULIC_INPUT_VARIABLES);
  }
  served.add(header, NATIVEIO_TABLE_RESULT_TABLES);
  // By axis: 1, 2, then 10, 20, 30, then 7, 8 for the axis beyond nAxes, then one 0 for each of
  // the last two.
  served.axisValues[1] = {1, 2, 10, 20, 30, 7, 8, 0, 0};
  served.resultValues[1].resize(12);
  // Each value is its own position counted from 1, so a value read back tells which place of the
  // array it came from.
  for (int k = 0; k < 12; ++k) served.resultValues[1][static_cast<std::size_t>(k)] = k + 1.0;
  servedReading reading = readServed();
  EXPECT_FALSE(reading.fatal.occurred) << reading.fatal.message;
  const resultTable& table = reading.data.hydraulicResults(1).resultTable;
  EXPECT_EQ(table.axes(1).values, (platform::Array<double>{1, 2}));
  EXPECT_EQ(table.axes(2).values, (platform::Array<double>{10, 20, 30}));
  // The size is kept although the points are not: the value array has this axis too, and without
  // its size the values could not be placed.
  EXPECT_EQ(table.axes(3).size, 2);
  EXPECT_TRUE(table.axes(3).values.empty());
  // The first axis runs fastest: 1 + (2 - 1) + (3 - 1) * 2 + (2 - 1) * 6 = 12, the last of the
  // values.
  EXPECT_EQ(table.values(2, 3, 2, 1, 1), 12.0);
  // One step along the second axis passes the two points of the first: 1 + (2 - 1) * 2 = 3.
  EXPECT_EQ(table.values(1, 2, 1, 1, 1), 3.0);
}

TEST(ReadingLimits, ARecordTheLibraryDidNotDeliverIsNotUsed) {
  serveMinimalInput();
  // Tables 3 and 49 fail: their status is evaluated like every other, and nothing is copied.
  served.failingFetches = {{NATIVEIO_TABLE_MECHANISM, 1}, {NATIVEIO_TABLE_PREPARATORY_SUBMECHANISM, 1}};
  servedReading reading = readServed();
  EXPECT_TRUE(reading.fatal.occurred);
  // The served record holds 1, so a 0 here shows that nothing was taken from the failed fetch.
  EXPECT_EQ(reading.data.configuredMechanismId, 0);
  EXPECT_EQ(reading.data.preparatorySubmechanism.subMechanismId, 0);
  EXPECT_EQ(reading.data.nrSubmechanisms, 1);  // the reading went on
  // A failed fetch returns before copyOf, so there is nothing to hand back for it, and the records
  // of the other tables were returned as usual.
  EXPECT_EQ(served.outstanding, 0);
}

} // namespace
} // namespace io

namespace io {
namespace {

// The record of a reading whose load variables are 1 (the wind direction), 2 (drawn: stochastic),
// 3 (a stochastic duration variable), 4 (deterministic).
allData loadVariablesForReferences() {
  allData data;
  data.nrLoadVariables = 4;
  // The array and nrLoadVariables have to agree; its elements count from 1, so the position of a
  // variable equals its id.
  data.loadVariables = platform::Array<variable>(4);
  for (int id = 1; id <= 4; ++id) {
    variable& v = data.loadVariables(id);
    v.id = id;
    v.name = "L" + std::to_string(id);
    v.isStochast = id != 4;
    // Type 3 marks the duration variable. Variables 1 and 2 differ in nothing but id and name, so
    // the wind direction is not told apart by its type.
    v.loadVariableType = id == 3 ? 3 : 1;
  }
  return data;
}

// The resolution starts as named and is overwritten only when resolveReference returns, so a test
// that finds refused also knows that the call returned after its fatal error.
struct ResolvedReference {
  std::string message;  // the fatal error, "" for none
  resolution resolved = resolution::named;
};

// Resolves one reference on its own, without reading any table. The own argument is the id of the
// variable that holds the reference, so that a reference to itself can be recognised; the record
// number in the messages is fixed at 1.
ResolvedReference resolveIn(const allData& data, int table, std::string_view field, int id, int own) {
  int status = 0;
  const databaseReadEntries entries{nullptr, servedGetData, servedGetCount, servedFreeData};
  inputTableReader tables(entries, "project.sqlite", "config.sqlite", "hydraulic.sqlite", inputSelection{1, 1, 0, 0},
                          status);
  ResolvedReference r;
  const testing::FatalOutcome fatal =
      expectingFatalError([&] { r.resolved = resolveReference(tables, data, table, field, 1, id, own, "the reference"); });
  r.message = fatal.occurred ? fatal.message : "";
  return r;
}

// A partner of a load variable's correlation names a variable whose standard-normal value the
// methods draw: a stochastic load variable other than the wind direction and the durations, and
// not the variable itself. Each kind of variable on both sides.
struct PartnerCase {
  const char* name;
  int partner;
  std::string refusal;  // a part of the fatal error; "" when it resolves
};

// An empty fixture: it only ties the parameter type to the test below.
class CorrelationPartner : public ::testing::TestWithParam<PartnerCase> {};

TEST_P(CorrelationPartner, IsAVariableTheMethodsDraw) {
  const PartnerCase& c = GetParam();
  const allData data = loadVariablesForReferences();
  // The reference belongs to variable 2, a drawn one, so the result depends on the partner alone;
  // partner 2 is then the variable itself.
  const ResolvedReference r = resolveIn(data, NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "partnerVariable", c.partner, 2);
  if (c.refusal.empty()) {
    EXPECT_EQ(r.message, "");
    // Not compared with named, because partner 0 means that there is no partner, which need not
    // give the same result as a variable that was found.
    EXPECT_NE(r.resolved, resolution::refused);
  } else {
    EXPECT_EQ(r.resolved, resolution::refused);
    EXPECT_NE(r.message.find(c.refusal), std::string::npos) << r.message;
  }
}

// The ids 0 to 5 go through no partner, the four variables and one id past the last. The lambda
// turns the case name into the test name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Partners, CorrelationPartner,
    ::testing::Values(PartnerCase{"none", 0, ""},
                      PartnerCase{"windDirection", 1, "is the wind-direction variable"},
                      PartnerCase{"itself", 2, "is the variable itself"},
                      PartnerCase{"duration", 3, "a duration variable, whose place holds a fraction of time"},
                      PartnerCase{"deterministic", 4, "which is deterministic"},
                      PartnerCase{"absent", 5, "is no load variable of the configuration database"}),
    [](const ::testing::TestParamInfo<PartnerCase>& info) { return std::string(info.param.name); });

// Partner 2 is refused above when variable 2 itself refers to it; here variable 3 does, and it
// resolves. Variable 3 is a duration variable, which shows that the rule on kinds applies to the
// partner and not to the variable that refers to it.
TEST(CorrelationPartner, ADrawnVariableOfAnotherVariableResolves) {
  const allData data = loadVariablesForReferences();
  const ResolvedReference r = resolveIn(data, NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "partnerVariable", 2, 3);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(r.resolved, resolution::named);
}

// The relation table drives every resolution: each of its references that the kernel resolves
// (checked by the reading or after it, with a target) goes by its entry; a reference that the
// input library resolves, and a field the table does not know, are refused whatever the id.
// Generated from the table itself.
TEST(RelationTable, ResolvesOnlyTheReferencesItGivesTheKernel) {
  const allData data = loadVariablesForReferences();
  const std::string notGiven = "is a reference that the relation table does not give the kernel to resolve";
  int kernel = 0;
  int library = 0;
  for (const inputRelation& relation : inputRelations()) {
    if (relation.kind != relationKind::reference || relation.table == 0) continue;
    // Only the first entry of a table's field is found: a second entry of the same field (two
    // stored columns feeding it) goes by the first.
    if (findReference(relation.table, relation.field) != &relation) continue;
    const bool byKernel = relation.target != referenceTarget::library &&
                          (relation.checkedBy == relationCheck::reading || relation.checkedBy == relationCheck::afterReading);
    // Id 2 is a drawn load variable, but a relation may point to a target that this data does not
    // hold. Such a reference can still be refused for another reason, so for the kernel's
    // references only the absence of the notGiven text is checked.
    const ResolvedReference r = resolveIn(data, relation.table, relation.field, 2, 0);
    SCOPED_TRACE(std::to_string(relation.table) + " " + std::string(relation.field));
    if (byKernel) {
      ++kernel;
      EXPECT_EQ(r.message.find(notGiven), std::string::npos) << r.message;
    } else {
      ++library;
      EXPECT_EQ(r.resolved, resolution::refused);
      EXPECT_NE(r.message.find(notGiven), std::string::npos) << r.message;
    }
  }
  // A fixed count beside the generated cases: a reference that moves to or from the kernel changes
  // the table and the test's own expectation together, and only this number notices. It has to be
  // adapted when such a change is intended.
  EXPECT_EQ(kernel, 5) << "the references the kernel resolves";
  // Makes sure that the branch for refused references was run at all.
  EXPECT_GT(library, 0);
  // An unknown field, a known field in another letter case, a known field under the wrong table,
  // and table 0. Table and field must both match exactly, even though id 2 would be a valid
  // partner.
  for (const auto& [table, field] : std::vector<std::pair<int, std::string>>{
           {NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "noSuchField"}, {NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "PartnerVariable"},
           {NATIVEIO_TABLE_RESULT_TABLES, "partnerVariable"}, {0, "partnerVariable"}}) {
    const ResolvedReference r = resolveIn(data, table, field, 2, 0);
    EXPECT_EQ(r.resolved, resolution::refused) << table << " " << field;
    EXPECT_NE(r.message.find(notGiven), std::string::npos) << r.message;
  }
}

} // namespace
} // namespace io
