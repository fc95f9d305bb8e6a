#pragma once

// One GPU device for the whole test program, on Mesa's CPU rasteriser without a display, so GPU tests run the
// same on every machine (Mesa's start is slow: one device serves every test of a program). Devices made here are
// debug contexts: an OpenGL error that a test did not ask for (ExpectGlErrors) fails the test, since an invalid
// call is a fault of ours. Without a context a test skips, or fails when the environment sets CI, where a GL test
// that cannot run is a broken machine, not a pass.

#include "Platform/Gpu/Device.h"
#include "Platform/Gpu/SwapChain.h"
#include "Platform/Gpu/X11Presenter.h"
#include "Platform/Windowing/X11.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <shared_mutex>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define SHOWDECK_TEST_LSAN 1
#else
#define SHOWDECK_TEST_LSAN 0
#endif

namespace TestSupport
{

// Mesa's CPU rasteriser without a display, whatever the machine has.
inline void UseSoftwareGpu()
{
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::setenv("EGL_PLATFORM", "surfaceless", 1);
    ::setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    // One rasteriser thread: the targets are tiny, and contexts start faster with fewer threads.
    ::setenv("LP_NUM_THREADS", "1", 0);
}

// Runs make with the leak checker looking away: Mesa's EGL driver keeps one-time allocations of its start that it
// never frees, and its frames cannot be unwound to suppress them by name.
template <typename Make> auto WithoutLeakChecks(Make make)
{
#if SHOWDECK_TEST_LSAN
    __lsan_disable();
    auto result = make();
    __lsan_enable();
    return result;
#else
    return make();
#endif
}

// How many ExpectGlErrors scopes are open; while one is, OpenGL errors fail no test.
inline std::atomic<int>& ExpectedGlErrorScopes()
{
    static std::atomic<int> scopes{0};
    return scopes;
}

// Lets a test raise OpenGL errors on purpose while it lives.
class ExpectGlErrors
{
public:
    ExpectGlErrors() { ++ExpectedGlErrorScopes(); }
    ~ExpectGlErrors() { --ExpectedGlErrorScopes(); }
    ExpectGlErrors(const ExpectGlErrors&) = delete;
    ExpectGlErrors& operator=(const ExpectGlErrors&) = delete;
};

// Fails the running test for every error OpenGL raises. Running out of memory is the device's failure, not an
// invalid call, and tests provoke it on purpose; Mesa names the error at the start of its message.
inline void FailOnGlErrors(Platform::Gpu::Device& device)
{
    device.SetDebugMessageHandler([](const Platform::Gpu::DebugMessage& message) {
        if (!message.IsError() || ExpectedGlErrorScopes().load() > 0 || message.text.rfind("GL_OUT_OF_MEMORY", 0) == 0)
            return;
        ADD_FAILURE() << "OpenGL error: " << message.text;
    });
}

// Presents one frame, so the driver's one-time set-up of its shader compiler happens here.
inline void WarmUpGpu(Platform::Gpu::Device& device)
{
    auto chain = Platform::Gpu::SwapChain::CreateOffscreen(device, 1, 1, Platform::Gpu::TextureFormat::Bgra8Srgb);
    if (chain)
        chain->Present();
}

// A device of its own for a test that takes one over; null when none can be opened. Made while the X11 backend
// runs, it is on the backend's display and must go before the backend stops; the test then starts both, so this
// installs the X11 window presenter as the program's start does.
inline std::unique_ptr<Platform::Gpu::Device> CreateGpuTestDevice()
{
    UseSoftwareGpu();
    return WithoutLeakChecks([] {
        const auto platform = Platform::Gpu::DisplayPlatform::X11(Platform::Windowing::X11::GetNativeDisplay());
        Platform::Gpu::DeviceOptions options;
        options.debug = true;
        auto created = Platform::Gpu::Device::Create(platform, options);
        if (created && created->GetNativeDisplay())
            Platform::Gpu::SetWindowPresenterFactory(&Platform::Gpu::CreateX11Presenter);
        if (created)
        {
            FailOnGlErrors(*created);
            WarmUpGpu(*created);
        }
        return created;
    });
}

// The device the test program shares; null when none can be opened.
inline Platform::Gpu::Device* GetGpuTestDevice()
{
    static std::unique_ptr<Platform::Gpu::Device> device = CreateGpuTestDevice();
    return device.get();
}

// A frame on a thread of its own: it takes the device's lock, then waits for a read lock of the document while it
// holds it. Returns once the lock is held; the result says whether the frame got its read lock within 20 seconds
// (a timeout rather than a deadlock when whatever holds the document waits for the device).
inline std::future<bool> StartFrameWaitingFor(Platform::Gpu::Device& device, std::shared_timed_mutex& document)
{
    auto locked = std::make_shared<std::promise<void>>();
    auto started = locked->get_future();
    auto frame = std::async(std::launch::async, [&device, &document, locked] {
        Platform::Gpu::ContextLock lock(device);
        locked->set_value();
        const bool read = document.try_lock_shared_for(std::chrono::seconds(20));
        if (read)
            document.unlock_shared();
        return read;
    });
    started.wait();
    return frame;
}

inline bool IsContinuousIntegration()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "0" && std::string(ci) != "false";
}

} // namespace TestSupport

#define GPU_TEST_NO_CONTEXT_MESSAGE                                                                                    \
    "no EGL display or OpenGL 4.5 context could be opened (Mesa with llvmpipe is needed)"

// Ends a test that has no GPU context: a skip, or under CI a failure (one statement, as GTEST_SKIP is).
#define GPU_TEST_SKIP_WITHOUT_CONTEXT()                                                                                \
    return ::testing::internal::AssertHelper(TestSupport::IsContinuousIntegration()                                    \
                                                 ? ::testing::TestPartResult::kFatalFailure                            \
                                                 : ::testing::TestPartResult::kSkip,                                   \
                                             __FILE__, __LINE__, GPU_TEST_NO_CONTEXT_MESSAGE) = ::testing::Message()

#define GPU_TEST_DEVICE_OR_SKIP(name)                                                                                  \
    Platform::Gpu::Device* name = TestSupport::GetGpuTestDevice();                                                     \
    if (!name)                                                                                                         \
    GPU_TEST_SKIP_WITHOUT_CONTEXT()
