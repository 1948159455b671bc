// The schema scripts; see schemaScripts.h. The script texts come from the generated source.

#include "native/io/database/schemaScripts.h"

namespace nativeIo {

std::string_view schemaScript(DatabaseKind kind) {
  switch (kind) {
    case DatabaseKind::project: return projectSchemaScript;
    case DatabaseKind::configuration: return configSchemaScript;
    case DatabaseKind::hydraulic: return hydraulicSchemaScript;
  }
  return {};
}

std::string_view kindName(DatabaseKind kind) {
  switch (kind) {
    case DatabaseKind::project: return "project";
    case DatabaseKind::configuration: return "configuration";
    case DatabaseKind::hydraulic: return "hydraulic";
  }
  return {};
}

} // namespace nativeIo
