#!/usr/bin/env bash
# Sets up the machine, builds the verification program (the program, its libraries and the
# stand-ins it loads; the tests' own programs are left to scripts/test-all.sh) and runs a test set
# (default "QM", the program's own default) in a fresh working folder of its own,
# build/default/sets/manual/run/work; a run that dies is started again until the sequence of runs
# is complete (scripts/run-sequence.sh). The program's console goes to the terminal and to
# console.txt beside its HTML report. Then a plain summary: either every failure is on the set's
# list of expected failures (verification/expected-failures/<set>.txt), each printed with its
# reason, and the script ends with status 0 ("Result: OK"), or it names the unexpected failures (a
# test that crashed among them, unless its entry expects a crash: scripts/expected-failures.sh), an
# output the program lost (its status 6, the console among them), a console that does not hold all
# that the program's own summary counts (lines of it lost while the run went on, as a log rotation that
# copies the file and empties it loses them: the failures cannot be judged from it) or a run that ended
# without its summary, and ends with status 1 ("Result: FAILED"). A set-up, a build or a working folder
# that fails (or, for an interrupted run, a console.txt that is neither the console the script made for
# it nor a copy of it, under its one name) ends it with status 1 before anything is run. Where the same
# command goes on later it ends with the program's status: 4 when another program runs in the working
# folder, 5 when a write was lost for lack of room (also one of the script's own files before the run,
# which it names), 7 when the program's run-control file went away; and 8 when trialdeck.lst in the
# working folder holds no record the program can take up (no test is run, and neither that file nor the
# report is changed).
#   scripts/trialdeck.sh [TESTSET] [RUNLEVEL] [/s]
#   scripts/trialdeck.sh --help | -h | --version
# --help (or -h) and --version answer at once, before the set-up and the build: the version is the
# checkout's (the one CMakeLists.txt stamps into the program that the script builds and runs).
# The arguments go to the program as they are (`trialdeck --help` describes them), except the path
# switch (/p FOLDER): the script owns the working folder, and refuses it. Every argument is checked
# as the program checks it before anything is built or touched: one the program would refuse (a
# misspelt test set such as CROE, an unknown switch such as -P) ends the script with status 2.
# Ctrl-C (SIGINT), SIGTERM, SIGHUP or SIGQUIT stops whatever the script started (the build with its
# compilers, the program, the console shown) at once and the script with status 130, 143, 129 or
# 131, saying when it stopped (during the set-up, the build or the laying out of the working folder,
# or in the run); the working folder keeps the interrupted sequence, and the same command started
# again goes on with it (the interrupted test runs again; also after a snapshot of the working folder by
# hard links, cp -al, in copies of one name of its files), while other arguments start afresh. Once the
# run is complete, a signal does not stop the summary: it is made whole, and the script ends with its
# status. One script at a time builds and runs in a checkout: a second one started meanwhile says so and
# ends with status 1.
# TRIALDECK_JOBS: the number of build jobs (default: the number of cores).
set -euo pipefail
# The checkout's physical path, whatever links the script was started through: the build tree's cache
# holds the path it was configured from, and a second path would make CMake configure and build anew.
root="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")/.." && pwd -P)"
# A checkout whose path holds a newline is refused before anything is built or touched: CMake would
# write the path into the build tree's cache, which no later start could read again.
case "$root" in
  *$'\n'*)
    echo "scripts/trialdeck.sh: the checkout's path holds a newline, which the build cannot take; move or rename" >&2
    echo "it. Nothing was built or run." >&2
    exit 2 ;;
esac
source "$root/scripts/expected-failures.sh"
source "$root/scripts/own-files.sh"

# Blanks (only these) around an argument, as the program removes them: from both ends for a
# switch, from the end for a test set.
trim_right() {
  local text="$1"
  while [[ "$text" == *" " ]]; do text="${text% }"; done
  printf '%s' "$text"
}
trim() {
  local text
  text="$(trim_right "$1")"
  while [[ "$text" == " "* ]]; do text="${text# }"; done
  printf '%s' "$text"
}

usage="usage: scripts/trialdeck.sh [ALL | QM | CORE | PROB | PROBABILISTIC] [run level] [/s]"

# A run level as the program reads it: leading blanks, an optional sign and digits, then nothing,
# or a blank, a comma or a slash and anything; a value that a 32-bit integer holds.
is_run_level() {
  local text="$1" digits
  [[ "$text" =~ ^[[:blank:]]*([+-]?)([0-9]+)([[:blank:],/].*)?$ ]] || return 1
  digits="${BASH_REMATCH[2]}"
  while [[ "$digits" == 0?* ]]; do digits="${digits#0}"; done
  [ ${#digits} -lt 10 ] && return 0
  [ ${#digits} -gt 10 ] && return 1
  if [ "${BASH_REMATCH[1]}" = - ]; then [[ ! "$digits" > 2147483648 ]]; else [[ ! "$digits" > 2147483647 ]]; fi
}

# Every argument checked as the program checks it (trialdeck --help), before anything is built or
# touched; the test set as the program takes it (a later keyword wins).
set_name=QM
request=run
errors=()
position=0
for argument in "$@"; do
  position=$((position + 1))
  if [ ${#argument} -gt 128 ]; then
    errors+=("Argument $position is longer than 128 characters")
    continue
  fi
  switch="$(trim "$argument")"
  case "$switch" in
    -p|/p|-path|/path)
      echo "scripts/trialdeck.sh: the switch $switch is not taken here: the script runs the program in a working" >&2
      echo "folder of its own, $root/build/default/sets/manual/run/work. To run in a folder of yours," >&2
      echo "lay it out with scripts/prepare-workdir.sh and start build/default/run/bin/trialdeck there." >&2
      exit 2 ;;
    --help|-h) [ $request = run ] && request=help; continue ;;
    --version) [ $request = run ] && request=version; continue ;;
    -s|/s|-silent|/silent) continue ;;
  esac
  upper="$(trim_right "$argument" | LC_ALL=C tr '[:lower:]' '[:upper:]')"
  case "$upper" in
    ALL) set_name=ALL ;;
    QM) set_name=QM ;;
    CORE) set_name=CORE ;;
    PROB|PROBABILISTIC) set_name=PROB ;;
    *) is_run_level "$upper" || errors+=("Argument \"$argument\" is neither a test set, a run level nor a switch") ;;
  esac
done
if [ $request = help ]; then
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
  exit 0
fi
if [ $request = version ]; then
  version="$(sed -n 's/^project(trialdeck VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$root/CMakeLists.txt" 2> /dev/null)"
  if [ -z "$version" ]; then
    echo "scripts/trialdeck.sh: $root/CMakeLists.txt names no version of the program." >&2
    exit 1
  fi
  echo "trialdeck $version"
  exit 0
fi
if [ $request = run ] && [ ${#errors[@]} -gt 0 ]; then
  for error in "${errors[@]}"; do echo "scripts/trialdeck.sh: $error" >&2; done
  echo "$usage" >&2
  echo "scripts/trialdeck.sh --help says more. Nothing was built or run." >&2
  exit 2
fi

# One script at a time in a checkout: two would build in the same folder and run in the same working
# folder. The lock (on the build folder itself, so that no file is written for it) is held until the
# script and everything it started have ended.
mkdir -p "$root/build"
exec 9< "$root/build"
if ! flock -n 9; then
  echo "scripts/trialdeck.sh: another scripts/trialdeck.sh is building or running in $root, or what it" >&2
  echo "started is still ending; start again when it has ended. Nothing was built or run." >&2
  exit 1
fi

# A signal stops each step at once, with what it started (stop-on-signal.sh), and the script ends with
# the signal's status wherever it then ends: also where a line it writes can no longer reach the
# terminal that is gone (SIGHUP), which would otherwise end it with 1.
source "$root/scripts/stop-on-signal.sh"
trap '[ -z "$stopped_by" ] || exit "$(stopped_status)"' EXIT
stop_before_tests() {  # stop_before_tests <when and what is left undone>
  if [ -n "$stopped_by" ]; then
    echo "scripts/trialdeck.sh: stopped by SIG$stopped_by $1." >&2
    exit "$(stopped_status)"
  fi
}
# A set-up or a build that fails ends the script with status 1: nothing is run.
step() {  # step <what> <command> [arguments...]
  local what="$1"; shift
  run_child "$@"
  stop_before_tests "during the $what, before the tests ran"
  if [ "$child_status" -ne 0 ]; then
    echo "scripts/trialdeck.sh: the $what failed ($1 ended with status $child_status): nothing was run." >&2
    exit 1
  fi
}
# The build's presets are read from the checkout's root, whatever folder the script was started in.
cd "$root"
# In the foreground, where sudo can ask for a password at the terminal (a signal then waits for it).
setup_status=0
"$root/scripts/setup.sh" || setup_status=$?
stop_before_tests "during the set-up (scripts/setup.sh): nothing was built or run"
if [ $setup_status -ne 0 ]; then
  echo "scripts/trialdeck.sh: the set-up (scripts/setup.sh) failed with status $setup_status: nothing was built or run." >&2
  exit 1
fi
jobs="${TRIALDECK_JOBS:-$(nproc)}"
step configuration cmake --preset default > /dev/null
step build cmake --build --preset default -j "$jobs" --target trialdeck

bin="$root/build/default/run/bin"
work="$root/build/default/sets/manual/run/work"
# A file of the script's own written before the run by a command (write_file, new_file): where it
# cannot be written, the script says so and ends before anything is run, with status 5 where the disk
# (or the size limit of the process's files) had no room for it, as the program ends for a write it
# lost so (the same command goes on once there is room), 1 otherwise.
own_write() {  # own_write <file> <command> [arguments...]
  local file="$1" said
  shift
  # In the C locale, whose words for a lack of room are the ones looked for below.
  said="$(LC_ALL=C "$@" 2>&1)" && return 0
  case "$said" in
    *"No space left on device"* | *"Disk quota exceeded"* | *"File too large"*)
      echo "scripts/trialdeck.sh: could not write $file (${said##*: }): nothing was run. Make room, then run the" >&2
      echo "same command again." >&2
      exit 5 ;;
  esac
  echo "scripts/trialdeck.sh: could not write $file${said:+ ($said)}: nothing was run." >&2
  exit 1
}
# A file as the script knows its console: its device, its inode and its time of birth to the
# nanosecond (where the file system keeps one), which a new file under the name of one removed does not
# share, though it may get the inode freed (in the same second).
console_identity() { stat -L -c %d:%i:%.9W -- "$1"; }
# Whether the identity noted is that of the file now: by its inode and time of birth. Not by its
# device, which a file system that numbers its devices when it is mounted (NFS, btrfs) may change from
# one mount to the next, as after a power cut. (The note of an earlier script holds whole seconds.)
same_console() {  # same_console <noted> <now>
  local noted="${1#*:}" now="${2#*:}"
  [[ "$noted" == *.* ]] || now="${now%.*}"
  [ "$noted" = "$now" ]
}
# The note of the console (trialdeck.sh-console): its identity, then what the script saw of it, its
# length and the digest of its bytes up to there. The console only grows, so those bytes stay its
# first ones: a copy of it (restored from a backup by cp -a, rsync -a or tar, moved from another file
# system) begins with them too, and is known by them where its identity is another file's.
console_note() {  # console_note <file>
  local length digest
  length="$(stat -L -c %s -- "$1")" && digest="$(head -c "$length" -- "$1" | sha256sum)" &&
    echo "$(console_identity "$1") $length ${digest%% *}"
}
# Whether a file begins with the bytes noted; a note that saw none vouches for no file.
holds_noted() {  # holds_noted <file> <length> <digest>
  local digest
  [[ "$2" =~ ^[1-9][0-9]*$ ]] && [ "$(stat -L -c %s -- "$1")" -ge "$2" ] &&
    digest="$(head -c "$2" -- "$1" | sha256sum)" && [ "${digest%% *}" = "$3" ]
}
# Refuses a start that would go on in another file than the console of the interrupted run, saying
# what the user can do.
not_the_console() {  # not_the_console <why> [<what else the user can do>]
  echo "scripts/trialdeck.sh: $work/console.txt is not the console of the interrupted run ($1)," >&2
  echo "and nothing is written through it: nothing was run. The run goes on only in its console, which holds its" >&2
  echo "results so far: to go on, put that console back as console.txt (the file itself or a copy of it, from a" >&2
  echo "backup, say), or remove $work/trialdeck.lst to start afresh.${2:+ $2}" >&2
  exit 1
}
# An interrupted sequence of the same arguments goes on; anything else starts afresh.
copy=""  # the console goes on in a copy of it, another file than the one noted
arguments=""
if [ $# -gt 0 ]; then arguments="$(printf '%q ' "$@")"; arguments="${arguments% }"; fi
# (The script's own files are read whatever other names they have: a snapshot of the working folder made
# by hard links, cp -al, gives each of them a second name, and their content is still the run's. They
# are written only by a new file put in place, which leaves the other names' file as it was.)
if [ -f "$work/trialdeck.lst" ] && [ ! -L "$work/trialdeck.lst" ] &&
   [ -f "$work/trialdeck.sh-arguments" ] && [ ! -L "$work/trialdeck.sh-arguments" ] &&
   [ "$(cat "$work/trialdeck.sh-arguments")" = "$arguments" ]; then
  # The run goes on only in its own console, under its one name: the file the script made and noted
  # (trialdeck.sh-console, below), or a copy of it (a file that begins with the bytes the script saw of
  # it). The console holds the results of the runs so far, which the summary reads: a run that went on
  # in a new file would leave them out, and a file put under the name since (a user's file renamed to
  # console.txt) is not the script's to write to. The identity of the file judged is kept, so that the
  # file opened below is known to be this one.
  if [ ! -e "$work/console.txt" ] && [ ! -L "$work/console.txt" ]; then
    not_the_console "it is gone"
  elif [ ! -f "$work/console.txt" ] || [ -L "$work/console.txt" ]; then
    not_the_console "a link, a FIFO or a folder"
  fi
  judged="$(console_identity "$work/console.txt")"
  if [ -e "$work/trialdeck.sh-console" ] || [ -L "$work/trialdeck.sh-console" ]; then
    if [ ! -f "$work/trialdeck.sh-console" ] || [ -L "$work/trialdeck.sh-console" ]; then
      not_the_console "the script's note of which file it is, trialdeck.sh-console, is a link, a FIFO or a folder" \
        "Where console.txt is that console, remove $work/trialdeck.sh-console, and the same command takes it up as it is."
    fi
    read -r noted_identity noted_length noted_digest < "$work/trialdeck.sh-console" || true
    same_console "${noted_identity:-}" "$judged" || copy=yes
    if [ -n "$copy" ] && ! holds_noted "$work/console.txt" "${noted_length:-}" "${noted_digest:-}"; then
      if ! [[ "${noted_length:-}" =~ ^[1-9][0-9]*$ ]]; then
        # The script had seen none of the console's bytes (its note is that of a start whose program
        # had not ended: the start was killed, or the folder copied, before; or the note was lost with
        # the power): the program knows the console, and a copy of it, by what its record in place
        # keeps of it, whatever moment the copy was taken at.
        if ! why="$(cd "$work" && "$bin/trialdeck" --console-check < console.txt 2> /dev/null)"; then
          echo "scripts/trialdeck.sh: $work/console.txt is not known as the console of the interrupted run: it is another" >&2
          echo "file than the script made, the script had seen none of the console's bytes, and the program finds that" >&2
          echo "${why:-it cannot tell}. Nothing is written through it, and nothing was run. Where console.txt is that" >&2
          echo "console all the same, remove $work/trialdeck.sh-console, the script's note of it, and the same command" >&2
          echo "takes it up as it is; to start afresh, remove $work/trialdeck.lst." >&2
          exit 1
        fi
      elif [ "$(stat -c %s -- "$work/console.txt")" -lt "$noted_length" ]; then
        not_the_console "another file, shorter than the $noted_length bytes that the console held when the script last saw it"
      else
        not_the_console "another file, which does not begin with the $noted_length bytes that the console held when the script last saw it"
      fi
    fi
  fi
  # Files of the working folder with another name too: a snapshot made by hard links (cp -al, as
  # snapshot backups make) gives each file a second name, and a user may link one elsewhere. Neither the
  # script nor the program writes through such a name (the program would lose the output, status 6), but
  # their content is the run's: the run goes on in copies of one name, each put in its place, and the
  # other names keep the files as they were. No program may run in the folder meanwhile (it holds the
  # folder locked).
  if [ -n "$(find "$work" -type f -links +1 -print -quit)" ]; then
    exec {folder_lock}< "$work"
    if ! flock -n "$folder_lock"; then
      echo "scripts/trialdeck.sh: another program runs in $work; start again when it has ended. Nothing was run." >&2
      exit 4
    fi
    while IFS= read -r -d '' file; do
      own_write "$file" one_name "$file"
    done < <(find "$work" -type f -links +1 -print0)
    exec {folder_lock}<&-
    if [ "$(console_identity "$work/console.txt")" != "$judged" ]; then
      judged="$(console_identity "$work/console.txt")"
      copy=yes
    fi
  fi
  echo "Going on with the interrupted run in $work (to start afresh, remove $work/trialdeck.lst first)."
  fresh=no
else
  run_child "$root/scripts/prepare-workdir.sh" "$root/run" "$bin" "$work"
  stop_before_tests "while laying out the working folder, before the tests ran"
  case $child_status in
    0) ;;
    4) echo "scripts/trialdeck.sh: another program runs in $work; start again when it has ended. Nothing was run." >&2
       exit 4 ;;
    *) echo "scripts/trialdeck.sh: the working folder $work could not be laid out (scripts/prepare-workdir.sh says" >&2
       echo "why): nothing was run." >&2
       exit 1 ;;
  esac
  own_write "$work/trialdeck.sh-arguments" write_file "$work/trialdeck.sh-arguments" < <(printf '%s' "$arguments")
  own_write "$work/console.txt" new_file "$work/console.txt"
  fresh=yes
fi
cd "$work"
# The console is the file made (or checked) above, held open: the program writes to it, and the script
# reads it through this descriptor, never again through its name, which a user may have removed, linked
# or replaced while the run went on, or a log rotation moved.
exec {console}>> console.txt
console_file="/dev/fd/$console"
# The file opened is the one judged or made above by its name: a file put under the name in between is
# not the console either. A console that goes on is the one judged; one just made is the empty file of
# one name under console.txt.
if [ $fresh = no ] && [ "$(console_identity "$console_file")" != "$judged" ]; then
  not_the_console "another file was put in its place"
fi
if [ $fresh = yes ] && { ! own_file console.txt || [ ! -f console.txt ] ||
   [ "$(stat -c %d:%i:%s -- console.txt)" != "$(stat -L -c %d:%i -- "$console_file"):0" ]; }; then
  echo "scripts/trialdeck.sh: another file was put in the place of the console $work/console.txt as it was made," >&2
  echo "and nothing is written through it: nothing was run. Run the same command again." >&2
  exit 1
fi
# Noted where the console is made (and where an interrupted run of an earlier script has no note);
# a run that goes on writes nothing else of the script's own before the program, but the note of a
# copy of the console that it takes up (its identity, and all it holds), so that a start after this
# one knows it as the console (where that note cannot be written, the one before vouches for the copy
# as it did).
if [ $fresh = yes ] || { [ ! -e trialdeck.sh-console ] && [ ! -L trialdeck.sh-console ]; }; then
  own_write "$work/trialdeck.sh-console" write_file trialdeck.sh-console <<< "$(console_note "$console_file")"
elif [ -n "$copy" ] && note="$(console_note "$console_file" 2> /dev/null)"; then
  write_file trialdeck.sh-console <<< "$note" 2> /dev/null || true
fi
# The script's own files of a fresh start on the disk before the program starts, as the layout is
# (prepare-workdir.sh): the program's record, which it syncs, vouches for them too, and a power cut that
# kept it and lost the arguments of the run would have the same command start afresh without a word.
if [ $fresh = yes ]; then own_write "$work" sync -- trialdeck.sh-arguments console.txt trialdeck.sh-console .; fi
console_id="$(stat -L -c %d:%i -- "$console_file")"
# True while the console's file has one name, wherever it lies now (renamed away by a log rotation, it
# is still the console); a second name (a user's link) or none (removed) loses it.
console_kept() {
  [ "$(stat -L -c %d:%i:%h -- "$console_file" 2> /dev/null)" = "$console_id:1" ]
}

# The console goes to console.txt, a file (so that a run that dies is completed exactly, see
# run-sequence.sh), and from there to the terminal. Ctrl-C, Ctrl-\, SIGTERM or SIGHUP stops the program at
# once (stop-on-signal.sh); run-sequence.sh then says how to go on. What shows the console reads it through
# the descriptor and ends by itself within a tenth of a second of run-sequence.sh, after the last lines
# that it wrote (its words on how to go on).
export TRIALDECK_STOP_HINT="To go on where it stopped (the interrupted test runs again), run scripts/trialdeck.sh${arguments:+ $arguments}
again; to start afresh, remove $work/trialdeck.lst first."
from=$(stat -L -c %s -- "$console_file")
"${own_group[@]}" "$root/scripts/run-sequence.sh" "$bin/trialdeck" "$@" /s >&"$console" 2>&1 {console}>&- &
child_pid=$!
tail -c +$((from + 1)) -s 0.1 --pid="$child_pid" -f "$console_file" &
shown=$!
wait_child
status=$child_status
wait "$shown" || true
# What the script saw of its console, noted for the start that goes on (a copy of the console is known
# by it). Where it cannot be noted, the note of the start stays, which vouches for the console too.
if console_kept && note="$(console_note "$console_file" 2> /dev/null)"; then
  write_file trialdeck.sh-console <<< "$note" 2> /dev/null || true
fi
if [ -n "$stopped_by" ]; then
  # A signal that came as the run completed (run-sequence.sh says so) leaves nothing to go on with.
  if ! { [ -f trialdeck.lst ] && [ ! -L trialdeck.lst ]; } && grep -q "^Number of tests run:" "$console_file"; then
    echo "scripts/trialdeck.sh: stopped by SIG$stopped_by as the run completed, before its summary: no test is left to run." >&2
    echo "Its console is $(readlink "/proc/$$/fd/$console")$([ -f trialdeck.html ] && echo ", its report $work/trialdeck.html")." >&2
    echo "A start of scripts/trialdeck.sh again lays out $work anew and runs every test again." >&2
  fi
  exit "$(stopped_status)"
fi

# True where the working folder (the script's current folder) was removed: it has no name left.
folder_gone() { [ "$(stat -c %h -- . 2> /dev/null || echo 0)" = 0 ]; }

# The summary of a complete run: a moment's work, made whole whatever signal comes meanwhile (a signal
# would leave a complete run without its result, and the same command again would run it afresh).
summarise() {
  # An output of the program lost (status 6): its console when the file the program wrote gained a second
  # name or lost its last (the program then wrote nothing more to it, its summary included).
  lost="an output of the program was lost (status 6; console.txt names it): the results are incomplete"
  if ! console_kept; then
    lost="the program's console was lost (status 6): console.txt was removed, linked or replaced while the run went
    on, and what the program wrote after that, its summary included, is in no file: the results are incomplete"
  fi
  echo
  if folder_gone; then
    echo "Console:     lost with the working folder $work, which was removed"
  elif ! console_kept; then
    echo "Console:     lost: $work/console.txt no longer names the program's console"
  else
    echo "Console:     $(readlink "/proc/$$/fd/$console")"
  fi
  if [ -f trialdeck.html ]; then echo "HTML report: $work/trialdeck.html"; fi
  # Statuses after which the same command goes on later: the run is not done.
  case $status in
    4) echo "The program ended with status 4: another program runs in $work (see console.txt); start again when it"
       echo "has ended."
       exit 4 ;;
    5) echo "The program ended with status 5: a write was lost for lack of room (console.txt names the file, where it"
       echo "had room to): make room and run scripts/trialdeck.sh${arguments:+ $arguments} again to go on where it stopped."
       exit 5 ;;
    7) # The working folder removed with all it held (the console, whose words on it went with it, too).
       if folder_gone; then
         echo "The program ended with status 7: the working folder $work was removed while the run went on, with"
         echo "the console, the report and trialdeck.lst in it: nothing is left to go on with. Run"
         echo "scripts/trialdeck.sh${arguments:+ $arguments} again to lay it out afresh and run every test again."
         exit 7
       fi
       echo "The program ended with status 7: its run-control file went away while the run went on (the console says"
       echo "so), and no trialdeck.lst is left to go on from."
       exit 7 ;;
    8) echo "The program ended with status 8: $work/trialdeck.lst holds no record it can take up (console.txt says"
       echo "why); no test was run, and neither that file nor the report was changed. Put back what the earlier run"
       echo "left, or move $work/trialdeck.lst away to start afresh."
       exit 8 ;;
  esac
  if ! grep -q "^Number of tests run:" "$console_file"; then
    echo "The program ended without its summary (status $status)."
    if [ "$status" -eq 6 ]; then echo "  PROBLEM: $lost"; fi
    echo "Result: FAILED"
    exit 1
  fi

  list="$root/verification/expected-failures/$set_name.txt"
  stream="$work/stream"
  rm -rf -- "$stream"
  mkdir -- "$stream"
  "$root/scripts/read-stream.pl" "$stream" < "$console_file" > /dev/null
  : > "$stream/expected.all"
  if [ -f "$list" ]; then collect_expected "$list" > "$stream/expected.all"; fi
  # Each failure, expected or not: "test<TAB>name" for a failed test, "outside<TAB>text" for a failure
  # outside a test.
  failures="$( (sed 's/^/test\t/' "$stream/failed.txt"; sed 's/^/outside\t/' "$stream/outside.txt") | sort -u)"
  reason() { awk -F'\t' -v kind="$1" -v name="$2" '$1 == kind && $2 == name { print $3; exit }' "$stream/expected.all"; }

  unexpected=()
  expected=()
  while IFS=$'\t' read -r kind name; do
    [ -n "$kind" ] || continue
    label="$name"
    if [ "$kind" = outside ]; then
      label="outside a test: $name"
      why="$(reason outside "$name")"
    elif grep -qxF -- "$name" "$stream/crashed.txt"; then
      # A test that crashed (a bad address, an abort, a kill) is expected only where its entry says that it
      # ends the program: the reason of a test: entry explains the values it fails on, never a death, and a
      # regression that makes such a test crash must not pass.
      why="$(reason crash "$name")"
      label="$name (crashed"
      if [ -z "$why" ] && [ -n "$(reason test "$name")" ]; then
        label+=": $(basename "$list") lists it as failing its assertions, not as crashing"
      fi
      label+=")"
    else
      why="$(reason test "$name")"
      [ -n "$why" ] || why="$(reason crash "$name")"
    fi
    if [ -n "$why" ]; then expected+=("$label"$'\n'"      why: $why"); else unexpected+=("$label"); fi
  done <<< "$failures"
  mapfile -t problems < "$stream/problems.txt"
  # The failures are those of the stream only where it shows all that the program's own summary counts:
  # a console that lost lines while the run went on (emptied or cut, as a log rotation that copies the
  # file and empties it does) may have lost an unexpected failure with them.
  mapfile -t unaccounted < "$stream/unaccounted.txt"
  if [ ${#unaccounted[@]} -gt 0 ]; then
    problem="console.txt does not hold all that the program's own summary counts, so which tests failed cannot be
    judged from it (lines of it were lost while the run went on, as when a log rotation copies the file and
    empties it)$([ -f trialdeck.html ] && echo "; the program's report, $work/trialdeck.html, has a row for
    every test"). The summary and the stream:"
    for disagreement in "${unaccounted[@]}"; do problem+=$'\n'"      $disagreement"; done
    problems+=("$problem")
  fi

  echo
  echo "Summary of test set $set_name (the program ended with status $status):"
  # Status 6: an output of the program was lost (its report, its progress file, its console, or a file
  # a test writes), so what the run left is not what it reports, whatever the tests' results.
  if [ "$status" -eq 6 ]; then
    problems+=("$lost")
  elif [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
    problems+=("the program ended with status $status (console.txt says why): the run is not complete")
  fi
  if [ ${#unexpected[@]} -eq 0 ] && [ ${#problems[@]} -eq 0 ]; then
    if [ ${#expected[@]} -eq 0 ]; then
      echo "  every test that ran passed."
    else
      echo "  every failure is an expected one here (listed in verification/expected-failures/$set_name.txt):"
      for entry in "${expected[@]}"; do echo "    - $entry"; done
    fi
    echo "Result: OK"
    exit 0
  fi
  for name in "${unexpected[@]}"; do echo "  UNEXPECTED FAILURE: $name"; done
  for problem in "${problems[@]}"; do echo "  PROBLEM: $problem"; done
  [ ${#expected[@]} -eq 0 ] || echo "  (and ${#expected[@]} expected failure(s), listed in verification/expected-failures/$set_name.txt)"
  echo "Result: FAILED"
  exit 1
}
held summarise
if [ -n "$stopped_by" ] && [ "$stopped_by" != HUP ]; then
  echo "scripts/trialdeck.sh: SIG$stopped_by came while the script made its summary: the summary above was made whole first."
  stopped_by=""
fi
exit "$child_status"
