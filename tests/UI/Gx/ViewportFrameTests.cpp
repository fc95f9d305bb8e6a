// Frames of the test venue through the viewport renderer's simple path on llvmpipe: wireframe, plot and solid
// unlit views, read back and probed with tolerances.

#include "UI/Gx/ViewportRenderer.h"

#include "Model/Base/Fixtures/WaterJetFixture.h"
#include "Model/RealTime/Manager.h"
#include "Model/Wizards/Box.h"
#include "UI/Gx/BodyRenderInstance.h"

#include "FrameTesting.h"


#include "Core/Windows/MessageLoop.h"
#include "Core/Windows/Window.h"
#include "Platform/Windowing/Dialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

using namespace FrameTesting;
using Core::Types::Composite::Vector3f;

class ViewportFrames : public VenueTest
{
protected:
    void SetUp() override
    {
        VenueTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RenderLock lock(*resources);
        viewport.reset(ViewportRenderer::Create(*venue->project, renderer.get(), resources.get()));
        output = MakeOutput(*renderer, 320, 240);
        ASSERT_TRUE(output);
    }
    void ReleaseVenue() override
    {
        if (output)
            renderer->ReleaseTexture(output);
        viewport.reset();
    }

    Picture Frame(RenderingContext& context, const CameraView& camera, int quality = 2,
                  ViewportRenderer::Overlay overlay = [](RenderCommandEncoder*) {})
    {
        {
            RenderLock lock(*resources);
            viewport->Render(output, context, camera, quality, overlay);
        }
        Picture picture(320, 240);
        EXPECT_TRUE(picture.Read(*renderer, output));
        return picture;
    }

    std::unique_ptr<ViewportRenderer> viewport;
    Texture* output = nullptr;
};

// Whether some pixel of the rectangle (inclusive) is within the tolerance of the colour.
::testing::AssertionResult Finds(const Picture& picture, int x0, int y0, int x1, int y1, Pixel colour, int tolerance)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (Near(picture.At(x, y), colour.r, colour.g, colour.b, tolerance))
                return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no " << colour << " in (" << x0 << ", " << y0 << ") - (" << x1 << ", "
                                         << y1 << "); the centre holds " << picture.At((x0 + x1) / 2, (y0 + y1) / 2);
}

Pixel Of(Core::Types::Color c)
{
    return Pixel{c.red, c.green, c.blue, 255};
}

// The three simple views of the venue, each probed where its drawing style puts colour. Front view: the camera at
// (0, 1.5, 10), 11.05 x 8.28 m on 320 x 240 pixels; top view the same size about the origin, -z up the screen.
TEST_F(ViewportFrames, WireframePlotAndSolidViewsDrawTheVenueInTheirStyles)
{
    using Venue = TestVenue::Venue;
    const Pixel black{0, 0, 0, 0}, white{255, 255, 255, 0};
    struct Probe
    {
        int x0, y0, x1, y1;
        Pixel colour;
        int tolerance;
        const char* what;
    };
    struct Case
    {
        const char* name;
        std::int32_t kind, space;
        bool solid;
        float pixelScale;
        CameraView camera;
        std::vector<Probe> probes;
    };
    const CameraView front = Camera(Vector3f(0, 1.5f, 10), Vector3f(0, 1.5f, 0));
    const CameraView top = Camera(Vector3f(0, 10, 0.01f), Vector3f(0, 0, 0));
    const CameraView corner = Camera(Vector3f(4, 4, 9), Vector3f(0, 1, 0));
    const Case cases[] = {
        {"wireframe",
         ViewFront,
         ModelSpaceScreen,
         false,
         1.0f,
         front,
         {{100, 100, 100, 100, black, 8, "black inside the wall"},
          {150, 45, 170, 50, Of(Venue::WallColor), 70, "the wall's top edge"},
          {95, 132, 110, 137, Of(Venue::BoxColor), 70, "the box's top edge"},
          {214, 144, 222, 149, Of(Venue::FixtureColor), 70, "the fixture's top edge"},
          {120, 55, 180, 70, Of(Venue::TrussColor), 60, "the truss"}}},
        {"wireframe without multisampling",
         ViewFront,
         ModelSpaceScreen,
         false,
         2.0f,
         front,
         {{100, 100, 100, 100, black, 8, "black inside the wall"},
          {150, 45, 170, 50, Of(Venue::WallColor), 70, "the wall's top edge"},
          {95, 132, 110, 137, Of(Venue::BoxColor), 70, "the box's top edge"}}},
        {"plot",
         ViewTop,
         ModelSpacePlot,
         false,
         1.0f,
         top,
         {{100, 120, 100, 120, white, 8, "white paper inside the box"},
          {86, 110, 90, 130, black, 140, "the box's left edge, dark on the paper"},
          {40, 40, 40, 40, white, 8, "white paper inside the floor"}}},
        {"solid unlit",
         ViewPerspective,
         ModelSpaceScreen,
         true,
         1.0f,
         corner,
         {{5, 5, 5, 5, black, 8, "black above the wall"},
          {200, 60, 200, 60, Pixel{40, 80, 220, 0}, 90, "the wall, shaded"},
          {110, 130, 110, 130, Pixel{220, 40, 40, 0}, 90, "the box, shaded"},
          {150, 200, 150, 200, Pixel{128, 128, 128, 0}, 70, "the floor, shaded"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int w = int(320 / c.pixelScale), h = int(240 / c.pixelScale);
        RenderingContext context = Context(c.kind, c.space, c.solid, c.pixelScale, w, h);
        const Picture picture = Frame(context, c.camera);
        picture.Keep(std::string("frame-") + c.name);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Finds(picture, p.x0, p.y0, p.x1, p.y1, p.colour, p.tolerance)) << p.what;
    }
}

// Shading, not flat colour: the box's top and front faces differ in brightness, and each stays red.
TEST_F(ViewportFrames, SolidFacesAreShadedByTheirTurnToTheEye)
{
    RenderingContext context = Context(ViewPerspective, ModelSpaceScreen, true);
    const Picture picture = Frame(context, Camera(Vector3f(-2, 3, 4), Vector3f(-2, 0.5f, 0)));
    picture.Keep("frame-box-faces");
    const Pixel topFace = picture.At(160, 95), frontFace = picture.At(160, 150);
    EXPECT_GT(topFace.r, 2 * topFace.g) << topFace;
    EXPECT_GT(frontFace.r, 2 * frontFace.g) << frontFace;
    EXPECT_GT(std::abs(topFace.r - frontFace.r), 8) << topFace << " against " << frontFace;
}

// A selected box moved by its top-view plot transformation: pass 6 draws it at the moved place in the selection
// colour, pass 5 a faded copy (line colour 204) at its own place; unselected, no copy.
TEST_F(ViewportFrames, APlotViewShowsAFadedCopyOfAPlotMovedSelectedBodyAtItsOwnPlace)
{
    *venue->box->PlotTopTransformation.GetValuePointer() = Core::Types::Composite::Matrix4f::Translation(3, 0, 0);
    // Lines three pixels wide, so that they cover whole pixels.
    *venue->box->Layer.Get()->PaperWeight.GetValuePointer() = 3.0f;
    const CameraView top = Camera(Vector3f(0, 10, 0.01f), Vector3f(0, 0, 0));
    for (bool selected : {true, false})
    {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        venue->box->Selected.Set(selected, false);
        RenderingContext context = Context(ViewTop, ModelSpacePlot, false);
        const Picture picture = Frame(context, top);
        picture.Keep(selected ? "frame-plot-shadow" : "frame-plot-no-shadow");
        // The moved box: x 0.5 to 1.5 m, pixels 174 to 203.
        const Core::Types::Color selection = context.selectionColor;
        if (selected)
            EXPECT_TRUE(Finds(picture, 172, 110, 177, 130, Of(selection), 40)) << "the moved box, selected";
        else
            EXPECT_TRUE(Finds(picture, 172, 110, 177, 130, Pixel{0, 0, 0, 0}, 40)) << "the moved box";
        // Its own place: x -2.5 to -1.5 m, pixels 88 to 117.
        const bool copy = bool(Finds(picture, 85, 110, 91, 130, Pixel{204, 204, 204, 0}, 12));
        EXPECT_EQ(copy, selected) << "the faded copy at the box's own place";
        EXPECT_FALSE(Finds(picture, 85, 110, 91, 130, Pixel{0, 0, 0, 0}, 60)) << "no full-strength box there";
    }
}

// Live wireframe frames take the simple path and time it: timestamps 0, 1, 2 and 6, none of the lit path's; the
// records of a frame arrive two frames later; frames that are not live start no timer at all.
TEST_F(ViewportFrames, LiveFramesAreTimedWithTheirFourTimestampsAndOthersAreNot)
{
    const CameraView camera = Camera(Vector3f(4, 4, 9), Vector3f(0, 1, 0));
    Core::Windows::ModalEndCount.store(0);
    for (int i = 0; i < 3; ++i)
    {
        RenderingContext context = Context(ViewPerspective, ModelSpaceScreen, true);
        Frame(context, camera);
    }
    EXPECT_EQ(viewport->GetFrameNumber(), 0) << "no live frame yet";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(renderer->ReadGpuTimer(viewport->GetGpuTimer(i)), nullptr) << "timer " << i << " never ran";

    for (int frame = 1; frame <= 3; ++frame)
    {
        RenderingContext context = Context(ViewPerspective, ModelSpaceLive, false);
        Frame(context, camera);
        EXPECT_EQ(viewport->GetFrameNumber(), frame);
        EXPECT_EQ(viewport->GetHistoryIndex(), frame < 3 ? 0 : 1)
            << "frame " << frame << ": the record of the frame two before, none for the first two";
    }
    const double* record = viewport->GetTimingHistory()[0].values;
    EXPECT_GE(record[0], 0.0) << "CPU seconds";
    for (int index = 0; index < 8; ++index)
    {
        const bool issued = index == 0 || index == 1 || index == 2 || index == 6;
        EXPECT_EQ(std::isnan(record[1 + index]), !issued) << "since the first, timestamp " << index;
        EXPECT_EQ(std::isnan(record[9 + index]), !issued) << "since the previous, timestamp " << index;
        if (issued)
        {
            EXPECT_GE(record[1 + index], 0.0) << index;
        }
    }
    EXPECT_EQ(record[1], 0.0) << "timestamp 0 is the first";
}

// A live frame draws the fixture's parts where the mechanical thread last posed them; other frames leave the
// drawn pose alone.
TEST_F(ViewportFrames, OnlyLiveFramesTakeTheFixturePartsLivePoses)
{
    const CameraView camera = Camera(Vector3f(4, 4, 9), Vector3f(0, 1, 0));
    Model::Base::LightingFixturePart* part = venue->fixture->Parts.Get(0);
    ASSERT_NE(part, nullptr);
    const Core::Types::Composite::Matrix4f posed = Core::Types::Composite::Matrix4f::Translation(0, 0.25f, 0);
    part->LiveTransformation.SetWithoutUndo(posed);
    const Core::Types::Composite::Matrix4f before = part->PublishedTransformation.Get();
    ASSERT_NE(std::memcmp(before.m, posed.m, 64), 0);

    RenderingContext screen = Context(ViewPerspective, ModelSpaceScreen, true);
    Frame(screen, camera);
    EXPECT_EQ(std::memcmp(part->PublishedTransformation.Get().m, before.m, 64), 0) << "not live: left alone";

    RenderingContext live = Context(ViewPerspective, ModelSpaceLive, false);
    Frame(live, camera);
    EXPECT_EQ(std::memcmp(part->PublishedTransformation.Get().m, posed.m, 64), 0) << "live: the pose drawn";
}

// A stall (here a message box) holds the records back: the frame that sees it and the nine after it store none.
TEST_F(ViewportFrames, FramesRightAfterAStallStoreNoTimingRecord)
{
    const CameraView camera = Camera(Vector3f(4, 4, 9), Vector3f(0, 1, 0));
    Core::Windows::ModalEndCount.store(0);
    auto liveFrame = [&] {
        RenderingContext context = Context(ViewPerspective, ModelSpaceLive, false);
        Frame(context, camera);
    };
    for (int i = 0; i < 3; ++i)
        liveFrame();
    ASSERT_EQ(viewport->GetHistoryIndex(), 1);
    Platform::Windowing::SetMessageBoxHook(
        [](const Platform::Windowing::MessageBoxRequest&) { return Platform::Windowing::DialogResults::Ok; });
    Core::Windows::ShowMessageBox(Core::Windows::WindowHandle(), Core::Types::String(u"Saved."),
                                  Core::Types::String(u"Showdeck"), 0);
    Platform::Windowing::SetMessageBoxHook(nullptr);
    for (int frame = 1; frame <= 10; ++frame)
    {
        liveFrame();
        EXPECT_EQ(viewport->GetHistoryIndex(), frame < 10 ? 1 : 2) << "frame " << frame << " after the stall";
        EXPECT_EQ(viewport->GetStallCountdown(), 10 - frame);
    }
}

// Views and calls no frame should meet: nothing is drawn, or it is drawn as the matrices stand, and the device
// reports no error (the test device fails the test on any).
TEST_F(ViewportFrames, BadViewsAndCallsDrawNothingOrWhatTheyCanWithoutAnError)
{
    const CameraView good = Camera(Vector3f(0, 1.5f, 10), Vector3f(0, 1.5f, 0));
    // Each case starts from a plot frame, on white paper: a frame of the case clears to black where it draws.
    RenderingContext first = Context(ViewFront, ModelSpacePlot, false);
    const Picture before = Frame(first, good);
    struct Case
    {
        const char* name;
        int width, height;
        float fieldOfView;
        std::int32_t space, quality;
        int output; // 1 kept, 2 drawn, 0 either (a one-pixel frame does not fit the 320 x 240 output)
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"a view of no pixels", 0, 0, 45.0f, ModelSpaceScreen, 2, 1},
        {"a view no pixel high", 320, 0, 45.0f, ModelSpaceLive, 2, 1},
        {"a view of one pixel", 1, 1, 45.0f, ModelSpaceScreen, 2, 0},
        {"a live view of one pixel", 1, 1, 45.0f, ModelSpaceLive, 2, 0},
        {"a field of view that is not a number", 320, 240, nan, ModelSpaceScreen, 2, 2},
        {"a field of view of zero", 320, 240, 0.0f, ModelSpaceLive, 2, 2},
        {"a quality outside the table", 320, 240, 45.0f, ModelSpaceLive, 99, 2},
        {"a negative quality", 320, 240, 45.0f, ModelSpaceLive, -3, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each from the good frame again.
        RenderingContext reset = Context(ViewFront, ModelSpacePlot, false);
        Frame(reset, good);
        CameraView camera = good;
        camera.verticalFieldOfView = c.fieldOfView;
        RenderingContext context = Context(ViewFront, c.space, false, 1.0f, c.width, c.height);
        const Picture after = Frame(context, camera, c.quality);
        if (c.output == 1)
        {
            EXPECT_EQ(after.bytes, before.bytes) << "nothing drawn";
        }
        else if (c.output == 2)
        {
            EXPECT_NE(after.bytes, before.bytes) << "a frame was drawn";
        }
    }
}

// An output that stayed behind the view's size (a swap chain that stopped resizing) keeps its frame without an
// error, with multisampling (no resolve into a texture of another size) and without.
TEST_F(ViewportFrames, AnOutputSmallerThanTheViewIsDrawnWithoutAnError)
{
    Texture* small = MakeOutput(*renderer, 100, 80);
    ASSERT_TRUE(small);
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(::testing::Message() << "pixel scale " << scale);
        RenderingContext context = Context(ViewFront, ModelSpaceScreen, false, scale, int(320 / scale),
                                           int(240 / scale));
        RenderLock lock(*resources);
        viewport->Render(small, context, Camera(Vector3f(0, 1.5f, 10), Vector3f(0, 1.5f, 0)), 2,
                         [](RenderCommandEncoder*) {});
    }
    RenderLock lock(*resources);
    renderer->ReleaseTexture(small);
}

// The overlay is called once per frame, on the finished frame with identity matrices, and goes before Render
// returns.
TEST_F(ViewportFrames, TheOverlayIsCalledOnceWithAnEncoderOnTheFrame)
{
    auto alive = std::make_shared<int>(0);
    int calls = 0;
    const float* view = nullptr;
    {
        RenderingContext context = Context(ViewFront, ModelSpaceScreen, false);
        RenderLock lock(*resources);
        viewport->Render(output, context, Camera(Vector3f(0, 1.5f, 10), Vector3f(0, 1.5f, 0)), 2,
                         [&calls, &view, alive](RenderCommandEncoder* encoder) {
                             ++calls;
                             view = encoder && encoder->GetDrawList() ? encoder->GetDrawList()->view : nullptr;
                             if (view)
                             {
                                 EXPECT_EQ(std::memcmp(view, Core::Types::Composite::Matrix4f().m, 64), 0);
                             }
                         });
    }
    EXPECT_EQ(calls, 1);
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(alive.use_count(), 1) << "the callable went with the frame";
}

// A set piece joins the picture at the next frame: a 1 m box at (-3.5, 2.5, 1) on a magenta layer, left of the
// truss and above the venue's box, shows its outline in the front wireframe view (29 px a metre: columns 44 to
// 73, rows 77 to 105) where the frame before showed none.
TEST_F(ViewportFrames, ASetPieceAddedToTheVenueIsDrawnAtTheNextFrame)
{
    const Core::Types::Color magenta{210, 40, 210};
    const CameraView front = Camera(Vector3f(0, 1.5f, 10), Vector3f(0, 1.5f, 0));
    RenderingContext context = Context(ViewFront, ModelSpaceScreen, false);
    const Picture before = Frame(context, front);
    EXPECT_FALSE(Finds(before, 40, 72, 78, 110, Of(magenta), 60)) << "nothing there yet";

    auto* piece = new Model::Wizards::Box(venue->project.get());
    *piece->Width.GetValuePointer() = 1.0f;
    *piece->Height.GetValuePointer() = 1.0f;
    *piece->Depth.GetValuePointer() = 1.0f;
    *piece->Transformation.GetValuePointer() = Core::Types::Composite::Matrix4f::Translation(-3.5f, 2.5f, 1.0f);
    piece->Layer.Set(TestVenue::AddLayer(*venue->project, magenta), false);
    venue->project->Objects.AddWithoutUndo(piece);

    const Picture after = Frame(context, front);
    after.Keep("frame-set-piece");
    EXPECT_TRUE(Finds(after, 50, 74, 66, 80, Of(magenta), 60)) << "the set piece's top edge";
    EXPECT_TRUE(Finds(after, 41, 84, 47, 98, Of(magenta), 60)) << "its left edge";
    EXPECT_TRUE(Finds(after, 58, 90, 58, 90, Pixel{0, 0, 0, 0}, 8)) << "black inside it";
    EXPECT_TRUE(Finds(after, 100, 100, 100, 100, Pixel{0, 0, 0, 0}, 8)) << "black inside the wall stays";
}

// A running water jet's drops reach its body in live frames only: the frame copies the source's particles, count,
// centre and radius, into the jet's water instance.
TEST_F(ViewportFrames, LiveFramesCopyAWaterJetsDropsIntoItsBody)
{
    using namespace Model::Base;
    Model::RealTime::Manager realTime;
    std::unique_ptr<Project> project = Project::Create(nullptr, &realTime);
    realTime.FreezeTime(1000);
    auto* jet = new WaterJetFixture(project.get());
    *jet->Transformation.GetValuePointer() = Core::Types::Composite::Matrix4f::Translation(0, 1, 0);
    project->Objects.AddWithoutUndo(jet);
    ASSERT_TRUE(jet->SetControlValue(Fixture::Pump, 0, 1.0f, 0, nullptr));
    realTime.ProcessMechanics();
    project->GetDeferralQueue()->Drain();
    realTime.FreezeTime(1500);
    ASSERT_TRUE(realTime.ProcessParticles());
    ASSERT_NE(jet->GetWaterSource(), nullptr);
    const std::uint32_t drops = jet->GetWaterSource()->GetParticleCount();
    ASSERT_GT(drops, 0u);

    std::unique_ptr<ViewportRenderer> view;
    {
        RenderLock lock(*resources);
        view.reset(ViewportRenderer::Create(*project, renderer.get(), resources.get()));
    }
    const CameraView camera = FrameTesting::Camera(Vector3f(0, 2, 8), Vector3f(0, 2, 0));
    auto frame = [&](std::int32_t space) {
        RenderLock lock(*resources);
        RenderingContext context = Context(ViewPerspective, space, false);
        view->Render(output, context, camera, 2, [](RenderCommandEncoder*) {});
    };
    frame(ModelSpaceScreen);
    const auto* water = dynamic_cast<const BodyRenderInstance*>(jet->FindExtension(RenderInstanceBody));
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->bodyKind, BodyKindWaterJet);
    EXPECT_EQ(water->particleCount, 0u) << "not a live frame";
    frame(ModelSpaceLive);
    EXPECT_EQ(water->particleCount, drops);
    EXPECT_GT(water->particleRadius, 0.0f);
    EXPECT_GE(water->particleCenter.y, 1.0f) << "the drops rise from the nozzle at 1 m";

    RenderLock lock(*resources);
    view.reset();
    project.reset();
}

} // namespace
