#include "Platform/Gpu/Device.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace Platform::Gpu
{

namespace
{

bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length)
    {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// A sysfs value such as "0x10de\n" as a 16-bit number; nothing when the file is missing or holds something else.
std::optional<std::uint16_t> ReadHexValue(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    if (!file || !std::getline(file, text))
        return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    if (text.size() < 3 || text.size() > 6 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 2; i < text.size(); ++i)
    {
        const char c = text[i];
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = std::uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = std::uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = std::uint32_t(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return std::uint16_t(value);
}

// The display of the platform asked for: on an X connection so that window surfaces can be made for its windows.
// Without one, or when EGL cannot use it: Mesa's surfaceless platform, else the first EGL device (a headless
// driver that offers no surfaceless platform). nativeDisplay receives the X connection when it was used.
EGLDisplay OpenDisplay(const DisplayPlatform& platform, ErrorCode& error, void*& nativeDisplay)
{
    nativeDisplay = nullptr;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_EXT_platform_base"))
    {
        error = EGL_BAD_DISPLAY;
        return EGL_NO_DISPLAY;
    }
    if (void* x11 = platform.kind == DisplayPlatform::Kind::X11 ? platform.nativeDisplay : nullptr;
        x11 && (HasExtension(clientExtensions, "EGL_EXT_platform_x11") ||
                HasExtension(clientExtensions, "EGL_KHR_platform_x11")))
    {
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_EXT, x11, nullptr);
        if (display != EGL_NO_DISPLAY)
        {
            nativeDisplay = x11;
            return display;
        }
    }
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY)
            return display;
    }
    if (HasExtension(clientExtensions, "EGL_EXT_device_enumeration") &&
        HasExtension(clientExtensions, "EGL_EXT_platform_device"))
    {
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (eglQueryDevicesEXT(8, devices, &count) && count > 0)
        {
            EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[0], nullptr);
            if (display != EGL_NO_DISPLAY)
                return display;
        }
    }
    const EGLint code = eglGetError();
    error = code == EGL_SUCCESS ? EGL_BAD_DISPLAY : ErrorCode(code);
    return EGL_NO_DISPLAY;
}

// EGL hands out one display per platform and device, so devices share it: it is terminated with the last one.
std::mutex displayUsersMutex;
std::vector<std::pair<EGLDisplay, int>> displayUsers;

void AddDisplayUser(EGLDisplay display)
{
    std::lock_guard<std::mutex> guard(displayUsersMutex);
    for (auto& entry : displayUsers)
        if (entry.first == display)
        {
            ++entry.second;
            return;
        }
    displayUsers.emplace_back(display, 1);
}

// True when the caller was the display's last user.
bool RemoveDisplayUser(EGLDisplay display)
{
    std::lock_guard<std::mutex> guard(displayUsersMutex);
    for (auto it = displayUsers.begin(); it != displayUsers.end(); ++it)
        if (it->first == display)
        {
            if (--it->second > 0)
                return false;
            displayUsers.erase(it);
            return true;
        }
    return true;
}

std::string GetGlString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

} // namespace

std::optional<PciIdentity> ReadPciIdentity(const std::string& drmDeviceFile, const std::string& sysfsRoot)
{
    const std::size_t slash = drmDeviceFile.find_last_of('/');
    const std::string name = slash == std::string::npos ? drmDeviceFile : drmDeviceFile.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const std::string folder = sysfsRoot + "/class/drm/" + name + "/device/";
    // A PCI device has a class code in sysfs; platform and virtual devices have none.
    std::ifstream classFile(folder + "class");
    if (!classFile)
        return std::nullopt;
    const auto vendor = ReadHexValue(folder + "vendor");
    const auto device = ReadHexValue(folder + "device");
    if (!vendor || !device)
        return std::nullopt;
    PciIdentity identity;
    identity.vendor = *vendor;
    identity.device = *device;
    identity.subsystemVendor = ReadHexValue(folder + "subsystem_vendor").value_or(0);
    identity.subsystemDevice = ReadHexValue(folder + "subsystem_device").value_or(0);
    return identity;
}

std::unique_ptr<Device> Device::Create(const DisplayPlatform& platform, ErrorCode* error)
{
    std::unique_ptr<Device> device(new Device());
    const ErrorCode code = device->Initialise(platform);
    if (error)
        *error = code;
    if (code != Success)
        return nullptr;
    return device;
}

ErrorCode Device::Initialise(const DisplayPlatform& platform)
{
    ErrorCode error = Success;
    EGLDisplay eglDisplay = OpenDisplay(platform, error, nativeDisplay);
    if (eglDisplay == EGL_NO_DISPLAY)
        return error;
    EGLint major = 0, minor = 0;
    AddDisplayUser(eglDisplay);
    display = eglDisplay;
    if (!eglInitialize(eglDisplay, &major, &minor))
        return ErrorCode(eglGetError());
    if (!eglBindAPI(EGL_OPENGL_API))
        return ErrorCode(eglGetError());

    const char* extensions = eglQueryString(eglDisplay, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context"))
        return EGL_BAD_MATCH;

    // Without a config the context can later be made current with any window surface of the display.
    EGLConfig eglConfig = EGL_NO_CONFIG_KHR;
    if (!HasExtension(extensions, "EGL_KHR_no_config_context"))
    {
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_ALPHA_SIZE,
                                     8,
                                     EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(eglDisplay, attributes, &eglConfig, 1, &count) || count < 1)
            return EGL_BAD_CONFIG;
    }
    config = eglConfig;

    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext eglContext = eglCreateContext(eglDisplay, eglConfig, EGL_NO_CONTEXT, contextAttributes);
    if (eglContext == EGL_NO_CONTEXT)
        return ErrorCode(eglGetError());
    context = eglContext;

    if (HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_query"))
    {
        EGLAttrib deviceAttribute = 0;
        if (eglQueryDisplayAttribEXT(eglDisplay, EGL_DEVICE_EXT, &deviceAttribute))
        {
            EGLDeviceEXT eglDevice = reinterpret_cast<EGLDeviceEXT>(deviceAttribute);
            const char* deviceExtensions = eglQueryDeviceStringEXT(eglDevice, EGL_EXTENSIONS);
            if (HasExtension(deviceExtensions, "EGL_EXT_device_drm"))
            {
                const char* file = eglQueryDeviceStringEXT(eglDevice, EGL_DRM_DEVICE_FILE_EXT);
                if (file)
                    drmDeviceFile = file;
            }
        }
    }

    ContextLock lock(*this);
    if (!lock.IsCurrent())
        return ErrorCode(eglGetError());
    renderer = GetGlString(GL_RENDERER);
    version = GetGlString(GL_VERSION);
    vendor = GetGlString(GL_VENDOR);
    if (epoxy_gl_version() < 45)
        return GL_INVALID_OPERATION;
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return TakeError();
}

Device::~Device()
{
    if (display)
    {
        if (context)
        {
            if (eglGetCurrentContext() == context)
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        if (RemoveDisplayUser(display))
            eglTerminate(display);
    }
}

bool Device::IsSoftwareRasterizer() const
{
    return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
}

std::optional<PciIdentity> Device::GetPciIdentity() const
{
    if (drmDeviceFile.empty() || IsSoftwareRasterizer())
        return std::nullopt;
    return ReadPciIdentity(drmDeviceFile);
}

void Device::Lock()
{
    mutex.lock();
    if (lockDepth++ == 0)
    {
        owner.store(std::this_thread::get_id());
        current = eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
    }
}

void Device::Unlock()
{
    if (--lockDepth == 0)
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        current = false;
        owner.store(std::thread::id());
    }
    mutex.unlock();
}

bool Device::IsLockedByThisThread() const
{
    return owner.load() == std::this_thread::get_id();
}

ErrorCode Device::TakeError()
{
    if (!current)
        return EGL_BAD_CONTEXT;
    ErrorCode first = Success;
    for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError())
        if (first == Success)
            first = ErrorCode(code);
    return first;
}

} // namespace Platform::Gpu
