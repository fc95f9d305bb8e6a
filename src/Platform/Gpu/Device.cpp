/*
 * Opens an EGL display, makes an OpenGL context on it and lets one thread at a time use that
 * context. Create runs Initialise, which stores the display and the context in members as soon as
 * each exists, so the destructor can undo a setup that stopped halfway. The outermost Lock makes
 * the context current and first runs the work other threads queued; the matching Unlock releases
 * it. Object deletions go through RunWhenCurrent, which runs them at once or queues them. A null
 * device uses the same lock and queue but has neither display nor context.
 */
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

// Finds name as a whole word in a space-separated list. A plain substring search would take
// EGL_EXT_device_drm_render_node for EGL_EXT_device_drm, so a hit counts only between spaces or
// the ends of the list. A null list, which EGL returns when a query fails, has no extensions.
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
    // Allows "0x" and one to four digits, so the value below cannot exceed 16 bits.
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
        // For "0x10de" the value goes 1, 16, 269, 4318.
        value = value * 16 + digit;
    }
    return std::uint16_t(value);
}

// The display of the platform asked for: on an X connection so that window surfaces can be made for its windows.
// Without one, or when EGL cannot use it: Mesa's surfaceless platform, else the first EGL device (a headless
// driver that offers no surfaceless platform). nativeDisplay receives the X connection when it was used.
EGLDisplay OpenDisplay(const DisplayPlatform& platform, ErrorCode& error, void*& nativeDisplay)
{
    // Cleared first, so that a fallback to another platform leaves no X connection recorded for
    // the device.
    nativeDisplay = nullptr;
    // Without a display this asks for the client extensions, which say what platforms can be
    // opened before any display exists.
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
        // Up to eight devices are listed, but only the first is tried.
        if (eglQueryDevicesEXT(8, devices, &count) && count > 0)
        {
            EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[0], nullptr);
            if (display != EGL_NO_DISPLAY)
                return display;
        }
    }
    // EGL may have recorded no error, for instance when none of the platforms was offered.
    // EGL_SUCCESS is 0x3000 and not 0, so passing it on would give the caller a failure code that
    // says success; EGL_BAD_DISPLAY stands in for it.
    const EGLint code = eglGetError();
    error = code == EGL_SUCCESS ? EGL_BAD_DISPLAY : ErrorCode(code);
    return EGL_NO_DISPLAY;
}

// EGL hands out one display per platform and device, so devices share it: it is terminated with the last one.
std::mutex displayUsersMutex;
// Each entry pairs a display with the number of devices on it. An entry is erased when its count
// reaches 0.
std::vector<std::pair<EGLDisplay, int>> displayUsers;

// Counts one more device on the display. Two devices on the same display give a count of 2: the
// first RemoveDisplayUser leaves 1 and returns false, the second erases the entry and returns
// true, and only then does the destructor terminate the display.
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

// glGetString returns null on an error, and a std::string must not be built from null, so that
// case gives an empty string.
std::string GetGlString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

} // namespace

// Takes the last part of the path as the name: "/dev/dri/card0" is looked up in
// "/sys/class/drm/card0/device/". A path ending in a slash leaves no name, and "." or ".." would
// lead away from the device's folder, so these give nothing.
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

// OpenGL and EGL codes can share one switch because their number ranges do not overlap.
// EGL_BAD_CONTEXT, which TakeError returns when the context is not current, is not counted as a
// device failure.
bool IsDeviceFailure(ErrorCode code)
{
    switch (code)
    {
    case GL_OUT_OF_MEMORY:
    case GL_CONTEXT_LOST:
    case GL_GUILTY_CONTEXT_RESET:
    case GL_INNOCENT_CONTEXT_RESET:
    case GL_UNKNOWN_CONTEXT_RESET:
    case EGL_BAD_ALLOC:
    case EGL_CONTEXT_LOST:
        return true;
    default:
        return false;
    }
}

bool DebugMessage::IsError() const
{
    return type == GL_DEBUG_TYPE_ERROR;
}

// When Initialise fails, the device is dropped here and its destructor releases whatever had been
// set up by then. The error is written on success too, as 0.
std::unique_ptr<Device> Device::Create(const DisplayPlatform& platform, const DeviceOptions& options, ErrorCode* error)
{
    std::unique_ptr<Device> device(new Device());
    const ErrorCode code = device->Initialise(platform, options);
    if (error)
        *error = code;
    if (code != Success)
        return nullptr;
    return device;
}

// Skips Initialise, so display and context stay null and the capabilities have to be filled in by
// hand. The null flag is what lets Lock and RunWhenCurrent run work although no context is ever
// current.
std::unique_ptr<Device> Device::CreateNull()
{
    std::unique_ptr<Device> device(new Device());
    device->null = true;
    device->renderer = "Null device";
    device->version = "4.5";
    Capabilities& c = device->capabilities;
    c.maxTextureSize = 16384;
    c.max3DTextureSize = 2048;
    c.maxCubeMapSize = 16384;
    c.maxArrayLayers = 2048;
    c.maxColorSamples = c.maxDepthSamples = c.maxIntegerSamples = 8;
    c.uniformBufferOffsetAlignment = 256;
    c.maxUniformBlockSize = 65536;
    c.timestampBits = 0;
    c.anisotropicFiltering = true;
    c.maxAnisotropy = 16.0f;
    return device;
}

// Goes from display to context to OpenGL state, and each step needs the one before. It returns at
// the first failure without cleaning up, which it leaves to the destructor.
ErrorCode Device::Initialise(const DisplayPlatform& platform, const DeviceOptions& options)
{
    ErrorCode error = Success;
    EGLDisplay eglDisplay = OpenDisplay(platform, error, nativeDisplay);
    if (eglDisplay == EGL_NO_DISPLAY)
        return error;
    EGLint major = 0, minor = 0;
    // The user is counted before display is set, because the destructor takes one user away
    // whenever display is set, even if eglInitialize fails next.
    AddDisplayUser(eglDisplay);
    display = eglDisplay;
    if (!eglInitialize(eglDisplay, &major, &minor))
        return ErrorCode(eglGetError());
    // eglCreateContext makes a context for the API bound on the calling thread, which is OpenGL ES
    // unless this call changes it.
    if (!eglBindAPI(EGL_OPENGL_API))
        return ErrorCode(eglGetError());

    // OnLocked makes the context current with no surface at all, which EGL permits only with this
    // extension.
    const char* extensions = eglQueryString(eglDisplay, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context"))
        return EGL_BAD_MATCH;

    // Without a config the context can later be made current with any window surface of the display.
    EGLConfig eglConfig = EGL_NO_CONFIG_KHR;
    // Without that extension a context is tied to one config, so one with 8 bits for each of red,
    // green, blue and alpha is chosen.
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

    // The list stays without its EGL_NONE terminator until the optional attributes have been added
    // and the variant with reset notification has been copied from it.
    std::vector<EGLint> contextAttributes = {EGL_CONTEXT_MAJOR_VERSION,       4,
                                             EGL_CONTEXT_MINOR_VERSION,       5,
                                             EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT};
    if (options.debug)
    {
        // EGL 1.5 names the debug context itself; before, EGL_KHR_create_context's flags do.
        if (major > 1 || (major == 1 && minor >= 5))
            contextAttributes.insert(contextAttributes.end(), {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
        else if (HasExtension(extensions, "EGL_KHR_create_context"))
            contextAttributes.insert(contextAttributes.end(),
                                     {EGL_CONTEXT_FLAGS_KHR, EGL_CONTEXT_OPENGL_DEBUG_BIT_KHR});
    }
    // A context that learns of a GPU reset (its calls then fail with GL_CONTEXT_LOST, a device failure), where EGL
    // can ask for one; a context without it is made when the driver refuses.
    std::vector<EGLint> resetAttributes;
    if (major > 1 || (major == 1 && minor >= 5))
        resetAttributes = {EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY, EGL_LOSE_CONTEXT_ON_RESET};
    else if (HasExtension(extensions, "EGL_EXT_create_context_robustness"))
        resetAttributes = {EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT, EGL_LOSE_CONTEXT_ON_RESET_EXT};
    // The context with reset notification is tried first. If the driver refuses it, the plain
    // attribute list below gets its turn, and only a failure of that one ends the setup.
    EGLContext eglContext = EGL_NO_CONTEXT;
    if (!resetAttributes.empty())
    {
        std::vector<EGLint> withReset = contextAttributes;
        withReset.insert(withReset.end(), resetAttributes.begin(), resetAttributes.end());
        withReset.push_back(EGL_NONE);
        eglContext = eglCreateContext(eglDisplay, eglConfig, EGL_NO_CONTEXT, withReset.data());
    }
    contextAttributes.push_back(EGL_NONE);
    if (eglContext == EGL_NO_CONTEXT)
        eglContext = eglCreateContext(eglDisplay, eglConfig, EGL_NO_CONTEXT, contextAttributes.data());
    if (eglContext == EGL_NO_CONTEXT)
        return ErrorCode(eglGetError());
    // Stored before the lock is taken below, since OnLocked makes current whatever this member
    // holds.
    context = eglContext;

    // Finds the DRM device file through the EGL device behind the display. Every step is optional:
    // where an extension or the name is missing, drmDeviceFile stays empty and GetPciIdentity
    // returns nothing.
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

    // Held to the end of the method, since everything from here on calls OpenGL. If the context
    // could not be made current, no EGL call has followed the failed eglMakeCurrent, so
    // eglGetError still gives its reason.
    ContextLock lock(*this);
    if (!lock.IsCurrent())
        return ErrorCode(eglGetError());
    renderer = GetGlString(GL_RENDERER);
    version = GetGlString(GL_VERSION);
    vendor = GetGlString(GL_VENDOR);
    // Epoxy gives the version as ten times the major number plus the minor one, so 4.5 is 45.
    if (epoxy_gl_version() < 45)
        return GL_INVALID_OPERATION;
    // These settings belong to the context and survive its release and its move to another thread,
    // so Lock need not repeat them.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_FRAMEBUFFER_SRGB);
    // With the default alignment of 4, a row of three RGB8 pixels would take 12 bytes; with 1 it
    // takes 9, so rows are tightly packed.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ReadCapabilities();
    if (options.debug)
    {
        // The driver may grant a context without the debug bit even though it was asked for, so
        // the flags of the actual context decide.
        GLint flags = 0;
        glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
        if (flags & GL_CONTEXT_FLAG_DEBUG_BIT)
        {
            glEnable(GL_DEBUG_OUTPUT);
            // Messages arrive inside the call that raised them, so a handler sees where they came from.
            glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
            // OpenGL keeps this pointer and hands it back to DebugCallback, so the device must
            // stay at its address; it can be neither copied nor moved.
            glDebugMessageCallback(&Device::DebugCallback, this);
            capabilities.debugOutput = true;
        }
    }
    // An error raised anywhere in the setup above makes the whole creation fail.
    return TakeError();
}

// Needs the context current, as it is when Initialise calls it.
void Device::ReadCapabilities()
{
    // The value starts at 0 and stays so if OpenGL rejects the query; a negative answer also
    // becomes 0, since the cast would turn it into a huge limit.
    auto get = [](GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value > 0 ? std::uint32_t(value) : 0u;
    };
    capabilities.maxTextureSize = get(GL_MAX_TEXTURE_SIZE);
    capabilities.max3DTextureSize = get(GL_MAX_3D_TEXTURE_SIZE);
    capabilities.maxCubeMapSize = get(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    capabilities.maxArrayLayers = get(GL_MAX_ARRAY_TEXTURE_LAYERS);
    capabilities.maxColorSamples = get(GL_MAX_COLOR_TEXTURE_SAMPLES);
    capabilities.maxDepthSamples = get(GL_MAX_DEPTH_TEXTURE_SAMPLES);
    capabilities.maxIntegerSamples = get(GL_MAX_INTEGER_SAMPLES);
    capabilities.uniformBufferOffsetAlignment = get(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT);
    capabilities.maxUniformBlockSize = get(GL_MAX_UNIFORM_BLOCK_SIZE);
    GLint bits = 0;
    glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &bits);
    capabilities.timestampBits = bits > 0 ? std::uint32_t(bits) : 0u;
    capabilities.anisotropicFiltering = epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
                                        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    // The limit may be queried only where the extension exists. Otherwise maxAnisotropy keeps its
    // default of 1, which means no anisotropy.
    if (capabilities.anisotropicFiltering)
    {
        GLfloat largest = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
        capabilities.maxAnisotropy = largest >= 1.0f ? largest : 1.0f;
    }
}

// Turns OpenGL's callback arguments into a DebugMessage for the handler. Messages that arrive
// while no handler is set, such as those raised during Initialise, are dropped.
void Device::DebugCallback(unsigned source, unsigned type, unsigned id, unsigned severity, int length, const char* text,
                           const void* user)
{
    const auto* device = static_cast<const Device*>(user);
    if (!device || !device->debugMessageHandler)
        return;
    DebugMessage message;
    message.source = source;
    message.type = type;
    message.id = id;
    message.severity = severity;
    // A negative length means the text ends at its null character.
    if (text)
        message.text = length >= 0 ? std::string(text, std::size_t(length)) : std::string(text);
    device->debugMessageHandler(message);
}

// Takes the lock because DebugCallback reads the handler on the thread that holds it; swapping it
// without the lock could pull the function away during a call.
void Device::SetDebugMessageHandler(DebugMessageHandler handler)
{
    ContextLock lock(*this);
    debugMessageHandler = std::move(handler);
}

// Runs the queued work, then destroys the context, then gives up the display, in that order, since
// each needs the next. Work still queued because the context could not be made current is dropped
// with the queue.
Device::~Device()
{
    if (null)
    {
        Lock(); // what waits for the lock runs now
        Unlock();
    }
    if (display)
    {
        if (context)
        {
            // What still waits for the lock runs now, while the context exists.
            Lock();
            Unlock();
            // EGL puts off destroying a context that is still current, so it is released first if
            // this thread has it after all.
            if (eglGetCurrentContext() == context)
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        // Terminating a display invalidates it for every device that shares it, so only the last
        // user may do it.
        if (RemoveDisplayUser(display))
            eglTerminate(display);
    }
}

// Searches within the name because Mesa adds details after it, as in "llvmpipe (LLVM ...)".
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

// The mutex is recursive, so a thread may lock again while it holds the lock; only the step from
// depth 0 to 1 makes the context current. Each Lock needs its own Unlock.
void Device::Lock()
{
    mutex.lock();
    if (lockDepth++ == 0)
        OnLocked();
}

// Also succeeds when this thread already holds the lock, which then only adds one to the depth.
bool Device::TryLock()
{
    if (!mutex.try_lock())
        return false;
    if (lockDepth++ == 0)
        OnLocked();
    return true;
}

// The owner is set before the queued work runs, so that work calling RunWhenCurrent is seen as
// holding the lock and runs directly.
void Device::OnLocked()
{
    owner.store(std::this_thread::get_id());
    // Stays false on a null device, which has no context; that is why the tests for runnable work
    // read "current || null".
    current = context && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
    // The atomic flag spares the usual lock, with nothing queued, from taking pendingMutex. If the
    // context is not current, the work stays queued for a later lock.
    if ((current || null) && hasPending.load())
        RunPendingWork();
}

void Device::Unlock()
{
    // All of this must happen before the mutex is released. A context can be current on one thread
    // only, so the next holder's eglMakeCurrent would fail if it were still bound here, and a late
    // reset of owner could wipe out the next holder's id.
    if (--lockDepth == 0)
    {
        if (context)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        current = false;
        owner.store(std::thread::id());
    }
    mutex.unlock();
}

// Takes the whole queue under pendingMutex but runs it after letting go, so other threads can
// queue more meanwhile and the work itself may call RunWhenCurrent without a deadlock.
void Device::RunPendingWork()
{
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> guard(pendingMutex);
        work.swap(pending);
        hasPending.store(false);
    }
    for (auto& item : work)
        item();
}

// Three cases: this thread holds the lock, it can take it now, or another thread has it. In the
// first two the work runs at once if the context is current or the device is null; otherwise it is
// queued. Works from different threads keep no fixed order, since a lock holder runs its own
// directly while others may still be waiting in the queue.
void Device::RunWhenCurrent(std::function<void()> work)
{
    if (!work)
        return;
    if (IsLockedByThisThread())
    {
        if (current || null)
        {
            work();
            return;
        }
    }
    else if (TryLock())
    {
        const bool ran = current || null;
        if (ran)
            work();
        // Unlocked before pendingMutex is taken below, so a thread that queues after this attempt
        // holds no device lock of its own taking.
        Unlock();
        if (ran)
            return;
    }
    std::lock_guard<std::mutex> guard(pendingMutex);
    pending.push_back(std::move(work));
    // Set under pendingMutex, as RunPendingWork clears it, so the flag cannot disagree with the
    // queue once the mutex is free.
    hasPending.store(true);
}

// Needs pendingMutex only, so it does not wait for whoever holds the device's lock.
std::size_t Device::GetPendingWorkCount()
{
    std::lock_guard<std::mutex> guard(pendingMutex);
    return pending.size();
}

// The names move into the work itself, since it may run long after this call returns. Dropping
// zeros first means a list without real names neither takes the lock nor calls OpenGL.
void Device::DeleteTextures(std::vector<std::uint32_t> names)
{
    std::erase(names, 0u);
    if (!names.empty())
        RunWhenCurrent([names = std::move(names)] { glDeleteTextures(GLsizei(names.size()), names.data()); });
}

// The name is captured by value, so the object that owned it may be gone by the time the work
// runs. The single-name deletions below follow the same pattern.
void Device::DeleteBuffer(std::uint32_t name)
{
    if (name != 0)
        RunWhenCurrent([name] { glDeleteBuffers(1, &name); });
}

void Device::DeleteFramebuffer(std::uint32_t name)
{
    if (name != 0)
        RunWhenCurrent([name] { glDeleteFramebuffers(1, &name); });
}

void Device::DeleteSampler(std::uint32_t name)
{
    if (name != 0)
        RunWhenCurrent([name] { glDeleteSamplers(1, &name); });
}

void Device::DeleteShader(std::uint32_t name)
{
    if (name != 0)
        RunWhenCurrent([name] { glDeleteShader(name); });
}

void Device::DeleteProgram(std::uint32_t name)
{
    if (name != 0)
        RunWhenCurrent([name] { glDeleteProgram(name); });
}

void Device::DeleteVertexArray(std::uint32_t name)
{
    if (name != 0)
        RunWhenCurrent([name] { glDeleteVertexArrays(1, &name); });
}

void Device::DeleteQueries(std::vector<std::uint32_t> names)
{
    std::erase(names, 0u);
    if (!names.empty())
        RunWhenCurrent([names = std::move(names)] { glDeleteQueries(GLsizei(names.size()), names.data()); });
}

// Reads the atomic owner without the mutex. Only the calling thread can store or clear its own id
// there, so the answer cannot change under it.
bool Device::IsLockedByThisThread() const
{
    return owner.load() == std::this_thread::get_id();
}

// OpenGL reports 0 when there was no reset, the same value as Success, so its status can be
// returned as it is.
ErrorCode Device::GetResetStatus()
{
    if (null)
        return Success;
    if (!current)
        return EGL_BAD_CONTEXT;
    return ErrorCode(glGetGraphicsResetStatus());
}

// OpenGL can hold several errors at once, so the loop reads until none is left. With 0x0500 and
// then 0x0502 waiting, it returns 0x0500 and drops the other. Calling it before an operation
// clears older errors; calling it after gives that operation's own.
ErrorCode Device::TakeError()
{
    if (null)
        return Success;
    if (!current)
        return EGL_BAD_CONTEXT;
    ErrorCode first = Success;
    for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError())
        if (first == Success)
            first = ErrorCode(code);
    return first;
}

} // namespace Platform::Gpu

#if defined(__SANITIZE_ADDRESS__)
// Mesa's shader compiler (LLVM) keeps thread-local data in blocks the loader allocates on the heap. The sanitizer
// runtime guesses where such a block starts from its address alone: when the block happens to start 16 bytes into
// a page, it takes the heap's own chunk header for the loader's and records a block at a wild address, and the leak
// check at exit then crashes while it scans that range. The blocks stay reachable through the loader's own tables
// without the guess, so the leak check loses nothing when it is off.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif
