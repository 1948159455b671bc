// The trace of the logging exports; see designPointTrace.h.

#include "native/io/designPointTrace.h"

#include "platform/fileUnits.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace nativeIo {
namespace {

// State of the trace, set once while the library is loaded and never destroyed, since a thread
// may still log while the process ends.
struct TraceState {
  std::atomic<bool> active{false};  // the hot path reads only this
  std::mutex lock;                  // serialises the lines of all threads
  std::string fileName;             // the file named by QUELLMARK_IO_TRACE
};

TraceState& traceState() {
  static TraceState* state = new TraceState;
  return *state;
}

// Reads the environment once, when the library is loaded.
[[maybe_unused]] const bool traceConfigured = [] {
  TraceState& state = traceState();
  const char* name = std::getenv("QUELLMARK_IO_TRACE");
  if (name != nullptr && *name != '\0') {
    state.fileName = name;
    state.active.store(true, std::memory_order_relaxed);
  }
  return true;
}();

} // namespace

bool traceActive() { return traceState().active.load(std::memory_order_relaxed); }

void traceLine(const std::string& line) {
  TraceState& state = traceState();
  const std::string whole = line + "\n";
  std::lock_guard<std::mutex> guard(state.lock);
  // Opened for every line, so that nothing stays buffered when the process dies.
  std::FILE* file = platform::openOutputStream(state.fileName, true);  // never through a link
  if (file == nullptr) return;
  // A line lost for lack of room, at the write or as the close tells of it, is noted by the stream
  // itself with the trace's name (platform::openOutputStream).
  std::fwrite(whole.data(), 1, whole.size(), file);
  std::fclose(file);
}

std::string traceInteger(const int* value) { return value ? std::to_string(*value) : "0"; }

std::string traceReal(const double* value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value ? *value : 0.0);
  return text;
}

std::string traceReals(const double* values, int count) {
  std::string text;
  if (values == nullptr) return text;
  for (int i = 0; i < count; ++i) text += " " + traceReal(values + i);
  return text;
}

} // namespace nativeIo
