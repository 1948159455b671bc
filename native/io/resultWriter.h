#pragma once
// Writing one row of a result table (_WriteData). What each table id and mode does and which key
// carries which value is described in nativeIoLibrary.h; the tables are those of the schema
// scripts (BetaResults, StabilityResults, DesignValues, ClosingCriterions, ...).

#include "native/io/fileAccess.h"
#include "native/io/outcome.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace nativeIo {

// One call of _WriteData.
struct WriteRequest {
  DatabaseFile file;
  std::int32_t table = 0;
  double value1 = 0.0;
  double value2 = 0.0;
  std::array<std::int32_t, 13> keys{};  // k1 .. k13 at 0 .. 12
  std::int32_t mode = NATIVEIO_WRITE_INSERT;

  std::int32_t key(int k) const { return keys[static_cast<std::size_t>(k - 1)]; }
};

// What the first write of a closing criterion (mode replace) leaves for its second write, which
// carries the criterion value but neither the calculation scheme nor the criterion's code: by
// (file, criterion id, location number).
struct PendingCriterion {
  std::int32_t calculationScheme = 0;
  std::int32_t criterionCode = 0;
};
using PendingCriteria = std::map<std::tuple<std::string, std::int32_t, std::int32_t>, PendingCriterion>;

// Writes the row; `newId` is the id of the row written (0 when none is).
Outcome writeResult(WriteSession& session, PendingCriteria& pending, const WriteRequest& request,
                    std::int32_t& newId);

} // namespace nativeIo
