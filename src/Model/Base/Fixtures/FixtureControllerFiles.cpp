// The stored forms of a fixture's DMX controllers, their modes, parameters and commands, in block trees and
// streams (a command's own record is FixtureControllerCommand's). Both forms nest controller, modes, parameters,
// commands; each level discards what it built when the context fails below it, and the stream loops stop at the
// first failure.
#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Document/ChargedRecord.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/FixtureController.h"

#include <algorithm>
#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::Failed;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;

namespace
{

// The smallest stored size of each level in a stream, which bounds a count by the bytes left: a command with
// one-byte cells; a parameter of a null name and no commands; a mode of a null name and no parameters (a controller
// of no modes is FixtureController::SmallestStreamBytes).
constexpr std::uint32_t SmallestCommandBytes = 19;
// The four-byte length of a null name, the width byte, the two bytes of OSBPI and the command
// count: 11 bytes. It must follow FixtureControllerParameter::WriteStream; a figure larger than
// the real minimum would make CountFits refuse good streams.
constexpr std::uint32_t SmallestParameterBytes = 4 + 1 + 2 + 4;
// Identifier, length of a null name and parameter count, 24 bytes, in the order
// FixtureControllerMode::WriteStream puts them.
constexpr std::uint32_t SmallestModeBytes = 16 + 4 + 4;
// Caps the first reservation, not the number of commands: a count of 1000 reserves 256 and
// Commands.Add grows the buffer for the rest, so a wrong count costs little memory before the
// stream runs out.
constexpr std::uint32_t MostCommandsReservedAtOnce = 256;
// Start channel, universe identifier, mode count and active index make 26 bytes. The check ties
// the header's constant to the layout that FixtureController::WriteStream produces.
static_assert(FixtureController::SmallestStreamBytes == 2 + 16 + 4 + 4);

// The readers and the writers share these names. A reader that meets another name returns null
// without failing the context, so after a change here elements stored under the old name would be
// skipped without an error.
const String ParameterName(u"Parameter");
const String ModeName(u"Mode");
const String ControllerName(u"FixtureDMXController");

// A name from a stream: null becomes empty; the text read is kept as it came, without a copy.
void ReadName(StreamReader& reader, String& name)
{
    name = reader.ReadString();
    // WriteStream passes a null name on as it is, so the null is turned into an empty text on the
    // way in; the tree writers do the same on the way out.
    if (!name.IsNotNull())
        name = String(u"", String::Constant);
}

// Stores an owned record in a list; false, with the record gone and the context failed, when the list cannot grow.
template <typename T> bool AddRecord(StreamingContext& context, Core::Types::Collections::PtrArrayList<T>& list, T* item)
{
    // The read loops ignore the result, since they test the context before the next record and
    // again at their end.
    if (list.AddOwned(item))
        return true;
    context.Fail(u"", u"memory ran out");
    return false;
}

// The end of a stream read of a record: the record, or null with the context failed.
template <typename T> T* Finish(std::unique_ptr<T> record, StreamingContext& context, StreamReader& reader)
{
    // A failure of the reader alone is carried over into the context, which is what the callers
    // look at. The record is held by value, so returning null also destroys whatever had been read
    // into it.
    if (Failed(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    return record.release();
}

// An element whose name is given below the parent; null with the context failed when it cannot be made or fields
// (element) -> bool fails.
template <typename Fields>
BlockTree* NewElement(StreamingContext& context, BlockTree* parent, const String& name, Fields&& fields)
{
    BlockTree* element = BlockTree::Create(name, parent);
    // The Add calls inside the fields functions mostly go unchecked, so the context is tested once
    // more here. An error in a nested element makes its own NewElement return null, the parent's
    // function return false, and so on up to the outermost element.
    if (element && fields(element) && !context.HasFailed())
        return element;
    context.SetFailed();
    delete element;
    return nullptr;
}

} // namespace

// Parameter

FixtureControllerParameter* FixtureControllerParameter::ReadTree(StreamingContext& context, const BlockTree* element)
{
    // The mode hands in all of its children, whatever their names. Null with the context intact
    // therefore means "not a parameter", and the caller goes on to the next child.
    if (!element || !(element->GetName() == ParameterName))
        return nullptr;
    std::unique_ptr<FixtureControllerParameter> parameter(MakeChargedRecord<FixtureControllerParameter>(context));
    if (!parameter)
        return nullptr;
    element->GetString(context, u"Name", parameter->Name);
    element->GetDword(context, u"Type", parameter->Width);
    element->GetData(context, u"OSBPI", &parameter->OSBPI, sizeof parameter->OSBPI);
    for (const BlockTree* child : element->GetChildren())
    {
        if (context.HasFailed())
            break;
        // A fresh command for each child, so that values read from one element cannot carry over
        // into the next.
        FixtureControllerCommand command;
        if (FixtureControllerCommand::ReadTree(context, child, command) && !parameter->Commands.Add(command))
            context.Fail(u"", u"memory ran out");
    }
    // On failure the unique_ptr still owns the parameter and frees it together with the commands
    // added so far.
    return context.HasFailed() ? nullptr : parameter.release();
}

BlockTree* FixtureControllerParameter::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    return NewElement(context, parent, ParameterName, [&](BlockTree* element) {
        // A null name is stored as an empty text.
        element->AddString(context, u"Name", Name.IsNotNull() ? Name : String(u""));
        element->AddInt(context, u"Type", Width);
        element->AddData(context, u"OSBPI", &OSBPI, sizeof OSBPI);
        for (const FixtureControllerCommand& command : Commands)
        {
            if (context.HasFailed() || !command.WriteTree(context, element))
                return false;
        }
        return !context.HasFailed();
    });
}

FixtureControllerParameter* FixtureControllerParameter::ReadStream(StreamingContext& context, StreamReader& reader)
{
    std::unique_ptr<FixtureControllerParameter> parameter(MakeChargedRecord<FixtureControllerParameter>(context));
    if (!parameter)
        return nullptr;
    ReadName(reader, parameter->Name);
    // The tree form keeps the width in four bytes, the stream in one; both widths in use, 0 and 1,
    // fit.
    parameter->Width = reader.ReadUInt8();
    // Stored unsigned: 65535 comes back as -1, no fine channel.
    parameter->OSBPI = static_cast<std::int16_t>(reader.ReadUInt16());
    const std::uint32_t count = reader.ReadUInt32();
    // Finish gives null only when the context or the reader has failed, so this return relies on
    // CountFits failing the context when it refuses a count.
    if (Failed(context, reader) || !context.CountFits(reader, count, SmallestCommandBytes, u"commands"))
        return Finish(std::move(parameter), context, reader);
    // Room for the commands at once (a count the bytes left cannot bound reserves a little only).
    if (!parameter->Commands.Reserve(std::min(count, MostCommandsReservedAtOnce)))
    {
        context.Fail(u"", u"memory ran out");
        return nullptr;
    }
    // The failure test in the condition matters for large counts: a stream that breaks off ends
    // the loop at once instead of going through the remaining records.
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        FixtureControllerCommand command;
        if (FixtureControllerCommand::ReadStream(context, reader, command) && !parameter->Commands.Add(command))
            context.Fail(u"", u"memory ran out");
    }
    // Finish tests again because the loop also ends normally when the last command was the one
    // that failed.
    return Finish(std::move(parameter), context, reader);
}

bool FixtureControllerParameter::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    // ReadStream takes the fields in exactly this order and the stream holds no names or tags, so
    // a change here needs the same change there and in SmallestParameterBytes.
    writer.WriteString(Name);
    writer.WriteUInt8(static_cast<std::uint8_t>(Width));
    writer.WriteUInt16(static_cast<std::uint16_t>(OSBPI));
    writer.WriteUInt32(Commands.Count());
    for (const FixtureControllerCommand& command : Commands)
    {
        if (!command.WriteStream(context, writer))
            return false;
    }
    // The single writes are not checked; a failure of the writer is picked up here and passed to
    // the context.
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

// Mode

FixtureControllerMode* FixtureControllerMode::ReadTree(StreamingContext& context, const BlockTree* element)
{
    if (!element || !(element->GetName() == ModeName))
        return nullptr;
    std::unique_ptr<FixtureControllerMode> mode(MakeChargedRecord<FixtureControllerMode>(context));
    if (!mode)
        return nullptr;
    element->GetGuid(context, u"LibraryIdentifier", mode->LibraryIdentifier);
    element->GetString(context, u"Name", mode->Name);
    for (const BlockTree* child : element->GetChildren())
    {
        if (context.HasFailed())
            break;
        // Null stands for a child of another kind as well as for a broken parameter. The test at
        // the top of the loop tells them apart, as only the broken one fails the context.
        if (FixtureControllerParameter* parameter = FixtureControllerParameter::ReadTree(context, child))
            AddRecord(context, mode->Parameters, parameter);
    }
    if (context.HasFailed())
        return nullptr;
    // The cell modes and the coarse-axis flag are not stored but worked out from the parameters
    // and their commands, so both calls have to wait until the whole list has been read.
    mode->BuildCellModes();
    mode->UpdateCoarseAxisFlag();
    return mode.release();
}

BlockTree* FixtureControllerMode::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    return NewElement(context, parent, ModeName, [&](BlockTree* element) {
        element->AddGuid(context, u"LibraryIdentifier", LibraryIdentifier);
        element->AddString(context, u"Name", Name.IsNotNull() ? Name : String(u""));
        for (const FixtureControllerParameter* parameter : Parameters)
        {
            if (context.HasFailed() || !parameter->WriteTree(context, element))
                return false;
        }
        return !context.HasFailed();
    });
}

FixtureControllerMode* FixtureControllerMode::ReadStream(StreamingContext& context, StreamReader& reader)
{
    std::unique_ptr<FixtureControllerMode> mode(MakeChargedRecord<FixtureControllerMode>(context));
    if (!mode)
        return nullptr;
    mode->LibraryIdentifier = reader.ReadGuid();
    ReadName(reader, mode->Name);
    const std::uint32_t count = reader.ReadUInt32();
    if (Failed(context, reader) || !context.CountFits(reader, count, SmallestParameterBytes, u"parameters"))
        return Finish(std::move(mode), context, reader);
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        if (FixtureControllerParameter* parameter = FixtureControllerParameter::ReadStream(context, reader))
            AddRecord(context, mode->Parameters, parameter);
    }
    // A partly read mode leaves here, before the tables below are built from an incomplete list.
    if (Failed(context, reader))
        return Finish(std::move(mode), context, reader);
    mode->BuildCellModes();
    mode->UpdateCoarseAxisFlag();
    return mode.release();
}

bool FixtureControllerMode::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    // Identifier, name and count come first, since ReadStream needs the count before it can read
    // the parameters.
    writer.WriteGuid(LibraryIdentifier);
    writer.WriteString(Name);
    writer.WriteUInt32(Parameters.Count());
    for (const FixtureControllerParameter* parameter : Parameters)
    {
        if (!parameter->WriteStream(context, writer))
            return false;
    }
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

// Controller

namespace
{

// A controller that read with modes but no active index takes the first.
void TakeFirstModeWhenNone(FixtureController& controller)
{
    // Replaces -1 alone. A controller stored with three modes and -1 comes back with mode 0
    // active; an index past the modes is kept, and GetActiveMode then gives null. Without modes
    // the index stays -1.
    if (controller.ActiveMode.Get() == FixtureController::NoMode && controller.Modes.Count() != 0)
        *controller.ActiveMode.GetValuePointer() = 0;
}

} // namespace

FixtureController* FixtureController::ReadTree(StreamingContext& context, const BlockTree* element, Fixture* owner)
{
    if (!element || !(element->GetName() == ControllerName))
        return nullptr;
    // The owner may be null, and the controller then has no document either.
    auto controller = std::make_unique<FixtureController>(owner, owner ? owner->GetDocument() : nullptr);
    controller->Patch.ReadPatchKeys(context, element);
    for (const BlockTree* child : element->GetChildren())
    {
        if (context.HasFailed())
            break;
        if (FixtureControllerMode* mode = FixtureControllerMode::ReadTree(context, child))
            AddRecord(context, controller->Modes, mode);
    }
    // The index is read straight into the property's storage. TakeFirstModeWhenNone must come
    // after both this and the loop over the modes, because it looks at the index and at the mode
    // count.
    element->GetDword(context, u"ActiveMode", *controller->ActiveMode.GetValuePointer());
    TakeFirstModeWhenNone(*controller);
    return context.HasFailed() ? nullptr : controller.release();
}

BlockTree* FixtureController::WriteTree(BlockTree* parent, StreamingContext& context, bool withPatch) const
{
    return NewElement(context, parent, ControllerName, [&](BlockTree* element) {
        // In a tree the patch keys are simply left out when no patch is wanted, whereas the stream
        // form has to fill their place.
        if (withPatch && !Patch.WritePatchKeys(context, element))
            return false;
        for (const FixtureControllerMode* mode : Modes)
        {
            if (context.HasFailed() || !mode->WriteTree(context, element))
                return false;
        }
        return element->AddInt(context, u"ActiveMode", ActiveMode.Get());
    });
}

FixtureController* FixtureController::ReadStream(StreamingContext& context, StreamReader& reader, Fixture* owner)
{
    auto controller = std::make_unique<FixtureController>(owner, owner ? owner->GetDocument() : nullptr);
    controller->Patch.ReadStream(context, reader);
    const std::uint32_t count = reader.ReadUInt32();
    if (Failed(context, reader) || !context.CountFits(reader, count, SmallestModeBytes, u"modes"))
        return Finish(std::move(controller), context, reader);
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        if (FixtureControllerMode* mode = FixtureControllerMode::ReadStream(context, reader))
            AddRecord(context, controller->Modes, mode);
    }
    // Held in a local first, so that a value read after a failure never reaches the property; the
    // test below discards the controller instead.
    const std::int32_t active = reader.ReadInt32();
    if (Failed(context, reader))
        return Finish(std::move(controller), context, reader);
    *controller->ActiveMode.GetValuePointer() = active;
    TakeFirstModeWhenNone(*controller);
    return controller.release();
}

bool FixtureController::WriteStream(StreamWriter& writer, StreamingContext& context, bool withPatch) const
{
    if (withPatch)
        Patch.WriteStream(writer);
    else
    {
        // ReadStream reads a patch in every case and no flag says that one is absent, so channel 0
        // and a default identifier take up the same 18 bytes. Leaving them out would shift the
        // mode count and everything after it.
        writer.WriteUInt16(0);
        writer.WriteGuid(Core::Types::Uuid());
    }
    writer.WriteUInt32(Modes.Count());
    for (const FixtureControllerMode* mode : Modes)
    {
        if (!mode->WriteStream(context, writer))
            return false;
    }
    // The index follows the modes, where ReadStream expects it. It is written as it stands, -1
    // included, and the reader settles that case.
    writer.WriteInt32(ActiveMode.Get());
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Base
