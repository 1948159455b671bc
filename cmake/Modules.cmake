# One static library per layout folder.
#
# Sources are collected from the folder itself (*.cpp), so that a module is added by adding its
# two files; unit tests live in the folder's tests/ subfolder and form one GoogleTest executable
# per folder, registered with ctest as "unit.<name>" (trialdeck_add_test below).
#
# Folders may depend on one another in both directions (the kernel's modules are layered per
# module, not per folder); CMake repeats static libraries on the link line for such cycles.

# Every test of ctest runs in a working folder of its own, build/<preset>/testwork/<test name>/,
# with the system's temporary folder (TMPDIR) in its tmp/: no two test programs share a file,
# whatever ctest -j runs at the same time, and the files a test leaves stay beside its name.
#   trialdeck_add_test(<name> COMMAND <command> [args...] [LABELS <label>...] [TIMEOUT <seconds>]
#                      [ENVIRONMENT <VAR=value>...] [PROPERTIES <property> <value>...])
#
# Every test has a time limit, so that a test that hangs fails in minutes (ctest's own default is
# 1 500 s): TIMEOUT seconds in the optimised build, or TRIALDECK_TEST_TIMEOUT for a test that gives
# none. The limits leave a wide margin over the times measured on a busy 8-core machine, for a
# 2-core one, where a test may get one core of the two for its threads. The sanitizer builds run
# slower: their limits are TRIALDECK_TEST_TIMEOUT_FACTOR times as long.
set(TRIALDECK_TEST_TIMEOUT 300 CACHE STRING "Time limit in seconds of a ctest test that sets none")
if(TRIALDECK_SANITIZE OR TRIALDECK_SANITIZE_THREAD)
  set(trialdeck_timeout_factor_default 4)
else()
  set(trialdeck_timeout_factor_default 1)
endif()
set(TRIALDECK_TEST_TIMEOUT_FACTOR ${trialdeck_timeout_factor_default} CACHE STRING
  "What the time limits of the ctest tests are multiplied by (the sanitizer builds run slower)")

# Under the thread sanitizer a report fails the test at once. Its run time would also end a forked
# child of a threaded process that starts threads, as its own state may have been held by another
# thread at the fork; the thread team's test of a fork's child does just that, and the run time
# takes its own locks around a fork (die_after_fork=0 lets the child go on).
set(trialdeck_tsan_options "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 die_after_fork=0")
# The address sanitizer keeps freed memory from reuse (its quarantine) to find a use after free; at
# its 256 MB some test programs took a fifth longer than at 64 MB, touching fresh pages long after
# their memory had settled. 64 MB still finds a use unless as much was freed in between.
# A test that sets ASAN_OPTIONS itself adds to these.
set(trialdeck_asan_options "quarantine_size_mb=64")

function(trialdeck_test_folder variable name)
  set(${variable} "${CMAKE_BINARY_DIR}/testwork/${name}" PARENT_SCOPE)
endfunction()

function(trialdeck_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;LABELS;ENVIRONMENT;PROPERTIES" ${ARGN})
  trialdeck_test_folder(folder ${name})
  file(MAKE_DIRECTORY "${folder}/tmp")
  add_test(NAME ${name} COMMAND ${ARG_COMMAND} WORKING_DIRECTORY "${folder}")
  set(environment "TMPDIR=${folder}/tmp" ${ARG_ENVIRONMENT})
  if(TRIALDECK_SANITIZE_THREAD)
    list(APPEND environment "${trialdeck_tsan_options}")
  endif()
  if(TRIALDECK_SANITIZE)
    list(APPEND environment "ASAN_OPTIONS=${trialdeck_asan_options}")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${TRIALDECK_TEST_TIMEOUT})
  endif()
  math(EXPR timeout "${ARG_TIMEOUT} * ${TRIALDECK_TEST_TIMEOUT_FACTOR}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${timeout} ${ARG_PROPERTIES})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# The time limit of a test registered already (a unit-test program's, which its module registers):
# `seconds` in the optimised build, times TRIALDECK_TEST_TIMEOUT_FACTOR, as trialdeck_add_test sets it.
# Called in the folder that registered the test; nothing where the tree has no such test.
function(trialdeck_test_timeout name seconds)
  if(TEST ${name})
    math(EXPR timeout "${seconds} * ${TRIALDECK_TEST_TIMEOUT_FACTOR}")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
  endif()
endfunction()

# Every unit-test program is a unity build: its test files are compiled a few at a time as one
# translation unit, so that GoogleTest's headers and the standard ones, which took about half of a
# test file's compile time, are parsed once a batch and GoogleTest's templates compiled once. A test
# file whose helpers in the unnamed namespace share a name with another's of its folder is compiled
# alone: name it in the module's ALONE list (trialdeck_module), or set its source property
# SKIP_UNITY_BUILD_INCLUSION where the program is made. (A precompiled GoogleTest header was tried
# first: GCC 12 then reports its warnings from inside the standard headers of a test file's inlined
# code, which it keeps quiet otherwise.) Which files meet in a batch moves as files are added, so a
# folder's test files should build as one batch too: configure a tree with
# -DTRIALDECK_UNIT_TEST_BATCH=0 to try that.
# The kernel's libraries (the modules marked UNITY) are unity builds too, 8 sources a batch; a
# source whose names in the unnamed namespace meet another's of its folder (a module's state(), its
# own notANumber) is compiled alone, named in the ALONE list. So are the verification program's
# libraries (framework, testSupport and the suites'; TRIALDECK_VERIFICATION_BATCH sources a unit):
# every name in a suite file's unnamed namespace is its own in the folder (its state, margins and
# helpers named after its suite: a batch shares one unnamed namespace, where two helpers of one name
# would silently overload each other), what several suite files share is declared once in a header
# of the folder, and no suite file opens a namespace with a using-directive, which would reach the
# files after it in its batch.
set(TRIALDECK_UNIT_TEST_BATCH 8 CACHE STRING "Test files compiled together in one unit of a unit-test program")
set(TRIALDECK_LIBRARY_BATCH 8 CACHE STRING "Sources compiled together in one unit of a kernel module's library")
# The verification program's libraries are compiled whole, each as one unit (0): measured on a busy
# machine, the eight took about 70 CPU s so, against about 87 in units of 16, 98 in units of 8 and
# some 300 file by file.
set(TRIALDECK_VERIFICATION_BATCH 0 CACHE STRING
  "Sources compiled together in one unit of a verification library (0: the whole library)")
function(trialdeck_unity_library target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TRIALDECK_LIBRARY_BATCH})
endfunction()
# The unit-test programs' own files are compiled unoptimised: what they test, the libraries, keeps
# its tree's optimisation, while a test file's code (GoogleTest's assertions, fixtures, expected
# values) runs briefly and took a half of the default tree's compile time at -O2, and at -O1 with the
# sanitizers, which instrument every check of it, two thirds of the sanitizer tree's. The arithmetic
# is the same at every level (SSE2, -ffp-contract=off), so expected values do not move.
set(TRIALDECK_UNIT_TEST_OPTIMISATION "-O0" CACHE STRING
  "The optimisation of the unit-test programs' own files (empty: the tree's own)")
# A tree whose unit tests run in another tree builds its unit-test programs only when they are named
# (or through the target unit_tests): scripts/test-all.sh runs every unit test in the sanitizer tree,
# and in the optimised tree only those whose work the sanitizers' tree cuts.
option(TRIALDECK_UNIT_TESTS_IN_ALL "Build the unit-test programs with the tree's other targets" ON)
function(trialdeck_unit_test_target target)
  if(NOT TRIALDECK_UNIT_TESTS_IN_ALL)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()
function(trialdeck_unit_test_program target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TRIALDECK_UNIT_TEST_BATCH})
  if(TRIALDECK_UNIT_TEST_OPTIMISATION)
    target_compile_options(${target} PRIVATE ${TRIALDECK_UNIT_TEST_OPTIMISATION})
  endif()
  trialdeck_unit_test_target(${target})
endfunction()

#   trialdeck_module(<name> <folder> [UNITY] [DEPENDS <module>...] [LIBS <library>...]
#                    [NEEDS <target>...] [ALONE <file>...])
# NEEDS: what the module's tests load or read from the program folder (default: all of it,
# trialdeck_native). UNITY: the library is a unity build. ALONE: sources (<file>.cpp) and test
# files (tests/<file>.cpp) compiled on their own, not in a batch.
function(trialdeck_module name dir)
  cmake_parse_arguments(ARG "UNITY" "" "DEPENDS;LIBS;NEEDS;ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC trialdeck_options ${ARG_DEPENDS} ${ARG_LIBS})
    if(ARG_UNITY)
      trialdeck_unity_library(${name})
    endif()
  else()
    # Nothing built in this folder yet: an interface library keeps the dependency graph whole.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE trialdeck_options ${ARG_DEPENDS} ${ARG_LIBS})
  endif()

  foreach(file ${ARG_ALONE})
    set_source_files_properties("${dir}/${file}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()

  file(GLOB test_sources CONFIGURE_DEPENDS "${dir}/tests/*.cpp")
  if(test_sources AND TRIALDECK_UNIT_TESTS)
    add_executable(${name}_unittests ${test_sources})
    target_link_libraries(${name}_unittests PRIVATE ${name} GTest::gmock GTest::gtest_main)
    trialdeck_unit_test_program(${name}_unittests)
    target_compile_definitions(${name}_unittests PRIVATE
      TRIALDECK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      TRIALDECK_BINARY_DIR="${CMAKE_BINARY_DIR}"
      TRIALDECK_BIN_DIR="${TRIALDECK_BIN_DIR}")
    trialdeck_add_test(unit.${name} COMMAND ${name}_unittests LABELS unit)
    # What its tests load or read from the program folder: all of it unless the module says what
    # (a tree that builds only some test programs, such as the thread sanitizer's, builds no more).
    if(ARG_NEEDS)
      add_dependencies(${name}_unittests ${ARG_NEEDS})
    else()
      add_dependencies(${name}_unittests trialdeck_native)
    endif()
    add_dependencies(unit_tests ${name}_unittests)
  endif()
endfunction()

# A stand-in of an outside library: a shared library under native/<dir>, placed in the program
# folder under the file name the loader maps the library's own name to. It is never linked into
# the program; the program loads it at run time as it would load the real one.
function(trialdeck_native_library name dir file_stem)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_library(${name} SHARED ${sources})
  target_link_libraries(${name} PRIVATE trialdeck_options ${ARGN})
  # Only the functions the library calls: the platform library is compiled a function a section
  # (CMakeLists.txt), so that a stand-in loaded at run time carries, relocates and binds no more
  # of it than it uses, whichever of its units the used functions lie in.
  target_link_options(${name} PRIVATE "LINKER:--gc-sections")
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME "${file_stem}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${TRIALDECK_BIN_DIR}"
    CXX_VISIBILITY_PRESET hidden)
  add_dependencies(trialdeck_native ${name})
  file(GLOB test_sources CONFIGURE_DEPENDS "${dir}/tests/*.cpp")
  if(test_sources AND TRIALDECK_UNIT_TESTS)
    add_executable(${name}_unittests ${test_sources})
    target_link_libraries(${name}_unittests PRIVATE platform GTest::gmock GTest::gtest_main)
    trialdeck_unit_test_program(${name}_unittests)
    target_compile_definitions(${name}_unittests PRIVATE TRIALDECK_BIN_DIR="${TRIALDECK_BIN_DIR}")
    add_dependencies(${name}_unittests ${name})
    add_dependencies(unit_tests ${name}_unittests)
    trialdeck_add_test(unit.${name} COMMAND ${name}_unittests LABELS unit)
  endif()
endfunction()
