#pragma once
// The fixture scripts of native/testutils/fixtures/, compiled in: every file of that folder (.sql
// and .txt) with its path below it ("project/0.sql"). See fixtures/README.md for the layout.

#include <span>
#include <string_view>

namespace testDatabases {

struct FixtureScript {
  std::string_view path;  // below fixtures/, with "/" between folders
  std::string_view text;
};

// Every fixture file, in path order (generated from the folder at configure time).
std::span<const FixtureScript> fixtureScripts();

} // namespace testDatabases
