#pragma once
// The dam and foreland treatment of a section: the waves at the seaward end of the foreland
// become the waves at the dike.

#include <optional>

#include "io/mechanismRecords.h"

namespace hydraulics {

// Foreland models of the forelandData record.
constexpr int forelandModelNone = 0;
constexpr int forelandModelEnergyDecay = 2;  // with wind set-up (WNDSETUP)
constexpr int forelandModelRoller = 3;       // the roller model of "DynamicLib-Vandek.dll"

// Water level (m), wave height (m), wave direction (degrees) and wave period (s) in/out; the
// foreland and dam of the section, the dike normal (degrees) and, for the energy-decay model, the
// wind speed (m/s) and wind direction (degrees).
//
// Roller model (3): nothing changes without foreland points and without a dam. Otherwise the
// library is called with the foreland points (the single point (0, 0) when there are none) and
// the dam; on success its wave period, height and direction replace the inputs, each unless it is
// the missing-value marker, the direction brought into [0, 360]. On failure the library's message
// becomes a warning, the call is made once more with the library's log written to "foreland.log",
// and the inputs stay as they were.
//
// Every other model: the dam transmission first. Then model 0: done. Model 2, when the wave
// height and period are positive: WNDSETUP with the angles of the wind and the waves to the dike
// normal; it changes all four values, and the wave direction is the dike normal turned by the new
// angle to the side the waves came from. Any other model: the fatal error "Unknown foreland
// model: " and the code.
//
// Decided where the model leaves the result open:
// - model 2 with fewer than two foreland points has no section to cross: the waves stay as the dam
//   left them;
// - model 2 without wind: the fatal error "wind must be given for foreland model Vaviv"; when it
//   returns, the waves stay as the dam left them;
// - point arrays that cannot be allocated: the fatal error "Allocation error foreland
//   coordinates, size = " and the number; when it returns, the waves stay as they are;
// - the side of the normal the new direction lies on is the side of the incoming direction along
//   the shorter arc, also when the two lie on either side of north (a comparison of the plain
//   numbers would put the waves on the wrong side there).
// The points used are the first nrPoints of the record, at most as many as it holds.
void applyForelandModel(double& waterLevel, double& waveHeight, double& waveDirection, double& wavePeriod,
                        const io::forelandData& foreland, const io::damData& dam, double dikeNormal,
                        std::optional<double> windSpeed = std::nullopt,
                        std::optional<double> windDirection = std::nullopt);

} // namespace hydraulics
