// Whole calculations from the three databases to the results written back into them.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "calculation/tests/endToEnd/endToEndSupport.h"
#include "io/calculationRecord.h"
#include "io/inputPreparation.h"
#include "io/settingsInput.h"

namespace calculation::endToEnd {
namespace {

TEST(EndToEndScratch, Read) {
  for (const auto& [script, mechanism] : {std::pair{"e1.sql", 110}, std::pair{"e2.sql", 1}}) {
    const auto files = buildCase("scratch", script);
    const io::calculationSettings settings = settingsFor(files, "scratch", mechanism, 1);
    io::allData data;
    data.sectionId = 1; data.mechanismId = mechanism; data.alternativeId = 1; data.layerId = 0;
    io::setCalculationRecordPointer(&data);
    const auto fatal = testing::expectingFatalError([&] {
      io::openDatabasesAndLog(data, false, settings);
      io::readAndPrepareInputData(data);
    });
    EXPECT_FALSE(fatal.occurred) << fatal.message;
    std::cout << script << ": nS " << data.nrStrengthVariables << " nL " << data.nrLoadVariables << " subs "
              << data.nrSubmechanisms << " wind " << data.nrWindDirections << " closing " << data.nrClosingSituations
              << " scheme " << data.calculationScheme << " method " << data.calculationMethod << " design "
              << data.designSettings.designMethod << " refText '" << data.referencePeriodText << "' section '"
              << data.section.name << "' length " << data.section.length << "\n";
    for (int id = 1; id <= data.nrStrengthVariables; ++id) {
      const auto& v = data.variableData(id);
      if (v.variable && v.variable->id)
        std::cout << "  SV" << id << " stoch " << v.variable->isStochast << " type " << v.distributionType << " p "
                  << v.parameter1 << " " << v.parameter2 << " det " << v.deterministicValue << "\n";
    }
    for (int id = 1; id <= data.nrLoadVariables; ++id) {
      const auto& v = data.loadVariables(id);
      std::cout << "  LV" << id << " '" << v.name << "' stoch " << v.isStochast << " type " << v.loadVariableType
                << " input " << v.inputVariable << " ts '" << v.timeScale << "' dist "
                << data.loadVariableData(1, id).distributionType << "\n";
    }
    std::cout << "  hydraulic results " << data.allHydraulicData.nLocations << " locations\n";
    io::setCalculationRecordPointer(nullptr);
  }
}

} // namespace
} // namespace calculation::endToEnd

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new calculation::testing::CalculationEnvironment);
  return RUN_ALL_TESTS();
}
