#!/usr/bin/env bash
# The documentation check (scripts/check-docs.py) must pass on the checkout as it is, and fail, naming
# the fault, on each way the README and docs/ can drift from it: a broken link or anchor, a file of
# docs/ the README does not link, a script, switch, preset, target, cache variable, ctest test or
# program argument that does not exist, a variable a script does not read, an unmarked block, a path
# in backticks that is gone, a docs/ file without its opening line, a folder of build/ that neither a
# preset nor a command before it makes; and, in a tree where only the
# verification program is built, a ctest test or a program of the tree that a command would start
# unbuilt (ctest's "Not Run"), unless a command before it in its block builds its target.
# The check runs on a copy of the checkout (the README and docs/ copied, the rest linked): once as
# it is, then with every fault of the table below put in, each by one sed expression.
#   check-docs-test.sh <checkout> <tree of the default preset>
set -uo pipefail
checkout="$(cd "$1" && pwd -P)"
tree="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/check-docs-test.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT

failures=0
copy() {  # a fresh copy in $work/copy
  rm -rf -- "$work/copy"
  mkdir -p "$work/copy"
  local entry
  for entry in "$checkout"/* "$checkout"/.ci; do
    case "$(basename "$entry")" in
      README.md|docs|build) ;;
      *) ln -s "$entry" "$work/copy/$(basename "$entry")" ;;
    esac
  done
  cp "$checkout/README.md" "$work/copy/README.md"
  cp -r "$checkout/docs" "$work/copy/docs"
}

# edit <name> <file of the copy> <sed expression> <text the check must print>: one fault put into
# the copy. The faults lie in different places, so that one run of the check must name each.
names=()
expected=()
edit() {
  local name="$1" file="$2" expression="$3"
  local before
  before="$(cat "$work/copy/$file")"
  sed -i -e "$expression" "$work/copy/$file"
  if [ "$(cat "$work/copy/$file")" = "$before" ]; then
    echo "FAIL $name: the edit changed nothing in $file (the case no longer fits the text)"
    failures=$((failures + 1))
    return
  fi
  names+=("$name")
  expected+=("$4")
}

# The checkout as it is passes.
copy
if output="$(python3 "$checkout/scripts/check-docs.py" --root "$work/copy" --build "$tree" 2>&1)" &&
   grep -qE ' [1-9][0-9]* of them run;' <<< "$output"; then
  echo "ok   the checkout as it is (and the commands that only print were run)"
else
  echo "FAIL the checkout as it is:"
  printf '%s\n' "$output" | sed 's/^/    /'
  failures=$((failures + 1))
fi

copy
edit "broken link" docs/testing.md 's/(limits\.md)/(limit.md)/' "the link limit.md leads to no file"
edit "broken link in the README" README.md 's|(docs/limits\.md)|(docs/limit.md)|' "the link docs/limit.md leads to no file"
edit "broken anchor of a link whose text wraps" docs/running.md '/^The program runs in a working folder laid out/,+1s|(#working-folders-and-the-test-set-checks)|(#working-folders-and-test-set-checks)|' "has no heading #working-folders-and-test-set-checks"
edit "broken anchor" README.md 's|running\.md#exit-statuses|running.md#exit-status|' "has no heading #exit-status"
edit "docs file not linked" README.md '/^- \[docs\/threads\.md\]/,+1d' "docs/threads.md: is not linked from README.md"
edit "missing script" docs/testing.md 's|^scripts/fuzz\.sh 3600$|scripts/fuzzing.sh 3600|' "scripts/fuzzing.sh: no such script in the checkout"
edit "missing script behind a wrapper" docs/testing.md 's|^bench/withBusyCores\.sh 8 bench/repeatTests\.sh 50$|bench/withBusyCores.sh 8 bench/repeatTest.sh 50|' "bench/repeatTest.sh: no such script"
edit "missing script behind env" docs/testing.md 's|^\(env LD_PRELOAD=[^ ]*\) scripts/random-kills\.sh|\1 scripts/random-kill.sh|' "scripts/random-kill.sh: no such script"
edit "preloaded library that is no target" docs/testing.md 's|libnoNameExchange\.so|libnoNameExchang.so|' "no target of the build is named noNameExchang"
edit "missing switch of a script" docs/testing.md 's|random-kills\.sh --set CORE|random-kills.sh --sets CORE|' "takes no switch --sets"
edit "variable a script does not read" docs/testing.md 's|^TRIALDECK_JOBS=2 scripts/test-all\.sh$|TRIALDECK_JOB=2 scripts/test-all.sh|' "does not read the variable TRIALDECK_JOB"
edit "missing configure preset" docs/testing.md 's|^cmake --preset tsan -D|cmake --preset thread -D|' "no configure preset \"thread\""
edit "missing test preset" docs/testing.md 's|^ctest --preset tsan$|ctest --preset thread|' "no test preset \"thread\""
edit "missing cache variable" docs/testing.md 's|-DTRIALDECK_WARNINGS_AS_ERRORS=ON && cmake|-DTRIALDECK_WARNINGS_AS_ERROR=ON \&\& cmake|' "no cache variable TRIALDECK_WARNINGS_AS_ERROR"
edit "missing target" docs/testing.md 's|--target platform_unittests|--target platforms_unittests|' "no target platforms_unittests"
edit "ctest test that does not exist" README.md 's|testset\\\.CORE\$|testset\\.CORES$|' "selects no test of the default tree"
edit "ctest label that does not exist" docs/testing.md 's|^ctest --preset default -L scripts$|ctest --preset default -L script-tests|' "selects no label"
edit "argument the program refuses" docs/running.md 's|\.\./\.\./bin/trialdeck CORE|../../bin/trialdeck CROE|' "takes no argument \"CROE\""
edit "benchmark that does not exist" docs/testing.md 's|^build/bench/run/bin/reportBenchmark |build/bench/run/bin/reportsBenchmark |' "reportsBenchmark: no target"
edit "switch no benchmark reads" docs/testing.md 's|--output_folder=/tmp/bench-output|--output_dir=/tmp/bench-output|' "no source of the benchmarks reads the switch --output_dir"
edit "command in running text" docs/testing.md 's|`ctest -R kills`|`ctest -R killing`|' "ctest -R 'killing' selects no test"
edit "unmarked block" README.md '0,/^```sh$/s//```/' "mark commands"
edit "unknown command" README.md 's|^rm -f build|remove -f build|' "does not know the command remove"
edit "path in backticks that is gone" docs/running.md 's|`scripts/prepare-workdir.sh`|`scripts/prepare-working-folder.sh`|' "names no file or folder"
edit "docs file without its opening line" docs/limits.md '3s/^What this file is for: /This file: /' "must open with its title"
edit "a folder of build/ that nothing makes" docs/testing.md '/^git clone -q \. build\/before /d' "build/before is no preset's tree"

output="$(python3 "$checkout/scripts/check-docs.py" --root "$work/copy" --build "$tree" 2>&1)"
status=$?
if [ $status -ne 1 ]; then
  echo "FAIL the check of the edited copy ended with status $status, not 1"
  failures=$((failures + 1))
fi
for i in "${!names[@]}"; do
  if grep -qF -- "${expected[$i]}" <<< "$output"; then
    echo "ok   ${names[$i]}"
  else
    echo "FAIL ${names[$i]}: the check did not say \"${expected[$i]}\""
    failures=$((failures + 1))
  fi
done

# A tree of the same tests in which no program is built but the verification program: the default
# tree's test files with the tree's paths turned to its own, its list of targets, and the program.
# The commands that build a test program before they run it pass there; the same commands without
# that build fail, naming the test or the program, as does a ctest test run without a build.
real_tree="$(cd "$tree" && pwd -P)"
unbuilt="$work/unbuilt"
while IFS= read -r testfile; do
  mkdir -p "$unbuilt/$(dirname "$testfile")"
  sed "s|$real_tree|$unbuilt|g" "$real_tree/$testfile" > "$unbuilt/$testfile"
done < <(cd "$real_tree" && find . -name CTestTestfile.cmake -not -path './testwork/*' -not -path './sets/*')
mkdir -p "$unbuilt/CMakeFiles" "$unbuilt/run/bin"
cp "$real_tree/CMakeFiles/TargetDirectories.txt" "$unbuilt/CMakeFiles/"
ln -s "$real_tree/run/bin/trialdeck" "$unbuilt/run/bin/trialdeck"
copy
unedited="$(python3 "$checkout/scripts/check-docs.py" --root "$work/copy" --build "$unbuilt" 2>&1)"
if grep -qF "the test unit.probabilistic cannot run: " <<< "$unedited" &&
   ! grep -qF "platform_unittests" <<< "$unedited"; then
  echo "ok   an unbuilt tree: a test run without a build named, a test program built before it is run not"
else
  echo "FAIL an unbuilt tree, as the docs are:"
  printf '%s\n' "$unedited" | sed 's/^/    /'
  failures=$((failures + 1))
fi
names=()
expected=()
edit "a ctest test run without the build of its program" docs/testing.md \
  's|^cmake --build --preset default --target platform_unittests \&\& ctest|ctest|' "the test unit.platform cannot run: "
edit "a program of the tree started without its build" docs/testing.md \
  '/^cmake --build --preset default --target platform_unittests$/d' "build/default/platform_unittests cannot be started: "
unbuilt_output="$(python3 "$checkout/scripts/check-docs.py" --root "$work/copy" --build "$unbuilt" 2>&1)"
for i in "${!names[@]}"; do
  if grep -qF -- "${expected[$i]}" <<< "$unbuilt_output"; then
    echo "ok   ${names[$i]}"
  else
    echo "FAIL ${names[$i]}: the check did not say \"${expected[$i]}\""
    printf '%s\n' "$unbuilt_output" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
done

# Without a tree, every command that needs one (the program's arguments among them) is named as not
# checked, and the check fails with status 1.
copy
untreed="$(python3 "$checkout/scripts/check-docs.py" --root "$work/copy" 2>&1)"
status=$?
if [ $status -eq 1 ] && grep -qF "build/default/run/bin/trialdeck needs a tree of the default preset" <<< "$untreed"; then
  echo "ok   without a tree"
else
  echo "FAIL without a tree (status $status):"
  tail -n 5 <<< "$untreed" | sed 's/^/    /'
  failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then
  printf '%s\n' "$output" | sed 's/^/    /'
  echo "check-docs-test: $failures case(s) failed"
  exit 1
fi
echo "check-docs-test: every case passed"
