/*
 * Checks the part of the light instances that works on plain values, with a null passed where the
 * constructor takes its second argument. A beam's sizes and aperture mode come from the model at
 * construction; after that CopyLiveState takes over the model's present state and clears the valid
 * flags of whatever the difference touches. Flags are only seen to fall if they were up, so the
 * copy tests take one copy as a baseline, raise the flags by hand, change the model and copy
 * again. CompareLiveStates, ComputeIntensity and ComputeEffectImage are called on states directly,
 * without an instance. The table rows carry a text that is printed when a row fails.
 */
#include "UI/Gx/LightInstances.h"

#include "Communication/Base/LaserImage.h"
#include "Model/Base/Library/PhotometricDataImage.h"

#include "LightSourceTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

using namespace UI::Gx;
using Model::Base::LightBeam;
using Model::Base::LightBeamRealTimeParameters;
using TestSupport::Aperture;
using TestSupport::MakeModelBeam;
using TestSupport::Row;
using Content = LightBeamRealTimeParameters::SlotContent;
using State = LightBeam::State;

namespace
{

// Short names keep the table of changes below readable; the flags are ORed, so a row such as G | B
// | C expects three products to go stale at once.
constexpr std::uint32_t G = LightChangeGeometry, B = LightChangeBeamImage, C = LightChangeColor,
                        A = LightChangeApertureImages;

// A wheel or media slot holding a filter. Kind is what makes the colour count, so it has to be set
// along with it.
Content Filter(float r, float g, float b)
{
    Content c;
    c.Kind = Content::ColorFilter;
    c.Color = {r, g, b};
    return c;
}

// A slot holding a gobo. The tests rely on the type's threshold: 0 and 1 count as pictures, 5 and
// 13 as effects.
Content Gobo(std::int32_t type)
{
    Content c;
    c.Kind = Content::GoboContent;
    c.GoboType = type;
    return c;
}

} // namespace

// The sizes and aperture mode a beam starts with, by kind and apertures.
TEST(LightInstancesTests, ABeamsSizesAndModeFollowItsKindAndApertures)
{
    // The last three numbers of a row are the expected beam image size, shadow map size and
    // aperture mode, in that order.
    struct Case
    {
        const char* what;
        std::int32_t kind, type;
        std::vector<LightBeam::ApertureConfiguration> apertures;
        std::int32_t imageSize, shadowSize, mode;
    };
    // The rows with 0.01, 0.02 and 0.05 walk the image size down from 512 over 256 to 128 as the
    // narrowest aperture side grows against the whole extent. The 0.02 row narrows the height
    // instead of the width, so both axes must be looked at. The kind 0 row repeats the 0.01
    // apertures and still expects 128, which shows that the kind is decided before the apertures
    // are.
    const Case cases[] = {
        {"plain beam, one round aperture", 1, 0, {Aperture(0, 0, 1, 1)}, 128, 128, 0},
        {"a ring segment", 1, 9, {Aperture(0, 0, 0.5f, 1)}, 128, 128, 1},
        {"narrowest 0.01 of the extent", 1, 1, {Aperture(0, 0, 1, 1), Aperture(0, 0, 0.01f, 1)}, 512, 128, 1},
        {"narrowest 0.02", 1, 1, {Aperture(0, 0, 1, 1), Aperture(0, 0, 1, 0.02f)}, 256, 128, 1},
        {"narrowest 0.05", 1, 1, {Aperture(0, 0, 1, 1), Aperture(0, 0, 0.05f, 0.05f)}, 128, 128, 1},
        {"no beam keeps 128 whatever its apertures",
         0,
         1,
         {Aperture(0, 0, 1, 1), Aperture(0, 0, 0.01f, 1)},
         128,
         128,
         1},
        {"a wide row of cells", 1, 1, Row(8), 128, 128, 2},
        {"video", 2, 1, {Aperture(0, 0, 1, 1)}, 512, 256, 0},
        {"video panel", 3, 1, {Aperture(0, 0, 1, 1)}, 512, 128, 0},
        {"laser", 4, 1, {Aperture(0, 0, 1, 1)}, 1024, 512, 0},
    };
    for (const Case& test : cases)
    {
        // The beam is declared before the instance so that it is destroyed after it; the instance
        // is built on a reference to it.
        auto beam = MakeModelBeam(test.kind, test.apertures, test.type);
        const LightBeamInstance instance(*beam, nullptr);
        EXPECT_EQ(instance.beamImageSize, test.imageSize) << test.what;
        EXPECT_EQ(instance.shadowMapSize, test.shadowSize) << test.what;
        EXPECT_EQ(instance.apertureMode, test.mode) << test.what;
        // -1 marks an instance that has not been put into a group yet.
        EXPECT_EQ(instance.indexInGroup, -1) << test.what;
        // A new instance must start with these flags down, or the first update would take products
        // that were never made for finished ones.
        EXPECT_FALSE(instance.geometryValid || instance.colorValid || instance.recordUploaded) << test.what;
    }
    // Centres and sizes are normalised to the largest extent (here 0.4 by 0.1: extent 0.4).
    auto beam = MakeModelBeam(1, {Aperture(-0.15f, 0, 0.1f, 0.1f), Aperture(0.15f, 0, 0.1f, 0.1f)});
    const LightBeamInstance instance(*beam, nullptr);
    ASSERT_EQ(instance.apertureCentres.Count(), 2u);
    // The extent spans the outer edges, not the centres: 0.3 between the centres plus half a width
    // of 0.1 on either side gives 0.4.
    const float extent = beam->GetMaxExtent();
    EXPECT_FLOAT_EQ(instance.apertureExtent, extent);
    // The 0.5 moves the middle of the beam to the middle of a 0 to 1 range: -0.15 / 0.4 + 0.5 =
    // 0.125. A centre at y = 0 therefore lands on 0.5.
    EXPECT_FLOAT_EQ(instance.apertureCentres.Data()[0].x, -0.15f / extent + 0.5f);
    EXPECT_FLOAT_EQ(instance.apertureCentres.Data()[1].y, 0.5f);
    // Sizes are scaled but not shifted: 0.1 / 0.4 = 0.25.
    EXPECT_FLOAT_EQ(instance.apertureSizes.Data()[1].x, 0.1f / extent);
    // The emitter size stays in model units, unlike the normalised centres and sizes.
    EXPECT_FLOAT_EQ(instance.emitterSize.x, extent);
}

// One row per change of the live state: the products it makes stale, with apertures as masks (mode 0) and as
// cells (mode 1).
TEST(LightInstancesTests, EachChangeOfTheLiveStateMakesItsProductsStale)
{
    struct Case
    {
        const char* what;
        std::function<void(State&)> change;
        std::uint32_t mask, cells;
    };
    // The image and the laser frame are held here for the whole test because the rows below
    // capture them by reference and run later, in the loop.
    Core::Types::Ref<Model::Base::PhotometricDataImage> image =
        Model::Base::PhotometricDataImage::CreateForAperture(0, 1.0f, false);
    Core::Types::Ref<Communication::Base::LaserImage> laser = Communication::Base::LaserImage::Create(4);
    // The two columns differ mainly for wheels and media slots. With masks their content is drawn
    // into the aperture images, so any change there gives A. With cells it only tints the colour,
    // so a slot or travel change gives C, and rotation or animation, which cannot alter a tint,
    // gives nothing. The type 13 prism also adds G with masks, because it widens the cone.
    const Case cases[] = {
        {"nothing", [](State&) {}, 0, 0},
        {"cone select", [](State& s) { s.UseFieldAngle = !s.UseFieldAngle; }, G | B | C, G | B | C},
        {"beam enabled", [](State& s) { s.ThrowsLight = !s.ThrowsLight; }, G, G},
        {"position", [](State& s) { s.Location.x += 1; }, G, G},
        {"direction", [](State& s) { s.Direction.z += 1; }, G, G},
        {"up vector", [](State& s) { s.Normal.x += 1; }, G, G},
        {"video frame revision", [](State& s) { s.VideoFrameRevision++; }, A, A},
        {"laser frame", [&laser](State& s) { s.LaserFrame = laser; }, C | A, C | A},
        {"laser revision", [](State& s) { s.LaserFrameRevision++; }, C | A, C | A},
        {"uniform colour changed",
         [](State& s) {
             // Both cells get the same red, so the light stays uniform and its single colour
             // carries the change; the aperture images need no redraw.
             s.RealTimeParameters.CellColors[0] = s.RealTimeParameters.CellColors[1] = {1, 0, 0};
         },
         C, C},
        {"cells stop being uniform",
         [](State& s) {
             // Only one of the two cells changes, so a single colour no longer describes the light
             // and the aperture images go stale as well.
             s.RealTimeParameters.CellColors[1] = {0, 1, 0};
         },
         C | A, C | A},
        {"a cell out of use",
         [](State& s) {
             // Index 9 lies past the two cells this beam uses, so the write must be ignored.
             s.RealTimeParameters.CellColors[9] = {0, 1, 0};
         },
         0, 0},
        {"wheel slot", [](State& s) { s.RealTimeParameters.WheelCurrent[4] = Filter(1, 0, 0); }, A, C},
        {"wheel next slot", [](State& s) { s.RealTimeParameters.WheelNext[19] = Gobo(0); }, A, C},
        {"wheel travel", [](State& s) { s.RealTimeParameters.WheelBlend[2] = 0.5f; }, A, C},
        {"wheel rotation", [](State& s) { s.RealTimeParameters.WheelRotation[2] = 30; }, A, 0},
        {"wheel animation", [](State& s) { s.RealTimeParameters.WheelEffectOffset[2] = 0.2f; }, A, 0},
        {"wheel animation angle", [](State& s) { s.RealTimeParameters.WheelEffectAngle[2] = 10; }, A, 0},
        {"media slot", [](State& s) { s.RealTimeParameters.SlotFrames[3] = Gobo(0); }, A, C},
        {"media prism widens the beam", [](State& s) { s.RealTimeParameters.SlotFrames[3] = Gobo(13); }, A | G, C},
        {"photometric image", [&image](State& s) { s.RealTimeParameters.MinFieldProfile.OuterImage = image; },
         B | C | A, B | C | A},
        {"zoom", [](State& s) { s.RealTimeParameters.Zoom = 0.5f; }, G | B | C, G | B | C},
        {"flux", [](State& s) { s.RealTimeParameters.MaxFieldProfile.Lumen += 1; }, C, C},
        {"edge level", [](State& s) { s.RealTimeParameters.MinFieldProfile.EdgeLevel += 1; }, C, C},
        {"outer edge level", [](State& s) { s.RealTimeParameters.MinFieldProfile.OuterEdgeLevel += 1; }, C, C},
        {"dimmer", [](State& s) { s.RealTimeParameters.IntensityScale = 0.5f; }, C, C},
        {"iris", [](State& s) { s.RealTimeParameters.Iris = 0.5f; }, A, A},
        {"focus", [](State& s) { s.RealTimeParameters.Focus = 0.5f; }, A | G, A | G},
        {"frost", [](State& s) { s.RealTimeParameters.Frost = 0.5f; }, A | G, A | G},
        {"second projection value", [](State& s) { s.RealTimeParameters.ImageShaping[1] = 0.1f; }, B, B},
        {"first projection value", [](State& s) { s.RealTimeParameters.ImageShaping[0] = 0.1f; }, A, A},
        {"keystone", [](State& s) { s.RealTimeParameters.ImageShaping[5] = 0.1f; }, A, A},
        {"shutter depth", [](State& s) { s.RealTimeParameters.ShutterDepths[2] = 0.1f; }, A, A},
        {"shutter angle", [](State& s) { s.RealTimeParameters.ShutterAngles[0] = 5; }, A, A},
        {"shutter assembly", [](State& s) { s.RealTimeParameters.ShutterRotation = 5; }, A, A},
        {"beam transform", [](State& s) { s.RealTimeParameters.Transformation.m[13] = 2; }, G, G},
        {"main angle (its solid angle also sets the intensity)",
         [](State& s) { s.RealTimeParameters.MinFieldProfile.Angle = 12; }, G | C, G | C},
        {"outer angle", [](State& s) { s.RealTimeParameters.MaxFieldProfile.OuterAngle = 40; }, G, G},
    };
    auto beam = MakeModelBeam(1, Row(2));
    TestSupport::Light(*beam);
    State before(true);
    beam->CopyState(before);
    for (const Case& test : cases)
    {
        State after(true);
        // Each row starts from the same state again; otherwise the changes would add up and the
        // expected flags would no longer belong to one row.
        after = before;
        test.change(after);
        // The mode is passed in rather than taken from the beam, so one beam serves for both
        // columns.
        EXPECT_EQ(LightBeamInstance::CompareLiveStates(before, after, beam->GetApertures(), 0), test.mask)
            << test.what << " (masks)";
        EXPECT_EQ(LightBeamInstance::CompareLiveStates(before, after, beam->GetApertures(), 1), test.cells)
            << test.what << " (cells)";
    }
    // Neither uniform: a change of a cell in use counts, one past the cells in use does not.
    State mixed(true);
    mixed = before;
    // Cell 1 turns blue while cell 0 keeps its colour, so this state is already mixed before the
    // comparison starts.
    mixed.RealTimeParameters.CellColors[1] = {0, 0, 1};
    mixed.RealTimeParameters.CellColorCount = 2;
    State changed(true);
    changed = mixed;
    changed.RealTimeParameters.CellColors[0] = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(LightBeamInstance::CompareLiveStates(mixed, changed, beam->GetApertures(), 1), C | A);
    // Starting again from the mixed state drops the grey of cell 0, leaving cell 5 as the only
    // difference; with a count of 2 it is out of use.
    changed = mixed;
    changed.RealTimeParameters.CellColors[5] = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(LightBeamInstance::CompareLiveStates(mixed, changed, beam->GetApertures(), 1), 0u);
}

// Copying the live state clears exactly the flags of what changed, and an unchanged state clears none.
TEST(LightInstancesTests, CopyingTheLiveStateClearsTheStaleFlags)
{
    auto beam = MakeModelBeam(1, {Aperture(0, 0, 1, 1)});
    TestSupport::Light(*beam);
    LightBeamInstance instance(*beam, nullptr);
    // The first copy gives the instance a state to compare with; without it the next copy would
    // see the whole model as changed.
    instance.CopyLiveState();
    // Stands in for the rendering that would have made all four products. Copying only clears
    // these flags, so they must be raised before each check.
    const auto setAll = [&instance] {
        instance.geometryValid = instance.beamImageValid = instance.colorValid = instance.apertureImagesValid = true;
    };
    setAll();
    instance.CopyLiveState();
    EXPECT_TRUE(instance.geometryValid && instance.beamImageValid && instance.colorValid &&
                instance.apertureImagesValid);
    // A new zoom alters the cone, and with it the beam image and the intensity, but not what the
    // aperture shows. This is the G | B | C of the zoom row above.
    TestSupport::Edit(*beam, [](State& s) { s.RealTimeParameters.Zoom = 0.25f; });
    instance.CopyLiveState();
    EXPECT_FALSE(instance.geometryValid);
    EXPECT_FALSE(instance.beamImageValid);
    EXPECT_FALSE(instance.colorValid);
    EXPECT_TRUE(instance.apertureImagesValid);
    EXPECT_EQ(instance.GetLive().RealTimeParameters.Zoom, 0.25f);
    setAll();
    // The copy before this one already took over the new zoom, so there is no difference left and
    // no flag may fall.
    instance.CopyLiveState();
    EXPECT_TRUE(instance.geometryValid && instance.colorValid) << "the same state twice";
}

// Intensity: flux over the solid angle of the main angle, interpolated over the zoom; a laser spreads a thin line.
TEST(LightInstancesTests, IntensityIsTheFluxOverTheSolidAngle)
{
    constexpr float Pi = std::numbers::pi_v<float>;
    auto beam = MakeModelBeam(1, {Aperture(0, 0, 1, 1)});
    TestSupport::Light(*beam, 40.0f, 1000.0f);
    State state(true);
    beam->CopyState(state);
    // A cone of full angle a covers 2 pi (1 - cos(a / 2)), which equals 4 pi sin²(a / 4); hence 10
    // degrees for a 40 degree beam. That is about 0.379 steradian, so 1000 lumen give about 2639.
    const float solid = 4.0f * Pi * std::pow(std::sin(10.0f * Pi / 180.0f), 2.0f);
    EXPECT_NEAR(LightBeamInstance::ComputeIntensity(state, 128), 1000.0f / solid, 0.01f);
    // Half way between 40 and 20 degrees and 1000 and 3000 lumen, dimmed by half.
    state.RealTimeParameters.MinFieldProfile.Angle = 20.0f;
    state.RealTimeParameters.MinFieldProfile.Lumen = 3000.0f;
    state.RealTimeParameters.Zoom = 0.5f;
    state.RealTimeParameters.IntensityScale = 0.5f;
    // The zoom mixes the angle to 30 degrees, a quarter of which is 7.5, and the flux to 2000
    // lumen, which the dimmer halves to 1000. The result is about 4671.
    const float halfSolid = 4.0f * Pi * std::pow(std::sin(7.5f * Pi / 180.0f), 2.0f);
    EXPECT_NEAR(LightBeamInstance::ComputeIntensity(state, 128), 1000.0f / halfSolid, 0.05f);
    // Photometric images at both ends: scaled by pi / 4 over their mean at the zoom.
    const auto image = Model::Base::PhotometricDataImage::CreateForAperture(0, 1.0f, false);
    // The mean is a divisor further down, so the test stops here if the image is missing or empty.
    ASSERT_TRUE(image);
    ASSERT_GT(image->GetMeanIntensity(), 0.0f);
    const float plain = LightBeamInstance::ComputeIntensity(state, 128);
    // An image at one end alone must leave the intensity as it was; the scaling starts once both
    // ends have one.
    state.RealTimeParameters.MaxFieldProfile.Image = image;
    EXPECT_NEAR(LightBeamInstance::ComputeIntensity(state, 128), plain, 1e-3f) << "one end without an image";
    // With the same image at both ends the mean at any zoom is that image's own, so the expected
    // factor does not depend on the zoom of 0.5 set above.
    state.RealTimeParameters.MinFieldProfile.Image = image;
    EXPECT_NEAR(LightBeamInstance::ComputeIntensity(state, 128) / plain, 0.7853982f / image->GetMeanIntensity(), 1e-5f);
    // No angle: no light.
    state.RealTimeParameters.MinFieldProfile.Angle = state.RealTimeParameters.MaxFieldProfile.Angle = 0.0f;
    // The solid angle is 0 here, and dividing the flux by it would give an infinity.
    EXPECT_EQ(LightBeamInstance::ComputeIntensity(state, 128), 0.0f);
}

// A laser's line over the beam image: the thin solid angle's intensity scaled to the angle per texel; a main
// angle of 0 gives no light (never an infinity), and the frame's line and intensity scales divide.
TEST(LightInstancesTests, ALasersIntensityIsFiniteAtEveryAngle)
{
    auto beam = MakeModelBeam(4, {Aperture(0, 0, 1, 1)});
    TestSupport::Light(*beam, 0.0f, 500.0f);
    State state(true);
    beam->CopyState(state);
    // The frame is set on the copied state only; the model beam is left without one.
    state.LaserFrame = Communication::Base::LaserImage::Create(4);
    EXPECT_EQ(LightBeamInstance::ComputeIntensity(state, 1024), 0.0f) << "main angle 0";
    state.RealTimeParameters.MinFieldProfile.Angle = state.RealTimeParameters.MaxFieldProfile.Angle = -5.0f;
    EXPECT_EQ(LightBeamInstance::ComputeIntensity(state, 1024), 0.0f) << "a negative angle";

    constexpr float Pi = std::numbers::pi_v<float>;
    // Equal angles at both ends take the zoom out of the calculation.
    state.RealTimeParameters.MinFieldProfile.Angle = state.RealTimeParameters.MaxFieldProfile.Angle = 60.0f;
    const float thin = std::sin(0.00025f);
    const float thinIntensity = 500.0f / (4.0f * Pi * thin * thin);
    // Spreads the line over one texel's share of the cone: 60 / 1024 degrees, again taken as a
    // quarter angle. The result is near 4.9e8, which is why the checks compare a ratio with 1
    // instead of a difference.
    const float expected = thinIntensity * thin / (1.2732f * std::sin(60.0f / 1024.0f / 4.0f * Pi / 180.0f));
    EXPECT_NEAR(LightBeamInstance::ComputeIntensity(state, 1024) / expected, 1.0f, 1e-3f);
    state.LaserFrame->SetLineScale(2.0f);
    state.LaserFrame->SetIntensityScale(4.0f);
    // A line scale of 2 divides by 2 x 0.5 x 1024 = 1024 and the intensity scale by another 4, so
    // the light falls to 1/4096 of the value before.
    EXPECT_NEAR(LightBeamInstance::ComputeIntensity(state, 1024) / (expected / (2.0f * 0.5f * 1024.0f) / 4.0f), 1.0f,
                1e-3f);
}

// The effect-image flag: image gobos of both a type at most 1 and a type above 1 among the slots in view.
TEST(LightInstancesTests, TheEffectImageNeedsAPictureAndAnEffectInView)
{
    struct Case
    {
        const char* what;
        std::function<void(LightBeamRealTimeParameters&)> set;
        bool effect;
    };
    // Slots of the media and of the wheels count together, so the picture may sit in one and the
    // effect in the other. Of a wheel only one slot is in view: the current one below a blend of
    // 0.5, the next one from 0.5 on. A filter beside a prism gives no effect image because its
    // kind is not a gobo.
    const Case cases[] = {
        {"nothing", [](auto&) {}, false},
        {"a gobo alone", [](auto& p) { p.SlotFrames[0] = Gobo(0); }, false},
        {"a prism alone", [](auto& p) { p.SlotFrames[0] = Gobo(13); }, false},
        {"a gobo and a prism", [](auto& p) { p.SlotFrames[0] = Gobo(0), p.SlotFrames[5] = Gobo(13); }, true},
        {"an effect wheel and an effect", [](auto& p) { p.SlotFrames[0] = Gobo(1), p.WheelCurrent[0] = Gobo(5); },
         true},
        {"the wheel's next prism before half way",
         [](auto& p) { p.SlotFrames[0] = Gobo(0), p.WheelNext[0] = Gobo(13), p.WheelBlend[0] = 0.4f; }, false},
        {"the wheel's next prism from half way",
         [](auto& p) { p.SlotFrames[0] = Gobo(0), p.WheelNext[0] = Gobo(13), p.WheelBlend[0] = 0.5f; }, true},
        {"filters are no images", [](auto& p) { p.SlotFrames[0] = Filter(1, 0, 0), p.SlotFrames[1] = Gobo(13); },
         false},
    };
    for (const Case& test : cases)
    {
        // Fresh parameters for each row, since a gobo left over from the row before could complete
        // the pair.
        LightBeamRealTimeParameters p;
        test.set(p);
        EXPECT_EQ(LightBeamInstance::ComputeEffectImage(p), test.effect) << test.what;
    }
}

// A sphere's copy: a new colour sends its record again, a new placement, flux, radius or enabled flag recomputes
// its parameters.
TEST(LightInstancesTests, ASpheresCopyClearsWhatItsChangeTouches)
{
    Core::Types::Ref<Model::Base::LightSphere> sphere(new Model::Base::LightSphere(true));
    LightSphereInstance instance(sphere.Get(), nullptr);
    Model::Base::LightSphereRealTimeParameters p;
    p.radius = 1.0f;
    sphere->SetParameters(p);
    // Takes the radius of 1 over as the baseline, so that the first row, which changes nothing,
    // really finds no difference.
    instance.CopyLiveState();
    struct Case
    {
        const char* what;
        std::function<void(Model::Base::LightSphereRealTimeParameters&)> change;
        // The expected values of the two flags after the copy: true means the flag survived, false
        // that the change cleared it.
        bool parameters, record;
    };
    // The rows build on each other, as the parameters are not reset: each one is compared with the
    // state the row before left. A colour clears only the record flag, while the other changes
    // clear only the parameter flag and leave the record flag standing.
    const Case cases[] = {
        {"nothing", [](auto&) {}, true, true},
        {"colour", [](auto& q) { q.color.green = 0.5f; }, true, false},
        {"placement", [](auto& q) { q.worldMatrix.m[12] = 4.0f; }, false, true},
        {"flux", [](auto& q) { q.intensity = 10.0f; }, false, true},
        {"radius", [](auto& q) { q.radius = 2.0f; }, false, true},
    };
    for (const Case& test : cases)
    {
        test.change(p);
        sphere->SetParameters(p);
        // Raised again for every row, because a flag cleared by the row before would hide what
        // this one does.
        instance.parametersValid = instance.recordUploaded = true;
        instance.CopyLiveState();
        EXPECT_EQ(instance.parametersValid, test.parameters) << test.what;
        EXPECT_EQ(instance.recordUploaded, test.record) << test.what;
    }
    // The enabled flag is not part of the parameters, so it is switched on the sphere itself and
    // the copy has to pick it up separately.
    sphere->SetThrowsLight(false);
    instance.parametersValid = true;
    instance.CopyLiveState();
    EXPECT_FALSE(instance.parametersValid);
    EXPECT_FALSE(instance.enabled);
}
