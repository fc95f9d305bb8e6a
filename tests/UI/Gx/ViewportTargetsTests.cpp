// The viewport renderer's render targets on the null device: what each group makes (names, formats, sizes,
// samples), when a group is rebuilt, and the live target size of the frame entry.

#include "UI/Gx/ViewportRenderer.h"

#include "Model/Base/Objects/ReflectionPlane.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"

#include "BufferCapture.h"
#include "TestVenue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

using namespace UI::Gx;

// A viewport renderer of the venue on a counting renderer over the null device.
struct Targets
{
    // A feature level of -1 is passed on to the device like any other value. The level is set
    // before the resources and the viewport renderer are created, so both creations meet the level
    // under test.
    explicit Targets(int featureLevel = -1)
    {
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        device.featureLevel = featureLevel;
        resources = RenderResources::Create(&device);
        // Counted between the two creations, so the number covers the shared resources alone and
        // stays a baseline for what the viewport renderer adds.
        sharedTextures = device.liveTextures;
        viewport.reset(ViewportRenderer::Create(*venue.project, &device, resources.get()));
        // Skips everything made during construction, so the first call of Made reports only what
        // the test itself causes.
        made = device.textureNames.size();
    }
    ~Targets()
    {
        // Users go before what they were created from: the viewport renderer, then the project,
        // then the shared resources. The device is the first member and so is destroyed last. A
        // test may already have reset the viewport renderer, in which case the first reset does
        // nothing.
        viewport.reset();
        venue.project.reset();
        resources.reset();
    }
    // The textures asked for since the last call, by name (the last description of each name).
    std::map<std::string, TextureDescription> Made()
    {
        // Textures sharing a name collapse into one entry, so a test that must count equal names
        // has to read the device's own lists.
        std::map<std::string, TextureDescription> byName;
        // The device's name and description lists run in parallel: one index names the same
        // texture in both.
        for (std::size_t i = made; i < device.textureNames.size(); ++i)
            byName[device.textureNames[i]] = device.textureDescriptions[i];
        // Moves the mark forward, so each call reports a texture once. Calling it and ignoring the
        // result discards what earlier steps made.
        made = device.textureNames.size();
        return byName;
    }
    RenderingContext Context(int width, int height, float pixelScale = 1.0f, std::int32_t outputMode = 0)
    {
        // The view starts at 0, 0; the renderer's native sizes are later compared with the
        // context's scaledViewport, whose entries 2 and 3 are the width and height after the pixel
        // scale.
        RenderingContext context(0, 0, width, height, pixelScale, 1.0f);
        context.outputMode = outputMode;
        return context;
    }

    TestSupport::BufferCapture device;
    std::unique_ptr<RenderResources> resources;
    TestVenue::Venue venue;
    std::unique_ptr<ViewportRenderer> viewport;
    // Index into the device's texture lists of the first texture not yet reported by Made.
    std::size_t made = 0;
    int sharedTextures = 0; // the shared resources' own
};

// Runs creation twice, with a new device each time, and calls none of the Ensure methods, so the
// targets checked here exist before any frame size is known.
TEST(GxViewportTargets, TheFixedGroupIsMadeAtCreationWithTheActiveIdsOnlyWithTheMultiSelectionProgram)
{
    for (int level : {-1, 1})
    {
        SCOPED_TRACE(level == 1 ? "feature level 10_1" : "the device's level");
        Targets t(level);
        const ViewportRenderer::Targets& g = t.viewport->GetTargets();
        // The two adaptation textures must be distinct, and their contents still count as
        // uninitialised right after creation.
        ASSERT_NE(g.idBufferCpu, nullptr);
        EXPECT_NE(g.luminanceAdaptation[0], nullptr);
        EXPECT_NE(g.luminanceAdaptation[1], nullptr);
        EXPECT_NE(g.luminanceAdaptation[0], g.luminanceAdaptation[1]);
        EXPECT_FALSE(g.luminanceAdaptationInitialised);
        // At level 1 the active id texture and its CPU copy are both absent and the stored width
        // stays 0; otherwise both exist and the width is 256.
        const bool multiSelection = level != 1;
        EXPECT_EQ(g.activeIds != nullptr, multiSelection);
        EXPECT_EQ(g.activeIdsCpu != nullptr, multiSelection);
        EXPECT_EQ(g.activeIdsWidth, multiSelection ? 256u : 0u);
    }
}

TEST(GxViewportTargets, TheNativeGroupFollowsTheScaledViewAndTheMultisamplingChoice)
{
    // One call of EnsureNativeTargets: the view it is given, whether it must make textures, and
    // whether the result is multisampled.
    struct Case
    {
        const char* name;
        int width, height;
        float pixelScale;
        std::int32_t outputMode;
        bool rebuilt, multisampled;
    };
    // The rows run in order on one renderer, so "rebuilt" depends on the row before. The last two
    // rows share the size 321 x 240 and differ in output mode alone, which shows that a change of
    // the multisampling choice is enough for a rebuild. Inserting or moving a row can change the
    // expectation of the next one.
    const Case cases[] = {
        {"first frame", 320, 240, 1.0f, 0, true, true},
        {"the same size again", 320, 240, 1.0f, 0, false, true},
        {"one pixel wider", 321, 240, 1.0f, 0, true, true},
        {"pixel scale 1.9 keeps multisampling", 321, 240, 1.9f, 0, true, true},
        {"pixel scale 1.95 turns it off", 321, 240, 1.95f, 0, true, false},
        {"output mode 2 turns it off", 321, 240, 1.0f, 2, true, false},
        {"back to output mode 0", 321, 240, 1.0f, 0, true, true},
    };
    Targets t;
    // A reference to the renderer's own structure, so each step reads the state after the latest
    // rebuild.
    const ViewportRenderer::Targets& g = t.viewport->GetTargets();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderingContext context = t.Context(c.width, c.height, c.pixelScale, c.outputMode);
        t.viewport->EnsureNativeTargets(context);
        // Taken in every step, even when nothing should be made, so textures of one step are never
        // counted in the next.
        const auto made = t.Made();
        EXPECT_EQ(!made.empty(), c.rebuilt);
        EXPECT_EQ(g.multisampled, c.multisampled);
        EXPECT_EQ(g.msaaColor != nullptr, c.multisampled);
        // Compared with the context's scaled size and not the row's width: at pixel scale 1.9 the
        // width 321 becomes about 610 pixels.
        EXPECT_EQ(g.nativeSize[0], context.scaledViewport[2]);
        // Without a rebuild the map is empty, and the lookups with at() below would throw.
        if (!c.rebuilt)
            continue;
        const std::uint32_t w = std::uint32_t(context.scaledViewport[2]), h = std::uint32_t(context.scaledViewport[3]);
        ASSERT_TRUE(made.count("Native Depth Buffer"));
        EXPECT_EQ(made.at("Native Depth Buffer").format, TextureFormat::Depth32F);
        EXPECT_EQ(made.at("Native Depth Buffer").width, w);
        EXPECT_EQ(made.at("Native Depth Buffer").height, h);
        EXPECT_EQ(made.at("Native Depth Buffer").flags, TextureShaderReadable | TextureTarget);
        EXPECT_EQ(made.at("ID Buffer").format, TextureFormat::R32U);
        EXPECT_EQ(made.at("Depth Buffer R32 Resolve").format, TextureFormat::R32F);
        // The CPU copy of the depth is one pixel wide whatever the size of the view.
        EXPECT_EQ(made.at("Depth Buffer Pixel CPU").width, 1u);
        EXPECT_EQ(made.at("Depth Buffer Pixel CPU").flags, TextureCpuReadable);
        // When multisampling is off the texture must not be made at all, so its name has to be
        // missing from this step's list.
        EXPECT_EQ(made.count("MSAA Color"), c.multisampled ? 1u : 0u);
        if (c.multisampled)
        {
            EXPECT_EQ(made.at("MSAA Color").format, TextureFormat::Bgra8Srgb);
            EXPECT_EQ(made.at("MSAA Color").sampleCount, 4u);
            EXPECT_EQ(made.at("MSAA Depth").sampleCount, 4u);
            EXPECT_EQ(made.at("MSAA Depth").width, w);
        }
    }
}

// The native and live groups depend on each other in one direction: rebuilding the native group
// drops the live one, while rebuilding the live group leaves an up-to-date native group alone.
TEST(GxViewportTargets, AViewResizedByOnePixelRebuildsTheLiveGroupOnTheNextCheck)
{
    Targets t;
    RenderingContext context = t.Context(640, 360);
    t.viewport->EnsureLiveTargets(context, 12);
    ASSERT_NE(t.viewport->GetTargets().gBuffer0, nullptr);
    // Discards the first build, so the next check sees only what the repeated call makes.
    t.Made();
    t.viewport->EnsureLiveTargets(context, 12);
    EXPECT_TRUE(t.Made().empty()) << "the same size twice builds nothing";
    RenderingContext wider = t.Context(641, 360);
    t.viewport->EnsureNativeTargets(wider);
    EXPECT_EQ(t.viewport->GetTargets().gBuffer0, nullptr) << "the native rebuild drops the live group";
    // The stored size goes back to 0 together with the textures, so it no longer matches any real
    // view and the next live check has to build again.
    EXPECT_EQ(t.viewport->GetLiveTargetSize()[0], 0);
    // Discards the native group's new textures; otherwise the check below that the live call makes
    // no native depth buffer would find them.
    t.Made();
    t.viewport->EnsureLiveTargets(wider, 12);
    const auto made = t.Made();
    EXPECT_TRUE(made.count("GBuffer0"));
    EXPECT_FALSE(made.count("Native Depth Buffer")) << "the native group stands";
    EXPECT_EQ(made.at("GBuffer0").width, 1288u) << "641 x 720 / 360 = 1282, up to a multiple of 8";
}

TEST(GxViewportTargets, TheLiveGroupHasItsNamesFormatsAndFractionalSizes)
{
    Targets t;
    // A level-4 view 8 x 8: the minimum height 240 gives a live size of 240 x 240; sizes below follow from it.
    RenderingContext context = t.Context(8, 8);
    t.viewport->EnsureLiveTargets(context, 4);
    const auto made = t.Made();
    struct Row
    {
        const char* name;
        TextureFormat format;
        std::uint32_t width, height;
    };
    // With a live size of 240 the divisors show directly in the numbers: 120 is a half, 60 a
    // quarter and 30 an eighth.
    const Row rows[] = {
        {"GBuffer0", TextureFormat::Rgba16F, 240, 240},
        {"GBuffer1", TextureFormat::Rgba16F, 240, 240},
        {"Main Live Output", TextureFormat::R11G11B10F, 240, 240},
        {"Reflections", TextureFormat::Rgba16F, 240, 240},
        {"Live Depth/Stencil Buffer", TextureFormat::Depth32F, 240, 240},
        {"Blurred Opaque", TextureFormat::R11G11B10F, 60, 60},
        {"Half Resolution Depth", TextureFormat::Depth32F, 120, 120},
        {"Half Resolution Color 2", TextureFormat::R11G11B10F, 120, 120},
        {"Quarter Resolution Depth", TextureFormat::Depth32F, 60, 60},
        {"Quarter Resolution Color", TextureFormat::R11G11B10F, 60, 60},
        {"Bloom 1/4", TextureFormat::R11G11B10F, 60, 60},
        {"Bloom 1/8 Processing", TextureFormat::R11G11B10F, 30, 30},
        {"FXAA Buffer", TextureFormat::Rgba8, 240, 240},
        {"FXAA Output Buffer", TextureFormat::Rgba8Srgb, 240, 240},
        {"SSAO Buffer", TextureFormat::R8, 120, 120},
        {"Half Resolution Normals", TextureFormat::Rgba16F, 120, 120},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Stops the test at the first missing name, because at() on the next line would throw for
        // it.
        ASSERT_TRUE(made.count(r.name));
        const TextureDescription& d = made.at(r.name);
        EXPECT_EQ(d.format, r.format);
        EXPECT_EQ(d.width, r.width);
        EXPECT_EQ(d.height, r.height);
        EXPECT_EQ(d.flags, TextureShaderReadable | TextureTarget);
        EXPECT_EQ(d.sampleCount, 1u);
    }
    EXPECT_FALSE(made.count("Live Depth Buffer Read")) << "no reflection planes: no copies";
    const ViewportRenderer::Targets& g = t.viewport->GetTargets();
    // Without reflection planes no separate readable copy is made: the read pointer and the depth
    // target are the same texture.
    EXPECT_EQ(g.liveDepthRead, g.liveDepth);
    EXPECT_EQ(g.halfDepthRead, g.halfDepth);
    EXPECT_TRUE(g.ssaoTargetsPresent);
    // The four luminance textures, 1, 4, 16 and 64 on a side, in that order.
    std::vector<std::uint32_t> sides;
    // Reads the device's lists directly, since Made keeps one description for each name and would
    // show just the last of the four.
    for (std::size_t i = 0; i < t.device.textureNames.size(); ++i)
        if (t.device.textureNames[i] == "Luminance Buffer")
            sides.push_back(t.device.textureDescriptions[i].width);
    EXPECT_EQ(sides, (std::vector<std::uint32_t>{1, 4, 16, 64}));
}

TEST(GxViewportTargets, AnEightByEightLiveSizeHasHalfQuarterAndBloomSizesOfItsOwn)
{
    Targets t;
    // No level's minimum height allows 8 rows: the size is stored as the frame entry stores it.
    t.viewport->StoreLiveTargetSize(8, 8);
    // CreateLiveTargets takes a format but no size, so the size has to be stored first. From 8 the
    // sides come out as 4 for a half, 2 for a quarter and 1 for an eighth, the smallest side a
    // texture can have.
    t.viewport->CreateLiveTargets(TextureFormat::R11G11B10F);
    const auto made = t.Made();
    struct Row
    {
        const char* name;
        std::uint32_t side;
    };
    for (const Row& r : {Row{"GBuffer0", 8}, Row{"Half Resolution Depth", 4}, Row{"Quarter Resolution Color", 2},
                         Row{"Blurred Opaque", 2}, Row{"Bloom 1/4", 2}, Row{"Bloom 1/8", 1}})
    {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(made.count(r.name));
        EXPECT_EQ(made.at(r.name).width, r.side);
        EXPECT_EQ(made.at(r.name).height, r.side);
    }
    EXPECT_EQ(t.viewport->GetTargets().bloomSize4[0], 2);
    EXPECT_EQ(t.viewport->GetTargets().bloomSize8[0], 1);
}

// The view stays 640 x 360 throughout, so each rebuild here comes from the quality level or from
// the reflection planes and not from a resize.
TEST(GxViewportTargets, TheLiveGroupFollowsTheQualityLevelAndTheReflectionPlanes)
{
    Targets t;
    RenderingContext context = t.Context(640, 360);
    struct Step
    {
        const char* name;
        std::int32_t quality;
        int planes; // reflection planes in the project at the step
        bool rebuilt;
        TextureFormat colour, depth;
        bool copies;
    };
    // Each row builds on the one before. Going from 11 to 12 keeps both formats and still
    // rebuilds, so the level itself is part of the check. The last three rows stay at level 10,
    // where adding or removing the plane is the only change.
    const Step steps[] = {
        {"quality 11", 11, 0, true, TextureFormat::R11G11B10F, TextureFormat::Depth32F, false},
        {"quality 11 again", 11, 0, false, TextureFormat::R11G11B10F, TextureFormat::Depth32F, false},
        {"quality 12, the same formats", 12, 0, true, TextureFormat::R11G11B10F, TextureFormat::Depth32F, false},
        {"a still image", 10, 0, true, TextureFormat::Rgba16F, TextureFormat::Depth32F, false},
        {"a first reflection plane", 10, 1, true, TextureFormat::Rgba16F, TextureFormat::Depth32FStencil8, true},
        {"the plane removed", 10, 0, true, TextureFormat::Rgba16F, TextureFormat::Depth32F, false},
    };
    // Set while the plane is in the project's object list, so a step adds or removes it only when
    // its plane count differs from the current state.
    Model::Base::ReflectionPlane* plane = nullptr;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        if (s.planes && !plane)
        {
            plane = new Model::Base::ReflectionPlane(t.venue.project.get());
            // The project's list takes the plane from here; the test reaches it again only to find
            // its index for removal.
            t.venue.project->Objects.AddWithoutUndo(plane);
        }
        else if (!s.planes && plane)
        {
            t.venue.project->Objects.DeleteAt(t.venue.project->Objects.IndexOf(plane));
            // Cleared as soon as the plane has left the list, so the pointer is not used after the
            // deletion.
            plane = nullptr;
        }
        // Runs after the project was edited and before the targets are checked, so the check meets
        // the set of planes that belongs to this step.
        t.viewport->GetProjectRenderer()->Synchronize(&t.device, t.resources.get());
        t.viewport->EnsureLiveTargets(context, s.quality);
        const auto made = t.Made();
        EXPECT_EQ(!made.empty(), s.rebuilt);
        EXPECT_EQ(t.viewport->GetLiveQualityLevel(), s.quality);
        if (!s.rebuilt)
            continue;
        EXPECT_EQ(made.at("Main Live Output").format, s.colour);
        EXPECT_EQ(made.at("Live Depth/Stencil Buffer").format, s.depth);
        EXPECT_EQ(made.at("Half Resolution Depth").format, s.depth);
        // With a plane the depth format gains a stencil part, and full, half and quarter depth
        // each get a separate copy for reading. The live copy is R32F, which holds depth without
        // stencil.
        EXPECT_EQ(made.count("Live Depth Buffer Read"), s.copies ? 1u : 0u);
        EXPECT_EQ(made.count("Half Resolution Depth Read"), s.copies ? 1u : 0u);
        EXPECT_EQ(made.count("Quarter Resolution Depth Read"), s.copies ? 1u : 0u);
        if (s.copies)
        {
            EXPECT_EQ(made.at("Live Depth Buffer Read").format, TextureFormat::R32F);
        }
        const ViewportRenderer::Targets& g = t.viewport->GetTargets();
        EXPECT_EQ(g.liveDepthRead == g.liveDepth, !s.copies);
    }
}

TEST(GxViewportTargets, TheTransparencyGroupExistsOnlyWhileTheFrameHasTransparentBodies)
{
    Targets t;
    RenderingContext context = t.Context(640, 360);
    // The live group comes first because the transparency targets take their sizes from the live
    // size, not from an argument.
    t.viewport->EnsureLiveTargets(context, 12);
    const ViewportRenderer::Targets& g = t.viewport->GetTargets();
    struct Step
    {
        const char* name;
        bool transparency, fullResolution;
        std::int32_t quality;
        bool full, reduced;
    };
    // The first row asks for full resolution without transparent bodies and must get nothing: that
    // flag only adds to the group and does not create it alone. The last row checks that targets
    // already built are released again.
    const Step steps[] = {
        {"no transparent bodies, lasers lit", false, true, 12, false, false},
        {"transparent bodies", true, false, 12, false, true},
        {"and full resolution", true, true, 12, true, true},
        {"gone again", false, false, 12, false, false},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        t.viewport->EnsureTransparencyTargets(s.transparency, s.fullResolution, s.quality);
        EXPECT_EQ(g.volumetricFullResolution != nullptr, s.full);
        EXPECT_EQ(g.transparentDepth1 != nullptr, s.full);
        EXPECT_EQ(g.transparentDepth2 != nullptr, s.reduced);
        EXPECT_EQ(g.transparentDepth4 != nullptr, s.reduced);
    }
    // The loop ended with the group released, so after this discard the next call has to make all
    // of its textures anew.
    t.Made();
    // Level 10 changes the colour format to Rgba16F, but the sizes still come from the live group
    // built at level 12: 1280 wide, then 640 and 320.
    t.viewport->EnsureTransparencyTargets(true, true, 10);
    const auto made = t.Made();
    EXPECT_EQ(made.at("Volumetric Full Res 2").format, TextureFormat::Rgba16F);
    EXPECT_EQ(made.at("Transparent Depth 1/1").width, 1280u) << "640 x 360 at level 12 lives at 1280 x 720";
    EXPECT_EQ(made.at("Transparent Depth 1/2").width, 640u);
    EXPECT_EQ(made.at("Transparent Depth 1/4").width, 320u);
    t.viewport->ReleaseLiveTargets();
    EXPECT_EQ(g.transparentDepth2, nullptr) << "the live release takes the transparency group with it";
}

TEST(GxViewportTargets, EveryTargetIsGivenBackWithTheRenderer)
{
    Targets t;
    RenderingContext context = t.Context(640, 360);
    t.viewport->EnsureLiveTargets(context, 12);
    t.viewport->EnsureTransparencyTargets(true, true, 12);
    // Guards the check below: it proves that many textures were alive beyond the shared ones, so
    // returning to the baseline means something.
    EXPECT_GT(t.device.liveTextures, t.sharedTextures + 30);
    // The shared resources are still alive at this point, so the count must fall to their own
    // number and not to 0.
    t.viewport.reset();
    EXPECT_EQ(t.device.liveTextures, t.sharedTextures);
}

// The frame entry's live target size: at most 2160 rows, at least the level's minimum, multiples of 8.
TEST(GxViewportTargets, TheLiveTargetSizeFollowsTheViewportAndTheLevel)
{
    struct Case
    {
        int width, height, level;
        std::int32_t expected[2];
    };
    // 3840 x 2400 is scaled by 2160 / 2400 = 0.9 to 3456 x 2160. 640 x 360 at level 3 grows to 960
    // x 540, and 540 rounds up to 544. 1919 x 1081 already exceeds the minimum of level 2, so it
    // is just rounded up to 1920 x 1088. A width of 0 makes both results 0, so an empty view is
    // not raised to the minimum.
    const Case cases[] = {
        {3840, 2400, 12, {3456, 2160}}, {640, 360, 1, {1920, 1080}}, {640, 360, 4, {640, 360}},
        {640, 360, 2, {1280, 720}},     {640, 360, 3, {960, 544}},   {1919, 1081, 2, {1920, 1088}},
        {0, 240, 2, {0, 0}},            {1, 1, 4, {240, 240}},       {8, 8, 10, {720, 720}},
    };
    for (const Case& c : cases)
    {
        // Left without a starting value, so the function has to write both entries, for an empty
        // view as well.
        std::int32_t size[2];
        ViewportRenderer::ComputeLiveTargetSize(c.width, c.height, c.level, size);
        EXPECT_EQ(size[0], c.expected[0]) << c.width << " x " << c.height << " at level " << c.level;
        EXPECT_EQ(size[1], c.expected[1]) << c.width << " x " << c.height << " at level " << c.level;
    }
}

// A frame on the null device, drawn into a texture of its own.
void RenderFrame(Targets& t, std::int32_t space, std::int32_t quality, RenderingContext* given = nullptr)
{
    TextureDescription description;
    description.format = TextureFormat::Bgra8Srgb;
    description.flags = TextureShaderReadable | TextureTarget;
    description.width = 64;
    description.height = 48;
    Texture* output = t.device.CreateTexture(description, nullptr);
    // Works on a copy, so setting the model space below leaves the caller's context as it was.
    RenderingContext context = given ? *given : t.Context(64, 48);
    context.modelSpace = space;
    CameraView camera;
    camera.eye = {0, 2, 10};
    camera.target = {0, 2, 0};
    camera.up = {0, 1, 0};
    // The callback is left empty, so it adds no drawing commands of its own to the frame.
    t.viewport->Render(output, context, camera, quality, [](RenderCommandEncoder*) {});
    // The output belongs to this function and is released once Render has returned, so repeated
    // frames do not pile up live textures.
    t.device.ReleaseTexture(output);
}

TEST(GxViewportRenderer, TheHazeClockAdvancesByTheSimulationDeltaAndWrapsAfter30000)
{
    Targets t;
    // This is 0.0125, just more than the tolerance of 0.01 used below, so a clock that stood still
    // would fail the first case.
    const float step = 0.25f * 3.0f / 60.0f; // the default speed times 3 times the first delta
    struct Case
    {
        const char* name;
        float before;
        std::int32_t quality;
        float after;
    };
    // The second case passes 30000 by a few thousandths and wraps to 0. The third lands on 30000
    // after float rounding and must stay there, so the wrap happens above the limit and not at it.
    const Case cases[] = {
        {"a live frame", 100.0f, 2, 100.0f + step},
        {"just below the end", 29999.99f, 2, 0.0f},
        {"exactly at the end", 30000.0f - step, 2, 30000.0f},
    };
    for (const Case& c : cases)
    {
        // Set before each frame, so a case does not depend on where the previous one left the
        // clock.
        t.viewport->SetHazeClock(c.before);
        RenderFrame(t, ModelSpaceLive, c.quality);
        EXPECT_NEAR(t.viewport->GetHazeClock(), c.after, 0.01f) << c.name;
    }
    // A still image starts from the context's start time, whatever the clock held.
    RenderingContext still = t.Context(64, 48);
    // The start time of 20000 counts as 20 in the expected value: 0.25 * 3 * 20 = 15. Had the
    // frame continued from the clock's 5, the result would stay close to 5.
    still.startTime = 20000;
    t.viewport->SetHazeClock(5.0f);
    RenderFrame(t, ModelSpaceLive, 10, &still);
    EXPECT_NEAR(t.viewport->GetHazeClock(), 0.25f * 3.0f * 20.0f, 1e-4f);
    EXPECT_EQ(t.device.materialFilterMode, 1u) << "anisotropic for the still image";
    // A live frame after the still one must put the filter mode back, since the device keeps the
    // last mode it was given.
    RenderFrame(t, ModelSpaceLive, 2);
    EXPECT_EQ(t.device.materialFilterMode, 0u);
}

TEST(GxViewportRenderer, LiveFramesCopyEachObjectsMotionIntoItsLiveCopy)
{
    Targets t;
    const Core::Types::Composite::Matrix4f motion = Core::Types::Composite::Matrix4f::Translation(0, 1, 0);
    *t.venue.box->MotionTransformation.GetValuePointer() = motion;
    // A frame in another model space runs first, while the live copy still has its default value,
    // to show that rendering alone does not copy the motion.
    RenderFrame(t, ModelSpaceScreen, 2);
    EXPECT_EQ(t.venue.box->LiveMotionTransformation.Get(), Core::Types::Composite::Matrix4f()) << "not live";
    RenderFrame(t, ModelSpaceLive, 2);
    EXPECT_EQ(t.venue.box->LiveMotionTransformation.Get(), motion);
    // The fixture's live copy stays at the default matrix, so the box's motion did not spread to
    // other objects.
    EXPECT_EQ(t.venue.fixture->LiveMotionTransformation.Get(), Core::Types::Composite::Matrix4f());
}

TEST(GxViewportRenderer, ViewportRenderersRegisterWithTheSharedProjectRendererAndLeaveInOrder)
{
    Targets t;
    // Both extra renderers are declared after the fixture, so they are destroyed before its
    // project, resources and device, even if the test ends early.
    std::unique_ptr<ViewportRenderer> second(ViewportRenderer::Create(*t.venue.project, &t.device, t.resources.get()));
    std::unique_ptr<ViewportRenderer> third(ViewportRenderer::Create(*t.venue.project, &t.device, t.resources.get()));
    ProjectRenderer* shared = t.viewport->GetProjectRenderer();
    EXPECT_EQ(second->GetProjectRenderer(), shared);
    EXPECT_EQ(third->GetProjectRenderer(), shared);
    // Being registered is not the same as being active: three renderers exist, but none counts
    // until SetLiveView(true).
    EXPECT_EQ(shared->CountActiveViewportRenderers(), 0u);
    t.viewport->SetLiveView(true);
    third->SetLiveView(true);
    EXPECT_EQ(shared->CountActiveViewportRenderers(), 2u);
    // The second renderer was never made live, so removing it from between the others must leave
    // the count at 2. The third was live, so its removal brings the count down to 1.
    second.reset();
    EXPECT_EQ(shared->CountActiveViewportRenderers(), 2u);
    third.reset();
    EXPECT_EQ(shared->CountActiveViewportRenderers(), 1u);
    // The frame's starting values.
    EXPECT_EQ(t.viewport->GetQualityFactor(), 0.25f);
    EXPECT_NEAR(t.viewport->GetSimulationDelta(), 0.016666668f, 1e-9f);
    // No live targets have been built for this renderer yet, and -1 marks that no quality level is
    // stored.
    EXPECT_EQ(t.viewport->GetLiveQualityLevel(), -1);
    EXPECT_EQ(t.viewport->GetTimerIndex(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(t.viewport->GetGpuTimer(i), nullptr);
}

} // namespace
