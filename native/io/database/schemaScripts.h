#pragma once
// The schema scripts of the three database files (native/io/schema/*.sql), compiled into the
// libraries that build or read the files, and the kind and version that each file's SchemaInfo
// row names.

#include <string_view>

namespace nativeIo {

enum class DatabaseKind { project, configuration, hydraulic };

// The version of the schema scripts; a file of another version is refused.
constexpr int schemaVersion = 1;

// The SQL script that creates an empty file of that kind, its SchemaInfo row included.
std::string_view schemaScript(DatabaseKind kind);

// The kind as SchemaInfo names it: "project", "configuration" or "hydraulic".
std::string_view kindName(DatabaseKind kind);

// The scripts themselves (generated from the .sql files at configure time).
extern const char* const projectSchemaScript;
extern const char* const configSchemaScript;
extern const char* const hydraulicSchemaScript;

} // namespace nativeIo
