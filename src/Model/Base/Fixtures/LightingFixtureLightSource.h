#pragma once

#include "Core/Destructable.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Geometry/LightingFixtureBody.h"
#include "Model/Base/Library/LightingFixtureOptics.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// Where a lighting fixture's light leaves one of its parts: the kind of emitter, the colours of its emitters, the
// optics it can use (one of them active) and the apertures, small shapes in the exit plane that each belong to a
// cell. The fixture builds one beam per light source from these, and its mechanics take the colours and cells.
//
// Light sources come from the fixture library inside the project: they are read and cloned with their fixture,
// never edited, so the fields are plain values; only the active optics is a document property (the fixture
// rebuilds its beam profiles when it changes).
//
// Stored forms:
// - block tree: element "LightSource" with the keys of the fields, "ColorTemperature" (kelvin: the default of
//   "WhiteColor", the Planckian white at that temperature with Y = 1), "AuxiliaryColors" (a block of 12-byte
//   x, y, Y colours), children "Aperture" and "Optics", then "ActiveOptics". The writer stores only the type,
//   kind, placement, the correlated temperature of the white, the lamp technology, the optics, the active index
//   and the apertures: read back, the primaries, auxiliary colours, video resolution and colour-gamut model take
//   their defaults;
// - stream: the fields in order, the video resolution after VersionVideoResolution, the four colours and the
//   auxiliary colours (a u32 byte count, then the colours) after VersionColors (a colour temperature up to it),
//   RgbModeModel after VersionRgbModeModel, then the lamp technology, the counted apertures (28 bytes each), the
//   counted optics and the active index. Type 11 is stored as 0 in every block tree and in streams before
//   VersionApertureType11.
//
// What the formats leave open, decided here: a block tree without "ApertureType", "Kind" or "LampTechnology"
// reads 0 for it, and an aperture without "Cell" or one of "DimA" to "DimD" reads 0 there. An auxiliary-colour
// block whose size is not a multiple of 12 gives its whole colours and the rest is skipped. A stream byte count
// of 0 keeps the caller's default colours; an empty block in a tree is an empty list.
class LightingFixtureLightSource : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x30000;
    static constexpr std::uint32_t OpticsId = TypeId + 1;
    static constexpr std::uint32_t ActiveOpticsId = TypeId + 2;

    static constexpr std::uint32_t VersionColors = 230000008;
    static constexpr std::uint32_t VersionRgbModeModel = 230000009;
    static constexpr std::uint32_t VersionVideoResolution = 230000014;
    static constexpr std::uint32_t VersionApertureType11 = 230000024;

    using Vector2f = Core::Types::Composite::Vector2f;
    using Vector3f = Core::Types::Composite::Vector3f;
    using XyyColor = Core::Types::XyyColor;
    using Colors = Core::Types::Collections::ValBuffer<XyyColor>;

    enum LocationKind : std::int32_t
    {
        FrontPoint = 0,
        RearPoint = 1,
        CustomLocation = 2,
    };

    // One exit shape. What the four dimensions mean depends on the light source's ApertureType:
    // circles (0, 2, 3, 4, 7, 11) DimA the diameter; rectangles (1, 5, 6, 8, 12) DimA the width and DimB the
    // height; ring sectors (9, 10) DimA and DimB the inner and outer diameter, DimC and DimD the start and end
    // angle in degrees; lines (21) DimA the length. Other dimensions are the renderer's and only stored here.
    // Any other type has no shape.
    class Aperture : public Core::Destructable
    {
    public:
        Aperture() = default;
        Aperture(std::uint32_t cell, Vector2f center, float a, float b, float c, float d)
            : Cell(cell), Center(center), DimA(a), DimB(b), DimC(c), DimD(d)
        {
        }
        ~Aperture() override;

        // An "Aperture" element: null without touching the context for another name, null when the context has
        // failed.
        static Aperture* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element);
        // The "Aperture" element under parent; null (no element left, the context failed) when writing fails.
        Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;

        // Half width and half height of the shape for the aperture type (0 by 0 for a type without shape).
        Vector2f GetHalfSize(std::int32_t apertureType) const;
        // What the aperture covers around the exit point: 2 (|x offset| + half width) by 2 (|y offset| + half
        // height); 0 by 0 for a type without shape.
        Vector2f GetExtent(std::int32_t apertureType) const;
        // The shape's area (a ring sector sweeps at most 360 degrees; a line counts as 1 high).
        float GetArea(std::int32_t apertureType) const;
        // Index of the driving cell from 0: cells 0 and 1 are both index 0.
        std::uint32_t GetCellIndex() const { return Cell > 1 ? Cell - 1 : 0; }

        // 1-based; 0 counts as cell 1.
        std::uint32_t Cell = 0;
        Vector2f Center;
        float DimA = 0.0f;
        float DimB = 0.0f;
        float DimC = 0.0f;
        float DimD = 0.0f;
    };
    using Apertures = Core::Types::Collections::PtrList<Aperture>;

    // Aperture list and auxiliary colours are copied; the optics list starts empty and ActiveOptics at -1.
    LightingFixtureLightSource(Document* document, std::int32_t apertureType, const Apertures& apertures,
                               std::int32_t kind, std::int32_t hostPartIndex, std::int32_t location,
                               const Vector3f& customLocationCenter, const Vector3f& customLocationDirection,
                               const Vector3f& customLocationNormal, std::int32_t videoResolutionWidth,
                               std::int32_t videoResolutionHeight, const XyyColor& whiteColor,
                               const XyyColor& redColor, const XyyColor& greenColor, const XyyColor& blueColor,
                               const Colors& auxiliaryColors, std::int32_t rgbModeModel,
                               std::int32_t lampTechnology);
    ~LightingFixtureLightSource() override;

    // The light source of an older fixture that described its emitter by a white and further colours only: every
    // other field at its default (front point, 1920 x 1200, the default primaries, RgbModeModel 0). Null when
    // memory runs out.
    static LightingFixtureLightSource* CreateConverted(Document* document, std::int32_t apertureType,
                                                       const Apertures& apertures, std::int32_t kind,
                                                       std::int32_t hostPartIndex, const XyyColor& whiteColor,
                                                       const Colors& auxiliaryColors, std::int32_t lampTechnology);

    // The apertures of an older fixture's emitter grid of columns x rows cells, appended to list: the grid spans
    // the aperture width along the longer side of the housing's front (width by height) and in proportion
    // along the other, a single circle of any other shape type spans the aperture width both ways; a circular
    // grid of several cells and a video grid get square cells of the smaller side. Cell i + 1 sits at the centre
    // of its place in the grid, row by row. False when memory runs out.
    static bool BuildApertureGrid(std::int32_t apertureType, bool video, std::int32_t columns, std::int32_t rows,
                                  float bodyWidth, float bodyHeight, float apertureWidth, Apertures& list);

    // A "LightSource" element: null without touching the context for another name; null with the context failed
    // when a key does not fit its field or an aperture or optics cannot be read. The host part index and the
    // auxiliary colours take the caller's defaults when the element has none.
    static LightingFixtureLightSource* ReadTree(Core::IO::StreamingContext& context,
                                                const Core::IO::BlockTree* element, Document* document,
                                                std::int32_t defaultHostPartIndex, const Colors& defaultAuxiliaryColors);
    // The record of the context's file version; null with the context failed when it cannot be read whole. The
    // auxiliary colours take the caller's defaults for versions that carry none and for a byte count of 0.
    static LightingFixtureLightSource* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                                  Document* document, const Colors& defaultAuxiliaryColors);
    // The "LightSource" element under parent; null (no element left, the context failed) when writing fails.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // The record of the context's file version; false (the context failed) when the writer or an optics failed.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // A detached copy in the target document with every field and aperture, each optics cloned, and the active
    // index of this one (0 when this one has -1 but optics). Null when memory runs out.
    LightingFixtureLightSource* Clone(Document* target) const;

    // The optics at ActiveOptics when that names one of the list, else null.
    LightingFixtureOptics* GetActiveOptics() const;
    // Marks each optics whether its name tells it apart: the list holds two or more and no other of them has an
    // equal name (optics without a name clash with none).
    void MarkDistinctOpticsNames();

    // The colour temperature of WhiteColor in kelvin, as the block tree and older streams store it: the
    // WhiteTemperature it was read from while it is still that Planckian white, else its correlated temperature,
    // 6500 for a white without one (y of 0, no light, beyond the isotemperature lines).
    float GetWhiteColorTemperature() const;

    // What the kind of emitter makes of the beam: its beam kind (0 -> 0, 1 -> 1, 2 -> 2, 3 -> 4, 4 -> 3, any
    // other -> 1); whether each aperture is driven by its own cell (2, 3, 4); whether it shows the fixture's media
    // stream (2, 4); whether its optics are described by throw ratio (2); whether it may light the scene (all but
    // 4, whatever the fixture asks).
    static std::int32_t GetBeamKind(std::int32_t kind);
    static bool HasPerCellApertures(std::int32_t kind) { return kind >= 2 && kind <= 4; }
    static bool ShowsMediaStream(std::int32_t kind) { return kind == 2 || kind == 4; }
    static bool UsesThrowRatio(std::int32_t kind) { return kind == 2; }
    static bool CanThrowLight(std::int32_t kind) { return kind != 4; }

    // Where the beam leaves, in the frame the host part's housing is built in: the exit point, the beam direction
    // and the up vector of the exit plane.
    struct ExitPlacement
    {
        Vector3f Origin;
        Vector3f Direction;
        Vector3f Up;
    };
    // Front point: 0.002 in front of the housing's front point, along -y; rear point: 0.002 behind its rear
    // point, along +y (both with up (0, 0, -1)); custom: 0.002 along the custom direction from the custom centre,
    // with the custom normal as up. False, and the placement untouched, for any other location, and for a front
    // or rear point without a housing.
    bool GetExitPlacement(const LightingFixtureBody* hostBody, ExitPlacement& placement) const;
    // The size of the emitter a box housing (shapes 320 to 322) gives the beam: the aperture width across, and
    // that width scaled by the housing's height to width upright (0 for a housing without width); 0 by 0 by 0 for
    // other housings and for none.
    static Vector3f GetEmitterSize(const LightingFixtureBody* hostBody);

    // Width / height of the video resolution; 1 when the height is 0.
    float GetAspectRatio() const;
    // The highest cell number an aperture carries (0 and 1 count as 1; 0 without apertures).
    std::uint32_t GetHighestCell() const;

    // Defaults of new and converted light sources: the sRGB primaries with their luminance weights, and the white
    // of a Planckian radiator at 6500 K with Y = 1.
    static constexpr XyyColor DefaultRedColor{0.64007455f, 0.3299705f, 0.2126f};
    static constexpr XyyColor DefaultGreenColor{0.29999998f, 0.59999996f, 0.7152f};
    static constexpr XyyColor DefaultBlueColor{0.15001662f, 0.06000665f, 0.0722f};
    static constexpr float DefaultColorTemperature = 6500.0f;
    static XyyColor DefaultWhiteColor();
    // The Planckian white at a temperature, Y = 1.
    static XyyColor PlanckianWhite(float kelvin);

    std::int32_t ApertureType = 0;
    std::int32_t Kind = 0;
    std::int32_t HostPartIndex = 0;
    std::int32_t Location = FrontPoint;
    Vector3f CustomLocationCenter;
    Vector3f CustomLocationDirection{0.0f, -1.0f, 0.0f};
    Vector3f CustomLocationNormal{0.0f, 0.0f, 1.0f};
    std::int32_t VideoResolutionWidth = 1920;
    std::int32_t VideoResolutionHeight = 1200;
    XyyColor WhiteColor;
    // The colour temperature WhiteColor was made from when a file stored the white as one (0 when not); while
    // WhiteColor is still that Planckian white, it is the temperature written back.
    float WhiteTemperature = 0.0f;
    XyyColor RedColor = DefaultRedColor;
    XyyColor GreenColor = DefaultGreenColor;
    XyyColor BlueColor = DefaultBlueColor;
    Colors AuxiliaryColors;
    // 1 selects the fixed colour gamut of the mechanics, 0 the primaries above.
    std::int32_t RgbModeModel = 0;
    // 1: a thermal lamp.
    std::int32_t LampTechnology = 0;
    DocumentNodeList<LightingFixtureOptics> Optics{this, OpticsId};
    // Index into Optics; -1 none.
    DocumentProperty<std::int32_t> ActiveOptics{this, ActiveOpticsId, -1};
    // Fixed when the light source is made: the beams copy them once, and the fixture's update keeps the cells
    // they light (BeamContentRevision).
    Apertures ApertureList;

private:
    // Copies the apertures; false when memory ran out.
    bool CopyApertures(const Apertures& from);
    // After the optics were read: names marked, the active index read (-1 with optics becomes 0).
    void FinishOptics(std::int32_t activeOptics);
};

} // namespace Model::Base
