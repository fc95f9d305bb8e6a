#include "Core/Windows/GxWindow.h"

#include "Core/Windows/Direct3D11/Adapter.h"
#include "Platform/Gpu/SwapChain.h"

namespace Core::Windows
{

GxWindow::GxWindow(Direct3D11::Adapter* adapter, bool depthBufferWanted)
    : adapter(adapter), depthBufferWanted(depthBufferWanted)
{
}

GxWindow::~GxWindow()
{
    // Normally gone with the window already; the same order when the object goes without one.
    ReleaseTargets();
}

void GxWindow::ReleaseTargets()
{
    renderTargetView.reset();
    backBuffer.reset();
    swapChain.reset();
    depthView.reset();
    depthTexture.reset();
}

bool GxWindow::OnCreate(WindowHandle&)
{
    // Handled: the result decides whether the window is made.
    if (!adapter)
        return false;
    device = &adapter->GetDevice();
    swapChain =
        Platform::Gpu::SwapChain::CreateForWindow(*device, handle, 8, 8, Platform::Gpu::TextureFormat::Bgra8Srgb);
    if (!swapChain)
        return false;
    backBuffer = swapChain->GetBuffer();
    renderTargetView = Platform::Gpu::RenderTargetView::Create(backBuffer);
    if (!renderTargetView)
        return false;
    return OnSurfaceCreated();
}

void GxWindow::OnSize(WindowHandle& window, int newWidth, int newHeight)
{
    Window::OnSize(window, newWidth, newHeight); // not handled: the default processing runs too
    width = std::uint16_t(newWidth);
    height = std::uint16_t(newHeight);
    ResizeSwapChain();
}

void GxWindow::OnDestroy(WindowHandle& window)
{
    ReleaseTargets();
    Window::OnDestroy(window);
}

bool GxWindow::OnSurfaceCreated()
{
    return true;
}

bool GxWindow::ResizeSwapChain()
{
    renderTargetView.reset();
    backBuffer.reset();
    if (!swapChain || !adapter || !adapter->IsErrorReportPending() || width == 0 || height == 0)
        return false;
    // A failed resize is reported and the work goes on with the buffers as they are.
    adapter->HandleError(swapChain->Resize(width, height));
    if (depthBufferWanted)
    {
        depthView.reset();
        depthTexture.reset();
        depthTexture = Platform::Gpu::Texture::Create2D(*device, Platform::Gpu::TextureFormat::Depth32F,
                                                        swapChain->GetWidth(), swapChain->GetHeight());
        if (!depthTexture)
            return false;
        depthView = Platform::Gpu::DepthView::Create(depthTexture);
        if (!depthView)
            return false;
    }
    backBuffer = swapChain->GetBuffer();
    renderTargetView = Platform::Gpu::RenderTargetView::Create(backBuffer);
    return backBuffer && renderTargetView;
}

} // namespace Core::Windows
