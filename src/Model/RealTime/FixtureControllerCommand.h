#pragma once

#include "Model/RealTime/MechanicalCommand.h"

#include <cstdint>

namespace Core::IO
{
class BlockTree;
class StreamingContext;
class StreamReader;
class StreamWriter;
} // namespace Core::IO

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

    // The stored forms. Tree: a "Cmd" element whose own data is the command in one of four layouts told apart by
    // their size (18 to 21 bytes, see FixtureControllerFiles.cpp); writers write the 19-byte one. Stream: the
    // fields in a fixed order, the cells one byte each up to file version 230000003 and two bytes after it, the
    // option in the mode word's top bits from 2019000012 on. Readers fix up what older writers left out (a cell 0
    // of the kinds that address one cell becomes 1, mode 12 of the axis kinds becomes 40) and set the option to 0.
    // A tree element of another name gives false with the context untouched; a block of another size, or a failed
    // stream, fails the context.
    static bool ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                         FixtureControllerCommand& out);
    static bool ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                           FixtureControllerCommand& out);
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;
};

} // namespace Model::Base
