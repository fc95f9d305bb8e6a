#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Library/FieldProfile.h"

#include <cstdint>

namespace Core::Imaging
{
class Image;
} // namespace Core::Imaging

namespace Model::Base
{

class Filter;
class Gobo;

// The live values of one light beam at this instant: where it points, how wide it is, the colour of each cell, and
// what the slot frames, wheels, iris, frost and shutters put into it. It is what the fixture model hands the
// renderer. Each beam embeds one; the fixture's real-time update keeps a working copy per beam, fills it on the
// mechanical processing thread and publishes it into the beam under the beam's lock, and the renderer copies it
// out under the same lock once a frame.
//
// Per beam are Transformation, both field profiles, IntensityScale and the cell colours. The fields from Zoom to
// ShutterRotation describe the whole fixture and are kept only in the block of the fixture's first beam; the
// other beams' blocks keep their defaults there.
//
// A plain value with no lock of its own. Copies are cheap: a block is copied in and out of every beam on every
// mechanical tick and once a frame, so assignment copies only the CellColorCount colours in use, and it shares
// images by counting (a reference that already names the same image is left alone, so a steady copy touches no
// count).
class LightBeamRealTimeParameters : public Core::Destructable
{
public:
    using FieldProfile = Model::Base::FieldProfile;

    static constexpr std::uint32_t MaxCells = 512;
    static constexpr std::uint32_t SlotFrameCount = 10;
    // The fixture's own wheels (0 to 9), then those of the accessory mounted in front of it (10 to 19).
    static constexpr std::uint32_t WheelCount = 20;
    static constexpr std::uint32_t OwnWheelCount = 10;
    static constexpr std::uint32_t ShutterCount = 4;
    static constexpr std::uint32_t ImageShapingCount = 6;

    // One item that a slot frame or a wheel slot puts into the beam. The fields that do not belong to the kind
    // carry no meaning.
    struct SlotContent
    {
        enum Kinds : std::int32_t
        {
            Empty = 0,
            ColorFilter = 1,
            GoboContent = 2,
        };

        // The item of a frame of a frame list, given the frame's filter and gobo (either may be null): a gobo
        // content when the frame holds a gobo (a gobo wins over a filter), else a filter content with the
        // filter's colour under the lamp the beams work with (Filter::LampTemperature, 6003 K) and its frosts,
        // else empty.
        static SlotContent OfFrame(const Filter* filter, const Gobo* gobo);

        SlotContent() = default;
        SlotContent(const SlotContent& other) = default;
        // Copies every field; the image's count moves only when the image differs.
        SlotContent& operator=(const SlotContent& other)
        {
            // All loads first: the stores may then go in wide runs (fifty contents go with every block copy).
            const std::int32_t kind = other.Kind;
            const std::int32_t goboType = other.GoboType;
            const Core::Types::AcesCgColor color = other.Color;
            const float horizontalFrost = other.HorizontalFrost;
            const float verticalFrost = other.VerticalFrost;
            Kind = kind;
            GoboType = goboType;
            Color = color;
            HorizontalFrost = horizontalFrost;
            VerticalFrost = verticalFrost;
            if (GoboImage.Get() != other.GoboImage.Get())
                GoboImage = other.GoboImage;
            return *this;
        }

        // Whether a gobo of this content puts an effect into the beam that needs a beam image of its own: a gobo
        // of a type above 1 (the prisms).
        bool IsEffectGobo() const { return Kind == GoboContent && GoboType > 1; }

        // Contents differ when their kinds differ; gobos when exactly one has an image, or the images' identities
        // or revision counts differ (the gobo type is not compared); filters when any of the five numbers differs,
        // compared as floats, so a NaN always differs. Contents of any other kind, empty ones among them, are
        // equal.
        friend bool operator!=(const SlotContent& a, const SlotContent& b);
        friend bool operator==(const SlotContent& a, const SlotContent& b) { return !(a != b); }

        std::int32_t Kind = Empty;
        // Gobo only: the gobo's Type (0 an image, 1 an effect wheel, 12 to 23 prisms).
        std::int32_t GoboType = 0;
        // Filter only: the filter's colour under the beams' lamp, and its frosts.
        Core::Types::AcesCgColor Color;
        float HorizontalFrost = 0.0f;
        float VerticalFrost = 0.0f;
        // Gobo only: the gobo's picture, counted, so that a copy of a block keeps it alive after the gobo is gone
        // (an undo, or a frame list kept in step with its copies, may delete the gobo while the renderer still
        // holds a copy). Last, so that the numbers before it are copied in one run.
        Core::Types::Ref<Core::Imaging::Image> GoboImage;
    };

    LightBeamRealTimeParameters();
    ~LightBeamRealTimeParameters() override;
    // A block with the defaults, then the source assigned (so the colours past its count stay white).
    LightBeamRealTimeParameters(const LightBeamRealTimeParameters& other);
    // Copies every field, but of CellColors only the first CellColorCount entries of the source (at most the
    // table): the destination's later entries stay as they were, and its count becomes the source's, cut to the
    // table.
    LightBeamRealTimeParameters& operator=(const LightBeamRealTimeParameters& other);

    // The colour of an aperture's cell: entry max(cell, 1) - 1, so cells 0 and 1 both read entry 0. A cell above
    // the table (cell numbers run to 65535, the table holds 512) reads as black.
    Core::Types::AcesCgColor GetCellColor(std::uint32_t cell) const;
    // Whether a slot frame holds an effect gobo (SlotContent::IsEffectGobo), or for some wheel the item that
    // dominates it does: the current one while WheelBlend is below 0.5, the next one from 0.5 on.
    bool HasEffectGobo() const;

    Core::Types::Composite::Matrix4f Transformation;
    FieldProfile MinFieldProfile;
    FieldProfile MaxFieldProfile;
    float IntensityScale = 1.0f;
    // Entry i belongs to cell i + 1; only the first CellColorCount are valid (the highest cell number the beam's
    // apertures carry).
    Core::Types::AcesCgColor CellColors[MaxCells];
    std::uint32_t CellColorCount = 0;

    // 0 selects MaxFieldProfile, 1 MinFieldProfile; values between interpolate.
    float Zoom = 0.0f;
    float Iris = 0.0f;
    // 1 whenever the fixture does not simulate focus.
    float Focus = 1.0f;
    float Frost = 0.0f;
    SlotContent SlotFrames[SlotFrameCount];
    // Degrees.
    float SlotFramesAngle = 0.0f;
    // Rotation of the photometric image about the beam axis, degrees.
    float BeamRotation = 0.0f;
    // Horizontal and vertical offset, horizontal and vertical scale, horizontal and vertical keystone.
    float ImageShaping[ImageShapingCount] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    SlotContent WheelCurrent[WheelCount];
    SlotContent WheelNext[WheelCount];
    // The fraction of the way from the current to the next slot.
    float WheelBlend[WheelCount] = {};
    // Degrees.
    float WheelRotation[WheelCount] = {};
    // Travel of an effect gobo across the beam.
    float WheelEffectOffset[WheelCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                           1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // Degrees.
    float WheelEffectAngle[WheelCount] = {};
    float ShutterDepths[ShutterCount] = {};
    float ShutterAngles[ShutterCount] = {};
    // Degrees.
    float ShutterRotation = 0.0f;
};

} // namespace Model::Base
