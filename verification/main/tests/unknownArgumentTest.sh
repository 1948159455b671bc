#!/usr/bin/env bash
# An argument the verification program cannot take ends it before any test: a line naming the
# argument and the usage line on standard error, status 2, and no file written in the folder
# (a misspelt "CORE" must not run "QM" and end as a pass).
#   unknownArgumentTest.sh <trialdeck program>
set -uo pipefail
program="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
for arguments in "CROE" "core 2 x7" "/S"; do
  rm -rf "${tmp:?}"/*
  # shellcheck disable=SC2086
  (cd "$tmp" && "$program" $arguments > out.txt 2> err.txt)
  status=$?
  if [ $status -ne 2 ]; then
    echo "FAILED: trialdeck $arguments ended with status $status, not 2"; failures=$((failures + 1))
  fi
  if ! grep -q "^usage: trialdeck " "$tmp/err.txt" || ! grep -q "is neither a test set, a run level nor a switch" "$tmp/err.txt"; then
    echo "FAILED: trialdeck $arguments did not name the argument and the usage:"; cat "$tmp/err.txt"
    failures=$((failures + 1))
  fi
  if [ -s "$tmp/out.txt" ] || [ "$(ls "$tmp")" != "$(printf 'err.txt\nout.txt')" ]; then
    echo "FAILED: trialdeck $arguments ran or wrote files:"; ls "$tmp"; cat "$tmp/out.txt"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] && echo "ok: unknown arguments end the program with its usage and status 2"
exit $((failures > 0))
