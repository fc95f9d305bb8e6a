#pragma once

#include "Core/Destructable.h"
#include "Core/Windows/GxAdapter.h"
#include "Platform/Gpu/Device.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Platform::Gpu
{
class SwapChain;
class Texture;
} // namespace Platform::Gpu

namespace Core::Imaging
{
class Image;
}

namespace Core::Windows::Direct3D11
{

// The GPU device the renderer draws with, and the one place where its errors are reported.
class Adapter : public GxAdapter, public Core::Destructable
{
public:
    // Takes over the device; it must not be null.
    explicit Adapter(std::unique_ptr<Platform::Gpu::Device> device);
    // Uses a device somebody else owns, which must outlive the adapter (tests share one device this way).
    explicit Adapter(Platform::Gpu::Device& device);
    ~Adapter() override;

    // The adapter's kind number: 0, the one kind there is.
    std::uint32_t GetKind() const { return 0; }

    // Opens the system's GPU device; null when there is none. Call it after the window backend has started: while
    // the X11 backend runs, the device is opened on its connection and window swap chains present into X windows
    // (this installs the X11 window presenter); otherwise the device is surfaceless and windows present offscreen.
    static Adapter* Create();

    // Description from the renderer's name. A hardware adapter found as a PCI device gives the driver's version
    // text; there is no driver date, so the driver-data flag stays false. A software rasteriser has no PCI device:
    // empty version.
    Info GetInfo() override;

    // Logs the first failure of this adapter as an error, "Error 0x... caught.", and clears the error-report flag;
    // later failures are not logged. Returns the code unchanged. 0 is success and is neither logged nor counted.
    Platform::Gpu::ErrorCode HandleError(Platform::Gpu::ErrorCode code);

    // True until the first failure is reported (swap chains stop resizing after that).
    bool IsErrorReportPending() const { return errorReport.load(); }

    Platform::Gpu::Device& GetDevice() const { return *device; }

    // The swap chain's last presented frame, top row first, as an opaque image (pixels in blue, green, red, alpha
    // order). Null when nothing was presented or the read fails (the failure goes to HandleError).
    Core::Imaging::Image* ReadPresentedImage(Platform::Gpu::SwapChain& chain);
    // The same for a colour texture of the Bgra8Srgb format.
    Core::Imaging::Image* ReadTextureImage(const Platform::Gpu::Texture& texture);

private:
    std::unique_ptr<Platform::Gpu::Device> owned;
    Platform::Gpu::Device* device;
    std::atomic<bool> errorReport{true};
};

} // namespace Core::Windows::Direct3D11
