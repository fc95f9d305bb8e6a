/*
 * Turns the filter or gobo of a frame into a content that stands on its own, and copies, compares
 * and queries the blocks that hold such contents. Assignment carries a whole block across: number
 * arrays go as raw memory, profiles and contents field by field because they hold counted images.
 * The copy constructor relies on the assignment, so a field added to the block must be listed
 * there or copies keep its default.
 */
#include "Model/Base/Fixtures/LightBeamRealTimeParameters.h"

#include "Core/Imaging/Image.h"
#include "Model/Base/Library/Filter.h"
#include "Model/Base/Library/Gobo.h"
#include "Model/Base/Library/ImageStoredImage.h"

#include <algorithm>
#include <cstring>

namespace Model::Base
{

namespace
{

// Takes the source's object only when it is another one: a steady copy moves no count.
template <typename T> void Share(Core::Types::Ref<T>& target, const Core::Types::Ref<T>& source)
{
    if (target.Get() != source.Get())
        target = source;
}

// Lists the fields one by one so that both images go through Share. A field added to FieldProfile
// keeps the target's old value until it is listed here too.
void CopyProfile(FieldProfile& target, const FieldProfile& source)
{
    target.Angle = source.Angle;
    target.Lumen = source.Lumen;
    target.EdgeLevel = source.EdgeLevel;
    Share(target.Image, source.Image);
    target.OuterAngle = source.OuterAngle;
    target.OuterEdgeLevel = source.OuterEdgeLevel;
    Share(target.OuterImage, source.OuterImage);
}

template <std::size_t N>
void CopyContents(LightBeamRealTimeParameters::SlotContent (&target)[N],
                  const LightBeamRealTimeParameters::SlotContent (&source)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        target[i] = source[i];
}

template <typename T, std::size_t N> void CopyValues(T (&target)[N], const T (&source)[N])
{
    // The target is a reference to an array, so sizeof covers all N elements and not just a
    // pointer. T must be trivially copyable, which rules out SlotContent.
    std::memcpy(target, source, sizeof(target));
}

} // namespace

LightBeamRealTimeParameters::SlotContent LightBeamRealTimeParameters::SlotContent::OfFrame(const Filter* filter,
                                                                                           const Gobo* gobo)
{
    SlotContent content;
    if (gobo)
    {
        content.Kind = GoboContent;
        content.GoboType = gobo->Type.Get();
        // A gobo without a stored image still gives a gobo content: its type is kept for
        // IsEffectGobo and GoboImage stays null.
        if (const ImageStoredImage* stored = gobo->Image.Get().Get())
            content.GoboImage = stored->GetImage();
    }
    else if (filter)
    {
        content.Kind = ColorFilter;
        content.Color = filter->GetAcesColor(Filter::LampTemperature);
        content.HorizontalFrost = filter->HorizontalFrost.Get();
        content.VerticalFrost = filter->VerticalFrost.Get();
    }
    return content;
}

bool operator!=(const LightBeamRealTimeParameters::SlotContent& a, const LightBeamRealTimeParameters::SlotContent& b)
{
    using SlotContent = LightBeamRealTimeParameters::SlotContent;
    if (a.Kind != b.Kind)
        return true;
    switch (a.Kind)
    {
    case SlotContent::GoboContent: {
        const Core::Imaging::Image* first = a.GoboImage.Get();
        const Core::Imaging::Image* second = b.GoboImage.Get();
        // Two missing images are equal, one missing image is a difference; after this test both
        // pointers can be followed.
        if (!first || !second)
            return first != second;
        return !(first->GetIdentity() == second->GetIdentity()) || first->GetRevision() != second->GetRevision();
    }
    case SlotContent::ColorFilter:
        // Written as a negated equality, so that a NaN anywhere makes the contents differ.
        return !(a.Color.red == b.Color.red && a.Color.green == b.Color.green && a.Color.blue == b.Color.blue &&
                 a.HorizontalFrost == b.HorizontalFrost && a.VerticalFrost == b.VerticalFrost);
    default:
        return false;
    }
}

LightBeamRealTimeParameters::LightBeamRealTimeParameters()
{
    std::fill(std::begin(CellColors), std::end(CellColors), Core::Types::AcesCgColor{1.0f, 1.0f, 1.0f});
}

LightBeamRealTimeParameters::~LightBeamRealTimeParameters() = default;

LightBeamRealTimeParameters::LightBeamRealTimeParameters(const LightBeamRealTimeParameters& other)
    : LightBeamRealTimeParameters()
{
    *this = other;
}

LightBeamRealTimeParameters& LightBeamRealTimeParameters::operator=(const LightBeamRealTimeParameters& other)
{
    if (this == &other)
        return *this;
    Transformation = other.Transformation;
    CopyProfile(MinFieldProfile, other.MinFieldProfile);
    CopyProfile(MaxFieldProfile, other.MaxFieldProfile);
    IntensityScale = other.IntensityScale;
    // A source count of 600 copies 512 colours and is stored as 512. A count of 3 assigned over a
    // block with 8 leaves the old colours in entries 3 to 7, and GetCellColor checks the cell
    // against the table only, not against the count.
    const std::uint32_t count = std::min(other.CellColorCount, MaxCells);
    for (std::uint32_t i = 0; i < count; ++i)
        CellColors[i] = other.CellColors[i];
    CellColorCount = count;

    Zoom = other.Zoom;
    Iris = other.Iris;
    Focus = other.Focus;
    Frost = other.Frost;
    CopyContents(SlotFrames, other.SlotFrames);
    SlotFramesAngle = other.SlotFramesAngle;
    BeamRotation = other.BeamRotation;
    CopyValues(ImageShaping, other.ImageShaping);
    CopyContents(WheelCurrent, other.WheelCurrent);
    CopyContents(WheelNext, other.WheelNext);
    CopyValues(WheelBlend, other.WheelBlend);
    CopyValues(WheelRotation, other.WheelRotation);
    CopyValues(WheelEffectOffset, other.WheelEffectOffset);
    CopyValues(WheelEffectAngle, other.WheelEffectAngle);
    CopyValues(ShutterDepths, other.ShutterDepths);
    CopyValues(ShutterAngles, other.ShutterAngles);
    ShutterRotation = other.ShutterRotation;
    return *this;
}

Core::Types::AcesCgColor LightBeamRealTimeParameters::GetCellColor(std::uint32_t cell) const
{
    if (cell > MaxCells)
        return {};
    // Cell 512 reads the last entry, 511. Raising 0 to 1 before the subtraction keeps the unsigned
    // index from wrapping round.
    return CellColors[std::max<std::uint32_t>(cell, 1) - 1];
}

bool LightBeamRealTimeParameters::HasEffectGobo() const
{
    for (const SlotContent& content : SlotFrames)
    {
        if (content.IsEffectGobo())
            return true;
    }
    for (std::uint32_t i = 0; i < WheelCount; ++i)
    {
        // Just one of the two items counts: at a blend of 0.49 the current one, at 0.5 the next. A
        // NaN fails the comparison and so picks the next.
        const SlotContent& dominant = WheelBlend[i] < 0.5f ? WheelCurrent[i] : WheelNext[i];
        if (dominant.IsEffectGobo())
            return true;
    }
    return false;
}

} // namespace Model::Base
