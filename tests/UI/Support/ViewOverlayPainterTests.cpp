// The title block as it lands in a primitive buffer: when a view shows it at all, where the logo, the two lines of
// text and the rule go, how a logo is fitted and placed against the text, what the second line reads, the width
// limit, and the block at twice the output height. The renderer runs on the null device; the font is the render
// resources' own.

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/SimulatorView.h"
#include "UI/Gx/RecordingRenderer.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "UI/Support/Primitives/PrimitiveFont.h"
#include "UI/Support/ViewOverlayPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace
{
using namespace UI::Support;
using Core::Types::Ref;
using Core::Types::String;
using Model::Base::Project;

// A rectangle in view pixels with y growing downwards, so Bottom() is the larger value.
struct Box
{
    float left = 0, top = 0, width = 0, height = 0;
    float Right() const { return left + width; }
    float Bottom() const { return top + height; }
};

// The bounds of a run of triangles.
Box Bounds(const PrimitiveBuffer::Triangle* triangles, std::uint32_t count)
{
    // Starting from the infinities lets the first vertex set all four bounds. A count of 0 would
    // leave an infinite box, so callers pass whole rectangles of two triangles.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (std::uint32_t t = 0; t < count; ++t)
        for (const auto& v : triangles[t].Vertices)
        {
            x0 = std::min(x0, v.Position.x);
            y0 = std::min(y0, v.Position.y);
            x1 = std::max(x1, v.Position.x);
            y1 = std::max(y1, v.Position.y);
        }
    return Box{x0, y0, x1 - x0, y1 - y0};
}

// A painted block taken apart: the logo's rectangle, the rule's, and the glyph rectangles of each line of text
// (told apart by their height), left to right.
struct Block
{
    // Empty when the block has no such part, which lets tests tell a missing logo or rule from one
    // at position 0.
    std::optional<Box> logo;
    std::optional<Box> rule;
    std::vector<Box> title;
    std::vector<Box> subtitle;
    std::uint32_t triangles = 0;
    std::uint32_t lines = 0;
    std::vector<PrimitiveBuffer::DrawCall> calls;

    // Spans from the first glyph's left to the last one's right, so it relies on the sorting done
    // in Read. Without glyphs it gives an all-zero box.
    Box Line(const std::vector<Box>& glyphs) const
    {
        if (glyphs.empty())
            return Box{};
        return Box{glyphs.front().left, glyphs.front().top, glyphs.back().Right() - glyphs.front().left,
                   glyphs.front().height};
    }
};

// Sorts the draw calls by texture: none means the rule, the given image means the logo, anything
// else is taken as text. The parameter s must be the scale used for painting, because lines are
// recognised by glyph height.
Block Read(const PrimitiveBuffer& buffer, const Core::Imaging::Image* logo, float s)
{
    Block block;
    block.triangles = buffer.GetTriangles().Count();
    block.lines = buffer.GetLines().Count();
    const PrimitiveBuffer::Triangle* triangles = buffer.GetTriangles().Data();
    for (std::uint32_t c = 0; c < buffer.GetTriangleDrawCalls().Count(); ++c)
    {
        const PrimitiveBuffer::DrawCall& call = buffer.GetTriangleDrawCalls()[c];
        block.calls.push_back(call);
        // Tested before the logo, so passing a null logo is fine: an untextured call always counts
        // as the rule.
        if (call.Texture == nullptr)
        {
            // Checked before the assignment, so a second untextured call is reported instead of
            // quietly replacing the first.
            EXPECT_FALSE(block.rule) << "one rule";
            EXPECT_EQ(call.Count, 2u);
            block.rule = Bounds(triangles + call.First, call.Count);
        }
        else if (call.Texture == logo)
        {
            EXPECT_FALSE(block.logo) << "one logo";
            EXPECT_EQ(call.Count, 2u);
            block.logo = Bounds(triangles + call.First, call.Count);
        }
        else
        {
            EXPECT_EQ(call.Count % 2, 0u) << "glyphs are rectangles";
            // Each glyph is two triangles; the condition t + 1 < Count keeps an odd count from
            // reading past the call.
            for (std::uint32_t t = 0; t + 1 < call.Count; t += 2)
            {
                const Box glyph = Bounds(triangles + call.First + t, 2);
                // At scale 1 the title is 32 high and the subtitle 16; at scale 2 they are 64 and
                // 32. Read with the wrong scale, a subtitle could therefore pass for a title.
                if (std::abs(glyph.height - 32 * s) < 0.01f)
                    block.title.push_back(glyph);
                else if (std::abs(glyph.height - 16 * s) < 0.01f)
                    block.subtitle.push_back(glyph);
                else
                    ADD_FAILURE() << "a glyph " << glyph.height << " high";
            }
        }
    }
    // Line needs the glyphs from left to right, and the order in the buffer is not relied on.
    auto leftToRight = [](const Box& a, const Box& b) { return a.left < b.left; };
    std::sort(block.title.begin(), block.title.end(), leftToRight);
    std::sort(block.subtitle.begin(), block.subtitle.end(), leftToRight);
    return block;
}

// A width-by-height image, opaque.
Ref<Core::Imaging::Image> Logo(std::uint32_t width, std::uint32_t height)
{
    // The casting in the fill length makes the product 64 bits wide on 64-bit platforms. One
    // colour is enough, since these tests look at geometry and never at pixels.
    Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(width, height, true));
    std::fill(image->GetPixels(), image->GetPixels() + std::size_t(width) * height, 0xFFFF0000u);
    return image;
}

// Holds the resources and an empty project for painting into buffers. A test sets texts and logo,
// paints into a new buffer and takes the result apart with Read.
class ViewOverlayPainterTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = Core::EmbeddedFiles::GetTable();
        // The embedded table is in place before the resources, and with them the label font, are
        // created.
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        ASSERT_TRUE(renderer);
        resources = UI::Gx::RenderResources::Create(renderer.renderer.get());
        ASSERT_TRUE(resources);
        ASSERT_TRUE(resources->labelFont) << "the shared font";
        project = Project::Create(nullptr);
        ASSERT_TRUE(project);
    }
    void TearDown() override
    {
        // Project and resources are released while the built-in table is still set; the previous
        // table comes back last.
        project.reset();
        resources.reset();
        Core::EmbeddedFiles::SetTable(previous);
    }

    void SetTexts(const char16_t* name, const char16_t* date, const char16_t* location)
    {
        project->ProjectName.Set(String(name), false);
        project->ProjectDate.Set(String(date), false);
        project->ProjectLocation.Set(String(location), false);
    }
    void SetLogo(Ref<Core::Imaging::Image> image)
    {
        // A null image clears the logo, so a loop can switch between cases with and without one.
        project->DrawingLogo.Set(
            image ? Ref<Model::Base::ImageStoredImage>(new Model::Base::ImageStoredImage(nullptr, image)) : nullptr,
            false);
    }
    // Returns the very image the logo's draw call is expected to carry as its texture, or null
    // without a logo; Read compares the addresses.
    const Core::Imaging::Image* CurrentLogo() const
    {
        const auto& stored = project->DrawingLogo.Get();
        return stored ? stored->GetImage().Get() : nullptr;
    }
    // A live view with solid faces and project information at the size and overlay scale.
    static UI::Gx::RenderingContext LiveContext(int width, int height, float s = 1.0f)
    {
        UI::Gx::RenderingContext context(0, 0, width, height, 1.0f, 4.0f / 3.0f);
        context.modelSpace = UI::Gx::ModelSpaceLive;
        context.solidFaces = 1;
        context.projectInformation = 1;
        context.overlayScale = s;
        return context;
    }
    // Makes a new painter for each call and holds the render lock while it paints. It adds to the
    // buffer it is given, so tests pass a new one when they want to count.
    void Paint(PrimitiveBuffer& buffer, const UI::Gx::RenderingContext& context, bool alwaysShow = false)
    {
        ViewOverlayPainter painter(project.get());
        UI::Gx::RenderLock lock(*resources);
        painter.Paint(*resources, buffer, context, alwaysShow);
    }
    // Takes the text height in pixels and turns it into the font's scale: 32 / 128 = 0.25 for the
    // title and 16 / 128 = 0.125 for the second line.
    float Measure(const char16_t* text, float size) const
    {
        return resources->labelFont->MeasureText(String(text), size / 128.0f);
    }

    const Core::EmbeddedFiles::Record* previous = nullptr;
    TestSupport::RecordingRenderer renderer;
    std::unique_ptr<UI::Gx::RenderResources> resources;
    std::unique_ptr<Project> project;
};

} // namespace

// Goes through real views instead of a hand-made context, so it also covers how SetFromView turns
// a view's type, projection and faces into what the painter asks for.
TEST_F(ViewOverlayPainterTests, OnlyLiveViewsWithSolidFacesShowTheBlock)
{
    SetTexts(u"Arena", u"12 May", u"Hall 3");
    SetLogo(Logo(40, 20));
    struct Case
    {
        const char* name;
        std::int32_t type;
        std::int32_t projection; // of a custom view
        std::int32_t faces;      // of a custom view
        bool informationSwitch;
        bool alwaysShow;
        bool shown;
    };
    // The rows show that alwaysShow overrides only the information switch: a wireframe, a plot or
    // a view with wire faces stays without the block even then. In a custom view, projection 2 is
    // the live model space.
    const Case cases[] = {
        {"wireframe", 0, 0, 1, true, true, false},
        {"plot", 1, 0, 1, true, true, false},
        {"live", 2, 0, 1, true, false, true},
        {"live with the switch off", 2, 0, 1, false, false, false},
        {"live with the switch off, always shown", 2, 0, 1, false, true, true},
        {"custom, live model space, solid faces", 3, 2, 1, true, false, true},
        {"custom, live model space, wire faces", 3, 2, 0, true, true, false},
        {"custom, plot model space, solid faces", 3, 1, 1, true, true, false},
        {"custom, screen model space, solid faces", 3, 0, 1, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Model::Base::SimulatorView view(project.get(), 1);
        *view.Type.GetValuePointer() = Model::Base::SimulatorView::Types(c.type);
        *view.Projection.GetValuePointer() = c.projection;
        *view.ViewValue3.GetValuePointer() = c.faces;
        *view.ProjectInformation.GetValuePointer() = c.informationSwitch;
        UI::Gx::RenderingContext context(0, 0, 800, 600, 1.0f, 4.0f / 3.0f);
        context.SetFromView(view, *project);
        PrimitiveBuffer buffer(false);
        Paint(buffer, context, c.alwaysShow);
        const Block block = Read(buffer, CurrentLogo(), 1.0f);
        EXPECT_EQ(block.logo.has_value(), c.shown);
        EXPECT_EQ(block.rule.has_value(), c.shown);
        // One rectangle for each letter of "Arena".
        EXPECT_EQ(block.title.size(), c.shown ? 5u : 0u);
        if (!c.shown)
        {
            // A hidden block must leave the buffer untouched, with no triangles and no empty draw
            // calls either.
            EXPECT_EQ(block.triangles, 0u);
            EXPECT_TRUE(block.calls.empty());
        }
        EXPECT_EQ(block.lines, 0u);
    }
}

TEST_F(ViewOverlayPainterTests, AViewWithoutPixelsOrAProjectPaintsNothing)
{
    SetTexts(u"Arena", u"12 May", u"Hall 3");
    SetLogo(Logo(40, 20));
    // Zero height, zero width and a negative width, each with texts and a logo set, so only the
    // size can be what stops the painting.
    for (auto [width, height] : {std::pair{800, 0}, {0, 600}, {-5, 600}})
    {
        PrimitiveBuffer buffer(false);
        Paint(buffer, LiveContext(width, height));
        EXPECT_EQ(buffer.GetTriangles().Count(), 0u) << width << " x " << height;
    }
    PrimitiveBuffer buffer(false);
    // Built by hand because the Paint helper always passes the fixture's project. With alwaysShow
    // on and a good size, the missing project is the only reason left to draw nothing.
    ViewOverlayPainter painter(nullptr);
    UI::Gx::RenderLock lock(*resources);
    painter.Paint(*resources, buffer, LiveContext(800, 600), true);
    EXPECT_EQ(buffer.GetTriangles().Count(), 0u);
}

TEST_F(ViewOverlayPainterTests, LogoAndTextFindTheirPlaces)
{
    // A 1920 x 1080 view at scale 1: the title's cell is 32 high with its top at 1080 - 54 - 5, the subtitle's 16
    // with its top at 1080 - 16 - 5, the rule 2 high at 1080 - 16 - 3 - 5 - 1.
    struct Case
    {
        const char* name;
        std::uint32_t logoWidth, logoHeight; // 0: no logo
        Box logo;
        // The left margin of 15, or with a logo 15 plus its fitted width plus a gap of 25.
        float textLeft;
    };
    // The text block is 54 high, from 1021 to 1075, with its middle at 1048. A logo 28 high is
    // centred there, with its top at 1048 - 14 = 1034. One taller than the text stands on the
    // bottom margin instead: 1075 - 96 = 979.
    const Case cases[] = {
        {"no logo: the text at the left margin", 0, 0, {}, 15},
        {"a wide logo shrunk to 96 x 28, centred on the text", 400, 120, {15, 1034, 96, 28}, 15 + 96 + 25},
        {"a tall logo shrunk to 24 x 96, on the bottom margin", 50, 200, {15, 979, 24, 96}, 15 + 24 + 25},
        {"a small logo as it is, centred on the text", 40, 20, {15, 1038, 40, 20}, 15 + 40 + 25},
        {"a logo exactly at the limit", 96, 96, {15, 979, 96, 96}, 15 + 96 + 25},
        {"a logo as tall as the text, on the bottom margin", 60, 54, {15, 1021, 60, 54}, 15 + 60 + 25},
    };
    SetTexts(u"Arena", u"12 May", u"Hall 3");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetLogo(c.logoWidth ? Logo(c.logoWidth, c.logoHeight) : nullptr);
        PrimitiveBuffer buffer(false);
        Paint(buffer, LiveContext(1920, 1080));
        const Block block = Read(buffer, CurrentLogo(), 1.0f);
        // Fatal on a mismatch, because the block below would otherwise pass over a missing logo in
        // silence.
        ASSERT_EQ(block.logo.has_value(), c.logoWidth != 0);
        if (block.logo)
        {
            EXPECT_FLOAT_EQ(block.logo->left, c.logo.left);
            EXPECT_FLOAT_EQ(block.logo->top, c.logo.top);
            EXPECT_FLOAT_EQ(block.logo->width, c.logo.width);
            EXPECT_FLOAT_EQ(block.logo->height, c.logo.height);
        }
        ASSERT_EQ(block.title.size(), 5u);
        const Box title = block.Line(block.title);
        EXPECT_FLOAT_EQ(title.left, c.textLeft);
        EXPECT_FLOAT_EQ(title.top, 1021);
        EXPECT_NEAR(title.width, Measure(u"Arena", 32), 0.01f);
        // Blanks have glyph rectangles too: the 13 include the three blanks of the line.
        ASSERT_EQ(block.subtitle.size(), 13u) << "12 May Hall 3";
        const Box subtitle = block.Line(block.subtitle);
        EXPECT_FLOAT_EQ(subtitle.left, c.textLeft);
        EXPECT_FLOAT_EQ(subtitle.top, 1059);
        ASSERT_TRUE(block.rule);
        EXPECT_FLOAT_EQ(block.rule->left, c.textLeft);
        EXPECT_FLOAT_EQ(block.rule->top, 1055);
        EXPECT_FLOAT_EQ(block.rule->height, 2);
        // The rule follows the wider of the two lines, whichever that is, with 35 percent added.
        EXPECT_NEAR(block.rule->width, 1.35f * std::max(title.width, subtitle.width), 0.01f);
    }
}

TEST_F(ViewOverlayPainterTests, TheSecondLineReadsDateAndLocationAsTheyAre)
{
    struct Case
    {
        const char16_t* date;
        const char16_t* location;
        const char16_t* shown; // empty: no second line
    };
    const Case cases[] = {
        {u"12 May 2026", u"Hall 3", u"12 May 2026 Hall 3"},
        {u"12 May 2026", u"", u"12 May 2026"},
        {u"", u"Hall 3", u"Hall 3"},
        {u"", u"", u""},
        // Braces typed into the project are text, not places to fill.
        {u"{1}", u"Hall {0}", u"{1} Hall {0}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(String(c.shown).ToUtf8String());
        SetTexts(u"Arena", c.date, c.location);
        PrimitiveBuffer buffer(false);
        Paint(buffer, LiveContext(1920, 1080));
        // No test logo is set here, so null is passed and all textured calls are read as text.
        const Block block = Read(buffer, nullptr, 1.0f);
        const String shown(c.shown);
        // One glyph for each character, blanks included, so a stray blank next to an empty date or
        // location would already show in the count.
        ASSERT_EQ(block.subtitle.size(), std::size_t(shown.Length()));
        // The line ends where the text measures: a blank before or after it would move its end.
        const Box line = block.Line(block.subtitle);
        if (shown.Length() > 0)
        {
            EXPECT_FLOAT_EQ(line.left, 15);
            EXPECT_NEAR(line.width, Measure(c.shown, 16), 0.01f);
        }
        ASSERT_TRUE(block.rule);
        // An empty second line measures nothing, so the title alone then decides the rule's width.
        EXPECT_NEAR(block.rule->width, 1.35f * std::max(Measure(u"Arena", 32), Measure(c.shown, 16)), 0.01f);
    }
}

TEST_F(ViewOverlayPainterTests, WithoutAnyTextOnlyTheLogoIsDrawn)
{
    SetTexts(u"", u"", u"");
    SetLogo(Logo(400, 120));
    PrimitiveBuffer buffer(false);
    Paint(buffer, LiveContext(1920, 1080));
    const Block block = Read(buffer, CurrentLogo(), 1.0f);
    ASSERT_TRUE(block.logo);
    // Two triangles are exactly the logo's rectangle, so no empty text or rule is hidden in the
    // buffer.
    EXPECT_EQ(block.triangles, 2u);
    EXPECT_FALSE(block.rule);
    EXPECT_TRUE(block.title.empty() && block.subtitle.empty());
    // The logo is still centred on where the text would be.
    EXPECT_FLOAT_EQ(block.logo->top + block.logo->height / 2, 1080 - 5 - 27);

    // A name alone draws its line and the rule.
    SetTexts(u"Arena", u"", u"");
    // A new buffer, so that the counts cover this painting alone.
    PrimitiveBuffer named(false);
    Paint(named, LiveContext(1920, 1080));
    const Block withName = Read(named, CurrentLogo(), 1.0f);
    EXPECT_EQ(withName.title.size(), 5u);
    EXPECT_TRUE(withName.subtitle.empty());
    ASSERT_TRUE(withName.rule);
    // With no second line the title's width is the only one to go by.
    EXPECT_NEAR(withName.rule->width, 1.35f * Measure(u"Arena", 32), 0.01f);

    // Neither logo nor text: nothing at all.
    SetTexts(u"", u"", u"");
    SetLogo(nullptr);
    PrimitiveBuffer none(false);
    Paint(none, LiveContext(1920, 1080));
    EXPECT_EQ(none.GetTriangles().Count(), 0u);
    // Not even a draw call without triangles may be left behind.
    EXPECT_EQ(none.GetTriangleDrawCalls().Count(), 0u);
}

// Texts wider than the view are cut, with the limit falling to 0 in narrow views. There is no
// logo, so the text starts at 15.
TEST_F(ViewOverlayPainterTests, TextStopsAtTheWidthLimit)
{
    const char16_t* name = u"The Grand Arena of the Northern Provinces";
    SetTexts(name, u"12 May 2026", u"Hall 3");
    struct Case
    {
        int width;
        float limit; // width - 15 - 100
    };
    // 114 leaves a limit of -1, which the font would take for none at all.
    for (const Case c : {Case{400, 285}, Case{200, 85}, Case{114, 0}, Case{60, 0}})
    {
        SCOPED_TRACE(c.width);
        PrimitiveBuffer buffer(false);
        Paint(buffer, LiveContext(c.width, 300));
        const Block block = Read(buffer, nullptr, 1.0f);
        const Box title = block.Line(block.title);
        EXPECT_LE(title.Right(), 15 + c.limit + 0.01f);
        // Fewer glyphs than characters proves that the name was really cut; the check on the right
        // edge would also pass for a name that fits.
        EXPECT_LT(block.title.size(), std::size_t(String(name).Length()));
        // The font, given the same limit, says how much fits, so the test does not depend on glyph
        // widths. At limit 0 both sides are 0.
        EXPECT_NEAR(title.width, resources->labelFont->MeasureText(String(name), 0.25f, c.limit), 0.01f);
        if (c.limit > 0)
        {
            ASSERT_TRUE(block.rule);
            // At 1.35 times the cut title the rule could run past the limit, so it is held there
            // as well.
            EXPECT_FLOAT_EQ(block.rule->width, c.limit) << "the rule stops at the limit too";
        }
        else
        {
            EXPECT_TRUE(block.title.empty() && block.subtitle.empty());
            EXPECT_FALSE(block.rule);
        }
    }
}

TEST_F(ViewOverlayPainterTests, TwiceTheOutputHeightDoublesEverySize)
{
    SetTexts(u"Arena", u"12 May 2026", u"Hall 3");
    // Height 100 is chosen so that fitting leaves no remainder: 400 x 100 becomes 96 x 24 at scale
    // 1 and 192 x 48 at scale 2. A height of 120 would give 28 and 57 after rounding down, which
    // is not double.
    for (std::uint32_t logoHeight : {0u, 100u})
    {
        SCOPED_TRACE(logoHeight);
        SetLogo(logoHeight ? Logo(400, logoHeight) : nullptr);
        PrimitiveBuffer single(false), twice(false);
        Paint(single, LiveContext(1920, 1080, 1.0f));
        Paint(twice, LiveContext(3840, 2160, 2.0f));
        const Block one = Read(single, CurrentLogo(), 1.0f);
        // Read with scale 2, so glyphs of 64 and 32 pixels are told apart as title and subtitle.
        const Block two = Read(twice, CurrentLogo(), 2.0f);
        EXPECT_EQ(one.title.size(), 5u);
        EXPECT_EQ(one.subtitle.size(), 18u);
        // Fatal, because the loop indexes both buffers with the same counter.
        ASSERT_EQ(single.GetTriangles().Count(), twice.GetTriangles().Count());
        for (std::uint32_t t = 0; t < single.GetTriangles().Count(); ++t)
            for (int v = 0; v < 3; ++v)
            {
                const auto& a = single.GetTriangles()[t].Vertices[v].Position;
                const auto& b = twice.GetTriangles()[t].Vertices[v].Position;
                ASSERT_NEAR(b.x, 2 * a.x, 0.01f) << t;
                ASSERT_NEAR(b.y, 2 * a.y, 0.01f) << t;
            }
        if (logoHeight)
        {
            ASSERT_TRUE(two.logo);
            EXPECT_FLOAT_EQ(two.logo->width, 192);
            EXPECT_FLOAT_EQ(two.logo->height, 48);
        }
        ASSERT_TRUE(two.rule);
        EXPECT_FLOAT_EQ(two.rule->height, 4);
    }
}

TEST_F(ViewOverlayPainterTests, DrawnInViewPixelsWithoutDepthInWhite)
{
    SetTexts(u"Arena", u"12 May", u"");
    SetLogo(Logo(40, 20));
    PrimitiveBuffer buffer(false);
    Paint(buffer, LiveContext(800, 400));
    const Block block = Read(buffer, CurrentLogo(), 1.0f);
    // Logo, rule and text need at least one call each, and the loop would prove little on an empty
    // list.
    ASSERT_GE(block.calls.size(), 3u);
    for (const PrimitiveBuffer::DrawCall& call : block.calls)
    {
        EXPECT_EQ(call.DepthWrite, 0);
        EXPECT_EQ(call.DepthTest, 0);
        EXPECT_EQ(call.Color, Core::Types::Color::White);
        // The rule is the only call without a texture, so the texture decides which blend mode is
        // expected.
        EXPECT_EQ(call.BlendMode, call.Texture ? 1u : 0u) << "images and text blend, the rule does not";
        // The view's corners go to the corners of clip space.
        const auto topLeft = Core::Types::Composite::Matrix4f::TransformPoint(call.ViewTransform, {0, 0, 0});
        // The point is the view's own size, 800 x 400. It maps to (1, -1) while the origin maps to
        // (-1, 1), so y is turned over: down in pixels, up in clip space.
        const auto bottomRight = Core::Types::Composite::Matrix4f::TransformPoint(call.ViewTransform, {800, 400, 0});
        EXPECT_FLOAT_EQ(topLeft.x, -1);
        EXPECT_FLOAT_EQ(topLeft.y, 1);
        EXPECT_FLOAT_EQ(bottomRight.x, 1);
        EXPECT_FLOAT_EQ(bottomRight.y, -1);
    }
}

// FitLogo keeps the proportions, rounds the shorter side down and never enlarges: 97 x 10 at limit
// 96 gives 10 * 96 / 97 = 9.9, so 9, while 40 x 20 stays as it is.
TEST(ViewOverlayPainterLogoTests, ALogoFitsItsLimit)
{
    struct Case
    {
        std::uint32_t width, height, limit;
        std::uint32_t fittedWidth, fittedHeight;
    };
    // The extremes matter to callers: a limit of 0 gives 0 x 0, and 1 x 100000 gives a width of 0
    // beside a height of 96, so a fitted side can be 0 even for a logo that has pixels.
    const Case cases[] = {
        {400, 120, 96, 96, 28},    {120, 400, 96, 28, 96}, {96, 96, 96, 96, 96},
        {97, 10, 96, 96, 9},       {40, 20, 96, 40, 20},   {400, 120, 192, 192, 57},
        {300, 300, 144, 144, 144}, {50, 20, 0, 0, 0},      {1, 100000, 96, 0, 96},
    };
    for (const Case& c : cases)
    {
        // Starting from 1 shows that FitLogo writes both results, also where the expected value is
        // 0.
        std::uint32_t w = 1, h = 1;
        ViewOverlayPainter::FitLogo(c.width, c.height, c.limit, w, h);
        EXPECT_EQ(w, c.fittedWidth) << c.width << " x " << c.height << " in " << c.limit;
        EXPECT_EQ(h, c.fittedHeight) << c.width << " x " << c.height << " in " << c.limit;
    }
}
