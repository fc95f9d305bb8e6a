#pragma once

#include "Platform/Gpu/Texture.h"
#include "Platform/Windowing/Message.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::Gpu
{

// Where a swap chain's frames go. The frame is drawn offscreen, top row first; presenting copies it out with a
// flip, since a window's surface keeps its bottom row first.
class Presenter
{
public:
    virtual ~Presenter() = default;
    // Copies the framebuffer's width x height frame out, flipped. Called with the device locked.
    virtual ErrorCode Present(Device& device, std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) = 0;
    // The last presented frame, top row first, blue, green, red, alpha per pixel (width x height values).
    virtual ErrorCode ReadPresented(Device& device, std::vector<std::uint32_t>& pixels, std::uint32_t& width,
                                    std::uint32_t& height) = 0;
};

// Presents into an offscreen surface of the frame's size, kept bottom row first as a window's would be. Stands in
// for the window when there is no display.
class OffscreenPresenter : public Presenter
{
public:
    ErrorCode Present(Device& device, std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) override;
    ErrorCode ReadPresented(Device& device, std::vector<std::uint32_t>& pixels, std::uint32_t& width,
                            std::uint32_t& height) override;

    // The framebuffer of the last presented frame (0 before the first), bottom row first, and its size.
    std::uint32_t GetSurfaceFramebuffer() const { return surfaceView ? surfaceView->GetFramebuffer() : 0; }
    std::uint32_t GetSurfaceWidth() const { return surface ? surface->GetWidth() : 0; }
    std::uint32_t GetSurfaceHeight() const { return surface ? surface->GetHeight() : 0; }

private:
    std::shared_ptr<Texture> surface;
    std::unique_ptr<RenderTargetView> surfaceView;
};

// Makes the presenter of a window's swap chain. A display backend installs one that presents into the window's own
// surface (null restores the default); without one, and whenever it returns null, windows present offscreen.
using WindowPresenterFactory = std::unique_ptr<Presenter> (*)(Device& device, Platform::Windowing::WindowHandle window);
void SetWindowPresenterFactory(WindowPresenterFactory factory);

// One back buffer (buffer 0) in the swap chain's format, presented through its presenter.
class SwapChain
{
public:
    // Null when the buffer cannot be made (size 0, unknown or depth format); *error receives the code. Deleting it
    // never waits for the device's lock.
    static std::unique_ptr<SwapChain> Create(Device& device, std::uint32_t width, std::uint32_t height,
                                             TextureFormat format, std::unique_ptr<Presenter> presenter,
                                             ErrorCode* error = nullptr);
    // The same with the presenter the installed factory makes for the window.
    static std::unique_ptr<SwapChain> CreateForWindow(Device& device, Platform::Windowing::WindowHandle window,
                                                      std::uint32_t width, std::uint32_t height, TextureFormat format,
                                                      ErrorCode* error = nullptr);
    // The same with an offscreen presenter.
    static std::unique_ptr<SwapChain> CreateOffscreen(Device& device, std::uint32_t width, std::uint32_t height,
                                                      TextureFormat format, ErrorCode* error = nullptr);

    ~SwapChain();
    SwapChain(const SwapChain&) = delete;
    SwapChain& operator=(const SwapChain&) = delete;

    Device& GetDevice() const { return device; }
    std::uint32_t GetWidth() const { return width; }
    std::uint32_t GetHeight() const { return height; }
    TextureFormat GetFormat() const { return format; }

    // Buffer 0. Views made of it hold it; all of them must be gone before Resize.
    const std::shared_ptr<Texture>& GetBuffer() const { return buffer; }

    // Gives the buffer a new size; its contents are undefined afterwards. GL_INVALID_OPERATION while anybody else
    // still holds the buffer, GL_INVALID_VALUE for a size of 0; the old buffer stays then.
    ErrorCode Resize(std::uint32_t newWidth, std::uint32_t newHeight);

    ErrorCode Present();

    // The last presented frame, top row first (see Presenter::ReadPresented).
    ErrorCode ReadPresented(std::vector<std::uint32_t>& pixels, std::uint32_t& presentedWidth,
                            std::uint32_t& presentedHeight);

private:
    SwapChain(Device& device, TextureFormat format, std::unique_ptr<Presenter> presenter)
        : device(device), format(format), presenter(std::move(presenter))
    {
    }
    ErrorCode MakeBuffer(std::uint32_t newWidth, std::uint32_t newHeight);

    Device& device;
    TextureFormat format;
    std::unique_ptr<Presenter> presenter;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<Texture> buffer;
    std::uint32_t readFramebuffer = 0; // reads the buffer when presenting
};

} // namespace Platform::Gpu
