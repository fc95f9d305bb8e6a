#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Platform::Gpu
{

// Result of a GPU call: 0 on success, else the failing code: an EGL error (0x3000 range), an OpenGL error (0x0500
// range) or an incomplete framebuffer status (0x8CD0 range). Callers hand failures to whoever reports them.
using ErrorCode = std::uint32_t;
inline constexpr ErrorCode Success = 0;

// True for the codes that say the device itself failed (out of memory, a lost context) rather than a call being
// refused: those go to whoever reports device failures.
bool IsDeviceFailure(ErrorCode code);

// PCI identifiers of the graphics adapter behind a DRM device, as sysfs gives them.
struct PciIdentity
{
    std::uint16_t vendor = 0;
    std::uint16_t device = 0;
    std::uint16_t subsystemVendor = 0;
    std::uint16_t subsystemDevice = 0;
    bool operator==(const PciIdentity&) const = default;
};

// Reads the PCI identifiers of the DRM device file (e.g. "/dev/dri/card0" or "/dev/dri/renderD128") from
// <sysfsRoot>/class/drm/<name>/device/. Nothing when the device is not a PCI device or a value is missing or
// malformed; the subsystem identifiers are 0 when only they are missing.
std::optional<PciIdentity> ReadPciIdentity(const std::string& drmDeviceFile, const std::string& sysfsRoot = "/sys");

// The EGL platform a device's display runs on. Whoever starts the window system and the GPU says which: the device
// never asks the window layer.
struct DisplayPlatform
{
    enum class Kind
    {
        Surfaceless, // no window system: Mesa's surfaceless platform, or failing that the first EGL device
        X11          // EGL's X11 platform on an open X connection
    };
    Kind kind = Kind::Surfaceless;
    void* nativeDisplay = nullptr; // the X connection (a Display*) for Kind::X11

    static DisplayPlatform Surfaceless() { return {}; }
    // A null connection stands for no window system.
    static DisplayPlatform X11(void* connection)
    {
        return connection ? DisplayPlatform{Kind::X11, connection} : DisplayPlatform{};
    }
};

struct DeviceOptions
{
    // A debug context: OpenGL reports every error it raises, and more, through the debug message handler.
    bool debug = false;
};

// One message of OpenGL's debug output (KHR_debug): source, type, id and severity as OpenGL numbers them.
struct DebugMessage
{
    std::uint32_t source = 0;
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t severity = 0;
    std::string text;
    bool IsError() const; // an error OpenGL raised (GL_DEBUG_TYPE_ERROR)
};
using DebugMessageHandler = std::function<void(const DebugMessage&)>;

// What the context can do, read once when the device is made.
struct Capabilities
{
    std::uint32_t maxTextureSize = 0;    // width and height of 2D textures and arrays
    std::uint32_t max3DTextureSize = 0;  // each size of a 3D texture
    std::uint32_t maxCubeMapSize = 0;    // a cube face's size
    std::uint32_t maxArrayLayers = 0;    // layers of an array (a cube array's faces count one each)
    std::uint32_t maxColorSamples = 0;   // samples of a multisampled colour texture
    std::uint32_t maxDepthSamples = 0;   // ... of a depth texture
    std::uint32_t maxIntegerSamples = 0; // ... of an integer texture
    std::uint32_t uniformBufferOffsetAlignment = 0;
    std::uint32_t maxUniformBlockSize = 0;
    std::uint32_t timestampBits = 0;   // bits of a timestamp query's counter; 0: no timestamps
    bool anisotropicFiltering = false; // GL_ARB/EXT_texture_filter_anisotropic
    float maxAnisotropy = 1.0f;
    bool debugOutput = false; // a debug context whose messages reach the handler
};

// One EGL display with one OpenGL 4.5 core context, on the platform its creator names. On the X11 platform swap
// chains can present into the connection's windows, and the connection must outlive the device; when EGL cannot
// open a display on it, the device falls back to the surfaceless platform (and presents offscreen).
//
// Every context is set up once: clip control upper-left with depth 0..1 (row 0 of every target is the top, as
// the drawing code expects), sRGB conversion for sRGB targets, pack and unpack alignment 1.
//
// The context is current on one thread at a time: Lock makes it current on the calling thread and Unlock releases
// it at the last unlock, so the thread that holds the render lock is the one that may call OpenGL. Locks nest.
//
// Objects are deleted without waiting for the lock (RunWhenCurrent): a thread that releases GPU objects while it
// holds another lock, which the lock's holder may be waiting for, must not wait for the lock in turn.
class Device
{
public:
    // Null when no display or context can be made, or the context is older than 4.5; *error then receives the
    // failing code.
    static std::unique_ptr<Device> Create(const DisplayPlatform& platform, const DeviceOptions& options = {},
                                          ErrorCode* error = nullptr);
    // A device without a display or context, as a null driver is: everything can be made on it and nothing is
    // drawn. Its objects are records without OpenGL names (buffers, textures, samplers, shaders, swap chains);
    // writes, uploads and presents do nothing and succeed, reads give zeros. It draws through a device context that
    // makes no OpenGL calls (the no-op or recording one), so the renderer runs on it without OpenGL: to observe
    // which device calls a frame makes, and to measure what the frame costs on the CPU. Its capabilities are those
    // of a typical OpenGL 4.5 device; it keeps no timestamps.
    static std::unique_ptr<Device> CreateNull();
    ~Device();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::string& GetRenderer() const { return renderer; } // GL_RENDERER
    const std::string& GetVersion() const { return version; }   // GL_VERSION
    const std::string& GetVendor() const { return vendor; }     // GL_VENDOR

    // True for Mesa's CPU rasterisers (llvmpipe, softpipe): they have no PCI device behind them.
    bool IsSoftwareRasterizer() const;
    // True for a device made by CreateNull: it has no context, and no OpenGL call may be made for it.
    bool IsNull() const { return null; }

    // The DRM device file behind the display when the driver names one (empty otherwise), and its PCI identifiers.
    const std::string& GetDrmDeviceFile() const { return drmDeviceFile; }
    std::optional<PciIdentity> GetPciIdentity() const;

    const Capabilities& GetCapabilities() const { return capabilities; }

    // Receives the context's debug messages on the thread whose call raised them, while that thread holds the lock
    // (a debug context only; null removes it).
    void SetDebugMessageHandler(DebugMessageHandler handler);

    void Lock();
    void Unlock();
    // Takes the lock only when that needs no wait; true when it was taken (Unlock then as for Lock).
    bool TryLock();
    // True when the calling thread holds the lock (the context is current here).
    bool IsLockedByThisThread() const;
    // True while locked when the context could be made current; OpenGL may be called only then.
    bool IsCurrent() const { return current; }

    // The first OpenGL error raised since the last call (0 when none); the queue is emptied. Needs the lock. A null
    // device has no errors.
    ErrorCode TakeError();
    // Whether the context was reset (a GPU hang or a driver restart): the reset status, 0 while there was none.
    // Needs the lock. A null device is never reset.
    ErrorCode GetResetStatus();

    // Runs work with the context current on the calling thread, never waiting for the lock: at once when this
    // thread holds it or can take it without a wait, else on the thread that next takes the lock, before that
    // thread's own work. Work that cannot run before the device goes (no context) is dropped. A null device runs
    // the work as soon as the lock is there (its work makes no OpenGL calls).
    void RunWhenCurrent(std::function<void()> work);
    // Deletes OpenGL objects of the kinds the layer makes, by RunWhenCurrent. 0 names are skipped.
    void DeleteTextures(std::vector<std::uint32_t> names);
    void DeleteBuffer(std::uint32_t name);
    void DeleteFramebuffer(std::uint32_t name);
    void DeleteSampler(std::uint32_t name);
    void DeleteQueries(std::vector<std::uint32_t> names);
    void DeleteShader(std::uint32_t name);
    void DeleteProgram(std::uint32_t name);
    void DeleteVertexArray(std::uint32_t name);
    // The number of works waiting for the next lock holder.
    std::size_t GetPendingWorkCount();

    // EGL handles for window surfaces (EGLDisplay, EGLConfig, EGLContext).
    void* GetDisplayHandle() const { return display; }
    void* GetConfigHandle() const { return config; }
    void* GetContextHandle() const { return context; }
    // The X connection (a Display*) the EGL display was opened on; null for a display without a window system.
    void* GetNativeDisplay() const { return nativeDisplay; }

private:
    Device() = default;
    ErrorCode Initialise(const DisplayPlatform& platform, const DeviceOptions& options);
    void ReadCapabilities();
    void OnLocked(); // the lock was taken at depth 0
    void RunPendingWork();
    static void DebugCallback(unsigned source, unsigned type, unsigned id, unsigned severity, int length,
                              const char* text, const void* user);

    void* display = nullptr;
    void* config = nullptr;
    void* context = nullptr;
    void* nativeDisplay = nullptr;
    bool null = false;
    std::string renderer;
    std::string version;
    std::string vendor;
    std::string drmDeviceFile;
    Capabilities capabilities;
    DebugMessageHandler debugMessageHandler; // called only by the lock's holder

    std::recursive_mutex mutex;
    int lockDepth = 0;    // guarded by mutex
    bool current = false; // guarded by mutex
    std::atomic<std::thread::id> owner{};

    // Work for the next lock holder. Its mutex is only ever taken last and held briefly.
    std::mutex pendingMutex;
    std::vector<std::function<void()>> pending;
    std::atomic<bool> hasPending{false};
};

// Holds the device's lock (its context current on this thread) for a scope.
class ContextLock
{
public:
    explicit ContextLock(Device& device) : device(device) { device.Lock(); }
    ~ContextLock() { device.Unlock(); }
    bool IsCurrent() const { return device.IsCurrent(); }
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;

private:
    Device& device;
};

} // namespace Platform::Gpu
