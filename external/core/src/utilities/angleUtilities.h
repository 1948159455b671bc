#pragma once
// The angle between two directions. A bad argument is reported through an error flag (0 success,
// 1 bad argument) and a message text, filled only when the flag is set; the result is then NaN.
// Nothing is logged and nothing stops the program.

#include <string>

namespace utilities {

// The angle in degrees, 0 to 180, between two directions in degrees, each valid from 0 to 360
// inclusive.
double angleBetween2Directions(double direction1, double direction2, int& errorFlag, std::string& message);

} // namespace utilities
