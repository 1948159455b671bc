#!/usr/bin/env bash
# scripts/test-all.sh counts a ctest test that did not run (skipped by its SKIP_RETURN_CODE, as the
# corpus of earlier inputs is where it is absent) as skipped, neither passed nor failed, and names
# it; a failed test is named and fails the script. It runs in a copy of the script with stand-ins
# for the set-up, the fuzzing and cmake, and a ctest that runs the real ctest on small projects of
# its own, so that what is counted is ctest's own output.
#   test-all-test.sh <repository>
set -uo pipefail
repository="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Three small ctest projects: "passing" (one test that passes), "skipping" (one that passes and the
# corpus test, skipped as it is where the corpus is absent) and "failing" (those and one that fails).
ctest_program="$(command -v ctest)"
for project in passing skipping failing; do
  mkdir -p "$tmp/$project"
  {
    echo 'cmake_minimum_required(VERSION 3.20)'
    echo 'project(counted NONE)'
    echo 'enable_testing()'
    echo 'add_test(NAME scripts.passes COMMAND true)'
    if [ "$project" != passing ]; then
      echo 'add_test(NAME cases.earlierInputs COMMAND sh -c "echo the corpus is absent; exit 77")'
      echo 'set_tests_properties(cases.earlierInputs PROPERTIES SKIP_RETURN_CODE 77)'
    fi
    if [ "$project" = failing ]; then echo 'add_test(NAME unit.fails COMMAND false)'; fi
  } > "$tmp/$project/CMakeLists.txt"
  cmake -S "$tmp/$project" -B "$tmp/$project/build" > /dev/null || { echo "FAILED: cannot configure $project"; exit 1; }
done

root="$tmp/root"
mkdir -p "$root/scripts" "$tmp/tools"
cp "$repository/scripts/test-all.sh" "$root/scripts/"
printf '#!/usr/bin/env bash\nexit 0\n' > "$root/scripts/setup.sh"
printf '#!/usr/bin/env bash\nexit 0\n' > "$root/scripts/fuzz.sh"
chmod +x "$root/scripts/setup.sh" "$root/scripts/fuzz.sh"
printf '#!/usr/bin/env bash\nexit 0\n' > "$tmp/tools/cmake"
# ctest: the default tree's run of every test but the unit tests runs the project of COUNTED_PROJECT,
# every other run the passing one.
cat > "$tmp/tools/ctest" <<STANDIN
#!/usr/bin/env bash
project=passing
if [[ " \$* " == *" --preset default "* && " \$* " == *" -LE "* ]]; then project="\$COUNTED_PROJECT"; fi
exec "$ctest_program" --test-dir "$tmp/\$project/build"
STANDIN
chmod +x "$tmp/tools/cmake" "$tmp/tools/ctest"

# <project> <expected status> <lines the end of the output must hold, in order>
# The checks that count besides the default run's tests: the three other ctest runs (one test each),
# the default, sanitizer and thread-sanitizer builds, the bench configuration and the fuzzing.
while IFS='|' read -r project wanted_status wanted; do
  output="$(env PATH="$tmp/tools:$PATH" COUNTED_PROJECT="$project" TRIALDECK_JOBS=1 bash "$root/scripts/test-all.sh" 2>&1)"
  status=$?
  wanted="$(printf '%b' "$wanted")"
  if [ $status -ne "$wanted_status" ] || [ "$(tail -n "$(wc -l <<< "$wanted")" <<< "$output")" != "$wanted" ]; then
    fail "$project (status $status, expected $wanted_status and the last lines:"
    echo "$wanted" | sed 's/^/      /'
    echo "    ):"
    tail -n 5 <<< "$output" | sed 's/^/    /'
  else
    echo "ok: $project: $(tail -n 1 <<< "$output")"
  fi
done <<'CASES'
passing|0|test-all: nothing failed\ntest-all: 9 passed, 0 skipped, 0 failed
skipping|0|test-all: nothing failed\ntest-all: skipped: cases.earlierInputs (default, Skipped)\ntest-all: 9 passed, 1 skipped, 0 failed
failing|1|test-all: failed: unit.fails (default)\ntest-all: skipped: cases.earlierInputs (default, Skipped)\ntest-all: 9 passed, 1 skipped, 1 failed
CASES

if [ $failures -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
