/*
 * Keeps a swap chain's back buffer and hands finished frames to a presenter. Drawing goes into the
 * buffer texture; SwapChain::Present takes the context lock and passes the presenter a framebuffer
 * that has this texture attached. The offscreen presenter blits the frame upside down into its own
 * surface, and its ReadPresented turns the rows back. Window chains ask an installed factory for
 * their presenter and fall back to the offscreen one.
 */
#include "Platform/Gpu/SwapChain.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>

namespace Platform::Gpu
{

ErrorCode OffscreenPresenter::Present(Device& device, std::uint32_t framebuffer, std::uint32_t width,
                                      std::uint32_t height)
{
    // The surface is made on the first frame and again whenever the frame's size changes;
    // otherwise it is reused.
    if (!surface || surface->GetWidth() != width || surface->GetHeight() != height)
    {
        surfaceView.reset();
        surface.reset();
        ErrorCode error = Success;
        surface = Texture::Create2D(device, TextureFormat::Bgra8Srgb, width, height, &error);
        if (!surface)
            return error;
        surfaceView = RenderTargetView::Create(surface, &error);
        if (!surfaceView)
        {
            // Drops the surface as well, so the next call starts afresh and never finds a surface
            // without its view.
            surface.reset();
            return error;
        }
    }
    device.TakeError();
    // The scissor test clips blits too, so a rectangle left over from drawing would cut the frame.
    // Neither setting is restored before returning.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Destination rows run the other way: the frame's top row lands in the surface's last row.
    glBlitNamedFramebuffer(framebuffer, surfaceView->GetFramebuffer(), 0, 0, GLint(width), GLint(height), 0,
                           GLint(height), GLint(width), 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return device.TakeError();
}

ErrorCode OffscreenPresenter::ReadPresented(Device& device, std::vector<std::uint32_t>& pixels, std::uint32_t& width,
                                            std::uint32_t& height)
{
    // With nothing presented yet the outputs are emptied, whereas a failed read further down
    // leaves them as they were.
    if (!surface)
    {
        pixels.clear();
        width = height = 0;
        return GL_INVALID_OPERATION;
    }
    // One 32-bit value per pixel. The cast makes the product std::size_t, so it isn't computed in
    // 32 bits.
    std::vector<std::uint32_t> rows(std::size_t(surface->GetWidth()) * surface->GetHeight());
    const ErrorCode error = ReadTexture(*surface, 0, 0, surface->GetWidth(), surface->GetHeight(), rows.data());
    (void)device;
    if (error != Success)
        return error;
    // The size is the surface's, so after a Resize without a new Present it is still that of the
    // older frame.
    width = surface->GetWidth();
    height = surface->GetHeight();
    pixels.resize(rows.size());
    // Undoes the flip of Present: with a height of 3, output rows 0, 1, 2 come from stored rows 2,
    // 1, 0.
    for (std::uint32_t row = 0; row < height; ++row)
        std::copy_n(rows.data() + std::size_t(height - 1 - row) * width, width,
                    pixels.data() + std::size_t(row) * width);
    return Success;
}

std::unique_ptr<SwapChain> SwapChain::Create(Device& device, std::uint32_t width, std::uint32_t height,
                                             TextureFormat format, std::unique_ptr<Presenter> presenter,
                                             ErrorCode* error)
{
    // A missing presenter and a depth format give the same code; a bad size is left for MakeBuffer
    // to report.
    ErrorCode code = presenter && !IsDepthFormat(format) ? Success : ErrorCode(GL_INVALID_OPERATION);
    std::unique_ptr<SwapChain> chain;
    if (code == Success)
    {
        chain.reset(new SwapChain(device, format, std::move(presenter)));
        code = chain->MakeBuffer(width, height);
    }
    if (error)
        *error = code;
    return code == Success ? std::move(chain) : nullptr;
}

namespace
{
// Atomic, so one thread may install a factory while another creates a chain. Chains that already
// exist keep their presenter.
std::atomic<WindowPresenterFactory> windowPresenterFactory{nullptr};
}

void SetWindowPresenterFactory(WindowPresenterFactory factory)
{
    windowPresenterFactory.store(factory);
}

std::unique_ptr<SwapChain> SwapChain::CreateForWindow(Device& device, Platform::Windowing::WindowHandle window,
                                                      std::uint32_t width, std::uint32_t height, TextureFormat format,
                                                      ErrorCode* error)
{
    std::unique_ptr<Presenter> presenter;
    // Loaded once into a local, so the pointer tested is the one called even if the factory is
    // replaced meanwhile.
    if (WindowPresenterFactory factory = windowPresenterFactory.load())
        presenter = factory(device, window);
    if (!presenter)
        presenter = std::make_unique<OffscreenPresenter>();
    return Create(device, width, height, format, std::move(presenter), error);
}

std::unique_ptr<SwapChain> SwapChain::CreateOffscreen(Device& device, std::uint32_t width, std::uint32_t height,
                                                      TextureFormat format, ErrorCode* error)
{
    return Create(device, width, height, format, std::make_unique<OffscreenPresenter>(), error);
}

SwapChain::~SwapChain()
{
    device.DeleteFramebuffer(readFramebuffer);
    buffer.reset();
    presenter.reset();
}

// Serves both Create and Resize. The members buffer, width and height change together, and only
// after the new texture has been made and, on a device with a context, attached.
ErrorCode SwapChain::MakeBuffer(std::uint32_t newWidth, std::uint32_t newHeight)
{
    ErrorCode error = Success;
    std::shared_ptr<Texture> texture = Texture::Create2D(device, format, newWidth, newHeight, &error);
    if (!texture)
        return error;
    if (device.IsNull())
    {
        buffer = std::move(texture);
        width = newWidth;
        height = newHeight;
        return Success;
    }
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    device.TakeError();
    // Made once and kept for the chain's life; a resize only attaches the new texture to the same
    // framebuffer.
    if (readFramebuffer == 0)
        glCreateFramebuffers(1, &readFramebuffer);
    glNamedFramebufferTexture(readFramebuffer, GL_COLOR_ATTACHMENT0, texture->GetName(), 0);
    if (const ErrorCode code = device.TakeError(); code != Success)
        return code;
    buffer = std::move(texture);
    width = newWidth;
    height = newHeight;
    return Success;
}

ErrorCode SwapChain::Resize(std::uint32_t newWidth, std::uint32_t newHeight)
{
    if (newWidth == 0 || newHeight == 0)
        return GL_INVALID_VALUE;
    // A count of 1 is the chain's own reference. This comes before the size comparison, so even a
    // resize to the current size is refused while somebody else holds the buffer.
    if (buffer.use_count() > 1)
        return GL_INVALID_OPERATION;
    if (newWidth == width && newHeight == height)
        return Success;
    return MakeBuffer(newWidth, newHeight);
}

ErrorCode SwapChain::Present()
{
    // Succeeds without calling the presenter, as a null device has no frame to copy.
    if (device.IsNull())
        return Success;
    // Held until the presenter returns, since it makes GL calls and expects the device to be
    // locked.
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    return presenter->Present(device, readFramebuffer, width, height);
}

ErrorCode SwapChain::ReadPresented(std::vector<std::uint32_t>& pixels, std::uint32_t& presentedWidth,
                                   std::uint32_t& presentedHeight)
{
    if (device.IsNull())
        return GL_INVALID_OPERATION; // nothing was presented
    ContextLock lock(device);
    if (!lock.IsCurrent())
        return EGL_BAD_CONTEXT;
    return presenter->ReadPresented(device, pixels, presentedWidth, presentedHeight);
}

} // namespace Platform::Gpu
