# Reading a list of expected failures (verification/expected-failures/<set>.txt); sourced by
# check-testset.sh and trialdeck.sh.
#
# The list holds pairs of lines, each pair one expected failure:
#   test: <the test's full description, as in its testStarted line>
#   why:  <the reason it cannot pass here>
# or, for a failed assertion that a suite makes between tests,
#   outside: <TEXT (DETAILS) as in its build problem, after "Failed outside a test: ">
#   why:  <the reason>
# and "include: <list>" lines that take in another list of the same folder (test set "ALL" runs
# the suites of the other sets, and so expects their failures too).
# Blank lines and lines beginning with # are ignored.

# Reads one list into lines "test<TAB>name<TAB>reason" and "outside<TAB>text<TAB>reason", and
# "@include <file>" lines; fails, naming the fault on standard error, on a malformed list.
read_expected_list() {
  awk '
    /^[[:space:]]*(#|$)/ { next }
    /^include:[[:space:]]*/ { sub(/^include:[[:space:]]*/, ""); print "@include " $0; next }
    /^(test|outside):[[:space:]]*/ {
      if (name != "") { print "entry without a reason: " name > "/dev/stderr"; bad = 1 }
      kind = $0; sub(/:.*/, "", kind)
      sub(/^(test|outside):[[:space:]]*/, ""); name = $0; next }
    /^why:[[:space:]]*[^[:space:]]/ { if (name == "") { print "reason without a test" > "/dev/stderr"; bad = 1 }
                           reason = $0; sub(/^why:[[:space:]]*/, "", reason)
                           print kind "\t" name "\t" reason; name = ""; next }
    { print "unreadable line: " $0 > "/dev/stderr"; bad = 1 }
    END { if (name != "") { print "entry without a reason: " name > "/dev/stderr"; bad = 1 } exit bad }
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
