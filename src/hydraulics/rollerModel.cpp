/*
 * Guards and marshals one call into a dynamically loaded Fortran-style routine. Array lengths are
 * checked first, then the export is looked up, and only then are the arguments laid out by address
 * and the routine run. Outputs go straight into the caller's spans, and the message is set on
 * every path.
 */
#include "hydraulics/rollerModel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "native/roller/rollerModelLibrary.h"
#include "platform/dynamicLibrary.h"
#include "platform/fixedText.h"

namespace hydraulics {

namespace {

using RollerModelFunction = decltype(&FORTRANENTRY_ROLLERMODEL5);

// The sign test must come first: cast to size_t, a count of -1 would become the largest value and
// every array would seem too short. Zero and negative counts therefore pass on to the library.
bool shorterThan(std::size_t length, int count) { return count > 0 && length < static_cast<std::size_t>(count); }

} // namespace

int callRollerModel(int damType, double damHeight, double modelConstant1, double modelConstant2,
                    double missingValue, int timeSteps, std::span<const double> hm0, std::span<const double> tp,
                    std::span<const double> waterLevel, std::span<const double> waveDirection, double dikeNormal,
                    int points, std::span<const double> x, double gridSetting1, std::span<const double> bottomLevel,
                    double gridSetting2, int logSwitch, std::string_view logFileName, std::span<double> hm0Toe,
                    std::span<double> tpToe, std::span<double> refractedAngleToe, std::string& message) {
  // The output spans count too, as the library writes timeSteps values into each: with timeSteps
  // 3, one span of 2 makes the minimum 2 and stops the call.
  const std::size_t shortestWaveArray = std::min({hm0.size(), tp.size(), waterLevel.size(), waveDirection.size(),
                                                  hm0Toe.size(), tpToe.size(), refractedAngleToe.size()});
  if (shorterThan(shortestWaveArray, timeSteps)) {
    message = "callRollerModel: number of time steps " + std::to_string(timeSteps) +
              " exceeds the length of the wave arrays";
    return -1;
  }
  if (shorterThan(std::min(x.size(), bottomLevel.size()), points)) {
    message = "callRollerModel: number of foreshore points " + std::to_string(points) +
              " exceeds the length of the coordinate arrays";
    return -1;
  }

  const auto rollerModel = platform::findFunction<RollerModelFunction>(
      platform::loadLibrary(rollerModelLibraryName), rollerModelExportName);
  if (!rollerModel) {
    message = std::string("function ") + rollerModelExportName + " not found in " + rollerModelLibraryName;
    return -1;
  }

  // The library takes its scalars by address, so the integers need objects of its own integer
  // type.
  const rollerInt damTypeArgument = damType;
  const rollerInt timeStepsArgument = timeSteps;
  const rollerInt pointsArgument = points;
  const rollerInt logSwitchArgument = logSwitch;
  // The copy gives a non-null pointer even for an empty view.
  const std::string logFileNameArgument(logFileName);
  std::array<char, rollerModelMessageLength> messageBuffer;
  // Positions the library leaves unwritten then read as trailing blanks instead of indeterminate
  // characters.
  messageBuffer.fill(' ');
  const rollerInt result = rollerModel(
      &damTypeArgument, &damHeight, &modelConstant1, &modelConstant2, &missingValue, &timeStepsArgument, hm0.data(),
      tp.data(), waterLevel.data(), waveDirection.data(), &dikeNormal, &pointsArgument, x.data(), &gridSetting1,
      bottomLevel.data(), &gridSetting2, &logSwitchArgument, logFileNameArgument.data(), hm0Toe.data(), tpToe.data(),
      refractedAngleToe.data(), messageBuffer.data(), static_cast<rollerLength>(logFileNameArgument.size()),
      static_cast<rollerLength>(messageBuffer.size()));
  message = platform::fromLibraryBuffer(messageBuffer.data(), messageBuffer.size());
  // A failure with a blank message still gets a text carrying the status; on success a blank
  // message stays blank.
  if (result != 0 && platform::trim(message).empty()) {
    message = std::string("callRollerModel: function ") + rollerModelExportName + " of " + rollerModelLibraryName +
              " failed with status " + std::to_string(result) + " and gave no message";
  }
  return result;
}

} // namespace hydraulics
