#include "Core/Windows/Direct3D11/Adapter.h"

#include "Core/Imaging/Image.h"
#include "Core/Log.h"
#include "Platform/Gpu/SwapChain.h"
#include "Platform/Gpu/X11Presenter.h"
#include "Platform/Windowing/X11.h"

#include <algorithm>
#include <vector>

namespace Core::Windows::Direct3D11
{

Adapter::Adapter(std::unique_ptr<Platform::Gpu::Device> device) : owned(std::move(device)), device(owned.get()) {}

Adapter::Adapter(Platform::Gpu::Device& device) : device(&device) {}

Adapter::~Adapter() = default;

Adapter* Adapter::Create()
{
    // The GPU runs on the window system the windows are shown on: the X11 backend's connection while it runs.
    const auto platform = Platform::Gpu::DisplayPlatform::X11(Platform::Windowing::X11::GetNativeDisplay());
    std::unique_ptr<Platform::Gpu::Device> device = Platform::Gpu::Device::Create(platform);
    if (!device)
        return nullptr;
    // Window swap chains of a device on the X connection present into the backend's X windows.
    if (device->GetNativeDisplay())
        Platform::Gpu::SetWindowPresenterFactory(&Platform::Gpu::CreateX11Presenter);
    return new Adapter(std::move(device));
}

GxAdapter::Info Adapter::GetInfo()
{
    Info info;
    info.description = Types::String::FromUtf8(device->GetRenderer());
    // The driver is known only for an adapter found as a PCI device; its version is the one the context reports.
    if (device->GetPciIdentity())
        info.driverVersion = Types::String::FromUtf8(device->GetVersion());
    return info;
}

Platform::Gpu::ErrorCode Adapter::HandleError(Platform::Gpu::ErrorCode code)
{
    // The view's thread reports, the main window's reads: the first failure of any thread clears the flag.
    if (code != Platform::Gpu::Success && errorReport.exchange(false))
    {
        Types::String message(u"Error {0} caught.");
        message.FormatHex(code);
        Log(LogError, Types::String(u"Core::Windows::Direct3D11::Adapter::HandleError"), message);
    }
    return code;
}

Core::Imaging::Image* Adapter::ReadPresentedImage(Platform::Gpu::SwapChain& chain)
{
    std::vector<std::uint32_t> pixels;
    std::uint32_t width = 0, height = 0;
    if (HandleError(chain.ReadPresented(pixels, width, height)) != Platform::Gpu::Success)
        return nullptr;
    Core::Imaging::Image* image = Core::Imaging::Image::Create(width, height, false);
    if (!image)
        return nullptr;
    std::copy(pixels.begin(), pixels.end(), image->GetPixels());
    return image;
}

Core::Imaging::Image* Adapter::ReadTextureImage(const Platform::Gpu::Texture& texture)
{
    if (texture.GetFormat() != Platform::Gpu::TextureFormat::Bgra8Srgb)
        return nullptr;
    Core::Imaging::Image* image = Core::Imaging::Image::Create(texture.GetWidth(), texture.GetHeight(), false);
    if (!image)
        return nullptr;
    if (HandleError(Platform::Gpu::ReadTexture(texture, 0, 0, texture.GetWidth(), texture.GetHeight(),
                                               image->GetPixels())) != Platform::Gpu::Success)
    {
        delete image;
        return nullptr;
    }
    return image;
}

} // namespace Core::Windows::Direct3D11
