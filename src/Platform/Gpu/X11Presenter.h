#pragma once

#include "Platform/Gpu/SwapChain.h"

#include <memory>

namespace Platform::Gpu
{

// Presents a window's frames into the X window that the X11 backend keeps over the window's client area (an EGL
// window surface on it), stretched to that window's size as a window's swap chain is. Every frame is also kept in
// an offscreen surface, which ReadPresented gives; a frame presented before the backend has made the X window (the
// window not shown yet) goes only there, and the window shows the next one.
class X11Presenter : public Presenter
{
public:
    // Registers the window's surface with the backend; it goes again with the presenter.
    explicit X11Presenter(Platform::Windowing::WindowHandle window);
    ~X11Presenter() override;
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    ErrorCode Present(Device& device, std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) override;
    ErrorCode ReadPresented(Device& device, std::vector<std::uint32_t>& pixels, std::uint32_t& width,
                            std::uint32_t& height) override;

    // The X window presented into (0 while the backend has none for the window yet).
    unsigned long GetPresentedWindow() const { return surfaceWindow; }

private:
    ErrorCode MakeSurface(Device& device, unsigned long xWindow);
    void ReleaseSurface();

    Platform::Windowing::WindowHandle window;
    OffscreenPresenter frame;
    Device* surfaceDevice = nullptr; // the device the EGL surface belongs to
    void* surface = nullptr;         // EGLSurface
    unsigned long surfaceWindow = 0;
};

// The window presenter factory of the X11 backend: an X11Presenter when the device's EGL display runs on the
// backend's X connection, else null (the window then presents offscreen).
std::unique_ptr<Presenter> CreateX11Presenter(Device& device, Platform::Windowing::WindowHandle window);

} // namespace Platform::Gpu
