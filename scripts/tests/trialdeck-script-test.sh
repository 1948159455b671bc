#!/usr/bin/env bash
# scripts/trialdeck.sh for a newcomer: it builds the program alone with the number of jobs of
# TRIALDECK_JOBS (the number of cores by default), keeps the program's console in console.txt
# beside the report and says where both are (the report only when there is one), and ends with a
# plain summary: status 0 with the reason of each failure when every failure is an expected one,
# status 1 naming the unexpected ones, checked against the list of the set the program runs (a set
# name with blanks after it included). Before it builds or touches the working folder it refuses a
# path switch, since it owns the working folder, and every argument the program would refuse.
# Ctrl-C or Ctrl-\ at a terminal, SIGTERM or the terminal closed stops the program and the script
# within two seconds with status 130, 131, 143 or 129, saying how to go on; started again with the
# same arguments it goes on, and the interrupted test runs again and passes. It runs in a copy of the repository's scripts with a
# stand-in for cmake, which "builds" a stand-in program that prints a given console, or one that
# runs the runner's crash-test program. Every ending of the program gives the script's status as the
# README's table says (a lost output or console, a run without its summary or with another status:
# "Result: FAILED", status 1; 4, 5 and 7 as the program), judged by the console the program wrote
# whatever lies under the name console.txt afterwards; a set-up or a build that fails ends it with
# status 1, Ctrl-C during the set-up with 130 and a word, a program running in the working folder
# with 4; started through a link to the checkout or to the script, it builds in the checkout's
# physical path; a user's file renamed to console.txt after a stop is refused before the run, a copy of
# the interrupted run's console taken up, and a snapshot of the working folder by hard links (cp -al)
# goes on. A console that lost lines while the run went on (emptied, cut) is never OK, nor is a listed
# test that crashed; a signal while the summary of a complete run is made lets it be made whole; a power
# cut right after the working folder is laid out leaves what the clean run reads. And the program's own
# outputs in a checkout are ignored by git.
# Its version comes at once, before the set-up and the build, and is the program's own.
#   trialdeck-script-test.sh <repository> <crash-test program> [<the verification program>]
set -uo pipefail
repository="$1"
crash_child="$2"
program="${3:-}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

root="$tmp/root"
mkdir -p "$root/scripts" "$root/run/work" "$root/verification/expected-failures" "$tmp/tools"
cp "$repository"/scripts/*.sh "$repository"/scripts/*.pl "$repository/CMakeLists.txt" "$root/scripts/"
mv "$root/scripts/CMakeLists.txt" "$root/"
: > "$root/CMakePresets.json"
printf '#!/usr/bin/env bash\necho set-up >> "%s/setup.log" || true\n' "$tmp" > "$root/scripts/setup.sh"
printf 'test: Reads a table\nwhy: its data are not here\n' > "$root/verification/expected-failures/CORE.txt"
: > "$root/verification/expected-failures/QM.txt"
# cmake: notes its arguments; a build puts the stand-in program in the program folder: one that
# prints the given console (and writes a report unless STANDIN_REPORT is 0), or, with STANDIN_CHILD
# set, the crash-test program with that way (writing its run-control file, as the program does).
cat > "$tmp/tools/cmake" <<STANDIN
#!/usr/bin/env bash
echo "\$*" >> "$tmp/cmake.log"
echo "\$PWD" >> "$tmp/cmake-folders.log"
# As cmake does, the presets are read from the folder it runs in.
if [[ " \$* " == *" --preset "* ]] && [ ! -f CMakePresets.json ]; then
  echo "CMake Error: Could not read presets from \$PWD" >&2
  exit 1
fi
if [ "\$1" = --build ] && [ -n "\${STANDIN_BUILD_FAILS:-}" ]; then
  echo "make: *** [all] Error \$STANDIN_BUILD_FAILS" >&2
  exit "\$STANDIN_BUILD_FAILS"
fi
if [ "\$1" = --build ] && [ -n "\${STANDIN_BUILD_SECONDS:-}" ]; then
  # A long build: two "compilers" of its own, whose process ids it notes, and waits for.
  echo "building"
  sleep "\$STANDIN_BUILD_SECONDS" & echo \$! >> "$tmp/compilers"
  sleep "\$STANDIN_BUILD_SECONDS" & echo \$! >> "$tmp/compilers"
  wait
  exit 0
fi
if [ "\$1" = --build ] && [ -n "\${STANDIN_KEEP_PROGRAM:-}" ] && [ -s "$root/build/default/run/bin/trialdeck" ]; then
  exit 0  # the program built before is kept
fi
if [ "\$1" = --build ]; then
  mkdir -p "$root/build/default/run/bin"
  if [ -n "\${STANDIN_PROGRAM:-}" ]; then
    cp "\$STANDIN_PROGRAM" "$root/build/default/run/bin/trialdeck"
  elif [ -n "\${STANDIN_CHILD:-}" ]; then
    printf '#!/usr/bin/env bash\nexec "$crash_child" %s prepare "\$@"\n' "\$STANDIN_CHILD" \
      > "$root/build/default/run/bin/trialdeck"
  elif [ "\${STANDIN_REPORT:-1}" = 0 ]; then
    printf '#!/usr/bin/env bash\necho "some lines, no summary"\nexit 1\n' > "$root/build/default/run/bin/trialdeck"
  else
    printf '#!/usr/bin/env bash\ncat "$tmp/console"\necho "<html>" > trialdeck.html\nexit 1\n' \
      > "$root/build/default/run/bin/trialdeck"
  fi
  chmod +x "$root/build/default/run/bin/trialdeck"
fi
STANDIN
chmod +x "$tmp/tools/cmake"
{
  echo "##teamcity[testStarted name='Reads a table']"
  echo "##teamcity[testFailed name='Reads a table' message='value' details='Integer values are not the same']"
  echo "##teamcity[testFinished name='Reads a table']"
  printf 'Number of tests run:%29s\nNumber of tests ignored:%25s\nNumber of tests failed:%26s\n' 1 0 1
  printf 'Number of failed assertions:%21s\nNumber of runs needed to complete the tests:%5s\n' 1 1
} > "$tmp/console"

work="$root/build/default/sets/manual/run/work"
# <what> <expected status> <text the output must hold> <environment and arguments...>; what it said is
# left in $said.
expect() {
  local what="$1" wanted_status="$2" wanted="$3" output status
  shift 3
  : > "$tmp/cmake.log"
  output="$(env PATH="$tmp/tools:$PATH" "$@" 2>&1)"
  status=$?
  said="$output"
  if [ $status -ne "$wanted_status" ] || [[ "$output" != *"$wanted"* ]]; then
    fail "$what (status $status, expected $wanted_status with \"$wanted\"):"
    echo "$output" | sed 's/^/    /'
  else
    echo "ok: $what"
  fi
}

expect "every failure expected, with its reason" 0 \
  "  every failure is an expected one here (listed in verification/expected-failures/CORE.txt):
    - Reads a table
      why: its data are not here
Result: OK" TRIALDECK_JOBS=2 bash "$root/scripts/trialdeck.sh" core 2
grep -q -- "--build --preset default -j 2 --target trialdeck" "$tmp/cmake.log" ||
  fail "TRIALDECK_JOBS=2 did not reach the build, or it built more than the program"
[ "$(cat "$work/console.txt" 2>/dev/null)" = "$(cat "$tmp/console")" ] || fail "console.txt is not the program's console"
[ -f "$work/trialdeck.html" ] || fail "no report beside console.txt"
expect "where the console and the report are" 0 "Console:     $work/console.txt
HTML report: $work/trialdeck.html" env -u TRIALDECK_JOBS bash "$root/scripts/trialdeck.sh" CORE
grep -q -- "--build --preset default -j $(nproc)" "$tmp/cmake.log" || fail "the build did not use every core by default"
# Started from another folder than the checkout's root, it builds and runs all the same.
expect "started from another folder" 0 "Summary of test set CORE" env -C "$tmp" bash "$root/scripts/trialdeck.sh" core
# The program takes "core " for CORE: so does the script's summary.
expect "a set name with blanks after it" 0 "Summary of test set CORE" bash "$root/scripts/trialdeck.sh" "core  " 2
# ... and " core" for nothing: the script refuses it before it builds, as the program would.
expect "a set name with blanks before it" 2 "Argument \" core\" is neither a test set" bash "$root/scripts/trialdeck.sh" " core"
for switch in /p " -p" -path /path; do
  expect "the path switch \"$switch\" refused" 2 "the switch ${switch# } is not taken here" \
    bash "$root/scripts/trialdeck.sh" CORE "$switch" "$tmp/mine"
  [ -s "$tmp/cmake.log" ] && fail "the script built before it refused \"$switch\""
done
[ -e "$tmp/mine" ] && fail "the folder of the path switch was made"
expect "its own help, without a build" 0 "scripts/trialdeck.sh [TESTSET] [RUNLEVEL]" bash "$root/scripts/trialdeck.sh" core -h
[ -s "$tmp/cmake.log" ] && fail "the script built for its help"
# The version: the program's own, before the set-up and the build.
if [ -n "$program" ]; then
  version="$("$program" --version)"
  : > "$tmp/setup.log"
  for arguments in "--version" "core --version -h"; do
    # shellcheck disable=SC2086
    expect "the version ($arguments), without a set-up or a build" 0 "$version" bash "$root/scripts/trialdeck.sh" $arguments
    [ "$said" = "$version" ] || fail "the script's version ($arguments) is \"$said\", the program's \"$version\""
    [ -s "$tmp/cmake.log" ] && fail "the script built for the version ($arguments)"
    [ -s "$tmp/setup.log" ] && fail "the script ran the set-up for the version ($arguments)"
  done
fi
expect "an unexpected failure" 1 "  UNEXPECTED FAILURE: Reads a table
Result: FAILED" bash "$root/scripts/trialdeck.sh"

# Arguments the program would refuse are refused before anything is built or touched: the console
# and the report of the run before stay, and no working folder is made anew.
before="$(ls -A "$work"; cat "$work/console.txt" "$work/trialdeck.html")"
long="$(printf 'x%.0s' $(seq 129))"
while IFS='|' read -r arguments message; do
  # shellcheck disable=SC2086
  expect "\"$arguments\" refused before a build" 2 "$message
usage: scripts/trialdeck.sh [ALL | QM | CORE | PROB | PROBABILISTIC] [run level] [/s]" \
    bash "$root/scripts/trialdeck.sh" $arguments
  [ -s "$tmp/cmake.log" ] && fail "the script built before it refused \"$arguments\""
done <<REFUSED
-P|scripts/trialdeck.sh: Argument "-P" is neither a test set, a run level nor a switch
CROE|scripts/trialdeck.sh: Argument "CROE" is neither a test set, a run level nor a switch
core 2 x7|scripts/trialdeck.sh: Argument "x7" is neither a test set, a run level nor a switch
/S|scripts/trialdeck.sh: Argument "/S" is neither a test set, a run level nor a switch
2147483648|scripts/trialdeck.sh: Argument "2147483648" is neither a test set, a run level nor a switch
core $long|scripts/trialdeck.sh: Argument 2 is longer than 128 characters
REFUSED
[ "$(ls -A "$work"; cat "$work/console.txt" "$work/trialdeck.html")" = "$before" ] ||
  fail "a refused argument touched the working folder"
# What the program takes, the script takes: levels as the program reads them, the silent switches.
expect "levels and switches the program takes" 0 "Summary of test set CORE" \
  bash "$root/scripts/trialdeck.sh" core " 4" -s /silent "1,2" -2147483648
# An output the program lost (status 6) is no pass, even when every failure is an expected one.
printf '#!/usr/bin/env bash\ncat "%s/console"\necho "<html>" > trialdeck.html\necho "trialdeck: could not write trialdeck.html" >&2\nexit 6\n' "$tmp" \
  > "$tmp/lost-output"
cp "$tmp/tools/cmake" "$tmp/cmake-kept"
printf '#!/usr/bin/env bash\n"%s" "$@" || exit\n[ "$1" != --build ] || cp "%s" "%s/build/default/run/bin/trialdeck"\n' \
  "$tmp/cmake-kept" "$tmp/lost-output" "$root" > "$tmp/tools/cmake"
expect "a lost output is no pass" 1 "  PROBLEM: an output of the program was lost (status 6; console.txt names it): the results are incomplete
  (and 1 expected failure(s), listed in verification/expected-failures/CORE.txt)
Result: FAILED" bash "$root/scripts/trialdeck.sh" core
cp "$tmp/cmake-kept" "$tmp/tools/cmake"

# A checkout reached through a path holding a newline is refused before build/ is touched.
newline_root="$tmp/new"$'\n'"line"
mkdir -p "$newline_root"
cp -r "$root/scripts" "$root/run" "$root/verification" "$root/CMakePresets.json" "$newline_root/"
expect "a checkout whose path holds a newline is refused" 2 "the checkout's path holds a newline" \
  bash "$newline_root/scripts/trialdeck.sh" core
[ -e "$newline_root/build" ] && fail "the script touched build/ under a path holding a newline"
[ -s "$tmp/cmake.log" ] && fail "the script ran cmake under a path holding a newline"
rm -rf "$newline_root"

# No report: its path is not given.
output="$(env PATH="$tmp/tools:$PATH" STANDIN_REPORT=0 bash "$root/scripts/trialdeck.sh" core 2>&1)"
status=$?
if [ $status -ne 1 ] || [[ "$output" != *"The program ended without its summary (status 1)."* ]] ||
   [[ "$output" == *"HTML report:"* ]]; then
  fail "a run without a report (status $status):"; echo "$output" | sed 's/^/    /'
else
  echo "ok: no report, no path of one"
fi

# A test that crashed (SIGSEGV, an abort) is an unexpected failure, also where the list expects it to
# fail: its entry explains the values it fails on, not a death. Only an entry that expects it to crash
# ("crash:") lets the run pass, naming the crash.
if [ -n "$crash_child" ]; then
  list="$root/verification/expected-failures/PROB.txt"
  printf 'test: Fails once\nwhy: its data are not here\ntest: Dies\nwhy: its values cannot be had here\n' > "$list"
  for way in bad-address signal; do
    rm -f "$work/trialdeck.lst"
    expect "a listed test that crashed ($way)" 1 "  UNEXPECTED FAILURE: Dies (crashed: PROB.txt lists it as failing its assertions, not as crashing)
  (and 1 expected failure(s), listed in verification/expected-failures/PROB.txt)
Result: FAILED" env STANDIN_CHILD="$way" timeout -k 5 60 bash "$root/scripts/trialdeck.sh" prob
  done
  printf 'test: Fails once\nwhy: its data are not here\ncrash: Dies\nwhy: it ends the program here\n' > "$list"
  expect "a test listed as expected to crash" 0 "    - Dies (crashed)
      why: it ends the program here
    - Fails once" env STANDIN_CHILD=bad-address timeout -k 5 60 bash "$root/scripts/trialdeck.sh" prob
  rm -f "$list"
fi

# Ctrl-C at a terminal while the crash-test program waits in its test 3 ("Dies"), then SIGTERM
# while it waits between its tests 3 and 4, then the terminal closed while it waits in its test 3,
# then Ctrl-\ while it waits between its tests 3 and 4: the script ends within two seconds with 130,
# 143, 129 or 131 and says how to go on (in console.txt, where the terminal is gone); the same command
# then goes on, and the interrupted test runs again.
if [ -n "$crash_child" ]; then
  for stop in "INT interrupt-in-test 130" "TERM interrupt-between 143" "HUP interrupt-in-test 129" \
              "QUIT interrupt-between 131"; do
    read -r how way wanted <<< "$stop"
    rm -f "$work/trialdeck.lst"  # start afresh
    output="$(env PATH="$tmp/tools:$PATH" STANDIN_CHILD="$way" \
              python3 "$repository/scripts/tests/run-in-terminal.py" waiting "$how" bash "$root/scripts/trialdeck.sh" core)"
    read -r _ status _ seconds <<< "$(tail -n 1 <<< "$output")"
    said="$output"
    [ "$how" = HUP ] && said="$(cat "$work/console.txt")"
    if [ "$status" != "$wanted" ] || ! awk -v s="$seconds" 'BEGIN { exit !(s < 2) }' ||
       [[ "$said" != *"run-sequence.sh: stopped by SIG$how in $work."*"To go on where it stopped (the interrupted test runs again), run scripts/trialdeck.sh core"*"to start afresh, remove $work/trialdeck.lst first."* ]]; then
      fail "SIG$how to the script ($way):"; echo "$output" | sed 's/^/    /'
    else
      echo "ok: SIG$how to the script ($way) stops it in $seconds s with status $status"
    fi
    [ -f "$work/trialdeck.lst" ] || fail "SIG$how ($way): no progress file to go on with"
    if [ "$how" = INT ]; then
      # The run goes on only in its own console, which holds the failure of its test 2: with console.txt
      # gone, with a user's file renamed to it, or with the script's note of it a link, the same command
      # refuses before the run and leaves the user's file and the progress file as they are. The console
      # put back as it was, the run goes on (below).
      mv "$work/console.txt" "$tmp/console-kept"
      printf 'a file of the user'"'"'s\n' > "$tmp/users-file.expected"
      record="$(cat "$work/trialdeck.lst" "$work/trialdeck.html" 2> /dev/null | md5sum)"
      for change in gone renamed "with its note a link"; do
        case $change in
          renamed) cp "$tmp/users-file.expected" "$tmp/users-file"; mv "$tmp/users-file" "$work/console.txt" ;;
          "with its note a link")
            rm -f "$work/console.txt"
            mv "$tmp/console-kept" "$work/console.txt"
            mv "$work/trialdeck.sh-console" "$tmp/note-kept"
            ln -s "$tmp/note-kept" "$work/trialdeck.sh-console" ;;
        esac
        # (A start that is not refused runs the set afresh, where the crash-test program waits for a
        # signal again: the time limit ends it.)
        expect "console.txt $change after SIGINT" 1 \
          "scripts/trialdeck.sh: $work/console.txt is not the console of the interrupted run" \
          timeout -k 5 30 env STANDIN_CHILD="$way" bash "$root/scripts/trialdeck.sh" core
        if [ "$change" = renamed ] && ! cmp -s "$tmp/users-file.expected" "$work/console.txt"; then
          fail "the user's file renamed to console.txt was written to"
        fi
        [ "$(cat "$work/trialdeck.lst" "$work/trialdeck.html" 2> /dev/null | md5sum)" = "$record" ] ||
          fail "the progress file or the report changed with console.txt $change"
      done
      rm -f "$work/trialdeck.sh-console"
      mv "$tmp/note-kept" "$work/trialdeck.sh-console"
      # A device numbered anew when its file system is mounted again (NFS, btrfs, after a power cut):
      # the console is still the one noted.
      noted="$(cat "$work/trialdeck.sh-console")"
      printf '99999:%s\n' "${noted#*:}" > "$work/trialdeck.sh-console"
    fi
    # (A run that waits for the signal again, as a crash-test program that was never stopped does,
    # fails here instead of hanging.)
    expect "the same command goes on after SIG$how ($way)" 1 "Going on with the interrupted run in $work" \
      timeout -k 5 60 env STANDIN_CHILD="$way" bash "$root/scripts/trialdeck.sh" core
    grep -q "Note: the program was interrupted" "$work/console.txt" || fail "$way: no note of the interruption"
    grep -q "testFailed name='Dies'\|Crashed" "$work/console.txt" && fail "$way: the interrupted test failed"
    [ "$(grep -c "^Number of tests run:" "$work/console.txt")" -eq 1 ] || fail "$way: not one summary in console.txt"
  done
  rm -f "$work/trialdeck.lst"
fi

# The console of an interrupted run (stopped by Ctrl-C in its test 3, after the unexpected failure of
# its test 2) is known by what it holds: where console.txt is a copy of it (restored from a backup by
# cp -a or tar, or made anew, as a move from another file system makes it: another inode and time of
# birth, every byte the same), the same command goes on in it, and the summary holds the failure of the
# first run, each test once. A file that does not begin with the bytes the script saw of the console
# (an older, shorter copy; one of the same length with other bytes) is refused and left as it is, and
# the message says what can be done. The console itself emptied while the run was stopped is taken up
# (it is the script's file, also as an earlier script noted it), and the summary says that it cannot
# judge from it.
if [ -n "$crash_child" ]; then
  interrupted_run() {
    rm -f "$work/trialdeck.lst"
    env PATH="$tmp/tools:$PATH" STANDIN_CHILD=interrupt-in-test python3 "$repository/scripts/tests/run-in-terminal.py" \
      waiting INT bash "$root/scripts/trialdeck.sh" core > "$tmp/interrupted.txt"
    [ -f "$work/trialdeck.lst" ] && grep -q "testFailed name='Fails once'" "$work/console.txt" ||
      fail "no interrupted run after the failure of its test 2: $(tail -n 3 "$tmp/interrupted.txt")"
    cp -a "$work/console.txt" "$tmp/console-backup"
  }
  # The run goes on: the tests done before the stop do not run again (they are in console.txt as often
  # as it kept them: once, or none where it was emptied).
  goes_on() {  # <how console.txt came back> <status> <text wanted> <starts of the tests done before>
    expect "the console $1 after Ctrl-C" "$2" "$3" timeout -k 5 60 env STANDIN_CHILD=interrupt-in-test \
      bash "$root/scripts/trialdeck.sh" core
    [[ "$said" == *"Going on with the interrupted run in $work"* ]] || fail "the console $1: the run did not go on in it"
    for test in Passes "Fails once"; do
      [ "$(grep -c "testStarted name='$test'" "$work/console.txt")" -eq "$4" ] ||
        fail "the console $1: \"$test\" not $4 time(s) in it"
    done
  }
  interrupted_run
  length=$(stat -c %s "$work/console.txt")
  record="$(cat "$work/trialdeck.lst" "$work/trialdeck.html" | md5sum)"
  while IFS='|' read -r how why; do
    rm -f "$work/console.txt"
    case $how in
      "an older, shorter copy") head -c $((length / 2)) "$tmp/console-backup" > "$tmp/foreign" ;;
      *) tr 'a-z' 'b-za' < "$tmp/console-backup" > "$tmp/foreign" ;;
    esac
    cp "$tmp/foreign" "$work/console.txt"
    expect "$how under console.txt after Ctrl-C" 1 "is not the console of the interrupted run ($why),
and nothing is written through it: nothing was run. The run goes on only in its console, which holds its
results so far: to go on, put that console back as console.txt (the file itself or a copy of it, from a
backup, say), or remove $work/trialdeck.lst to start afresh." \
      timeout -k 5 30 env STANDIN_CHILD=interrupt-in-test bash "$root/scripts/trialdeck.sh" core
    cmp -s "$tmp/foreign" "$work/console.txt" || fail "$how under console.txt was written to"
    [ "$(cat "$work/trialdeck.lst" "$work/trialdeck.html" | md5sum)" = "$record" ] ||
      fail "the progress file or the report changed with $how under console.txt"
  done <<FOREIGN
an older, shorter copy|another file, shorter than the $length bytes that the console held when the script last saw it
a copy of the same length with other bytes|another file, which does not begin with the $length bytes that the console held when the script last saw it
FOREIGN
  for how in "restored by cp -a" "restored by tar" "copied anew"; do
    [ "$how" = "restored by cp -a" ] || interrupted_run
    rm -f "$work/console.txt"
    case $how in
      "restored by cp -a") cp -a "$tmp/console-backup" "$work/console.txt" ;;
      "restored by tar") tar -C "$tmp" -cf "$tmp/backup.tar" console-backup && tar -C "$tmp" -xf "$tmp/backup.tar" -O > "$work/console.txt" ;;
      *) cat "$tmp/console-backup" > "$work/console.txt" ;;
    esac
    goes_on "$how" 1 "  UNEXPECTED FAILURE: Fails once" 1
    [[ "$said" == *"PROBLEM"* ]] && fail "the console $how: the summary did not agree with it"
  done
  # (Noted here as an earlier script noted it: its identity alone, its time of birth in whole seconds.)
  interrupted_run
  truncate -s 0 "$work/console.txt"
  stat -c %d:%i:%W "$work/console.txt" > "$work/trialdeck.sh-console"
  goes_on "emptied in place" 1 "PROBLEM: console.txt does not hold all that the program's own summary counts" 0

  # Where the script had seen none of the console's bytes (its note is the one of the first start, whose
  # program has not ended), the program knows the console by what its record in place keeps of it. The
  # whole working folder copied (cp -a) while the first start's program waits in its test 3, then, once
  # the run was stopped, put back from that copy: the same command goes on in the copy of the console
  # (test 3 counts as crashed: the copy's record does not know of the stop). A user's file renamed over
  # console.txt of that copy is refused, left as it is, and the message does not ask for what was just
  # done (a copy put back). And the note emptied (as a power cut can leave a file the system had not
  # written back) over the console itself: taken up.
  rm -f "$work/trialdeck.lst" "$work/console.txt"
  env PATH="$tmp/tools:$PATH" STANDIN_CHILD=interrupt-in-test bash "$root/scripts/trialdeck.sh" core \
    > "$tmp/first-start.txt" 2>&1 &
  script=$!
  for _ in $(seq 3000); do grep -q '^waiting$' "$work/console.txt" 2> /dev/null && break; sleep 0.02; done
  rm -rf "$tmp/backup"
  cp -a "$work" "$tmp/backup"
  kill -TERM "$script"
  wait "$script"
  read -r _ unseen _ < "$tmp/backup/trialdeck.sh-console"
  if ! grep -q '^waiting$' "$tmp/backup/console.txt" || [ "$unseen" != 0 ]; then
    fail "no copy of the first start's working folder while its program waits in test 3 (noted: $unseen bytes)"
  fi
  put_back() { rm -rf "$work" && cp -a "$tmp/backup" "$work"; }
  put_back
  printf 'a file of the user'"'"'s\n' > "$tmp/users-file.expected"
  cp "$tmp/users-file.expected" "$tmp/users-file"
  mv "$tmp/users-file" "$work/console.txt"
  record="$(cat "$work/trialdeck.lst" "$work/trialdeck.html" | md5sum)"
  expect "a user's file over the copy of an unseen console" 1 \
    "scripts/trialdeck.sh: $work/console.txt is not known as the console of the interrupted run: it is another
file than the script made, the script had seen none of the console's bytes, and the program finds that
it is shorter" timeout -k 5 30 env STANDIN_CHILD=interrupt-in-test bash "$root/scripts/trialdeck.sh" core
  [[ "$said" == *backup* ]] && fail "the refusal of a user's file over an unseen console asks for a backup"
  cmp -s "$tmp/users-file.expected" "$work/console.txt" || fail "the user's file over an unseen console was written to"
  [ "$(cat "$work/trialdeck.lst" "$work/trialdeck.html" | md5sum)" = "$record" ] ||
    fail "the progress file or the report changed with a user's file over an unseen console"
  put_back
  goes_on "put back from a copy taken during the first start" 1 "  UNEXPECTED FAILURE: Fails once" 1
  [ "$(grep -c "^waiting$" "$work/console.txt")" -eq 1 ] || fail "the copy of the first start's console: not taken up whole"
  interrupted_run
  : > "$work/trialdeck.sh-console"
  goes_on "under an emptied note" 1 "  UNEXPECTED FAILURE: Fails once" 1

  # A snapshot of the working folder made by hard links (cp -al, as snapshot backups make) while the run
  # is stopped: every file there has a second name, the script's own, the console, the progress file, the
  # report and what the suite writes between its tests among them. The same command goes on, in copies of
  # one name (the program writes through no name that another file shares), and the snapshot keeps its
  # files as they were.
  interrupted_run
  rm -rf "$tmp/snapshot"
  cp -al "$work" "$tmp/snapshot"
  snapshot="$(cd "$tmp/snapshot" && find . -type f -print0 | sort -z | xargs -0 md5sum)"
  goes_on "with a second name to each file of the working folder (cp -al)" 1 "  UNEXPECTED FAILURE: Fails once" 1
  [[ "$said" == *PROBLEM* ]] && fail "after cp -al of the working folder, the run lost an output or its console"
  [ "$(cd "$tmp/snapshot" && find . -type f -print0 | sort -z | xargs -0 md5sum)" = "$snapshot" ] ||
    fail "the snapshot of the working folder (cp -al) was written to"
  rm -f "$work/trialdeck.lst"
fi

# SIGTERM to the script during the build stops the build with the compilers it started, at once;
# meanwhile a second start in the same checkout builds nothing and says why.
rm -f "$tmp/compilers"
: > "$tmp/cmake.log"
env PATH="$tmp/tools:$PATH" STANDIN_BUILD_SECONDS=60 bash "$root/scripts/trialdeck.sh" core > "$tmp/building.txt" 2>&1 &
script=$!
for _ in $(seq 500); do [ "$(grep -c . "$tmp/compilers" 2> /dev/null)" = 2 ] && break; sleep 0.02; done
if [ "$(grep -c . "$tmp/compilers" 2> /dev/null)" != 2 ]; then
  fail "the stand-in build did not start its compilers"
else
  expect "a second start while the first builds" 1 "another scripts/trialdeck.sh is building or running" \
    bash "$root/scripts/trialdeck.sh" core
  [ -s "$tmp/cmake.log" ] && fail "a second start ran cmake in the same checkout"
  kill -TERM "$script"
  started=$(date +%s%N)
  wait "$script"
  status=$?
  took=$(( ($(date +%s%N) - started) / 1000000 ))
  # (A killed compiler is gone a moment after the script: its parent has to be reaped first.)
  for _ in $(seq 50); do
    alive=""
    for pid in $(cat "$tmp/compilers"); do ps -o stat= -p "$pid" 2> /dev/null | grep -qv Z && alive="$alive $pid"; done
    [ -z "$alive" ] && break
    sleep 0.02
  done
  if [ $status -ne 143 ] || [ $took -gt 2000 ] || [ -n "$alive" ] ||
     ! grep -q "stopped by SIGTERM during the build, before the tests ran" "$tmp/building.txt"; then
    fail "SIGTERM during the build: status $status after $took ms, compilers still running:${alive:- none}"
    sed 's/^/    /' "$tmp/building.txt"
    for pid in $alive; do kill "$pid"; done
  else
    echo "ok: SIGTERM during the build stops the script and its compilers in $took ms with status 143"
  fi
  expect "a start after the stopped one" 0 "Summary of test set CORE" bash "$root/scripts/trialdeck.sh" core
fi

# The terminal closed while the script builds: the build stops, and the script ends with 129 (the word
# it would say on how it stopped cannot reach the terminal that is gone).
output="$(env PATH="$tmp/tools:$PATH" STANDIN_BUILD_SECONDS=60 \
          python3 "$repository/scripts/tests/run-in-terminal.py" building HUP bash "$root/scripts/trialdeck.sh" core)"
read -r _ status _ seconds <<< "$(tail -n 1 <<< "$output")"
if [ "$status" != 129 ]; then
  fail "the terminal closed during the build (status $status):"; echo "$output" | sed 's/^/    /'
else
  echo "ok: the terminal closed during the build ends the script with status 129 in $seconds s"
fi

# scripts/run-sequence.sh kills a run that hangs past its time limit, and tells the next start that
# the death was the program's own: three in a row between the same two tests give the sequence up
# (kills from outside would not), instead of starting it again until the runs run out.
if [ -n "$crash_child" ]; then
  hang="$tmp/hang"
  mkdir -p "$hang"
  printf 'ALL\n' > "$hang/trialdeck.run"
  : > "$hang/keep-waiting"
  output="$(cd "$hang" && TRIALDECK_RUN_SECONDS=1 TRIALDECK_MAX_RUNS=8 timeout 60 \
            bash "$root/scripts/run-sequence.sh" "$crash_child" wait-between-while-marked /s 2>&1)"
  status=$?
  if [ $status -ne 1 ] || [[ "$output" != *"The program died 3 times in a row after test 3 \"Dies\""* ]] ||
     [ -e "$hang/trialdeck.lst" ]; then
    fail "a run that keeps hanging past its time limit (status $status):"; echo "$output" | tail -n 5 | sed 's/^/    /'
  else
    echo "ok: three runs killed by their time limit at one place give the sequence up"
  fi
fi

# A second sequence started in the folder of one that runs ends at once with status 4, saying why,
# and touches nothing there; the first goes on.
if [ -n "$crash_child" ]; then
  busy="$tmp/busy"
  mkdir -p "$busy"
  printf 'ALL\n' > "$busy/trialdeck.run"
  (cd "$busy" && exec bash "$root/scripts/run-sequence.sh" "$crash_child" interrupt-in-test /s > "$tmp/busy.out" 2>&1) &
  first=$!
  for _ in $(seq 1000); do grep -q waiting "$tmp/busy.out" 2> /dev/null && break; sleep 0.02; done
  before="$(cd "$busy" && find . -type f -print0 | sort -z | xargs -0 md5sum)"
  output="$(cd "$busy" && timeout 60 bash "$root/scripts/run-sequence.sh" "$crash_child" none /s 2>&1)"
  status=$?
  real="$(cd "$busy" && pwd -P)"
  if [ $status -ne 4 ] || [[ "$output" != *"another trialdeck runs in $real (it holds the folder locked)"* ]] ||
     [ "$(cd "$busy" && find . -type f -print0 | sort -z | xargs -0 md5sum)" != "$before" ]; then
    fail "a second sequence in the folder of a running one (status $status):"; echo "$output" | sed 's/^/    /'
  else
    echo "ok: a second sequence in the folder of a running one ends with status 4 and touches nothing"
  fi
  kill -TERM "$first" 2> /dev/null
  wait "$first" 2> /dev/null
fi

# Started through a symbolic link to the checkout, or to the script itself, the script takes the
# checkout's physical path: the build runs there (the build tree's cache holds that path), and the
# paths it names are the physical ones.
physical_root="$(cd "$root" && pwd -P)"
ln -s "$root" "$tmp/linked-checkout"
ln -s "$root/scripts/trialdeck.sh" "$tmp/linked-script.sh"
for started in "$tmp/linked-checkout/scripts/trialdeck.sh" "$tmp/linked-script.sh"; do
  : > "$tmp/cmake-folders.log"
  expect "started as $started" 0 "Console:     $physical_root/build/default/sets/manual/run/work/console.txt" \
    bash "$started" core
  if [ ! -s "$tmp/cmake-folders.log" ] || grep -vxF "$physical_root" "$tmp/cmake-folders.log"; then
    fail "started as $started, cmake did not run in the checkout's physical path $physical_root"
  fi
done

# How the script ends after the program, whatever the program's status: the same command goes on
# later after 4, 5 and 7 (the script ends with that status; 8 below); every other ending that is not a pass is
# "Result: FAILED" with status 1, an output lost (status 6) too, with the program's summary or without.
cat > "$tmp/ending" <<'ENDING'
#!/usr/bin/env bash
# The first lines of the console, then the rest with its summary when ENDING_SUMMARY is 1, and status
# ENDING_STATUS.
head -n 3 "$ENDING_CONSOLE"
[ "$ENDING_SUMMARY" = 1 ] && tail -n +4 "$ENDING_CONSOLE"
exit "$ENDING_STATUS"
ENDING
chmod +x "$tmp/ending"
while IFS='|' read -r program_status summary wanted_status wanted; do
  expect "the program ending with status $program_status ($([ "$summary" = 1 ] && echo with || echo without) its summary)" \
    "$wanted_status" "$(printf '%b' "$wanted")" \
    env STANDIN_PROGRAM="$tmp/ending" ENDING_CONSOLE="$tmp/console" ENDING_STATUS="$program_status" \
      ENDING_SUMMARY="$summary" bash "$root/scripts/trialdeck.sh" core
done <<ENDINGS
6|0|1|The program ended without its summary (status 6).\n  PROBLEM: an output of the program was lost (status 6; console.txt names it): the results are incomplete\nResult: FAILED
6|1|1|  PROBLEM: an output of the program was lost (status 6; console.txt names it): the results are incomplete\n  (and 1 expected failure(s), listed in verification/expected-failures/CORE.txt)\nResult: FAILED
255|0|1|The program ended without its summary (status 255).\nResult: FAILED
255|1|1|  PROBLEM: the program ended with status 255 (console.txt says why): the run is not complete\n  (and 1 expected failure(s)
3|0|1|The program ended without its summary (status 3).\nResult: FAILED
0|0|1|The program ended without its summary (status 0).\nResult: FAILED
4|0|4|The program ended with status 4: another program runs in $work
5|0|5|The program ended with status 5: a write was lost for lack of room
7|0|7|The program ended with status 7: its run-control file went away
ENDINGS

# A console that lost lines while the run went on is never OK over a failure it lost: the failures are
# judged from the console only where it shows all that the program's own summary counts. The runner's
# own rotations between its tests 3 and 4 ("Fails once", test 2, fails unexpectedly): one that copies
# console.txt and empties it (the copy holds the failure, console.txt not) and one that renames it away
# and makes a new one (the console goes on in the file renamed, which is judged whole); and console.txt
# cut back by another hand to where a listed failure ended, after an unexpected one.
cat > "$tmp/cut" <<'CUT'
#!/usr/bin/env bash
t="##teamcity"
printf "$t[testStarted name='Reads a table']\n$t[testFailed name='Reads a table' message='value' details='d']\n$t[testFinished name='Reads a table']\n"
kept=$(stat -c %s console.txt)
printf "$t[testStarted name='Writes a table']\n$t[testFailed name='Writes a table' message='value' details='d']\n$t[testFinished name='Writes a table']\n"
truncate -s "$kept" console.txt
printf 'Number of tests run:%29s\nNumber of tests ignored:%25s\nNumber of tests failed:%26s\n' 2 0 2
printf 'Number of failed assertions:%21s\nNumber of runs needed to complete the tests:%5s\n' 2 1
echo "<html>" > trialdeck.html
exit 1
CUT
chmod +x "$tmp/cut"
while IFS='|' read -r what child change program wanted; do
  expect "a console $what while the run went on" 1 "$wanted" env STANDIN_CHILD="$child" TRIALDECK_CHANGE="$change" \
    TRIALDECK_CONSOLE=console.txt STANDIN_PROGRAM="$program" timeout -k 5 60 bash "$root/scripts/trialdeck.sh" core
  [[ "$said" == *"Result: FAILED" ]] || fail "the console $what: no \"Result: FAILED\" at the end"
  if [ "$change" = "between console copytruncate" ] &&
     { ! grep -q "testFailed name='Fails once'" "$work/console.txt.1" || grep -q "name='Fails once'" "$work/console.txt"; }; then
    fail "the runner's copy and truncate did not take the failure out of console.txt into its copy"
  fi
done <<LOSSES
emptied by a copy and truncate|change|between console copytruncate||  PROBLEM: console.txt does not hold all that the program's own summary counts, so which tests failed cannot be
rotated by a rename and a new file|change|between console rotated||  UNEXPECTED FAILURE: Fails once
cut back|||$tmp/cut|      2 tests run, but the TeamCity stream shows 1
LOSSES

# The working folder removed while the run goes on (between the crash-test program's tests 3 and 4): the
# program's words on it went into the console, which went with the folder; the script says that the
# folder was removed and that nothing is left to go on with, and ends with the program's status, 7.
expect "the working folder removed while the run went on" 7 "Console:     lost with the working folder $work, which was removed
The program ended with status 7: the working folder $work was removed while the run went on, with
the console, the report and trialdeck.lst in it: nothing is left to go on with. Run
scripts/trialdeck.sh core again to lay it out afresh and run every test again." \
  env STANDIN_CHILD=change TRIALDECK_CHANGE="between folder removed" timeout -k 5 60 bash "$root/scripts/trialdeck.sh" core
[[ "$said" == *"run-control file"* ]] && fail "the working folder removed: a run-control file gone is said too"

# A signal while the script makes the summary of a complete run stops nothing: the summary is made
# whole, the script says that the signal came and ends with the summary's status. Here the reader of the
# stream sends it as it starts: Ctrl-C and Ctrl-\ reach every process of the terminal's foreground group
# (the script's, which setsid gives a group of its own), SIGTERM the script alone. A signal that comes as
# the run completes, before the summary (here sent by the program as it ends), ends the script with the
# signal's status, saying that no test is left to run and where the console and the report are.
mv "$root/scripts/read-stream.pl" "$root/scripts/read-stream-kept.pl"
cat > "$root/scripts/read-stream.pl" <<'READER'
#!/usr/bin/env bash
group="$(ps -o pgid= -p $$ | tr -d ' ')"
if [ "$SUMMARY_SIGNAL" = TERM ]; then kill -TERM "$group"; else kill -"$SUMMARY_SIGNAL" 0; fi
exec perl "$(dirname "$0")/read-stream-kept.pl" "$@"
READER
chmod +x "$root/scripts/read-stream.pl"
for how in INT QUIT TERM; do
  expect "SIG$how while the script makes its summary" 0 "Result: OK
scripts/trialdeck.sh: SIG$how came while the script made its summary: the summary above was made whole first." \
    env SUMMARY_SIGNAL=$how setsid -w bash "$root/scripts/trialdeck.sh" core
done
mv -f "$root/scripts/read-stream-kept.pl" "$root/scripts/read-stream.pl"
printf '#!/usr/bin/env bash\ncat "%s/console"\necho "<html>" > trialdeck.html\nkill -INT -- -"$SCRIPT_GROUP"\nexit 1\n' "$tmp" \
  > "$tmp/signalling"
chmod +x "$tmp/signalling"
expect "SIGINT as the run completes" 130 "scripts/trialdeck.sh: stopped by SIGINT as the run completed, before its summary: no test is left to run.
Its console is $work/console.txt, its report $work/trialdeck.html." \
  env STANDIN_PROGRAM="$tmp/signalling" setsid -w bash -c 'export SCRIPT_GROUP=$$; exec bash "$0" core' "$root/scripts/trialdeck.sh"

# Status 8: trialdeck.lst holds no record the program can take up. The program leaves it as it is,
# so the sequence ends at once (started again it would be refused again), and the script ends 8.
cat > "$tmp/refusing" <<'REFUSING'
#!/usr/bin/env bash
echo start >> "$REFUSING_STARTS"
[ -e trialdeck.lst ] || echo "a file of the user's" > trialdeck.lst
echo "trialdeck: the progress file trialdeck.lst in $PWD cannot be taken up" >&2
exit 8
REFUSING
chmod +x "$tmp/refusing"
: > "$tmp/refusing-starts"
expect "the program refusing the record it finds (status 8)" 8 \
  "The program ended with status 8: $work/trialdeck.lst holds no record it can take up" \
  env STANDIN_PROGRAM="$tmp/refusing" REFUSING_STARTS="$tmp/refusing-starts" bash "$root/scripts/trialdeck.sh" core
if [ "$(wc -l < "$tmp/refusing-starts")" -ne 1 ]; then
  fail "after status 8 the program was started $(wc -l < "$tmp/refusing-starts") times, not once"
fi
rm -f -- "$work/trialdeck.lst"

# The console lost: a second name made of console.txt while the run goes on (a user's hard link), or a
# user's file renamed over it (one that holds a console with a summary of its own). The program then
# writes nothing more to it and ends with status 6, without its summary; the script says that the
# console was lost, reads nothing of the user's file, and ends with "Result: FAILED" and status 1.
cat > "$tmp/losing" <<'LOSING'
#!/usr/bin/env bash
head -n 3 "$ENDING_CONSOLE"
if [ -n "${LOSING_LINK:-}" ]; then ln console.txt "$LOSING_LINK"; else mv -f "$LOSING_RENAMED" console.txt; fi
echo "trialdeck: could not write standard output ($PWD/console.txt) in $PWD: its name no longer names the file the console and TeamCity lines went to (removed, linked or replaced while the run went on); no further line is written to it" >&2
exit 6
LOSING
chmod +x "$tmp/losing"
printf 'Number of tests run: 1\nNumber of tests failed: 0\n' > "$tmp/users-console"
for how in LOSING_LINK="$tmp/second-name" LOSING_RENAMED="$tmp/users-file"; do
  rm -f "$tmp/second-name"
  cp "$tmp/users-console" "$tmp/users-file"
  expect "the console lost ($how)" 1 "The program ended without its summary (status 6).
  PROBLEM: the program's console was lost (status 6): console.txt was removed, linked or replaced while the run went
    on, and what the program wrote after that, its summary included, is in no file: the results are incomplete
Result: FAILED" env STANDIN_PROGRAM="$tmp/losing" ENDING_CONSOLE="$tmp/console" "$how" bash "$root/scripts/trialdeck.sh" core
  if [[ "$how" == LOSING_RENAMED=* ]] && ! cmp -s "$tmp/users-console" "$work/console.txt"; then
    fail "the user's file renamed over the console was changed"
  fi
done

# A user's file renamed over console.txt once the program has written its summary (the program ends
# as it would, status 1): the script judges the console the program wrote, not the user's file, says
# that console.txt no longer names it, and leaves the user's file as it is.
cat > "$tmp/replaced-after" <<'REPLACED'
#!/usr/bin/env bash
cat "$ENDING_CONSOLE"
mv -f "$LOSING_RENAMED" console.txt
exit 1
REPLACED
chmod +x "$tmp/replaced-after"
printf 'a note of the user, no console\n' > "$tmp/users-note"
cp "$tmp/users-note" "$tmp/users-file"
expect "a user's file renamed over the console after the run" 0 \
  "Console:     lost: $work/console.txt no longer names the program's console" \
  env STANDIN_PROGRAM="$tmp/replaced-after" ENDING_CONSOLE="$tmp/console" LOSING_RENAMED="$tmp/users-file" \
    bash "$root/scripts/trialdeck.sh" core
[[ "$said" == *"every failure is an expected one here"* ]] || fail "the console after the run was not judged by what the program wrote"
cmp -s "$tmp/users-note" "$work/console.txt" || fail "the user's file renamed over the console after the run was changed"

# The console rotated by a log rotation's default mode while the run goes on (console.txt renamed to
# console.txt.1, a new empty console.txt made): the program's console goes on in the file renamed,
# which the script judges and names; the new file stays empty.
cat > "$tmp/rotating" <<'ROTATING'
#!/usr/bin/env bash
head -n 3 "$ENDING_CONSOLE"
mv console.txt console.txt.1
: > console.txt
tail -n +4 "$ENDING_CONSOLE"
exit 1
ROTATING
chmod +x "$tmp/rotating"
expect "a console rotated while the run goes on" 0 "Console:     $work/console.txt.1" \
  env STANDIN_PROGRAM="$tmp/rotating" ENDING_CONSOLE="$tmp/console" bash "$root/scripts/trialdeck.sh" core
[[ "$said" == *"every failure is an expected one here"* ]] || fail "the rotated console was not judged whole"
[ -s "$work/console.txt" ] && fail "the new file under the console's name was written"
cmp -s "$tmp/console" "$work/console.txt.1" || fail "the rotated console does not hold the program's console"

# A power cut right after the working folder is laid out: the program's first record, which it syncs,
# is on the disk, and of every other file only what was synced before it (here each file not synced is
# left empty, as the system leaves a file it had not written back). The stand-in program keeps that image
# of the layout as its fresh start has synced its record; the layout put back from it, the same command
# goes on, and its tests read their data (in the working folder and beside it) as a clean run does.
real_sync="$(command -v sync)"
printf '#!/usr/bin/env bash\nfor f in "$@"; do [ "$f" = -- ] || realpath -- "$f"; done >> "%s/synced"\nexec "%s" "$@"\n' \
  "$tmp" "$real_sync" > "$tmp/tools/sync"
chmod +x "$tmp/tools/sync"
mkdir -p "$root/run/data"
echo 12.5 > "$root/run/work/table.txt"
echo 3 > "$root/run/data/levels.txt"
cat > "$tmp/powered" <<'POWERED'
#!/usr/bin/env bash
[ "$1" = --console-check ] && exit 0
layout="$(cd ../.. && pwd -P)"
if [ ! -f trialdeck.lst ]; then
  echo record > trialdeck.lst
  sync -- trialdeck.lst .
  rm -rf "$POWER_CUT_IMAGE"
  cp -a "$layout" "$POWER_CUT_IMAGE"
  (cd "$layout" && find . -type f) | while IFS= read -r file; do
    grep -qxF "$layout/${file#./}" "$POWER_CUT_SYNCED" || : > "$POWER_CUT_IMAGE/${file#./}"
  done
fi
t="##teamcity"
failed=0
for test in "table|table.txt|12.5" "levels|../data/levels.txt|3"; do
  IFS='|' read -r name file value <<< "$test"
  echo "$t[testStarted name='Reads its $name']"
  if [ "$(cat "$file" 2> /dev/null)" != "$value" ]; then
    echo "$t[testFailed name='Reads its $name' message='$file' details='Values are not the same']"
    failed=$((failed + 1))
  fi
  echo "$t[testFinished name='Reads its $name']"
done
printf 'Number of tests run:%29s\nNumber of tests ignored:%25s\nNumber of tests failed:%26s\n' 2 0 $failed
printf 'Number of failed assertions:%21s\nNumber of runs needed to complete the tests:%5s\n' $failed 1
rm -f trialdeck.lst
[ $failed -eq 0 ]
POWERED
chmod +x "$tmp/powered"
rm -f "$work/trialdeck.lst" "$tmp/synced"
expect "a clean run over data in and beside the working folder" 0 "  every test that ran passed." \
  env STANDIN_PROGRAM="$tmp/powered" POWER_CUT_IMAGE="$tmp/image" POWER_CUT_SYNCED="$tmp/synced" \
    bash "$root/scripts/trialdeck.sh" qm
layout="$root/build/default/sets/manual"
if [ ! -f "$tmp/image/run/work/trialdeck.lst" ]; then
  fail "no image of the layout as the first record was synced"
else
  rm -rf "$layout"
  cp -a "$tmp/image" "$layout"
  expect "the layout after a power cut as the first record was synced" 0 "Going on with the interrupted run in $work" \
    env STANDIN_PROGRAM="$tmp/powered" POWER_CUT_IMAGE="$tmp/image-again" \
      POWER_CUT_SYNCED="$tmp/synced" bash "$root/scripts/trialdeck.sh" qm
  [[ "$said" == *"  every test that ran passed."*"Result: OK"* ]] || fail "after the power cut, not the clean run's results"
fi
rm -rf "$root/run/data" "$root/run/work/table.txt" "$tmp/tools/sync"

# A disk without room for the script's own files (here the size limit of the process's files, 0, its
# signal ignored): a fresh start that cannot write its own files (the arguments of the run, the note
# of which file its console is) says so, runs nothing and ends with status 5, as the program ends for a
# write it lost so; a start that goes on writes nothing of its own before the program, which then ends
# with 5 for what it lost, and so does the script.
cat > "$tmp/no-room" <<'NOROOM'
#!/usr/bin/env bash
echo "trialdeck: could not write trialdeck.lst: File too large. The run stops here." >&2
exit 5
NOROOM
printf '#!/usr/bin/env bash\ntrap "" XFSZ\nulimit -f 0\nexec "$@"\n' > "$tmp/tools/without-room"
chmod +x "$tmp/no-room" "$tmp/tools/without-room"
rm -f "$work/trialdeck.lst"
# (The lack of room is told in any language: here also with the system's messages in German.)
for language in "" de; do
  expect "a fresh start without room for its own files${language:+ (messages in $language)}" 5 \
    "scripts/trialdeck.sh: could not write $work/trialdeck.sh-arguments (File too large): nothing was run" \
    env ${language:+LANGUAGE=$language LC_ALL=C.UTF-8} STANDIN_PROGRAM="$tmp/no-room" without-room \
    bash "$root/scripts/trialdeck.sh" core
done
expect "the program that lacks room" 5 "The program ended with status 5" \
  STANDIN_PROGRAM="$tmp/no-room" bash "$root/scripts/trialdeck.sh" core
: > "$work/trialdeck.lst"  # its interrupted run, as the script sees it
expect "a start that goes on without room" 5 "The program ended with status 5" \
  STANDIN_KEEP_PROGRAM=1 without-room bash "$root/scripts/trialdeck.sh" core
[[ "$said" == *"Going on with the interrupted run in $work"* ]] || fail "the start without room did not go on"
rm -f "$work/trialdeck.lst"

# A set-up or a build that fails ends the script with status 1, saying so: nothing is run.
cp "$root/scripts/setup.sh" "$tmp/setup-kept"
printf '#!/usr/bin/env bash\necho "E: Unable to locate package" >&2\nexit 100\n' > "$root/scripts/setup.sh"
expect "a set-up that fails" 1 "the set-up (scripts/setup.sh) failed with status 100: nothing was built or run." \
  bash "$root/scripts/trialdeck.sh" core
[ -s "$tmp/cmake.log" ] && fail "the script built after a set-up that failed"
cp "$tmp/setup-kept" "$root/scripts/setup.sh"
before="$(ls -A "$work"; cat "$work/console.txt")"
expect "a build that fails" 1 "the build failed (cmake ended with status 2): nothing was run." \
  env STANDIN_BUILD_FAILS=2 bash "$root/scripts/trialdeck.sh" core
[ "$(ls -A "$work"; cat "$work/console.txt")" = "$before" ] || fail "a build that failed touched the working folder"

# Ctrl-C at a terminal during the set-up: the script ends with 130, saying that it stopped there.
printf '#!/usr/bin/env bash\necho "setting up"\nsleep 60\n' > "$root/scripts/setup.sh"
: > "$tmp/cmake.log"
output="$(env PATH="$tmp/tools:$PATH" python3 "$repository/scripts/tests/run-in-terminal.py" "setting up" INT \
          bash "$root/scripts/trialdeck.sh" core)"
read -r _ status _ _ <<< "$(tail -n 1 <<< "$output")"
if [ "$status" != 130 ] ||
   [[ "$output" != *"scripts/trialdeck.sh: stopped by SIGINT during the set-up (scripts/setup.sh): nothing was built or run."* ]]; then
  fail "Ctrl-C during the set-up (status $status):"; echo "$output" | sed 's/^/    /'
else
  echo "ok: Ctrl-C during the set-up ends the script with status 130, saying so"
fi
[ -s "$tmp/cmake.log" ] && fail "the script built after Ctrl-C during the set-up"
cp "$tmp/setup-kept" "$root/scripts/setup.sh"

# A program running in the working folder (it holds the folder locked): a fresh start ends with
# status 4 after the build, saying so, and touches nothing there.
rm -f "$work/trialdeck.lst"
before="$(ls -A "$work"; cat "$work/console.txt")"
exec {running}< "$work"
flock -n "$running"
expect "a fresh start while a program runs in the working folder" 4 \
  "scripts/trialdeck.sh: another program runs in $work; start again when it has ended. Nothing was run." \
  bash "$root/scripts/trialdeck.sh" core
exec {running}<&-
[ "$(ls -A "$work"; cat "$work/console.txt")" = "$before" ] || fail "a start refused for a running program touched the working folder"

if git -C "$repository" rev-parse --git-dir > /dev/null 2>&1; then
  # What a run of "ALL" leaves in the checkout, started in its root or in run/work.
  for output in trialdeck.html trialdeck.run trialdeck.lst trialdeck.lst-new trialdeck.lst-returned \
                trialdeck.lst-timed-out trialdeck.lock trialdeck.stop last_error.txt \
                fbtestBasic.log foreland.log log uniformTable.txt triangularTable.txt trekking.txt \
                testWholeRangeQuantileBetaFromQ_q2beta_beta2q_Quad.txt testPQFromBetaWholeRange_BetaVcalBetaTableM.txt \
                breakwaterInfluence.txt Input.txt InputEmpty.txt ringcomputation_report.txt \
                ringcomputation_integration_report.txt "Hydraulic Databases/HLCDGeneral.sqlite" bin/config.sqlite \
                run/work/trialdeck.html run/work/foreland.log run/work/Input.txt run/work/expTable.txt; do
    git -C "$repository" check-ignore -q "$output" || fail "git does not ignore $output"
  done
  for source in run/work/core_test/feedback/testData/new.log run/work/probabilistic_test/new.txt \
                run/data/Input.txt scripts/new.sh NOTES.txt; do
    git -C "$repository" check-ignore -q "$source" && fail "git ignores $source"
  done
fi

# scripts/run-sequence.sh starts the program again only while a progress file of the program's is
# left and the console is the runs' own. A stand-in program notes each start, then does what SEQ_DOES
# says and leaves trialdeck.lst (a regular file, or with SEQ_DOES "symlink" a link to one) with its
# status: the sequence ends after its first run where the program ended with status 6 (an output lost:
# started again it would run the finished run's tests again), where trialdeck.lst is a link (none of
# the program's), where standard output is a file that has a second name already when the sequence
# starts (no start at all), and where the run gave the console file a second name (a user's hard
# link). The user's name keeps the bytes it had.
cat > "$tmp/sequence-program" <<'SEQUENCE'
#!/usr/bin/env bash
echo start >> "$SEQ_STARTS"
echo "a line of run $(wc -l < "$SEQ_STARTS")"
case "$SEQ_DOES" in
  lost) echo "record" > trialdeck.lst; exit 6 ;;
  symlink) echo "a file of the user's" > users-file; ln -sfn users-file trialdeck.lst; exit 1 ;;
  link-console) echo "record" > trialdeck.lst; ln "$SEQ_CONSOLE" "$SEQ_CONSOLE-users"; exit 1 ;;
  *) echo "record" > trialdeck.lst; exit 1 ;;
esac
SEQUENCE
chmod +x "$tmp/sequence-program"
while IFS='|' read -r does linked_before status starts what; do
  sequence="$tmp/sequence-$does"
  rm -rf "$sequence"; mkdir -p "$sequence"
  : > "$sequence/starts"
  : > "$sequence/console"
  if [ "$linked_before" = yes ]; then echo "the user's own lines" > "$sequence/console"; ln "$sequence/console" "$sequence/console-users"; fi
  kept="$(cat "$sequence/console")"
  (cd "$sequence" && SEQ_DOES="$does" SEQ_STARTS="$sequence/starts" SEQ_CONSOLE="$sequence/console" TRIALDECK_MAX_RUNS=3 \
     timeout 60 bash "$root/scripts/run-sequence.sh" "$tmp/sequence-program" >> "$sequence/console" 2> "$sequence/errors")
  got=$?
  started="$(wc -l < "$sequence/starts")"
  if [ "$got" != "$status" ] || [ "$started" != "$starts" ]; then
    fail "run-sequence.sh, $what: status $got after $started start(s), not $status after $starts"
    sed 's/^/    /' "$sequence/errors"
  elif [ "$linked_before" = yes ] && [ "$(cat "$sequence/console-users")" != "$kept" ]; then
    fail "run-sequence.sh, $what: the user's second name of the console was written to"
  elif [ "$status" = 6 ] && [ "$does" != lost ] && ! grep -q "run-sequence.sh: its standard output" "$sequence/errors"; then
    fail "run-sequence.sh, $what: the lost console is not named on standard error"
  else
    echo "ok: run-sequence.sh, $what: status $got after $started start(s)"
  fi
done <<'CASES'
lost|no|6|1|the program ending with status 6
symlink|no|1|1|trialdeck.lst a link
again|yes|6|0|standard output a file of two names at the start
link-console|no|6|1|the console given a second name by a run
again|no|3|3|a record left at every run (the limit of runs)
CASES

# The scripts wait for what they started (stop-on-signal.sh: held, and run_child through a signal)
# until that command has ended, by the shell's own child, never by a process number looked at: where
# the number names another process once the command has ended (here every `kill -0` answers that one
# lives, as a number the system gave anew would), the wait ends with the command all the same, and with
# its own status: 3 for a command held, also where a signal to the script comes as it ends (bash may
# lose the status of a child that ends while a trap cuts the wait short), 143 for one that a signal to
# the script stopped (SIGTERM handed on). The command sends the signal once the script's trap for it is
# in place (the script catches SIGTERM again: it ignores it while it starts a command held).
cat > "$tmp/term-parent" <<'TERM'
#!/usr/bin/env bash
# term-parent <shell> <status> [wait]: SIGTERM to the shell once it catches SIGTERM, then the status
# (with "wait", a wait for a signal first).
until (( 0x$(awk '/^SigCgt/ { print $2 }' "/proc/$1/status") & 0x4000 )); do sleep 0.01; done
kill -TERM "$1"
[ "${3:-}" != wait ] || sleep 60
exit "$2"
TERM
chmod +x "$tmp/term-parent"
while IFS='|' read -r how command wanted; do
  output="$(timeout -k 5 30 bash -c 'source "$1"; kill() { [ "$1" = -0 ] && return 0; builtin kill "$@"; }
    '"$command"'; echo "status $child_status stopped by ${stopped_by:-nothing}"' _ "$root/scripts/stop-on-signal.sh" 2>&1)"
  if [ "$output" != "$wanted" ]; then
    fail "$how with process numbers given anew: \"$output\", not \"$wanted\""
  else
    echo "ok: $how waits for its own command"
  fi
done <<WAITS
held|held sh -c "exit 3"|status 3 stopped by nothing
held through a signal|held "$tmp/term-parent" \$\$ 3|status 3 stopped by TERM
run_child through a signal|run_child "$tmp/term-parent" \$\$ 4 wait|status 143 stopped by TERM
WAITS

if [ $failures -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
