/*
 * Copies layers and moves them between memory and two file forms, a named element tree and a
 * positional binary record. Both readers fill a fresh layer through direct value pointers and hand
 * it over once nothing has failed, so a caller gets a complete layer or null. The stream reader
 * and writer share one field order and the same two version tests, so a change to one needs the
 * same change in the other. Failures collect in the streaming context. Two name comparers order
 * the finished layers.
 */
#include "Model/Base/Settings/Layer.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"

#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Color;
using Core::Types::String;

namespace
{

// Stream colours are the bytes red, green, blue, alpha (a little-endian alpha-blue-green-red number).
Color ReadStreamColor(Core::IO::StreamReader& reader)
{
    // Zeroed first, so the colour is never built from uninitialised bytes, even if the read fails;
    // the caller finds the failure on the reader afterwards.
    std::uint8_t bytes[4] = {};
    reader.ReadExactly(bytes, 4);
    return Color(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// Counterpart of ReadStreamColor. Writing single bytes keeps the order independent of the
// machine's byte order: red 255, green 128, blue 0, alpha 0 goes out as 255, 128, 0, 0.
void WriteStreamColor(Core::IO::StreamWriter& writer, const Color& colour)
{
    const std::uint8_t bytes[4] = {colour.red, colour.green, colour.blue, colour.alpha};
    writer.Write(bytes, 4);
}

} // namespace

Layer::Layer(Document* document) : ProjectItem(document, TypeId) {}

Layer::~Layer() = default;

Layer* Layer::Clone(Document* target, bool keepIdentifier) const
{
    // The caller owns this raw pointer. The constructor has already given the copy its own
    // identifier, which stays unless keepIdentifier replaces it. The list index is not copied and
    // starts at 0.
    auto* copy = new Layer(target);
    if (keepIdentifier)
        copy->SetIdentifier(GetIdentifier());
    // The properties are copied one by one, so a property added to the class must be added here
    // too, or clones silently keep its default.
    copy->Name.Set(Name.Get(), false);
    copy->ScreenColor.Set(ScreenColor.Get(), false);
    copy->PaperWeight.Set(PaperWeight.Get(), false);
    copy->PaperColor.Set(PaperColor.Get(), false);
    copy->PaperSolidColor.Set(PaperSolidColor.Get(), false);
    copy->PaperTextColor.Set(PaperTextColor.Get(), false);
    copy->PaperPriority.Set(PaperPriority.Get(), false);
    copy->Locked.Set(Locked.Get(), false);
    copy->Unselectable.Set(Unselectable.Get(), false);
    copy->IncludeInReports.Set(IncludeInReports.Get(), false);
    copy->FixtureInformation.Set(FixtureInformation.Get(), false);
    copy->FixtureSimulation.Set(FixtureSimulation.Get(), false);
    return copy;
}

Layer* Layer::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"Layer"))
        return nullptr;
    auto layer = std::make_unique<Layer>(document);
    // Starts from the identifier the constructor made, so the layer keeps that one if the lookup
    // leaves the variable unchanged.
    Core::Types::Uuid identifier = layer->GetIdentifier();
    element->GetGuid(context, u"Identifier", identifier);
    layer->SetIdentifier(identifier);
    element->GetString(context, u"Name", *layer->Name.GetValuePointer());
    element->GetColor(context, u"ScreenColor", *layer->ScreenColor.GetValuePointer());
    element->GetDword(context, u"PaperWeight", *layer->PaperWeight.GetValuePointer());
    // Has to come before the text colour assignment below, which copies this value; in the other
    // order the text would get the default line colour.
    element->GetColor(context, u"PaperColor", *layer->PaperColor.GetValuePointer());
    element->GetColor(context, u"PaperSolidColor", *layer->PaperSolidColor.GetValuePointer());
    *layer->PaperTextColor.GetValuePointer() = layer->PaperColor.Get();
    element->GetDword(context, u"PaperPriority", *layer->PaperPriority.GetValuePointer());
    element->GetBoolFromDword(context, u"Locked", *layer->Locked.GetValuePointer());
    element->GetBoolFromDword(context, u"IncludeInReports", *layer->IncludeInReports.GetValuePointer());
    element->GetBoolFromDword(context, u"FixtureInformation", *layer->FixtureInformation.GetValuePointer());
    element->GetBoolFromDword(context, u"FixtureSimulation", *layer->FixtureSimulation.GetValuePointer());
    // Checked once after all fields. A context that had already failed before the call also ends
    // here, and the unique pointer frees the layer.
    if (context.HasFailed())
        return nullptr;
    return layer.release();
}

// The record has no field names, so each read must consume exactly what WriteStream wrote. The
// version tests are strict: a file of version 2019000012 has no text colour and takes the line
// colour, while 2019000013 has one. For the unselectable flag the && also stops the byte from
// being read in older files; consuming it there would shift every later field.
Layer* Layer::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader, Document* document)
{
    auto layer = std::make_unique<Layer>(document);
    const std::uint32_t version = context.GetFileVersion();
    layer->SetIdentifier(reader.ReadGuid());
    *layer->Name.GetValuePointer() = reader.ReadString();
    *layer->ScreenColor.GetValuePointer() = ReadStreamColor(reader);
    *layer->PaperWeight.GetValuePointer() = reader.ReadFloat();
    *layer->PaperColor.GetValuePointer() = ReadStreamColor(reader);
    *layer->PaperSolidColor.GetValuePointer() = ReadStreamColor(reader);
    *layer->PaperTextColor.GetValuePointer() =
        version > VersionPaperTextColor ? ReadStreamColor(reader) : layer->PaperColor.Get();
    *layer->PaperPriority.GetValuePointer() = static_cast<Priority>(reader.ReadInt32());
    *layer->Locked.GetValuePointer() = reader.ReadUInt8() != 0;
    *layer->Unselectable.GetValuePointer() = version > VersionUnselectable && reader.ReadUInt8() != 0;
    *layer->IncludeInReports.GetValuePointer() = reader.ReadUInt8() != 0;
    *layer->FixtureInformation.GetValuePointer() = reader.ReadUInt8() != 0;
    *layer->FixtureSimulation.GetValuePointer() = reader.ReadUInt8() != 0;
    // The reads above are not checked singly. A failure in any of them is passed on to the context
    // here, and the partly filled layer is dropped.
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    return layer.release();
}

BlockTree* Layer::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* element = BlockTree::Create(u"Layer", parent);
    if (!element)
    {
        context.SetFailed();
        return nullptr;
    }
    const std::int32_t priority = PaperPriority.Get();
    // The && chain stops at the first child that cannot be added, so later children are not
    // attempted. Flags are stored as the numbers 1 and 0.
    const bool written = element->AddGuid(context, u"Identifier", GetIdentifier()) &&
                         element->AddString(context, u"Name", Name.Get()) &&
                         element->AddColor(context, u"ScreenColor", ScreenColor.Get()) &&
                         element->AddFloat(context, u"PaperWeight", PaperWeight.Get()) &&
                         element->AddColor(context, u"PaperColor", PaperColor.Get()) &&
                         element->AddColor(context, u"PaperSolidColor", PaperSolidColor.Get()) &&
                         element->AddInt(context, u"PaperPriority", priority) &&
                         element->AddInt(context, u"Locked", Locked.Get() ? 1 : 0) &&
                         element->AddInt(context, u"IncludeInReports", IncludeInReports.Get() ? 1 : 0) &&
                         element->AddInt(context, u"FixtureInformation", FixtureInformation.Get() ? 1 : 0) &&
                         element->AddInt(context, u"FixtureSimulation", FixtureSimulation.Get() ? 1 : 0);
    // Also true when the context had failed before this call, even if every child was added.
    if (!written || context.HasFailed())
    {
        context.SetFailed();
        delete element;
        return nullptr;
    }
    return element;
}

bool Layer::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    const std::uint32_t version = context.GetFileVersion();
    writer.WriteGuid(GetIdentifier());
    writer.WriteString(Name.Get());
    WriteStreamColor(writer, ScreenColor.Get());
    writer.WriteFloat(PaperWeight.Get());
    WriteStreamColor(writer, PaperColor.Get());
    WriteStreamColor(writer, PaperSolidColor.Get());
    // Same test as in ReadStream. The text colour is left out for older versions, whose readers
    // expect the priority right after the fill colour.
    if (version > VersionPaperTextColor)
        WriteStreamColor(writer, PaperTextColor.Get());
    writer.WriteInt32(PaperPriority.Get());
    writer.WriteUInt8(Locked.Get() ? 1 : 0);
    if (version > VersionUnselectable)
        writer.WriteUInt8(Unselectable.Get() ? 1 : 0);
    writer.WriteUInt8(IncludeInReports.Get() ? 1 : 0);
    writer.WriteUInt8(FixtureInformation.Get() ? 1 : 0);
    writer.WriteUInt8(FixtureSimulation.Get() ? 1 : 0);
    if (writer.HasFailed())
        context.SetFailed();
    // Reports the state of the context, so a failure from before this call gives false as well.
    return !context.HasFailed();
}

int Layer::NameComparer::Compare(const Layer& a, const Layer& b) const
{
    // By digit value, "Layer 2" comes before "Layer 10"; the list entry overload below puts "Layer
    // 10" first, because it compares character by character.
    return String::CompareNatural(a.Name.Get(), b.Name.Get());
}

int Layer::NameComparer::Compare(const Core::Types::Collections::ListNode& a,
                                 const Core::Types::Collections::ListNode& b) const
{
    // An entry that holds something other than a layer gives null here and is compared with the
    // shared string below as its name, so two such entries rank equal.
    const auto* first = dynamic_cast<const Layer*>(a.Object());
    const auto* second = dynamic_cast<const Layer*>(b.Object());
    static const String none;
    return String::Compare(first ? first->Name.Get() : none, second ? second->Name.Get() : none, true);
}

} // namespace Model::Base
