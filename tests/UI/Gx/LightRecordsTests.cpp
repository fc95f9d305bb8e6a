#include "UI/Gx/LightRecords.h"

#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Objects/FocusPlane.h"
#include "Model/Base/Project/Project.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/BodyRenderer.h"
#include "UI/Gx/LightCategories.h"

#include "LightSourceTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

using namespace UI::Gx;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Base::LightBeam;
using TestSupport::Aperture;
using TestSupport::MakeModelBeam;
using State = LightBeam::State;

namespace
{

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr float Pi = std::numbers::pi_v<float>;

// A beam instance in a group of its own with a light list on the null device.
struct OneBeam
{
    explicit OneBeam(std::int32_t kind = 1, std::vector<LightBeam::ApertureConfiguration> apertures = {},
                     std::int32_t type = 0)
        : beam(MakeModelBeam(kind, apertures.empty() ? std::vector{Aperture(0, 0, 0.2f, 0.2f)} : apertures, type)),
          instance(*beam, nullptr)
    {
        TestSupport::Light(*beam);
        category = std::make_unique<LightCategory>(&device, GetBeamCategoryKey(instance), 128);
        group = category->AddGroup();
        group->beams.push_back(&instance);
        instance.group = group;
        group->CreateResources(instance.shadowMapSize);
        frame.renderer = &device;
    }
    ~OneBeam() { category.reset(); }

    // Copies the live state and updates; the record written last (a zero record when none was).
    BeamLight Update(bool culled = false, bool sceneChanged = false)
    {
        instance.CopyLiveState();
        UpdateBeam(frame, instance, culled, sceneChanged);
        if (!group->lightList || !device.lists.at(group->lightList).beams.count(0))
            return BeamLight{};
        return device.lists.at(group->lightList).beams.at(0);
    }
    template <typename Change> void Edit(Change change) { TestSupport::Edit(*beam, change); }

    TestSupport::LightCapture device;
    std::unique_ptr<LightBeam> beam;
    LightBeamInstance instance;
    std::unique_ptr<LightCategory> category;
    LightCategoryGroup* group = nullptr;
    LightFrame frame;
};

} // namespace

// The cone: the angle of the field profile widened by spread and frost margin, clamped to 178 degrees; the apex
// behind the aperture at the distance where the cone is as wide as the aperture.
TEST(LightRecordsTests, TheConeAngleIsClampedAndTheApexSitsBehindTheAperture)
{
    struct Case
    {
        const char* what;
        float angle, frost;
        float cone;
    };
    // Frost f: spread ((1 + f) - 1) 0.45 + 1, diffusion min(f, 1), margin 1 + 2 (diffusion x 10 / 128).
    const Case cases[] = {
        {"100 degrees, spread 1, no diffusion", 100.0f, 0.0f, 100.0f},
        {"frost 0.5", 40.0f, 0.5f, 40.0f * 1.225f * (1.0f + 2.0f * 0.5f * 10.0f / 128.0f)},
        {"spread past 178", 100.0f, 2.3f, 178.0f},
        {"a negative angle is 0", -20.0f, 0.0f, 0.0f},
    };
    for (const Case& test : cases)
    {
        OneBeam light;
        light.Edit([&test](State& s) {
            s.UseFieldAngle = false;
            s.RealTimeParameters.MinFieldProfile.Angle = s.RealTimeParameters.MaxFieldProfile.Angle = test.angle;
            s.RealTimeParameters.Frost = test.frost;
        });
        light.Update();
        EXPECT_NEAR(light.instance.coneAngle, test.cone, 1e-3f) << test.what;
        EXPECT_NEAR(light.instance.mainConeAngle, test.cone, 1e-3f) << test.what;
    }
    // 90 degrees over an aperture 0.2 across: the apex 0.1 behind it, up the beam's axis (0, -1, 0).
    OneBeam light;
    light.Edit([](State& s) {
        s.RealTimeParameters.MinFieldProfile.OuterAngle = s.RealTimeParameters.MaxFieldProfile.OuterAngle = 90.0f;
        s.RealTimeParameters.Transformation = Matrix4f::Translation(1, 5, 2);
    });
    const BeamLight record = light.Update();
    ASSERT_EQ(record.active, 1);
    EXPECT_NEAR(light.instance.apexDistance, 0.1f, 1e-5f);
    EXPECT_NEAR(record.position.y, 5.1f, 1e-5f);
    EXPECT_NEAR(record.apertureCenter.x, 1.0f, 1e-6f);
    EXPECT_NEAR(record.direction.y, -1.0f, 1e-6f);
    EXPECT_NEAR(record.fieldAngle, Pi / 2, 1e-5f);
    EXPECT_FLOAT_EQ(record.coneHeight, 500.0f);
    // Depth 0 at the aperture, 1 at the end of the beam; the end in the middle of the image.
    const Vector3f atAperture = record.viewProjection.TransformProjective(record.apertureCenter);
    const Vector3f atEnd = record.viewProjection.TransformProjective(Vector3f(1, -495, 2));
    EXPECT_NEAR(atAperture.z, 0.0f, 1e-4f);
    EXPECT_NEAR(atEnd.z, 1.0f, 1e-4f);
    const Vector3f image = record.imageTextureMatrix.TransformProjective(Vector3f(1, -300, 2));
    EXPECT_NEAR(image.x, 0.5f, 1e-5f);
    EXPECT_NEAR(image.y, 0.5f, 1e-5f);
    EXPECT_NEAR(image.z, 0.0f, 1e-6f);
    // The frustum planes (depth -1 to 1) hold the axis and leave out what is off the cone or behind the
    // aperture.
    const auto inside = [&record](Vector3f p) {
        for (const auto& plane : record.frustumPlanes)
            if (plane.Distance(p) < 0.0f)
                return false;
        return true;
    };
    EXPECT_TRUE(inside(Vector3f(1, -100, 2)));
    EXPECT_TRUE(inside(Vector3f(1 + 90, -100, 2)));
    EXPECT_FALSE(inside(Vector3f(1 + 120, -100, 2)));
    EXPECT_FALSE(inside(Vector3f(1, 5.5f, 2)));
    EXPECT_FALSE(inside(Vector3f(1, -600, 2)));
    // Round apertures: the bounding cone is the beam's; a square one is widened to its corners.
    EXPECT_NEAR(light.instance.coneSine, std::sin(Pi / 4), 1e-5f);
    OneBeam square(1, {Aperture(0, 0, 0.2f, 0.2f)}, 1);
    square.Edit([](State& s) {
        s.RealTimeParameters.MinFieldProfile.OuterAngle = s.RealTimeParameters.MaxFieldProfile.OuterAngle = 90.0f;
    });
    square.Update();
    EXPECT_NEAR(square.instance.coneSine, std::sin(std::atan(1.4142135f)), 1e-5f);
}

// A laser's shadow texture covers half a degree more than its image; other beams' cover the same.
TEST(LightRecordsTests, ALasersShadowTextureIsHalfADegreeWider)
{
    for (std::int32_t kind : {1, 4})
    {
        OneBeam light(kind);
        const BeamLight record = light.Update();
        ASSERT_EQ(record.active, 1) << kind;
        // A point at the image's edge: half the 30 degree cone off the axis (0, -1, 0), from the apex.
        const float half = 15.0f * Pi / 180.0f;
        const Vector3f edge = record.position + Vector3f(std::sin(half), -std::cos(half), 0.0f) * 100.0f;
        const float u = record.imageTextureMatrix.TransformProjective(edge).x;
        const float s = record.shadowTextureMatrix.TransformProjective(edge).x;
        const float expected = 0.5f + 0.5f * std::tan(half) / std::tan((15.25f) * Pi / 180.0f);
        EXPECT_NEAR(std::fabs(u - 0.5f), 0.5f, 1e-4f) << kind;
        if (kind == 4)
            EXPECT_NEAR(std::fabs(s - 0.5f), expected - 0.5f, 1e-4f);
        else
            EXPECT_NEAR(s, u, 1e-5f);
        EXPECT_EQ(record.intensityIndex, kind == 4 ? 0xFFFFFFFFu : 0u);
        EXPECT_FLOAT_EQ(record.coneHeight, kind == 4 ? 2000.0f : 500.0f);
    }
}

TEST(LightRecordsTests, SamplesAndLevelsFollowTheQuality)
{
    struct Case
    {
        std::int32_t level;
        float factor;
        std::uint32_t fullSamples, otherSamples, imageLevel;
    };
    const Case cases[] = {
        {10, 0.0f, 128, 128, 0}, {2, 0.005f, 1, 1, 4},  {2, 0.05f, 12, 10, 3}, {2, 1.0f, 20, 15, 2},
        {13, 1.0f, 20, 15, 2},   {1, 0.5f, 28, 19, 2},  {3, 0.1f, 13, 11, 2},  {4, 1.0f, 9, 9, 2},
        {15, 1.0f, 9, 9, 2},     {11, 0.2f, 36, 27, 2}, {12, 1.0f, 25, 19, 2}, {14, 1.0f, 14, 11, 2},
        {2, NaN, 1, 1, 4},
    };
    for (const Case& test : cases)
    {
        std::uint32_t samples = 0, level = 0;
        GetVolumetricSampling(test.level, test.factor, true, samples, level);
        EXPECT_EQ(samples, test.fullSamples) << test.level << " " << test.factor;
        EXPECT_EQ(level, test.imageLevel) << test.level << " " << test.factor;
        GetVolumetricSampling(test.level, test.factor, false, samples, level);
        EXPECT_EQ(samples, test.otherSamples) << test.level << " " << test.factor;
    }
    // A record carries them, and the group the last one written.
    OneBeam light;
    light.frame.qualityLevel = 2;
    light.frame.qualityFactor = 0.05f;
    const BeamLight record = light.Update();
    EXPECT_EQ(record.volumetricSampleCount, 10u) << "one round aperture without an effect image";
    EXPECT_EQ(record.volumetricImageLod, 3u);
    EXPECT_EQ(light.group->passSampleCount, 10u);
}

// Colours: one cell colour for all apertures is the light's colour (through the filters when the apertures are
// cells); differing cells give a white light, their mean, and no single intensity.
TEST(LightRecordsTests, UniformAndMixedCellColours)
{
    OneBeam uniform(1, {Aperture(-0.2f, 0, 0.1f, 0.1f, 1), Aperture(0.2f, 0, 0.1f, 0.1f, 2)}, 1);
    uniform.Edit([](State& s) {
        s.RealTimeParameters.CellColors[0] = s.RealTimeParameters.CellColors[1] = {0.5f, 1.0f, 0.25f};
        s.RealTimeParameters.CellColorCount = 2;
        s.RealTimeParameters.SlotFrames[0].Kind = 1;
        s.RealTimeParameters.SlotFrames[0].Color = {0.5f, 0.5f, 1.0f};
    });
    ASSERT_EQ(uniform.instance.apertureMode, 2);
    BeamLight record = uniform.Update();
    EXPECT_EQ(record.active, 1);
    EXPECT_FLOAT_EQ(record.color.x, 0.25f);
    EXPECT_FLOAT_EQ(record.color.y, 0.5f);
    EXPECT_FLOAT_EQ(record.color.z, 0.25f);
    EXPECT_FLOAT_EQ(record.averageColor.x, 1.0f);
    const auto& colours = uniform.device.lists.at(uniform.group->lightList).apertureColors.at(0);
    ASSERT_EQ(colours.size(), 8u);
    EXPECT_EQ(colours, (std::vector<float>{1, 1, 1, 0, 1, 1, 1, 0}));
    EXPECT_EQ(record.canUseSingleIntensity, 0) << "aperture mode 2";

    OneBeam mixed(1, {Aperture(-0.2f, 0, 0.1f, 0.1f, 1), Aperture(0.2f, 0, 0.1f, 0.1f, 2)}, 1);
    mixed.Edit([](State& s) {
        s.RealTimeParameters.CellColors[0] = {1.0f, 0.0f, 0.0f};
        s.RealTimeParameters.CellColors[1] = {0.0f, 0.0f, 1.0f};
        s.RealTimeParameters.CellColorCount = 2;
    });
    record = mixed.Update();
    EXPECT_EQ(record.active, 1);
    EXPECT_EQ(record.color, Vector3f(1, 1, 1));
    EXPECT_EQ(record.averageColor, Vector3f(0.5f, 0.0f, 0.5f));
    EXPECT_EQ(record.canUseSingleIntensity, 0);
    EXPECT_EQ(mixed.device.lists.at(mixed.group->lightList).apertureColors.at(0),
              (std::vector<float>{1, 0, 0, 0, 0, 0, 1, 0}));

    // One aperture in mask mode: no filter on the light colour, single intensity allowed.
    OneBeam single;
    single.Edit([](State& s) {
        s.RealTimeParameters.SlotFrames[0].Kind = 1;
        s.RealTimeParameters.SlotFrames[0].Color = {0.5f, 0.5f, 1.0f};
    });
    record = single.Update();
    EXPECT_EQ(record.color, Vector3f(1, 1, 1));
    EXPECT_EQ(record.canUseSingleIntensity, 1);
    EXPECT_EQ(record.useMaskMap, 1);
    single.frame.qualityLevel = 10;
    single.instance.recordUploaded = false;
    EXPECT_EQ(single.Update().canUseSingleIntensity, 0) << "still images";
}

// A dark beam (black, or no lit aperture) and a culled one still write their record, inactive; a culled one
// keeps its requests. A beam of kind 0 writes no record and asks for no shadow or intensity image.
TEST(LightRecordsTests, DarkCulledAndGlowOnlyBeams)
{
    OneBeam dark;
    dark.Edit([](State& s) { s.RealTimeParameters.CellColors[0] = {0, 0, 0}; });
    EXPECT_EQ(dark.Update().active, 0);
    EXPECT_EQ(dark.device.beamRecords, 1) << "written, inactive";
    EXPECT_FALSE(dark.instance.needsBeamImage) << "nothing lit to draw";

    OneBeam culled;
    EXPECT_EQ(culled.Update(true).active, 0);
    EXPECT_EQ(culled.device.beamRecords, 1);
    EXPECT_TRUE(culled.instance.needsShadowMap && culled.instance.needsBeamImage &&
                culled.instance.needsApertureImages);
    EXPECT_EQ(culled.Update(false).active, 1) << "shown again";

    OneBeam glow(0);
    glow.Update();
    EXPECT_EQ(glow.group->lightList, nullptr);
    EXPECT_EQ(glow.device.beamRecords, 0);
    EXPECT_EQ(glow.device.apertureDataCalls, 0);
    EXPECT_FALSE(glow.instance.needsShadowMap);
    EXPECT_FALSE(glow.instance.needsBeamImage);
    EXPECT_TRUE(glow.instance.needsApertureImages) << "its glow still shows its apertures";
}

// The shadow map is asked for when the beam's geometry was new or, with the scene changed, when the casters'
// hash changed.
TEST(LightRecordsTests, ShadowMapsFollowTheGeometryAndTheCasters)
{
    OneBeam light;
    light.Update();
    EXPECT_TRUE(light.instance.needsShadowMap);
    EXPECT_EQ(light.instance.shadowCasterHash, 0u) << "worked out once the beam holds still";
    light.instance.needsShadowMap = false;
    light.Update();
    EXPECT_FALSE(light.instance.needsShadowMap);
    EXPECT_NE(light.instance.shadowCasterHash, 0u);
    light.Update(false, true);
    EXPECT_FALSE(light.instance.needsShadowMap) << "the scene changed, the casters did not";
    // Moving, then a scene change in the very next frame: no hash to compare, so the map is drawn again.
    light.Edit([](State& s) { s.Location.x = 0.5f; });
    light.Update();
    EXPECT_TRUE(light.instance.needsShadowMap);
    light.instance.needsShadowMap = false;
    light.Update(false, true);
    EXPECT_TRUE(light.instance.needsShadowMap);
    light.instance.needsShadowMap = false;
    light.Edit([](State& s) { s.Location.x = 1.0f; });
    light.Update();
    EXPECT_TRUE(light.instance.needsShadowMap) << "it moved";
    light.instance.needsShadowMap = false;
    light.Edit([](State& s) { s.ThrowsLight = false; });
    light.Update();
    EXPECT_FALSE(light.instance.needsShadowMap) << "a disabled beam casts no shadow";
}

// With the scene changed, a still beam draws its shadow again only when a light-affecting body inside its cone
// moved; one outside the cone changes nothing.
TEST(LightRecordsTests, OnlyCastersInsideTheConeRedrawAStillBeamsShadow)
{
    OneBeam light;
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr);
    BodyRenderer bodies;
    bodies.Setup(&light.device);
    const std::uint8_t grey[4] = {128, 128, 128, 255};
    const auto addPlane = [&](Vector3f at) {
        auto* plane = new Model::Base::FocusPlane(project.get());
        plane->Body.Set(new Model::Base::Body(project.get()), false);
        plane->BuildBody();
        *plane->Transformation.GetValuePointer() = Matrix4f::Translation(at);
        *plane->AffectsLight.GetValuePointer() = true;
        project->Objects.AddWithoutUndo(plane);
        bodies.AddColoredBody(*plane, plane->Body.Get(), grey, 0, 0);
        return plane;
    };
    Model::Base::FocusPlane* inside = addPlane(Vector3f(0, -20, 0));
    Model::Base::FocusPlane* outside = addPlane(Vector3f(300, -20, 0));
    bodies.UpdateInstances();
    light.frame.bodies = &bodies;
    const auto move = [&bodies](Model::Base::FocusPlane* plane, Vector3f by) {
        *plane->LiveMotionTransformation.GetValuePointer() = Matrix4f::Translation(by);
        for (const auto& instance : bodies.GetInstances())
            instance->OnNodeNotified(instance->node,
                                     Model::Base::Change::Live(Model::Base::Object::LiveMotionTransformationId));
        bodies.UpdateInstances();
    };
    light.Update();
    light.Update();
    light.instance.needsShadowMap = false;
    const std::uint32_t hash = light.instance.shadowCasterHash;
    EXPECT_NE(hash, 0u);

    move(outside, Vector3f(0, -1, 0));
    light.Update(false, true);
    EXPECT_FALSE(light.instance.needsShadowMap) << "the body outside the cone moved";
    EXPECT_EQ(light.instance.shadowCasterHash, hash);
    move(inside, Vector3f(0, -1, 0));
    light.Update(false, false);
    EXPECT_FALSE(light.instance.needsShadowMap) << "without a scene change nothing is asked";
    light.Update(false, true);
    EXPECT_TRUE(light.instance.needsShadowMap) << "the body inside the cone moved";
    EXPECT_NE(light.instance.shadowCasterHash, hash);
    light.frame.bodies = nullptr;
}

// Bad values from files or DMX write the light dark, never a NaN or an infinity.
TEST(LightRecordsTests, BadLiveValuesWriteTheBeamDark)
{
    struct Case
    {
        const char* what;
        std::function<void(State&)> change;
    };
    const Case cases[] = {
        {"NaN angle", [](State& s) { s.RealTimeParameters.MaxFieldProfile.OuterAngle = NaN; }},
        {"infinite angle (clamped, but its zoom mix is not)",
         [](State& s) {
             s.RealTimeParameters.MinFieldProfile.OuterAngle = Infinity;
             s.RealTimeParameters.Zoom = 0.5f;
         }},
        {"angle 0", [](State& s) { s.RealTimeParameters.MaxFieldProfile.OuterAngle = 0; }},
        {"NaN flux", [](State& s) { s.RealTimeParameters.MaxFieldProfile.Lumen = NaN; }},
        {"infinite flux", [](State& s) { s.RealTimeParameters.MaxFieldProfile.Lumen = Infinity; }},
        {"NaN dimmer", [](State& s) { s.RealTimeParameters.IntensityScale = NaN; }},
        {"NaN colour",
         [](State& s) {
             s.RealTimeParameters.CellColors[0] = {NaN, 1, 1};
         }},
        {"infinite colour",
         [](State& s) {
             s.RealTimeParameters.CellColors[0] = {1, Infinity, 1};
         }},
        {"NaN transform", [](State& s) { s.RealTimeParameters.Transformation.m[12] = NaN; }},
        {"infinite transform", [](State& s) { s.RealTimeParameters.Transformation.m[0] = Infinity; }},
        {"NaN position", [](State& s) { s.Location.y = NaN; }},
        {"zero direction", [](State& s) { s.Direction = Vector3f(); }},
        {"NaN frost", [](State& s) { s.RealTimeParameters.Frost = NaN; }},
        {"NaN zoom", [](State& s) { s.RealTimeParameters.Zoom = NaN; }},
    };
    for (const Case& test : cases)
    {
        OneBeam light;
        ASSERT_EQ(light.Update().active, 1) << test.what;
        light.Edit(test.change);
        light.instance.geometryValid = light.instance.colorValid = false;
        const BeamLight record = light.Update();
        EXPECT_EQ(record.active, 0) << test.what;
        EXPECT_TRUE(TestSupport::AllFinite(record)) << test.what;
        for (float value : light.device.lists.at(light.group->lightList).apertureColors.at(0))
            EXPECT_TRUE(std::isfinite(value)) << test.what;
    }
}

// Sphere records: flux 4 pi 10 over a radius of 1 gives E = 10, range 9 and fade start 4.5; a sphere whose
// luminance-weighted illuminance is 0.49 is dark, 0.5 lit.
TEST(LightRecordsTests, SphereRangeFadeAndThreshold)
{
    TestSupport::LightCapture device;
    LightCategoryKey key;
    key.lightType = LightTypeSphere;
    LightCategory category(&device, key, 128);
    LightCategoryGroup* group = category.AddGroup();
    Core::Types::Ref<Model::Base::LightSphere> model(new Model::Base::LightSphere(true));
    LightSphereInstance sphere(model.Get(), nullptr);
    group->spheres.push_back(&sphere);
    sphere.group = group;
    group->CreateResources(128);
    LightFrame frame;
    frame.renderer = &device;
    frame.qualityFactor = 0.05f;
    const auto update = [&](Core::Types::AcesCgColor colour, float flux, float radius, bool culled = false) {
        Model::Base::LightSphereRealTimeParameters p;
        p.worldMatrix = Matrix4f::Translation(1, 2, 3);
        p.color = colour;
        p.intensity = flux;
        p.radius = radius;
        model->SetParameters(p);
        sphere.CopyLiveState();
        UpdateSphere(frame, sphere, culled, false);
        return device.lists.at(group->lightList).spheres.at(0);
    };
    SphereLight record = update({1, 1, 1}, 4.0f * Pi * 10.0f, 1.0f);
    EXPECT_NEAR(sphere.illuminance, 10.0f, 1e-4f);
    ASSERT_EQ(record.active, 1);
    EXPECT_NEAR(record.maxDistance, 9.0f, 1e-4f);
    EXPECT_NEAR(record.cutoffFadeStart, 4.5f, 1e-4f);
    EXPECT_NEAR(record.cutoffFadeRange, 4.5f, 1e-4f);
    EXPECT_NEAR(record.color[0], 10.0f, 1e-4f);
    EXPECT_EQ(record.color[3], 1.0f);
    EXPECT_EQ(record.position[0], 1.0f);
    EXPECT_EQ(record.position[3], 1.0f);
    EXPECT_EQ(record.shadowPosition[2], 3.0f);
    EXPECT_NEAR(record.volumeTransform.m[0], 1.05f * 9.0f, 1e-4f);
    EXPECT_EQ(record.volumeTransform.m[13], 2.0f);
    EXPECT_EQ(sphere.sampleCount, 13u) << "h = 0.5: 3.5 + 10";
    EXPECT_TRUE(sphere.needsShadowMap);

    // Luminance 1 (white) at illuminance 0.49 and 0.5, and below E = 0.1 no range at all.
    const float area = 4.0f * Pi;
    EXPECT_EQ(update({1, 1, 1}, 0.49f * area, 1.0f).active, 0);
    EXPECT_FALSE(sphere.IsLit());
    EXPECT_EQ(update({1, 1, 1}, 0.501f * area, 1.0f).active, 1);
    EXPECT_EQ(update({0, 0, 1}, 5.0f * area, 1.0f).active, 0) << "blue weighs 0.0537: 0.27";
    update({1, 1, 1}, 0.05f * area, 1.0f);
    EXPECT_EQ(sphere.range, 0.0f) << "E = 0.05: no range";
    EXPECT_EQ(update({1, 1, 1}, 100.0f * area, 1.0f, true).active, 0) << "culled";

    // Bad input: dark, finite.
    for (const auto& [flux, radius] : {std::pair{NaN, 1.0f}, std::pair{Infinity, 1.0f}, std::pair{10.0f, 0.0f},
                                       std::pair{10.0f, NaN}, std::pair{10.0f, -1.0f}})
    {
        record = update({1, 1, 1}, flux, radius);
        EXPECT_EQ(record.active, 0) << flux << " " << radius;
        EXPECT_TRUE(std::isfinite(record.maxDistance) && std::isfinite(record.color[0])) << flux << " " << radius;
    }
    record = update({NaN, 1, 1}, 1000.0f, 1.0f);
    EXPECT_EQ(record.active, 0) << "NaN colour";
    category.groups.clear();
}
