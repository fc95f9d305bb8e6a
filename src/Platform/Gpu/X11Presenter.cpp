#include "Platform/Gpu/X11Presenter.h"

#include "Platform/Windowing/X11.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Success // Xlib's; the GPU layer's is meant below

#include <vector>

namespace Platform::Gpu
{

namespace
{

// A window-surface config of the display whose native visual is the X window's.
EGLConfig ChooseWindowConfig(EGLDisplay display, VisualID visual)
{
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_WINDOW_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count <= 0)
        return nullptr;
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    if (!eglChooseConfig(display, attributes, configs.data(), count, &count))
        return nullptr;
    for (EGLint i = 0; i < count; ++i)
    {
        EGLint id = 0;
        if (eglGetConfigAttrib(display, configs[std::size_t(i)], EGL_NATIVE_VISUAL_ID, &id) && VisualID(id) == visual)
            return configs[std::size_t(i)];
    }
    return nullptr;
}

} // namespace

X11Presenter::X11Presenter(Platform::Windowing::WindowHandle window) : window(window)
{
    Platform::Windowing::X11::AddSurface(window);
}

X11Presenter::~X11Presenter()
{
    // The EGL surface goes before the X window under it.
    ReleaseSurface();
    Platform::Windowing::X11::RemoveSurface(window);
}

void X11Presenter::ReleaseSurface()
{
    if (surface && surfaceDevice)
        eglDestroySurface(surfaceDevice->GetDisplayHandle(), surface);
    surface = nullptr;
    surfaceDevice = nullptr;
    surfaceWindow = 0;
}

ErrorCode X11Presenter::MakeSurface(Device& device, unsigned long xWindow)
{
    auto* display = static_cast<Display*>(device.GetNativeDisplay());
    if (!display)
        return EGL_BAD_NATIVE_WINDOW;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, xWindow, &attributes) || !attributes.visual)
        return EGL_BAD_NATIVE_WINDOW;
    EGLConfig config = device.GetConfigHandle();
    if (config == EGL_NO_CONFIG_KHR)
        config = ChooseWindowConfig(device.GetDisplayHandle(), XVisualIDFromVisual(attributes.visual));
    if (!config)
        return EGL_BAD_CONFIG;
    ::Window native = xWindow;
    EGLSurface made = eglCreatePlatformWindowSurfaceEXT(device.GetDisplayHandle(), config, &native, nullptr);
    if (made == EGL_NO_SURFACE)
        return ErrorCode(eglGetError());
    surface = made;
    surfaceDevice = &device;
    surfaceWindow = xWindow;
    return Success;
}

ErrorCode X11Presenter::Present(Device& device, std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height)
{
    if (const ErrorCode error = frame.Present(device, framebuffer, width, height); error != Success)
        return error;
    const unsigned long xWindow = Platform::Windowing::X11::GetSurfaceWindow(window);
    bool fresh = false;
    if (xWindow != surfaceWindow || (surface && surfaceDevice != &device))
    {
        ReleaseSurface();
        if (xWindow != 0)
        {
            if (const ErrorCode error = MakeSurface(device, xWindow); error != Success)
                return error;
            fresh = true;
        }
    }
    if (!surface)
        return Success; // not on screen yet: the frame is kept
    EGLDisplay display = device.GetDisplayHandle();
    EGLContext context = device.GetContextHandle();
    if (!eglMakeCurrent(display, surface, surface, context))
        return ErrorCode(eglGetError());
    if (fresh)
        eglSwapInterval(display, 0); // presenting never waits for the display's refresh
    EGLint surfaceWidth = 0, surfaceHeight = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &surfaceWidth);
    eglQuerySurface(display, surface, EGL_HEIGHT, &surfaceHeight);
    device.TakeError();
    // The bytes go over as they are: the frame already holds sRGB values, as the window shows them.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The context was first made current without a surface, which leaves the default framebuffer drawing nowhere;
    // its draw buffer is set with it bound for drawing. Mesa takes a default framebuffer's draw buffer up only then:
    // named while another framebuffer is bound for drawing (as the drawing code leaves its own), it reads back as
    // set, but the blit below draws nothing into the window, without an error.
    GLint drawBinding = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    const bool sameSize = EGLint(width) == surfaceWidth && EGLint(height) == surfaceHeight;
    // Both are bottom row first; a window of another size gets the frame stretched over it.
    glBlitNamedFramebuffer(frame.GetSurfaceFramebuffer(), 0, 0, 0, GLint(width), GLint(height), 0, 0, surfaceWidth,
                           surfaceHeight, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    // Back to what the drawing code bound: its targets stay bound from one of its calls to the next.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawBinding));
    glEnable(GL_FRAMEBUFFER_SRGB);
    ErrorCode error = device.TakeError();
    if (!eglSwapBuffers(display, surface) && error == Success)
        error = ErrorCode(eglGetError());
    // The frame goes to the server now rather than with the backend's next round.
    XFlush(static_cast<Display*>(device.GetNativeDisplay()));
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    return error;
}

ErrorCode X11Presenter::ReadPresented(Device& device, std::vector<std::uint32_t>& pixels, std::uint32_t& width,
                                      std::uint32_t& height)
{
    return frame.ReadPresented(device, pixels, width, height);
}

std::unique_ptr<Presenter> CreateX11Presenter(Device& device, Platform::Windowing::WindowHandle window)
{
    void* connection = Platform::Windowing::X11::GetNativeDisplay();
    if (!connection || device.GetNativeDisplay() != connection)
        return nullptr;
    return std::make_unique<X11Presenter>(window);
}

} // namespace Platform::Gpu
