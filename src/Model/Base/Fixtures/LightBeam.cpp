/*
 * Holds the apertures of a light beam with figures derived from them at construction, and beside
 * them a state that changes while the beam is in use. Create turns a light source's aperture list
 * into a beam, leaving out apertures without extent. The state holds image frames, their revisions
 * and the real-time parameters; it is replaced piecewise by the setters and handed out as copies,
 * each under the same lock, so readers work on their own snapshot.
 */
#include "Model/Base/Fixtures/LightBeam.h"

#include "Communication/Base/LaserImage.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Geometry/ApertureShape.h"
#include "Model/Base/Fixtures/LightingFixtureLightSource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace Model::Base
{

LightBeam::Vector2f LightBeam::ApertureConfiguration::GetExtent(std::int32_t type) const
{
    return ApertureShape::Extent(type, Center, DimA, DimB);
}

float LightBeam::ApertureConfiguration::GetArea(std::int32_t type) const
{
    return ApertureShape::Area(type, DimA, DimB, DimC, DimD);
}

LightBeam::State& LightBeam::State::operator=(const State& other)
{
    if (this == &other)
        return *this;
    UseFieldAngle = other.UseFieldAngle;
    ThrowsLight = other.ThrowsLight;
    Location = other.Location;
    Direction = other.Direction;
    Normal = other.Normal;
    // An unchanged frame is not reassigned, which spares touching its reference. The revision is
    // copied regardless, because the same frame object can carry new content.
    if (VideoFrame.Get() != other.VideoFrame.Get())
        VideoFrame = other.VideoFrame;
    VideoFrameRevision = other.VideoFrameRevision;
    if (LaserFrame.Get() != other.LaserFrame.Get())
        LaserFrame = other.LaserFrame;
    LaserFrameRevision = other.LaserFrameRevision;
    RealTimeParameters = other.RealTimeParameters;
    return *this;
}

LightBeam::LightBeam(std::int32_t type, const ApertureConfiguration* given, std::uint32_t count,
                     const Vector3f& emitterSize, std::int32_t kind, float aspectRatio, bool throwsLight)
    : type(type), emitterSize(emitterSize), kind(kind), aspectRatio(aspectRatio), state(throwsLight)
{
    if (given && count)
        apertures.Assign(given, count);

    float x = 0.0f;
    float y = 0.0f;
    for (const ApertureConfiguration& aperture : apertures)
    {
        totalArea += aperture.GetArea(type);
        const Vector2f extent = aperture.GetExtent(type);
        x = std::max(x, extent.x);
        y = std::max(y, extent.y);
    }
    // The zero test guards the division. The quotient may be off by less than 0.15: 1.1 by 1.0
    // gives 0.1 and counts as nearly square, 1.2 by 1.0 gives 0.2 and does not.
    nearlySquare = y != 0.0f && std::abs(1.0f - x / y) < 0.15f;
    maxExtent = std::max(x, y);

    if (ApertureShape::FamilyOf(type) == ApertureShape::Family::Circle)
    {
        // The apertures count as round when each lies within a circle of half the largest extent
        // plus 1.5 percent. With an extent of 2 the radius is 1.015: a circle of diameter 1
        // centred at (0.5, 0) reaches 1.0 and fits, one centred at (0.5, 0.5) reaches about 1.207
        // and does not.
        const float radius = maxExtent * 0.5f * 1.015f;
        round = std::all_of(apertures.begin(), apertures.end(), [radius](const ApertureConfiguration& aperture) {
            return std::sqrt(aperture.Center.x * aperture.Center.x + aperture.Center.y * aperture.Center.y) +
                       aperture.DimA * 0.5f <=
                   radius;
        });
    }

    if (!apertures.IsEmpty())
    {
        const std::uint16_t first = apertures[0].Cell;
        // Comparing with the first cell is enough: if two apertures differ, at least one of them
        // differs from the first.
        multiCell = std::any_of(apertures.begin(), apertures.end(),
                                [first](const ApertureConfiguration& aperture) { return aperture.Cell != first; });
    }
}

LightBeam::~LightBeam() = default;

// Returns null when memory runs out, otherwise a beam the caller owns. A source whose apertures
// are all left out still gives a beam, with an empty list.
LightBeam* LightBeam::Create(const LightingFixtureLightSource& source, const Vector3f& emitterSize, bool throwsLight)
{
    Apertures kept;
    if (!kept.Reserve(source.ApertureList.Count()))
        return nullptr;
    for (const LightingFixtureLightSource::Aperture* aperture : source.ApertureList)
    {
        const Vector2f extent = aperture->GetExtent(source.ApertureType);
        if (extent.x == 0.0f || extent.y == 0.0f)
            continue;
        ApertureConfiguration configuration;
        configuration.Center = aperture->Center;
        configuration.DimA = aperture->DimA;
        configuration.DimB = aperture->DimB;
        configuration.DimC = aperture->DimC;
        configuration.DimD = aperture->DimD;
        // Clamped before narrowing: cell 70000 becomes 65535, where a plain cast would wrap it to
        // 4464 and point at another cell.
        configuration.Cell = static_cast<std::uint16_t>(
            std::min<std::uint32_t>(aperture->Cell, std::numeric_limits<std::uint16_t>::max()));
        kept.Add(configuration);
    }

    const auto width = static_cast<std::uint32_t>(source.VideoResolutionWidth);
    const auto height = static_cast<std::uint32_t>(source.VideoResolutionHeight);
    // Width over height, so 1920 by 1080 gives about 1.78; a height of zero falls back to 1.
    const float aspectRatio = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;

    std::unique_ptr<LightBeam> beam(
        new (std::nothrow) LightBeam(source.ApertureType, kept.Data(), kept.Count(), emitterSize,
                                     LightingFixtureLightSource::GetBeamKind(source.Kind), aspectRatio, throwsLight));
    // The constructor cannot report a failed copy of the apertures, so a differing count is taken
    // as that failure.
    if (!beam || beam->apertures.Count() != kept.Count())
        return nullptr;
    return beam.release();
}

// Looks up the colour of each aperture's cell and stops at the first with a component other than
// exactly zero. An empty list is not lit.
bool LightBeam::AnyApertureLit(const Apertures& apertures, const LightBeamRealTimeParameters& parameters)
{
    return std::any_of(apertures.begin(), apertures.end(), [&parameters](const ApertureConfiguration& aperture) {
        const Core::Types::AcesCgColor color = parameters.GetCellColor(aperture.Cell);
        return color.red != 0.0f || color.green != 0.0f || color.blue != 0.0f;
    });
}

void LightBeam::SetImageSources(const Core::Types::Ref<Core::Imaging::Image>& videoFrame,
                                const Core::Types::Ref<Communication::Base::LaserImage>& laserFrame)
{
    // Revisions are read before the lock: they are atomics of the frames, and reading them takes nothing.
    const std::uint32_t videoRevision = videoFrame ? videoFrame->GetRevision() : 0;
    const std::uint32_t laserRevision = laserFrame ? laserFrame->GetVersion() : 0;
    Core::Types::Ref<Core::Imaging::Image> oldVideo;
    Core::Types::Ref<Communication::Base::LaserImage> oldLaser;
    {
        ScopedLock guard(lock);
        // The old frames leave the lock in the locals, so that the last release of one happens outside it.
        if (state.VideoFrame.Get() != videoFrame.Get())
        {
            oldVideo = std::move(state.VideoFrame);
            state.VideoFrame = videoFrame;
        }
        // Updated even when the frame is the same object, so that new content in it shows as a new
        // revision. Without a frame the revision is 0.
        state.VideoFrameRevision = videoRevision;
        if (state.LaserFrame.Get() != laserFrame.Get())
        {
            oldLaser = std::move(state.LaserFrame);
            state.LaserFrame = laserFrame;
        }
        state.LaserFrameRevision = laserRevision;
    }
}

// The lock covers the beam's state, not the target, which the caller must keep to itself during
// the copy.
void LightBeam::CopyState(State& target) const
{
    ScopedLock guard(lock);
    target = state;
}

void LightBeam::CopyParameters(LightBeamRealTimeParameters& target) const
{
    ScopedLock guard(lock);
    target = state.RealTimeParameters;
}

// Replaces the parameters as a whole under the lock, so CopyParameters and CopyState cannot see a
// half-written set. Frames and revisions stay as they are.
void LightBeam::PublishParameters(const LightBeamRealTimeParameters& parameters)
{
    ScopedLock guard(lock);
    state.RealTimeParameters = parameters;
}

} // namespace Model::Base
