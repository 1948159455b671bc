#!/usr/bin/env bash
# Builds and runs every test: the optimised build (the test-set checks and the scripts' tests of
# the verification program, the benchmarks, and the unit tests whose work the sanitizer build cuts),
# then every unit test and the test sets "CORE" and "QM" under the address and undefined-behaviour
# sanitizers, then the unit tests of the platform and of the
# probabilistic methods (the thread team and the methods' parallel loops) under the thread
# sanitizer, then a short fuzzing of the native input/output library (scripts/fuzz.sh, when clang
# is there). Every build treats warnings as errors. Every ctest test has a time limit (see
# cmake/Modules.cmake), so that a test that hangs fails in minutes.
# TRIALDECK_JOBS: the number of build and test jobs (default: the number of cores). Each step's
# wall and CPU time is printed after it, and all of them again at the end.
#
# A step that fails does not stop the script: the steps that do not need it still run, and the
# script ends with what failed (the steps and tests by name, or "test-all: nothing failed"), the
# ctest tests that did not run (skipped, such as the corpus of earlier inputs where it is absent,
# named on a line "test-all: skipped: ..."), and the count of checks that passed, were skipped and
# failed (each build, each ctest test and the fuzzing one check), and a status other than 0 when
# anything failed. A skipped test is no failure, and no pass either.
set -uo pipefail
root="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")/.." && pwd -P)"
cd "$root"
"$root/scripts/setup.sh" tests bench || { echo "test-all: failed: scripts/setup.sh tests bench"; echo "test-all: 0 passed, 0 skipped, 1 failed"; exit 1; }
jobs="${TRIALDECK_JOBS:-$(nproc)}"
logs="$root/build/test-all"
mkdir -p "$logs"

# What each step took: its wall time and the CPU time (user + system) of what it ran, from the
# shell's own account of its finished children; printed after the step and again at the end.
cpu_seconds() {  # sets cpu to the children's user + system time so far, in seconds
  times > "$logs/times.txt"   # in this shell: a subshell would count only its own children
  cpu=$(tail -n 1 "$logs/times.txt" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
}
cpu=0
cpu_seconds
step_wall=$SECONDS
step_cpu=$cpu
step_times=()
timed() {  # timed <step>: the time since the previous mark goes to <step>
  cpu_seconds
  step_times+=("$1: $((SECONDS - step_wall)) s, CPU $((cpu - step_cpu)) s")
  echo "test-all: ${step_times[-1]}"
  step_wall=$SECONDS
  step_cpu=$cpu
}

passed=0
skipped=0
failed=0
failures=()
skipped_tests=()
check() {  # check <name> <status>
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); failures+=("$1"); fi
}

# A ctest run: its output shown and kept (build/test-all/ctest-<name>.txt); each test counted, each
# failed one and each one that did not run named. ctest counts a skipped test (its SKIP_RETURN_CODE)
# among the tests it passed ("100% tests passed, 0 tests failed out of N"), and lists it, with a
# disabled one, under "The following tests did not run:"; here it counts as skipped, not passed.
# Whatever ctest_prefix holds runs ctest (for the thread sanitizer: setarch, below).
ctest_prefix=()
run_ctest() {  # run_ctest <preset>[:<name of its log>] [ctest arguments...]
  local preset="${1%%:*}" name="${1#*:}"; shift
  local log="$logs/ctest-$name.txt"
  "${ctest_prefix[@]}" ctest --preset "$preset" -j "$jobs" "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local summary
  summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
  if [ -z "$summary" ]; then
    check "ctest $preset (no summary; status $status)" 1
    return
  fi
  local failedTests total
  failedTests="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<< "$summary")"
  total="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<< "$summary")"
  local notRun inTotal=0 test why
  notRun="$(awk '/^The following tests did not run:/ { on = 1; next }
                 on && /^[[:space:]]+[0-9]+ - / { sub(/^[[:space:]]+[0-9]+ - /, ""); print; next }
                 { on = 0 }' "$log")"
  while read -r test why; do
    [ -n "$test" ] || continue
    skipped_tests+=("$test ($preset, ${why//[()]/})")
    skipped=$((skipped + 1))
    # A disabled test is not in ctest's count, a skipped one is.
    [ "$why" = "(Skipped)" ] && inTotal=$((inTotal + 1))
  done <<< "$notRun"
  passed=$((passed + total - failedTests - inTotal))
  failed=$((failed + failedTests))
  while IFS= read -r name; do failures+=("$name ($preset)"); done < <(
    sed -n '/^The following tests FAILED:/,$p' "$log" | sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+) .*/\1/p')
  if [ "$status" -ne 0 ] && [ "$failedTests" -eq 0 ]; then check "ctest $preset (status $status)" 1; fi
}

# Every build with line tables for its debug information only: the same code, in about two thirds
# of the compile time (configure a tree with -DTRIALDECK_LINE_TABLES_ONLY=OFF for all of it), and
# linked by lld (scripts/setup.sh tests installs it), which takes half the time of the default.
build() {  # build <preset> [-D<cache variable>=<value>...] [build arguments...]
  local preset="$1"; shift
  local options=()
  while [ $# -gt 0 ] && [[ "$1" == -D* ]]; do options+=("$1"); shift; done
  cmake --preset "$preset" -DTRIALDECK_WARNINGS_AS_ERRORS=ON -DTRIALDECK_LINE_TABLES_ONLY=ON -DTRIALDECK_LINKER=lld \
      "${options[@]}" &&
    cmake --build --preset "$preset" -j "$jobs" "$@"
}

# The default tree builds the benchmarks too (bench/): they are the bench preset's programs, whose
# flags are the default tree's, so that the kernel is not compiled a second time for them; ctest
# runs each once briefly (the tests bench.*, label "bench"), so that none breaks unseen. The bench
# preset's own configuration is checked as well.
# Every unit test runs in the sanitizer tree below. The optimised tree runs the program's checks
# (test sets, scripts, benchmarks) and, of the unit tests, only the programs whose work the
# sanitizers' tree cuts to keep its run short: the probabilistic methods' (every drawable number of
# the lattice map, the wide samples of beta from q, FORM run to the bound on a method's work) and
# the native library's (200 kills of a writer, 40 there); the other unit-test programs are not built
# in it.
optimised_units="probabilistic nativeIo"
build default -DTRIALDECK_BENCHMARKS=ON -DTRIALDECK_UNIT_TESTS_IN_ALL=OFF \
  --target all $(printf '%s_unittests ' $optimised_units)
status=$?
check "default build" $status
timed "default build"
if [ $status -eq 0 ]; then
  run_ctest default -LE '^unit$'
  run_ctest default:default-units -R "^unit\.($(tr ' ' '|' <<< "$optimised_units"))\$"
fi
timed "default tests"
cmake --preset bench -DTRIALDECK_WARNINGS_AS_ERRORS=ON -DTRIALDECK_LINE_TABLES_ONLY=ON >/dev/null
check "bench configuration" $?
timed "bench configuration"

# The sanitizer build (clang's, see the preset): the unit tests and the program, for its unit tests
# and the sets "CORE" and "QM" (the test preset chooses them).
build sanitize --target unit_tests trialdeck
status=$?
check "sanitize build" $status
timed "sanitize build"
[ $status -eq 0 ] && run_ctest sanitize
timed "sanitize tests"

# The thread sanitizer build: the unit tests of the platform and of the probabilistic methods
# (the build preset chooses them). Its run time needs a memory layout that some kernels' address
# randomisation breaks ("unexpected memory mapping"): where a test program cannot start, the tests
# run with the randomisation off (setarch -R), when the machine allows that.
build tsan
status=$?
check "tsan build" $status
timed "tsan build"
if [ $status -eq 0 ]; then
  if ! "$root/build/tsan/platform_unittests" --gtest_list_tests >/dev/null 2>&1 \
      && setarch "$(uname -m)" -R true 2>/dev/null; then
    echo "test-all: the thread sanitizer's programs run with address randomisation off (setarch -R)"
    ctest_prefix=(setarch "$(uname -m)" -R)
  fi
  run_ctest tsan
  ctest_prefix=()
fi
timed "tsan tests"

FUZZ_JOBS="$jobs" TRIALDECK_WARNINGS_AS_ERRORS=ON "$root/scripts/fuzz.sh" 20
check "fuzzing" $?
timed "fuzzing"
printf 'test-all: %s\n' "${step_times[@]}"

if [ $failed -eq 0 ]; then
  echo "test-all: nothing failed"
else
  echo "test-all: failed: $(printf '%s, ' "${failures[@]}" | sed 's/, $//')"
fi
if [ $skipped -gt 0 ]; then echo "test-all: skipped: $(printf '%s, ' "${skipped_tests[@]}" | sed 's/, $//')"; fi
echo "test-all: $passed passed, $skipped skipped, $failed failed"
[ $failed -eq 0 ]
