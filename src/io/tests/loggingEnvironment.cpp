// Runs the input-data unit tests in a working folder with the logging library and the native
// input/output library at hand, with fatal errors that return when a test expects them.
#include <filesystem>
#include <system_error>

#include "io/tests/ioTestSupport.h"

namespace {

class IoEnvironment : public probabilistic::testing::LoggingEnvironment {
public:
  void SetUp() override {
    LoggingEnvironment::SetUp();  // makes the working folder and enters it
    namespace fs = std::filesystem;
    const fs::path link = fs::current_path() / "Quellmark.IO.Native.so";
    std::error_code ignored;
    fs::remove(link, ignored);
    fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / "Quellmark.IO.Native.so", link);
  }
};

const ::testing::Environment* const loggingEnvironment = ::testing::AddGlobalTestEnvironment(new IoEnvironment);

} // namespace
