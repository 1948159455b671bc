/*
 * Gives a record its own default variable and points to it.
 */
#include "io/variableRecords.h"

namespace io {

io::variable& ownVariable(io::variableData& data) {
  data.ownedVariable = std::make_shared<io::variable>();
  data.variable = data.ownedVariable.get();
  return *data.ownedVariable;
}

} // namespace io
