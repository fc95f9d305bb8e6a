#pragma once

#include "Model/RealTime/MechanicalCommand.h"

#include <cstdint>

namespace Model::Base
{

// One DMX command of a controller parameter, copied by value: a range of DMX values mapped onto a range of values
// of one attribute of the fixture's mechanics. Control operations build such records too, with only the fields
// that address the mechanics filled (kind, mode, emitter, first and last element).
//
// What the first and last element address depends on the kind (Model::RealTime::MechanicalComponents lists
// the groups): cells, axes, wheels, framing blades or generic channels, counted from 1; 0 addresses nothing.
struct FixtureControllerCommand
{
    // The kind of a controller's latch, which stays inside the controller and never reaches the mechanics.
    static constexpr std::uint32_t LatchKind = 190;

    std::uint32_t Kind = 0;
    Model::RealTime::MechanicalCommand::Mode Mode = Model::RealTime::MechanicalCommand::None;
    // An option 0 to 3 (two bits).
    std::uint32_t Option = 0;
    // Which of a cell's two emitters, or which of an axis's two value sets, the command drives (0 or 1).
    std::uint8_t Emitter = 0;
    std::uint16_t FirstCell = 0;
    std::uint16_t LastCell = 0;
    // Left out of reverse mapping and mode tables; still fires on DMX. The mechanics skip bypassed channel
    // commands.
    bool Bypass = false;
    std::uint16_t DmxLow = 0;
    std::uint16_t DmxHigh = 0;
    float From = 0.0f;
    float To = 0.0f;

    friend bool operator==(const FixtureControllerCommand&, const FixtureControllerCommand&) = default;
};

} // namespace Model::Base
