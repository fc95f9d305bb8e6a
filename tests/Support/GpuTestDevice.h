#pragma once

// One GPU device for the whole test program, on Mesa's CPU rasteriser without a display, so GPU tests run the
// same on every machine. Tests that get null skip with the reason GPU_TEST_DEVICE_OR_SKIP gives.

#include "Platform/Gpu/Device.h"
#include "Platform/Gpu/SwapChain.h"
#include "Platform/Gpu/X11Presenter.h"
#include "Platform/Windowing/X11.h"

#include <cstdlib>
#include <memory>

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
        auto created = Platform::Gpu::Device::Create(platform);
        if (created && created->GetNativeDisplay())
            Platform::Gpu::SetWindowPresenterFactory(&Platform::Gpu::CreateX11Presenter);
        if (created)
            WarmUpGpu(*created);
        return created;
    });
}

// The device the test program shares; null when none can be opened.
inline Platform::Gpu::Device* GetGpuTestDevice()
{
    static std::unique_ptr<Platform::Gpu::Device> device = CreateGpuTestDevice();
    return device.get();
}

} // namespace TestSupport

#define GPU_TEST_DEVICE_OR_SKIP(name)                                                                                  \
    Platform::Gpu::Device* name = TestSupport::GetGpuTestDevice();                                                     \
    if (!name)                                                                                                         \
    GTEST_SKIP() << "no EGL display or OpenGL 4.5 context could be opened (Mesa with llvmpipe is needed)"
