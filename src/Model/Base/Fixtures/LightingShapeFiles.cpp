// The lighting shape's stored forms. The block tree is read only (older files); the stream record is positional,
// and its version gates are the format: the object text after 2020000001, the primaries and 12-byte auxiliary
// colours after 230000008, up to it 4-byte sRGB colours.
//
// Byte counts of colours that are not whole colours (12 bytes, 4 in the older form) give the whole colours; the
// rest is skipped. A black colour of the older form has no chromaticity: it keeps the default white's x and y
// with Y = 0, so the mechanics never meet a division by zero.
#include "Core/IO/BlockTree.h"
#include "Core/IO/BoundedRead.h"
#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Plots/PlotSymbol.h"

#include <cstring>
#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::Failed;
using Core::IO::NonNull;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;
using Core::Types::XyyColor;
using Colors = Core::Types::Collections::ValBuffer<XyyColor>;

namespace
{

constexpr std::uint32_t ColorBytes = 12;
constexpr std::uint32_t OldColorBytes = 4;
static_assert(sizeof(XyyColor) == ColorBytes);

const String ElementName(u"LightingShape");
const String PlotPrefix(u"PlotBlock");

// The whole 12-byte colours of a block.
bool AssignColors(Colors& colors, const std::uint8_t* bytes, std::uint32_t size)
{
    colors.Clear();
    const std::uint32_t count = bytes ? size / ColorBytes : 0;
    if (count == 0)
        return true;
    if (!colors.SetCount(count))
        return false;
    std::memcpy(colors.Data(), bytes, std::size_t(count) * ColorBytes);
    return true;
}

// The older 4-byte colours (blue, green, red, unused) as xyY; black keeps the default white's chromaticity.
Colors OldColors(const std::uint8_t* bytes, std::uint32_t size)
{
    Colors colors = LightingFixture::AuxiliaryColorsOfBytes(bytes, size);
    for (XyyColor& color : colors)
    {
        if (color.x == 0.0f && color.y == 0.0f)
            color = XyyColor{0.3127f, 0.329f, 0.0f};
    }
    return colors;
}

XyyColor ReadColor(StreamReader& reader)
{
    XyyColor color;
    color.x = reader.ReadFloat();
    color.y = reader.ReadFloat();
    color.Y = reader.ReadFloat();
    return color;
}

void WriteColor(StreamWriter& writer, const XyyColor& color)
{
    writer.WriteFloat(color.x);
    writer.WriteFloat(color.y);
    writer.WriteFloat(color.Y);
}

// A byte count, then the colours of entry size each: the whole entries are read, the rest skipped. False with the
// context failed when the count is more than the record holds.
bool ReadStreamColors(StreamingContext& context, StreamReader& reader, std::uint32_t entryBytes, Colors& colors)
{
    const std::uint32_t size = reader.ReadUInt32();
    if (Failed(context, reader))
        return false;
    const std::uint32_t whole = size - size % entryBytes;
    const std::uint32_t remaining = reader.GetRemaining();
    if (remaining != StreamReader::UnknownRemaining && size > remaining)
    {
        context.Fail(u"lighting shape", u"{0} bytes of auxiliary colours, more than the record holds", size);
        return false;
    }
    if (entryBytes == ColorBytes)
    {
        Colors read;
        if (!Core::IO::ReadBoundedValues(reader, whole, read))
        {
            context.Fail(u"lighting shape", u"{0} bytes of auxiliary colours that cannot be held", size);
            return false;
        }
        colors = std::move(read);
    }
    else
    {
        Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
        if (!Core::IO::ReadBoundedValues(reader, whole, bytes))
        {
            context.Fail(u"lighting shape", u"{0} bytes of auxiliary colours that cannot be held", size);
            return false;
        }
        colors = OldColors(bytes.Data(), bytes.Count());
    }
    reader.ReadExactly(nullptr, size - whole);
    return !Failed(context, reader);
}

// A read shape, finished: its light sphere and its live state.
Fixture* Finished(std::unique_ptr<LightingShape> shape)
{
    shape->CreateLightSphere();
    shape->ResetRealTimeState();
    return shape.release();
}

} // namespace

Fixture* LightingShape::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || element->GetName() != ElementName)
        return nullptr;
    std::unique_ptr<LightingShape> shape(Create(document));
    if (!shape)
    {
        context.Fail(u"lighting shape", u"no shape could be made: memory ran out");
        return nullptr;
    }
    LightingShape& s = *shape;
    if (!s.ReadTreeFields(context, element))
    {
        context.SetFailed();
        return nullptr;
    }
    element->GetBoolFromDword(context, u"UserEditable", s.UserEditable);
    bool colorsFit = true;
    if (const BlockTree* colors = element->FindChild(u"AuxiliaryLightColors"))
        colorsFit = AssignColors(s.AuxiliaryLightColors, colors->GetData(), colors->GetSize());
    element->GetDword(context, u"Diameter", *s.Diameter.GetValuePointer());
    element->GetBoolFromDword(context, u"ThrowsLight", *s.ThrowsLight.GetValuePointer());
    element->GetDword(context, u"Lumen", *s.Lumen.GetValuePointer());
    element->GetDword(context, u"ColorTemperature", *s.ColorTemperature.GetValuePointer());
    element->GetColor3f(context, u"RedColor", s.RedColor);
    element->GetColor3f(context, u"GreenColor", s.GreenColor);
    element->GetColor3f(context, u"BlueColor", s.BlueColor);
    // The older name, read after the newer one: it wins when both are there.
    if (const BlockTree* colors = element->FindChild(u"AuxiliaryColors"); colors && colorsFit)
        colorsFit = AssignColors(s.AuxiliaryLightColors, colors->GetData(), colors->GetSize());
    if (!colorsFit)
        context.Fail(u"lighting shape", u"its auxiliary colours cannot be held: memory ran out");
    if (const BlockTree* symbol = element->FindChild(u"PlotSymbol"); symbol && !context.HasFailed())
    {
        Core::Types::Ref<Model::Plots::PlotSymbol> read = Model::Plots::PlotSymbol::ReadTree(context, symbol);
        if (!read)
            context.Fail(u"lighting shape", u"its plot symbol does not read");
        else
            *s.PlotSymbol.GetValuePointer() = read;
    }
    if (FixtureAnnotation* label = s.Annotation.Get(); label && !context.HasFailed())
        label->ReadPlotTransformationsTree(context, element, PlotPrefix);
    if (context.HasFailed())
        return nullptr;
    return Finished(std::move(shape));
}

Fixture* LightingShape::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    std::unique_ptr<LightingShape> shape(Create(document));
    if (!shape)
    {
        context.Fail(u"lighting shape", u"no shape could be made: memory ran out");
        return nullptr;
    }
    LightingShape& s = *shape;
    if (!s.ReadStreamFields(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    const std::uint32_t version = context.GetFileVersion();
    s.UserEditable = reader.ReadUInt8() != 0;
    if (version > ObjectTextAfter)
    {
        const String text = reader.ReadString();
        if (!reader.HasFailed())
            *s.AuxiliaryText.GetValuePointer() = NonNull(text);
    }
    if (version > PrimariesAfter)
    {
        s.RedColor = ReadColor(reader);
        s.GreenColor = ReadColor(reader);
        s.BlueColor = ReadColor(reader);
        if (!ReadStreamColors(context, reader, ColorBytes, s.AuxiliaryLightColors))
        {
            context.SetFailed();
            return nullptr;
        }
    }
    else if (!ReadStreamColors(context, reader, OldColorBytes, s.AuxiliaryLightColors))
    {
        context.SetFailed();
        return nullptr;
    }
    *s.Diameter.GetValuePointer() = reader.ReadFloat();
    *s.ThrowsLight.GetValuePointer() = reader.ReadUInt8() != 0;
    *s.Lumen.GetValuePointer() = reader.ReadFloat();
    *s.ColorTemperature.GetValuePointer() = reader.ReadFloat();
    if (FixtureAnnotation* label = s.Annotation.Get())
        Annotation::ReadStreamFields(*label, context, reader);
    if (Failed(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    return Finished(std::move(shape));
}

bool LightingShape::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    WriteStreamHeader(writer);
    if (!WriteStreamFields(writer, context, true))
        return false;
    const std::uint32_t version = context.GetFileVersion();
    writer.WriteUInt8(UserEditable ? 1 : 0);
    if (version > ObjectTextAfter)
        writer.WriteString(NonNull(AuxiliaryText.Get()));
    if (version > PrimariesAfter)
    {
        for (const XyyColor* color : {&RedColor, &GreenColor, &BlueColor})
            WriteColor(writer, *color);
        writer.WriteUInt32(AuxiliaryLightColors.Count() * ColorBytes);
        for (const XyyColor& color : AuxiliaryLightColors)
            WriteColor(writer, color);
    }
    else
    {
        const auto bytes = LightingFixture::AuxiliaryColorBytes(AuxiliaryLightColors);
        writer.WriteUInt32(bytes.Count());
        writer.Write(bytes.Data(), bytes.Count());
    }
    writer.WriteFloat(Diameter.Get());
    writer.WriteUInt8(ThrowsLight.Get() ? 1 : 0);
    writer.WriteFloat(Lumen.Get());
    writer.WriteFloat(ColorTemperature.Get());
    if (const FixtureAnnotation* label = Annotation.Get())
        label->WriteStream(context, writer);
    else
        FixtureAnnotation(nullptr).WriteStream(context, writer);
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Base
