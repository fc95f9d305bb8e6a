// Command execution seen through the device calls it makes, on the renderer of a null device. Sort keys fold
// handle addresses, so the order of sorted draws differs between runs: where a list is sorted, the tests compare
// groups of draws, not sequences.

#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/GxWindow.h"
#include "Platform/Gpu/SwapChain.h"
#include "Platform/Windowing/Window.h"
#include "UI/Gx/D3D11CommandBuffer.h"
#include "UI/Gx/RenderCommandEncoder.h"

#include "UI/Gx/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>

using namespace UI::Gx;
using Platform::Gpu::DeviceCall;
using Platform::Gpu::RecordedCall;
using TestSupport::DrawRecord;
using TestSupport::ReadDraws;
using TestSupport::RecordingRenderer;

namespace
{

// A renderer with what draws need: programs, a mesh, materials, textures and a target.
struct Scene
{
    // With baseDevice set, the renderer sends per-draw constants through pools (mode 1) instead of
    // at offsets in one buffer (mode 0); OffsetsAndPoolsDrawTheSame asserts both modes. The body
    // can use renderer and format because members are built before it runs.
    explicit Scene(bool baseDevice = false) : renderer(baseDevice)
    {
        program = renderer->CompileVertexProgram("plain", "instanced");
        shader = renderer->CompileFragmentShader("pixel");
        // Room for 36 vertices of 12 bytes and 36 indices of 2 bytes, which is what the
        // DrawIndexed(36) calls of the tests read.
        vertices = renderer->CreateVertexBuffer({36 * 12, &format, UsageStatic}, nullptr);
        indices = renderer->CreateIndexBuffer({36 * 2, IndexKind16, UsageStatic}, nullptr);
        for (int i = 0; i < 5; ++i)
            textures.push_back(MakeTexture(TextureShaderReadable));
        target = MakeTexture(TextureShaderReadable | TextureTarget);
        for (int i = 0; i < 4; ++i)
        {
            // The materials differ in one colour component. Each has a constant buffer of its own,
            // and MaterialIndex tells them apart by that.
            MaterialDescription description;
            description.baseColor[0] = float(i);
            materials.push_back(renderer->CreateMaterial(description));
        }
    }
    // Gives back the one reference the scene holds to each resource, while the renderer member is
    // still alive. What a test makes beyond these it releases itself.
    ~Scene()
    {
        for (Texture* texture : textures)
            renderer->ReleaseTexture(texture);
        for (MaterialHandle material : materials)
            renderer->ReleaseMaterial(material);
        renderer->ReleaseTexture(target);
        renderer->ReleaseVertexBuffer(vertices);
        renderer->ReleaseIndexBuffer(indices);
        renderer->ReleaseVertexProgram(program);
        renderer->ReleaseFragmentShader(shader);
    }
    // The size is fixed at 64 x 32, and the view constants test works out its viewport scale from
    // it. A texture that is not stored in the scene has to be released by the caller.
    Texture* MakeTexture(std::uint32_t flags, TextureFormat format = TextureFormat::Rgba8, std::uint32_t samples = 1)
    {
        TextureDescription description;
        description.flags = flags;
        description.format = format;
        description.width = 64;
        description.height = 32;
        description.sampleCount = samples;
        return renderer->CreateTexture(description, nullptr);
    }
    // Sets only the first colour texture; the load and store actions and the depth attachment keep
    // their defaults.
    OutputDescription Output() const
    {
        OutputDescription output;
        output.colors[0].texture = target;
        return output;
    }
    // The mesh, drawn with the first material.
    void Mesh(RenderCommandEncoder& encoder) const
    {
        // The encoder's state carries over from one draw to the next, so after this a test changes
        // only the fields it is about.
        encoder.state.vertexProgram = program;
        encoder.state.fragmentShader = shader;
        encoder.state.vertexBuffers[0] = vertices;
        encoder.state.indexBuffer = indices;
        encoder.state.material = materials[0];
    }
    // Records into a buffer with an encoder on the scene's output, commits it, and gives what the device saw.
    const std::vector<RecordedCall>& Run(const std::function<void(RenderCommandEncoder&)>& record)
    {
        // The encoder lives in an inner scope so that it is gone before the buffer is committed.
        CommandBuffer* buffer = renderer->AcquireCommandBuffer();
        {
            RenderCommandEncoder encoder(buffer, Output());
            Mesh(encoder);
            record(encoder);
        }
        // Cleared after recording and just before the commit, so the log leaves out what the
        // scene's constructor and the recording did and starts with the execution.
        renderer.Calls().Clear();
        buffer->Commit();
        // A reference into the renderer's log, not a copy: a later Clear or another Run changes
        // what the caller sees.
        return renderer.Calls().GetCalls();
    }
    // Gives one record for each instance, not for each device call: two instanced draws of 16384
    // and 3616 instances read as 20000 records.
    std::vector<DrawRecord> Draws() const { return ReadDraws(renderer.Calls().GetCalls(), *renderer); }
    // Finds a material by the address of its constant buffer. An address that belongs to none
    // gives materials.size(), here 4, which matches no real index and so fails the comparison in
    // the test.
    std::size_t MaterialIndex(const void* constants) const
    {
        for (std::size_t i = 0; i < materials.size(); ++i)
            if (materials[i].material->constants.get() == constants)
                return i;
        return materials.size();
    }

    // Declared first, so it is built before the members below and destroyed after them.
    RecordingRenderer renderer;
    VertexFormat format = TestSupport::PositionFormat();
    VertexProgram* program = nullptr;
    FragmentShader* shader = nullptr;
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    std::vector<Texture*> textures;
    std::vector<MaterialHandle> materials;
    Texture* target = nullptr;
};

std::size_t CountOf(const std::vector<RecordedCall>& calls, DeviceCall kind)
{
    return std::size_t(std::count_if(calls.begin(), calls.end(), [kind](const auto& c) { return c.call == kind; }));
}

// Lists the instance count of each instanced call in the order issued, taken from the second
// recorded value. Plain draws are left out, so an empty list means that nothing was merged.
std::vector<std::int64_t> InstanceCounts(const std::vector<RecordedCall>& calls)
{
    std::vector<std::int64_t> counts;
    for (const auto& call : calls)
        if (call.call == DeviceCall::DrawIndexedInstanced || call.call == DeviceCall::DrawInstanced)
            counts.push_back(call.values[1]);
    return counts;
}

// Gives the position of the first call of a kind or, with an object, the first whose leading
// object is that one. The result is signed because -1 stands for none, and it has to be checked
// before it is used as an index.
std::ptrdiff_t IndexOf(const std::vector<RecordedCall>& calls, DeviceCall kind, const void* object = nullptr)
{
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].call == kind && (!object || (!calls[i].objects.empty() && calls[i].objects[0] == object)))
            return std::ptrdiff_t(i);
    return -1;
}

} // namespace

// Identical draws merge into instanced draws of at most 16384 instances, across the lists the 512-item limit
// splits them into, and each instance keeps its own transform.
TEST(CommandExecutionTests, TwentyThousandIdenticalDrawsAreTwoInstancedDraws)
{
    Scene scene;
    ASSERT_TRUE(scene.program && scene.vertices && scene.indices);
    const auto& calls = scene.Run([](RenderCommandEncoder& encoder) {
        // Set once, on the first list. 20000 draws at 512 a list need 40 lists, so the result
        // below also needs each following list to take the setting over.
        encoder.GetDrawList()->instancing = true;
        for (int i = 0; i < 20000; ++i)
        {
            // Numbers each draw in the x translation of its model matrix, by which the checks
            // below know it again.
            encoder.state.model[12] = float(i);
            encoder.DrawIndexed(36);
        }
    });
    // The first run is filled to the limit and the second takes the rest: 20000 - 16384 = 3616.
    EXPECT_EQ(InstanceCounts(calls), (std::vector<std::int64_t>{16384, 3616}));
    EXPECT_EQ(CountOf(calls, DeviceCall::DrawIndexed), 0u);
    const auto draws = scene.Draws();
    ASSERT_EQ(draws.size(), 20000u);
    // Looks at 21 of the draws, from 0 to 19940, and at the last one below. The list is not
    // sorted, so instance i has to be the draw recorded as number i.
    for (std::size_t i = 0; i < draws.size(); i += 997)
        EXPECT_EQ(draws[i].model[12], float(i)) << i;
    EXPECT_EQ(draws.back().model[12], 19999.0f);
    // The state went to the device once for all of them.
    EXPECT_EQ(CountOf(calls, DeviceCall::SetVertexShader), 1u);
    EXPECT_EQ(CountOf(calls, DeviceCall::SetInputLayout), 1u);
}

// What keeps two draws in a row from being one instanced draw, and what does not.
TEST(CommandExecutionTests, OnlyDrawsThatDrawAlikeMerge)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::function<void(Scene&, DrawItem&)> both;   // applied before the first draw
        std::function<void(Scene&, DrawItem&)> second; // applied before the second
        // True if the pair is to become one instanced draw of two; otherwise two plain draws are
        // expected.
        bool merges;
    };
    auto nothing = [](Scene&, DrawItem&) {};
    // The NaN rows change the state before the first draw only, so both draws carry the same NaN,
    // and they still stay apart, as NaN compares unequal even to itself. The two scissor rows
    // differ only in whether scissoring is on, which decides whether the rectangle counts.
    std::vector<Case> cases = {
        {"nothing but the model", nothing, [](Scene&, DrawItem& s) { s.model[13] = 4; }, true},
        {"a NaN depth bias", [nan](Scene&, DrawItem& s) { s.depthBias = nan; }, nothing, false},
        {"a NaN slope-scaled bias", [nan](Scene&, DrawItem& s) { s.slopeScaledDepthBias = nan; }, nothing, false},
        {"the material", nothing, [](Scene& scene, DrawItem& s) { s.material = scene.materials[1]; }, false},
        {"the vertex offset", nothing, [](Scene&, DrawItem& s) { s.vertexOffsets[0] = 12; }, false},
        {"the winding", nothing, [](Scene&, DrawItem& s) { s.winding = 1; }, false},
        {"the stencil reference", nothing, [](Scene&, DrawItem& s) { s.stencilReference = 3; }, false},
        {"the depth comparison", nothing, [](Scene&, DrawItem& s) { s.depthComparison = DepthLess; }, false},
        {"the scissor rectangle while scissoring", [](Scene&, DrawItem& s) { s.scissorEnable = 1; },
         [](Scene&, DrawItem& s) { s.scissor[2] = 10; }, false},
        {"the scissor rectangle while not scissoring", nothing, [](Scene&, DrawItem& s) { s.scissor[2] = 10; }, true},
        {"a parameter block", nothing,
         [](Scene&, DrawItem& s) {
             s.fragmentParameters[0] = {"abcd", 4, 7};
         },
         false},
        {"the fragment shader", nothing, [](Scene&, DrawItem& s) { s.fragmentShader = nullptr; }, false},
    };
    // Each of the five texture slots gets a row, since a comparison that forgot one slot would
    // still pass on the others. The slot is captured by value because the function runs long after
    // this loop has ended.
    for (int slot = 0; slot < 5; ++slot)
        cases.push_back({"one texture", nothing,
                         [slot](Scene& scene, DrawItem& s) { s.textures[slot] = scene.textures[slot]; }, false});
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // A fresh renderer for each row, so no pooled buffer or bound state carries over from the
        // row before.
        Scene scene;
        const auto& calls = scene.Run([&](RenderCommandEncoder& encoder) {
            encoder.GetDrawList()->instancing = true;
            // What this sets holds for both draws, because the state is not reset between them.
            test.both(scene, encoder.state);
            encoder.DrawIndexed(36);
            test.second(scene, encoder.state);
            encoder.DrawIndexed(36);
        });
        // A merged pair shows as one instanced call with a count of 2 and no plain call, a pair
        // that stays apart as no instanced call and two plain ones.
        const std::vector<std::int64_t> runs = test.merges ? std::vector<std::int64_t>{2} : std::vector<std::int64_t>{};
        EXPECT_EQ(InstanceCounts(calls), runs);
        EXPECT_EQ(CountOf(calls, DeviceCall::DrawIndexed), test.merges ? 0u : 2u);
    }
}

// Sorted, the draws of each material come together, and alike draws become one instanced draw per material.
TEST(CommandExecutionTests, SortedDrawsComeTogetherByMaterial)
{
    for (bool instancing : {false, true})
    {
        SCOPED_TRACE(instancing ? "instancing" : "without instancing");
        Scene scene;
        const auto& calls = scene.Run([&](RenderCommandEncoder& encoder) {
            encoder.GetDrawList()->sorted = true;
            encoder.GetDrawList()->instancing = instancing;
            for (int i = 0; i < 30; ++i)
            {
                // The materials take turns, so no two neighbouring draws share one. In recorded
                // order there would be 30 groups; sorting has to bring that down to 3.
                encoder.state.material = scene.materials[std::size_t(i % 3)];
                encoder.state.model[12] = float(i);
                encoder.DrawIndexed(36);
            }
        });
        const auto draws = scene.Draws();
        ASSERT_EQ(draws.size(), 30u);
        std::vector<std::size_t> groups; // the materials in the order their draws came
        std::map<std::size_t, std::set<float>> models;
        for (const auto& draw : draws)
        {
            const std::size_t material = scene.MaterialIndex(draw.material);
            // A group starts wherever the material changes, so a material that came back after
            // another one would add a fourth entry.
            if (groups.empty() || groups.back() != material)
                groups.push_back(material);
            models[material].insert(draw.model[12]);
        }
        EXPECT_EQ(groups.size(), 3u) << "each material's draws in one group";
        for (std::size_t material = 0; material < 3; ++material)
        {
            // Material 1, for example, has to have drawn the models 1, 4, 7 and so on up to 28:
            // ten draws, none lost and none given to another material.
            std::set<float> expected;
            for (int i = int(material); i < 30; i += 3)
                expected.insert(float(i));
            EXPECT_EQ(models[material], expected) << material;
        }
        // The three runs are equally long, so this comparison holds in whatever order the
        // materials come.
        const std::vector<std::int64_t> runs =
            instancing ? std::vector<std::int64_t>{10, 10, 10} : std::vector<std::int64_t>{};
        EXPECT_EQ(InstanceCounts(calls), runs);
    }
}

// Draws with parameters of their own keep the recorded order in a list that is not sorted; in a sorted list they
// come after every batched draw.
TEST(CommandExecutionTests, OwnParameterDrawsKeepTheirOrderUnlessTheListIsSorted)
{
    // Vertex counts name the draws; the odd ones carry a colour.
    const std::vector<std::int32_t> recorded = {3, 6, 9, 12, 15, 18};
    for (bool sorted : {false, true})
    {
        SCOPED_TRACE(sorted ? "sorted" : "not sorted");
        Scene scene;
        scene.Run([&](RenderCommandEncoder& encoder) {
            encoder.GetDrawList()->sorted = sorted;
            // Without an index buffer these are plain vertex draws, whose counts can serve as
            // names.
            encoder.state.indexBuffer = nullptr;
            for (std::size_t i = 0; i < recorded.size(); ++i)
            {
                // Draws 0, 2 and 4, with 3, 9 and 15 vertices, get a colour. The others have to
                // clear the block, or the colour of the draw before would carry over to them.
                if (i % 2 == 0)
                    encoder.SetColorParameter(0xFF0000, 255);
                else
                    encoder.state.fragmentParameters[0] = {};
                encoder.Draw(PrimitiveTriangleList, recorded[i], 0);
            }
        });
        std::vector<std::int64_t> drawn;
        for (const auto& draw : scene.Draws())
            drawn.push_back(draw.count);
        ASSERT_EQ(drawn.size(), recorded.size());
        if (!sorted)
            EXPECT_EQ(drawn, std::vector<std::int64_t>(recorded.begin(), recorded.end()));
        else
        {
            // The first half has to be the draws without parameters, 6, 12 and 18, and the second
            // half those with a colour. Comparing sets leaves the order inside each half open, as
            // it can depend on the sort keys.
            EXPECT_EQ(std::set<std::int64_t>(drawn.begin(), drawn.begin() + 3), (std::set<std::int64_t>{6, 12, 18}));
            EXPECT_EQ(std::set<std::int64_t>(drawn.begin() + 3, drawn.end()), (std::set<std::int64_t>{3, 9, 15}));
        }
    }
}

// Per-draw constants in 256-byte slots of one buffer (mode 0) or through the pools (mode 1, forced): the same
// draws with the same models, materials and parameters either way.
TEST(CommandExecutionTests, OffsetsAndPoolsDrawTheSame)
{
    auto record = [](Scene& scene) {
        scene.Run([&scene](RenderCommandEncoder& encoder) {
            encoder.GetDrawList()->sorted = true;
            encoder.GetDrawList()->instancing = true;
            // 700 draws are more than one list of 512 holds, so a second list is needed. Every
            // seventh, 100 in all, has a colour of its own made from its number; the rest share
            // their state with the other draws of their material.
            for (int i = 0; i < 700; ++i)
            {
                encoder.state.material = scene.materials[std::size_t(i % 4)];
                encoder.state.model[12] = float(i);
                if (i % 7 == 0)
                    encoder.SetColorParameter(std::uint32_t(i), 255);
                else
                    encoder.state.fragmentParameters[0] = {};
                encoder.DrawIndexed(36);
            }
        });
    };
    // What one draw gave the shaders, with no trace of how it was uploaded, so that the two modes
    // can be compared. The model number differs from draw to draw, so ordering by it alone lines
    // the results up; equality looks at all three fields.
    struct Drawn
    {
        float model;
        std::size_t material;
        std::array<std::uint8_t, 16> parameters;
        bool operator<(const Drawn& other) const { return model < other.model; }
        bool operator==(const Drawn& other) const = default;
    };
    auto drawn = [](const Scene& scene, bool& anyInstanced) {
        std::vector<Drawn> result;
        for (const auto& draw : scene.Draws())
        {
            anyInstanced = anyInstanced || draw.instanced;
            // Recomputes from the model number whether this draw was given a colour. For the
            // others zeros stand in, so that whatever is bound in that place at the time does not
            // enter the comparison.
            const bool own = int(draw.model[12]) % 7 == 0;
            result.push_back({draw.model[12], scene.MaterialIndex(draw.material),
                              own ? draw.fragmentParameters : std::array<std::uint8_t, 16>{}});
        }
        // Sort keys depend on addresses, so the two scenes may draw in different orders; sorting
        // by model number removes that difference.
        std::sort(result.begin(), result.end());
        return result;
    };
    Scene offsets;
    Scene pools(true);
    // Without these two checks both scenes might run in the same mode, and the comparison would
    // show nothing.
    ASSERT_EQ(offsets.renderer->GetConstantBufferMode(), 0u);
    ASSERT_EQ(pools.renderer->GetConstantBufferMode(), 1u);
    record(offsets);
    record(pools);
    bool offsetsInstanced = false, poolsInstanced = false;
    const auto byOffsets = drawn(offsets, offsetsInstanced);
    const auto byPools = drawn(pools, poolsInstanced);
    ASSERT_EQ(byOffsets.size(), 700u);
    EXPECT_TRUE(byOffsets == byPools);
    // At least one run has to be merged in mode 0, or the comparison would not cover instanced
    // draws at all.
    EXPECT_TRUE(offsetsInstanced);
    EXPECT_FALSE(poolsInstanced) << "mode 1 has no instanced runs";
    for (const auto& draw : byOffsets)
        EXPECT_EQ(draw.material, std::size_t(draw.model) % 4) << draw.model;
}

// One output after another: the first's multisampled attachment is resolved before the second is cleared, and the
// last's when the buffer ends.
TEST(CommandExecutionTests, ANewOutputResolvesThePreviousMultisampledOneFirst)
{
    Scene scene;
    // Four samples, with a texture of one sample next to it to take the resolved result.
    Texture* multisampled = scene.MakeTexture(TextureTarget, TextureFormat::Rgba8, 4);
    Texture* resolved = scene.MakeTexture(TextureShaderReadable);
    Texture* second = scene.MakeTexture(TextureTarget);
    ASSERT_TRUE(multisampled && resolved && second);
    CommandBuffer* buffer = scene.renderer->AcquireCommandBuffer();
    OutputDescription first;
    first.colors[0] = {multisampled, resolved, 0, LoadActionClear, StoreActionResolve, {0, 0, 0, 1}};
    // The second output draws into its own texture first and into the same multisampled one beside
    // it, loaded and not cleared. That texture is therefore resolved twice, once when this output
    // replaces the first and once at the end.
    OutputDescription next;
    next.colors[0].texture = second;
    next.colors[1] = {multisampled, resolved, 0, LoadActionLoad, StoreActionResolve, {0, 0, 0, 1}};
    {
        // Nothing is drawn in either scope; setting an output is enough to cause its clear and its
        // resolve.
        RenderCommandEncoder one(buffer, first);
    }
    {
        RenderCommandEncoder two(buffer, next);
    }
    scene.renderer.Calls().Clear();
    buffer->Commit();
    const auto& calls = scene.renderer.Calls().GetCalls();
    std::vector<std::ptrdiff_t> resolves;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].call == DeviceCall::ResolveSubresource)
        {
            // The destination comes first and the multisampled source second.
            EXPECT_EQ(calls[i].objects,
                      (std::vector<const void*>{resolved->texture.get(), multisampled->texture.get()}));
            resolves.push_back(std::ptrdiff_t(i));
        }
    ASSERT_EQ(resolves.size(), 2u);
    const std::ptrdiff_t clearSecond = IndexOf(calls, DeviceCall::ClearRenderTargetView, second->texture.get());
    ASSERT_GE(clearSecond, 0);
    // The order wanted is resolve, clear of the second texture, resolve, and the second resolve
    // has to be the very last call of the buffer.
    EXPECT_LT(resolves[0], clearSecond);
    EXPECT_GT(resolves[1], clearSecond);
    EXPECT_EQ(resolves[1], std::ptrdiff_t(calls.size()) - 1);
    for (Texture* texture : {multisampled, resolved, second})
        scene.renderer->ReleaseTexture(texture);
}

// A window target stands for the window's back buffer and depth texture at use, with its client size; the buffer
// presents into the window's swap chain.
TEST(CommandExecutionTests, AWindowOutputTakesTheClientAreaAndPresents)
{
    Scene scene;
    Core::Windows::GxWindow* window = new Core::Windows::GxWindow(scene.renderer->GetAdapter(), true);
    ASSERT_TRUE(window->Create(Core::Windows::WindowHandle(), Core::Types::String(u"View"), 0, 10, 10, 150, 110));
    // Both targets are made once, before the loop, and are not made again when the window changes
    // size. The second frame passes only if the size is read when the buffer runs.
    Texture* colour = scene.renderer->CreateWindowColorTarget(window);
    Texture* depth = scene.renderer->CreateWindowDepthTarget(window);
    const auto client = Platform::Windowing::GetClientRect(window->handle);
    ASSERT_GT(client.Width(), 8);
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        // The second frame makes the window smaller. NoMove keeps its position, and the client
        // area is read back afterwards, as it need not equal the 90 x 70 asked for.
        if (frame == 1)
            Platform::Windowing::SetWindowPos(window->handle, 0, 0, 90, 70, Platform::Windowing::PositionFlags::NoMove);
        const auto size = Platform::Windowing::GetClientRect(window->handle);
        CommandBuffer* buffer = scene.renderer->AcquireCommandBuffer();
        OutputDescription output;
        output.colors[0].texture = colour;
        output.depth.texture = depth;
        {
            RenderCommandEncoder encoder(buffer, output);
        }
        // Names the window's colour target as what to present; the commit then issues the one
        // Present looked for below.
        buffer->SetPresentOutput(colour);
        scene.renderer.Calls().Clear();
        buffer->Commit();
        const auto& calls = scene.renderer.Calls();
        const auto viewports = calls.Find(DeviceCall::SetViewport);
        ASSERT_EQ(viewports.size(), 1u);
        // The viewport starts at 0, 0, covers the whole client area and has the depth range 0 to
        // 1.
        EXPECT_EQ(viewports[0]->floats, (std::vector<float>{0, 0, float(size.Width()), float(size.Height()), 0, 1}));
        const auto targets = calls.Find(DeviceCall::SetRenderTargets);
        ASSERT_EQ(targets.size(), 1u);
        // The window is asked for its textures after the commit, because the resize in the second
        // frame can replace them.
        EXPECT_EQ(targets[0]->objects,
                  (std::vector<const void*>{window->GetBackBuffer().get(), window->GetDepthTexture().get()}));
        const auto presents = calls.Find(DeviceCall::Present);
        ASSERT_EQ(presents.size(), 1u);
        EXPECT_EQ(presents[0]->objects[0], window->GetSwapChain());
        EXPECT_EQ(window->GetSwapChain()->GetWidth(), std::uint32_t(size.Width())) << "the buffer was free to resize";
    }
    // The two targets stand for the window, so they are released before it is destroyed.
    scene.renderer->ReleaseTexture(colour);
    scene.renderer->ReleaseTexture(depth);
    EXPECT_TRUE(window->Destroy());
}

// Depth comparison codes and depth writes as the device's depth state: a write without a test is a test that
// always passes.
TEST(CommandExecutionTests, DepthCodesBecomeDepthStates)
{
    using Platform::Gpu::Comparison;
    struct Case
    {
        std::uint32_t code;
        std::uint8_t write;
        bool enable;
        Comparison comparison;
    };
    // Each row gives a depth state that differs from the row before it. The order matters: a state
    // that is already bound is not bound again, so two equal neighbours would give one call too
    // few for the count below.
    const Case cases[] = {
        {DepthNone, 0, false, Comparison::Always},    {DepthNone, 1, true, Comparison::Always},
        {DepthAlways, 0, true, Comparison::Always},   {DepthNotEqual, 0, true, Comparison::NotEqual},
        {DepthLess, 1, true, Comparison::Less},       {DepthLessEqual, 0, true, Comparison::LessEqual},
        {DepthGreater, 1, true, Comparison::Greater}, {DepthGreaterEqual, 0, true, Comparison::GreaterEqual},
    };
    Scene scene;
    const auto& calls = scene.Run([&](RenderCommandEncoder& encoder) {
        for (const Case& test : cases)
        {
            encoder.state.depthComparison = test.code;
            encoder.state.depthWrite = test.write;
            encoder.DrawIndexed(36);
        }
    });
    // On the null device a recorded state object can be read as the description it was made from,
    // which is what the cast relies on.
    std::vector<const Platform::Gpu::DepthStencilDescription*> states;
    for (const auto& call : calls)
        if (call.call == DeviceCall::SetDepthStencilState)
            states.push_back(static_cast<const Platform::Gpu::DepthStencilDescription*>(call.objects[0]));
    // The list is not sorted, so with one call for each draw, state i belongs to row i.
    ASSERT_EQ(states.size(), std::size(cases));
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(states[i], nullptr);
        EXPECT_EQ(states[i]->depthEnable, cases[i].enable);
        EXPECT_EQ(states[i]->depthWrite, cases[i].write != 0);
        EXPECT_EQ(states[i]->depthComparison, cases[i].comparison);
        EXPECT_FALSE(states[i]->stencilEnable);
    }
}

// A second draw of the same state binds nothing again but its own constants; state objects are made once.
TEST(CommandExecutionTests, StateAlreadyBoundIsNotBoundAgain)
{
    // Runs once for each way of passing per-draw constants, since each has its own calls for them.
    for (bool pools : {false, true})
    {
        SCOPED_TRACE(pools ? "pools" : "offsets");
        Scene scene(pools);
        const auto& calls = scene.Run([&](RenderCommandEncoder& encoder) {
            encoder.state.textures[0] = scene.textures[0];
            encoder.SetBlendMode(4, 1, 5, 1);
            encoder.DrawIndexed(36);
            // Only the model changes, so only the constants of the draw have to go to the device
            // again. Instancing is not switched on, which keeps the two draws separate calls.
            encoder.state.model[12] = 2.0f;
            encoder.DrawIndexed(36);
        });
        // Collects the calls between the first and the second indexed draw; what comes before the
        // first or after the second is left out.
        std::vector<DeviceCall> between;
        bool first = false;
        for (const auto& call : calls)
        {
            if (call.call == DeviceCall::DrawIndexed)
            {
                if (first)
                    break;
                first = true;
                continue;
            }
            if (first)
                between.push_back(call.call);
        }
        // A buffer bind and a map are what it takes to pass on the new model. A shader, texture,
        // layout or state call here would mean that something was bound twice.
        for (DeviceCall call : between)
            EXPECT_TRUE(call == DeviceCall::SetVertexConstantBuffer || call == DeviceCall::Map)
                << Platform::Gpu::GetDeviceCallName(call);
        // Three for two draws that share their state, so the second draw made none.
        EXPECT_EQ(scene.renderer->GetStateObjectCount(), 3u);
    }
}

// Two formats alike but for their offsets share a hash, yet each gets an input layout of its own.
TEST(CommandExecutionTests, FormatsThatDifferOnlyInOffsetsGetLayoutsOfTheirOwn)
{
    Scene scene;
    // A stride of 16 bytes with the position at byte 4, against 12 and 0 for the scene's own
    // format.
    VertexFormat shifted = TestSupport::PositionFormat(16, 4);
    // The test needs this collision: a lookup by hash alone would give the second format the
    // layout of the first.
    ASSERT_EQ(shifted.hash, scene.format.hash);
    VertexBuffer* other = scene.renderer->CreateVertexBuffer({36 * 16, &shifted, UsageStatic}, nullptr);
    ASSERT_TRUE(other);
    // Draws with the first format, the second and the first again. The third draw has to find the
    // existing layout, so there are three binds but only two creations.
    const auto& calls = scene.Run([&](RenderCommandEncoder& encoder) {
        encoder.DrawIndexed(36);
        encoder.state.vertexBuffers[0] = other;
        encoder.DrawIndexed(36);
        encoder.state.vertexBuffers[0] = scene.vertices;
        encoder.DrawIndexed(36);
    });
    const auto layouts = scene.renderer.Calls().Find(DeviceCall::CreateInputLayout);
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0]->values[5], 0) << "the first format's offset";
    EXPECT_EQ(layouts[1]->values[5], 4) << "the second format's offset";
    const auto bound = scene.renderer.Calls().Find(DeviceCall::SetInputLayout);
    ASSERT_EQ(bound.size(), 3u);
    EXPECT_EQ(bound[0]->objects[0], bound[2]->objects[0]) << "made once, found again";
    EXPECT_NE(bound[0]->objects[0], bound[1]->objects[0]);
    const auto streams = scene.renderer.Calls().Find(DeviceCall::SetVertexBuffer);
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[1]->values, (std::vector<std::int64_t>{0, 16, 0})) << "stream 0, the buffer's stride";
    EXPECT_EQ(CountOf(calls, DeviceCall::DrawIndexed), 3u);
    scene.renderer->ReleaseVertexBuffer(other);
}

// The view constants of a list: its matrices, their inverses, the camera and the viewport of the output.
TEST(CommandExecutionTests, EachListUploadsItsViewConstants)
{
    Scene scene;
    // The matrices are stored by columns, so the translation stands in elements 12 to 14. This
    // view moves by (-3, -4, -5), which puts the camera at (3, 4, 5), and the projection scales x
    // by 2 and y by 4, so the inverses are easy to write down.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, -4, -5, 1};
    const float projection[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    scene.Run([&](RenderCommandEncoder& encoder) {
        encoder.SetViewport(0, 0, 32, 16);
        encoder.SetViewProjection(view, projection);
        encoder.DrawIndexed(36);
    });
    const auto maps = scene.renderer.Calls().Find(DeviceCall::Map);
    // Picks out the writes to the view constants among all the maps; if there were several, the
    // last would be kept.
    const RecordedCall* constants = nullptr;
    for (const auto* call : maps)
        if (call->objects[0] == scene.renderer->GetViewConstants())
            constants = call;
    ASSERT_NE(constants, nullptr);
    // 288 bytes are 72 floats: the view matrix from 0, the projection from 16, the inverse of
    // their product from 32, the projection's inverse from 48, the camera position from 64 and the
    // viewport from 68.
    ASSERT_EQ(constants->bytes.size(), 288u);
    std::array<float, 72> data{};
    std::memcpy(data.data(), constants->bytes.data(), 288);
    EXPECT_TRUE(std::equal(view, view + 16, data.begin()));
    EXPECT_TRUE(std::equal(projection, projection + 16, data.begin() + 16));
    // (projection x view) inverse: translate back by (3, 4, 5), then scale by (1/2, 1/4, 1).
    const float viewProjectionInverse[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(data[16 * 2 + i], viewProjectionInverse[i], 1e-6) << i;
    EXPECT_NEAR(data[48], 0.5f, 1e-6) << "projection inverse";
    // 53 is 48 + 5, the y scale on the diagonal of the projection's inverse: 1 / 4.
    EXPECT_NEAR(data[53], 0.25f, 1e-6);
    // The camera position is the view's translation turned round, with 1 as its fourth component.
    // The last two viewport values are 32 / 64 and 16 / 32.
    EXPECT_EQ((std::vector<float>(data.begin() + 64, data.begin() + 68)), (std::vector<float>{3, 4, 5, 1}));
    EXPECT_EQ((std::vector<float>(data.begin() + 68, data.end())), (std::vector<float>{32, 16, 0.5f, 0.5f}))
        << "viewport size, and its scale to the 64 x 32 output";
}

// A texture the output draws into binds as nothing while the output is set; when it becomes the output, where it
// was bound for sampling it is unbound first.
TEST(CommandExecutionTests, ATextureDrawnIntoBindsAsNothing)
{
    Scene scene;
    CommandBuffer* buffer = scene.renderer->AcquireCommandBuffer();
    // A second texture that can be drawn into, so that the scene's target can first be sampled
    // while it is not the output.
    Texture* other = scene.MakeTexture(TextureShaderReadable | TextureTarget);
    {
        OutputDescription first;
        first.colors[0].texture = other;
        RenderCommandEncoder encoder(buffer, first);
        scene.Mesh(encoder);
        // This reaches the device at slot 7, the slot followed below.
        encoder.state.textures[2] = scene.target;
        encoder.DrawIndexed(36);
    }
    {
        RenderCommandEncoder encoder(buffer, scene.Output());
        scene.Mesh(encoder);
        // The same texture is now both sampled and drawn into, and the output has to win.
        encoder.state.textures[2] = scene.target;
        encoder.DrawIndexed(36);
    }
    scene.renderer.Calls().Clear();
    buffer->Commit();
    // Follows slot 7 through the binds. A call covers a range, with the first slot in values[0]
    // and the number of slots in values[1]: one that starts at 5 and covers 3 includes slot 7 as
    // its object 7 - 5 = 2.
    std::vector<std::vector<const void*>> slot7;
    for (const auto* call : scene.renderer.Calls().Find(DeviceCall::SetPixelShaderResources))
        if (call->values[0] <= 7 && call->values[0] + call->values[1] > 7)
            slot7.push_back({call->objects[std::size_t(7 - call->values[0])]});
    EXPECT_EQ(slot7, (std::vector<std::vector<const void*>>{{scene.target->texture.get()}, {nullptr}}))
        << "bound while another output is set, unbound when it becomes the output, not bound again";
    // The second draw is still made, only with nothing in that slot.
    EXPECT_EQ(scene.renderer.Calls().Count(DeviceCall::DrawIndexed), 2u);
    scene.renderer->ReleaseTexture(other);
}

// Draws that cannot be made draw nothing and still give back what they hold; nothing reads past what is there.
TEST(CommandExecutionTests, DrawsThatCannotBeMadeDrawNothingAndReleaseWhatTheyHold)
{
    struct Case
    {
        const char* what;
        std::function<void(Scene&, RenderCommandEncoder&)> record;
    };
    const Case cases[] = {
        {"no vertex program",
         [](Scene&, RenderCommandEncoder& e) {
             e.state.vertexProgram = nullptr;
             e.DrawIndexed(36);
         }},
        {"an indexed draw without indices",
         [](Scene&, RenderCommandEncoder& e) {
             e.state.indexBuffer = nullptr;
             e.DrawIndexed(36);
         }},
        {"a negative vertex count", [](Scene&, RenderCommandEncoder& e) { e.Draw(PrimitiveTriangleList, -3, 0); }},
        {"inline data larger than every vertex data buffer",
         [](Scene& scene, RenderCommandEncoder& e) {
             // The array made with new passes to the draw, which has to free it even though
             // nothing is drawn; the test does not delete it.
             e.state.inlineVertices = {new std::uint8_t[3000000](), 3000000, NextParameterKey(), &scene.format};
             e.Draw(PrimitiveTriangleList, 3, 0);
         }},
        {"a vertex block larger than its pool's buffers",
         [](Scene&, RenderCommandEncoder& e) {
             e.state.vertexParameters[0] = e.AllocateParameterBlock(2048);
             e.DrawIndexed(36);
         }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Scene scene;
        const auto& calls = scene.Run([&](RenderCommandEncoder& encoder) {
            // Gives the draw a texture to hold, whose reference count then shows whether the draw
            // let go of it.
            encoder.state.textures[0] = scene.textures[0];
            test.record(scene, encoder);
        });
        // All four kinds of draw call are counted, so a draw that slipped through in another form
        // would be noticed too.
        for (DeviceCall draw :
             {DeviceCall::Draw, DeviceCall::DrawIndexed, DeviceCall::DrawInstanced, DeviceCall::DrawIndexedInstanced})
            EXPECT_EQ(CountOf(calls, draw), 0u) << Platform::Gpu::GetDeviceCallName(draw);
        // The 1 that remains is the scene's own reference, here as for the vertex buffer and the
        // material below.
        EXPECT_EQ(scene.textures[0]->references.load(), 1) << "given back";
        EXPECT_EQ(scene.vertices->references.load(), 1);
        EXPECT_EQ(scene.materials[0].referenceCount->load(), 1);
    }

    // An item count past a list's block draws what the block holds.
    Scene scene;
    CommandBuffer* buffer = scene.renderer->AcquireCommandBuffer();
    {
        RenderCommandEncoder encoder(buffer, scene.Output());
        scene.Mesh(encoder);
        // Fills one list up to the last place in its block.
        for (int i = 0; i < DrawItemBlockSize; ++i)
            encoder.DrawIndexed(36);
        // Overstates the count once the draws are recorded. Execution has to stop at the
        // DrawItemBlockSize items that exist and not read on to 100000.
        encoder.GetDrawList()->itemCount = 100000;
    }
    scene.renderer.Calls().Clear();
    buffer->Commit();
    EXPECT_EQ(scene.Draws().size(), std::size_t(DrawItemBlockSize));
    // The references held by the full block have all come back, and only the scene's is left.
    EXPECT_EQ(scene.vertices->references.load(), 1);
}

// Inline vertices go to the smallest vertex data buffer that holds them, with the stride of their format.
TEST(CommandExecutionTests, InlineVerticesUploadIntoTheSmallestBufferThatHoldsThem)
{
    Scene scene;
    const std::uint32_t key = NextParameterKey();
    const auto& calls = scene.Run([&](RenderCommandEncoder& encoder) {
        encoder.state.indexBuffer = nullptr;
        // 300 bytes are 25 vertices of 12 bytes, the count drawn below. The array passes to the
        // draw, so it is not deleted here.
        auto* data = new std::uint8_t[300];
        for (int i = 0; i < 300; ++i)
            data[i] = std::uint8_t(i);
        encoder.state.inlineVertices = {data, 300, key, &scene.format};
        encoder.Draw(PrimitiveTriangleList, 25, 0);
    });
    const auto& pool = scene.renderer->GetVertexDataBuffers();
    // The second buffer of the pool is the one expected for 300 bytes; the assertion below pins
    // its size, so a change to the pool's sizes shows up here and not as a puzzling upload.
    const Platform::Gpu::Buffer* expected = pool.buffers[1].get(); // 1024 bytes
    ASSERT_EQ(pool.sizes[1], 1024u);
    const std::ptrdiff_t upload = IndexOf(calls, DeviceCall::UpdateSubresource, expected);
    ASSERT_GE(upload, 0);
    // Only the 300 bytes in use are uploaded, not the buffer's full 1024.
    EXPECT_EQ(calls[std::size_t(upload)].bytes.size(), 300u);
    // The values wrap at 256, so the last byte is 299 - 256 = 43.
    EXPECT_EQ(calls[std::size_t(upload)].bytes[299], 299 % 256);
    const auto streams = scene.renderer.Calls().Find(DeviceCall::SetVertexBuffer);
    // The scene's mesh is still set as vertex buffer 0. A single stream bind, with the pool's
    // buffer in it, shows that the inline data took its place.
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]->objects[0], expected);
    // Stream 0, the 12-byte stride of the format that came with the data, and offset 0.
    EXPECT_EQ(streams[0]->values, (std::vector<std::int64_t>{0, 12, 0}));
    EXPECT_EQ(CountOf(calls, DeviceCall::Draw), 1u);
}

// The lights of a list: the beam textures at slots 0 to 4 (the aperture slots hold nothing), the records, clusters
// and aperture buffers as storage blocks 0 to 4, the shadow maps at slot 13; each draw holds the list's three
// arrays until it ran.
TEST(CommandExecutionTests, ALightListBindsItsTexturesAndBuffers)
{
    Scene scene;
    LightList lights;
    lights.kind = LightList::BeamLights;
    lights.intensityArray = scene.textures[0];
    lights.beamImageArray = scene.textures[1];
    lights.shadowMapArray = scene.textures[2];
    // Makes a 256-byte buffer with no initial data; the test looks at which buffer is bound where,
    // not at what it holds.
    auto buffer = [&scene](Platform::Gpu::BufferUsage usage) {
        return Platform::Gpu::Buffer::Create(*scene.renderer.device, 256, usage, nullptr);
    };
    lights.lightSources = buffer(Platform::Gpu::BufferUsage::Dynamic);
    lights.clusterGrid = buffer(Platform::Gpu::BufferUsage::Default);
    lights.apertureData[0] = buffer(Platform::Gpu::BufferUsage::Dynamic);
    lights.apertureData[1] = buffer(Platform::Gpu::BufferUsage::Dynamic);
    scene.Run([&](RenderCommandEncoder& encoder) {
        // The list is given only a pointer, so lights has to live until the commit, which happens
        // inside Run.
        encoder.GetDrawList()->lightList = &lights;
        encoder.DrawIndexed(36);
        encoder.DrawIndexed(36);
        // The scene's own reference and two from the draws make 3. This is checked while
        // recording, before the commit gives them back.
        EXPECT_EQ(scene.textures[0]->references.load(), 3) << "one for each draw";
    });
    const auto& calls = scene.renderer.Calls();
    const auto textures = calls.Find(DeviceCall::SetPixelShaderResources);
    ASSERT_GE(textures.size(), 2u);
    // The two values are the first slot and the number of slots, so {1, 2} covers slots 1 and 2:
    // the beam images at 1 and the intensities at 2.
    EXPECT_EQ(textures[0]->values, (std::vector<std::int64_t>{1, 2})) << "slots 0, 3 and 4 hold nothing already";
    EXPECT_EQ(textures[0]->objects,
              (std::vector<const void*>{scene.textures[1]->texture.get(), scene.textures[0]->texture.get()}));
    EXPECT_EQ(textures[1]->values, (std::vector<std::int64_t>{13, 1}));
    EXPECT_EQ(textures[1]->objects[0], scene.textures[2]->texture.get());
    const auto buffers = calls.Find(DeviceCall::SetPixelShaderBuffer);
    ASSERT_EQ(buffers.size(), 4u) << "the index list is none, as bound";
    // Each buffer with its storage block. Block 2 is missing because the index list was left
    // unset, and binding nothing where nothing is bound makes no call.
    const std::pair<const void*, std::int64_t> expected[4] = {{lights.lightSources.get(), 0},
                                                              {lights.clusterGrid.get(), 1},
                                                              {lights.apertureData[0].get(), 3},
                                                              {lights.apertureData[1].get(), 4}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(buffers[std::size_t(i)]->objects[0], expected[i].first) << i;
        EXPECT_EQ(buffers[std::size_t(i)]->values, (std::vector<std::int64_t>{expected[i].second})) << i;
    }
    // Both draws have run, so their references are gone and only the scene's remain.
    for (Texture* texture : scene.textures)
        EXPECT_EQ(texture->references.load(), 1);
}

// The vertex buffer holds 36 * 12 = 432 bytes. The first upload, of 12 bytes, fits, and the second
// is one byte too long at 433.
TEST(CommandExecutionTests, VertexBufferDataIsWrittenWhenTheBufferHoldsIt)
{
    Scene scene;
    const std::uint8_t small[12] = {9, 8, 7};
    std::vector<std::uint8_t> large(36 * 12 + 1);
    const auto& calls = scene.Run([&](RenderCommandEncoder& encoder) {
        encoder.SetVertexBufferData(scene.vertices, small, sizeof(small));
        encoder.SetVertexBufferData(scene.vertices, large.data(), std::int32_t(large.size()));
    });
    std::vector<const RecordedCall*> writes;
    for (const auto& call : calls)
        if (call.call == DeviceCall::Map && call.objects[0] == scene.vertices->buffer.get())
            writes.push_back(&call);
    ASSERT_EQ(writes.size(), 1u) << "data larger than the buffer writes nothing";
    // The one write has to be the small array, with the nine zeros that follow its three given
    // values.
    EXPECT_EQ(writes[0]->bytes, std::vector<std::uint8_t>(small, small + 12));
}

// Timestamp commands issue the current timer's queries where execution has got to; a timed buffer ends a use.
TEST(CommandExecutionTests, TimestampCommandsRunInRecordingOrder)
{
    Scene scene;
    GpuTimer* timer = scene.renderer->CreateGpuTimer();
    ASSERT_TRUE(timer);
    // Makes this the current timer; the timestamp commands carry only an index and no timer of
    // their own.
    scene.renderer->BeginGpuTimer(timer);
    CommandBuffer* buffer = scene.renderer->AcquireCommandBuffer();
    buffer->AddInsertTimestampCommand()->timestampIndex = 3;
    buffer->AddInsertTimestampCommand()->timestampIndex = 1;
    // The timer has eight queries, numbered 0 to 7, so this command has to do nothing.
    buffer->AddInsertTimestampCommand()->timestampIndex = 9; // none such
    buffer->timed = true;
    // Marking the buffer as timed makes its commit end one use, which takes the count from 2 to 1.
    EXPECT_EQ(timer->useCount.load(), 2);
    buffer->Commit();
    EXPECT_EQ(timer->useCount.load(), 1);
    // Queries 3 and 1 come from the commands above. Query 0 has been issued as well, though no
    // command asked for it, and index 9 has left no trace.
    EXPECT_EQ((std::vector<bool>(timer->issued.begin(), timer->issued.end())),
              (std::vector<bool>{true, true, false, true, false, false, false, false}));
    scene.renderer->EndGpuTimer(timer);
    scene.renderer->ReleaseGpuTimer(timer);
}

// The rasterizer state of a draw: its biases (the depth bias truncated to an integer, what no integer holds as 0),
// its winding and scissor, and the output's multisampling.
TEST(CommandExecutionTests, RasterizerStatesTakeTheDrawsBiasesAndTheOutputsSamples)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float bias;
        float slope;
        std::uint32_t winding;
        std::uint8_t scissor;
        std::int32_t expectedBias;
        float expectedSlope;
    };
    // The biases are cut towards zero and not rounded: 2.7 gives 2 and -3.9 gives -3. NaN and
    // 1e20, which does not fit a 32-bit integer, give 0. A NaN slope becomes 0 as well, while the
    // other slopes pass through unchanged.
    const Case cases[] = {
        {2.7f, 0.5f, 0, 0, 2, 0.5f},
        {-3.9f, 0.0f, 1, 1, -3, 0.0f},
        {nan, nan, 0, 0, 0, 0.0f},
        {1e20f, -2.0f, 1, 0, 0, -2.0f},
    };
    for (bool multisampled : {false, true})
    {
        SCOPED_TRACE(multisampled ? "multisampled" : "one sample");
        Scene scene;
        // Only the number of samples of the output changes between the two rounds, and it alone
        // decides multisampleEnable below.
        Texture* target = scene.MakeTexture(TextureTarget, TextureFormat::Rgba8, multisampled ? 4 : 1);
        CommandBuffer* buffer = scene.renderer->AcquireCommandBuffer();
        {
            // An output of the test's own replaces the scene's, which is why the buffer is
            // recorded here and not through Run.
            OutputDescription output;
            output.colors[0].texture = target;
            RenderCommandEncoder encoder(buffer, output);
            scene.Mesh(encoder);
            for (const Case& test : cases)
            {
                encoder.state.depthBias = test.bias;
                encoder.state.slopeScaledDepthBias = test.slope;
                encoder.state.winding = test.winding;
                encoder.state.scissorEnable = test.scissor;
                encoder.DrawIndexed(36);
            }
        }
        scene.renderer.Calls().Clear();
        buffer->Commit();
        const auto states = scene.renderer.Calls().Find(DeviceCall::SetRasterizerState);
        // The rows all ask for different states, so none is left out as already bound, and state i
        // belongs to row i.
        ASSERT_EQ(states.size(), std::size(cases));
        for (std::size_t i = 0; i < states.size(); ++i)
        {
            SCOPED_TRACE(i);
            // As with the depth states, the recorded object is read as its description.
            const auto* state = static_cast<const Platform::Gpu::RasterizerDescription*>(states[i]->objects[0]);
            ASSERT_NE(state, nullptr);
            EXPECT_EQ(state->depthBias, cases[i].expectedBias);
            EXPECT_EQ(state->slopeScaledDepthBias, cases[i].expectedSlope);
            // Winding 1 has to come out as front faces that run counter-clockwise, and 0 as the
            // opposite.
            EXPECT_EQ(state->frontCounterClockwise, cases[i].winding == 1);
            EXPECT_EQ(state->scissorEnable, cases[i].scissor == 1);
            EXPECT_EQ(state->multisampleEnable, multisampled);
        }
        scene.renderer->ReleaseTexture(target);
    }
}
