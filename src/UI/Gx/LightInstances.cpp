/*
 * Keeps each light's own copy of the live state current and works out which derived products a
 * change makes stale. A beam copies the new state into its spare buffer, turns the difference from
 * the previous copy into LightChange bits and clears the matching validity flags; the rebuilding
 * is left to the update. Two small results, whether an aperture is lit and the frost and spread,
 * are cached behind flags that the same copy resets, so the copy has to come first in a frame.
 * Spheres clear their flags directly, without bits. The node extension owns both kinds and ends
 * with its document node.
 */
#include "UI/Gx/LightInstances.h"

#include "Communication/Base/LaserImage.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Objects/Object.h"
#include "UI/Gx/BeamFactors.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/LightSources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace UI::Gx
{

using Core::Types::AcesCgColor;
using Model::Base::FieldProfile;
using Model::Base::LightBeam;
using Model::Base::LightBeamRealTimeParameters;
using Content = LightBeamRealTimeParameters::SlotContent;

namespace
{

constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;

// Whether every aperture's cell has one colour, and which (black without apertures).
bool UniformCellColor(const LightBeam::Apertures& apertures, const LightBeamRealTimeParameters& parameters,
                      AcesCgColor& colour)
{
    // Written before the first return so that a beam without apertures reports black. On a false
    // result colour still holds the first aperture's colour and must not be used as the beam's.
    colour = AcesCgColor{};
    if (apertures.Count() == 0)
        return true;
    colour = parameters.GetCellColor(apertures.Data()[0].Cell);
    for (std::size_t i = 1; i < apertures.Count(); ++i)
        if (!(parameters.GetCellColor(apertures.Data()[i].Cell) == colour))
            return false;
    return true;
}

// Slot contents compared as their operator!= does, without the call for the common cases: both empty, or the
// same gobo image (whose identity and revision are then the same).
bool SameContent(const Content& a, const Content& b)
{
    // Once the kinds match, testing a.Kind alone below speaks for both slots.
    if (a.Kind != b.Kind)
        return false;
    if (a.Kind == Content::Empty || (a.Kind == Content::GoboContent && a.GoboImage.Get() == b.GoboImage.Get()))
        return true;
    // Two different image objects do not prove a change, so the full comparison decides here, as
    // it does for the remaining kinds.
    return !(a != b);
}

// Compares image pointers only. The numbers of the profiles are compared one by one in
// CompareLiveStates, because each makes different products stale.
bool SameImages(const FieldProfile& a, const FieldProfile& b)
{
    return a.Image.Get() == b.Image.Get() && a.OuterImage.Get() == b.OuterImage.Get();
}

} // namespace

LightBeamInstance::LightBeamInstance(LightBeam& beam, Model::Base::LightingFixture* fixture)
    : beam(beam), fixture(fixture)
{
    // These are starting sizes: for LightKind the aperture loop below may raise the 128 to 256 or
    // 512, while laser and video sizes stay as set.
    const std::int32_t kind = beam.GetKind();
    beamImageSize = kind == LightBeam::LaserKind                                        ? 1024
                    : kind == LightBeam::VideoKind || kind == LightBeam::VideoPanelKind ? 512
                                                                                        : 128;
    shadowMapSize = kind == LightBeam::VideoKind ? 256 : kind == LightBeam::LaserKind ? 512 : 128;
    const LightBeam::Apertures& apertures = beam.GetApertures();
    const std::size_t count = apertures.Count();
    // Mode 0, reached only with exactly one aperture, is what CompareLiveStates calls mask mode.
    // No aperture at all goes through the else branch like several do.
    if (count == 1)
        apertureMode = beam.GetType() == 9 || beam.GetType() == 10 ? 1 : 0;
    else
        apertureMode = beam.IsNearlySquare() ? 1 : 2;
    const Vector3f& source = beam.GetEmitterSize();
    const float largest = beam.GetMaxExtent();
    // An all-zero emitter size counts as not given and is replaced by a square of the largest
    // extent in X and Z, flat in Y.
    emitterSize = source.x != 0.0f || source.y != 0.0f || source.z != 0.0f ? source : Vector3f(largest, 0.0f, largest);
    // The floor of 0.01 keeps the divisions in the loop away from zero, and the finite test keeps
    // a NaN or infinite extent out of every centre and size.
    apertureExtent = std::isfinite(largest) ? std::max(largest, 0.01f) : 0.01f;
    for (std::size_t i = 0; i < count; ++i)
    {
        const LightBeam::ApertureConfiguration& aperture = apertures.Data()[i];
        // Moves the beam's centre to 0.5: with an extent of 0.2, a centre at 0.1 becomes 0.1 / 0.2
        // + 0.5 = 1.0.
        apertureCentres.Add(
            Vector2f(aperture.Center.x / apertureExtent + 0.5f, aperture.Center.y / apertureExtent + 0.5f));
        const Vector2f size(aperture.DimA / apertureExtent, aperture.DimB / apertureExtent);
        apertureSizes.Add(size);
        // A black entry per aperture keeps this buffer as long as the centres and sizes, so one
        // index serves all three.
        apertureColors.Add(AcesCgColor{});
        if (kind == LightBeam::LightKind)
        {
            // Narrow apertures get a finer image. With an extent of 0.4, a side of 0.01 is 0.025
            // and asks for 256; a side of 0.006 is 0.015 and asks for 512. Taking the maximum lets
            // the narrowest aperture win whatever the order.
            const float narrowest = std::min(size.x, size.y);
            if (narrowest < 0.0175f)
                beamImageSize = std::max(beamImageSize, 512);
            else if (narrowest < 0.035f)
                beamImageSize = std::max(beamImageSize, 256);
        }
    }
}

// Bits are only ever added, so the tests may stand in any order except the frost and spread test
// at the end, which reads whether geometry is already stale. A new field in the live state needs a
// test here, or its change leaves old products marked valid.
std::uint32_t LightBeamInstance::CompareLiveStates(const State& before, const State& after,
                                                   const LightBeam::Apertures& apertures, std::int32_t apertureMode,
                                                   bool* factorInputs)
{
    std::uint32_t changed = 0;
    const LightBeamRealTimeParameters& a = before.RealTimeParameters;
    const LightBeamRealTimeParameters& b = after.RealTimeParameters;
    const bool maskMode = apertureMode == 0;
    // The flag switches the cone between a profile's Angle and OuterAngle, so it acts like a
    // change of angle.
    if (before.UseFieldAngle != after.UseFieldAngle)
        changed |= LightChangeGeometry | LightChangeBeamImage | LightChangeColor;
    if (before.ThrowsLight != after.ThrowsLight || !(before.Location == after.Location) ||
        !(before.Direction == after.Direction) || !(before.Normal == after.Normal))
        changed |= LightChangeGeometry;
    // The pointer catches a different frame object, the revision new content in the same object.
    if (before.VideoFrame.Get() != after.VideoFrame.Get() || before.VideoFrameRevision != after.VideoFrameRevision)
        changed |= LightChangeApertureImages;
    // A laser frame's line scale and intensity scale enter ComputeIntensity, hence the colour bit
    // as well.
    if (before.LaserFrame.Get() != after.LaserFrame.Get() || before.LaserFrameRevision != after.LaserFrameRevision)
        changed |= LightChangeColor | LightChangeApertureImages;

    AcesCgColor colourBefore, colourAfter;
    // Between two uniform colours only the colour goes stale and the aperture images survive. Once
    // either side is mixed, the images are stale too.
    const bool uniformBefore = UniformCellColor(apertures, a, colourBefore);
    const bool uniformAfter = UniformCellColor(apertures, b, colourAfter);
    if (uniformBefore && uniformAfter)
    {
        if (!(colourBefore == colourAfter))
            changed |= LightChangeColor;
    }
    else if (uniformBefore != uniformAfter)
        changed |= LightChangeColor | LightChangeApertureImages;
    else
    {
        // Both states are mixed here. The clamp to MaxCells keeps the index inside the arrays even
        // if the count is larger.
        const std::uint32_t cells = std::min(b.CellColorCount, LightBeamRealTimeParameters::MaxCells);
        for (std::uint32_t i = 0; i < cells; ++i)
            if (!(a.CellColors[i] == b.CellColors[i]))
            {
                changed |= LightChangeColor | LightChangeApertureImages;
                break;
            }
    }

    // Kept apart from the bits, since those can be set by other causes; it feeds factorInputs and
    // the frost and spread test below.
    bool slotsChanged = false;
    for (std::uint32_t i = 0; i < LightBeamRealTimeParameters::WheelCount; ++i)
    {
        if (!SameContent(a.WheelCurrent[i], b.WheelCurrent[i]) || !SameContent(a.WheelNext[i], b.WheelNext[i]) ||
            a.WheelBlend[i] != b.WheelBlend[i])
        {
            changed |= maskMode ? LightChangeApertureImages : LightChangeColor;
            slotsChanged = true;
        }
        // Outside mask mode, wheel rotation and effect movement make nothing stale.
        if (maskMode && (a.WheelRotation[i] != b.WheelRotation[i] || a.WheelEffectOffset[i] != b.WheelEffectOffset[i] ||
                         a.WheelEffectAngle[i] != b.WheelEffectAngle[i]))
            changed |= LightChangeApertureImages;
    }
    for (std::uint32_t i = 0; i < LightBeamRealTimeParameters::SlotFrameCount; ++i)
        if (!SameContent(a.SlotFrames[i], b.SlotFrames[i]))
        {
            changed |= maskMode ? LightChangeApertureImages : LightChangeColor;
            slotsChanged = true;
        }

    // The image's mean also scales the intensity, so colour goes stale along with the images.
    if (!SameImages(a.MinFieldProfile, b.MinFieldProfile) || !SameImages(a.MaxFieldProfile, b.MaxFieldProfile))
        changed |= LightChangeBeamImage | LightChangeColor | LightChangeApertureImages;
    // Zoom blends the two profiles' angle, flux and image mean, so it reaches the cone, the
    // intensity image and the colour at once.
    if (a.Zoom != b.Zoom)
        changed |= LightChangeGeometry | LightChangeBeamImage | LightChangeColor;
    // The pointer tells which end of the zoom range is being looked at, so that the minimum is
    // compared with the minimum and the maximum with the maximum.
    for (const auto* profiles : {&a.MinFieldProfile, &a.MaxFieldProfile})
    {
        const FieldProfile& old = *profiles;
        const FieldProfile& now = profiles == &a.MinFieldProfile ? b.MinFieldProfile : b.MaxFieldProfile;
        if (old.Lumen != now.Lumen || old.EdgeLevel != now.EdgeLevel || old.OuterEdgeLevel != now.OuterEdgeLevel)
            changed |= LightChangeColor;
        // The main angle also sets the intensity; the outer angle is the cone in use while the field angle is
        // chosen.
        if (old.Angle != now.Angle)
            changed |= LightChangeGeometry | LightChangeColor;
        if (old.OuterAngle != now.OuterAngle)
            changed |= LightChangeGeometry;
    }
    if (a.IntensityScale != b.IntensityScale)
        changed |= LightChangeColor;
    if (a.Iris != b.Iris)
        changed |= LightChangeApertureImages;
    if (a.Focus != b.Focus || a.Frost != b.Frost)
        changed |= LightChangeApertureImages | LightChangeGeometry;
    // The vertical placement offset and the intensity image's rotation shape the intensity image; the other
    // projection values, the slot frames' angle and the shutters the aperture images.
    if (a.ImageShaping[1] != b.ImageShaping[1] || a.BeamRotation != b.BeamRotation)
        changed |= LightChangeBeamImage;
    for (std::uint32_t i = 0; i < LightBeamRealTimeParameters::ImageShapingCount; ++i)
        if (i != 1 && a.ImageShaping[i] != b.ImageShaping[i])
            changed |= LightChangeApertureImages;
    if (a.SlotFramesAngle != b.SlotFramesAngle || a.ShutterRotation != b.ShutterRotation)
        changed |= LightChangeApertureImages;
    for (std::uint32_t i = 0; i < LightBeamRealTimeParameters::ShutterCount; ++i)
        if (a.ShutterDepths[i] != b.ShutterDepths[i] || a.ShutterAngles[i] != b.ShutterAngles[i])
            changed |= LightChangeApertureImages;
    // A bytewise comparison: a matrix holding an unchanged NaN counts as equal and does not make
    // the geometry stale every frame, as a float comparison would.
    if (!(std::memcmp(a.Transformation.m, b.Transformation.m, sizeof(a.Transformation.m)) == 0))
        changed |= LightChangeGeometry;
    if (factorInputs)
        *factorInputs = slotsChanged || a.Frost != b.Frost || a.Focus != b.Focus;
    // A filter's frost or a prism widens the cone.
    if (maskMode && slotsChanged && !(changed & LightChangeGeometry) && [&a, &b] {
            // Reached only when geometry is still valid, which saves both evaluations otherwise. A
            // swapped gobo that leaves frost and spread alike keeps the geometry.
            float frostBefore = 0.0f, spreadBefore = 0.0f, frostAfter = 0.0f, spreadAfter = 0.0f;
            GetBeamFrostAndSpread(a, frostBefore, spreadBefore);
            GetBeamFrostAndSpread(b, frostAfter, spreadAfter);
            return frostBefore != frostAfter || spreadBefore != spreadAfter;
        }())
        changed |= LightChangeGeometry;
    return changed;
}

void LightBeamInstance::CopyLiveState()
{
    const std::uint32_t next = 1 - current;
    beam.CopyState(states[next]);
    bool factorInputs = false;
    // Has to run before current is switched: until then states[current] is still the previous
    // copy.
    const std::uint32_t changed =
        CompareLiveStates(states[current], states[next], beam.GetApertures(), apertureMode, &factorInputs);
    current = next;
    if (factorInputs)
        factorsKnown = false;
    // Flags are only cleared here, so a change stays pending over several copies until the update
    // has rebuilt the product.
    if (changed & LightChangeColor)
        litKnown = false;
    if (changed & LightChangeGeometry)
        geometryValid = false;
    if (changed & LightChangeBeamImage)
        beamImageValid = false;
    if (changed & LightChangeColor)
        colorValid = false;
    if (changed & LightChangeApertureImages)
        apertureImagesValid = false;
}

std::int32_t LightBeamInstance::ChooseShadowMapSize() const
{
    const std::int32_t kind = beam.GetKind();
    if (kind == LightBeam::VideoKind)
        return 256;
    if (kind == LightBeam::LaserKind)
        return 512;
    if (kind == LightBeam::LightKind && GetApertureCount() == 1)
    {
        // This is the zoom 0 end of the range; the current zoom is not looked at, so zooming does
        // not resize the map. Exactly 120 degrees still gives 256.
        const FieldProfile& second = GetLive().RealTimeParameters.MaxFieldProfile;
        const float angle = GetLive().UseFieldAngle ? second.OuterAngle : second.Angle;
        if (angle > 120.0f)
            return 512;
        if (angle > 60.0f)
            return 256;
    }
    return 128;
}

float LightBeamInstance::ComputeIntensity(const State& state, std::int32_t beamImageSize)
{
    const LightBeamRealTimeParameters& p = state.RealTimeParameters;
    const FieldProfile& A = p.MinFieldProfile;
    const FieldProfile& B = p.MaxFieldProfile;
    const float t = p.Zoom;
    // Zoom 0 gives B and zoom 1 gives A: with B at 50 degrees, A at 10 and a zoom of 0.25 the
    // angle is 50 - 40 * 0.25 = 40.
    const float angle = B.Angle - (B.Angle - A.Angle) * t;
    const float flux = (B.Lumen - (B.Lumen - A.Lumen) * t) * p.IntensityScale;
    constexpr float Pi = std::numbers::pi_v<float>;
    float intensity = 0.0f;
    if (!state.LaserFrame)
    {
        // The solid angle of a cone with full angle a is 4 pi sin²(a / 4). For 60 degrees that is
        // about 0.842 sr, so 10000 lm give about 11900 cd.
        const float s = std::sin(angle / 4.0f * DegreesToRadians);
        const float solidAngle = 4.0f * Pi * s * s;
        intensity = solidAngle > 0.0f ? flux / solidAngle : 0.0f;
        if (A.Image && B.Image)
        {
            // Blended by zoom like the flux. A mean of 0.7853982 leaves the intensity alone and a
            // darker image raises it; a mean of 0 or below is skipped to avoid dividing by it.
            const float mean =
                B.Image->GetMeanIntensity() - (B.Image->GetMeanIntensity() - A.Image->GetMeanIntensity()) * t;
            if (mean > 0.0f)
                intensity *= 0.7853982f / mean;
        }
    }
    else
    {
        // Reference cone with a quarter angle of 0.00025 radians; its intensity is then rescaled
        // to the share of the main angle that falls on one image pixel.
        const float thin = std::sin(0.00025f);
        const float solidAngle = 4.0f * Pi * thin * thin;
        const float thinIntensity = solidAngle > 0.0f ? flux / solidAngle : 0.0f;
        // A main angle of 0 (or below) gives no width to spread the line over: no light, as for an empty solid
        // angle, rather than an infinity that would reach the shading and the exposure.
        const float size = float(std::max(beamImageSize, 1));
        const float denominator = 1.2732f * std::sin(angle / size / 4.0f * DegreesToRadians);
        intensity = denominator > 0.0f ? thinIntensity * thin / denominator : 0.0f;
        // Grows with the image size: a line scale of 0.01 at 1024 pixels gives 5.12, and the
        // intensity is divided by that. Zero scales are skipped rather than divided by.
        const float lineScale = state.LaserFrame->GetLineScale() * 0.5f * size;
        if (lineScale > 0.0f)
            intensity /= lineScale;
        const float scale = state.LaserFrame->GetIntensityScale();
        if (scale != 0.0f)
            intensity /= scale;
    }
    // A flux or angle that is not finite gives an intensity that is not: the record goes dark.
    return intensity;
}

bool LightBeamInstance::ComputeEffectImage(const LightBeamRealTimeParameters& parameters)
{
    // The flag raises the sampling of a single-aperture beam: it is set when the image slots in view hold both a
    // picture (an image gobo or an effect wheel, types 0 and 1) and an effect over it (types above 1), the case
    // whose image varies most across the beam.
    bool plain = false, effect = false;
    const auto look = [&plain, &effect](const Content& content) {
        if (content.Kind != Content::GoboContent)
            return;
        (content.GoboType <= 1 ? plain : effect) = true;
    };
    for (const Content& slot : parameters.SlotFrames)
        look(slot);
    // Only one slot of each wheel pair counts as in view: a blend of 0.49 looks at the current
    // slot, 0.5 already at the next.
    for (std::uint32_t i = 0; i < LightBeamRealTimeParameters::WheelCount; ++i)
        look(parameters.WheelBlend[i] < 0.5f ? parameters.WheelCurrent[i] : parameters.WheelNext[i]);
    return plain && effect;
}

bool LightBeamInstance::GetUniformColor(const LightBeamRealTimeParameters& parameters, AcesCgColor& colour) const
{
    return UniformCellColor(beam.GetApertures(), parameters, colour);
}

bool LightBeamInstance::AnyApertureLit() const
{
    // Fills the mutable cache from a const method, so even this getter belongs on the thread that
    // copies the live state.
    if (!litKnown)
    {
        lit = LightBeam::AnyApertureLit(beam.GetApertures(), GetLive().RealTimeParameters);
        litKnown = true;
    }
    return lit;
}

void LightBeamInstance::GetFrostAndSpread(float& frost, float& widening)
{
    // Evaluated at most once between copies that change a slot, the frost or the focus, however
    // often it is called.
    if (!factorsKnown)
    {
        GetBeamFrostAndSpread(GetLive().RealTimeParameters, frostAmount, spread);
        factorsKnown = true;
    }
    frost = frostAmount;
    widening = spread;
}

void LightSphereInstance::CopyLiveState()
{
    // Without a sphere the previous values stay; enabled starts as false, so such an instance is
    // not lit.
    if (!sphere)
        return;
    const Model::Base::LightSphere::Snapshot live = sphere->GetRealTimeParameters();
    const Model::Base::LightSphereRealTimeParameters& p = live.parameters;
    // Must be compared before parameters is overwritten at the end. Colour touches only the
    // uploaded record, since the derived position, radius and range do not need it.
    if (!(p.color == parameters.color))
        recordUploaded = false;
    if (live.throwsLight != enabled ||
        std::memcmp(p.worldMatrix.m, parameters.worldMatrix.m, sizeof(p.worldMatrix.m)) != 0 ||
        p.intensity != parameters.intensity || p.radius != parameters.radius)
        parametersValid = false;
    enabled = live.throwsLight;
    parameters = p;
}

bool LightSphereInstance::IsLit() const
{
    if (culled || !enabled || !parametersFinite)
        return false;
    const AcesCgColor& c = parameters.color;
    const float luminance = 0.2722f * c.red + 0.6741f * c.green + 0.0537f * c.blue;
    const float r = parameters.radius;
    // The flux spread over the sphere's surface. The weights add up to 1, so a white of 1 with
    // radius 1 needs a flux of about 6.3 to reach 0.5. A zero radius gives infinity or NaN, which
    // the finite test turns into not lit.
    const float lit = luminance * parameters.intensity / (4.0f * std::numbers::pi_v<float> * r * r);
    return std::isfinite(lit) && lit >= 0.5f;
}

LightSourceInstance::LightSourceInstance(LightSources& owner, Model::Base::Object& node)
    : DocumentNodeExtension(RenderInstanceLightSource), node(&node), owner(owner)
{
}

LightSourceInstance::~LightSourceInstance()
{
    // After OnNodeDetached the pointer is null, and the node's extension list is left alone.
    if (node)
        node->RemoveExtension(this);
}

void LightSourceInstance::OnNodeDetached(Model::Base::DocumentNode*)
{
    // The node drops its whole extension list itself after telling each one.
    node = nullptr;
    owner.RemoveInstance(this);
}

void LightSourceInstance::OnNodeNotified(Model::Base::DocumentNode*, const Model::Base::Change& change)
{
    // Marks only the fill lights; the validity flags of the beams and spheres are left to
    // CopyLiveState.
    if (change.code == Model::Base::Object::GeometryChanged || change.code == Model::Base::Object::MotionFixtureId)
        owner.SetFillDirty();
}

} // namespace UI::Gx
