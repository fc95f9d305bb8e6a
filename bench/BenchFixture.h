/*
 * Supplies a concrete fixture, registered with no behaviour of its own in UpdateMechanics, and a
 * helper that fills a controller command for a single cell.
 */
#pragma once

// The fixture class of the fixture benchmarks (the base leaves UpdateMechanics to each fixture kind) and a
// one-line command builder.

#include "Model/Base/Fixtures/Fixture.h"
#include "Model/RealTime/FixtureControllerCommand.h"
#include "Model/RealTime/MechanicalParameters.h"

class BenchFixture final : public Model::Base::Fixture
{
public:
    explicit BenchFixture(Model::Base::Document* document,
                          const Model::RealTime::MechanicalParameters& parameters = {})
        : Fixture(LightingShapeKind, true, document, 0x7E0000)
    {
        GetMechanicalSimulation().SetParameters(parameters);
    }
    // Unregisters in this destructor's body, which runs before the base class is torn down, so the
    // simulation is still alive for the call.
    ~BenchFixture() override { GetMechanicalSimulation().Unregister(); }
    void UpdateMechanics(const Model::RealTime::MechanicalContext&) override {}
};

inline Model::Base::FixtureControllerCommand
BenchCommand(std::uint32_t kind, std::uint16_t low, std::uint16_t high, float from, float to,
             std::uint16_t element = 1,
             Model::RealTime::MechanicalCommand::Mode mode = Model::RealTime::MechanicalCommand::None)
{
    // The one element becomes both ends of the cell range, so the default of 1 addresses cell 1
    // alone.
    return {.Kind = kind,
            .Mode = mode,
            .FirstCell = element,
            .LastCell = element,
            .DmxLow = low,
            .DmxHigh = high,
            .From = from,
            .To = to};
}
