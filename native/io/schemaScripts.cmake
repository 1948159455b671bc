# Writes `output`: the schema scripts of native/io/schema/*.sql as the C++ strings that
# native/io/database/schemaScripts.h declares. Used by native/io/CMakeLists.txt and by the fuzzer's
# own build (native/io/fuzz).
function(nativeio_schema_source output)
  set(schema_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/schema")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${schema_dir}/project.sql" "${schema_dir}/config.sql" "${schema_dir}/hydraulic.sql")
  set(text "// Generated from native/io/schema/*.sql by native/io/schemaScripts.cmake; do not edit.\n")
  string(APPEND text "#include \"native/io/database/schemaScripts.h\"\n\nnamespace nativeIo {\n")
  foreach(kind project config hydraulic)
    file(READ "${schema_dir}/${kind}.sql" script)
    string(FIND "${script}" ")schema\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "schema/${kind}.sql holds the text )schema\"")
    endif()
    string(APPEND text "const char* const ${kind}SchemaScript = R\"schema(${script})schema\";\n")
  endforeach()
  string(APPEND text "} // namespace nativeIo\n")
  file(CONFIGURE OUTPUT "${output}" CONTENT "${text}" @ONLY)
endfunction()
