#!/usr/bin/env bash
# The verification program under random kills. Runs full sequences of a test set in fresh copies
# of the run layout, each resumed by scripts/run-sequence.sh as a user would resume it, and kills
# the program (SIGKILL) at random moments: after each start of the program, at a moment drawn
# evenly from 0 to the length of a run without kills (the shortest seen: a whole run that ends
# before its moment shortens it). Sequences are run until at least
# <kills> kills were sent. Each sequence is then held against a sequence without kills:
#   - every test of the set starts exactly once, or as often as without kills where two
#     registrations share a description (a death between tests is a test of its own, "Crashed
#     between tests");
#   - the TeamCity stream is one a consumer accepts, with no build problem besides the failures
#     outside a test (no progress file that cannot be used, no sequence given up);
#   - no test fails other than without kills, unless a kill ended it ("Crashed"): the same tests
#     fail, with the same assertion messages, and the same failures outside a test are reported;
#   - every death is one that a kill caused, or one that the sequence without kills has too (some
#     tests of "ALL" end the program by design; they must end it with kills as well): the runs die
#     in the order in which the stream reports their deaths, and a run that died otherwise fails
#     the check, naming the test reported as crashed (a resumed test that crashes because the
#     killed test before it did not leave what it needs is such a death);
#   - the ring computation report holds the title once and the lines of every test of the
#     combination suite once, as without kills, except that a test a kill ended may have fewer
#     lines (its last one cut short) or none;
#   - the closing counts are those without kills, plus what the deaths add: tests run plus the
#     deaths between tests; tests failed plus those and the tests a kill ended that passed without
#     kills; the same tests ignored; one run more per death; failed assertions at least what the
#     stream shows;
#   - no staging file is left in the copy (platform/stagingFiles.h: the temporary files of a test
#     database or a report being written, whose writer was killed, are removed by a later run), no
#     name of a removal a kill cut short (removed by a later run; but the progress file's own, where a
#     kill came at the last run's exit, after which no run comes) and no file kept aside (which the
#     program keeps only where it finds a file it did not write: in a copy of its own, none).
#   random-kills.sh [--set SET] [--seed N] [--first-at DESCRIPTION] <program> <run folder> <folder> <kills>
# --set: the test set (default QM); --seed: the seed of the moments (default: from the clock);
# --first-at: the first kill of the first sequence comes when the test of that description starts
# (a chosen moment, for a known case). <run folder> is the repository's run folder; <folder> holds
# the copies (baseline/ and sequence-N/, each with its console.txt). Prints the figures; ends with
# status 0 when every sequence holds, 1 otherwise. SIGINT (Ctrl-C), SIGQUIT, SIGTERM or SIGHUP stops
# the sequence under way at once and the script with status 130, 131, 143 or 129.
set -uo pipefail
here="$(cd -P -- "$(dirname -- "$(realpath -- "$0")")" && pwd -P)"
source "$here/stop-on-signal.sh"
set_name=QM; seed=$(( $(date +%s) % 32768 )); first_at=""
while [ $# -gt 0 ]; do
  case "$1" in
    --set) set_name="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --first-at) first_at="$2"; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 4 ]; then
  echo "usage: random-kills.sh [--set SET] [--seed N] [--first-at DESCRIPTION] <program> <run folder> <folder> <kills>" >&2
  exit 2
fi
absolute() { case "$1" in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
program="$(absolute "$1")"; src="$(absolute "$2")"; folder="$(absolute "$3")"; wanted_kills="$4"
name="$(basename "$program")"
RANDOM=$seed
unset TRIALDECK_DRIVE_X TRIALDECK_DRIVE_P
mkdir -p "$folder"
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Ends the script after a signal stopped the sequence under way.
stop_here() {
  echo "random-kills.sh: stopped by SIG$stopped_by (the copies are in $folder)"
  exit "$(stopped_status)"
}
# A command run in a folder: run_in <folder> <command> [arguments...].
run_in=(bash -c 'cd "$1" && shift && exec "$@"' run_in)

# A fresh copy of the run layout in $folder/<copy>/ (program folder <copy>/bin).
prepare() {
  local work="$folder/$1/run/work"
  "$here/prepare-workdir.sh" "$src" "$(dirname "$program")" "$work" > /dev/null || exit 2
  printf '%s\n' "$work"
}

# The running program started by the sequence of process $1 (run-sequence.sh, timeout, program).
program_of() {
  local child grandchild
  for child in $(pgrep -P "$1"); do
    for grandchild in $(pgrep -P "$child") "$child"; do
      [ "$(ps -o comm= -p "$grandchild" 2>/dev/null)" = "${name:0:15}" ] && { echo "$grandchild"; return; }
    done
  done
}

# The sequence without kills, twice: the second is the one held against, and the shorter of the two
# is the length of a run (the first may find the files of the machine's caches cold).
length=""
for copy in baseline-cold baseline; do
  work="$(prepare "$copy")"
  start=$(now_ms)
  run_child "${run_in[@]}" "$work" "$here/run-sequence.sh" "$program" "$set_name" /s > "$work/console.txt" 2>&1
  [ -z "$stopped_by" ] || stop_here
  took=$(( $(now_ms) - start ))
  if [ -z "$length" ] || [ $took -lt "$length" ]; then length=$took; fi
  if ! grep -q "^Number of runs needed" "$work/console.txt"; then
    echo "random-kills.sh: the sequence without kills did not complete"; exit 1
  fi
  "$here/read-stream.pl" "$work" < "$work/console.txt" > /dev/null
done
# Some tests end the program without kills too (tests of "ALL" whose data cannot be had here): both
# sequences must lose the same ones.
if ! cmp -s "$folder/baseline-cold/run/work/deaths.txt" "$work/deaths.txt"; then
  echo "random-kills.sh: the two sequences without kills died in different tests"; exit 1
fi
baseline="$work"
longest=$(( length + 1 ))

kills=0; sequences=0; bad=0
deaths_in_tests=0; deaths_between=0; total_runs=0; staging_left=0; bad_reports=0; unkilled=0; kills_at_exit=0
echo "Test set $set_name: a run without kills takes $length ms; a kill at a moment from 0 to $length ms after each start (seed $seed)"
while [ $kills -lt "$wanted_kills" ]; do
  sequences=$((sequences + 1))
  work="$(prepare "sequence-$sequences")"
  "${own_group[@]}" "${run_in[@]}" "$work" "$here/run-sequence.sh" "$program" "$set_name" /s \
    > "$work/console.txt" 2>&1 &
  sequence=$!
  child_pid=$sequence  # what a signal stops
  sent=0; last=""; first_run=1
  # One letter per run seen, in order: K when a kill ended it, - when it ended by itself.
  runs_seen=""
  while kill -0 "$sequence" 2> /dev/null; do
    pid="$(program_of "$sequence")"
    if [ -z "$pid" ] || [ "$pid" = "$last" ]; then sleep 0.002; continue; fi
    last="$pid"
    started=$(now_ms)
    if [ -n "$first_at" ] && [ $sequences -eq 1 ] && [ $sent -eq 0 ]; then
      until grep -qxF "Test: $first_at" "$work/console.txt" || ! kill -0 "$pid" 2> /dev/null; do sleep 0.001; done
    else
      deadline=$(( started + (RANDOM * 32768 + RANDOM) % longest ))
      while [ "$(now_ms)" -lt $deadline ] && kill -0 "$pid" 2> /dev/null; do sleep 0.005; done
    fi
    if [ "$(program_of "$sequence")" = "$pid" ] && kill -KILL "$pid" 2> /dev/null; then
      sent=$((sent + 1)); kills=$((kills + 1)); runs_seen="${runs_seen}K"
    else
      runs_seen="${runs_seen}-"
      if [ $first_run -eq 1 ]; then
        # A whole run ended before its moment came: runs are quicker now (the machine is less
        # busy) than the length measured, and the moments are drawn from its own length from now
        # on.
        took=$(( $(now_ms) - started ))
        if [ $took -lt $longest ]; then longest=$((took + 1)); fi
      fi
    fi
    first_run=0
  done
  wait "$sequence"
  status=$?
  child_pid=""
  [ -z "$stopped_by" ] || stop_here

  # A kill that came after the last run had removed its progress file found a run that had
  # completed every test and had only its exit left: the sequence then ends with the kill's status,
  # which is no fault of the recovery (the closing counts below still hold it to the run without
  # kills).
  killed_at_exit=0
  if [ $status -gt 128 ] && [ "${runs_seen: -1}" = K ] && [ ! -e "$work/trialdeck.lst" ] &&
     grep -q "^Number of runs needed" "$work/console.txt"; then
    killed_at_exit=1; kills_at_exit=$((kills_at_exit + 1))
  fi
  read -r _ _ outside_lines < <("$here/read-stream.pl" "$work" < "$work/console.txt")
  staging="$(find "$folder/sequence-$sequences" -regextype posix-extended \
               -regex '.*\.trialdeck-(staging-[A-Za-z0-9]{6}(-journal|-wal|-shm)?|aside-[A-Za-z0-9]{6}|removing-[0-9a-f]+-[A-Za-z0-9]{6})' |
             { if [ "$killed_at_exit" = 1 ]; then grep -v '/trialdeck\.lst\.trialdeck-removing-[0-9a-f]*-[A-Za-z0-9]*$'; else cat; fi; } | sort)"
  verdict="$(perl -e '
    use strict; use warnings;
    my ($baseline, $work, $status, $outsideLines, $runsSeen, $staging, $killedAtExit) = @ARGV;
    sub tests {
      my %t; my @order;
      open(my $in, "<:encoding(UTF-8)", "$_[0]/tests.txt") or die;
      while (<$in>) { chomp; my @f = split /\t/, $_, -1; $t{$f[0]} = {starts => $f[1], ignored => $f[2], crashed => $f[3], assertions => $f[4], messages => $f[5] // ""}; push @order, $f[0]; }
      return (\%t, \@order);
    }
    sub lines { open(my $in, "<:encoding(UTF-8)", $_[0]) or die; my @l = map { chomp; $_ } <$in>; return @l; }
    sub summary {
      my %s; my @l = lines("$_[0]/console.txt");
      for my $label ("Number of tests run:", "Number of tests ignored:", "Number of tests failed:", "Number of failed assertions:", "Number of runs needed to complete the tests:") {
        for (@l) { $s{$label} = $1 if /^\Q$label\E\s*(\d+)\s*$/; }
      }
      return \%s;
    }
    my ($base, $baseOrder) = tests($baseline);
    my ($seq) = tests($work);
    my (@faults, $between, $inTest, $passedButCrashed);
    ($between, $inTest, $passedButCrashed) = (0, 0, 0);
    push @faults, "the sequence ended with status $status" unless $status == 0 || $status == 1 || $killedAtExit;
    push @faults, "stream: $_" for lines("$work/problems.txt");
    for my $name (keys %$seq) {
      next if exists $base->{$name};
      if ($name eq "Crashed between tests") { $between += $seq->{$name}{starts}; next; }
      push @faults, "a test that the run without kills does not have: $name";
    }
    for my $name (@$baseOrder) {
      my ($b, $s) = ($base->{$name}, $seq->{$name});
      if (!$s) { push @faults, "never started: $name"; next; }
      push @faults, "started $s->{starts} times: $name" if $s->{starts} != $b->{starts};
      # (Counted per death: two registrations may share a description, and a kill may end each.)
      push @faults, "does not die as without kills: $name" if $s->{crashed} < $b->{crashed};
      if ($s->{crashed}) {
        $inTest += $s->{crashed};
        # The deaths of tests that did not die without kills; one of them may be that of the
        # registration that failed without kills, which counts as failed either way.
        my $extra = $s->{crashed} - $b->{crashed};
        $extra-- if $b->{assertions} && $extra > 0;
        $passedButCrashed += $extra if $extra > 0;
        next;
      }
      push @faults, "fails otherwise than without kills: $name (\"$s->{messages}\", without kills \"$b->{messages}\")"
        if $s->{messages} ne $b->{messages} || $s->{ignored} != $b->{ignored};
    }
    my @outsideBase = lines("$baseline/outside.txt");
    my @outsideSeq = lines("$work/outside.txt");
    push @faults, "failures outside a test differ: (@outsideSeq) against (@outsideBase)" if "@outsideSeq" ne "@outsideBase";
    my ($sb, $ss) = (summary($baseline), summary($work));
    my %expected = (
      "Number of tests run:" => $sb->{"Number of tests run:"} + $between,
      "Number of tests ignored:" => $sb->{"Number of tests ignored:"},
      "Number of tests failed:" => $sb->{"Number of tests failed:"} + $between + $passedButCrashed,
      "Number of runs needed to complete the tests:" => 1 + $between + $inTest);
    for my $label (sort keys %expected) {
      my $got = $ss->{$label} // "none";
      push @faults, "$label $got, expected $expected{$label}" if $got ne $expected{$label};
    }
    # Every death is a kill or one that the sequence without kills has too: the i-th death of the
    # stream is that of the i-th run.
    my @deaths = lines("$work/deaths.txt");
    my %ownDeaths;
    $ownDeaths{$_}++ for lines("$baseline/deaths.txt");
    my @seen = split //, $runsSeen;
    my $runsNeeded = $ss->{"Number of runs needed to complete the tests:"} // 0;
    if (@seen == $runsNeeded) {
      for my $i (0 .. $#deaths) {
        next if ($seen[$i] // "") eq "K";
        if ($ownDeaths{$deaths[$i]}) { $ownDeaths{$deaths[$i]}--; next; }
        push @faults, "a run died without a kill, in \"$deaths[$i]\"";
      }
    } else {
      my $killed = grep { $_ eq "K" } @seen;
      my $unexplained = grep { !($ownDeaths{$_} && $ownDeaths{$_}-- > 0) } @deaths;
      push @faults, "$unexplained deaths that the sequence without kills does not have, but only $killed kills ended " .
                    "a run ($runsNeeded runs, " . scalar(@seen) . " seen): @deaths" if $unexplained > $killed;
    }
    push @faults, "a file of the program left behind: $_" for grep { length } split /\n/, $staging;
    # The ring computation report, in blocks: the title, then one block per test of the suite, each
    # from its rule of equals signs on (a rule cut short begins a block too).
    my $report = "ringcomputation_report.txt";
    if (-e "$baseline/$report") {
      my $blocks = sub {
        my @b;
        for (-e $_[0] ? lines($_[0]) : ()) { push @b, [] if !@b || /^=+$/; push @{$b[-1]}, $_; }
        return @b;
      };
      my @bb = $blocks->("$baseline/$report");
      my @sb = $blocks->("$work/$report");
      my @suite = grep { /^(CombineAllTests|combineMultipleElementsProb):/ && !$base->{$_}{ignored} } @$baseOrder;
      my $same = sub { my ($x, $y) = @_; return @$x == @$y && !grep { $x->[$_] ne $y->[$_] } 0 .. $#$x; };
      my $cut = sub {
        my ($x, $y) = @_;
        return 0 if @$x > @$y || !@$x;
        for my $i (0 .. $#$x) {
          next if $x->[$i] eq $y->[$i];
          return 0 unless $i == $#$x && substr($y->[$i], 0, length $x->[$i]) eq $x->[$i];
        }
        return 1;
      };
      if (@bb != @suite + 1) {
        push @faults, "report: the report without kills has " . (@bb - 1) . " test blocks for " . scalar(@suite) . " tests";
      } elsif (!@sb || !$same->($sb[0], $bb[0])) {
        push @faults, "report: it does not begin with its title alone";
      } else {
        my $j = 1;
        for my $k (1 .. $#bb) {
          my $name = $suite[$k - 1];
          if ($j < @sb && $same->($sb[$j], $bb[$k])) { $j++; next; }
          next unless $seq->{$name} && $seq->{$name}{crashed};
          $j++ if $j < @sb && $cut->($sb[$j], $bb[$k]);
        }
        push @faults, "report: the lines from block $j on are not those of the tests in order" if $j != @sb;
      }
    }
    my $shown = $outsideLines;
    $shown += $_->{assertions} for values %$seq;
    my $assertions = $ss->{"Number of failed assertions:"} // -1;
    push @faults, "Number of failed assertions: $assertions, fewer than the stream shows ($shown)" if $assertions < $shown;
    my $runs = $ss->{"Number of runs needed to complete the tests:"} // 0;
    my $own = () = lines("$baseline/deaths.txt");
    print "$inTest $between $runs $own\n";
    print "$_\n" for @faults;
  ' "$baseline" "$work" "$status" "${outside_lines:-0}" "$runs_seen" "$staging" "$killed_at_exit")"
  read -r in_test between runs own <<< "$(head -n 1 <<< "$verdict")"
  # The deaths in a test that the kills added to those of the sequence without kills.
  in_test=$((in_test - own))
  faults="$(tail -n +2 <<< "$verdict")"
  staging_left=$((staging_left + $(grep -c . <<< "$staging")))
  grep -q "^report: " <<< "$faults" && bad_reports=$((bad_reports + 1))
  unkilled=$((unkilled + $(grep -c "died without a kill\|deaths that the sequence without kills does not have" <<< "$faults")))
  deaths_in_tests=$((deaths_in_tests + in_test)); deaths_between=$((deaths_between + between))
  total_runs=$((total_runs + runs))
  printf 'sequence %d: %d kill(s) sent, %d death(s) in a test, %d between tests, %d run(s)%s' \
    "$sequences" "$sent" "$in_test" "$between" "$runs" "$( [ "$own" -gt 0 ] && echo " ($own deaths as without kills)")"
  if [ -n "$faults" ]; then
    bad=$((bad + 1)); echo ": FAILED"; sed 's/^/    /' <<< "$faults"; echo "    (console: $work/console.txt)"
  else
    echo ": every test once, counts as without kills"
  fi
done
echo "Figures: $sequences sequence(s), $kills kill(s) sent, $deaths_in_tests death(s) in a test and" \
     "$deaths_between between tests recovered, $kills_at_exit at a completed run's exit, $total_runs run(s)," \
     "$bad sequence(s) failed;" \
     "$unkilled death(s) without a kill, $staging_left staging, removal or kept file(s) left, $bad_reports incomplete ring" \
     "report(s) (moments from 0 to $((longest - 1)) ms at the end)"
[ $bad -eq 0 ]
