#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Fixtures/LightBeamRealTimeParameters.h"
#include "Platform/System/CriticalSection.h"

#include <cstdint>

namespace Communication::Base
{
class LaserImage;
} // namespace Communication::Base

namespace Model::Base
{

class LightingFixtureLightSource;

// The renderable beam of one light source of a lighting fixture. It holds an immutable description of the beam's
// shape (its aperture type, its apertures and what follows from them, fixed at construction) and a live State
// (placement, flags, the current video and laser frames and the beam's live parameter block) guarded by the
// beam's own lock.
//
// The fixture builds one beam per light source and keeps the placement current; its real-time update publishes
// the live values into the State. The renderer holds a pointer to each beam, reads the description directly, as
// it never changes, and copies the whole State under the lock once a frame.
//
// The lock is innermost (Platform::System::InnermostCriticalSection): its holder only copies whole records inside
// it and takes no other lock there; debug builds abort when one is taken. Releasing a reference inside it may
// free an image, which takes no lock either.
class LightBeam : public Core::Destructable
{
public:
    using Vector2f = Core::Types::Composite::Vector2f;
    using Vector3f = Core::Types::Composite::Vector3f;
    using Lock = Platform::System::InnermostCriticalSection;
    using ScopedLock = Platform::System::ScopedInnermostCriticalSection;

    // Beam kinds: what the light source's emitter makes of the beam.
    enum Kinds : std::int32_t
    {
        NoBeam = 0,
        LightKind = 1,
        // Carries a video frame.
        VideoKind = 2,
        // Carries a video frame; never throws light.
        VideoPanelKind = 3,
        // Carries a laser frame.
        LaserKind = 4,
    };

    // One aperture (cell opening) of the beam, a copy of a light source's aperture. Below x and y are the centre
    // offset, w DimA and h DimB.
    struct ApertureConfiguration
    {
        // Centre offset in the beam's emitting plane.
        Vector2f Center;
        // Width, diameter, or inner diameter of a ring.
        float DimA = 0.0f;
        // Height, or outer diameter of a ring.
        float DimB = 0.0f;
        // Start and end angle in degrees of a ring sector; otherwise data for the renderer.
        float DimC = 0.0f;
        float DimD = 0.0f;
        // 1-based cell number; 0 is treated as 1.
        std::uint16_t Cell = 0;

        // By the class of the aperture type: round (0, 2, 3, 4, 7, 11) 2 (|x| + w/2) by 2 (|y| + w/2); rectangular
        // (1, 5, 6, 8, 12) 2 (|x| + w/2) by 2 (|y| + h/2); ring sector (9, 10) 2 (|x| + h/2) by 2 (|y| + h/2); line
        // (21) 2 (|x| + w/2) by 2 (|y| + 0.5); 0 by 0 for any other type.
        Vector2f GetExtent(std::int32_t type) const;
        // pi (w/2)^2, w h, (min(DimD - DimC, 360) / 360) pi ((h/2)^2 - (w/2)^2), w, or 0, by the same classes.
        float GetArea(std::int32_t type) const;
    };
    using Apertures = Core::Types::Collections::ValBuffer<ApertureConfiguration>;

    // The live part of a beam, read and written only under the beam's lock.
    struct State
    {
        explicit State(bool throwsLight) : ThrowsLight(throwsLight) {}
        State(const State& other) = default;
        // Copies both flags, the three vectors, both frames (counted) with their revisions and the parameters
        // (LightBeamRealTimeParameters::operator=, so only the used cell colours).
        State& operator=(const State& other);

        // LightBeamRealTimeParameters::HasEffectGobo of the parameters.
        bool HasEffectGobo() const { return RealTimeParameters.HasEffectGobo(); }

        // The cone is drawn with the OuterAngle of the field profiles rather than their Angle (the fixture's
        // UseFieldAngle).
        bool UseFieldAngle = true;
        // The beam lights the scene (takes part in lighting and shadows).
        bool ThrowsLight;
        // Start point, axis and the up vector of the beam's image, in the space Transformation maps from.
        Vector3f Location;
        Vector3f Direction{0.0f, -1.0f, 0.0f};
        Vector3f Normal{0.0f, 0.0f, -1.0f};
        // The video frame a video beam projects, and its revision count when it was set (0 without a frame).
        Core::Types::Ref<Core::Imaging::Image> VideoFrame;
        std::uint32_t VideoFrameRevision = 0;
        // The laser frame a laser beam draws, and its revision count (the image's version) when it was set.
        Core::Types::Ref<Communication::Base::LaserImage> LaserFrame;
        std::uint32_t LaserFrameRevision = 0;
        LightBeamRealTimeParameters RealTimeParameters;
    };

    // Copies count apertures (none when apertures is null) and works out the facts of the shape description; the
    // State takes its defaults, with ThrowsLight as given. kind is the beam kind (LightingFixtureLightSource::
    // GetBeamKind of the light source's kind).
    LightBeam(std::int32_t type, const ApertureConfiguration* apertures, std::uint32_t count,
              const Vector3f& emitterSize, std::int32_t kind, float aspectRatio, bool throwsLight);
    ~LightBeam() override;
    LightBeam(const LightBeam&) = delete;
    LightBeam& operator=(const LightBeam&) = delete;

    // The beam of a light source: its aperture type; its apertures in order, leaving out those whose extent is
    // zero in either axis (cells above 65535 are cut to 65535); the beam kind of its Kind; the width over the
    // height of its video resolution, both taken as unsigned, 1 for a height of 0. Null when memory runs out.
    static LightBeam* Create(const LightingFixtureLightSource& source, const Vector3f& emitterSize, bool throwsLight);

    // Whether the colour of some aperture's cell in the block (LightBeamRealTimeParameters::GetCellColor: cells
    // above the table are black) has a component that is not 0; false without apertures. The renderer skips dark
    // beams with it.
    static bool AnyApertureLit(const Apertures& apertures, const LightBeamRealTimeParameters& parameters);

    std::int32_t GetType() const { return type; }
    const Apertures& GetApertures() const { return apertures; }
    const Vector3f& GetEmitterSize() const { return emitterSize; }
    float GetTotalArea() const { return totalArea; }
    // The apertures' overall extent is within 15 % of square.
    bool IsNearlySquare() const { return nearlySquare; }
    // A round aperture type whose apertures all lie inside the beam's circle (widened by 1.5 %).
    bool IsRound() const { return round; }
    float GetMaxExtent() const { return maxExtent; }
    // The apertures carry more than one distinct cell number.
    bool IsMultiCell() const { return multiCell; }
    std::int32_t GetKind() const { return kind; }
    float GetAspectRatio() const { return aspectRatio; }

    // The owner enters the lock around every read or write of the State.
    Lock& GetLock() const { return lock; }
    State& GetState() { return state; }
    const State& GetState() const { return state; }

    // Each of these takes the lock around one whole copy.
    // Stores both frames (either may be null) with their current revision counts (0 for a null frame): a reader
    // that sees the same frame with a new revision knows that its content changed.
    void SetImageSources(const Core::Types::Ref<Core::Imaging::Image>& videoFrame,
                         const Core::Types::Ref<Communication::Base::LaserImage>& laserFrame);
    // A copy of the whole State (the renderer's once a frame).
    void CopyState(State& target) const;
    // The parameter block in and out (the real-time update's working copy, once each a tick).
    void CopyParameters(LightBeamRealTimeParameters& target) const;
    void PublishParameters(const LightBeamRealTimeParameters& parameters);

private:
    const std::int32_t type;
    Apertures apertures;
    const Vector3f emitterSize;
    float totalArea = 0.0f;
    bool nearlySquare = false;
    bool round = false;
    float maxExtent = 0.0f;
    bool multiCell = false;
    const std::int32_t kind;
    const float aspectRatio;
    mutable Lock lock;
    State state;
};

} // namespace Model::Base
