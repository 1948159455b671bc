// Loading the plug-ins named by the data: which handles and procedures an entry ends with, and
// which messages its loading prints.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/pluginLoading.h"
#include "calculation/tests/calculationTestSupport.h"

namespace calculation {
namespace {

using testing::CapturedMessages;
using testing::expectingFatalError;

// Used for its address: a non-null value with the limit-state signature, which loading has to
// replace or clear.
qm_status staleZ(double*, const double*, const int32_t*, const qm_LoadHeader*, qm_Result*) { return 0; }

// One row of the table below. The rows are filled by position, so the order of the fields matters:
// the library comes first here, though usePlugin takes it last.
struct LoadingCase {
  const char* what;
  std::string library, zFunction, initialize, finalize;
  bool handle;                         // a library handle is expected
  bool z, init, fin;                   // which procedures are expected non-null
  // Compared as a whole list, so number and order count; an empty list also means that no fatal
  // error may occur.
  std::vector<std::string> fatal;      // the fatal errors printed, in order
  std::vector<std::string> context;    // context lines printed after them
};

TEST(PluginLoading, EntriesEndWithTheHandlesProceduresAndMessagesOfTheirNames) {
  // The four leading blanks belong to the text, because the context lines are compared whole.
  const std::string plain = "    plug-in names must be plain file names";
  const std::vector<LoadingCase> cases = {
      {"blank library name: no plug-in, no message", "   ", "LinearZ", "InitializeReal", "Finalize",
       false, false, false, false, {}, {}},
      {"trailing blanks are trimmed; every procedure found", "testMechanism.dll   ", " LinearZ ", "InitializeReal",
       "Finalize", true, true, true, true, {}, {}},
      {"blank procedure names: library only", "testMechanism.dll", "", " ", "", true, false, false, false, {}, {}},
      {"a missing export fails alone", "testMechanism.dll", "NoSuchZ", "InitializeReal", "Finalize", true, false,
       true, true, {"Fatal error: Error loading function NoSuchZ."}, {}},
      {"exports are case-sensitive", "testMechanism.dll", "linearz", "", "", true, false, false, false,
       {"Fatal error: Error loading function linearz."}, {}},
      {"a missing library: one message per non-blank procedure", "absentMechanism.dll", "LinearZ", "",
       "Finalize", false, false, false, false,
       {"Fatal error: Error loading dll absentMechanism.dll.", "Fatal error: Error loading function LinearZ.",
        "Fatal error: Error loading function Finalize."},
       {}},
      {"a relative path is refused", "../bin/testMechanism.dll", "LinearZ", "", "", false, false, false, false,
       {"Fatal error: Error loading dll ../bin/testMechanism.dll.", "Fatal error: Error loading function LinearZ."},
       {plain}},
      {"a folder in Windows form is refused", "plugins\\testMechanism.dll", "", "", "", false, false, false, false,
       {"Fatal error: Error loading dll plugins\\testMechanism.dll."}, {plain}},
      {"a drive is refused", "c:testMechanism.dll", "", "", "", false, false, false, false,
       {"Fatal error: Error loading dll c:testMechanism.dll."}, {plain}},
      {"an absolute path is refused, also when the file is there",
       std::filesystem::current_path().string() + "/testMechanism.dll", "", "", "", false, false, false, false,
       {"Fatal error: Error loading dll " + std::filesystem::current_path().string() + "/testMechanism.dll."},
       {plain}},
  };
  for (const LoadingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh entry per row, so no handle or procedure of the previous row can satisfy an
    // expectation.
    io::submechanism entry;
    testing::usePlugin(entry, c.zFunction, c.initialize, c.finalize, c.library);
    // Without this, a row expecting a null procedure could pass although loading never touched the
    // pointer. For "NoSuchZ" the library loads but the export is missing, so the address must be
    // cleared, not kept.
    entry.zFunction = &staleZ;  // a stale address never survives the loading step
    // Declared outside the block, since the lines are still needed after the capture has ended.
    std::vector<std::string> printed;
    {
      // The capture has to exist before the loading starts, or its messages would be missed.
      CapturedMessages messages;
      const auto outcome = expectingFatalError([&] { loadPluginEntry(entry); });
      // Tells whether a fatal error occurred, not how many; the number follows from the printed
      // lines.
      EXPECT_EQ(outcome.occurred, !c.fatal.empty());
      printed = messages.lines();
    }
    // Here and for the three procedures just null or non-null is compared; the next test checks
    // which library and export they belong to.
    EXPECT_EQ(entry.libraryHandle != nullptr, c.handle);
    EXPECT_EQ(entry.zFunction != nullptr, c.z);
    EXPECT_EQ(entry.initializeFunction != nullptr, c.init);
    EXPECT_EQ(entry.finalizeFunction != nullptr, c.fin);
    std::vector<std::string> fatal;
    for (const std::string& line : printed) {
      // Searching backwards from position 0 can match at the start alone, so this is a prefix
      // test; context lines and other messages are left out.
      if (line.rfind("Fatal error: ", 0) == 0) fatal.push_back(line);
    }
    EXPECT_EQ(fatal, c.fatal);
    for (const std::string& line : c.context) {
      // Looks for the line anywhere in the output, so neither its place nor additional lines make
      // a row fail.
      EXPECT_NE(std::find(printed.begin(), printed.end(), line), printed.end()) << line;
    }
  }
}

// Loads a whole data record in one call. Submechanisms 1 and 2 name no library and so take the
// default of usePlugin, while the preparatory one names its own; the handles must show this
// difference.
TEST(PluginLoading, EverySubmechanismAndThePreparatoryOneAreLoadedAndShareTheirLibrary) {
  io::allData data;
  // Must come first, since the plug-in names are written into the entries made here, addressed
  // from 1.
  io::testing::setSubmechanisms(data, {101, 102});
  testing::usePlugin(data.submechanisms(1), "LinearZ", "InitializeReal", "Finalize");
  // Names differing from those of entry 1, with a blank initialise procedure, so that a mix-up of
  // the two entries shows.
  testing::usePlugin(data.submechanisms(2), "NanZ", "", "FinalizeFailing");
  testing::usePlugin(data.preparatorySubmechanism, "_GetZValue", "_Initialize", "_Finalize",
                     "macroStability.Native.dll");
  const auto outcome = expectingFatalError([&] { loadSubmechanismDlls(data); });
  EXPECT_FALSE(outcome.occurred) << outcome.message;

  const testing::TestMechanism plugin;
  EXPECT_EQ(data.submechanisms(1).libraryHandle, plugin.library());
  EXPECT_EQ(data.submechanisms(2).libraryHandle, plugin.library());
  // Compared as an untyped address with a lookup of the same export: entry 2 must hold NanZ, not
  // the LinearZ of entry 1.
  EXPECT_EQ(reinterpret_cast<void*>(data.submechanisms(2).zFunction), platform::findExport(plugin.library(), "NanZ"));
  EXPECT_EQ(data.submechanisms(2).initializeFunction, nullptr);
  // Checked before the comparison of handles, because a null handle would also differ from the
  // library of the test mechanism.
  EXPECT_NE(data.preparatorySubmechanism.libraryHandle, nullptr);
  EXPECT_NE(data.preparatorySubmechanism.libraryHandle, plugin.library());
  EXPECT_NE(data.preparatorySubmechanism.zFunction, nullptr);
  EXPECT_NE(data.preparatorySubmechanism.initializeFunction, nullptr);
  EXPECT_NE(data.preparatorySubmechanism.finalizeFunction, nullptr);
}

} // namespace
} // namespace calculation
