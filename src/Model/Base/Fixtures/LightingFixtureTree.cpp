// The lighting fixture's block-tree form: the "LightingFixture" element of older project files and library
// objects, with the conversions of the oldest fixture descriptions (emitters and bodies described by keys of the
// fixture itself) into light sources and parts, the writer, and the migration of accessories that old files kept
// beside their host.
#include "Core/IO/ReadSupport.h"
#include "Core/Types/Colorimetry.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::NonNull;
using Core::IO::StreamingContext;
using Core::Types::Colorimetry;
using Core::Types::String;
using Core::Types::XyyColor;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

// Files before these versions need their plot transformations mended.
constexpr std::uint32_t PlotRotationsVersion = 20003000;
// The two mendings differ: below PlotRotationsVersion the fixture's own three plot matrices lose
// their rotation, while below this version the annotation's three are replaced by the identity.
// Read applies both only when there is a document.
constexpr std::uint32_t AnnotationPlotsVersion = 20007003;
// Files before this one cannot hold the Gitter accessory.
constexpr std::uint32_t GitterVersion = 240000012;
// Fixtures of library schemes before this one describe their bodies by keys, not by parts.
constexpr std::uint32_t PartsSchemeRevision = 11;
// Cells are addressed by 16-bit numbers, so an emitter grid of more cells than that is damage.
constexpr std::int64_t MaxGridCells = 0xFFFF;

// One name serves the test in ReadTree, the search for nested accessories and the writer, so
// changing it would leave existing files unread.
const String ElementName(u"LightingFixture");
// Reader and writer hand this same prefix to the annotation; the two calls must agree for its plot
// transformations to be found again.
const String PlotPrefix(u"PlotBlock");

// The auxiliary colour old fixtures have when they name none: sRGB (250, 217, 148).
constexpr std::uint8_t DefaultAuxiliaryColor[4] = {148, 217, 250, 255};

// The block-tree depth of the accessory being read: accessories nest through the reader itself.
thread_local std::uint32_t accessoryDepth = 0;

// Counts one accessory level for as long as it lives. The destructor undoes the step on every way
// out of the scope, so a failed read leaves the thread's counter balanced for the next file.
struct DepthGuard
{
    DepthGuard() { ++accessoryDepth; }
    ~DepthGuard() { --accessoryDepth; }
    // A copy would lower the counter a second time for one increment, and the unsigned depth would
    // wrap below zero.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// For flags the fixture keeps as bytes. The value goes through a bool and is stored as exactly 0
// or 1; when the getter reports nothing read, the field keeps what it had.
void ReadFlag(StreamingContext& context, const BlockTree* element, const char16_t* key, std::uint8_t& out)
{
    bool value = false;
    if (element->GetBoolFromDword(context, key, value))
        out = value ? 1 : 0;
}

// For flags held in document properties: the getter writes straight into the property's storage,
// with no 0 or 1 conversion needed.
void ReadFlag(StreamingContext& context, const BlockTree* element, const char16_t* key, DocumentProperty<bool>& out)
{
    element->GetBoolFromDword(context, key, *out.GetValuePointer());
}

// The number in the file is the enumerator's own value, cast as it stands. Renumbering one of
// these enums would therefore change the meaning of files already written.
template <typename T> void ReadEnum(StreamingContext& context, const BlockTree* element, const char16_t* key,
                                    DocumentProperty<T>& out)
{
    std::int32_t value = 0;
    if (element->GetDword(context, key, value))
        *out.GetValuePointer() = static_cast<T>(value);
}

// The writing counterpart of ReadFlag: flags are stored as the integers 0 and 1, not in the
// boolean form that DisplayTestCard uses.
void AddFlag(StreamingContext& context, BlockTree* element, const char16_t* key, bool value)
{
    element->AddInt(context, key, value ? 1 : 0);
}

// The plot-snap steps of an old angle in degrees.
LightingFixture::PlotSymbolSnaps SnapOfAngle(float degrees)
{
    // Each bound belongs to the step above it: 14.9 gives no snap, 15 gives Snap30, 37 gives
    // Snap45 and 67 gives Snap90. Negative angles also end here, as no snap.
    if (degrees < 15.0f)
        return LightingFixture::SnapNone;
    if (degrees < 37.0f)
        return LightingFixture::Snap30;
    if (degrees < 67.0f)
        return LightingFixture::Snap45;
    if (degrees < 135.0f)
        return LightingFixture::Snap90;
    // Reached from 135 degrees upwards, and also by a value that is not a number, since that fails
    // each comparison above.
    return LightingFixture::SnapNone;
}

// The tree reader with its failure paths in one place: the element's fixture, or null with the context failed.
class TreeReader
{
public:
    // The context is kept by reference and the element and document as plain pointers, so all
    // three must outlive the reader. ReadTree uses it as a temporary within one expression.
    TreeReader(StreamingContext& context, const BlockTree* element, Document* document)
        : context(context), element(element), document(document)
    {
    }

    // Runs the steps in a fixed order, because later ones use what earlier ones stored. The caller
    // owns the returned fixture.
    LightingFixture* Read();

private:
    void ReadMembers();
    void ReadChildren();
    void ConvertLightSource();
    void ConvertParts();
    // A body of the old keys' form read from the named child; null with the context failed when it is missing or
    // does not read.
    LightingFixtureBody* ReadOldBody(const char16_t* name, const Vector3f& origin);
    // Accepts the result of ReadOldBody directly: a null body means the context has already
    // failed, so it returns false without a second message.
    bool AddPart(LightingFixtureBody* body, const LightingFixturePart::Joint& joint);
    void ReadSettings();
    void ReadPlotSymbol();
    void CorrectBarnDoors();
    void ReadAccessories();

    StreamingContext& context;
    const BlockTree* element;
    // May be null; Read then skips the mendings of old plot transformations.
    Document* document;
    // Owns the fixture until Read releases it, so each early return frees whatever was built so
    // far.
    std::unique_ptr<LightingFixture> fixture;
    // Filled by ReadMembers and then given to each light source, whether read from a child or
    // converted from old keys. That is one reason ReadMembers has to run before ReadChildren.
    LightingFixtureLightSource::Colors auxiliaryColors;
};

LightingFixture* TreeReader::Read()
{
    std::int32_t type = LightingFixture::PlainFixture;
    element->GetDword(context, u"Type", type);
    // Mapped before the fixture is created, so the type switch in ConvertParts needs no case for
    // the old value.
    if (type == LightingFixture::OldFixedFixture)
        type = LightingFixture::FixedFixture;
    fixture.reset(LightingFixture::Create(document, type));
    // The slot frames are put in place before any child is read; a frame list found among the
    // children later takes their place.
    if (!fixture || !fixture->InstallSlotFrames(LightingFixture::SlotFramesName(context)))
    {
        context.Fail(u"lighting fixture", u"no fixture could be made: memory ran out");
        return nullptr;
    }
    if (!fixture->ReadTreeFields(context, element))
    {
        context.SetFailed();
        return nullptr;
    }
    if (document && context.GetFileVersion() < PlotRotationsVersion)
    {
        for (DocumentProperty<Matrix4f>* plot :
             {&fixture->PlotTopTransformation, &fixture->PlotFrontTransformation, &fixture->PlotSectionTransformation})
            *plot->GetValuePointer() = Matrix4f::ClearRotation(plot->Get());
    }
    // Has to come before the children: they need the auxiliary colours and the power connector
    // location that this step reads.
    ReadMembers();
    ReadChildren();
    // The old keys are converted only if reading the children yielded no part. A fixture of scheme
    // revision 10 with one part child keeps that part; with none, its parts are built from the
    // named bodies.
    if (!context.HasFailed() && fixture->LibrarySchemeRevision < PartsSchemeRevision && fixture->Parts.GetCount() == 0)
        ConvertParts();
    // Follows the children because the ActiveOptics key is written into the first light source,
    // which must exist by then.
    ReadSettings();
    ReadPlotSymbol();
    if (FixtureAnnotation* label = fixture->Annotation.Get())
        label->ReadPlotTransformationsTree(context, element, PlotPrefix);
    // Needs both earlier results: the accessory kind and shutter depths from ReadSettings, and the
    // active optics of the first light source from ReadChildren.
    CorrectBarnDoors();
    ReadAccessories();
    // Placed after the annotation has read its plot transformations; done earlier, the identity
    // matrices would be overwritten by the stored ones.
    if (document && context.GetFileVersion() < AnnotationPlotsVersion)
    {
        if (FixtureAnnotation* label = fixture->Annotation.Get())
        {
            for (DocumentProperty<Matrix4f>* plot :
                 {&label->PlotTopTransformation, &label->PlotSectionTransformation, &label->PlotFrontTransformation})
                *plot->GetValuePointer() = Matrix4f::Identity;
        }
    }
    // The steps above return nothing and report only through the context, so this one test decides
    // for all of them. On failure the unique pointer frees the half-built fixture.
    if (context.HasFailed())
        return nullptr;
    // Comes last, when parts, light sources, settings and accessories are all in place.
    fixture->FinishLoading();
    return fixture.release();
}

void TreeReader::ReadMembers()
{
    LightingFixture& f = *fixture;
    // Without a CellCount key the number comes from the grid: 4 rows and 5 columns give 20, and a
    // missing row or column key gives 0. The product is formed in 64 bits so that the signed
    // multiplication cannot overflow.
    if (!element->GetDword(context, u"CellCount", f.CellCount))
    {
        std::int32_t rows = 0;
        std::int32_t columns = 0;
        element->GetDword(context, u"CellRows", rows);
        element->GetDword(context, u"CellColumns", columns);
        f.CellCount = static_cast<std::uint32_t>(static_cast<std::int64_t>(rows) * columns);
    }
    element->GetDword(context, u"PanRange", f.PanRange);
    element->GetDword(context, u"TiltRange", f.TiltRange);
    element->GetDword(context, u"PitchRange", f.PitchRange);
    element->GetDword(context, u"PanTrim", f.PanTrim);
    element->GetDword(context, u"TiltTrim", f.TiltTrim);
    ReadFlag(context, element, u"PanInverse", f.PanInverse);
    ReadFlag(context, element, u"TiltInverse", f.TiltInverse);
    ReadFlag(context, element, u"PitchInverse", f.PitchInverse);
    element->GetDword(context, u"PanMinTime", f.PanMinTime);
    element->GetDword(context, u"TiltMinTime", f.TiltMinTime);
    element->GetDword(context, u"PitchMinTime", f.PitchMinTime);
    element->GetDword(context, u"MinStrobeFrequency", f.MinStrobeFrequency);
    element->GetDword(context, u"MaxStrobeFrequency", f.MaxStrobeFrequency);
    element->GetDword(context, u"MinStrobeDuration", f.MinStrobeDuration);
    element->GetDword(context, u"MaxStrobeDuration", f.MaxStrobeDuration);
    // A child that is present but has no data gives an empty colour list. The default colour is
    // used only when the child itself is absent.
    if (const BlockTree* colors = element->FindChild(u"AuxiliaryLightColors"))
        auxiliaryColors = LightingFixture::AuxiliaryColorsOfBytes(colors->GetData(), colors->GetData() ? colors->GetSize() : 0);
    else
        auxiliaryColors = LightingFixture::AuxiliaryColorsOfBytes(DefaultAuxiliaryColor, sizeof DefaultAuxiliaryColor);
    element->GetObject(context, u"CyanFlagColor", f.CyanFlagColor);
    element->GetObject(context, u"MagentaFlagColor", f.MagentaFlagColor);
    element->GetObject(context, u"YellowFlagColor", f.YellowFlagColor);
    element->GetObject(context, u"WarmFlagColor", f.WarmFlagColor);
    element->GetObject(context, u"ColdFlagColor", f.ColdFlagColor);
    ReadFlag(context, element, u"HasFilterSlot", f.HasFilterSlot);
    ReadFlag(context, element, u"HasGoboSlot", f.HasGoboSlot);
    // The older key fills the same field, and is asked for only when the newer one was not read.
    // WriteTreeContent stores the newer key alone.
    if (!element->GetDword(context, u"FramingShutters", f.FramingShutters))
        element->GetDword(context, u"HasFramingShutters", f.FramingShutters);
    ReadFlag(context, element, u"IsManuallyFocusable", f.IsManuallyFocusable);
    ReadFlag(context, element, u"AcceptsFrontMount", f.AcceptsFrontMount);
    ReadFlag(context, element, u"AcceptsYoke", f.AcceptsYoke);
    // Read before the children since each part and old body is read with it. ConvertParts may
    // replace it by the value kept on the yoke's base.
    element->GetDword(context, u"PowerConnectorLocation", f.PowerConnectorLocation);
}

void TreeReader::ReadChildren()
{
    LightingFixture& f = *fixture;
    // A moving head's light sits in part 2, the head, after the base (0) and the yoke (1), the
    // order in which ConvertParts adds them. Other types use part 0.
    const std::int32_t defaultHostPart = f.Type == LightingFixture::MovingHead ? 2 : 0;
    // Each child is offered to the readers in turn until one returns an object. A child that none
    // of them takes is passed over without an error.
    for (const BlockTree* child : element->GetChildren())
    {
        // Tested at the top of the loop, so a failure in one child stops the reading before the
        // next; a failure in the last child is caught by Read.
        if (context.HasFailed())
            return;
        if (LightingFixtureOptics* read = LightingFixtureOptics::ReadTree(context, child, document))
        {
            // Old files kept the optics directly under the fixture, whose own keys described the emitter.
            std::unique_ptr<LightingFixtureOptics> optics(read);
            // Only the first old optics child builds the light source. Further ones find a count
            // of 1 and join the same source.
            if (f.LightSources.GetCount() == 0)
                ConvertLightSource();
            // Null here means the conversion failed and nothing was added; the optics are then
            // freed by their unique pointer.
            if (LightingFixtureLightSource* source = f.LightSources.Get(0))
            {
                source->Optics.AddWithoutUndo(optics.release());
                // An index of -1 means that no optics is chosen, so the source is pointed at its
                // first one. ReadSettings may still replace this with the stored ActiveOptics.
                if (source->ActiveOptics.Get() == -1)
                    *source->ActiveOptics.GetValuePointer() = 0;
            }
            continue;
        }
        if (LightingFixturePart* part = LightingFixturePart::ReadTree(context, child, document, f.PowerConnectorLocation))
        {
            f.Parts.AddWithoutUndo(part);
            continue;
        }
        if (LightingFixtureLightSource* source =
                LightingFixtureLightSource::ReadTree(context, child, document, defaultHostPart, auxiliaryColors))
        {
            f.LightSources.AddWithoutUndo(source);
            continue;
        }
        if (LightingFixtureWheel* wheel = LightingFixtureWheel::ReadTree(context, child, document))
        {
            f.Wheels.AddWithoutUndo(wheel);
            continue;
        }
        // A list read from the file gets the name from SlotFramesName in place of its stored one,
        // then replaces the list installed at the start of Read.
        if (FrameList* frames = FrameList::ReadTree(context, child, document, true))
        {
            *frames->Name.GetValuePointer() = LightingFixture::SlotFramesName(context);
            f.SlotFrames.Set(frames, false);
        }
    }
}

// Builds the one light source of an old fixture from the fixture's own keys. Each value starts
// with a default that stands when its key is absent: a grid of 1 by 1, a body of 0.3 by 0.3 and an
// aperture width of 0.25.
void TreeReader::ConvertLightSource()
{
    LightingFixture& f = *fixture;
    std::int32_t apertureType = 0;
    std::int32_t rows = 1;
    std::int32_t columns = 1;
    bool throwsLight = false;
    bool projectsVideo = false;
    float kelvin = LightingFixtureLightSource::DefaultColorTemperature;
    std::int32_t lampTechnology = 0;
    element->GetDword(context, u"ApertureType", apertureType);
    element->GetDword(context, u"CellRows", rows);
    element->GetDword(context, u"CellColumns", columns);
    element->GetBoolFromDword(context, u"ThrowsLight", throwsLight);
    element->GetBoolFromDword(context, u"ProjectsVideo", projectsVideo);
    element->GetDword(context, u"ColorTemperature", kelvin);
    element->GetDword(context, u"LampTechnology", lampTechnology);
    float bodyWidth = 0.3f;
    float bodyHeight = 0.3f;
    float apertureWidth = 0.25f;
    // The emitter's size comes from the same Body child that ConvertParts later reads as a part;
    // here a missing child only leaves the defaults.
    if (const BlockTree* body = element->FindChild(u"Body"))
    {
        body->GetDword(context, u"BodyWidth", bodyWidth);
        body->GetDword(context, u"BodyHeight", bodyHeight);
        body->GetDword(context, u"BodyApertureWidth", apertureWidth);
    }
    if (context.HasFailed())
        return;
    // Checked before the grid is built, so that damaged counts cannot ask for a huge allocation.
    // The product is formed in 64 bits: 255 by 257 is 65535 and passes, 256 by 256 is 65536 and
    // fails. Zero rows or columns pass this test.
    if (rows < 0 || columns < 0 || std::int64_t{rows} * columns > MaxGridCells)
    {
        context.Fail(u"lighting fixture", u"an emitter grid of {0} rows and {1} columns", rows, columns);
        return;
    }
    // Video wins when both flags are set: 2 for a projector, 1 for a source that throws light, 0
    // for neither.
    const std::int32_t kind = projectsVideo ? 2 : (throwsLight ? 1 : 0);
    LightingFixtureLightSource::Apertures apertures;
    // The grid takes columns before rows, the reverse of the order in the error message above.
    if (!LightingFixtureLightSource::BuildApertureGrid(apertureType, projectsVideo, columns, rows, bodyWidth,
                                                       bodyHeight, apertureWidth, apertures))
    {
        context.Fail(u"lighting fixture", u"the emitter grid could not be made: memory ran out");
        return;
    }
    // The same rule as defaultHostPart in ReadChildren; the two must stay in step, or converted
    // and directly read sources would sit on different parts.
    const std::int32_t hostPart = f.Type == LightingFixture::MovingHead ? 2 : 0;
    // The temperature gives only the chromaticity, so the luminance is set to 1 afterwards.
    XyyColor white = Colorimetry::ColorTemperatureToChromaticity(kelvin);
    white.Y = 1.0f;
    LightingFixtureLightSource* source = LightingFixtureLightSource::CreateConverted(
        document, apertureType, apertures, kind, hostPart, white, auxiliaryColors, lampTechnology);
    if (!source)
    {
        context.Fail(u"lighting fixture", u"the light source could not be made: memory ran out");
        return;
    }
    f.LightSources.AddWithoutUndo(source);
}

// The name serves twice: to find the child, and as the element name the body reader is given. The
// fixture's power connector location is passed as it is at the moment of the call, so any change
// to it has to come first.
LightingFixtureBody* TreeReader::ReadOldBody(const char16_t* name, const Vector3f& origin)
{
    const BlockTree* child = element->FindChild(name);
    LightingFixtureBody* body =
        child ? LightingFixtureBody::ReadTree(context, child, String(name), document, origin,
                                              fixture->PowerConnectorLocation)
              : nullptr;
    if (!body)
        context.Fail(u"lighting fixture", u"the old part \"{0}\" is missing or does not read", name);
    return body;
}

bool TreeReader::AddPart(LightingFixtureBody* body, const LightingFixturePart::Joint& joint)
{
    if (!body)
        return false;
    // The body is handed over here. Callers take the lengths and heights they need beforehand and
    // do not touch the body again.
    LightingFixturePart* part = LightingFixturePart::Create(document, body, joint);
    if (!part)
    {
        context.Fail(u"lighting fixture", u"a part could not be made: memory ran out");
        return false;
    }
    fixture->Parts.AddWithoutUndo(part);
    return true;
}

// Builds the chain of parts from the old named bodies, host before guest, since each joint names
// its host by its index in the parts list. A failed step ends the chain, and the failed context
// makes Read drop the fixture.
void TreeReader::ConvertParts()
{
    LightingFixture& f = *fixture;
    // A joint left at its defaults, used for the first part, which hangs on no other.
    const LightingFixturePart::Joint root;
    switch (f.Type)
    {
    case LightingFixture::PlainFixture:
    case LightingFixture::FixedFixture:
    case LightingFixture::FrontMountAccessory:
        AddPart(ReadOldBody(u"Body", Vector3f()), root);
        return;
    case LightingFixture::MovingMirror: {
        LightingFixtureBody* body = ReadOldBody(u"Body", Vector3f());
        if (!body)
            return;
        // Taken before AddPart gives the body away.
        const float h0 = body->GetHeight();
        const float l0 = body->GetLength();
        // The fixture's transformation is shifted to match the converted body: a height of 0.4 and
        // a length of 0.6 give a translation of (0, 0.2, 0.3). It is left alone when the part
        // could not be added.
        if (AddPart(body, root))
            *f.Transformation.GetValuePointer() =
                f.Transformation.Get() * Matrix4f::Translation(0.0f, h0 / 2, l0 / 2);
        return;
    }
    case LightingFixture::MovingHead:
    case LightingFixture::YokeAccessory:
        break;
    default:
        return;
    }
    // The base may carry its own connector location. It has to be in the fixture before
    // ReadOldBody runs, as that passes it to the body reader. A missing base is reported by
    // ReadOldBody, not here.
    if (const BlockTree* base = element->FindChild(u"YokeBaseBody"))
        base->GetDword(context, u"PowerConnectorLocation", f.PowerConnectorLocation);
    LightingFixtureBody* base = ReadOldBody(u"YokeBaseBody", Vector3f());
    if (!base)
        return;
    const float l0 = base->GetLength();
    if (!AddPart(base, root))
        return;
    // Only a moving head with a positive pitch range gets a pitching yoke; a yoke accessory pans
    // whatever its pitch range.
    const bool pitch = f.Type == LightingFixture::MovingHead && f.PitchRange > 0.0f;
    LightingFixturePart::Joint yoke;
    yoke.HostPartIndex = 0;
    yoke.HostAxis = pitch ? LightingFixturePart::Pitch : LightingFixturePart::Pan;
    yoke.HostAxisIndex = 1;
    // The yoke turns at the far end of the base: with a base length of 0.3 the axis passes through
    // (0, -0.3, 0). The yoke's body is read with this same origin.
    yoke.HostAxisOrigin = Vector3f(0.0f, -l0, 0.0f);
    yoke.HostAxisDirection = pitch ? Vector3f(0.0f, 0.0f, -1.0f) : Vector3f(0.0f, -1.0f, 0.0f);
    yoke.HostAxisRange = f.PanRange;
    yoke.HostAxisMinTime = f.PanMinTime;
    LightingFixtureBody* yokeBody = ReadOldBody(u"YokeBody", yoke.HostAxisOrigin);
    if (!yokeBody)
        return;
    const float l1 = yokeBody->GetLength();
    const float h1 = yokeBody->GetHeight();
    // A yoke accessory ends here with two parts; only a moving head goes on to its third.
    if (!AddPart(yokeBody, yoke) || f.Type != LightingFixture::MovingHead)
        return;
    LightingFixturePart::Joint head;
    head.HostPartIndex = 1;
    head.HostAxis = LightingFixturePart::Tilt;
    head.HostAxisIndex = 1;
    // The tilt axis lies half the yoke's height short of the yoke's end. With l0 = 0.3, l1 = 0.5
    // and h1 = 0.2 it sits at y = -(0.3 + 0.5 - 0.1) = -0.7.
    head.HostAxisOrigin = Vector3f(0.0f, -(l0 + l1 - h1 / 2), 0.0f);
    head.HostAxisDirection = Vector3f(1.0f, 0.0f, 0.0f);
    head.HostAxisRange = f.TiltRange;
    head.HostAxisMinTime = f.TiltMinTime;
    // The shift is the opposite of the head's origin, so the head at y = -0.7 gives a translation
    // of +0.7 along y. AddPart returns false for a missing body, and the transformation then stays
    // as it was.
    if (AddPart(ReadOldBody(u"Body", head.HostAxisOrigin), head))
        *f.Transformation.GetValuePointer() =
            f.Transformation.Get() * Matrix4f::Translation(-head.HostAxisOrigin.x, -head.HostAxisOrigin.y,
                                                           -head.HostAxisOrigin.z);
}

// Reads the values a user sets on the fixture, as opposed to the description of the device in
// ReadMembers. Values go straight into the properties' storage, and a setting whose key is absent
// keeps its default.
void TreeReader::ReadSettings()
{
    LightingFixture& f = *fixture;
    element->GetString(context, u"Circuit", *f.Circuit.GetValuePointer());
    ReadFlag(context, element, u"InvertPan", f.InvertPan);
    element->GetDword(context, u"LimitPanStart", *f.LimitPanStart.GetValuePointer());
    element->GetDword(context, u"LimitPanEnd", *f.LimitPanEnd.GetValuePointer());
    ReadFlag(context, element, u"InvertTilt", f.InvertTilt);
    element->GetDword(context, u"LimitTiltStart", *f.LimitTiltStart.GetValuePointer());
    element->GetDword(context, u"LimitTiltEnd", *f.LimitTiltEnd.GetValuePointer());
    ReadFlag(context, element, u"InvertPitch", f.InvertPitch);
    ReadFlag(context, element, u"InvertColorMix", f.InvertColorMix);
    ReadFlag(context, element, u"SimulateFocus", f.SimulateFocus);
    ReadEnum(context, element, u"InternalAccessory", f.InternalAccessory);
    ReadEnum(context, element, u"ExternalAccessory", f.ExternalAccessory);
    String path;
    if (element->GetString(context, u"VideoStream", path))
        f.VideoStream.GetValuePointer()->path = NonNull(path);
    element->GetBool(context, u"DisplayTestCard", *f.DisplayTestCard.GetValuePointer());
    ReadEnum(context, element, u"PlotSymbolUse", f.PlotSymbolUse);
    ReadFlag(context, element, u"PlotSymbolColorByFilter", f.PlotSymbolColorByFilter);
    element->GetString(context, u"PlotSymbolFocus", *f.PlotSymbolFocus.GetValuePointer());
    // The newer key holds the enumerator and the older one an angle in degrees, so the key that is
    // present decides how the number is read. An old angle of 45 becomes Snap45.
    if (!element->FindChild(u"PlotSymbolSnap_v2"))
    {
        float degrees = 0.0f;
        if (element->GetDword(context, u"PlotSymbolSnap", degrees))
            *f.PlotSymbolSnap.GetValuePointer() = SnapOfAngle(degrees);
    }
    else
        ReadEnum(context, element, u"PlotSymbolSnap_v2", f.PlotSymbolSnap);
    ReadFlag(context, element, u"PlotSymbolShowOptics", f.PlotSymbolShowOptics);
    ReadFlag(context, element, u"PlotSymbolShowWattage", f.PlotSymbolShowWattage);
    // Overrides the index ReadChildren chose for old optics. Without a light source the key is
    // ignored.
    if (LightingFixtureLightSource* source = f.LightSources.Get(0))
        element->GetDword(context, u"ActiveOptics", *source->ActiveOptics.GetValuePointer());
    ReadFlag(context, element, u"ThrowsLightOverride", f.ThrowsLightOverride);
    element->GetDword(context, u"SlotFramesAngle", f.SlotFramesAngle);
    element->GetDword(context, u"Zoom", f.Zoom);
    element->GetDword(context, u"Iris", f.Iris);
    element->GetDword(context, u"Focus", f.Focus);
    element->GetDword(context, u"XScale", f.XScale);
    element->GetDword(context, u"YScale", f.YScale);
    element->GetDword(context, u"XKeystone", f.XKeystone);
    element->GetDword(context, u"YKeystone", f.YKeystone);
    // The depths and angles are stored as raw blocks of the whole array, so the arrays' length and
    // element type are part of the file format.
    element->GetData(context, u"FramingShutterDepths", f.FramingShutterDepths.data(), sizeof f.FramingShutterDepths);
    element->GetData(context, u"FramingShutterAngles", f.FramingShutterAngles.data(), sizeof f.FramingShutterAngles);
    element->GetDword(context, u"FramingShuttersAngle", f.FramingShuttersAngle);
}

void TreeReader::ReadPlotSymbol()
{
    // The newest form wins. A v3 element counts only if it holds an inner PlotSymbol; otherwise
    // the search goes on to v2. The name is set only for the forms whose own element is the
    // symbol.
    const BlockTree* symbolElement = nullptr;
    String name;
    if (const BlockTree* v4 = element->FindChild(u"PlotSymbol_v4"))
    {
        symbolElement = v4;
        name = String(u"PlotSymbol_v4");
    }
    else if (const BlockTree* v3 = element->FindChild(u"PlotSymbol_v3"); v3 && v3->FindChild(u"PlotSymbol"))
        symbolElement = v3->FindChild(u"PlotSymbol");
    else if (const BlockTree* v2 = element->FindChild(u"PlotSymbol_v2"))
    {
        symbolElement = v2;
        name = String(u"PlotSymbol_v2");
    }
    // A fixture without a plot symbol is no error, whereas one that is present and does not read
    // fails the whole fixture.
    if (!symbolElement || context.HasFailed())
        return;
    Core::Types::Ref<Model::Plots::PlotSymbol> symbol = Model::Plots::PlotSymbol::ReadTree(context, symbolElement, name);
    if (!symbol)
    {
        context.Fail(u"lighting fixture", u"its plot symbol does not read");
        return;
    }
    *fixture->PlotSymbol.GetValuePointer() = symbol;
}

void TreeReader::CorrectBarnDoors()
{
    LightingFixture& f = *fixture;
    // The depths are shared with the other shutter-like uses of these arrays, so they are rescaled
    // for barn doors only.
    if (f.ExternalAccessory.Get() != LightingFixture::AccessoryType::Barndoors)
        return;
    const LightingFixtureLightSource* source = f.LightSources.Get(0);
    // Without active optics there is no field to scale by, and the depths stay as read.
    const LightingFixtureOptics* optics = source ? source->GetActiveOptics() : nullptr;
    if (!optics)
        return;
    // Depths were stored against the full half-circle; the blades only reach into the beam's own field.
    const float mean = (optics->MaxFieldHorizontalAngle + optics->MaxFieldVerticalAngle) / 2;
    // Scales the distance from 1, so a depth of 1 stays 1. With a mean field of 90 degrees, 0.4
    // becomes 1 - 0.5 * 0.6 = 0.7, and 0 becomes 0.5.
    for (float& depth : f.FramingShutterDepths)
        depth = 1.0f - (mean / 180.0f) * (1.0f - depth);
}

// Reads the accessories through LightingFixture::ReadTree, which makes a new reader that comes
// back here for accessories of the accessory. The thread's depth counter bounds that recursion.
void TreeReader::ReadAccessories()
{
    for (const bool yoke : {false, true})
    {
        const BlockTree* holder = element->FindChild(yoke ? u"Yoke" : u"FrontMount");
        // The accessory is a complete fixture element inside a holder named for its place; a
        // holder without one is skipped.
        const BlockTree* nested = holder ? holder->FindChild(ElementName) : nullptr;
        if (!nested || context.HasFailed())
            continue;
        // Compared before the counter is raised: the outermost fixture sees 0, its accessory 1,
        // and so on. The limit keeps a deeply nested file from exhausting the stack.
        if (accessoryDepth >= LightingFixture::MaxAccessoryDepth)
        {
            context.Fail(u"lighting fixture", u"accessories nested deeper than {0} levels",
                         LightingFixture::MaxAccessoryDepth);
            return;
        }
        // Lives for one turn of the loop, so the front mount and the yoke of one fixture are read
        // at the same depth.
        DepthGuard guard;
        if (LightingFixture* accessory = LightingFixture::ReadTree(context, nested, document))
            fixture->AttachAccessory(accessory, yoke);
    }
}

} // namespace

String LightingFixture::SlotFramesName(const StreamingContext& context)
{
    // Only a project context can translate the phrase. Any other context, or a project without a
    // translation, gets the empty name at the end.
    if (const auto* project = dynamic_cast<const ProjectDeserializationContext*>(&context))
    {
        const String name = project->TranslatePhrase(u"LightingFixture", u"SlotFrames");
        if (name.IsNotNull())
            return name;
    }
    return String(u"");
}

LightingFixture* LightingFixture::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    // A foreign element gives null without failing the context, so null alone does not mean an
    // error; callers must look at the context to tell the two apart.
    if (!element || !(element->GetName() == ElementName))
        return nullptr;
    if (context.HasFailed())
        return nullptr;
    return TreeReader(context, element, document).Read();
}

void LightingFixture::MigrateAccessories(StreamingContext& context, const BlockTree* element, LightingFixture& fixture,
                                         Document* document)
{
    // The accessories are looked for beside the element, not in it, so an element without a parent
    // has nothing to migrate.
    const BlockTree* parent = element ? element->GetParent() : nullptr;
    if (!document || !parent || context.GetFileVersion() >= AccessoryMigrationVersion)
        return;
    // The two children of the parent that follow the element.
    bool found = false;
    int taken = 0;
    for (const BlockTree* sibling : parent->GetChildren())
    {
        if (!found)
        {
            // Compares addresses, so it finds this very element and not one of the same name. The
            // element itself is not counted among the two.
            found = sibling == element;
            continue;
        }
        // The counter is raised for every follower, with or without a fixture inside: the first
        // sees 0, the second 1, and the third sees 2 and ends the search.
        if (taken++ == 2 || context.HasFailed())
            return;
        const BlockTree* nested = sibling->FindChild(ElementName);
        if (!nested)
            continue;
        std::unique_ptr<LightingFixture> accessory(ReadTree(context, nested, document));
        // A failed read also comes here; the test at the top of the next turn then stops the loop.
        if (!accessory)
            continue;
        // The accessory's own type chooses its place, not its position among the siblings. A
        // fixture of another type is freed at the end of the turn.
        if (accessory->Type == FrontMountAccessory)
            fixture.AttachAccessory(accessory.release(), false);
        else if (accessory->Type == YokeAccessory)
            fixture.AttachAccessory(accessory.release(), true);
    }
}

// Returns true only if the whole element was written. The lambda fills the new element, and its
// result is false once the context has failed at any point.
bool LightingFixture::WriteTreeContent(StreamingContext& context, BlockTree* parent) const
{
    return WriteNewElement(context, parent, ElementName, [&](BlockTree* own) {
               WriteTreeFields(own, context, true);
               own->AddInt(context, u"Type", Type);
               // With this key present, ReadMembers does not look at the older row and column
               // keys.
               own->AddInt(context, u"CellCount", static_cast<std::int32_t>(CellCount));
               own->AddFloat(context, u"PanRange", PanRange);
               own->AddFloat(context, u"TiltRange", TiltRange);
               own->AddFloat(context, u"PitchRange", PitchRange);
               own->AddFloat(context, u"PanTrim", PanTrim);
               own->AddFloat(context, u"TiltTrim", TiltTrim);
               AddFlag(context, own, u"PanInverse", PanInverse != 0);
               AddFlag(context, own, u"TiltInverse", TiltInverse != 0);
               AddFlag(context, own, u"PitchInverse", PitchInverse != 0);
               own->AddFloat(context, u"PanMinTime", PanMinTime);
               own->AddFloat(context, u"TiltMinTime", TiltMinTime);
               own->AddFloat(context, u"PitchMinTime", PitchMinTime);
               own->AddFloat(context, u"MinStrobeFrequency", MinStrobeFrequency);
               own->AddFloat(context, u"MaxStrobeFrequency", MaxStrobeFrequency);
               own->AddFloat(context, u"MinStrobeDuration", MinStrobeDuration);
               own->AddFloat(context, u"MaxStrobeDuration", MaxStrobeDuration);
               // The fixture's one colour list is taken from its first light source. Without a
               // source the key is left out, and reading the file back gives the default colour.
               if (const LightingFixtureLightSource* source = LightSources.Get(0))
               {
                   const auto bytes = AuxiliaryColorBytes(source->AuxiliaryColors);
                   own->AddData(context, u"AuxiliaryLightColors", bytes.Data(), bytes.Count());
               }
               AddFlag(context, own, u"HasFilterSlot", HasFilterSlot != 0);
               AddFlag(context, own, u"HasGoboSlot", HasGoboSlot != 0);
               own->AddInt(context, u"FramingShutters", FramingShutters);
               AddFlag(context, own, u"IsManuallyFocusable", IsManuallyFocusable != 0);
               AddFlag(context, own, u"AcceptsFrontMount", AcceptsFrontMount != 0);
               AddFlag(context, own, u"AcceptsYoke", AcceptsYoke != 0);
               own->AddInt(context, u"PowerConnectorLocation", PowerConnectorLocation);
               // A child that fails has failed the context; the writer carries on and drops the element at the end.
               for (const LightingFixturePart* part : Parts)
                   part->WriteTree(context, own);
               for (const LightingFixtureLightSource* source : LightSources)
                   source->WriteTree(context, own);
               for (const LightingFixtureWheel* wheel : Wheels)
                   wheel->WriteTree(context, own);
               if (const FrameList* frames = SlotFrames.Get())
                   frames->WriteTree(context, own);
               own->AddString(context, u"Circuit", NonNull(Circuit.Get()));
               AddFlag(context, own, u"InvertPan", InvertPan.Get());
               own->AddFloat(context, u"LimitPanStart", LimitPanStart.Get());
               own->AddFloat(context, u"LimitPanEnd", LimitPanEnd.Get());
               AddFlag(context, own, u"InvertTilt", InvertTilt.Get());
               own->AddFloat(context, u"LimitTiltStart", LimitTiltStart.Get());
               own->AddFloat(context, u"LimitTiltEnd", LimitTiltEnd.Get());
               AddFlag(context, own, u"InvertPitch", InvertPitch.Get());
               AddFlag(context, own, u"InvertColorMix", InvertColorMix.Get());
               AddFlag(context, own, u"SimulateFocus", SimulateFocus.Get());
               own->AddInt(context, u"InternalAccessory", static_cast<std::int32_t>(InternalAccessory.Get()));
               // Goes through the version check because an older target version may not know the
               // accessory.
               own->AddInt(context, u"ExternalAccessory", StoredExternalAccessory(context.GetFileVersion()));
               // Written under the newest name, the one ReadPlotSymbol tries first.
               if (const Model::Plots::PlotSymbol* symbol = PlotSymbol.Get().Get())
               {
                   if (!symbol->WriteTreeNamed(context, own, String(u"PlotSymbol_v4")))
                       context.SetFailed();
               }
               // The presence of this key is what tells ReadSettings to read an enumerator and not
               // an angle.
               own->AddInt(context, u"PlotSymbolSnap_v2", static_cast<std::int32_t>(PlotSymbolSnap.Get()));
               own->AddInt(context, u"PlotSymbolUse", static_cast<std::int32_t>(PlotSymbolUse.Get()));
               AddFlag(context, own, u"PlotSymbolColorByFilter", PlotSymbolColorByFilter.Get());
               own->AddString(context, u"PlotSymbolFocus", NonNull(PlotSymbolFocus.Get()));
               AddFlag(context, own, u"PlotSymbolShowOptics", PlotSymbolShowOptics.Get());
               AddFlag(context, own, u"PlotSymbolShowWattage", PlotSymbolShowWattage.Get());
               AddFlag(context, own, u"ThrowsLightOverride", ThrowsLightOverride.Get());
               own->AddString(context, u"VideoStream", NonNull(VideoStream.Get().path));
               own->AddBool(context, u"DisplayTestCard", DisplayTestCard.Get());
               own->AddFloat(context, u"SlotFramesAngle", SlotFramesAngle);
               own->AddFloat(context, u"Zoom", Zoom);
               own->AddFloat(context, u"Iris", Iris);
               own->AddFloat(context, u"Focus", Focus);
               own->AddFloat(context, u"XScale", XScale);
               own->AddFloat(context, u"YScale", YScale);
               own->AddFloat(context, u"XKeystone", XKeystone);
               own->AddFloat(context, u"YKeystone", YKeystone);
               own->AddData(context, u"FramingShutterDepths", FramingShutterDepths.data(),
                            sizeof FramingShutterDepths);
               own->AddData(context, u"FramingShutterAngles", FramingShutterAngles.data(),
                            sizeof FramingShutterAngles);
               own->AddFloat(context, u"FramingShuttersAngle", FramingShuttersAngle);
               if (const FixtureAnnotation* label = Annotation.Get())
                   label->WritePlotTransformationsTree(context, own, PlotPrefix);
               // Mirrors ReadAccessories: the same holder names in the same order, each with a
               // full fixture element inside. The call is recursive, so accessories of an
               // accessory are written too.
               for (const bool yoke : {false, true})
               {
                   const LightingFixture* accessory = (yoke ? Yoke : FrontMount).Get();
                   if (!accessory)
                       continue;
                   BlockTree* holder = BlockTree::Create(yoke ? String(u"Yoke") : String(u"FrontMount"), own);
                   if (!holder || !accessory->WriteTreeContent(context, holder))
                       context.SetFailed();
               }
               return !context.HasFailed();
           }) != nullptr;
}

LightingFixtureLightSource::Colors LightingFixture::AuxiliaryColorsOfBytes(const std::uint8_t* bytes,
                                                                          std::uint32_t size)
{
    LightingFixtureLightSource::Colors colors;
    // Takes whole groups of four bytes and ignores a remainder: 7 bytes give one colour, and a
    // size of 0 gives none without touching the pointer.
    for (std::uint32_t at = 0; at + 4 <= size; at += 4)
    {
        // The bytes lie in the order blue, green, red, so red is the third. The fourth byte is not
        // read.
        const Vector3f xyz = Colorimetry::SRGBToXYZ(
            Vector3f(bytes[at + 2] / 255.0f, bytes[at + 1] / 255.0f, bytes[at] / 255.0f));
        // Dividing by the sum splits off the chromaticity, and Y is kept as the luminance: XYZ
        // (0.2, 0.3, 0.5) becomes x = 0.2, y = 0.3, Y = 0.3.
        const float sum = xyz.x + xyz.y + xyz.z;
        // Black has no chromaticity: it keeps (0, 0) with no luminance.
        const XyyColor color = sum > 0.0f ? XyyColor{xyz.x / sum, xyz.y / sum, xyz.y} : XyyColor{0.0f, 0.0f, 0.0f};
        // If a colour cannot be added, the list ends early with those already in it; the context
        // is not told.
        if (!colors.Add(color))
            break;
    }
    return colors;
}

Core::Types::Collections::ValBuffer<std::uint8_t> LightingFixture::AuxiliaryColorBytes(
    const LightingFixtureLightSource::Colors& colors)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    for (const XyyColor& color : colors)
    {
        // A colour without chromaticity (y = 0) is stored as black, never as a division by zero.
        Vector3f srgb;
        if (color.y != 0.0f)
        {
            // The inverse of the split in AuxiliaryColorsOfBytes: x = 0.25, y = 0.5 and Y = 0.4
            // give X = 0.2, Y = 0.4 and Z = 0.25 * 0.4 / 0.5 = 0.2.
            const Vector3f xyz(color.x * color.Y / color.y, color.Y, (1.0f - color.x - color.y) * color.Y / color.y);
            // A very small y can still push the quotients to infinity; such a colour is not
            // converted and keeps the initial value.
            if (std::isfinite(xyz.x) && std::isfinite(xyz.z))
                srgb = Colorimetry::XYZToSRGB(xyz);
        }
        const auto byte = [](float c) {
            // Adding one half before truncating rounds to the nearest step: 0.5 gives 128.
            // Clamping comes before the cast, because converting a float outside the byte's range
            // is undefined; 1.2 becomes 255.
            return static_cast<std::uint8_t>(std::clamp(std::trunc(c * 255.0f + 0.5f), 0.0f, 255.0f));
        };
        // The same blue, green, red order that the reader expects, with the fourth byte fixed at
        // 255.
        const std::uint8_t entry[4] = {byte(srgb.z), byte(srgb.y), byte(srgb.x), 255};
        // Anything short of four appended bytes ends the loop, and the entries gathered so far are
        // returned.
        if (bytes.Append(entry, 4) != 4)
            break;
    }
    return bytes;
}

std::int32_t LightingFixture::StoredExternalAccessory(std::uint32_t version) const
{
    const AccessoryType accessory = ExternalAccessory.Get();
    // Files of version 240000011 and below get 0 in place of the Gitter; from 240000012 on its own
    // number is stored. The fixture in memory keeps its accessory either way.
    if (accessory == AccessoryType::Gitter && version < GitterVersion)
        return 0;
    return static_cast<std::int32_t>(accessory);
}

} // namespace Model::Base
