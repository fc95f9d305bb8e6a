// The render producer on llvmpipe: the preset sizes, the context a still is drawn with (seen by a stand-in drawing
// that records it), the failures of a device that is lost before or during the frame, and stills of the test
// venue through the viewport renderer, probed with tolerances: the box's colour where the camera sees it, in 8-bit
// and in half-float output, and the title block's rule twice as thick at 2160 rows as at 1080. Set
// SHOWDECK_KEEP_PICTURES to a folder to keep the stills as PNGs.

#include "UI/Support/RenderProducer.h"

#include "Core/Imaging/Image.h"
#include "Model/Base/Document/Document.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "UI/Support/ViewDrawing.h"

#include "UI/Gx/FrameTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace FrameTesting;
using Core::Types::String;
using Core::Types::Composite::Vector3f;
using UI::Support::RenderProducer;
using UI::Support::ViewDrawing;

TEST(RenderProducerPresets, SixSizesAndNothingElse)
{
    struct Case
    {
        std::int32_t preset;
        std::uint32_t width, height;
    };
    const Case cases[] = {{0, 640, 360},   {1, 960, 540},   {2, 1280, 720}, {3, 1920, 1080},
                          {4, 2560, 1440}, {5, 3840, 2160}, {6, 0, 0},      {7, 0, 0},
                          {-1, 0, 0},      {1 << 30, 0, 0}};
    for (const Case& c : cases)
    {
        std::uint32_t width = 99, height = 99;
        RenderProducer::GetPresetResolution(c.preset, width, height);
        EXPECT_EQ(width, c.width) << c.preset;
        EXPECT_EQ(height, c.height) << c.preset;
    }
}

// What the stand-in saw of the frames it was asked for.
struct Seen
{
    std::int32_t frames = 0;
    std::int32_t modelSpace = -1, outputMode = -1, quality = -1, width = 0, height = 0;
    std::uint32_t displayMode = 99, targetColorSpace = 99, startTime = 0;
    std::uint8_t cameraSwitch = 9, frameRateStatistics = 9, projectInformation = 9;
    float overlayScale = 0;
    bool targetWasOutput = false;
    std::size_t overlayPrimitives = 0;
};

// Draws nothing: notes the context, runs the overlay with no encoder and, when asked, loses the device in the
// middle of the frame.
class StandIn : public ViewDrawing
{
public:
    StandIn(Seen& seen, RenderProducer*& producer) : seen(seen), producer(producer) {}
    void SetLiveView(bool) override {}
    void Render(UI::Gx::Texture* output, UI::Gx::RenderingContext& context, const UI::Gx::CameraView&,
                std::int32_t quality, UI::Gx::ViewportRenderer::Overlay overlay) override
    {
        ++seen.frames;
        seen.modelSpace = context.modelSpace;
        seen.outputMode = context.outputMode;
        seen.quality = quality;
        seen.width = context.unscaledViewport[2];
        seen.height = context.unscaledViewport[3];
        seen.displayMode = context.displayMode;
        seen.targetColorSpace = context.targetColorSpace;
        seen.startTime = context.startTime;
        seen.cameraSwitch = context.cameraSwitch;
        seen.frameRateStatistics = context.frameRateStatistics;
        seen.projectInformation = context.projectInformation;
        seen.overlayScale = context.overlayScale;
        seen.targetWasOutput = producer != nullptr && output == producer->GetTarget();
        if (overlay)
            overlay(nullptr);
        if (loseDevice != nullptr)
            loseDevice->HandleError(0x0505);
    }
    void PickAt(UI::Gx::RenderingContext&, const UI::Gx::CameraView&, const float[2],
                UI::Gx::ViewportRenderer::PickResult&) override
    {
    }
    void PickInRectangle(UI::Gx::RenderingContext&, const UI::Gx::CameraView&, const float[4],
                         UI::Gx::ViewportRenderer::PickResult&) override
    {
    }
    void DrawPrimitives(UI::Gx::RenderCommandEncoder*, UI::Support::PrimitiveBuffer& buffer) override
    {
        seen.overlayPrimitives += buffer.GetTriangles().Count() + buffer.GetLines().Count();
        buffer.Empty();
    }

    Core::Windows::Direct3D11::Adapter* loseDevice = nullptr;

private:
    Seen& seen;
    RenderProducer*& producer;
};

class GxRenderProducer : public VenueTest
{
protected:
    void SetUp() override
    {
        VenueTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        venue->project->ProjectName.Set(String(u"Showdeck Arena"), false);
        venue->project->ProjectDate.Set(String(u"12 May 2026"), false);
        venue->view->ProjectInformation.Set(true, false);
        venue->view->Type.Set(Model::Base::SimulatorView::Types(2), false);
    }
    void ReleaseVenue() override
    {
        producer.reset();
        viewport.reset();
    }

    RenderProducer::Sources Sources(ViewDrawing& drawing)
    {
        RenderProducer::Sources sources;
        sources.drawing = &drawing;
        sources.renderer = renderer.get();
        sources.resources = resources.get();
        sources.project = venue->project.get();
        sources.node = venue->view;
        return sources;
    }
    void Make(ViewDrawing& drawing, std::int32_t preset, bool floatOutput)
    {
        producer = RenderProducer::Create(Sources(drawing), preset, floatOutput);
        current = producer.get();
        ASSERT_TRUE(producer);
    }

    std::unique_ptr<RenderProducer> producer;
    RenderProducer* current = nullptr;
    std::unique_ptr<ViewDrawing> viewport;
};

// Every view type renders as a live off-screen still; the overlay grows with the output height, and a float
// still is drawn for HDR output.
TEST_F(GxRenderProducer, AStillIsALiveOffScreenFrameWhateverTheViewsType)
{
    struct Case
    {
        std::int32_t type;
        std::int32_t preset;
        bool floatOutput;
        std::int32_t width, height;
        float overlayScale;
        std::uint32_t displayMode;
    };
    const Case cases[] = {
        {0, 3, false, 1920, 1080, 1.0f, 0}, // a Wireframe node
        {1, 0, false, 640, 360, 1.0f / 3.0f, 0},
        {2, 5, true, 3840, 2160, 2.0f, 1},
        {3, 2, true, 1280, 720, 2.0f / 3.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", preset " << c.preset);
        venue->view->Type.Set(Model::Base::SimulatorView::Types(c.type), false);
        venue->view->Cameras.Set(true, false);
        Seen seen;
        StandIn standIn(seen, current);
        ASSERT_NO_FATAL_FAILURE(Make(standIn, c.preset, c.floatOutput));
        EXPECT_EQ(producer->GetWidth(), std::uint32_t(c.width));
        EXPECT_EQ(producer->GetHeight(), std::uint32_t(c.height));
        EXPECT_EQ(producer->GetDestinationSize(), std::size_t(c.width) * c.height * (c.floatOutput ? 8 : 4));
        std::vector<std::uint8_t> pixels(producer->GetDestinationSize());
        EXPECT_TRUE(producer->Render(0, pixels.data()));
        EXPECT_EQ(seen.frames, 1);
        EXPECT_TRUE(seen.targetWasOutput) << "drawn into the producer's own target";
        EXPECT_EQ(seen.modelSpace, UI::Gx::ModelSpaceLive);
        EXPECT_EQ(seen.outputMode, 1);
        EXPECT_EQ(seen.quality, 10);
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.height, c.height);
        EXPECT_FLOAT_EQ(seen.overlayScale, c.overlayScale);
        EXPECT_EQ(seen.displayMode, c.displayMode);
        EXPECT_EQ(seen.targetColorSpace, 0u);
        EXPECT_EQ(seen.startTime, 0u) << "the time stamp is the frame's start time";
        EXPECT_EQ(seen.cameraSwitch, 0) << "no camera objects in a still, whatever the view shows";
        EXPECT_EQ(seen.frameRateStatistics, 0);
        EXPECT_EQ(seen.projectInformation, 1) << "the view's own switch";
        {
            RenderLock lock(*resources);
            producer.reset();
        }
    }
    // The time stamp reaches the frame.
    Seen seen;
    StandIn standIn(seen, current);
    ASSERT_NO_FATAL_FAILURE(Make(standIn, 0, false));
    std::vector<std::uint8_t> pixels(producer->GetDestinationSize());
    EXPECT_TRUE(producer->Render(123456, pixels.data()));
    EXPECT_EQ(seen.startTime, 123456u);
}

// The title block is painted into the overlay when the view's switch is on and its faces are solid: a Live node
// with the switch shows it; a Wireframe node's still, drawn live but without solid faces, does not.
TEST_F(GxRenderProducer, TheTitleBlockFollowsTheProjectInformationSwitch)
{
    struct Case
    {
        std::int32_t type;
        bool information;
        bool painted;
    };
    const Case cases[] = {{2, true, true}, {2, false, false}, {0, true, false}};
    for (const Case& c : cases)
    {
        venue->view->Type.Set(Model::Base::SimulatorView::Types(c.type), false);
        venue->view->ProjectInformation.Set(c.information, false);
        Seen seen;
        StandIn standIn(seen, current);
        ASSERT_NO_FATAL_FAILURE(Make(standIn, 0, false));
        std::vector<std::uint8_t> pixels(producer->GetDestinationSize());
        EXPECT_TRUE(producer->Render(0, pixels.data()));
        EXPECT_EQ(seen.overlayPrimitives > 0, c.painted) << "type " << c.type << ", switch " << c.information;
        RenderLock lock(*resources);
        producer.reset();
    }
}

TEST_F(GxRenderProducer, RendersFailWithoutPixelsOrADevice)
{
    Seen seen;
    StandIn standIn(seen, current);
    // Preset 7: a producer of 0 x 0 pixels, without textures, whose renders fail before drawing.
    ASSERT_NO_FATAL_FAILURE(Make(standIn, 7, false));
    EXPECT_EQ(producer->GetWidth(), 0u);
    EXPECT_EQ(producer->GetHeight(), 0u);
    EXPECT_EQ(producer->GetDestinationSize(), 0u);
    EXPECT_EQ(producer->GetTarget(), nullptr);
    std::uint8_t byte = 0;
    EXPECT_FALSE(producer->Render(0, &byte));
    EXPECT_EQ(seen.frames, 0);

    ASSERT_NO_FATAL_FAILURE(Make(standIn, 0, false));
    EXPECT_FALSE(producer->Render(0, nullptr)) << "no destination";
    std::vector<std::uint8_t> pixels(producer->GetDestinationSize(), 0xAB);
    // Lost in the middle of the frame: nothing is read back.
    standIn.loseDevice = renderer->GetAdapter();
    EXPECT_FALSE(producer->Render(0, pixels.data()));
    EXPECT_EQ(seen.frames, 1);
    EXPECT_EQ(pixels[0], 0xAB);
    // Unusable before the frame: nothing is drawn.
    EXPECT_FALSE(producer->Render(0, pixels.data()));
    EXPECT_EQ(seen.frames, 1);

    RenderProducer::Sources missing = Sources(standIn);
    missing.node = nullptr;
    EXPECT_EQ(RenderProducer::Create(missing, 0, false), nullptr);
    missing = Sources(standIn);
    missing.drawing = nullptr;
    EXPECT_EQ(RenderProducer::Create(missing, 0, false), nullptr);
}

// Where the camera of the venue's view puts a world point in a still of the size.
void Project(const TestVenue::Venue& venue, const Vector3f& point, int width, int height, int& x, int& y)
{
    UI::Gx::RenderingContext context(0, 0, width, height, 1.0f, 4.0f / 3.0f);
    context.SetFromView(*venue.view, *venue.project);
    context.modelSpace = UI::Gx::ModelSpaceLive;
    context.SetCamera(UI::Gx::CameraView(*venue.view->ViewCamera.Get()));
    Vector3f out;
    ASSERT_TRUE(context.ProjectToScreen(context.projection * context.view, point, out));
    x = int(out.x);
    y = int(out.y);
}

// The pixels of an 8-bit still as an image, kept when SHOWDECK_KEEP_PICTURES names a folder.
void Keep(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height, const std::string& name)
{
    const char* folder = std::getenv("SHOWDECK_KEEP_PICTURES");
    if (folder == nullptr)
        return;
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(width, height, false));
    std::memcpy(image->GetPixels(), pixels.data(), pixels.size());
    EXPECT_TRUE(image->Save(String::FromUtf8(std::string(folder) + "/" + name + ".png")));
}

// Blue, green, red, alpha bytes, as an image holds them.
Pixel At(const std::vector<std::uint8_t>& pixels, std::uint32_t width, int x, int y)
{
    const std::uint8_t* p = pixels.data() + 4 * (std::size_t(y) * width + x);
    return Pixel{p[2], p[1], p[0], p[3]};
}

float HalfToFloat(std::uint16_t half)
{
    const int exponent = (half >> 10) & 0x1F, mantissa = half & 0x3FF;
    const float sign = (half & 0x8000) ? -1.0f : 1.0f;
    if (exponent == 0)
        return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31)
        return mantissa ? NAN : sign * INFINITY;
    return sign * std::ldexp(float(mantissa + 1024), exponent - 25);
}

float SrgbToLinear(int value)
{
    const float c = float(value) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Stills of the venue through the viewport renderer: the red box at its place, in 8-bit and in half floats.
TEST_F(GxRenderProducer, TheVenuesBoxStandsWhereTheCameraSeesIt)
{
    viewport = ViewDrawing::CreateViewport(*venue->project, renderer.get(), resources.get());
    ASSERT_TRUE(viewport);
    const Core::Types::Color box = TestVenue::Venue::BoxColor;
    struct Case
    {
        std::int32_t preset;
        bool floatOutput;
    };
    for (const Case c : {Case{0, false}, Case{5, false}, Case{0, true}})
    {
        SCOPED_TRACE(testing::Message() << "preset " << c.preset << (c.floatOutput ? ", half floats" : ""));
        ASSERT_NO_FATAL_FAILURE(Make(*viewport, c.preset, c.floatOutput));
        const std::uint32_t width = producer->GetWidth(), height = producer->GetHeight();
        std::vector<std::uint8_t> pixels(producer->GetDestinationSize());
        ASSERT_TRUE(producer->Render(0, pixels.data()));
        int x = 0, y = 0;
        ASSERT_NO_FATAL_FAILURE(Project(*venue, Vector3f(-2.0f, 0.5f, 0.5f), int(width), int(height), x, y));
        ASSERT_GT(x, 0);
        ASSERT_LT(x, int(width));
        if (!c.floatOutput)
        {
            Keep(pixels, width, height, "render-producer-" + std::to_string(c.preset));
            EXPECT_TRUE(Near(At(pixels, width, x, y), box.red, box.green, box.blue, 40))
                << "the box's front at " << x << ", " << y;
            // Above the box, at its height on the screen, lies the blue wall.
            int wx = 0, wy = 0;
            ASSERT_NO_FATAL_FAILURE(Project(*venue, Vector3f(-2.0f, 2.5f, -3.9f), int(width), int(height), wx, wy));
            const Pixel wall = At(pixels, width, wx, wy);
            EXPECT_GT(wall.b, wall.r + 60) << "the wall above the box at " << wx << ", " << wy << ": " << wall;
        }
        else
        {
            const auto* halves = reinterpret_cast<const std::uint16_t*>(pixels.data()) + 4 * (std::size_t(y) * width + x);
            const float red = HalfToFloat(halves[0]), green = HalfToFloat(halves[1]), blue = HalfToFloat(halves[2]);
            EXPECT_NEAR(red, SrgbToLinear(box.red), 0.12f);
            EXPECT_NEAR(green, SrgbToLinear(box.green), 0.05f);
            EXPECT_NEAR(blue, SrgbToLinear(box.blue), 0.05f);
        }
        RenderLock lock(*resources);
        producer.reset();
    }
}

// On the device too a still is drawn live whatever the node's type: a Plot node's still shows the venue on the
// live black, where the node's own plot frame stands on white paper.
TEST_F(GxRenderProducer, APlotNodesStillIsDrawnLiveNotOnPaper)
{
    viewport = ViewDrawing::CreateViewport(*venue->project, renderer.get(), resources.get());
    ASSERT_TRUE(viewport);
    venue->view->Type.Set(Model::Base::SimulatorView::Types(1), false);
    ASSERT_NO_FATAL_FAILURE(Make(*viewport, 0, false));
    std::vector<std::uint8_t> still(producer->GetDestinationSize());
    ASSERT_TRUE(producer->Render(0, still.data()));
    Keep(still, 640, 360, "render-producer-plot-node");

    // The node's own frame at the same size, in its plot model space.
    Texture* output = MakeOutput(*renderer, 640, 360);
    ASSERT_TRUE(output);
    Picture paper(640, 360);
    {
        RenderLock lock(*resources);
        Model::Base::Document::ReadScope read(venue->project.get());
        UI::Gx::RenderingContext context(0, 0, 640, 360, 1.0f, 4.0f / 3.0f);
        context.SetFromView(*venue->view, *venue->project);
        viewport->Render(output, context, UI::Gx::CameraView(*venue->view->ViewCamera.Get()), 2,
                         [](UI::Gx::RenderCommandEncoder*) {});
    }
    EXPECT_TRUE(paper.Read(*renderer, output));
    renderer->ReleaseTexture(output);
    // The top corners show no venue: the clear colour of each frame.
    for (int x : {5, 634})
    {
        EXPECT_TRUE(Near(At(still, 640, x, 5), 0, 0, 0, 8)) << "the still at " << x << ", 5";
        EXPECT_TRUE(Near(paper.At(x, 5), 255, 255, 255, 8)) << "the plot frame at " << x << ", 5";
    }
}

// The thickness of the white rule under the title: the run of bright pixels in the column a little left of the
// rule's right end (where no type stands above or below it), found on the rows of the block's bottom band.
struct Rule
{
    int end = -1;       // the rightmost bright pixel of the rule's row
    int thickness = 0;  // bright rows in the column
};

bool Bright(const Pixel& p)
{
    return p.r > 200 && p.g > 200 && p.b > 200;
}

Rule MeasureRule(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height, float scale)
{
    Rule rule;
    const int row = int(std::lround(float(height) - 24.0f * scale)); // the middle of the rule
    for (int x = 0; x < int(width); ++x)
        if (Bright(At(pixels, width, x, row)))
            rule.end = x;
    if (rule.end < 0)
        return rule;
    const int column = rule.end - int(3 * scale) - 1;
    for (int y = int(float(height) - 40.0f * scale); y < int(height); ++y)
        rule.thickness += Bright(At(pixels, width, column, y)) ? 1 : 0;
    return rule;
}

TEST_F(GxRenderProducer, TheTitleBlockIsTwiceAsLargeAt2160RowsAsAt1080)
{
    viewport = ViewDrawing::CreateViewport(*venue->project, renderer.get(), resources.get());
    ASSERT_TRUE(viewport);
    Rule rules[2];
    const std::int32_t presets[2] = {3, 5};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NO_FATAL_FAILURE(Make(*viewport, presets[i], false));
        const std::uint32_t width = producer->GetWidth(), height = producer->GetHeight();
        std::vector<std::uint8_t> pixels(producer->GetDestinationSize());
        ASSERT_TRUE(producer->Render(0, pixels.data()));
        Keep(pixels, width, height, "render-producer-title-" + std::to_string(presets[i]));
        rules[i] = MeasureRule(pixels, width, height, float(height) / 1080.0f);
        RenderLock lock(*resources);
        producer.reset();
    }
    ASSERT_GT(rules[0].end, 15) << "a rule at 1080 rows";
    ASSERT_GT(rules[1].end, 30) << "a rule at 2160 rows";
    EXPECT_NEAR(rules[0].thickness, 2, 1) << "2 pixels at 1080 rows";
    EXPECT_NEAR(rules[1].thickness, 4, 1) << "4 pixels at 2160 rows";
    EXPECT_NEAR(double(rules[1].end - 30) / double(rules[0].end - 15), 2.0, 0.1) << "twice as long";
}

} // namespace
