# Reading a list of expected failures (verification/expected-failures/<set>.txt); sourced by
# check-testset.sh and trialdeck.sh.
#
# Each expected failure is a line
#   test: <the test's full description, as in its testStarted line>
# for a test expected to fail its assertions, or
#   crash: <the test's full description>
# for a test expected to end the program (a fatal error it cannot return from), which the next start
# reports as "Crashed", or, for a failed assertion that a suite makes between tests,
#   outside: <TEXT (DETAILS) as in its build problem, after "Failed outside a test: ">
# followed by its reason,
#   why:  <the reason it cannot pass here>
# Several test:, crash: and outside: lines in a row share the one why: line after them. A test that
# crashed (a bad address, an abort, a kill: "Crashed" in the report and the console) is an
# unexpected failure unless its entry is a crash: line: the reason of a test: line explains the
# values it fails on, never a death.
# and "include: <list>" lines that take in another list of the same folder (test set "ALL" runs
# the suites of the other sets, and so expects their failures too).
# Blank lines and lines beginning with # are ignored.

# Reads one list into lines "test<TAB>name<TAB>reason", "crash<TAB>name<TAB>reason" and
# "outside<TAB>text<TAB>reason", and
# "@include <file>" lines; fails, naming the fault on standard error, on a malformed list.
read_expected_list() {
  awk '
    function unexplained() {
      for (i = 1; i <= pending; i++) { print "entry without a reason: " name[i] > "/dev/stderr"; bad = 1 }
      pending = 0
    }
    /^[[:space:]]*(#|$)/ { next }
    /^include:[[:space:]]*/ { unexplained(); sub(/^include:[[:space:]]*/, ""); print "@include " $0; next }
    /^(test|crash|outside):[[:space:]]*/ {
      pending++; kind[pending] = $0; sub(/:.*/, "", kind[pending])
      sub(/^(test|crash|outside):[[:space:]]*/, ""); name[pending] = $0; next }
    /^why:[[:space:]]*[^[:space:]]/ { if (pending == 0) { print "reason without a test" > "/dev/stderr"; bad = 1 }
                           reason = $0; sub(/^why:[[:space:]]*/, "", reason)
                           for (i = 1; i <= pending; i++) print kind[i] "\t" name[i] "\t" reason
                           pending = 0; next }
    { print "unreadable line: " $0 > "/dev/stderr"; bad = 1 }
    END { unexplained(); exit bad }
  ' "$1" || return 1
}

# The entries of a list and of the lists it includes.
collect_expected() {
  local entries line
  entries="$(read_expected_list "$1")" || return 1
  while IFS= read -r line; do
    case "$line" in
      "") ;;
      "@include "*) collect_expected "$(dirname "$1")/${line#@include }" || return 1 ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <<< "$entries"
}
