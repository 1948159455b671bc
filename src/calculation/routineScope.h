#pragma once
// A routine that announces itself to the routine stack of the logging binding: the name is pushed
// when the scope begins and popped when it ends, on every return path.

#include <string_view>

#include "feedback/feedback.h"

namespace calculation {

class RoutineScope {
public:
  explicit RoutineScope(std::string_view name) { feedback::feedbackEnter(name); }
  ~RoutineScope() { feedback::feedbackLeave(); }
  RoutineScope(const RoutineScope&) = delete;
  RoutineScope& operator=(const RoutineScope&) = delete;
};

} // namespace calculation
