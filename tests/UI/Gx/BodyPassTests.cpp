// The body passes on llvmpipe, pass by pass into targets of the test's own: the G-buffer's normals and albedo in a
// normal and a reflected view, the focus plane's depth in pass 4, the alpha of transparent bodies in pass 7, the
// selection outline, the lighting shape's capped colour and the panel's cells in the emissive pass.

#include "UI/Gx/BodyRenderer.h"

#include "Core/Types/Composite/Frustum.h"
#include "Model/Base/Objects/FocusPlane.h"
#include "Model/Base/Library/Material.h"
#include "UI/Gx/BodyRenderInstance.h"
#include "UI/Gx/MaterialCache.h"

#include "FrameTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

using namespace FrameTesting;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

constexpr int W = 320, H = 240;

class BodyPasses : public VenueTest
{
protected:
    void SetUp() override
    {
        VenueTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        projectRenderer = ProjectRenderer::Obtain(*venue->project);
    }
    void ReleaseVenue() override
    {
        for (Texture* texture : made)
            renderer->ReleaseTexture(texture);
    }
    void TearDown() override
    {
        VenueTest::TearDown();
        property.reset();
    }

    Texture* Target(TextureFormat format)
    {
        TextureDescription description;
        description.format = format;
        description.flags = TextureShaderReadable | TextureTarget;
        description.width = W;
        description.height = H;
        Texture* texture = renderer->CreateTexture(description, nullptr);
        made.push_back(texture);
        return texture;
    }

    // Only these nodes show.
    void ShowOnly(std::initializer_list<Model::Base::Object*> shown)
    {
        for (std::size_t i = 0; i < venue->project->Objects.GetCount(); ++i)
        {
            auto* object = dynamic_cast<Model::Base::Object*>(venue->project->Objects[i]);
            if (!object)
                continue;
            bool keep = false;
            for (auto* s : shown)
                keep = keep || s == object;
            object->Hidden.Set(!keep, false);
        }
    }

    // The context for the camera with its frustum planes, as the frame entry makes them.
    RenderingContext ContextFor(const CameraView& camera, std::int32_t kind = ViewPerspective)
    {
        RenderingContext context = Context(kind, ModelSpaceLive, true);
        context.SetCamera(camera);
        SetFrustum(context);
        return context;
    }
    static void SetFrustum(RenderingContext& context)
    {
        const auto frustum = Core::Types::Composite::Frustum::FromMatrix(context.projection * context.view);
        for (int i = 0; i < 6; ++i)
        {
            context.frustumPlanes[i][0] = frustum.Planes[i].a;
            context.frustumPlanes[i][1] = frustum.Planes[i].b;
            context.frustumPlanes[i][2] = frustum.Planes[i].c;
            context.frustumPlanes[i][3] = frustum.Planes[i].d;
        }
    }

    // Records the pass into the output (four colour targets at most, and a depth target) and runs it.
    void DrawPass(RenderingContext& context, std::int32_t pass, std::initializer_list<Texture*> colours,
                  Texture* depth, bool withReflectionRecord = false, bool keepDepth = false)
    {
        RenderLock lock(*resources);
        projectRenderer->Synchronize(renderer.get(), resources.get());
        projectRenderer->GetBodyRenderer().UpdateInstances();
        CommandBuffer* commands = renderer->AcquireCommandBuffer();
        {
            OutputDescription output;
            int i = 0;
            for (Texture* colour : colours)
            {
                output.colors[i].texture = colour;
                for (float& c : output.colors[i].clearColor)
                    c = 0.0f;
                ++i;
            }
            output.depth.texture = depth;
            if (keepDepth)
                output.depth.loadAction = LoadActionLoad;
            RenderCommandEncoder encoder(commands, output);
            encoder.SetViewport(0, 0, W, H);
            encoder.SetViewProjection(context.view.m, context.projection.m);
            if (withReflectionRecord)
            {
                // The lit path's record: no plane (nothing is filtered), enabled in a reflected view.
                ParameterBlock block = encoder.AllocateParameterBlock(20);
                const std::uint32_t enabled = context.mainView ? 0 : 1;
                std::memcpy(static_cast<std::uint8_t*>(const_cast<void*>(block.data)) + 16, &enabled, 4);
                encoder.passGlobalBlock = block;
            }
            context.passId = pass;
            projectRenderer->DrawScene(encoder, context);
        }
        commands->Commit();
    }

    std::vector<float> ReadFloats(Texture* texture, int components)
    {
        std::vector<float> values(std::size_t(W) * H * components);
        EXPECT_TRUE(renderer->ReadTexture(texture, values.data(), 0, 0, W, H));
        return values;
    }

    // The pixel under a world point, through the context's matrices.
    static bool PixelOf(const RenderingContext& context, const Vector3f& point, int& x, int& y)
    {
        Vector3f screen;
        if (!context.ProjectToScreen(context.projection * context.view, point, screen))
            return false;
        x = int(screen.x);
        y = int(screen.y);
        return x >= 0 && y >= 0 && x < W && y < H;
    }

    ProjectRenderer* projectRenderer = nullptr;
    std::vector<Texture*> made;
    // A material property a part takes; it goes after the venue.
    std::unique_ptr<Model::Base::MaterialProperty> property;
};

// Three faces of the box seen from above and, through a floor mirror, from below: each pixel's normal is its
// face's outward normal (whatever the winding the view draws with), its albedo the part's colour, its roughness
// the material's (flat faces add no geometric roughness).
TEST_F(BodyPasses, TheGBufferHoldsOutwardNormalsAndTheAlbedoInANormalAndAReflectedView)
{
    ShowOnly({venue->box});
    const CameraView camera = Camera(Vector3f(1, 3.5f, 5), Vector3f(-2, 0.5f, 0));
    float albedo[3];
    MaterialCache::ToWorkingSpace(200, 200, 200, albedo);
    for (bool reflected : {false, true})
    {
        SCOPED_TRACE(reflected ? "reflected view" : "normal view");
        RenderingContext context = ContextFor(camera);
        if (reflected)
        {
            // The floor plane y = 0 as mirror: V x S, S = diag(1, -1, 1, 1).
            context.view = context.view * Matrix4f::Scale(1, -1, 1);
            context.mainView = 0;
            SetFrustum(context);
        }
        Texture* g0 = Target(TextureFormat::Rgba32F);
        Texture* g1 = Target(TextureFormat::Rgba32F);
        Texture* depth = Target(TextureFormat::Depth32F);
        DrawPass(context, PassGBuffer, {g0, g1}, depth, true);
        const std::vector<float> first = ReadFloats(g0, 4), second = ReadFloats(g1, 4);
        struct Face
        {
            Vector3f point, normal;
        };
        const float y = reflected ? 0.0f : 1.0f;
        const Face faces[] = {{{-1.5f, 0.5f, 0.1f}, {1, 0, 0}},
                              {{-2.1f, y, 0.1f}, {0, reflected ? -1.0f : 1.0f, 0}},
                              {{-2.1f, 0.4f, 0.5f}, {0, 0, 1}}};
        for (const Face& face : faces)
        {
            SCOPED_TRACE(::testing::Message() << "face " << face.normal.x << ", " << face.normal.y << ", "
                                              << face.normal.z);
            int x = 0, py = 0;
            // A point a little inside the face, so that the pixel is the face's own.
            const Vector3f inside = face.point - face.normal * 0.01f;
            ASSERT_TRUE(PixelOf(context, inside, x, py));
            const float* n = &second[4 * (std::size_t(py) * W + x)];
            const float* a = &first[4 * (std::size_t(py) * W + x)];
            EXPECT_NEAR(n[0], face.normal.x, 0.02f);
            EXPECT_NEAR(n[1], face.normal.y, 0.02f);
            EXPECT_NEAR(n[2], face.normal.z, 0.02f);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(a[i], albedo[i], 0.01f) << "albedo " << i;
            EXPECT_NEAR(a[3], 0.8f, 0.01f) << "the roughness of smoothness 0.2";
            EXPECT_NEAR(n[3], 0.0f, 0.001f) << "metallic";
        }
        // Outside the box nothing was written.
        EXPECT_EQ(second[4 * (std::size_t(5) * W + 5) + 2], 0.0f);
    }
}

// Pass 4: a focus plane far behind the wall gives its depth at its pixels; of two overlapping planes the nearer.
TEST_F(BodyPasses, FocusPlanesWinTheDepthReadBackOverTheBodiesInFrontOfThem)
{
    auto addPlane = [this](float z) {
        auto* plane = Model::Base::FocusPlane::Create(venue->project.get());
        *plane->Width.GetValuePointer() = 4.0f;
        *plane->Depth.GetValuePointer() = 2.0f;
        plane->BuildBody();
        // The plane's local Y axis turned toward the audience (+z).
        *plane->Transformation.GetValuePointer() = Matrix4f::Translation(0, 2, z) * Matrix4f::RotationX(1.5707964f);
        venue->project->Objects.AddWithoutUndo(plane);
        return plane;
    };
    addPlane(-8.0f);
    addPlane(-6.0f);
    ShowOnly({venue->wall});
    RenderingContext context = ContextFor(Camera(Vector3f(0, 2, 10), Vector3f(0, 2, 0)));
    std::vector<const Model::Base::DocumentNode*> nodes;
    Texture* ids = Target(TextureFormat::R32U);
    Texture* depth = Target(TextureFormat::Depth32F);
    DrawPass(context, PassDepthReadBack, {ids}, depth);
    const std::vector<float> depths = ReadFloats(depth, 1);
    // The depth of a view-space distance d along -z, by the context's projection.
    auto depthAt = [&context](float distance) {
        const Vector3f p = context.projection.TransformProjective(Vector3f(0, 0, -distance));
        return p.z;
    };
    const float centre = depths[std::size_t(H / 2) * W + W / 2];
    EXPECT_NEAR(centre, depthAt(16.0f), 1e-4f) << "the nearer focus plane at z = -6, 16 m away; the wall at "
                                              << depthAt(13.9f);
    EXPECT_GT(centre, depthAt(13.9f));
    // Beyond the planes' sides only the wall.
    int x = 0, y = 0;
    ASSERT_TRUE(PixelOf(context, Vector3f(4.5f, 2, -3.9f), x, y));
    EXPECT_NEAR(depths[std::size_t(y) * W + x], depthAt(13.9f), 2e-4f);
}

// Pass 7 writes a transparent material's alpha, trunc((1 - transparency) x 255); opaque bodies stay out of it.
TEST_F(BodyPasses, TransparentBodiesDrawWithTheAlphaOfTheirTransparencyInPassSeven)
{
    auto* material = new Model::Base::Material(venue->project.get());
    *material->Transparency.GetValuePointer() = 0.25f;
    property = std::make_unique<Model::Base::MaterialProperty>(venue->box, 0x7D0010, venue->project.get());
    property->SetMaterial(material, false);
    venue->box->part.flags = Model::Base::BodyPartSource::HasMaterialFlag;
    venue->box->part.material = property.get();
    ShowOnly({venue->box, venue->wall});
    RenderingContext context = ContextFor(Camera(Vector3f(-2, 1, 6), Vector3f(-2, 0.5f, 0)));
    context.modelSpace = ModelSpaceScreen;
    // Pass 6 first, as the frame does: it acquires the material, which puts the box into the transparent list.
    DrawPass(context, PassUnlit, {Target(TextureFormat::Rgba8)}, Target(TextureFormat::Depth32F));
    Texture* colour = Target(TextureFormat::Rgba8);
    Texture* depth = Target(TextureFormat::Depth32F);
    DrawPass(context, PassUnlitTransparent, {colour}, depth);
    std::vector<std::uint8_t> pixels(std::size_t(W) * H * 4);
    ASSERT_TRUE(renderer->ReadTexture(colour, pixels.data(), 0, 0, W, H));
    const std::uint8_t* centre = &pixels[4 * (std::size_t(H / 2) * W + W / 2)];
    EXPECT_EQ(int(centre[3]), 191) << "the box, transparency 0.25";
    EXPECT_GT(int(centre[0]), 100) << "in its layer's red";
    const std::uint8_t* wall = &pixels[4 * (std::size_t(10) * W + 10)];
    EXPECT_EQ(int(wall[3]), 0) << "the opaque wall is not drawn in pass 7";
}

// Pass 8 outlines only selected bodies, in the selection colour, and nothing with the output mode not 0.
TEST_F(BodyPasses, TheSelectionOutlineDrawsTheEdgesOfSelectedBodiesOnly)
{
    venue->box->Selected.Set(true, false);
    const CameraView camera = Camera(Vector3f(-2, 0.5f, 5), Vector3f(-2, 0.5f, 0));
    for (std::int32_t outputMode : {0, 1})
    {
        SCOPED_TRACE(::testing::Message() << "output mode " << outputMode);
        RenderingContext context = ContextFor(camera);
        context.outputMode = outputMode;
        Texture* colour = Target(TextureFormat::Rgba8);
        DrawPass(context, PassSelectionOutline, {colour}, Target(TextureFormat::Depth32F));
        std::vector<std::uint8_t> pixels(std::size_t(W) * H * 4);
        ASSERT_TRUE(renderer->ReadTexture(colour, pixels.data(), 0, 0, W, H));
        int red = 0, other = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
        {
            red += pixels[i] > 150 && pixels[i + 1] < 60;
            other += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 && !(pixels[i] > 150 && pixels[i + 1] < 60);
        }
        if (outputMode == 0)
        {
            EXPECT_GT(red, 100) << "the box's outline";
            // Its inside stays empty: edges only.
            EXPECT_EQ(pixels[4 * (std::size_t(H / 2) * W + W / 2)], 0);
        }
        else
            EXPECT_EQ(red, 0);
        EXPECT_LT(other, red / 4 + 1) << "nothing else than the outline";
    }
}

TEST(GxBodyPassValues, TheLightingShapeColourIsItsLightOverTheSphereAreaCappedAt60000)
{
    const float pi = 3.14159265f;
    struct Case
    {
        float colour[3], flux, radius;
        float expected[4];
    };
    const Case cases[] = {
        {{1, 0.5f, 0}, 4 * pi, 1, {1, 0.5f, 0, 1}},
        {{1, 0.5f, 0}, 1e9f, 1, {60000, 60000, 0, 1}},
        {{0.2f, 0.4f, 0.8f}, 16 * pi, 2, {0.2f, 0.4f, 0.8f, 1}},
        {{1, 1, 1}, 1, 0, {0, 0, 0, 1}}, // no radius: no light rather than infinities
    };
    for (const Case& c : cases)
    {
        float out[4];
        BodyRenderer::ComputeLightingShapeColor(c.colour, c.flux, c.radius, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.expected[i], c.expected[i] * 1e-5f + 1e-6f) << c.flux << ", " << c.radius << ": " << i;
    }
}

TEST(GxBodyPassValues, APanelsCellsDivideItsSizeByTheWholeCountOfPitches)
{
    struct Case
    {
        float width, height, pitch, intensity, luminance, fill;
        float cell[2];
        float emissivity;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 0.3f, 2.0f, 3.0f, 0.5f, {1.0f / 3.0f, 0.5f}, 12.0f},
        {0.2f, 1.0f, 0.3f, 1.0f, 1.0f, 1.0f, {0.0f, 1.0f / 3.0f}, 1.0f}, // narrower than one pitch: no cells across
        {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, {0.0f, 0.0f}, 1.0f},        // no pitch: identity mask transform
    };
    for (const Case& c : cases)
    {
        float cell[2], emissivity = 0;
        BodyRenderer::ComputePanelParameters(c.width, c.height, c.pitch, c.intensity, c.luminance, c.fill, cell,
                                             emissivity);
        EXPECT_NEAR(cell[0], c.cell[0], 1e-6f) << c.width << " / " << c.pitch;
        EXPECT_NEAR(cell[1], c.cell[1], 1e-6f) << c.height << " / " << c.pitch;
        EXPECT_NEAR(emissivity, c.emissivity, 1e-5f);
    }
}

// The emissive pass draws a lighting shape's capped colour additively over what is there.
TEST_F(BodyPasses, TheEmissivePassDrawsALightingShapesCappedColour)
{
    auto& bodies = projectRenderer->GetBodyRenderer();
    {
        RenderLock lock(*resources);
        projectRenderer->Synchronize(renderer.get(), resources.get());
    }
    BodyRenderInstance* shape =
        bodies.AddLightingShapeBodies(*venue->box, venue->box->Shape.Get(), nullptr, nullptr, nullptr);
    float flux = 1e9f;
    shape->lightSphere = [&flux](float colour[3], float& output, float& radius) {
        colour[0] = 1.0f;
        colour[1] = 0.5f;
        colour[2] = 0.0f;
        output = flux;
        radius = 1.0f;
        return true;
    };
    ShowOnly({venue->box});
    const CameraView camera = Camera(Vector3f(-2, 0.5f, 5), Vector3f(-2, 0.5f, 0));
    for (float f : {1e9f, 4 * 3.14159265f})
    {
        flux = f;
        RenderingContext context = ContextFor(camera);
        // The G-buffer's depth first, as in a frame: the emissive pass draws the surfaces that won it.
        Texture* depth = Target(TextureFormat::Depth32F);
        DrawPass(context, PassGBuffer, {Target(TextureFormat::Rgba32F), Target(TextureFormat::Rgba32F)}, depth);
        Texture* colour = Target(TextureFormat::Rgba32F);
        DrawPass(context, PassEmissive, {colour}, depth, false, true);
        const std::vector<float> values = ReadFloats(colour, 4);
        const float* centre = &values[4 * (std::size_t(H / 2) * W + W / 2)];
        const float expected = f > 1e6f ? 60000.0f : 1.0f;
        EXPECT_NEAR(centre[0], expected, expected * 1e-4f) << "flux " << f;
        EXPECT_NEAR(centre[1], f > 1e6f ? 60000.0f : 0.5f, expected * 1e-4f);
        EXPECT_NEAR(centre[2], 0.0f, 1e-6f);
    }
}

// An LED panel screen 1 m wide with a pitch of 0.3: three cells across, each showing the mask once (lit left
// half, dark right half), times the emissivity.
TEST_F(BodyPasses, APanelScreenShowsItsPixelMaskOncePerCell)
{
    auto* panel = new TestVenue::Scenery(venue->project.get());
    *panel->Shape.Get()->BodyModel.GetValuePointer() = TestVenue::BoxBody(Vector3f(1, 1, 0.01f), 105);
    *panel->Transformation.GetValuePointer() = Matrix4f::Translation(0.5f, 0.5f, 0);
    panel->part.kind = Model::Base::BodyPartSource::PanelScreenKind;
    Core::Types::Ref<Core::Imaging::Image> mask(Core::Imaging::Image::Create(8, 8, true));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            mask->GetPixels()[y * 8 + x] = x < 4 ? 0xFFFFFFFFu : 0xFF000000u;
    panel->panel = {1.0f, 1.0f, 0.3f, 100.0f, 1.0f, 1.0f, mask.Get()};
    venue->project->Objects.AddWithoutUndo(panel);
    ShowOnly({panel});
    // The panel fills the view from x = 0 to 1 m (the camera 1.2 m wide at this distance).
    RenderingContext context = ContextFor(Camera(Vector3f(0.5f, 0.5f, 1.45f), Vector3f(0.5f, 0.5f, 0)));
    Texture* depth = Target(TextureFormat::Depth32F);
    DrawPass(context, PassGBuffer, {Target(TextureFormat::Rgba32F), Target(TextureFormat::Rgba32F)}, depth);
    Texture* colour = Target(TextureFormat::Rgba32F);
    DrawPass(context, PassEmissive, {colour}, depth, false, true);
    const std::vector<float> values = ReadFloats(colour, 4);
    // Along the middle row: lit and dark runs alternate; a cell is some 66 pixels, so its lit half is a run of
    // over 20 (a sliver where the filtered mask edge meets the panel's edge does not count).
    float brightest = 0.0f;
    for (int x = 0; x < W; ++x)
        brightest = std::max(brightest, values[4 * (std::size_t(H / 2) * W + x)]);
    std::vector<int> runs;
    int run = 0;
    for (int x = 0; x <= W; ++x)
    {
        const bool lit = x < W && values[4 * (std::size_t(H / 2) * W + x)] > 0.5f * brightest;
        if (lit)
            ++run;
        else if (run > 0)
        {
            if (run > 20)
                runs.push_back(run);
            run = 0;
        }
    }
    EXPECT_EQ(runs.size(), 3u) << "lit runs across the panel";
    for (int length : runs)
        EXPECT_NEAR(length, 33, 4) << "half a cell";
    // Colour x mask x emissivity: the screen's dark grey (41) x 1 x 100.
    float grey[3];
    MaterialCache::ToWorkingSpace(41, 41, 41, grey);
    EXPECT_NEAR(brightest, grey[0] * 100.0f, grey[0] * 100.0f * 0.05f);
}

} // namespace
