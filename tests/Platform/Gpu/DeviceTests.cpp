/*
 * Exercises the device through its lock, which makes the OpenGL context current on the thread that
 * holds it. Tests that call gl functions directly take a ContextLock first, and those about the
 * lock itself use a second thread to see who holds the context and when. Work that arrives while
 * another thread holds the lock is queued, and the pending count shows when the queue has emptied.
 * The PCI identity test needs no device: it reads a made-up sysfs tree from a temporary folder.
 */
#include "Platform/Gpu/Device.h"
#include "Platform/Gpu/Texture.h"

#include "Support/GlProgram.h"
#include "Support/GpuTestDevice.h"
#include "Support/TemporaryFolder.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Platform::Gpu;

namespace
{

void WriteFile(const std::string& path, const std::string& text)
{
    // An ofstream creates the file but not the folders above it, and would fail silently without
    // them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // caller goes on.
    std::ofstream(path) << text;
}

} // namespace

TEST(GpuDeviceTests, ContextIsOpenGl45CoreWithUpperLeftClipAndSrgbWrites)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    ContextLock lock(*device);
    ASSERT_TRUE(lock.IsCurrent());
    GLint major = 0, minor = 0, profile = 0, origin = 0, depthMode = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetIntegerv(GL_CLIP_ORIGIN, &origin);
    glGetIntegerv(GL_CLIP_DEPTH_MODE, &depthMode);
    // Version 4.5 gives 45 and 4.6 gives 46, so later versions pass as well.
    EXPECT_GE(major * 10 + minor, 45);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_EQ(origin, GL_UPPER_LEFT);
    EXPECT_EQ(depthMode, GL_ZERO_TO_ONE);
    EXPECT_TRUE(glIsEnabled(GL_FRAMEBUFFER_SRGB));
    GLint resetStrategy = 0;
    glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &resetStrategy);
    EXPECT_EQ(resetStrategy, GL_LOSE_CONTEXT_ON_RESET) << "a GPU reset reaches the context's calls";
    EXPECT_EQ(device->GetResetStatus(), Success);
    EXPECT_FALSE(device->GetRenderer().empty());
    EXPECT_NE(device->GetVersion().find("Core Profile"), std::string::npos) << device->GetVersion();
    EXPECT_EQ(device->TakeError(), Success);
}

TEST(GpuDeviceTests, LlvmpipeIsTheSoftwareRasterizerWithoutPciIdentity)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    ASSERT_NE(device->GetRenderer().find("llvmpipe"), std::string::npos) << device->GetRenderer();
    EXPECT_TRUE(device->IsSoftwareRasterizer());
    EXPECT_FALSE(device->GetPciIdentity().has_value());
}

// A triangle over the upper half of clip space (y > 0) and a depth of 0.25 must land in the rows at the top of
// the target and store 0.25 as its depth: row 0 is the top and depth runs 0..1 without remapping.
TEST(GpuDeviceTests, UpperHalfOfClipSpaceLandsInTheFirstRowsWithDepthAsWritten)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    // With 8 rows the edge at y = 0 falls exactly between rows 3 and 4, so no pixel centre lies on
    // it.
    constexpr std::uint32_t size = 8;
    auto color = Texture::Create2D(*device, TextureFormat::Rgba8, size, size);
    auto depth = Texture::Create2D(*device, TextureFormat::Depth32F, size, size);
    ASSERT_TRUE(color && depth);
    auto colorView = RenderTargetView::Create(color);
    auto depthView = DepthView::Create(depth);
    ASSERT_TRUE(colorView && depthView);
    const float black[4] = {0, 0, 0, 1};
    // The clears give the rows the triangle must not touch known values: opaque black and a depth
    // of 1.
    ASSERT_EQ(ClearRenderTarget(*colorView, black), Success);
    ASSERT_EQ(ClearDepth(*depthView, 1.0f), Success);
    {
        ContextLock lock(*device);
        GLuint framebuffer = 0, vertexArray = 0;
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, color->GetName(), 0);
        glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, depth->GetName(), 0);
        glCreateVertexArrays(1, &vertexArray);
        // The edge from (3, 0) to (-1, 2) passes through (1, 1), so inside clip space the triangle
        // covers the whole upper half and nothing below it. The corners come from gl_VertexID, so
        // no vertex buffer is needed, but a core context still wants a vertex array bound for the
        // draw.
        GLuint program = TestSupport::CompileProgram(
            "#version 450\n"
            "void main() {\n"
            "  vec2 corners[3] = vec2[3](vec2(-1.0, 0.0), vec2(3.0, 0.0), vec2(-1.0, 2.0));\n"
            "  gl_Position = vec4(corners[gl_VertexID], 0.25, 1.0);\n"
            "}\n",
            "#version 450\nlayout(location = 0) out vec4 result;\nvoid main() { result = vec4(0.0, 1.0, "
            "0.0, 1.0); }\n");
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, size, size);
        glEnable(GL_DEPTH_TEST);
        // OpenGL writes depth only while the depth test is enabled. GL_ALWAYS lets every fragment
        // pass, so the stored value does not hang on a comparison with the cleared depth.
        glDepthFunc(GL_ALWAYS);
        glUseProgram(program);
        glBindVertexArray(vertexArray);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // The context outlives this block, so the depth test and the framebuffer binding are put
        // back before the objects are deleted.
        glDisable(GL_DEPTH_TEST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteFramebuffers(1, &framebuffer);
        ASSERT_EQ(device->TakeError(), Success);
    }
    std::vector<std::uint32_t> pixels(size * size);
    std::vector<float> depths(size * size);
    ASSERT_EQ(ReadTexture(*color, 0, 0, size, size, pixels.data()), Success);
    ASSERT_EQ(ReadTexture(*depth, 0, 0, size, size, depths.data()), Success);
    // Rows 0 to 3 must hold the triangle and rows 4 to 7 the cleared values. A flipped origin
    // would swap the halves, and a depth range remapped from -1..1 would store 0.625 instead of
    // 0.25.
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x)
        {
            const bool top = y < size / 2;
            // Rgba8 in memory: red, green, blue, alpha; green is the second byte.
            EXPECT_EQ(pixels[y * size + x], top ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
            EXPECT_EQ(depths[y * size + x], top ? 0.25f : 1.0f) << x << "," << y;
        }
}

TEST(GpuDeviceTests, ContextIsCurrentOnlyWhileLockedAndMovesToTheLockingThread)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    const EGLContext context = static_cast<EGLContext>(device->GetContextHandle());
    device->Lock();
    // The same thread locks twice without blocking, and only the unlock that matches the first
    // lock lets the context go.
    device->Lock();
    EXPECT_EQ(eglGetCurrentContext(), context);
    EXPECT_TRUE(device->IsLockedByThisThread());
    device->Unlock();
    EXPECT_EQ(eglGetCurrentContext(), context) << "an inner unlock must keep the context current";
    device->Unlock();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_FALSE(device->IsLockedByThisThread());

    // While this thread holds the lock another thread waits; once released the context is current over there.
    device->Lock();
    std::promise<void> started;
    // A future from std::async waits for its thread when destroyed. Leaving the test while this
    // thread still holds the device lock would therefore hang, so nothing between here and the
    // unlock below may return early.
    auto other = std::async(std::launch::async, [&] {
        started.set_value();
        ContextLock lock(*device);
        const bool currentThere = eglGetCurrentContext() == context && device->IsLockedByThisThread();
        GLint origin = 0;
        glGetIntegerv(GL_CLIP_ORIGIN, &origin);
        return currentThere && origin == GL_UPPER_LEFT;
    });
    // Without this wait the timeout below could pass merely because the other thread had not begun
    // to run.
    started.get_future().wait();
    // A timeout is the wanted result here: the other thread must still be stuck in its
    // ContextLock.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the other thread took the context while this thread held it";
    device->Unlock();
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(other.get());
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

// Each folder below stands for one kind of device entry: complete, without subsystem files,
// without a class file, with a vendor that is text, and with a vendor that is too large.
TEST(GpuDeviceTests, PciIdentityComesFromTheDrmDevicesSysfsFolder)
{
    TestSupport::TemporaryFolder sysfs;
    const std::string card = sysfs / "class/drm/card0/device/";
    WriteFile(card + "class", "0x030000\n");
    WriteFile(card + "vendor", "0x10de\n");
    WriteFile(card + "device", "0x1C82\n");
    WriteFile(card + "subsystem_vendor", "0x1043\n");
    WriteFile(card + "subsystem_device", "0x85f4\n");
    // Missing subsystem files do not spoil the identity; both subsystem numbers are then 0.
    const std::string noSubsystem = sysfs / "class/drm/renderD128/device/";
    WriteFile(noSubsystem + "class", "0x030000\n");
    WriteFile(noSubsystem + "vendor", "0x8086\n");
    WriteFile(noSubsystem + "device", "0x9bc4\n");
    const std::string platformDevice = sysfs / "class/drm/card1/device/";
    WriteFile(platformDevice + "vendor", "0x1234\n");
    WriteFile(platformDevice + "device", "0x5678\n");
    const std::string malformed = sysfs / "class/drm/card2/device/";
    WriteFile(malformed + "class", "0x030000\n");
    WriteFile(malformed + "vendor", "nvidia\n");
    WriteFile(malformed + "device", "0x1c82\n");
    const std::string tooWide = sysfs / "class/drm/card3/device/";
    WriteFile(tooWide + "class", "0x030000\n");
    // Five hex digits: 0x10de0 is 69088, above the 65535 that 16 bits can hold. It must be refused
    // rather than cut down to 0x0de0.
    WriteFile(tooWide + "vendor", "0x10de0\n");
    WriteFile(tooWide + "device", "0x1c82\n");

    struct Case
    {
        std::string file;
        std::optional<PciIdentity> expected;
    };
    const Case cases[] = {
        {"/dev/dri/card0", PciIdentity{0x10DE, 0x1C82, 0x1043, 0x85F4}},
        {"/dev/dri/renderD128", PciIdentity{0x8086, 0x9BC4, 0, 0}},
        {"/dev/dri/card1", std::nullopt}, // no class code: not a PCI device
        {"/dev/dri/card2", std::nullopt}, // vendor is not a number
        {"/dev/dri/card3", std::nullopt}, // vendor wider than 16 bits
        {"/dev/dri/card9", std::nullopt}, // no such device
        {"", std::nullopt},
        {"/dev/dri/..", std::nullopt},
    };
    // The temporary folder is passed as the sysfs root, so the graphics cards of the machine
    // running the test have no say in the result.
    for (const Case& test : cases)
        EXPECT_EQ(ReadPciIdentity(test.file, sysfs.Path()), test.expected) << test.file;
}

TEST(GpuDeviceTests, ADebugContextHandsTheErrorsOpenGlRaisesToTheHandler)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    ASSERT_TRUE(device->GetCapabilities().debugOutput) << "the test device is a debug context";
    std::vector<DebugMessage> errors;
    // The handler keeps a reference to the local vector, so it must not be called once this test
    // has returned.
    device->SetDebugMessageHandler([&errors](const DebugMessage& message) {
        if (message.IsError())
            errors.push_back(message);
    });
    {
        ContextLock lock(*device);
        // A core context accepts only framebuffer names that OpenGL itself has handed out, so
        // binding this one raises GL_INVALID_OPERATION.
        glBindFramebuffer(GL_FRAMEBUFFER, 12345); // never made
        device->TakeError();
    }
    TestSupport::FailOnGlErrors(*device);
    // This has to be an ASSERT, since the next line reads errors[0].
    ASSERT_EQ(errors.size(), 1u) << "reported inside the call that raised it";
    EXPECT_NE(errors[0].text.find("GL_INVALID_OPERATION"), std::string::npos) << errors[0].text;
}

// Work handed to the device while another thread holds the lock waits for the lock's next holder; the caller
// never waits. Held by the calling thread, or free, the work runs at once with the context current.
TEST(GpuDeviceTests, WorkForTheContextRunsAtOnceOrOnTheNextLockHoldersThreadWithoutWaiting)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    const EGLContext context = static_cast<EGLContext>(device->GetContextHandle());
    // Only the count is atomic. The other two fields are plain and are read after the work has run
    // on this thread or after the worker's future is ready, which orders the accesses.
    struct Ran
    {
        std::atomic<int> count{0};
        std::thread::id thread;
        bool current = false;
    };
    // The returned work refers to its Ran object, which must live until the work has run. The
    // count goes up last, once the other fields are filled in.
    auto record = [context](Ran& ran) {
        return [&ran, context] {
            ran.thread = std::this_thread::get_id();
            ran.current = eglGetCurrentContext() == context;
            ++ran.count;
        };
    };

    Ran held, free;
    {
        ContextLock lock(*device);
        device->RunWhenCurrent(record(held));
        EXPECT_EQ(held.count, 1) << "the caller holds the lock";
    }
    device->RunWhenCurrent(record(free));
    EXPECT_EQ(free.count, 1) << "nobody holds the lock";
    for (Ran* ran : {&held, &free})
    {
        EXPECT_EQ(ran->thread, std::this_thread::get_id());
        EXPECT_TRUE(ran->current);
    }
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << "taken for the work only";

    Ran later;
    // The two promises fix the order: the worker takes the lock, this thread has the work handed
    // over, and only then does the worker let go.
    std::promise<void> locked, handed;
    std::thread::id holder;
    auto other = std::async(std::launch::async, [&] {
        holder = std::this_thread::get_id();
        device->Lock();
        locked.set_value();
        handed.get_future().wait();
        // Nobody else asks for the lock between this unlock and the lock below, so the next holder
        // is this same thread and its id can be compared with the one the work recorded.
        device->Unlock();
        ContextLock again(*device); // the next holder runs what waits, before its own work
        return later.count.load();
    });
    locked.get_future().wait();
    // The call is made on a third thread so that its return can be timed. The work must still run
    // on the worker's thread and not on this one.
    auto handing = std::async(std::launch::async, [&] { device->RunWhenCurrent(record(later)); });
    ASSERT_EQ(handing.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the caller waited";
    // Both values are steady here, because the worker keeps the lock until handed is set.
    EXPECT_EQ(later.count, 0);
    EXPECT_EQ(device->GetPendingWorkCount(), 1u);
    handed.set_value();
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(other.get(), 1);
    EXPECT_EQ(later.thread, holder);
    EXPECT_TRUE(later.current);
    EXPECT_EQ(device->GetPendingWorkCount(), 0u);
}

// A thread that holds another lock (a document's write lock) lets a texture go while the lock's holder waits for
// that lock: the texture's destruction must not wait for the device, or both wait for ever.
TEST(GpuDeviceTests, ATextureGoingOnAThreadTheLockHolderWaitsForDoesNotDeadlock)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    auto texture = Texture::Create2D(*device, TextureFormat::Rgba8, 4, 4);
    ASSERT_TRUE(texture);
    // The name is copied out now, because the texture object is gone by the time it is looked up.
    const GLuint name = texture->GetName();
    std::shared_timed_mutex document;
    // Held exclusively, this keeps the frame from getting its read lock until the texture has been
    // released.
    document.lock();
    auto frame = TestSupport::StartFrameWaitingFor(*device, document);
    // This must come before the unlock. Once the document is free the frame can finish and give up
    // the device, and the release would no longer meet a held lock.
    texture.reset();
    document.unlock();
    ASSERT_EQ(frame.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(frame.get()) << "the frame never got its read lock: the release waited for the device";
    // Taking the lock makes the context current for glIsTexture and also gives any deletion still
    // queued a holder to run on.
    ContextLock lock(*device);
    EXPECT_FALSE(glIsTexture(name)) << "deleted by the lock's next holder";
    EXPECT_EQ(device->GetPendingWorkCount(), 0u);
}
