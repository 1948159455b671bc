#!/usr/bin/env bash
# Arguments that end the verification program before any test, writing no file in the folder:
#   - one it cannot take: a line naming it and the usage line on standard error, status 2 (a
#     misspelt "CORE" must not run "QM" and end as a pass; an unknown switch; a path switch without
#     its folder, which must not run in the current folder; an argument over 128 characters);
#   - "--help" or "-h": the usage on standard output, status 0;
#   - "--version": the version that the program file carries in its stamp, status 0;
#   - "--console-check" where no progress file lies: status 1, saying why on standard output.
#   argumentsTest.sh <trialdeck program>
set -uo pipefail
program="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAILED: trialdeck $1"; failures=$((failures + 1)); }

# The version as the program file carries it, read from the file itself.
stamp="$(grep -a -o '@(#)QuellmarkFileVersion=[0-9]*\.[0-9]*\.[0-9]*\.[0-9]*' "$program" | head -n 1)"
version="${stamp#*=}"
[ -n "$version" ] || { echo "FAILED: no version stamp in $program"; exit 1; }

# <arguments> <status> <stream: out or err> <first line of that stream>
while IFS='|' read -r arguments wanted stream first; do
  [ -n "$arguments" ] || continue
  rm -rf "${tmp:?}"/*
  # shellcheck disable=SC2086
  (cd "$tmp" && "$program" $arguments > out.txt 2> err.txt)
  status=$?
  [ $status -eq "$wanted" ] || fail "$arguments ended with status $status, not $wanted"
  other=err; [ "$stream" = err ] && other=out
  if [ "$(head -n 1 "$tmp/$stream.txt")" != "$first" ] || [ -s "$tmp/$other.txt" ]; then
    fail "$arguments: expected \"$first\" first on standard $stream and nothing on the other; out:"
    cat "$tmp/out.txt"; echo "  err:"; cat "$tmp/err.txt"
  fi
  if [ "$(ls -A "$tmp")" != "$(printf 'err.txt\nout.txt')" ]; then
    fail "$arguments wrote files:"; ls -A "$tmp"
  fi
done <<LINES
CROE|2|err|Argument "CROE" is neither a test set, a run level nor a switch
core 2 x7|2|err|Argument "x7" is neither a test set, a run level nor a switch
/S|2|err|Argument "/S" is neither a test set, a run level nor a switch
-P|2|err|Argument "-P" is neither a test set, a run level nor a switch
/p|2|err|The switch /p has no folder after it
core -path|2|err|The switch -path has no folder after it
xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx|2|err|Argument 1 is longer than 128 characters
--help|0|out|usage: trialdeck [ALL | QM | CORE | PROB | PROBABILISTIC] [run level] [/s] [/p folder]
-h|0|out|usage: trialdeck [ALL | QM | CORE | PROB | PROBABILISTIC] [run level] [/s] [/p folder]
core -p . --help|0|out|usage: trialdeck [ALL | QM | CORE | PROB | PROBABILISTIC] [run level] [/s] [/p folder]
--version|0|out|trialdeck $version
CROE --version|0|out|trialdeck $version
LINES

# --console-check in a folder without a progress file: the file on standard input is no run's console
# (status 1, why on standard output), and no file is written.
rm -rf "${tmp:?}"/*
printf 'a line\n' > "$tmp/in.txt"
(cd "$tmp" && "$program" --console-check < in.txt > out.txt 2> err.txt)
status=$?
if [ $status -ne 1 ] || [ "$(cat "$tmp/out.txt")" != "trialdeck.lst cannot be read" ] || [ -s "$tmp/err.txt" ] ||
   [ "$(ls -A "$tmp")" != "$(printf 'err.txt\nin.txt\nout.txt')" ]; then
  fail "--console-check without a progress file: status $status, said \"$(cat "$tmp/out.txt")\", files $(ls -A "$tmp" | tr '\n' ' ')"
fi

# An argument it cannot take is followed by the usage line.
(cd "$tmp" && "$program" CROE 2> err.txt > /dev/null)
grep -q "^usage: trialdeck " "$tmp/err.txt" || fail "CROE: no usage line on standard error"
# The help tells where the outputs go and which set is the default.
(cd "$tmp" && "$program" --help > out.txt)
grep -q "the default" "$tmp/out.txt" && grep -q "trialdeck.html" "$tmp/out.txt" ||
  fail "--help: no default set or no outputs in the help"

[ $failures -eq 0 ] && echo "ok: unknown arguments end with status 2, help and version with status 0, no file written"
exit $((failures > 0))
