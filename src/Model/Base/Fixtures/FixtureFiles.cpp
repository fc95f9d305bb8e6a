// The stored forms of the part every fixture class shares, and the dispatch of a stored fixture to its class
// reader. A class part begins with this base part; the class readers call ReadTreeFields or ReadStreamFields right
// after constructing their fixture, and discard it when the context failed.
#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Files/ObjectReaders.h"

#include <array>
#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::Failed;
using Core::IO::NonNull;
using Core::IO::ReadText;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;

namespace
{

// Stream versions after which a field is stored.
constexpr std::uint32_t CircuitAfter = 2019000001;
// The tests against these numbers are strict, so the named version itself still lacks the field.
// At version 2019000005 a fixture stores the circuit, the symbol scale and the second user text,
// but not the first, which begins at 2019000006. The two nine-digit numbers are smaller than the
// ten-digit ones, so a file with a circuit also has a symbol scale.
constexpr std::uint32_t AuxiliaryText2After = 2019000004;
constexpr std::uint32_t AuxiliaryText1After = 2019000005;
constexpr std::uint32_t PlotSymbolScaleAfter = 240000008;
constexpr std::uint32_t WaterJetFloorOffsetAfter = 230000017;

const String ControllerElementName(u"FixtureDMXController");

// Kind 2: the shared fixture fields and the water jet's own values, into the fixture the water-jet class makes.
Fixture* ReadWaterJet(StreamingContext& context, StreamReader& reader, Document* document)
{
    const ObjectReaders::WaterJetClass& waterJet = ObjectReaders::Current().waterJet;
    // Both hooks must be there before anything is read: one makes the fixture, the other hands it
    // the five values at the end.
    if (!waterJet.make || !waterJet.store)
    {
        context.Fail(u"fixture", u"kind 2 (a water-jet fixture), which this version cannot read yet");
        return nullptr;
    }
    std::unique_ptr<Fixture> fixture(waterJet.make(document));
    if (!fixture)
    {
        context.Fail(u"fixture", u"no water-jet fixture could be made: memory ran out");
        return nullptr;
    }
    // The base part has to be consumed first, because the water jet's values follow it in the
    // stream. Its result is not tested here: a failure noted on the context or the reader is
    // picked up after the last value.
    fixture->ReadStreamFields(context, reader);
    ObjectReaders::WaterJetValues values;
    values.verticalHeight = reader.ReadFloat();
    values.diameter = reader.ReadFloat();
    // Up to version 230000017 the record goes straight from diameter to pan range, and floorOffset
    // keeps the value WaterJetValues starts with.
    if (context.GetFileVersion() > WaterJetFloorOffsetAfter)
        values.floorOffset = reader.ReadFloat();
    values.panRange = reader.ReadFloat();
    values.tiltRange = reader.ReadFloat();
    if (Failed(context, reader))
    {
        // Carries a failure of the reader over to the context; the half-read fixture goes with its
        // unique_ptr.
        context.SetFailed();
        return nullptr;
    }
    // The values are stored only once the whole record has been read, and the two resets run last,
    // with controllers and values in place.
    waterJet.store(*fixture, values);
    fixture->ResetRealTimeState();
    fixture->ResetControllerValues();
    return fixture.release();
}

} // namespace

// Offers the element to the registered class readers in table order and takes the first fixture
// that comes back, which the caller then owns. Null can mean that no reader took the element or
// that reading failed, so the caller has to look at the context to tell the two apart.
Fixture* Fixture::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || context.HasFailed())
        return nullptr;
    for (ObjectReaders::FixtureTreeReader read : ObjectReaders::Current().fixtureTree)
    {
        if (!read)
            continue;
        if (Fixture* fixture = read(context, element, document))
        {
            // Old files kept a lighting fixture's accessories beside it.
            if (auto* lighting = dynamic_cast<LightingFixture*>(fixture))
            {
                LightingFixture::MigrateAccessories(context, element, *lighting, document);
                // The fixture is already built but not yet handed to anyone, so a failed migration
                // has to delete it here.
                if (context.HasFailed())
                {
                    delete fixture;
                    return nullptr;
                }
            }
            return fixture;
        }
        // Null without a failure lets the next reader try; a failure ends the search, so no
        // further reader runs on a failed context.
        if (context.HasFailed())
            return nullptr;
    }
    return nullptr;
}

// Expects the reader at the kind byte, just past the object header that WriteStreamHeader writes
// before it. The kind is the index into the table of stream readers, except for the water jet,
// which takes its own path. The caller owns the result, and each null return goes with a failure
// set on the context.
Fixture* Fixture::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    const std::uint8_t kind = reader.ReadUInt8();
    if (Failed(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    if (kind == WaterJetFixtureKind)
        return ReadWaterJet(context, reader, document);
    // Filled at compile time: the included class list expands the macro into one assignment per
    // class, with the code as index. Codes the list does not mention stay null, and that is how
    // the test below knows a number that is no kind.
    static constexpr std::array<const char16_t*, ObjectReaders::FixtureKindCount> names = [] {
        std::array<const char16_t*, ObjectReaders::FixtureKindCount> words{};
#define SHOWDECK_STORED_FIXTURE(Name, Code, Words, Counted, StreamForm) words[Code] = Words;
#include "Model/Base/Document/StoredClasses.inc"
        return words;
    }();
    const auto& readers = ObjectReaders::Current().fixtureStream;
    // The range test stands first so that a kind beyond the table is not used as an index. A kind
    // with a name but no reader gets its own message further down.
    if (kind >= readers.size() || !names[kind])
    {
        context.Fail(u"fixture", u"kind {0}, which is no kind of fixture", static_cast<std::uint32_t>(kind));
        return nullptr;
    }
    if (!readers[kind])
    {
        context.Fail(u"fixture", u"kind {0} ({1}), which this version cannot read yet",
                     static_cast<std::uint32_t>(kind), names[kind]);
        return nullptr;
    }
    Fixture* fixture = readers[kind](context, reader, document);
    // A reader may also hand back a fixture although the stream failed under it; that one is
    // dropped as well. Deleting null does nothing.
    if (!fixture || Failed(context, reader))
    {
        delete fixture;
        context.SetFailed();
        return nullptr;
    }
    return fixture;
}

// Fills the fixture in place, writing through the value pointers and adding controllers without
// undo. On false, some fields may already be set.
bool Fixture::ReadTreeFields(StreamingContext& context, const BlockTree* element)
{
    if (!Object::ReadTreeFields(*this, context, element, nullptr))
        return false;
    element->GetGuid(context, u"LibraryIdentifier", LibraryIdentifier);
    element->GetDword(context, u"LibraryRevision", LibraryRevision);
    element->GetDword(context, u"LibrarySchemeRevision", LibrarySchemeRevision);
    element->GetDword(context, u"LibrarySchemeRevisionRecognizedAtSave", LibrarySchemeRevisionRecognizedAtSave);
    element->GetString(context, u"Make", *Make.GetValuePointer());
    element->GetString(context, u"Name", *Name.GetValuePointer());
    element->GetDword(context, u"Weight", *Weight.GetValuePointer());
    element->GetDword(context, u"Channel", *Channel.GetValuePointer());
    element->GetDword(context, u"ConsoleIdentifier", *ConsoleIdentifier.GetValuePointer());
    *Revision.GetValuePointer() = static_cast<std::int32_t>(LibraryRevision);
    // Each child is offered to the controller reader, and one that yields no controller is passed
    // over. A failure stops the loop before the next child and decides the result.
    for (const BlockTree* child : element->GetChildren())
    {
        if (context.HasFailed())
            break;
        if (FixtureController* controller = FixtureController::ReadTree(context, child, this))
            Controllers.AddWithoutUndo(controller);
    }
    return !context.HasFailed();
}

bool Fixture::WriteTreeFields(BlockTree* element, StreamingContext& context, bool withPatch) const
{
    if (!Object::WriteTreeFields(*this, context, element))
        return false;
    element->AddGuid(context, u"LibraryIdentifier", LibraryIdentifier);
    element->AddInt(context, u"LibraryRevision", static_cast<std::int32_t>(LibraryRevision));
    element->AddInt(context, u"LibrarySchemeRevision", static_cast<std::int32_t>(LibrarySchemeRevision));
    // Written from RecognizedSchemeRevision, not from the field the readers fill, so the figure of
    // a loaded file is not passed on.
    element->AddInt(context, u"LibrarySchemeRevisionRecognizedAtSave",
                    static_cast<std::int32_t>(RecognizedSchemeRevision));
    element->AddString(context, u"Make", NonNull(Make.Get()));
    element->AddString(context, u"Name", NonNull(Name.Get()));
    element->AddFloat(context, u"Weight", Weight.Get());
    element->AddInt(context, u"Channel", Channel.Get());
    element->AddInt(context, u"ConsoleIdentifier", ConsoleIdentifier.Get());
    for (const FixtureController* controller : Controllers)
    {
        if (context.HasFailed())
            break;
        if (!controller->WriteTree(element, context, withPatch))
            context.SetFailed();
    }
    return !context.HasFailed();
}

// The base part in a stream, in this order: the object part; library identifier (16 bytes), library revision,
// scheme revision and the scheme revision recognised at save (u32 each); make and name; weight (f32); channel
// (i32); circuit (after 2019000001); the first user text (after 2019000005); a byte saying whether a plot symbol
// follows, and the symbol; its scale (f32, after 240000008); the console identifier (i32); the second user text
// (after 2019000004); the u32 controller count and the controllers.
bool Fixture::ReadStreamFields(StreamingContext& context, StreamReader& reader)
{
    if (!Object::ReadStreamFields(*this, context, reader, nullptr))
        return false;
    const std::uint32_t version = context.GetFileVersion();
    // The fields carry no tags, so each read has to match WriteStreamFields in type, order and
    // version test; one mismatch shifts everything after it.
    LibraryIdentifier = reader.ReadGuid();
    LibraryRevision = reader.ReadUInt32();
    LibrarySchemeRevision = reader.ReadUInt32();
    LibrarySchemeRevisionRecognizedAtSave = reader.ReadUInt32();
    ReadText(reader, Make);
    ReadText(reader, Name);
    *Revision.GetValuePointer() = static_cast<std::int32_t>(LibraryRevision);
    *Weight.GetValuePointer() = reader.ReadFloat();
    *Channel.GetValuePointer() = reader.ReadInt32();
    if (version > CircuitAfter)
        ReadText(reader, Circuit);
    if (version > AuxiliaryText1After)
        ReadText(reader, AuxiliaryText1);
    // The flag byte is read first and the failure tested second, so a flag from a failed read does
    // not start a symbol.
    if (reader.ReadUInt8() != 0 && !Failed(context, reader))
    {
        // A null symbol leaves the property as it was; a failure behind it surfaces in the check
        // after the controller count.
        if (Core::Types::Ref<Model::Plots::PlotSymbol> symbol = Model::Plots::PlotSymbol::ReadStream(context, reader))
            *PlotSymbol.GetValuePointer() = symbol;
    }
    if (version > PlotSymbolScaleAfter)
        *PlotSymbolScale.GetValuePointer() = reader.ReadFloat();
    *ConsoleIdentifier.GetValuePointer() = reader.ReadInt32();
    if (version > AuxiliaryText2After)
        ReadText(reader, AuxiliaryText2);
    const std::uint32_t count = reader.ReadUInt32();
    // The count is measured against the smallest size a controller can have before the first one
    // is read.
    if (Failed(context, reader) ||
        !context.CountFits(reader, count, FixtureController::SmallestStreamBytes, u"fixture controllers"))
    {
        context.SetFailed();
        return false;
    }
    // A null controller without a failure is not added, so the list can end up shorter than the
    // stored count.
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        if (FixtureController* controller = FixtureController::ReadStream(context, reader, this))
            Controllers.AddWithoutUndo(controller);
    }
    if (Failed(context, reader))
    {
        context.SetFailed();
        return false;
    }
    return true;
}

// Counterpart of ReadStreamFields: the context's version picks the fields by the same strict
// tests, so both methods must change together.
bool Fixture::WriteStreamFields(StreamWriter& writer, StreamingContext& context, bool withPatch) const
{
    if (!Object::WriteStreamFields(*this, context, writer))
        return false;
    const std::uint32_t version = context.GetFileVersion();
    writer.WriteGuid(LibraryIdentifier);
    writer.WriteUInt32(LibraryRevision);
    writer.WriteUInt32(LibrarySchemeRevision);
    writer.WriteUInt32(RecognizedSchemeRevision);
    writer.WriteString(Make.Get());
    writer.WriteString(Name.Get());
    writer.WriteFloat(Weight.Get());
    writer.WriteInt32(Channel.Get());
    if (version > CircuitAfter)
        writer.WriteString(Circuit.Get());
    if (version > AuxiliaryText1After)
        writer.WriteString(AuxiliaryText1.Get());
    const Model::Plots::PlotSymbol* symbol = PlotSymbol.Get().Get();
    // Written in every version, since the reader relies on it to know whether a symbol comes next.
    writer.WriteUInt8(symbol ? 1 : 0);
    if (symbol && !symbol->WriteStream(context, writer))
        return false;
    if (version > PlotSymbolScaleAfter)
        writer.WriteFloat(PlotSymbolScale.Get());
    writer.WriteInt32(ConsoleIdentifier.Get());
    if (version > AuxiliaryText2After)
        writer.WriteString(AuxiliaryText2.Get());
    // The count goes out before the controllers. If one of them fails, the stream holds fewer than
    // it promises, so output after a false return cannot be read back.
    writer.WriteUInt32(static_cast<std::uint32_t>(Controllers.GetCount()));
    for (const FixtureController* controller : Controllers)
    {
        if (!controller->WriteStream(writer, context, withPatch))
            return false;
    }
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

// The kind byte comes last because ReadStream begins with it. The cast keeps eight bits, so a kind
// has to stay within 0 to 255.
void Fixture::WriteStreamHeader(StreamWriter& writer) const
{
    Object::WriteStreamHeader(*this, writer);
    writer.WriteUInt8(static_cast<std::uint8_t>(fixtureKind));
}

} // namespace Model::Base
