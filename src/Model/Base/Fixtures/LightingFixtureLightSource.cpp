/*
 * Keeps a fixture's light source: its apertures, colours, optics and the place where the beam
 * leaves the housing. It is read from and written to two forms, a tree of named elements and a
 * binary stream whose layout depends on the file version. Both readers gather plain values and
 * apertures in a Fields first, build the object from it through Construct, then add the optics and
 * settle the active one in FinishOptics. Failures are reported through the StreamingContext and a
 * null or false result, not by exceptions. The remaining methods answer questions about a finished
 * light source, such as its white temperature, beam placement or highest cell.
 */
#include "Model/Base/Fixtures/LightingFixtureLightSource.h"

#include "Core/IO/BoundedRead.h"
#include "Core/IO/ReadBudget.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/Types/Colorimetry.h"
#include "Model/Base/Geometry/ApertureShape.h"
#include "Model/Base/Library/BeamContentRevision.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Colorimetry;
using Core::Types::String;

namespace
{

// These names are the stored tree format. ReadTree and WriteTree share them, so changing one makes
// existing trees lose that value on reading. ReadTree looks for more keys than WriteTree adds.
const String ElementName(u"LightSource");
const String ApertureName(u"Aperture");
const String OpticsName(u"Optics");
const String ApertureTypeKey(u"ApertureType");
const String KindKey(u"Kind");
const String HostPartIndexKey(u"HostPartIndex");
const String LocationKey(u"Location");
const String CustomLocationCenterKey(u"CustomLocationCenter");
const String CustomLocationDirectionKey(u"CustomLocationDirection");
const String CustomLocationNormalKey(u"CustomLocationNormal");
const String VideoResolutionWidthKey(u"VideoResolutionWidth");
const String VideoResolutionHeightKey(u"VideoResolutionHeight");
const String ColorTemperatureKey(u"ColorTemperature");
const String WhiteColorKey(u"WhiteColor");
const String RedColorKey(u"RedColor");
const String GreenColorKey(u"GreenColor");
const String BlueColorKey(u"BlueColor");
const String AuxiliaryColorsKey(u"AuxiliaryColors");
const String RgbModeModelKey(u"RgbModeModel");
const String LampTechnologyKey(u"LampTechnology");
const String ActiveOpticsKey(u"ActiveOptics");
const String CellKey(u"Cell");
const String CenterKey(u"Center");
const String DimAKey(u"DimA");
const String DimBKey(u"DimB");
const String DimCKey(u"DimC");
const String DimDKey(u"DimD");

// Three floats of four bytes, the size of one colour in the stream and in the tree's colour block.
constexpr std::uint32_t ColorBytes = 12;
// Colours are copied as raw bytes into lists of XyyColor, so padding or an extra member in that
// type would shift every colour after the first.
static_assert(sizeof(Core::Types::XyyColor) == ColorBytes);
// Cell, centre and four dimensions.
constexpr std::uint32_t ApertureRecordBytes = 28;
// The smallest optics record: identifier, a null name, the rating, and per end one angle, the flux and no table.
constexpr std::uint32_t SmallestOpticsRecordBytes = 16 + 4 + 4 + 2 * (4 + 4 + 1);

// Type 11 is a circle that older readers do not know; the stored forms that may meet them give it as 0.
std::int32_t StoredApertureType(std::int32_t apertureType, bool older)
{
    // The replacement loses information: a type 11 written with older set reads back as 0. Other
    // types pass unchanged.
    return apertureType == 11 && older ? 0 : apertureType;
}

// A new aperture charged to the read budget; null with the context failed when it cannot be had.
LightingFixtureLightSource::Aperture* MakeAperture(StreamingContext& context)
{
    using Aperture = LightingFixtureLightSource::Aperture;
    Aperture* made = nullptr;
    // The budget is charged before the allocation, so a record asking for too many apertures is
    // stopped before it takes the memory. If the allocation then fails, the charge is given back.
    if (Core::IO::ReadBudget::Charge(sizeof(Aperture)))
    {
        made = new (std::nothrow) Aperture();
        if (!made)
            Core::IO::ReadBudget::Refund(sizeof(Aperture));
    }
    // Reached with null both when the budget refuses and when the allocation fails; the two are
    // reported alike.
    if (!made)
        context.Fail(u"aperture", u"memory ran out");
    return made;
}

// Replaces the colours by the whole 12-byte colours of the bytes; a remainder is left out.
bool AssignColors(LightingFixtureLightSource::Colors& colors, const std::uint8_t* bytes, std::uint32_t size)
{
    // Integer division drops the remainder: 30 bytes give 2 colours and the last 6 bytes are
    // ignored.
    const std::uint32_t count = size / ColorBytes;
    colors.Clear();
    // Having no whole colour counts as success and leaves the list empty, so false is left to mean
    // that memory ran out.
    if (count == 0)
        return true;
    if (!colors.SetCount(count))
        return false;
    std::memcpy(colors.Data(), bytes, std::size_t(count) * ColorBytes);
    return true;
}

// The auxiliary colours of a stream: a byte count, then the colours. The remainder of a count that is not whole
// colours is skipped; a count of 0 keeps what the list holds.
void ReadStreamColors(StreamingContext& context, Core::IO::StreamReader& reader,
                      LightingFixtureLightSource::Colors& colors)
{
    const std::uint32_t byteCount = reader.ReadUInt32();
    // A failed read of the count must stop here too, since the number would then mean nothing.
    if (byteCount == 0 || reader.HasFailed())
        return;
    // The colours go into a local list first, so the caller's list keeps its defaults if the
    // record turns out too short.
    LightingFixtureLightSource::Colors read;
    // The size of the whole colours in bytes, not their number: a byte count of 30 gives 24 here
    // and leaves 6 to skip below.
    const std::uint32_t whole = byteCount - byteCount % ColorBytes;
    if (!Core::IO::ReadBoundedValues(reader, whole, read))
    {
        context.Explain(u"light source, auxiliary colours", u"{0} bytes of colours that the record does not hold",
                        byteCount);
        return;
    }
    // The remainder is at most 11 bytes, so a buffer of one colour holds it. It has to be
    // consumed, or the next field would be read from the wrong position.
    std::uint8_t rest[ColorBytes];
    reader.ReadExactly(rest, byteCount % ColorBytes);
    colors = std::move(read);
}

void WriteColor(Core::IO::StreamWriter& writer, const Core::Types::XyyColor& color)
{
    // The order x, y, Y is part of the stream format and must stay the same as in ReadColor.
    writer.WriteFloat(color.x);
    writer.WriteFloat(color.y);
    writer.WriteFloat(color.Y);
}

Core::Types::XyyColor ReadColor(Core::IO::StreamReader& reader)
{
    Core::Types::XyyColor color;
    // Separate statements fix the order of the reads. As arguments of one constructor call they
    // could be evaluated in any order, which would mix up the components.
    color.x = reader.ReadFloat();
    color.y = reader.ReadFloat();
    color.Y = reader.ReadFloat();
    return color;
}

Core::Types::Composite::Vector3f ReadVector(Core::IO::StreamReader& reader)
{
    Core::Types::Composite::Vector3f vector;
    vector.x = reader.ReadFloat();
    vector.y = reader.ReadFloat();
    vector.z = reader.ReadFloat();
    return vector;
}

// The fields that every stored form carries before the optics.
struct Fields
{
    // The initial values are the defaults for whatever a record does not store. The readers
    // overwrite a member just when the key or the version provides it.
    std::int32_t apertureType = 0;
    std::int32_t kind = 0;
    std::int32_t hostPartIndex = 0;
    std::int32_t location = LightingFixtureLightSource::FrontPoint;
    Core::Types::Composite::Vector3f center;
    Core::Types::Composite::Vector3f direction{0.0f, -1.0f, 0.0f};
    Core::Types::Composite::Vector3f normal{0.0f, 0.0f, 1.0f};
    // Kept when a stream is too old to hold a resolution, and used by CreateConverted, which takes
    // none.
    std::int32_t width = 1920;
    std::int32_t height = 1200;
    Core::Types::XyyColor white = LightingFixtureLightSource::DefaultWhiteColor();
    // The temperature the white was made from, when the record stores one; 0 when none.
    float whiteTemperature = 0.0f;
    Core::Types::XyyColor red = LightingFixtureLightSource::DefaultRedColor;
    Core::Types::XyyColor green = LightingFixtureLightSource::DefaultGreenColor;
    Core::Types::XyyColor blue = LightingFixtureLightSource::DefaultBlueColor;
    LightingFixtureLightSource::Colors auxiliary;
    std::int32_t rgbModeModel = 0;
    std::int32_t lampTechnology = 0;
    // Gathered here before the light source exists; its constructor makes copies, so these go away
    // with the Fields.
    LightingFixtureLightSource::Apertures apertures;
};

// The light source of the fields; null with the context failed when memory runs out.
std::unique_ptr<LightingFixtureLightSource> Construct(StreamingContext& context, Document* document,
                                                      const Fields& f)
{
    // The apertures and auxiliary colours are copied into the new object, so the Fields still
    // holds its own afterwards.
    std::unique_ptr<LightingFixtureLightSource> made(new (std::nothrow) LightingFixtureLightSource(
        document, f.apertureType, f.apertures, f.kind, f.hostPartIndex, f.location, f.center, f.direction, f.normal,
        f.width, f.height, f.white, f.red, f.green, f.blue, f.auxiliary, f.rgbModeModel, f.lampTechnology));
    // The constructor cannot return an error, so a list that came out shorter than its source is
    // the sign that a copy failed inside it.
    if (!made || made->ApertureList.Count() != f.apertures.Count() ||
        made->AuxiliaryColors.Count() != f.auxiliary.Count())
    {
        context.Fail(u"light source", u"memory ran out");
        return nullptr;
    }
    // Set afterwards because the constructor has no parameter for it. GetWhiteColorTemperature
    // needs it to give back the stored number.
    made->WhiteTemperature = f.whiteTemperature;
    return made;
}

} // namespace

// Aperture

LightingFixtureLightSource::Aperture::~Aperture() = default;

LightingFixtureLightSource::Aperture* LightingFixtureLightSource::Aperture::ReadTree(StreamingContext& context,
                                                                                    const BlockTree* element)
{
    // An element of another name gives null without failing the context, so a null result alone
    // does not mean that an error was recorded.
    if (!element || !(element->GetName() == ApertureName))
        return nullptr;
    if (context.HasFailed())
        return nullptr;
    std::unique_ptr<Aperture> aperture(MakeAperture(context));
    if (!aperture)
        return nullptr;
    // The fields already hold the values of a new Aperture, which stay in place for keys that the
    // element does not have.
    element->GetDword(context, CellKey, aperture->Cell);
    element->GetVector2f(context, CenterKey, aperture->Center);
    element->GetDword(context, DimAKey, aperture->DimA);
    element->GetDword(context, DimBKey, aperture->DimB);
    element->GetDword(context, DimCKey, aperture->DimC);
    element->GetDword(context, DimDKey, aperture->DimD);
    // One check after all the keys is enough, because a failure stays recorded in the context. The
    // unique_ptr frees the aperture on this path.
    if (context.HasFailed())
    {
        context.Explain(u"aperture", u"a key does not fit its field");
        return nullptr;
    }
    return aperture.release();
}

BlockTree* LightingFixtureLightSource::Aperture::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    return WriteNewElement(context, parent, ApertureName, [&](BlockTree* element) {
        // The chain stops at the first value that cannot be added, and the false result tells
        // WriteNewElement that the element is incomplete.
        return element->AddDword(context, CellKey, Cell) && element->AddVector2f(context, CenterKey, Center) &&
               element->AddFloat(context, DimAKey, DimA) && element->AddFloat(context, DimBKey, DimB) &&
               element->AddFloat(context, DimCKey, DimC) && element->AddFloat(context, DimDKey, DimD);
    });
}

Core::Types::Composite::Vector2f LightingFixtureLightSource::Aperture::GetHalfSize(std::int32_t apertureType) const
{
    // An aperture does not know its own type, since the light source holds one type for its whole
    // list. Callers pass that type in, here and in the two methods below.
    return ApertureShape::HalfSize(apertureType, DimA, DimB);
}

Core::Types::Composite::Vector2f LightingFixtureLightSource::Aperture::GetExtent(std::int32_t apertureType) const
{
    return ApertureShape::Extent(apertureType, Center, DimA, DimB);
}

float LightingFixtureLightSource::Aperture::GetArea(std::int32_t apertureType) const
{
    // The area needs all four dimensions but not the centre, as moving an aperture does not change
    // its area.
    return ApertureShape::Area(apertureType, DimA, DimB, DimC, DimD);
}

// Light source

LightingFixtureLightSource::LightingFixtureLightSource(
    Document* document, std::int32_t apertureType, const Apertures& apertures, std::int32_t kind,
    std::int32_t hostPartIndex, std::int32_t location, const Vector3f& customLocationCenter,
    const Vector3f& customLocationDirection, const Vector3f& customLocationNormal, std::int32_t videoResolutionWidth,
    std::int32_t videoResolutionHeight, const XyyColor& whiteColor, const XyyColor& redColor,
    const XyyColor& greenColor, const XyyColor& blueColor, const Colors& auxiliaryColors, std::int32_t rgbModeModel,
    std::int32_t lampTechnology)
    : ProjectItem(document, TypeId), ApertureType(apertureType), Kind(kind), HostPartIndex(hostPartIndex),
      Location(location), CustomLocationCenter(customLocationCenter),
      CustomLocationDirection(customLocationDirection), CustomLocationNormal(customLocationNormal),
      VideoResolutionWidth(videoResolutionWidth), VideoResolutionHeight(videoResolutionHeight),
      WhiteColor(whiteColor), RedColor(redColor), GreenColor(greenColor), BlueColor(blueColor),
      RgbModeModel(rgbModeModel), LampTechnology(lampTechnology)
{
    // The results of this and of CopyApertures cannot leave the constructor. Construct,
    // CreateConverted and Clone therefore compare the list counts afterwards, and new code that
    // builds a light source has to do the same.
    AuxiliaryColors.Assign(auxiliaryColors.Data(), auxiliaryColors.Count());
    CopyApertures(apertures);
    // Runs for every light source built here, including clones and ones that a reader discards
    // later because the rest of the record is bad.
    BeamContentRevision::Advance();
}

LightingFixtureLightSource::~LightingFixtureLightSource()
{
    // The counterpart of the call in the constructor: the revision also moves when a light source
    // goes away.
    BeamContentRevision::Advance();
}

bool LightingFixtureLightSource::CopyApertures(const Apertures& from)
{
    // Makes a separate Aperture for each entry, so that the two lists never share one. A failure
    // leaves the copies made so far in place, and the shorter count is what callers check.
    for (const Aperture* aperture : from)
    {
        auto* copy = new (std::nothrow) Aperture(*aperture);
        // No delete is needed when AppendOwned refuses, because it deletes what it cannot hold.
        if (!copy || !ApertureList.AppendOwned(copy))
            return false;
    }
    return true;
}

Core::Types::XyyColor LightingFixtureLightSource::PlanckianWhite(float kelvin)
{
    XyyColor white = Colorimetry::ColorTemperatureToChromaticity(kelvin);
    // The temperature settles just the chromaticity; the luminance is fixed at 1. The result has
    // to be the same for the same kelvin, because GetWhiteColorTemperature compares it exactly
    // with the stored white.
    white.Y = 1.0f;
    return white;
}

Core::Types::XyyColor LightingFixtureLightSource::DefaultWhiteColor()
{
    return PlanckianWhite(DefaultColorTemperature);
}

LightingFixtureLightSource* LightingFixtureLightSource::CreateConverted(Document* document, std::int32_t apertureType,
                                                                        const Apertures& apertures, std::int32_t kind,
                                                                        std::int32_t hostPartIndex,
                                                                        const XyyColor& whiteColor,
                                                                        const Colors& auxiliaryColors,
                                                                        std::int32_t lampTechnology)
{
    // Used for its defaults alone: the custom placement, the 1920 by 1200 resolution, the red,
    // green and blue primaries and the RGB mode model, none of which the caller supplies.
    Fields f;
    std::unique_ptr<LightingFixtureLightSource> made(new (std::nothrow) LightingFixtureLightSource(
        document, apertureType, apertures, kind, hostPartIndex, FrontPoint, f.center, f.direction, f.normal, f.width,
        f.height, whiteColor, f.red, f.green, f.blue, auxiliaryColors, f.rgbModeModel, lampTechnology));
    // There is no context to fail here, so the null result is the sole sign of a failed allocation
    // or copy.
    if (!made || made->ApertureList.Count() != apertures.Count() ||
        made->AuxiliaryColors.Count() != auxiliaryColors.Count())
        return nullptr;
    return made.release();
}

bool LightingFixtureLightSource::BuildApertureGrid(std::int32_t apertureType, bool video, std::int32_t columns,
                                                   std::int32_t rows, float bodyWidth, float bodyHeight,
                                                   float apertureWidth, Apertures& list)
{
    const auto isIn = [apertureType](std::initializer_list<std::int32_t> types) {
        return std::find(types.begin(), types.end(), apertureType) != types.end();
    };
    // Types in neither list, such as 9 and 10, count as neither shape. With one cell they get a
    // square of the aperture width, with more cells they follow the body's proportions and may be
    // oblong.
    const bool rectangular = isIn({1, 5, 6, 8, 12});
    const bool circular = isIn({0, 2, 3, 4, 7, 11});
    // A grid without cells is not an error: the list stays as it was and the result is true.
    if (columns <= 0 || rows <= 0)
        return true;
    // Widened before multiplying, because 100000 columns by 100000 rows make 10000000000 cells,
    // more than 32 bits hold.
    const std::int64_t cells = std::int64_t{columns} * rows;
    float width = apertureWidth;
    float height = apertureWidth;
    if (rectangular || cells > 1)
    {
        // The longer side of the body gets the full aperture width and the other is scaled to
        // match. A body of 0.4 by 0.2 with an aperture width of 0.3 gives a grid 0.3 wide and 0.15
        // high.
        if (bodyWidth > bodyHeight)
            height = bodyHeight / bodyWidth * apertureWidth;
        else
            width = bodyWidth / bodyHeight * apertureWidth;
    }
    // The grid is divided evenly with no gap between cells: 0.3 across 4 columns makes cells 0.075
    // wide.
    const float cellWidth = width / static_cast<float>(columns);
    const float cellHeight = height / static_cast<float>(rows);
    float dimA = cellWidth;
    float dimB = cellHeight;
    // Both dimensions take the shorter cell side so that the shape stays inside its cell. A cell
    // of 0.075 by 0.15 gives 0.075 for both. Video does this for rectangular types and single
    // cells as well.
    if ((circular && cells > 1) || video)
        dimA = dimB = std::min(cellWidth, cellHeight);
    // Cells run along a row first and then to the next row: with 3 columns, i = 4 is column 1 of
    // row 1, both counted from 0.
    for (std::int64_t i = 0; i < cells; ++i)
    {
        // The half steps to the middle of the cell, and subtracting half the total size centres
        // the grid on the origin. Three columns over a width of 0.3 have their centres at -0.1, 0
        // and 0.1.
        const Vector2f center((static_cast<float>(i % columns) + 0.5f) * cellWidth - width / 2,
                              (static_cast<float>(i / columns) + 0.5f) * cellHeight - height / 2);
        // Cell numbers start at 1, which agrees with GetHighestCell, where 0 counts as 1. If a
        // later allocation fails, the list keeps the apertures already added.
        auto* aperture =
            new (std::nothrow) Aperture(static_cast<std::uint32_t>(i + 1), center, dimA, dimB, 0.0f, 0.0f);
        // AppendOwned deletes what it cannot hold.
        if (!aperture || !list.AppendOwned(aperture))
            return false;
    }
    return true;
}

void LightingFixtureLightSource::FinishOptics(std::int32_t activeOptics)
{
    // Needs the complete set of optics, because whether a name is distinct depends on all the
    // others. Call this after the last one has been added.
    MarkDistinctOpticsNames();
    // An index of -1 stands for no choice and becomes the first optics when there is one. Without
    // optics it stays -1, and GetActiveOptics then returns null.
    if (activeOptics == -1 && Optics.GetCount() > 0)
        activeOptics = 0;
    *ActiveOptics.GetValuePointer() = activeOptics;
}

LightingFixtureLightSource* LightingFixtureLightSource::ReadTree(StreamingContext& context, const BlockTree* element,
                                                                 Document* document,
                                                                 std::int32_t defaultHostPartIndex,
                                                                 const Colors& defaultAuxiliaryColors)
{
    // Null without a failed context says that the element is not a light source at all, which
    // differs from one that cannot be read.
    if (!element || !(element->GetName() == ElementName))
        return nullptr;
    Fields f;
    // Set before the keys are read, so that the caller's index holds when the element has none of
    // its own.
    f.hostPartIndex = defaultHostPartIndex;
    element->GetDword(context, ApertureTypeKey, f.apertureType);
    element->GetDword(context, KindKey, f.kind);
    element->GetDword(context, HostPartIndexKey, f.hostPartIndex);
    element->GetDword(context, LocationKey, f.location);
    element->GetVector3f(context, CustomLocationCenterKey, f.center);
    element->GetVector3f(context, CustomLocationDirectionKey, f.direction);
    element->GetVector3f(context, CustomLocationNormalKey, f.normal);
    element->GetDword(context, VideoResolutionWidthKey, f.width);
    element->GetDword(context, VideoResolutionHeightKey, f.height);
    // The temperature only makes the white's default: an explicit white wins.
    float kelvin = DefaultColorTemperature;
    // Must come before the white key is read, or this would overwrite an explicit white.
    if (element->GetDword(context, ColorTemperatureKey, kelvin))
    {
        f.white = PlanckianWhite(kelvin);
        f.whiteTemperature = kelvin;
    }
    // An explicit white does not clear whiteTemperature. That does no harm, as
    // GetWhiteColorTemperature uses the temperature just while the white still equals the one made
    // from it.
    element->GetColor3f(context, WhiteColorKey, f.white);
    element->GetColor3f(context, RedColorKey, f.red);
    element->GetColor3f(context, GreenColorKey, f.green);
    element->GetColor3f(context, BlueColorKey, f.blue);
    bool colorsFit = true;
    // A block that is present but empty yields an empty list; the caller's defaults apply when
    // there is no block.
    if (const BlockTree* colors = element->FindChild(AuxiliaryColorsKey))
        colorsFit = AssignColors(f.auxiliary, colors->GetData(), colors->GetSize());
    else
        colorsFit = f.auxiliary.Assign(defaultAuxiliaryColors.Data(), defaultAuxiliaryColors.Count());
    element->GetDword(context, RgbModeModelKey, f.rgbModeModel);
    element->GetDword(context, LampTechnologyKey, f.lampTechnology);
    if (!colorsFit)
        context.Fail(u"light source, auxiliary colours", u"memory ran out");
    // A single check covers the keys read so far. It comes before any aperture is read, so the
    // message concerns the light source's own keys.
    if (context.HasFailed())
    {
        context.Explain(u"light source", u"a key does not fit its field");
        return nullptr;
    }

    // Counts every child from 1, not just the apertures. In a tree of aperture, optics, aperture,
    // a bad last one is reported as element 3.
    std::uint32_t index = 0;
    for (const BlockTree* child : element->GetChildren())
    {
        ++index;
        if (!(child->GetName() == ApertureName))
            continue;
        Aperture* aperture = Aperture::ReadTree(context, child);
        if (!aperture || !f.apertures.AppendOwned(aperture))
        {
            context.Explain(u"light source", u"aperture element {0} cannot be read", index);
            return nullptr;
        }
    }
    // The apertures have to be complete by now, since the constructor copies them. The optics
    // follow later because they are added to the finished object.
    std::unique_ptr<LightingFixtureLightSource> light = Construct(context, document, f);
    if (!light)
        return nullptr;

    // The second pass counts all children again, so its messages use the same numbering as the
    // first.
    index = 0;
    for (const BlockTree* child : element->GetChildren())
    {
        ++index;
        if (!(child->GetName() == OpticsName))
            continue;
        LightingFixtureOptics* optics = LightingFixtureOptics::ReadTree(context, child, document);
        // Optics may come back while the context has failed, so they are deleted here. Deleting
        // null does nothing.
        if (!optics || context.HasFailed())
        {
            delete optics;
            context.Explain(u"light source", u"optics element {0} cannot be read", index);
            context.Locate(u"light source, element {0}", index);
            return nullptr;
        }
        light->Optics.AddWithoutUndo(optics);
    }
    // Stays -1 when the key is missing, which lets FinishOptics pick the first optics.
    std::int32_t activeOptics = -1;
    element->GetDword(context, ActiveOpticsKey, activeOptics);
    light->FinishOptics(activeOptics);
    if (context.HasFailed())
    {
        context.Explain(u"light source", u"\"ActiveOptics\" does not fit its field");
        return nullptr;
    }
    return light.release();
}

LightingFixtureLightSource* LightingFixtureLightSource::ReadStream(StreamingContext& context,
                                                                   Core::IO::StreamReader& reader, Document* document,
                                                                   const Colors& defaultAuxiliaryColors)
{
    // The fields carry no names, so the order of the reads below is the format. It must match
    // WriteStream step by step, including the version conditions.
    const std::uint32_t version = context.GetFileVersion();
    Fields f;
    f.apertureType = reader.ReadInt32();
    f.kind = reader.ReadInt32();
    f.hostPartIndex = reader.ReadInt32();
    f.location = reader.ReadInt32();
    f.center = ReadVector(reader);
    f.direction = ReadVector(reader);
    f.normal = ReadVector(reader);
    // The comparison is strict: a file of exactly this version does not hold the resolution and
    // keeps 1920 by 1200.
    if (version > VersionVideoResolution)
    {
        f.width = reader.ReadInt32();
        f.height = reader.ReadInt32();
    }
    // The defaults go in first, because older versions have no colour list and a stored byte count
    // of 0 leaves the list alone.
    if (!f.auxiliary.Assign(defaultAuxiliaryColors.Data(), defaultAuxiliaryColors.Count()))
        context.Fail(u"light source, auxiliary colours", u"memory ran out");
    if (version > VersionColors)
    {
        f.white = ReadColor(reader);
        f.red = ReadColor(reader);
        f.green = ReadColor(reader);
        f.blue = ReadColor(reader);
        ReadStreamColors(context, reader, f.auxiliary);
    }
    else
    {
        // Older records hold one temperature in place of the colours. The white is made from it,
        // while red, green and blue keep their defaults.
        f.whiteTemperature = reader.ReadFloat();
        f.white = PlanckianWhite(f.whiteTemperature);
    }
    if (version > VersionRgbModeModel)
        f.rgbModeModel = reader.ReadInt32();
    f.lampTechnology = reader.ReadInt32();

    const std::uint32_t apertureCount = reader.ReadUInt32();
    // Checked before the count is used, as a count from a failed read must not drive the loop.
    if (reader.HasFailed() || context.HasFailed())
    {
        context.Explain(u"light source", u"the record ends before its apertures");
        return nullptr;
    }
    // The count is held against the record first: 10 apertures need at least 280 bytes. The check
    // stands ahead of the loop, before anything is allocated for the apertures.
    if (!context.CountFits(reader, apertureCount, ApertureRecordBytes, u"light source, aperture count"))
        return nullptr;
    for (std::uint32_t i = 0; i < apertureCount; ++i)
    {
        // The unique_ptr owns the aperture until it is released to the list, so the early returns
        // below do not leak it.
        std::unique_ptr<Aperture> aperture(MakeAperture(context));
        if (!aperture)
            return nullptr;
        aperture->Cell = reader.ReadUInt32();
        aperture->Center.x = reader.ReadFloat();
        aperture->Center.y = reader.ReadFloat();
        aperture->DimA = reader.ReadFloat();
        aperture->DimB = reader.ReadFloat();
        aperture->DimC = reader.ReadFloat();
        aperture->DimD = reader.ReadFloat();
        // Checked for every aperture, so that reading stops at the first one cut short and the
        // message can give its number, counted from 1.
        if (reader.HasFailed() || context.HasFailed())
        {
            context.Explain(u"light source", u"the record ends inside aperture {0}", i + 1);
            return nullptr;
        }
        if (!f.apertures.AppendOwned(aperture.release()))
        {
            context.Fail(u"light source", u"memory ran out");
            return nullptr;
        }
    }
    std::unique_ptr<LightingFixtureLightSource> light = Construct(context, document, f);
    if (!light)
        return nullptr;

    // Optics have varying sizes, so their count is tested against the smallest possible record, 42
    // bytes. Passing does not prove that all of them fit, and the loop still checks each one.
    const std::uint32_t opticsCount = reader.ReadUInt32();
    if (reader.HasFailed() ||
        !context.CountFits(reader, opticsCount, SmallestOpticsRecordBytes, u"light source, optics count"))
    {
        context.Explain(u"light source", u"the record ends before its optics");
        return nullptr;
    }
    for (std::uint32_t i = 0; i < opticsCount; ++i)
    {
        LightingFixtureOptics* optics = LightingFixtureOptics::ReadStream(context, reader, document);
        if (!optics || reader.HasFailed() || context.HasFailed())
        {
            delete optics;
            context.Explain(u"light source", u"the record ends inside optics {0}", i + 1);
            context.Locate(u"light source, optics {0} of {1}", i + 1, opticsCount);
            // The reader can fail while the context has not, so the failure is passed on to the
            // context, where the caller can see it.
            context.SetFailed();
            return nullptr;
        }
        light->Optics.AddWithoutUndo(optics);
    }
    // The active index is stored after the optics, which also suits FinishOptics, as it needs them
    // all in place.
    light->FinishOptics(reader.ReadInt32());
    if (reader.HasFailed() || context.HasFailed())
        context.Explain(u"light source", u"the record ends before its active optics");
    // A failure noted just above does not return by itself; FinishStreamRead receives the context
    // and the reader and decides the result.
    return FinishStreamRead(std::move(light), context, reader);
}

float LightingFixtureLightSource::GetWhiteColorTemperature() const
{
    // Tries three answers in turn: the stored temperature, the default for a white without a
    // chromaticity, and the temperature computed from the colour.
    const XyyColor& white = WhiteColor;
    // A white still the one made from a stored temperature gives that temperature back: the correlated
    // temperature of a Planckian white is only close to the one it was made from (a few kelvin off near the ends
    // of the locus), and a file read and written again must keep what it said.
    if (WhiteTemperature > 0.0f && std::isfinite(WhiteTemperature) && PlanckianWhite(WhiteTemperature) == white)
        return WhiteTemperature;
    // A white without a chromaticity (y of 0) has no temperature; dividing by it would give infinities.
    if (!(white.y != 0.0f))
        return DefaultColorTemperature;
    // Converts xyY to XYZ, with X = x * Y / y and Z = (1 - x - y) * Y / y. For x = 0.25, y = 0.5
    // and Y = 1 the scale is 2 and XYZ is 0.5, 1, 0.5.
    const double scale = double(white.Y) / white.y;
    const Vector3f xyz(float(white.x * scale), white.Y, float((1.0 - white.x - white.y) * scale));
    float kelvin = DefaultColorTemperature;
    // Colours for which no temperature can be found also get the default, so callers need not
    // handle a failure.
    if (!Colorimetry::XYZToColorTemperature(xyz, kelvin))
        return DefaultColorTemperature;
    return kelvin;
}

BlockTree* LightingFixtureLightSource::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    return WriteNewElement(context, parent, ElementName, [&](BlockTree* element) {
        // Type 11 is replaced whatever the file version. The white goes out as a temperature, from
        // which ReadTree makes a white again.
        bool written = element->AddInt(context, ApertureTypeKey, StoredApertureType(ApertureType, true)) &&
                       element->AddInt(context, KindKey, Kind) &&
                       element->AddInt(context, HostPartIndexKey, HostPartIndex) &&
                       element->AddInt(context, LocationKey, Location) &&
                       element->AddVector3f(context, CustomLocationCenterKey, CustomLocationCenter) &&
                       element->AddVector3f(context, CustomLocationDirectionKey, CustomLocationDirection) &&
                       element->AddVector3f(context, CustomLocationNormalKey, CustomLocationNormal) &&
                       element->AddFloat(context, ColorTemperatureKey, GetWhiteColorTemperature()) &&
                       element->AddInt(context, LampTechnologyKey, LampTechnology);
        // The optics must keep their order, because ActiveOptics refers to them by position. Once
        // something has failed, the && keeps the rest from being written.
        for (const LightingFixtureOptics* optics : Optics)
            written = written && optics->WriteTree(context, element) != nullptr;
        written = written && element->AddInt(context, ActiveOpticsKey, ActiveOptics.Get());
        // Apertures may follow the optics although ReadTree needs them first, since it goes
        // through the children once for each kind.
        for (const Aperture* aperture : ApertureList)
            written = written && aperture->WriteTree(context, element) != nullptr;
        return written;
    });
}

bool LightingFixtureLightSource::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    const std::uint32_t version = context.GetFileVersion();
    // Here the comparison is less-than, so a file of exactly VersionApertureType11 already keeps
    // type 11, unlike the fields below, which begin after their version.
    writer.WriteInt32(StoredApertureType(ApertureType, version < VersionApertureType11));
    writer.WriteInt32(Kind);
    writer.WriteInt32(HostPartIndex);
    writer.WriteInt32(Location);
    writer.WriteVector3f(CustomLocationCenter);
    writer.WriteVector3f(CustomLocationDirection);
    writer.WriteVector3f(CustomLocationNormal);
    if (version > VersionVideoResolution)
    {
        writer.WriteInt32(VideoResolutionWidth);
        writer.WriteInt32(VideoResolutionHeight);
    }
    if (version > VersionColors)
    {
        WriteColor(writer, WhiteColor);
        WriteColor(writer, RedColor);
        WriteColor(writer, GreenColor);
        WriteColor(writer, BlueColor);
        // The size is given in bytes, not in colours: 3 colours write 36. An empty list writes 0,
        // which ReadStreamColors takes as keeping the defaults.
        writer.WriteUInt32(AuxiliaryColors.Count() * ColorBytes);
        for (std::uint32_t i = 0; i < AuxiliaryColors.Count(); ++i)
            WriteColor(writer, AuxiliaryColors[i]);
    }
    else
        writer.WriteFloat(GetWhiteColorTemperature());
    if (version > VersionRgbModeModel)
        writer.WriteInt32(RgbModeModel);
    writer.WriteInt32(LampTechnology);
    // Each aperture below takes seven values of four bytes. ApertureRecordBytes must change along
    // with them, or the count check in ReadStream no longer fits the format.
    writer.WriteUInt32(ApertureList.Count());
    for (const Aperture* aperture : ApertureList)
    {
        writer.WriteUInt32(aperture->Cell);
        writer.WriteFloat(aperture->Center.x);
        writer.WriteFloat(aperture->Center.y);
        writer.WriteFloat(aperture->DimA);
        writer.WriteFloat(aperture->DimB);
        writer.WriteFloat(aperture->DimC);
        writer.WriteFloat(aperture->DimD);
    }
    writer.WriteUInt32(static_cast<std::uint32_t>(Optics.GetCount()));
    bool written = true;
    // After the first optics that fails, the others are skipped. The index is still written, but
    // the false result below marks the output as unusable.
    for (const LightingFixtureOptics* optics : Optics)
        written = written && optics->WriteStream(context, writer);
    writer.WriteInt32(ActiveOptics.Get());
    if (!written || writer.HasFailed() || context.HasFailed())
    {
        // A failed writer or optics may not have marked the context, so this makes the failure
        // visible there too.
        context.SetFailed();
        return false;
    }
    return true;
}

LightingFixtureLightSource* LightingFixtureLightSource::Clone(Document* target) const
{
    std::unique_ptr<LightingFixtureLightSource> copy(new (std::nothrow) LightingFixtureLightSource(
        target, ApertureType, ApertureList, Kind, HostPartIndex, Location, CustomLocationCenter,
        CustomLocationDirection, CustomLocationNormal, VideoResolutionWidth, VideoResolutionHeight, WhiteColor,
        RedColor, GreenColor, BlueColor, AuxiliaryColors, RgbModeModel, LampTechnology));
    // Catches apertures or colours that the constructor could not copy, so that a partial clone is
    // never returned.
    if (!copy || copy->ApertureList.Count() != ApertureList.Count() ||
        copy->AuxiliaryColors.Count() != AuxiliaryColors.Count())
        return nullptr;
    // Without it the clone would compute a temperature from its white, which can differ by a few
    // kelvin from the one that was stored.
    copy->WhiteTemperature = WhiteTemperature;
    for (const LightingFixtureOptics* optics : Optics)
    {
        LightingFixtureOptics* cloned = optics->Clone(target);
        // Returning null here also destroys the unfinished copy, which the unique_ptr still owns.
        if (!cloned)
            return nullptr;
        copy->Optics.AddWithoutUndo(cloned);
    }
    std::int32_t active = ActiveOptics.Get();
    // The same rule as in FinishOptics: no choice becomes the first optics if there is one.
    if (active == -1 && copy->Optics.GetCount() > 0)
        active = 0;
    if (active != -1)
        copy->ActiveOptics.Set(active, false);
    return copy.release();
}

LightingFixtureOptics* LightingFixtureLightSource::GetActiveOptics() const
{
    const std::int32_t index = ActiveOptics.Get();
    // Must come before the cast, which would turn -1 into a huge index.
    if (index < 0)
        return nullptr;
    return Optics.Get(static_cast<std::size_t>(index));
}

void LightingFixtureLightSource::MarkDistinctOpticsNames()
{
    const std::size_t count = Optics.GetCount();
    for (std::size_t i = 0; i < count; ++i)
    {
        LightingFixtureOptics* optics = Optics.Get(i);
        // Distinctness needs something to compare with, so a lone optics is marked false. The
        // names A, B, A give false, true, false, and an empty name among several is not compared
        // and stays true.
        bool distinct = count >= 2;
        if (distinct && !optics->Name.IsEmpty())
        {
            // Compares with all the others, not just the later ones, so that both holders of a
            // shared name are marked. The loop ends at the first match.
            for (std::size_t j = 0; j < count && distinct; ++j)
                distinct = j == i || !(Optics.Get(j)->Name == optics->Name);
        }
        optics->HasDistinctName = distinct;
    }
}

std::int32_t LightingFixtureLightSource::GetBeamKind(std::int32_t kind)
{
    // Kinds 3 and 4 change places: 3 gives 4 and 4 gives 3. Kinds 0 and 2 stay as they are, and
    // anything else, including 1 and unknown values, gives 1.
    switch (kind)
    {
    case 0:
        return 0;
    case 2:
        return 2;
    case 3:
        return 4;
    case 4:
        return 3;
    default:
        return 1;
    }
}

bool LightingFixtureLightSource::GetExitPlacement(const LightingFixtureBody* hostBody, ExitPlacement& placement) const
{
    // The beam starts just outside the housing, so that it is not drawn inside the lens.
    constexpr float Clearance = 0.002f;
    switch (Location)
    {
    case FrontPoint:
    case RearPoint:
    {
        // The front and rear points belong to the body, so without one there is no placement, and
        // the caller's struct is left untouched.
        if (!hostBody)
            return false;
        // The front faces towards negative y and the rear towards positive y. The same sign moves
        // the origin outwards, so a front point at y = -0.1 gives an origin at y = -0.102.
        const float along = Location == FrontPoint ? -1.0f : 1.0f;
        const Vector3f& point = Location == FrontPoint ? hostBody->GetFrontPoint() : hostBody->GetRearPoint();
        placement.Origin = Vector3f(point.x, point.y + along * Clearance, point.z);
        placement.Direction = Vector3f(0.0f, along, 0.0f);
        placement.Up = Vector3f(0.0f, 0.0f, -1.0f);
        return true;
    }
    case CustomLocation:
        // This case needs no body. The offset grows with the length of the direction: a unit
        // vector moves the origin by 0.002, one of length 2 by 0.004.
        placement.Origin = Vector3f(CustomLocationCenter.x + Clearance * CustomLocationDirection.x,
                                    CustomLocationCenter.y + Clearance * CustomLocationDirection.y,
                                    CustomLocationCenter.z + Clearance * CustomLocationDirection.z);
        placement.Direction = CustomLocationDirection;
        placement.Up = CustomLocationNormal;
        return true;
    default:
        return false;
    }
}

Core::Types::Composite::Vector3f LightingFixtureLightSource::GetEmitterSize(const LightingFixtureBody* hostBody)
{
    // Just the shapes 320 to 322 have an emitter size here; others, or no body, get a default
    // vector.
    if (!hostBody || hostBody->GetShape() < 320 || hostBody->GetShape() > 322)
        return {};
    const float across = hostBody->GetApertureWidth();
    const float width = hostBody->GetWidth();
    // The height follows the body's proportions: an aperture width of 0.2 on a body 0.4 wide and
    // 0.1 high gives 0.05. A width of 0 gives 0 instead of dividing by it.
    return Vector3f(across, 0.0f, width != 0.0f ? across * hostBody->GetHeight() / width : 0.0f);
}

float LightingFixtureLightSource::GetAspectRatio() const
{
    // A height of 0 would make the quotient infinite or not a number, so the ratio falls back to
    // square. The defaults of 1920 by 1200 give 1.6.
    if (VideoResolutionHeight == 0)
        return 1.0f;
    return static_cast<float>(VideoResolutionWidth) / static_cast<float>(VideoResolutionHeight);
}

std::uint32_t LightingFixtureLightSource::GetHighestCell() const
{
    // Stays 0 when there are no apertures. Otherwise the result is at least 1, because cell 0
    // counts as 1: cells 0 and 0 give 1, cells 2 and 5 give 5.
    std::uint32_t highest = 0;
    for (const Aperture* aperture : ApertureList)
        highest = std::max(highest, std::max<std::uint32_t>(aperture->Cell, 1));
    return highest;
}

} // namespace Model::Base
