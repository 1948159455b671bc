#pragma once
// Tests of Real2String, a real as a short text with a chosen number of digits.

namespace suites_core {

// Suite entry: registers the module's tests.
void allReal2StringTests();

} // namespace suites_core
