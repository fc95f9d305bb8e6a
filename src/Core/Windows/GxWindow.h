#pragma once

#include "Core/Windows/Window.h"

#include <cstdint>
#include <memory>

namespace Platform::Gpu
{
class DepthView;
class Device;
class RenderTargetView;
class SwapChain;
class Texture;
} // namespace Platform::Gpu

namespace Core::Windows
{

namespace Direct3D11
{
class Adapter;
}

// A window with a swap chain that the renderer draws into, and a depth buffer when one is wanted. The swap chain
// is made at 8 x 8 when the window is created and takes the client size on every size event.
class GxWindow : public Window
{
public:
    // The adapter is not owned and must outlive the window.
    GxWindow(Direct3D11::Adapter* adapter, bool depthBufferWanted);
    ~GxWindow() override;

    bool OnCreate(WindowHandle& window) override;
    void OnSize(WindowHandle& window, int width, int height) override;
    void OnDestroy(WindowHandle& window) override;

    // Called once the swap chain and its render-target view exist; false makes the window's creation fail.
    virtual bool OnSurfaceCreated();

    // Gives the buffers the last client size. False after the adapter's first reported failure, for an empty size,
    // or when the depth buffer or a view cannot be made; the window then has no render-target view.
    bool ResizeSwapChain();

    Direct3D11::Adapter* GetAdapter() const { return adapter; }
    bool IsDepthBufferWanted() const { return depthBufferWanted; }
    std::uint16_t GetWidth() const { return width; }
    std::uint16_t GetHeight() const { return height; }
    Platform::Gpu::SwapChain* GetSwapChain() const { return swapChain.get(); }
    const std::shared_ptr<Platform::Gpu::Texture>& GetBackBuffer() const { return backBuffer; }
    Platform::Gpu::RenderTargetView* GetRenderTargetView() const { return renderTargetView.get(); }
    const std::shared_ptr<Platform::Gpu::Texture>& GetDepthTexture() const { return depthTexture; }
    Platform::Gpu::DepthView* GetDepthView() const { return depthView.get(); }

private:
    void ReleaseTargets();

    Direct3D11::Adapter* adapter;
    bool depthBufferWanted;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    Platform::Gpu::Device* device = nullptr;
    std::unique_ptr<Platform::Gpu::SwapChain> swapChain;
    std::shared_ptr<Platform::Gpu::Texture> backBuffer;
    std::unique_ptr<Platform::Gpu::RenderTargetView> renderTargetView;
    std::shared_ptr<Platform::Gpu::Texture> depthTexture;
    std::unique_ptr<Platform::Gpu::DepthView> depthView;
};

} // namespace Core::Windows
