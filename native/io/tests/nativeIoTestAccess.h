#pragma once
// The unit tests' access to the native input/output library: loaded from the program folder as
// the kernel loads it, its exports found by their names.

#include "native/io/nativeIoLibrary.h"

#include "platform/dynamicLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace nativeIoTests {

// Every export, looked up once per process; a missing one fails the test that uses it.
struct Exports {
  decltype(&nativeIoReadAllData) readAllData = nullptr;
  decltype(&nativeIoGetCount) getCount = nullptr;
  decltype(&nativeIoGetData) getData = nullptr;
  decltype(&nativeIoFreeData) freeData = nullptr;
  decltype(&nativeIoGetLastErrorMessage) getLastErrorMessage = nullptr;
  decltype(&nativeIoCreateTempFile) createTempFile = nullptr;
  decltype(&nativeIoLogDesignPoint) logDesignPoint = nullptr;
  decltype(&nativeIoLogZEvaluation) logZEvaluation = nullptr;
  decltype(&nativeIoLogValue) logValue = nullptr;
  decltype(&nativeIoWriteData) writeData = nullptr;
  decltype(&nativeIoBeginTransaction) beginTransaction = nullptr;
  decltype(&nativeIoEndTransaction) endTransaction = nullptr;
  decltype(&nativeIoUpdateData) updateData = nullptr;
  decltype(&nativeIoSelectData) selectData = nullptr;
  decltype(&nativeIoCopyTable) copyTable = nullptr;
  decltype(&nativeIoDumpTableData) dumpTableData = nullptr;
  decltype(&nativeIoCheckData) checkData = nullptr;
  decltype(&nativeIoCreateProjectDatabaseFromSql) createProjectDatabaseFromSql = nullptr;
  decltype(&nativeIoInitConnections) initConnections = nullptr;
  decltype(&nativeIoRunProject) runProject = nullptr;
};

inline const Exports& exports() {
  static const Exports found = [] {
    Exports e;
    std::string error;
    platform::LibraryHandle library =
        platform::loadLibraryFrom(TRIALDECK_BIN_DIR, "Quellmark.IO.Native.dll", &error);
    if (library == nullptr) {
      ADD_FAILURE() << error;
      return e;
    }
    e.readAllData = platform::findFunction<decltype(e.readAllData)>(library, "_ReadAllData");
    e.getCount = platform::findFunction<decltype(e.getCount)>(library, "_GetCount");
    e.getData = platform::findFunction<decltype(e.getData)>(library, "_GetData");
    e.freeData = platform::findFunction<decltype(e.freeData)>(library, "_FreeData");
    e.getLastErrorMessage =
        platform::findFunction<decltype(e.getLastErrorMessage)>(library, "_GetLastErrorMessage");
    e.createTempFile = platform::findFunction<decltype(e.createTempFile)>(library, "_CreateTempFile");
    e.logDesignPoint = platform::findFunction<decltype(e.logDesignPoint)>(library, "_LogDesignPoint");
    e.logZEvaluation = platform::findFunction<decltype(e.logZEvaluation)>(library, "_LogZEvaluation");
    e.logValue = platform::findFunction<decltype(e.logValue)>(library, "_LogValue");
    e.writeData = platform::findFunction<decltype(e.writeData)>(library, "_WriteData");
    e.beginTransaction = platform::findFunction<decltype(e.beginTransaction)>(library, "_BeginTransaction");
    e.endTransaction = platform::findFunction<decltype(e.endTransaction)>(library, "_EndTransaction");
    e.updateData = platform::findFunction<decltype(e.updateData)>(library, "_UpdateData");
    e.selectData = platform::findFunction<decltype(e.selectData)>(library, "_SelectData");
    e.copyTable = platform::findFunction<decltype(e.copyTable)>(library, "_CopyTable");
    e.dumpTableData = platform::findFunction<decltype(e.dumpTableData)>(library, "_DumpTableData");
    e.checkData = platform::findFunction<decltype(e.checkData)>(library, "_CheckData");
    e.createProjectDatabaseFromSql =
        platform::findFunction<decltype(e.createProjectDatabaseFromSql)>(library, "_CreateProjectDatabaseFromSql");
    e.initConnections = platform::findFunction<decltype(e.initConnections)>(library, "_InitConnections");
    e.runProject = platform::findFunction<decltype(e.runProject)>(library, "_RunProject");
    return e;
  }();
  return found;
}

// The last-error text, up to its NUL.
inline std::string lastError() {
  char text[256];
  exports().getLastErrorMessage(text, static_cast<nativeIoLength>(sizeof text));
  return std::string(text, ::strnlen(text, sizeof text));
}

// An error text as the library hands it back: cut at 255 characters, which a long path reaches.
inline std::string asReported(const std::string& text) { return text.substr(0, 255); }

} // namespace nativeIoTests

namespace nativeIoTests {

// A text argument as the kernel passes it: blank-padded to 255 characters.
inline std::string padded(const std::string& text, std::size_t length = 255) {
  return text + std::string(length > text.size() ? length - text.size() : 0, ' ');
}

// _ReadAllData of three files and a selection, with texts as the kernel passes them; the status.
inline int readAllData(const std::string& project, const std::string& configuration, const std::string& hydraulic,
                       int section, int mechanism, int alternative, int layer) {
  const std::string texts[3] = {padded(project), padded(configuration), padded(hydraulic)};
  int status = -99;
  exports().readAllData(texts[0].data(), texts[1].data(), texts[2].data(), "NL", &section, &mechanism,
                        &alternative, &layer, &status, 255, 255, 255, 2);
  return status;
}

inline int count(int table) {
  int n = -1, status = -99;
  exports().getCount(&table, &n, &status);
  return status == 0 ? n : -1000 + status;
}

// One row for _WriteData, as the kernel's writers send it.
struct Row {
  int table = 0;
  double value1 = 0.0, value2 = 0.0;
  std::array<int, 13> keys{};  // k1 .. k13
  int mode = NATIVEIO_WRITE_INSERT;
};

// What a _WriteData call gave back.
struct Written {
  int status = -99;
  int id = -99;
};

inline Written writeData(const std::string& database, Row row) {
  Written written;
  const std::string name = padded(database);
  auto& k = row.keys;
  exports().writeData(name.data(), &row.table, &row.value1, &row.value2, &k[0], &k[1], &k[2], &k[3], &k[4], &k[5],
                      &k[6], &k[7], &k[8], &k[9], &k[10], &k[11], &k[12], &written.id, &row.mode, &written.status,
                      static_cast<nativeIoLength>(name.size()));
  return written;
}

inline int beginTransaction() {
  int status = -99;
  exports().beginTransaction(&status);
  return status;
}

inline int endTransaction() {
  int status = -99;
  exports().endTransaction(&status);
  return status;
}

// _UpdateData with the statement blank-padded to 256 characters, as the suites send it.
inline int updateData(const std::string& database, const std::string& statement) {
  const std::string name = padded(database), sql = padded(statement, 256);
  int status = -99;
  exports().updateData(name.data(), sql.data(), &status, static_cast<nativeIoLength>(name.size()),
                       static_cast<nativeIoLength>(sql.size()));
  return status;
}

// _SelectData: the status and the answer's 255 characters (empty after a failure).
struct Answer {
  int status = -99;
  std::string text;
};

inline Answer selectData(const std::string& database, const std::string& query) {
  const std::string name = padded(database);
  Answer answer;
  char* text = nullptr;
  exports().selectData(name.data(), query.data(), &text, &answer.status, static_cast<nativeIoLength>(name.size()),
                       static_cast<nativeIoLength>(query.size()));
  if (answer.status == 0 && text != nullptr) answer.text.assign(text, NATIVEIO_ANSWER_LENGTH);
  return answer;
}

// The answer without its blank padding.
inline std::string selected(const std::string& database, const std::string& query) {
  const Answer answer = selectData(database, query);
  EXPECT_EQ(answer.status, 0) << query << ": " << lastError();
  return answer.text.substr(0, answer.text.find_last_not_of(' ') + 1);
}

// Fields of a record fetched from the library, by the names of the record layouts.
inline std::int32_t integerAt(const void* record, int table, std::string_view field, int element = 0) {
  const nativeIo::Field* f = nativeIo::findField(*nativeIo::findLayout(table), field);
  std::int32_t value = 0;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + f->offset + element * f->width, 4);
  return value;
}

inline double realAt(const void* record, int table, std::string_view field, int element = 0) {
  double value = 0;
  const nativeIo::Field* f = nativeIo::findField(*nativeIo::findLayout(table), field);
  std::memcpy(&value, static_cast<const unsigned char*>(record) + f->offset + element * f->width, 8);
  return value;
}

inline std::string textAt(const void* record, int table, std::string_view field) {
  const nativeIo::Field* f = nativeIo::findField(*nativeIo::findLayout(table), field);
  const char* text = static_cast<const char*>(record) + f->offset;
  return std::string(text, ::strnlen(text, static_cast<std::size_t>(f->width)));
}

inline std::vector<double> reals(const void* record, std::size_t n) {
  std::vector<double> values(n);
  std::memcpy(values.data(), record, n * sizeof(double));
  return values;
}

// A copy of a record, handed back when the object goes.
class Record {
public:
  Record(int table, int index) { exports().getData(&table, &index, &data_, &status_); }
  ~Record() { exports().freeData(&data_); }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  int status() const { return status_; }
  const unsigned char* bytes() const { return static_cast<const unsigned char*>(data_); }

private:
  void* data_ = nullptr;
  int status_ = -99;
};

} // namespace nativeIoTests
