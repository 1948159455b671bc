#pragma once
// The call of the roller model of the foreshore wave-model library "DynamicLib-Vandek.dll"
// (C interface and contract in native/roller/rollerModelLibrary.h).
//
// The library is loaded and its export looked up at every call and never released; the binding
// keeps no state. Whether the library may run on several threads at once is the library's
// matter: the driver calls it from one thread.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace hydraulics {

constexpr const char* rollerModelLibraryName = "DynamicLib-Vandek.dll";
constexpr const char* rollerModelExportName = "FORTRANENTRY_ROLLERMODEL5";
// An output of the library equal to this marker (compared exactly) holds no value.
constexpr double rollerModelMissingValue = -999.99;
// Length of the message text the library fills.
constexpr std::size_t rollerModelMessageLength = 1000;

// Calls the roller model with its 22 arguments, in the library's order; returns its result (0 on
// success). The n-arrays (Hm0, Tp, water level, wave direction in; Hm0, Tp and refracted angle at
// the toe of the dike out) cover `timeSteps` values, the coordinate arrays `points` values; the
// message is the library's, without trailing blanks.
//
// Result -1 without calling the library:
// - the library or its export cannot be found: "function FORTRANENTRY_ROLLERMODEL5 not found in
//   DynamicLib-Vandek.dll";
// - a count exceeds the arrays given for it (the library would read or write past them): a
//   message that names the count.
int callRollerModel(int damType, double damHeight, double modelConstant1, double modelConstant2,
                    double missingValue, int timeSteps, std::span<const double> hm0, std::span<const double> tp,
                    std::span<const double> waterLevel, std::span<const double> waveDirection, double dikeNormal,
                    int points, std::span<const double> x, double gridSetting1, std::span<const double> bottomLevel,
                    double gridSetting2, int logSwitch, std::string_view logFileName, std::span<double> hm0Toe,
                    std::span<double> tpToe, std::span<double> refractedAngleToe, std::string& message);

} // namespace hydraulics
