#pragma once
// TeamCity service messages on standard output, one line each:
//   ##teamcity[testStarted name='NAME']
//   ##teamcity[testIgnored name='NAME' message='REASON']
//   ##teamcity[testFailed name='NAME' message='MESSAGE' details='DETAILS']
//   ##teamcity[testFinished name='NAME']
//   ##teamcity[buildProblem description='DESCRIPTION']
// A consumer accepts testFailed only between a test's testStarted and testFinished; a failure
// outside any test is a build problem (the runner decides which, see testRun.h).
// Every value has its trailing blanks removed and is escaped by TeamCity's rules, so that a name
// holding an apostrophe, a bar or a bracket cannot end the value early:
//   |  -> ||    '  -> |'    [  -> |[    ]  -> |]    newline -> |n    return -> |r
//   U+0085 -> |x    U+2028 -> |l    U+2029 -> |p
// A test is named by its full description in all its lines.

#include <string>
#include <string_view>

namespace framework {

std::string escapeTeamcity(std::string_view value);

void teamcity_test_started(std::string_view name);
void teamcity_test_ignored(std::string_view name, std::string_view reason);
void teamcity_test_failed(std::string_view name, std::string_view message, std::string_view details);
void teamcity_test_finished(std::string_view name);
void teamcity_build_problem(std::string_view description);

} // namespace framework
