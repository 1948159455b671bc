#!/usr/bin/env perl
# Reads the console of the verification program (all runs of a sequence, one after the other) as
# one TeamCity stream, as a strict consumer would, and writes what it holds into a folder:
#   failed.txt    the tests that failed (a testFailed line between their testStarted and
#                 testFinished; a crashed or stopped test, and a death between tests, which the
#                 program reports as a test of its own, "Crashed between tests", included)
#   outside.txt   the failures outside a test: the TEXT (DETAILS) of each build problem
#                 "Failed outside a test: TEXT (DETAILS)"
#   crashed.txt   the tests that crashed: a testFailed "Crashed" (the program died inside the test,
#                 by a fault, a fatal error or a kill), "Crashed between tests" included; not a test
#                 that announced its stop ("Stopped")
#   ran.txt       the tests that ran (started and not ignored)
#   problems.txt  what a consumer would reject (malformed lines, a testFailed outside its test,
#                 tests that do not pair up) and every other build problem
#   tests.txt     one line per test, in the order of its first start:
#                 NAME<TAB>starts<TAB>ignored<TAB>crashed<TAB>assertion failures<TAB>messages
#                 (crashed: a testFailed "Crashed" or "Stopped"; messages: the assertion failures'
#                 messages, joined by " | ")
#   deaths.txt    the test of each death the stream reports (a testFailed "Crashed" or "Stopped"),
#                 one line per death, in the order of the stream, which is the order of the runs
#                 that died
#   unaccounted.txt  where the program's own summary ("Number of tests run:" ..., its last one)
#                 counts otherwise than the stream shows, one line each: the tests run (each test
#                 that finished, ignored ones included) and the failed tests (each time) must be
#                 the summary's; its failed assertions at least the assertion testFailed lines and
#                 the failures outside a test, and exactly the latter where no test failed through
#                 an assertion (a file comparison counts every differing line but sends only its
#                 first). A console that lost lines (emptied or cut while the run went on, as a
#                 log rotation that copies the file and empties it does) shows less than its
#                 summary counts. Empty where they agree, and where the console holds no summary.
# A test that a stop cut short (closed as ignored, "Interrupted: the test runs again ...") runs again,
# and only that run is its result: what the attempt cut short sent (a failure before the stop) is
# left out of every list and count, as the program's own counts leave it out.
# The other lists are sorted and hold each name once. On standard output it prints
#   <failed tests, each time> <assertion testFailed lines> <failures outside a test>
# TeamCity values are escaped: |' |] |[ |n |r |x |l |p || stand for ' ] [ newline, return, next
# line, line and paragraph separators, and |.
#   read-stream.pl <folder> < console
use strict;
use warnings;
use open qw(:std :encoding(UTF-8));

my $folder = shift @ARGV // die "usage: read-stream.pl <folder> < console\n";

sub unescape {
  my $v = shift;
  $v =~ s/\|(.)/$1 eq "n" ? "\n" : $1 eq "r" ? "\r" : $1 eq "x" ? "\x{85}" : $1 eq "l" ? "\x{2028}" : $1 eq "p" ? "\x{2029}" : $1/ge;
  return $v;
}

my ($open, $failedTests, $assertions, $outside, $finishedTests) = (undef, 0, 0, 0, 0);
my (%failed, %crashed, %outside, %ran, %test, @order, @problems, @deaths);
# The program's own summary: its last value of each count.
my %summary;
# The attempt of the open test: its failures and deaths, taken into the counts when it finishes.
my %attempt;
while (my $line = <STDIN>) {
  chomp $line;
  if ($line =~ /^Number of (tests run|tests failed|failed assertions):\s*(\d+)\s*$/) { $summary{$1} = $2; next; }
  next unless $line =~ /^##teamcity\[/;
  unless ($line =~ /^##teamcity\[(\w+)((?: \w+=\x27(?:[^|\x27]|\|.)*\x27)*)\]$/) {
    push @problems, "malformed TeamCity line: $line";
    next;
  }
  my ($kind, $attributes) = ($1, $2);
  my %a;
  $a{$1} = unescape($2) while $attributes =~ / (\w+)=\x27((?:[^|\x27]|\|.)*)\x27/g;
  my $name = $a{name} // "";
  if ($kind eq "testStarted") {
    push @problems, "test \"$name\" started while \"$open\" is open" if defined $open;
    $open = $name;
    %attempt = (failed => 0, crashed => 0, died => 0, messages => [], ignored => 0, interrupted => 0);
  } elsif ($kind eq "testFailed" || $kind eq "testIgnored" || $kind eq "testFinished") {
    if (!defined $open || $open ne $name) {
      push @problems, "$kind outside its test: $line";
      next;
    }
    if ($kind eq "testFailed") {
      $attempt{failed} = 1;
      my $message = $a{message} // "";
      # A crashed or stopped test fails by its death, not by an assertion.
      if ($message =~ /^(Crashed|Stopped)$/) { $attempt{crashed}++; $attempt{died} = 1 if $message eq "Crashed"; }
      else { push @{$attempt{messages}}, $message; }
    } elsif ($kind eq "testIgnored") {
      $attempt{ignored} = 1;
      $attempt{interrupted} = 1 if ($a{message} // "") =~ /^Interrupted: /;
    } else {
      undef $open;
      next if $attempt{interrupted};  # it runs again
      push @order, $name unless $test{$name};
      $test{$name} //= {starts => 0, ignored => 0, crashed => 0, assertions => 0, messages => []};
      my $t = $test{$name};
      $t->{starts}++;
      $finishedTests++;
      if ($attempt{ignored}) { $t->{ignored}++; } else { $ran{$name} = 1; }
      $t->{crashed} += $attempt{crashed};
      push @deaths, ($name) x $attempt{crashed};
      $t->{assertions} += @{$attempt{messages}};
      $assertions += @{$attempt{messages}};
      push @{$t->{messages}}, @{$attempt{messages}};
      if ($attempt{failed}) { $failedTests++; $failed{$name} = 1; }
      $crashed{$name} = 1 if $attempt{died};
    }
  } elsif ($kind eq "buildProblem") {
    my $description = $a{description} // "";
    if ($description =~ /^Failed outside a test: (.*)$/s) { $outside++; $outside{$1} = 1; }
    else { push @problems, "build problem: $description"; }
  } else {
    push @problems, "unknown TeamCity message: $line";
  }
}
push @problems, "test \"$open\" never finished" if defined $open;

sub put {
  my ($file, @lines) = @_;
  open(my $out, ">", "$folder/$file") or die "read-stream.pl: cannot write $folder/$file: $!\n";
  print $out "$_\n" for @lines;
  close $out;
}
put("failed.txt", sort keys %failed);
put("crashed.txt", sort keys %crashed);
put("outside.txt", sort keys %outside);
put("ran.txt", sort keys %ran);
put("problems.txt", @problems);
put("deaths.txt", @deaths);
my @unaccounted;
if (exists $summary{"tests run"}) {
  my ($run, $failed, $counted) = @summary{"tests run", "tests failed", "failed assertions"};
  push @unaccounted, "the summary has no line \"Number of tests failed:\"" unless defined $failed;
  push @unaccounted, "the summary has no line \"Number of failed assertions:\"" unless defined $counted;
  push @unaccounted, "$run tests run, but the TeamCity stream shows $finishedTests" if $run != $finishedTests;
  push @unaccounted, "$failed failed tests, but the TeamCity stream shows $failedTests"
    if defined $failed && $failed != $failedTests;
  if (defined $counted && $counted < $assertions + $outside) {
    push @unaccounted, "$counted failed assertions, fewer than the " . ($assertions + $outside) . " the TeamCity stream reports";
  } elsif (defined $counted && $assertions == 0 && $counted != $outside) {
    push @unaccounted, "$counted failed assertions, but no test failed through an assertion and $outside failed"
      . " outside a test: failures the TeamCity stream does not show";
  }
}
put("unaccounted.txt", @unaccounted);
put("tests.txt", map {
  my $t = $test{$_};
  join("\t", $_, $t->{starts}, $t->{ignored}, $t->{crashed}, $t->{assertions}, join(" | ", @{$t->{messages}}))
} @order);
print "$failedTests $assertions $outside\n";
