// The stored forms of a DMX command: a "Cmd" block of one of four layouts in block trees, fixed fields in streams.
#include "Model/RealTime/FixtureControllerCommand.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/IO/StreamingContext.h"

#include <cstring>
#include <initializer_list>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::Failed;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;
using Model::RealTime::MechanicalCommand;

namespace
{

// Stream versions: two-byte cells after the first, the option in the mode word after the second.
constexpr std::uint32_t WideCellsAfter = 230000003;
constexpr std::uint32_t OptionBitsAfter = 2019000011;

const String CommandName(u"Cmd");

std::uint16_t U16At(const std::uint8_t* data, std::uint32_t offset)
{
    return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

float F32At(const std::uint8_t* data, std::uint32_t offset)
{
    float value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

void PutU16(std::uint8_t* data, std::uint32_t offset, std::uint32_t value)
{
    data[offset] = static_cast<std::uint8_t>(value);
    data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

bool IsOneOf(std::uint32_t kind, std::initializer_list<std::uint32_t> kinds)
{
    for (std::uint32_t k : kinds)
    {
        if (k == kind)
            return true;
    }
    return false;
}

// The kinds that address one element and that older writers stored with no element at all.
bool AddressesFirstElement(std::uint32_t kind, bool stream)
{
    return IsOneOf(kind, {1, 3, 7, 10, 11, 12, 110, 113, 120, 122}) || (kind >= 100 && kind <= 107) ||
           (stream && kind >= 26 && kind <= 29);
}

void FixUp(FixtureControllerCommand& command, bool stream)
{
    command.Option = 0;
    if (command.FirstCell == 0 && command.LastCell == 0 && AddressesFirstElement(command.Kind, stream))
        command.FirstCell = command.LastCell = 1;
    if (command.Kind >= 10 && command.Kind <= 12 && command.Mode == 12)
        command.Mode = static_cast<MechanicalCommand::Mode>(40);
}

// The kind word of the layouts with an emitter: emitter in bits 14 and 15, kind in the rest.
void TakeKindWord(FixtureControllerCommand& command, std::uint16_t word)
{
    command.Kind = word & 0x3FFFu;
    command.Emitter = static_cast<std::uint8_t>(word >> 14);
}

std::uint16_t KindWord(const FixtureControllerCommand& command)
{
    return static_cast<std::uint16_t>(((command.Emitter & 3u) << 14) | (command.Kind & 0x3FFFu));
}

} // namespace

// The four layouts of a "Cmd" block, by size (all integers little-endian):
//   18: u16 DMX low, u16 DMX high, f32 from, f32 to, u16 kind (all 16 bits), u16 mode, u8 cell, u8 bypass;
//   19: as 18 but the kind word holds the emitter in bits 14-15, then u8 first cell, u8 last cell, u8 bypass;
//   20: u8 DMX low, u8 DMX high, 2 unused, f32 from, f32 to, u16 kind word with bypass in bit 15, u16 mode, u8
//       cell, 3 unused;
//   21: as 19 with u16 first and last cells.
bool FixtureControllerCommand::ReadTree(StreamingContext& context, const BlockTree* element,
                                        FixtureControllerCommand& out)
{
    if (!element || !(element->GetName() == CommandName))
        return false;
    const std::uint32_t size = element->GetSize();
    const std::uint8_t* data = element->GetData();
    if (!data || size < 18 || size > 21)
    {
        context.Fail(u"Cmd", u"a command block of {0} bytes, which is none of the layouts of 18 to 21 bytes", size);
        return false;
    }
    FixtureControllerCommand command;
    command.From = F32At(data, 4);
    command.To = F32At(data, 8);
    command.Mode = static_cast<MechanicalCommand::Mode>(U16At(data, 14));
    switch (size)
    {
    case 18:
        command.DmxLow = U16At(data, 0);
        command.DmxHigh = U16At(data, 2);
        command.Kind = U16At(data, 12);
        command.FirstCell = command.LastCell = data[16];
        command.Bypass = data[17] != 0;
        break;
    case 19:
        command.DmxLow = U16At(data, 0);
        command.DmxHigh = U16At(data, 2);
        TakeKindWord(command, U16At(data, 12));
        command.FirstCell = data[16];
        command.LastCell = data[17];
        command.Bypass = data[18] != 0;
        break;
    case 20: {
        command.DmxLow = data[0];
        command.DmxHigh = data[1];
        const std::uint16_t word = U16At(data, 12);
        command.Kind = word & 0x7FFFu;
        command.Bypass = (word & 0x8000u) != 0;
        command.FirstCell = command.LastCell = data[16];
        break;
    }
    default:
        command.DmxLow = U16At(data, 0);
        command.DmxHigh = U16At(data, 2);
        TakeKindWord(command, U16At(data, 12));
        command.FirstCell = U16At(data, 16);
        command.LastCell = U16At(data, 18);
        command.Bypass = data[20] != 0;
        break;
    }
    FixUp(command, false);
    out = command;
    return true;
}

BlockTree* FixtureControllerCommand::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    std::uint8_t data[19] = {};
    PutU16(data, 0, DmxLow);
    PutU16(data, 2, DmxHigh);
    std::memcpy(data + 4, &From, 4);
    std::memcpy(data + 8, &To, 4);
    PutU16(data, 12, KindWord(*this));
    PutU16(data, 14, static_cast<std::uint32_t>(Mode));
    data[16] = static_cast<std::uint8_t>(FirstCell);
    data[17] = static_cast<std::uint8_t>(LastCell);
    data[18] = Bypass ? 1 : 0;
    BlockTree* element = BlockTree::CreateWithData(CommandName, parent, data, sizeof data);
    if (!element)
        context.SetFailed();
    return element;
}

bool FixtureControllerCommand::ReadStream(StreamingContext& context, StreamReader& reader,
                                          FixtureControllerCommand& out)
{
    FixtureControllerCommand command;
    command.DmxLow = reader.ReadUInt16();
    command.DmxHigh = reader.ReadUInt16();
    command.From = reader.ReadFloat();
    command.To = reader.ReadFloat();
    TakeKindWord(command, reader.ReadUInt16());
    command.Mode = static_cast<MechanicalCommand::Mode>(reader.ReadUInt16() & 0x3FFFu);
    if (context.GetFileVersion() > WideCellsAfter)
    {
        command.FirstCell = reader.ReadUInt16();
        command.LastCell = reader.ReadUInt16();
    }
    else
    {
        command.FirstCell = reader.ReadUInt8();
        command.LastCell = reader.ReadUInt8();
    }
    command.Bypass = reader.ReadUInt8() != 0;
    if (Failed(context, reader))
    {
        context.SetFailed();
        return false;
    }
    FixUp(command, true);
    out = command;
    return true;
}

bool FixtureControllerCommand::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    const std::uint32_t version = context.GetFileVersion();
    writer.WriteUInt16(DmxLow);
    writer.WriteUInt16(DmxHigh);
    writer.WriteFloat(From);
    writer.WriteFloat(To);
    writer.WriteUInt16(KindWord(*this));
    const std::uint32_t mode = static_cast<std::uint32_t>(Mode);
    writer.WriteUInt16(static_cast<std::uint16_t>(version > OptionBitsAfter ? ((Option & 3u) << 14) | (mode & 0x3FFFu)
                                                                            : mode));
    if (version > WideCellsAfter)
    {
        writer.WriteUInt16(FirstCell);
        writer.WriteUInt16(LastCell);
    }
    else
    {
        writer.WriteUInt8(static_cast<std::uint8_t>(FirstCell > 255 ? 255 : FirstCell));
        writer.WriteUInt8(static_cast<std::uint8_t>(LastCell > 255 ? 255 : LastCell));
    }
    writer.WriteUInt8(Bypass ? 1 : 0);
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Base
