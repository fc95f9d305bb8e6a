// The lighting fixture's record in the binary stream of newer project files. The record is positional: the order
// and the version gates below are the format. Readers and writer share each gate, field 35 included: the old
// writers stored UseFieldAngle in every version while their readers took it only after 220000007, so files of
// 220000007 and before written that way read wrong; this writer stores it exactly where it is read.
#include "Core/IO/BoundedRead.h"
#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Objects/Selectable.h"

#include <memory>

namespace Model::Base
{

using Core::IO::Failed;
using Core::IO::NonNull;
using Core::IO::ReadText;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;

namespace
{

// The gates, as the context's version compares with them.
constexpr std::uint32_t UseFieldAngleAfter = 220000007;
// Before and After are both strict, so the named version itself lies outside its gate. Version
// 230000008 carries the auxiliary colour block, 230000009 does not; 230000014 has no flag colours,
// 230000015 has them, and versions 230000009 to 230000014 have neither.
constexpr std::uint32_t AuxiliaryColorsBefore = 230000009;
constexpr std::uint32_t FlagColorsAfter = 230000014;
constexpr std::uint32_t FilamentAngleAfter = 230000020;
constexpr std::uint32_t ObjectTextAfter = 240000001;
constexpr std::uint32_t SegmentOffsetsAfter = 240000003;
// Versions are compared as plain numbers, so the ten-digit ones sort after all nine-digit ones:
// 240000003 is below 2019000002 and still stores the circuit.
constexpr std::uint32_t CircuitBefore = 2019000002;
constexpr std::uint32_t BeamSettingsAfter = 2019001001;

// The smallest records of the counted lists, for the counts' check against the bytes left: a part's joint (44
// bytes) and housing (25); a light source's integers and vectors; a wheel's values and flag.
constexpr std::uint32_t SmallestPartBytes = 69;
constexpr std::uint32_t SmallestLightSourceBytes = 52;
constexpr std::uint32_t SmallestWheelBytes = 21;

// The stream depth of the accessory being read: a nested record comes back through the object dispatch.
thread_local std::uint32_t accessoryDepth = 0;

// Any nonzero byte counts as true. This and ReadFloat write straight into the property's storage
// instead of going through a setter, as the fixture is still being built and belongs to nobody
// else.
void ReadFlag(StreamReader& reader, DocumentProperty<bool>& property)
{
    *property.GetValuePointer() = reader.ReadUInt8() != 0;
}

void ReadFloat(StreamReader& reader, DocumentProperty<float>& property)
{
    *property.GetValuePointer() = reader.ReadFloat();
}

// A count of a list of the record; false with the context failed when the bytes left cannot hold it.
bool ReadCount(StreamingContext& context, StreamReader& reader, std::uint32_t bytesEach, const char16_t* what,
               std::uint32_t& count)
{
    // The count is checked before anything is made from it: 1000 parts at 69 bytes each need at
    // least 69000 bytes left, so a damaged count fails here instead of driving a long loop. On
    // failure count becomes 0, which lets callers ignore the result and run their loop zero times.
    count = reader.ReadUInt32();
    if (Failed(context, reader) || !context.CountFits(reader, count, bytesEach, what))
    {
        context.SetFailed();
        count = 0;
        return false;
    }
    return true;
}

// One nested accessory record, which must be a lighting fixture; null with the context failed otherwise.
LightingFixture* ReadAccessory(StreamingContext& context, StreamReader& reader, Document* document)
{
    // Each nested fixture comes back here for its own accessories, so this limit bounds the
    // recursion. With a limit of 2, an accessory is read at depth 0 and its own accessory at depth
    // 1, while a third level finds depth 2 and is refused.
    if (accessoryDepth >= LightingFixture::MaxAccessoryDepth)
    {
        context.Fail(u"lighting fixture", u"accessories nested deeper than {0} levels",
                     LightingFixture::MaxAccessoryDepth);
        return nullptr;
    }
    ++accessoryDepth;
    std::unique_ptr<Selectable> read(Selectable::ReadStream(context, reader, document));
    // The counter goes down right after the call and before any check, so every return below
    // leaves it balanced for the next record on this thread.
    --accessoryDepth;
    if (!read || Failed(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    // The unique_ptr keeps the object until its kind is known, so a selectable of another kind is
    // deleted on return.
    LightingFixture* accessory = LightingFixture::AsLightingFixture(read.get());
    if (!accessory)
    {
        context.Fail(u"lighting fixture", u"its accessory is not a lighting fixture");
        return nullptr;
    }
    // Both pointers name the same object; the caller now owns it and must attach or delete it.
    read.release();
    return accessory;
}

} // namespace

// Reads one record from its type onward, so whatever WriteStreamHeader put in front must have been
// consumed by the caller. The order of reads mirrors WriteStream line by line; a field added or
// moved in one must change in the other under the same gate.
LightingFixture* LightingFixture::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    const std::uint32_t type = reader.ReadUInt32();
    if (Failed(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    // The fixture stays in a unique_ptr until the last line, so each early return deletes it
    // together with the parts, sources and wheels added so far.
    std::unique_ptr<LightingFixture> fixture(Create(document, static_cast<std::int32_t>(type)));
    if (!fixture)
    {
        context.Fail(u"lighting fixture", u"no fixture could be made: memory ran out");
        return nullptr;
    }
    LightingFixture& f = *fixture;
    if (!f.ReadStreamFields(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    const std::uint32_t version = context.GetFileVersion();
    f.CellCount = reader.ReadUInt32();
    for (float* value : {&f.PanRange, &f.TiltRange, &f.PitchRange, &f.PanTrim, &f.TiltTrim})
        *value = reader.ReadFloat();
    // Flags are brought to exactly 0 or 1, so a stored 7 becomes 1 and is written back as 1.
    for (std::uint8_t* flag : {&f.PanInverse, &f.TiltInverse, &f.PitchInverse})
        *flag = reader.ReadUInt8() != 0 ? 1 : 0;
    for (float* value : {&f.PanMinTime, &f.TiltMinTime, &f.PitchMinTime, &f.MinStrobeFrequency,
                         &f.MaxStrobeFrequency, &f.MinStrobeDuration, &f.MaxStrobeDuration})
        *value = reader.ReadFloat();
    LightingFixtureLightSource::Colors auxiliaryColors;
    // Old files keep one set of auxiliary colours for the whole fixture, ahead of the light
    // sources. It is held in a local and passed to each source further down; for newer versions
    // the local keeps its default.
    if (version < AuxiliaryColorsBefore)
    {
        const std::uint32_t size = reader.ReadUInt32();
        // A size of 0 is valid and leaves the colours at their default; it is what the writer
        // stores for a fixture without light sources.
        if (size != 0 && !Failed(context, reader))
        {
            Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
            // The size comes from the file, so the bytes are read through a bounded read that
            // fails when the record holds fewer. Returning at once is needed because the position
            // of the following fields is lost.
            if (!Core::IO::ReadBoundedValues(reader, size, bytes))
            {
                context.Fail(u"lighting fixture", u"{0} bytes of auxiliary colours, more than the record holds",
                             size);
                return nullptr;
            }
            auxiliaryColors = AuxiliaryColorsOfBytes(bytes.Data(), bytes.Count());
        }
    }
    if (version > FlagColorsAfter)
    {
        for (FilterColor* color :
             {&f.CyanFlagColor, &f.MagentaFlagColor, &f.YellowFlagColor, &f.WarmFlagColor, &f.ColdFlagColor})
            color->ReadStream(reader);
    }
    f.HasFilterSlot = reader.ReadUInt8() != 0 ? 1 : 0;
    f.HasGoboSlot = reader.ReadUInt8() != 0 ? 1 : 0;
    f.FramingShutters = static_cast<std::int32_t>(reader.ReadUInt32());
    for (std::uint8_t* flag : {&f.IsManuallyFocusable, &f.AcceptsFrontMount, &f.AcceptsYoke})
        *flag = reader.ReadUInt8() != 0 ? 1 : 0;
    // This must be read before the parts, since each part passes it on to its housing. The cast to
    // and from unsigned keeps negative values: -1 is stored as 4294967295 and comes back as -1.
    f.PowerConnectorLocation = static_cast<std::int32_t>(reader.ReadUInt32());

    // Counted lists stop at the first failure; the rest of the record is still read, into defaults, and the
    // fixture is discarded at the end.
    std::uint32_t count = 0;
    // The result can be dropped because a failed count is 0. The variable is reused for the three
    // lists, each call overwriting it.
    ReadCount(context, reader, SmallestPartBytes, u"lighting fixture parts", count);
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        if (LightingFixturePart* part =
                LightingFixturePart::ReadStream(context, reader, document, f.PowerConnectorLocation))
            f.Parts.AddWithoutUndo(part);
        else
            context.SetFailed();
    }
    ReadCount(context, reader, SmallestLightSourceBytes, u"light sources", count);
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        if (LightingFixtureLightSource* source =
                LightingFixtureLightSource::ReadStream(context, reader, document, auxiliaryColors))
            f.LightSources.AddWithoutUndo(source);
    }
    ReadCount(context, reader, SmallestWheelBytes, u"wheels", count);
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        if (LightingFixtureWheel* wheel = LightingFixtureWheel::ReadStream(context, reader, document))
            f.Wheels.AddWithoutUndo(wheel);
        else
            context.SetFailed();
    }
    // The frame list has no count or presence byte here: one is always expected, and the writer
    // stores an empty list when the fixture has none.
    if (!Failed(context, reader))
    {
        if (FrameList* frames = FrameList::ReadStream(context, reader, document, true))
        {
            *frames->Name.GetValuePointer() = SlotFramesName(context);
            f.SlotFrames.Set(frames, false);
        }
        else
            context.SetFailed();
    }

    // Both texts can be present, circuit first: version 240000002 has the two, 240000001 only the
    // circuit and 2019000002 only the auxiliary text.
    if (version < CircuitBefore)
        ReadText(reader, f.Circuit);
    if (version > ObjectTextAfter)
        ReadText(reader, f.AuxiliaryText);
    ReadFlag(reader, f.InvertPan);
    ReadFloat(reader, f.LimitPanStart);
    ReadFloat(reader, f.LimitPanEnd);
    ReadFlag(reader, f.InvertTilt);
    ReadFloat(reader, f.LimitTiltStart);
    ReadFloat(reader, f.LimitTiltEnd);
    ReadFlag(reader, f.InvertPitch);
    // These three sit between the pitch flag and the colour-mix flag. Older files go straight from
    // one to the other, and the properties keep the values Create gave them.
    if (version > BeamSettingsAfter)
    {
        ReadFloat(reader, f.BeamIntensityScale);
        ReadFlag(reader, f.InvertZoom);
        ReadFlag(reader, f.InvertIris);
    }
    ReadFlag(reader, f.InvertColorMix);
    ReadFlag(reader, f.SimulateFocus);
    *f.InternalAccessory.GetValuePointer() = static_cast<AccessoryType>(reader.ReadUInt32());
    *f.ExternalAccessory.GetValuePointer() = static_cast<AccessoryType>(reader.ReadUInt32());
    *f.PlotSymbolSnap.GetValuePointer() = static_cast<PlotSymbolSnaps>(reader.ReadUInt32());
    *f.PlotSymbolUse.GetValuePointer() = static_cast<PlotSymbolUses>(reader.ReadUInt32());
    ReadFlag(reader, f.PlotSymbolColorByFilter);
    ReadText(reader, f.PlotSymbolFocus);
    ReadFlag(reader, f.PlotSymbolShowOptics);
    ReadFlag(reader, f.PlotSymbolShowWattage);
    ReadFlag(reader, f.ThrowsLightOverride);
    // Without this gate a file of version 220000007 would lose one byte here, and the video path's
    // text would be read from the wrong place.
    if (version > UseFieldAngleAfter)
        ReadFlag(reader, f.UseFieldAngle);
    const String path = reader.ReadString();
    // The path is stored only after a good read, so a failed string never reaches the property.
    if (!reader.HasFailed())
        f.VideoStream.GetValuePointer()->path = NonNull(path);
    ReadFlag(reader, f.DisplayTestCard);
    f.SlotFramesAngle = reader.ReadFloat();
    if (version > FilamentAngleAfter)
        f.FilamentAngle = reader.ReadFloat();
    for (float* value : {&f.Zoom, &f.Iris, &f.Focus})
        *value = reader.ReadFloat();
    if (version > SegmentOffsetsAfter)
    {
        f.XSegmentOffset = reader.ReadFloat();
        f.YSegmentOffset = reader.ReadFloat();
    }
    for (float* value : {&f.XScale, &f.YScale, &f.XKeystone, &f.YKeystone})
        *value = reader.ReadFloat();
    // No count is stored for depths or angles; the lengths of these arrays are part of the format,
    // and changing either would shift everything after it.
    for (float& depth : f.FramingShutterDepths)
        depth = reader.ReadFloat();
    for (float& angle : f.FramingShutterAngles)
        angle = reader.ReadFloat();
    f.FramingShuttersAngle = reader.ReadFloat();
    // No byte tells whether a label follows. It is read only if the new fixture has one, just as
    // the writer stores it only if its fixture has one.
    if (FixtureAnnotation* label = f.Annotation.Get())
        Annotation::ReadStreamFields(*label, context, reader);

    // The front mount comes first (false) and the yoke second (true), the order in which the
    // writer stores them. Each has its own presence byte, so a yoke without a front mount is
    // stored as 0, 1 and then the yoke's record.
    for (const bool yoke : {false, true})
    {
        const bool present = reader.ReadUInt8() != 0;
        if (!present || Failed(context, reader))
            continue;
        if (LightingFixture* accessory = ReadAccessory(context, reader, document))
            f.AttachAccessory(accessory, yoke);
    }
    // This is the check that the reads above rely on: most of them do not test for failure
    // themselves, so no fixture may leave before it.
    if (Failed(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    // Runs last, once all fields, lists and accessories are in place, and only for a record that
    // was read whole.
    f.FinishLoading();
    return fixture.release();
}

// The version in the context picks the layout, so the same fixture gives different bytes for
// different target versions. An accessory's record is written by a nested call with the same
// context and so follows the same gates.
bool LightingFixture::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    const std::uint32_t version = context.GetFileVersion();
    WriteStreamHeader(writer);
    writer.WriteUInt32(static_cast<std::uint32_t>(Type));
    if (!WriteStreamFields(writer, context, true))
        return false;
    writer.WriteUInt32(CellCount);
    for (float value : {PanRange, TiltRange, PitchRange, PanTrim, TiltTrim})
        writer.WriteFloat(value);
    for (std::uint8_t flag : {PanInverse, TiltInverse, PitchInverse})
        writer.WriteUInt8(flag != 0 ? 1 : 0);
    for (float value : {PanMinTime, TiltMinTime, PitchMinTime, MinStrobeFrequency, MaxStrobeFrequency,
                        MinStrobeDuration, MaxStrobeDuration})
        writer.WriteFloat(value);
    if (version < AuxiliaryColorsBefore)
    {
        // The old layout has room for one set of colours, so the first source speaks for all. With
        // no source the size is 0 and no bytes follow, which the reader accepts.
        const LightingFixtureLightSource* source = LightSources.Get(0);
        const auto bytes = source ? AuxiliaryColorBytes(source->AuxiliaryColors)
                                  : Core::Types::Collections::ValBuffer<std::uint8_t>();
        writer.WriteUInt32(bytes.Count());
        writer.Write(bytes.Data(), bytes.Count());
    }
    if (version > FlagColorsAfter)
    {
        for (const FilterColor* color : {&CyanFlagColor, &MagentaFlagColor, &YellowFlagColor, &WarmFlagColor,
                                         &ColdFlagColor})
            color->WriteStream(writer);
    }
    writer.WriteUInt8(HasFilterSlot != 0 ? 1 : 0);
    writer.WriteUInt8(HasGoboSlot != 0 ? 1 : 0);
    writer.WriteUInt32(static_cast<std::uint32_t>(FramingShutters));
    for (std::uint8_t flag : {IsManuallyFocusable, AcceptsFrontMount, AcceptsYoke})
        writer.WriteUInt8(flag != 0 ? 1 : 0);
    writer.WriteUInt32(static_cast<std::uint32_t>(PowerConnectorLocation));
    // The count must equal the number of records that follow, as the reader has no other way to
    // find the end of the list. A part without a housing fails the context.
    writer.WriteUInt32(static_cast<std::uint32_t>(Parts.GetCount()));
    for (const LightingFixturePart* part : Parts)
        part->WriteStream(context, writer);
    writer.WriteUInt32(static_cast<std::uint32_t>(LightSources.GetCount()));
    for (const LightingFixtureLightSource* source : LightSources)
        source->WriteStream(context, writer);
    writer.WriteUInt32(static_cast<std::uint32_t>(Wheels.GetCount()));
    for (const LightingFixtureWheel* wheel : Wheels)
        wheel->WriteStream(context, writer);
    // The reader expects a frame list in each record, so an empty temporary one is written when
    // the fixture has none; leaving it out would shift all later fields.
    if (const FrameList* frames = SlotFrames.Get())
        frames->WriteStream(context, writer);
    else
        FrameList(nullptr, true).WriteStream(context, writer);
    // NonNull lets an unset text go out as a string, which keeps its place in the record.
    if (version < CircuitBefore)
        writer.WriteString(NonNull(Circuit.Get()));
    if (version > ObjectTextAfter)
        writer.WriteString(NonNull(AuxiliaryText.Get()));
    writer.WriteUInt8(InvertPan.Get() ? 1 : 0);
    writer.WriteFloat(LimitPanStart.Get());
    writer.WriteFloat(LimitPanEnd.Get());
    writer.WriteUInt8(InvertTilt.Get() ? 1 : 0);
    writer.WriteFloat(LimitTiltStart.Get());
    writer.WriteFloat(LimitTiltEnd.Get());
    writer.WriteUInt8(InvertPitch.Get() ? 1 : 0);
    if (version > BeamSettingsAfter)
    {
        writer.WriteFloat(BeamIntensityScale.Get());
        writer.WriteUInt8(InvertZoom.Get() ? 1 : 0);
        writer.WriteUInt8(InvertIris.Get() ? 1 : 0);
    }
    writer.WriteUInt8(InvertColorMix.Get() ? 1 : 0);
    writer.WriteUInt8(SimulateFocus.Get() ? 1 : 0);
    writer.WriteUInt32(static_cast<std::uint32_t>(InternalAccessory.Get()));
    // The value written may depend on the target version, unlike the internal accessory above; the
    // reader takes the number as it stands.
    writer.WriteUInt32(static_cast<std::uint32_t>(StoredExternalAccessory(version)));
    writer.WriteUInt32(static_cast<std::uint32_t>(PlotSymbolSnap.Get()));
    writer.WriteUInt32(static_cast<std::uint32_t>(PlotSymbolUse.Get()));
    writer.WriteUInt8(PlotSymbolColorByFilter.Get() ? 1 : 0);
    writer.WriteString(NonNull(PlotSymbolFocus.Get()));
    writer.WriteUInt8(PlotSymbolShowOptics.Get() ? 1 : 0);
    writer.WriteUInt8(PlotSymbolShowWattage.Get() ? 1 : 0);
    writer.WriteUInt8(ThrowsLightOverride.Get() ? 1 : 0);
    if (version > UseFieldAngleAfter)
        writer.WriteUInt8(UseFieldAngle.Get() ? 1 : 0);
    writer.WriteString(NonNull(VideoStream.Get().path));
    writer.WriteUInt8(DisplayTestCard.Get() ? 1 : 0);
    writer.WriteFloat(SlotFramesAngle);
    if (version > FilamentAngleAfter)
        writer.WriteFloat(FilamentAngle);
    for (float value : {Zoom, Iris, Focus})
        writer.WriteFloat(value);
    if (version > SegmentOffsetsAfter)
    {
        writer.WriteFloat(XSegmentOffset);
        writer.WriteFloat(YSegmentOffset);
    }
    for (float value : {XScale, YScale, XKeystone, YKeystone})
        writer.WriteFloat(value);
    for (float depth : FramingShutterDepths)
        writer.WriteFloat(depth);
    for (float angle : FramingShutterAngles)
        writer.WriteFloat(angle);
    writer.WriteFloat(FramingShuttersAngle);
    if (const FixtureAnnotation* label = Annotation.Get())
        label->WriteStream(context, writer);
    // The presence byte is written for both places, even when empty. The nested call's result is
    // not looked at here, as a failure it leaves in the shared context shows in the return value
    // below.
    for (const LightingFixture* accessory : {FrontMount.Get(), Yoke.Get()})
    {
        writer.WriteUInt8(accessory ? 1 : 0);
        if (accessory)
            accessory->WriteStream(context, writer);
    }
    // Single writes are not checked, so a writer failure is carried into the context here, and the
    // result covers both the writer and the failures reported by parts and other children.
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Base
