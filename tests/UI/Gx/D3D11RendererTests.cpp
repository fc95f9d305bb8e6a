/*
 * Runs the renderer on a real OpenGL device and checks it from outside: what set-up creates, how
 * GPU timers read back, how device failures reach the log, and how resources go away. Each test
 * makes its own renderer, so cached state and error reporting start fresh. Two facts recur. Work
 * that needs the device lock can be deferred when it is not available, and taking a ContextLock
 * runs it, so pending counts are read before the lock is taken. OpenGL names are copied out before
 * a release, because the objects that hold them may be gone afterwards.
 */
#include "UI/Gx/D3D11Renderer.h"

#include "Core/Windows/Direct3D11/Adapter.h"
#include "UI/Gx/VertexFormat.h"

#include "Support/GpuTestDevice.h"
#include "Support/LogRecorder.h"
#include "UI/Gx/RendererTest.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <shared_mutex>
#include <thread>
#include <vector>

using namespace UI::Gx;
using TestSupport::LogRecorder;

namespace
{

// Compared for equality with the whole message, so wording and final full stop must match what
// set-up logs.
const char* const ComputeOptionLine =
    "Device does not support ComputeShaders_Plus_RawAndStructuredBuffers_Via_Shader_4_x.";

// Collects the four single buffers and then the contents of six pools as borrowed pointers, valid
// only while the renderer lives. Null entries stay in the list so that the set-up test can report
// them.
std::vector<const Platform::Gpu::Buffer*> SetUpBuffers(const D3D11Renderer& renderer)
{
    std::vector<const Platform::Gpu::Buffer*> buffers = {renderer.GetViewConstants(), renderer.GetInstanceConstants(),
                                                         renderer.GetApertureStaging(),
                                                         renderer.GetInstanceTransforms()};
    // Looping over addresses keeps the pools from being copied; their buffers are held by smart
    // pointers and are only looked at here.
    for (const auto* pool :
         {&renderer.GetVsParameters(0), &renderer.GetVsParameters(1), &renderer.GetFsParameters(0),
          &renderer.GetFsParameters(1), &renderer.GetFsGlobalParameters(), &renderer.GetVertexDataBuffers()})
        for (const auto& buffer : pool->buffers)
            buffers.push_back(buffer.get());
    return buffers;
}

} // namespace

// The OpenGL device stands for a feature level 11_0 device with the 11.1 context and the compute option: constant
// offsets (mode 0) where uniform blocks bind at multiples of 256 bytes. The test switch takes the 11.1 context and
// the compute option away: mode 1, no offset buffer, and the start says so in one information line.
TEST(GxD3D11RendererTests, SetUpMakesWhatExecutionNeedsInTheModeTheDeviceAllows)
{
    // Checked by hand because the capabilities below are read before the first renderer is made.
    if (!TestSupport::GetGpuTestDevice())
        GPU_TEST_SKIP_WITHOUT_CONTEXT();
    const std::uint32_t alignment = TestSupport::GetGpuTestDevice()->GetCapabilities().uniformBufferOffsetAlignment;
    // The modulo in the case list divides by this value.
    ASSERT_NE(alignment, 0u);
    struct Case
    {
        bool baseDevice;
        std::uint32_t mode;
        std::size_t computeLines;
    };
    // With an alignment of 64, 256 % 64 is 0 and the full device gets mode 0; with 512 the
    // remainder is 256 and it gets mode 1. The base device gets mode 1 whatever the alignment.
    for (const Case& test : {Case{false, 256 % alignment == 0 ? 0u : 1u, 0}, Case{true, 1, 1}})
    {
        SCOPED_TRACE(test.baseDevice ? "base device" : "full device");
        // Declared before the renderer so that it hears the line written during set-up.
        LogRecorder log;
        D3D11Renderer::Options options;
        options.baseDevice = test.baseDevice;
        GPU_TEST_RENDERER_OR_SKIP(renderer, options);
        EXPECT_EQ(renderer->GetFeatureLevel(), 2);
        ASSERT_NE(renderer->GetAdapter(), nullptr);
        EXPECT_EQ(renderer->GetAdapter()->GetKind(), 0u);
        EXPECT_EQ(renderer->HasDeviceContext1(), !test.baseDevice);
        EXPECT_EQ(renderer->GetConstantBufferMode(), test.mode);
        // The offset buffer and mode 0 come together: either one without the other fails here.
        EXPECT_EQ(renderer->GetOffsetConstants() != nullptr, test.mode == 0);
        if (const auto* offsets = renderer->GetOffsetConstants())
        {
            EXPECT_EQ(offsets->GetSize(), 1048576u);
        }
        for (const auto* buffer : SetUpBuffers(*renderer))
            EXPECT_NE(buffer, nullptr);
        for (std::size_t i = 0; i < D3D11Renderer::SamplerCount; ++i)
            EXPECT_NE(renderer->GetSampler(i), nullptr) << "sampler " << i;
        EXPECT_EQ(renderer->GetScratchSize(), 1048576u);
        // Counted rather than searched for, so a line logged twice on the base device, or once on
        // the full one, fails.
        std::size_t computeLines = 0;
        for (const auto& line : log.Lines())
            if (line.message == ComputeOptionLine)
            {
                ++computeLines;
                EXPECT_EQ(line.level, Core::LogInformation);
                EXPECT_EQ(line.source, "UI::Gx::D3D11Renderer::Setup");
            }
        EXPECT_EQ(computeLines, test.computeLines);
    }
    EXPECT_FALSE(D3D11Renderer::Create(nullptr)) << "no adapter, no renderer";
}

TEST(GxD3D11RendererTests, TheFourAnisotropicSamplersFilterAnisotropicallyAndNoOther)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    // Without the capability the samplers at the expected indices could not report anisotropic
    // filtering, so there is nothing to compare.
    if (!renderer->GetDevice().GetCapabilities().anisotropicFiltering)
        GTEST_SKIP() << "the device has no anisotropic filtering";
    for (std::size_t i = 0; i < D3D11Renderer::SamplerCount; ++i)
        EXPECT_EQ(renderer->GetSampler(i)->IsAnisotropic(), i == 3 || i == 6 || i == 8) << "sampler " << i;
}

// Everything the renderer made goes with it, none left waiting for a lock.
TEST(GxD3D11RendererTests, DestroyingTheRendererDeletesWhatItMade)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    Platform::Gpu::Device& device = renderer->GetDevice();
    // Plain names outlive the renderer; the pointers from SetUpBuffers do not.
    std::vector<GLuint> buffers, samplers;
    for (const auto* buffer : SetUpBuffers(*renderer))
        buffers.push_back(buffer->GetName());
    for (std::size_t i = 0; i < D3D11Renderer::SamplerCount; ++i)
        samplers.push_back(renderer->GetSampler(i)->GetName());
    renderer.reset();
    // Read before the lock is taken: taking it would run the deferred deletions and hide that
    // there were any.
    EXPECT_EQ(device.GetPendingWorkCount(), 0u);
    // The glIs queries below need the device's context, which the lock provides.
    Platform::Gpu::ContextLock lock(device);
    for (GLuint name : buffers)
        EXPECT_FALSE(glIsBuffer(name)) << name;
    for (GLuint name : samplers)
        EXPECT_FALSE(glIsSampler(name)) << name;
}

TEST(GxD3D11RendererTests, ATimerNeverEndedReadsNullAndChangesNothing)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GpuTimer* timer = renderer->CreateGpuTimer();
    ASSERT_NE(timer, nullptr);
    // A read gives null until an interval has been ended, and the caller must expect that at each
    // stage.
    EXPECT_EQ(renderer->ReadGpuTimer(timer), nullptr) << "never begun";
    renderer->BeginGpuTimer(timer);
    EXPECT_EQ(renderer->GetCurrentGpuTimer(), timer);
    EXPECT_EQ(renderer->ReadGpuTimer(timer), nullptr) << "begun, not ended";
    // Beginning the timer issued timestamp 0. Had the failed read cleared the mark, the read after
    // the end would have nothing to measure from.
    EXPECT_TRUE(timer->issued[0]) << "the read changed nothing";
    // The timed command buffer runs, then the frame ends: now it reads.
    renderer->EndTimedUse();
    renderer->EndGpuTimer(timer);
    EXPECT_EQ(renderer->GetCurrentGpuTimer(), nullptr);
    EXPECT_NE(renderer->ReadGpuTimer(timer), nullptr);
    // The successful read consumed the interval, so a second one finds nothing until the timer is
    // begun and ended again.
    EXPECT_EQ(renderer->ReadGpuTimer(timer), nullptr) << "each interval reads once";
    renderer->ReleaseGpuTimer(timer);
}

// With timestamps 0 and 2 issued, timestamp 1 reads NaN for both results and timestamp 2 measures from timestamp 0
// for both: the previous issued one is 0.
TEST(GxD3D11RendererTests, TimestampsNotIssuedReadNaNAndTheOthersMeasureFromTheIssuedOnes)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GpuTimer* timer = renderer->CreateGpuTimer();
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->queries) << "the device keeps timestamps";
    // Beginning issues timestamp 0, the origin of the times below.
    renderer->BeginGpuTimer(timer);
    // Two sleeps of 15 ms make an interval of about 30 ms. The checks ask for 25 ms overall and 12
    // ms per step, which leaves room for clock differences.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    renderer->InsertTimestamp(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    renderer->InsertTimestamp(5);
    renderer->InsertTimestamp(8);  // past the eight: nothing
    renderer->InsertTimestamp(-1); // nothing
    renderer->EndTimedUse();
    renderer->EndGpuTimer(timer);
    const double* results = renderer->ReadGpuTimer(timer);
    ASSERT_NE(results, nullptr);
    // The results are one array: the CPU time at 0, eight times since the first timestamp at 1 to
    // 8, and eight since the previous one at 9 to 16. Timestamp 5 therefore reads results[6] and
    // results[14].
    auto sinceFirst = [results](int i) { return results[1 + i]; };
    auto sincePrevious = [results](int i) { return results[9 + i]; };
    EXPECT_GE(results[0], 0.025) << "CPU seconds of the interval";
    EXPECT_EQ(sinceFirst(0), 0.0);
    EXPECT_EQ(sincePrevious(0), 0.0);
    // The five slots that were not issued. NaN compares unequal to itself, hence isnan rather than
    // EXPECT_EQ.
    for (int i : {1, 3, 4, 6, 7})
    {
        EXPECT_TRUE(std::isnan(sinceFirst(i))) << i;
        EXPECT_TRUE(std::isnan(sincePrevious(i))) << i;
    }
    EXPECT_GE(sinceFirst(2), 0.012);
    EXPECT_EQ(sincePrevious(2), sinceFirst(2)) << "timestamp 1 was not issued: 2 follows 0";
    EXPECT_GE(sincePrevious(5), 0.012);
    // The two sides are computed from different differences, so rounding is allowed for, up to a
    // microsecond.
    EXPECT_NEAR(sinceFirst(5), sinceFirst(2) + sincePrevious(5), 1e-6);
    // Catches a wrong unit: 30 ms given in milliseconds would read about 30 instead of 0.03.
    EXPECT_LT(sinceFirst(5), 10.0);
    renderer->ReleaseGpuTimer(timer);
}

// A begun timer is used once more until its timed command buffer has run: released by its owner meanwhile, it goes
// only then (the leak checker sees if it never does).
TEST(GxD3D11RendererTests, ATimerReleasedWhileBegunGoesWhenItsTimedCommandBufferHasRun)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    GpuTimer* timer = renderer->CreateGpuTimer();
    renderer->BeginGpuTimer(timer);
    renderer->ReleaseGpuTimer(timer);
    // The owner's use is gone and the one taken by beginning the timer remains, so the pointer may
    // still be read here.
    EXPECT_EQ(timer->useCount.load(), 1);
    renderer->InsertTimestamp(1);
    EXPECT_TRUE(timer->issued[1]) << "still the current timer";
    // Drops the last use. The timer must not be touched after this line, so the check asks the
    // renderer instead.
    renderer->EndTimedUse();
    EXPECT_EQ(renderer->GetCurrentGpuTimer(), nullptr) << "gone, and no longer current";
}

// Device failures go to the adapter, which logs the first one only, however many follow.
TEST(GxD3D11RendererTests, ManyDeviceFailuresLogOneLine)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    const auto& limits = renderer->GetDevice().GetCapabilities();
    LogRecorder log;
    // Each size is within its limit, so the description itself is acceptable and the device has to
    // fail on memory. With limits of 16384 texels and 2048 layers, at 16 bytes a texel, this asks
    // for 8 TiB.
    TextureDescription huge;
    huge.kind = TextureKind2DArray;
    huge.format = TextureFormat::Rgba32F;
    huge.width = huge.height = limits.maxTextureSize;
    huge.layers = limits.maxArrayLayers;
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ(renderer->CreateTexture(huge, nullptr), nullptr);
    // False once the adapter has logged its one error; it stays true while nothing has failed.
    EXPECT_FALSE(renderer->GetAdapter()->IsErrorReportPending());
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Core::LogError);
    EXPECT_EQ(lines[0].source, "Core::Windows::Direct3D11::Adapter::HandleError");
    EXPECT_EQ(lines[0].message, "Error 0x505 caught.");
    // The renderer keeps running.
    TextureDescription small;
    small.width = small.height = 4;
    Texture* texture = renderer->CreateTexture(small, nullptr);
    EXPECT_NE(texture, nullptr);
    renderer->ReleaseTexture(texture);
}

// The project renderer releases geometry from document notifications, under the document's write lock, while a
// frame may hold the device lock and wait for the document's read lock. Every release must go through without the
// device lock; what it frees goes when the lock is next taken.
TEST(GxD3D11RendererTests, ReleasesUnderALockTheFrameWaitsForNeitherWaitNorLeak)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    Platform::Gpu::Device& device = renderer->GetDevice();
    VertexFormat format;
    format.attributeCounts[0] = 1;
    format.attributes[0][0] = {0, 3, 0, 0};
    // Three floats per vertex make 12 bytes, so the nine floats below are three vertices.
    format.strides[0] = 12;
    const float vertices[9] = {};
    const std::uint16_t indices[3] = {0, 1, 2};
    const float constants[4] = {};
    VertexBuffer* vertexBuffer = renderer->CreateVertexBuffer({sizeof(vertices), &format, UsageStatic}, vertices);
    IndexBuffer* indexBuffer = renderer->CreateIndexBuffer({sizeof(indices), IndexKind16, UsageStatic}, indices);
    ConstantBuffer* constantBuffer = renderer->CreateConstantBuffer({sizeof(constants), UsageStatic}, constants);
    TextureDescription description;
    description.flags = TextureShaderReadable | TextureTarget;
    description.width = description.height = 8;
    Texture* texture = renderer->CreateTexture(description, nullptr);
    Texture* materialTexture = renderer->CreateTexture(description, nullptr);
    MaterialDescription materialDescription;
    materialDescription.texture = materialTexture;
    MaterialHandle material = renderer->CreateMaterial(materialDescription);
    renderer->ReleaseTexture(materialTexture); // the material's reference is the last
    GpuTimer* timer = renderer->CreateGpuTimer();
    ASSERT_TRUE(vertexBuffer && indexBuffer && constantBuffer && texture && material && timer);
    // Read now, while the objects exist. The material's texture can still be reached although its
    // creator released it, because the material holds it.
    const GLuint names[] = {vertexBuffer->buffer->GetName(), indexBuffer->buffer->GetName(),
                            constantBuffer->buffer->GetName(), material.material->constants->GetName()};
    const GLuint textures[] = {texture->texture->GetName(), materialTexture->texture->GetName()};
    {
        // Makes a framebuffer for the texture, so that the count of 0 at the end shows the release
        // removed it. The scope returns the lock before the frame starts, since the frame needs
        // it.
        Platform::Gpu::ContextLock lock(device);
        const Platform::Gpu::TargetImage image = texture->targets.renderTarget;
        ASSERT_NE(renderer->GetFramebufferCache().Get(&image, 1, {}), 0u);
    }

    // A timed mutex lets the frame give up waiting for its read lock and report false instead of
    // hanging the test.
    std::shared_timed_mutex document;
    document.lock();
    // From here the frame has the device lock and waits for the document, which this thread holds.
    // A release that waited for the device would block both threads until the frame gave up.
    auto frame = TestSupport::StartFrameWaitingFor(device, document);
    renderer->ReleaseVertexBuffer(vertexBuffer);
    renderer->ReleaseIndexBuffer(indexBuffer);
    renderer->ReleaseConstantBuffer(constantBuffer);
    renderer->ReleaseTexture(texture);
    renderer->ReleaseMaterial(material);
    renderer->ReleaseGpuTimer(timer);
    document.unlock();
    // Bounded, so that a frame that never finishes fails the test here.
    ASSERT_EQ(frame.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(frame.get()) << "the frame never got its read lock: a release waited for the device";

    // Shows that the releases really were deferred; without this the test could pass with no
    // contention at all.
    EXPECT_GT(device.GetPendingWorkCount(), 0u) << "the frame held the lock throughout";
    Platform::Gpu::ContextLock lock(device);
    EXPECT_EQ(device.GetPendingWorkCount(), 0u);
    for (GLuint name : names)
        EXPECT_FALSE(glIsBuffer(name)) << name;
    for (GLuint name : textures)
        EXPECT_FALSE(glIsTexture(name)) << name;
    EXPECT_EQ(renderer->GetFramebufferCache().GetCount(), 0u);
}
