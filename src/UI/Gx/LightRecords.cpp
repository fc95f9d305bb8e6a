/*
 * Turns the live state of beam and sphere lights into the records that their groups' light lists
 * hold. For a beam, an update repairs what is stale in a fixed order: geometry first, because the
 * shadow caster hash reads the cone from it, then colours and the effect-image flag, and last the
 * record, which reads them all. Nothing is rendered here; requests for shadow maps and images are
 * left as flags on the light, for the caller to serve and clear. The two Make functions check
 * their inputs and results for finite values and fall back to a default record that is not active.
 */
#include "UI/Gx/LightRecords.h"

#include "Core/Types/Composite/Frustum.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "UI/Gx/BeamFactors.h"
#include "UI/Gx/BodyRenderer.h"
#include "UI/Gx/LightCategories.h"
#include "UI/Gx/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace UI::Gx
{

using Core::Types::AcesCgColor;
using Core::Types::Composite::Frustum;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Base::FieldProfile;
using Model::Base::LightBeam;

namespace
{

constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;
constexpr float Pi = std::numbers::pi_v<float>;
// What a light without a body renderer hashes to: never 0, which means "never worked out".
constexpr std::uint32_t NoCasterHash = 1;

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Matrix4f& m)
{
    return std::all_of(std::begin(m.m), std::end(m.m), [](float value) { return std::isfinite(value); });
}

bool IsFinite(const AcesCgColor& c)
{
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue);
}

bool IsBlack(const AcesCgColor& c)
{
    return c.red == 0.0f && c.green == 0.0f && c.blue == 0.0f;
}

// Runs from b at t = 0 to a at t = 1, so the first argument is the starting value. UpdateGeometry
// passes the maximum profile first: with angles of 40 and 10 degrees, a zoom of 0.25 gives 40 - 30
// * 0.25 = 32.5 degrees. t is not clamped.
float At(float b, float a, float t)
{
    return b - (b - a) * t;
}

// Right-handed perspective from the apex along -z of the look-at view, x and y scaled by 1 / tan(angle / 2):
// depth 0 to 1 from near to far, or -1 to 1 with symmetricDepth.
Matrix4f PerspectiveOfScale(float scale, float nearDistance, float farDistance, bool symmetricDepth)
{
    Matrix4f p;
    std::fill(std::begin(p.m), std::end(p.m), 0.0f);
    p.m[0] = scale;
    p.m[5] = scale;
    const float range = nearDistance - farDistance;
    // The matrix is stored by columns, and m[11] = -1 makes w the distance in front of the apex.
    // In the 0 to 1 form a point at z = -near gets depth 0, because the two terms cancel; one at z
    // = -far gets far, which the division by w turns into 1.
    p.m[10] = symmetricDepth ? (nearDistance + farDistance) / range : farDistance / range;
    p.m[14] = symmetricDepth ? 2.0f * nearDistance * farDistance / range : nearDistance * farDistance / range;
    p.m[11] = -1.0f;
    return p;
}

Matrix4f Perspective(float angleDegrees, float nearDistance, float farDistance, bool symmetricDepth)
{
    return PerspectiveOfScale(1.0f / std::tan(angleDegrees * 0.5f * DegreesToRadians), nearDistance, farDistance,
                              symmetricDepth);
}

// Clip space to texture space: x' = 0.5 x + 0.5 w, y' = -0.5 y + 0.5 w, w' = w; z' = z when keepDepth, else 0.
Matrix4f TextureBias(bool keepDepth)
{
    Matrix4f bias;
    std::fill(std::begin(bias.m), std::end(bias.m), 0.0f);
    bias.m[0] = 0.5f;
    // Texture rows run downwards while clip y runs upwards, hence the negative factor: with w = 1,
    // y = 1 lands at 0 and y = -1 at 1. The offsets sit in the translation column, so they scale
    // with w and still hold after the perspective division.
    bias.m[5] = -0.5f;
    bias.m[10] = keepDepth ? 1.0f : 0.0f;
    bias.m[12] = 0.5f;
    bias.m[13] = 0.5f;
    bias.m[15] = 1.0f;
    return bias;
}

// Derives all that follows from placement, zoom and frost. It reads apertureExtent and
// beamImageSize from the instance, so both must be set before. The results are stored even when
// they are unusable, and users of them have to look at geometryFinite.
void UpdateGeometry(LightBeamInstance& beam)
{
    const LightBeam::State& live = beam.GetLive();
    const Model::Base::LightBeamRealTimeParameters& p = live.RealTimeParameters;
    const FieldProfile& A = p.MinFieldProfile;
    const FieldProfile& B = p.MaxFieldProfile;
    const float t = p.Zoom;
    float diffusion = 0.0f, spread = 0.0f;
    beam.GetFrostAndSpread(diffusion, spread);
    // Frost widens the cone by a share that shrinks as the beam image grows. A diffusion of 2 with
    // an image size of 256 gives 1 + 2 * 20 / 256, about 1.16.
    const float margin = 1.0f + 2.0f * (diffusion * 4.0f * 2.5f / float(beam.beamImageSize));
    // An angle that is not finite (from a profile, the zoom or the frosts) stays NaN, which leaves the geometry
    // not finite below, rather than being clamped into a real cone.
    const auto clampAngle = [](float angle) {
        // The upper limit keeps half the angle below 90 degrees, where the tangent would blow up
        // and change sign. The half degree added for a laser's shadow still ends at 178.5.
        return std::isfinite(angle) ? std::clamp(angle, 0.0f, 178.0f) : std::numeric_limits<float>::quiet_NaN();
    };
    beam.mainConeAngle = clampAngle(At(B.Angle, A.Angle, t) * spread * margin);
    beam.alternativeConeAngle = clampAngle(At(B.OuterAngle, A.OuterAngle, t) * spread * margin);
    beam.coneAngle = live.UseFieldAngle ? beam.alternativeConeAngle : beam.mainConeAngle;
    beam.beamLength = beam.beam.GetKind() == LightBeam::LaserKind ? 2000.0f : 500.0f;
    const float halfAngle = beam.coneAngle * 0.5f * DegreesToRadians;
    const float halfTangent = std::tan(halfAngle);
    // The apex lies behind the aperture, where a cone of this angle is just as wide as the
    // aperture extent on reaching it. An extent of 0.2 with a 90 degree cone gives 0.1 / tan(45
    // degrees) = 0.1. An angle of 0 divides by zero, which the test at the end catches.
    beam.apexDistance = (beam.apertureExtent * 0.5f) / halfTangent;

    beam.transform = p.Transformation;
    const Matrix4f& M = beam.transform;
    beam.apex = Matrix4f::TransformPoint(M, live.Location - live.Direction * beam.apexDistance);
    beam.apertureCentre = Matrix4f::TransformPoint(M, live.Location);
    beam.end = Matrix4f::TransformPoint(M, live.Location + live.Direction * beam.beamLength);
    beam.up = Matrix4f::TransformDirection(M, live.Normal);

    beam.coneAxis = (beam.end - beam.apex).GetNormalized();
    // The projection of a beam that is not round has a square cross-section, whose corners lie
    // sqrt(2) times further out than its sides. The cone for the caster search is opened to hold
    // them: a 90 degree beam gets a half angle of atan(1.414), about 54.7 degrees, instead of 45.
    const float boundingHalf = beam.beam.IsRound() ? halfAngle : std::atan(halfTangent * 1.4142135f);
    beam.coneSine = std::sin(boundingHalf);
    beam.coneCosine = std::cos(boundingHalf);

    // The near plane passes through the aperture and the far plane through the end of the beam, so
    // no depth range is spent on the stretch between the apex and the aperture.
    const float nearDistance = beam.apexDistance;
    const float farDistance = beam.apexDistance + beam.beamLength;
    beam.lookAt = Matrix4f::LookAt(beam.apex, beam.end, beam.up);
    beam.viewProjection = PerspectiveOfScale(1.0f / halfTangent, nearDistance, farDistance, false) * beam.lookAt;
    beam.imageTextureMatrix = TextureBias(false) * beam.viewProjection;
    // A laser's shadow covers half a degree more than its cone; other beams' shadows cover the cone.
    beam.shadowTextureMatrix =
        beam.beam.GetKind() == LightBeam::LaserKind
            ? TextureBias(true) * Perspective(beam.coneAngle + 0.5f, nearDistance, farDistance, false) * beam.lookAt
            : TextureBias(true) * beam.viewProjection;

    // An angle of 0 or a NaN anywhere (angles, placement, frost) leaves nothing to draw.
    beam.geometryFinite = beam.coneAngle > 0.0f && std::isfinite(beam.apexDistance) && IsFinite(beam.apex) &&
                          IsFinite(beam.apertureCentre) && IsFinite(beam.end) && IsFinite(beam.up) &&
                          IsFinite(beam.coneAxis) && IsFinite(beam.viewProjection) &&
                          IsFinite(beam.imageTextureMatrix) && IsFinite(beam.shadowTextureMatrix) &&
                          !(beam.end - beam.apex == Vector3f());
}

// A beam of one colour keeps it in lightColor, with white apertures and a white average. When the
// cells differ, lightColor is white and the apertures hold the colours. MakeBeamRecord's test for
// a black lightColor can therefore only catch the first case; the second depends on
// AnyApertureLit.
void UpdateColor(LightBeamInstance& beam)
{
    const LightBeam::State& live = beam.GetLive();
    const Model::Base::LightBeamRealTimeParameters& p = live.RealTimeParameters;
    beam.intensity = LightBeamInstance::ComputeIntensity(live, beam.beamImageSize);
    if (beam.beam.GetKind() == LightBeam::LaserKind)
        beam.intensity *= 8.0f;
    // In aperture mode 0 the filter stays white, and the beam's record sets useMaskMap instead.
    const AcesCgColor filter = beam.apertureMode != 0 ? GetBeamColorFactor(p) : AcesCgColor{1.0f, 1.0f, 1.0f};
    AcesCgColor uniform;
    beam.uniformColor = beam.GetUniformColor(p, uniform);
    const std::uint32_t count = beam.GetApertureCount();
    const LightBeam::ApertureConfiguration* apertures = beam.beam.GetApertures().Data();
    if (beam.uniformColor)
    {
        beam.lightColor =
            AcesCgColor{uniform.red * filter.red, uniform.green * filter.green, uniform.blue * filter.blue};
        beam.averageColor = AcesCgColor{1.0f, 1.0f, 1.0f};
        for (std::uint32_t i = 0; i < count && i < beam.apertureColors.Count(); ++i)
            beam.apertureColors.Data()[i] = AcesCgColor{1.0f, 1.0f, 1.0f};
    }
    else
    {
        beam.lightColor = AcesCgColor{1.0f, 1.0f, 1.0f};
        AcesCgColor sum;
        for (std::uint32_t i = 0; i < count && i < beam.apertureColors.Count(); ++i)
        {
            const AcesCgColor cell = p.GetCellColor(apertures[i].Cell);
            sum.red += cell.red * filter.red;
            sum.green += cell.green * filter.green;
            sum.blue += cell.blue * filter.blue;
            beam.apertureColors.Data()[i] = cell;
        }
        // A divisor of at least 1 lets a beam without apertures average to black instead of NaN.
        // With a white filter, two apertures of red 1 and red 0 give 0.5.
        const float n = float(std::max<std::uint32_t>(count, 1));
        beam.averageColor = AcesCgColor{sum.red / n, sum.green / n, sum.blue / n};
    }
}

bool IsFullSampling(const LightBeamInstance& beam)
{
    const std::uint32_t count = beam.GetApertureCount();
    return (count >= 2 && !beam.beam.IsNearlySquare()) || (count == 1 && beam.effectImage);
}

// Decides the record's apertureRound only; the shape of the cone comes from the beam's IsRound().
// A type that is not listed counts as not round, so a new round type needs a case here.
bool IsRoundType(std::int32_t type)
{
    switch (type)
    {
    case 0:
    case 2:
    case 3:
    case 4:
    case 7:
    case 9:
    case 10:
    case 11:
        return true;
    default:
        return false;
    }
}

} // namespace

void GetVolumetricSampling(std::int32_t qualityLevel, float qualityFactor, bool fullSampling, std::uint32_t& samples,
                           std::uint32_t& level)
{
    if (qualityLevel == 10)
    {
        samples = 128;
        level = 0;
        return;
    }
    // The negated comparison also takes in a NaN factor, which would otherwise reach the
    // conversions to integers below, where its result is undefined.
    if (!(qualityFactor >= 0.01f))
    {
        samples = 1;
        level = 4;
        return;
    }
    // Levels without a row of their own sample as the interactive default (level 2).
    float full = 20.0f, other = 15.0f;
    switch (qualityLevel)
    {
    case 1:
        full = 28.0f, other = 19.0f;
        break;
    case 3:
        full = 13.0f, other = 11.0f;
        break;
    case 4:
    case 15:
        full = 9.0f, other = 9.0f;
        break;
    case 11:
        full = 36.0f, other = 27.0f;
        break;
    case 12:
        full = 25.0f, other = 19.0f;
        break;
    case 14:
        full = 14.0f, other = 11.0f;
        break;
    default:
        break;
    }
    // Blends from 5 samples at image level 4 up to the row's own count at image level 2, which is
    // reached at a factor of 0.1. A factor of 0.05 at quality level 2 gives h = 0.5: image level
    // 3, and 12 samples with full sampling (12.5 cut down) or 10 without. The cut also means that
    // image level 4 comes only from the early return above.
    const float h = std::min(qualityFactor / 0.1f, 1.0f);
    level = std::uint32_t(2.0f * h + 4.0f * (1.0f - h));
    samples = std::uint32_t((fullSampling ? full : other) * h + 5.0f * (1.0f - h));
}

BeamLight MakeBeamRecord(const LightFrame& frame, const LightBeamInstance& beam)
{
    BeamLight record;
    const LightBeam::State& live = beam.GetLive();
    // A dark or unusable beam still yields a record, the default one, so that UpdateBeam
    // overwrites the beam's entry in the light list and no earlier light stays there.
    if (beam.culled || !live.ThrowsLight || IsBlack(beam.lightColor) || !beam.AnyApertureLit() ||
        !beam.geometryFinite || !IsFinite(beam.lightColor) || !std::isfinite(beam.intensity) ||
        !IsFinite(beam.averageColor))
        return record;
    record.active = 1;
    record.color = Vector3f(beam.lightColor.red, beam.lightColor.green, beam.lightColor.blue);
    record.intensity = beam.intensity;
    record.position = beam.apex;
    record.apertureCenter = beam.apertureCentre;
    record.direction = (beam.end - beam.apertureCentre).GetNormalized();
    record.fieldAngle = beam.coneAngle * DegreesToRadians;
    record.viewProjection = beam.viewProjection;
    record.imageTextureMatrix = beam.imageTextureMatrix;
    record.shadowTextureMatrix = beam.shadowTextureMatrix;
    record.useMaskMap = beam.apertureMode == 0 ? 1 : 0;
    // A negative slot would become a huge unsigned index, so it is raised to 0. One slot serves
    // the beam image, the intensity image and the aperture data alike.
    const std::uint32_t slot = std::uint32_t(std::max(beam.gpuSlot, 0));
    record.beamImageIndex = slot;
    // LightSources::Update draws no intensity image for a laser, so its record carries the highest
    // index in place of a slot.
    record.intensityIndex = beam.beam.GetKind() == LightBeam::LaserKind ? 0xFFFFFFFFu : slot;
    record.apertureDataStart = slot;
    // The same cap applies to the colours UpdateBeam uploads, so the record never counts more
    // apertures than the upload has entries for.
    record.apertureCount = std::min(beam.GetApertureCount(), MaximumAperturesPerLight);
    record.apertureModelSize = beam.beam.GetMaxExtent();
    record.apertureRound = IsRoundType(beam.beam.GetType()) ? 1 : 0;
    // 1 needs all three: an aperture mode other than 2, a quality level other than 10, and either
    // a single aperture or one colour for the whole beam. Four apertures of differing colours give
    // 0.
    record.canUseSingleIntensity =
        beam.apertureMode == 2 || frame.qualityLevel == 10 || (beam.GetApertureCount() != 1 && !beam.uniformColor) ? 0
                                                                                                                   : 1;
    record.averageColor = Vector3f(beam.averageColor.red, beam.averageColor.green, beam.averageColor.blue);
    record.isConeShape = beam.beam.IsRound() ? 1 : 0;
    record.coneHeight = beam.beamLength;
    // The planes are taken from a matrix with depth from -1 to 1. The viewProjection stored above
    // starts at depth 0 and is not interchangeable with it.
    const Frustum planes = Frustum::FromMatrix(
        Perspective(beam.coneAngle, beam.apexDistance, beam.apexDistance + beam.beamLength, true) * beam.lookAt);
    for (int i = 0; i < 6; ++i)
        record.frustumPlanes[i] = planes.Planes[i];
    GetVolumetricSampling(frame.qualityLevel, frame.qualityFactor, IsFullSampling(beam), record.volumetricSampleCount,
                          record.volumetricImageLod);
    // The planes exist only now, so they are checked last. One bad value drops the whole record,
    // not just its field, because a partly filled record would still be active.
    for (const auto& plane : record.frustumPlanes)
        if (!std::isfinite(plane.a) || !std::isfinite(plane.b) || !std::isfinite(plane.c) || !std::isfinite(plane.d) ||
            !std::isfinite(record.apertureModelSize))
            return BeamLight{};
    return record;
}

// A change of culling alone resends the record and leaves geometry, colours and shadow as they
// are. A beam of kind NoBeam still has its geometry and colours worked out, but returns before
// anything is uploaded.
void UpdateBeam(const LightFrame& frame, LightBeamInstance& beam, bool culled, bool sceneChanged)
{
    const std::int32_t kind = beam.beam.GetKind();
    const bool hasBeam = kind != LightBeam::NoBeam;
    if (culled != beam.culled)
    {
        beam.culled = culled;
        beam.recordUploaded = false;
    }
    if (!beam.geometryValid)
    {
        beam.geometryValid = true;
        beam.shadowValid = false;
        beam.recordUploaded = false;
        UpdateGeometry(beam);
    }
    if (hasBeam && beam.GetLive().ThrowsLight)
    {
        if (!beam.shadowValid)
        {
            // New geometry: the map is drawn again whatever the casters. Their hash waits for the first frame in
            // which the beam holds still, so that a moving beam never walks the bodies; a scene change before
            // then finds no hash (0) and draws the map again, as for a hash that changed.
            beam.shadowValid = true;
            beam.needsShadowMap = true;
            beam.shadowCasterHash = 0;
            beam.casterHashPending = true;
        }
        else if (sceneChanged || beam.casterHashPending)
        {
            // A hash worked out without a scene change is only stored, since the map was already
            // requested when the geometry changed. For example, a move leaves hash 0; the next
            // still frame stores 57 and draws nothing; a later scene change that gives 57 again
            // draws nothing either, while 91 requests a new map.
            const std::uint32_t hash = frame.bodies && beam.geometryFinite
                                           ? frame.bodies->HashBodiesInCone(beam.apex, beam.coneAxis, beam.coneSine,
                                                                            beam.coneCosine, beam.fixture)
                                           : NoCasterHash;
            if (sceneChanged && (beam.shadowCasterHash == 0 || hash != beam.shadowCasterHash))
                beam.needsShadowMap = true;
            beam.shadowCasterHash = hash;
            beam.casterHashPending = false;
        }
    }
    const bool lit = beam.AnyApertureLit();
    // While no aperture is lit the image stays marked as stale, so changes made in the dark lead
    // to a single request once the beam lights up.
    if (hasBeam && !beam.beamImageValid && lit)
    {
        beam.beamImageValid = true;
        beam.needsBeamImage = true;
    }
    if (!beam.colorValid)
    {
        beam.colorValid = true;
        beam.recordUploaded = false;
        beam.apertureColorsUploaded = false;
        UpdateColor(beam);
    }
    if (!beam.apertureImagesValid && lit)
    {
        beam.apertureImagesValid = true;
        beam.needsApertureImages = true;
        // IsFullSampling reads effectImage for beams with one aperture, so a change here alters
        // the record's sample count. It has to be settled before the record is made below.
        const bool effect = LightBeamInstance::ComputeEffectImage(beam.GetLive().RealTimeParameters);
        if (effect != beam.effectImage)
        {
            beam.effectImage = effect;
            beam.recordUploaded = false;
        }
    }
    if (!hasBeam)
        return;
    LightCategoryGroup* group = beam.group;
    LightList* list = group ? group->lightList : nullptr;
    if (!beam.recordUploaded)
    {
        beam.recordUploaded = true;
        const BeamLight record = MakeBeamRecord(frame, beam);
        // The group holds a single sample count, set by the latest active record. An inactive
        // record leaves before its count is worked out and must not overwrite it.
        if (record.active && group)
            group->passSampleCount = record.volumetricSampleCount;
        if (frame.renderer && list && beam.indexInGroup >= 0)
            frame.renderer->SetBeamLight(list, std::uint32_t(beam.indexInGroup), record);
    }
    if (!beam.apertureColorsUploaded)
    {
        beam.apertureColorsUploaded = true;
        const std::uint32_t count = std::min(beam.GetApertureCount(), MaximumAperturesPerLight);
        // Four floats per aperture, the fourth left at 0, so aperture 2 starts at float 8. There
        // is at least one entry, so the pointer handed over refers to real data even for a count
        // of 0.
        std::vector<float> data(std::size_t(std::max<std::uint32_t>(count, 1)) * 4, 0.0f);
        for (std::uint32_t i = 0; i < count && i < beam.apertureColors.Count(); ++i)
        {
            const AcesCgColor& c = beam.apertureColors.Data()[i];
            // A colour that is not finite reaches the shaders as black.
            const bool finite = IsFinite(c);
            data[4 * i] = finite ? c.red : 0.0f;
            data[4 * i + 1] = finite ? c.green : 0.0f;
            data[4 * i + 2] = finite ? c.blue : 0.0f;
        }
        if (frame.renderer && list && beam.indexInGroup >= 0)
            frame.renderer->SetBeamLightApertureData(list, std::uint32_t(beam.indexInGroup), data.data());
    }
}

SphereLight MakeSphereRecord(const LightSphereInstance& sphere)
{
    SphereLight record;
    if (!sphere.IsLit() || !IsFinite(sphere.parameters.color) || !IsFinite(sphere.parameters.worldMatrix) ||
        !std::isfinite(sphere.range))
        return record;
    const AcesCgColor& c = sphere.parameters.color;
    const float e = sphere.illuminance;
    record.active = 1;
    // The illuminance is folded into the colour, so the record has no separate intensity to keep
    // in step with it.
    record.color[0] = c.red * e;
    record.color[1] = c.green * e;
    record.color[2] = c.blue * e;
    record.color[3] = 1.0f;
    const Vector3f& position = sphere.position;
    // The volume is scaled 5 percent past the range, so that the cutoff falls inside it: a range
    // of 4 gives a scale of 4.2.
    record.volumeTransform = Matrix4f::Translation(position) *
                             Matrix4f::Scale(1.05f * sphere.range, 1.05f * sphere.range, 1.05f * sphere.range);
    record.shapeTransform =
        sphere.parameters.worldMatrix * Matrix4f::Scale(sphere.radius, sphere.radius, sphere.radius);
    const float values[4] = {position.x, position.y, position.z, sphere.radius};
    std::memcpy(record.position, values, sizeof(values));
    std::memcpy(record.shadowPosition, values, sizeof(values));
    record.maxDistance = sphere.range;
    record.cutoffFadeStart = sphere.fadeStart;
    record.cutoffFadeRange = sphere.range - sphere.fadeStart;
    record.imageIndex = std::uint32_t(std::max(sphere.gpuSlot, 0));
    // Colour and illuminance can each be finite while their product overflows to infinity, so the
    // products need a check of their own.
    for (float value : record.color)
        if (!std::isfinite(value))
            return SphereLight{};
    return record;
}

void UpdateSphere(const LightFrame& frame, LightSphereInstance& sphere, bool culled, bool sceneChanged)
{
    if (culled != sphere.culled)
    {
        sphere.culled = culled;
        sphere.recordUploaded = false;
    }
    if (!sphere.parametersValid)
    {
        sphere.parametersValid = true;
        sphere.shadowValid = false;
        sphere.recordUploaded = false;
        const Matrix4f& m = sphere.parameters.worldMatrix;
        sphere.position = Vector3f(m.m[12], m.m[13], m.m[14]);
        const float r = sphere.radius = sphere.parameters.radius;
        // Spreads the intensity over the sphere's surface. A radius of 0.5 has a surface of about
        // 3.14, so an intensity of 31.4 gives about 10. A radius of 0 divides by zero, which
        // parametersFinite records.
        sphere.illuminance = sphere.parameters.intensity / (4.0f * Pi * r * r);
        sphere.parametersFinite =
            r > 0.0f && std::isfinite(r) && IsFinite(sphere.position) && std::isfinite(sphere.illuminance);
        const float e = sphere.illuminance;
        // Illuminance falls with the square of the distance from the centre and reaches 0.1 at r *
        // sqrt(e / 0.1); taking off r measures that from the surface. With e = 10 and r = 0.5 the
        // range is (10 - 1) * 0.5 = 4.5. Below 0.1 the formula would turn negative, so the range
        // is 0.
        sphere.range = sphere.parametersFinite && e >= 0.1f ? (std::sqrt(e / 0.1f) - 1.0f) * r : 0.0f;
        if (!std::isfinite(sphere.range))
        {
            sphere.range = 0.0f;
            sphere.parametersFinite = false;
        }
        sphere.fadeStart = sphere.range * 0.5f;
        const float h = std::min(frame.qualityFactor / 0.1f, 1.0f);
        sphere.sampleCount = std::uint32_t(std::max(0.0f, (1.0f - h) * 7.0f + h * 20.0f));
    }
    // Unlike a beam, a sphere has its casters hashed in the same frame as its parameters change,
    // because the range needed for the search is already known. A hash that differs only marks the
    // shadow as stale; the next block makes the request.
    if (sphere.enabled && (!sphere.shadowValid || sceneChanged))
    {
        const std::uint32_t hash = frame.bodies && sphere.parametersFinite
                                       ? frame.bodies->HashBodiesInSphere(sphere.position, sphere.range, sphere.shape)
                                       : NoCasterHash;
        if (sphere.shadowCasterHash == 0 || hash != sphere.shadowCasterHash)
        {
            sphere.shadowCasterHash = hash;
            sphere.shadowValid = false;
        }
    }
    // A disabled sphere keeps its shadow marked as stale, so the map is requested in the first
    // update after it is enabled.
    if (!sphere.shadowValid && sphere.enabled)
    {
        sphere.shadowValid = true;
        sphere.needsShadowMap = true;
    }
    if (!sphere.recordUploaded)
    {
        sphere.recordUploaded = true;
        LightCategoryGroup* group = sphere.group;
        if (frame.renderer && group && group->lightList && sphere.indexInGroup >= 0)
            frame.renderer->SetSphereLight(group->lightList, std::uint32_t(sphere.indexInGroup),
                                           MakeSphereRecord(sphere));
    }
}

} // namespace UI::Gx
