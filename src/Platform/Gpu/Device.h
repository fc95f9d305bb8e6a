#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Platform::Gpu
{

// Result of a GPU call: 0 on success, else the failing code: an EGL error (0x3000 range), an OpenGL error (0x0500
// range) or an incomplete framebuffer status (0x8CD0 range). Callers hand failures to whoever reports them.
using ErrorCode = std::uint32_t;
inline constexpr ErrorCode Success = 0;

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

// One EGL display with one OpenGL 4.5 core context, on the platform its creator names. On the X11 platform swap
// chains can present into the connection's windows, and the connection must outlive the device; when EGL cannot
// open a display on it, the device falls back to the surfaceless platform (and presents offscreen).
//
// Every context is set up once: clip control upper-left with depth 0..1 (row 0 of every target is the top, as
// the drawing code expects), sRGB conversion for sRGB targets, pack and unpack alignment 1.
//
// The context is current on one thread at a time: Lock makes it current on the calling thread and Unlock releases
// it at the last unlock, so the thread that holds the render lock is the one that may call OpenGL. Locks nest.
class Device
{
public:
    // Null when no display or context can be made; *error then receives the failing code.
    static std::unique_ptr<Device> Create(const DisplayPlatform& platform, ErrorCode* error = nullptr);
    ~Device();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::string& GetRenderer() const { return renderer; } // GL_RENDERER
    const std::string& GetVersion() const { return version; }   // GL_VERSION
    const std::string& GetVendor() const { return vendor; }     // GL_VENDOR

    // True for Mesa's CPU rasterisers (llvmpipe, softpipe): they have no PCI device behind them.
    bool IsSoftwareRasterizer() const;

    // The DRM device file behind the display when the driver names one (empty otherwise), and its PCI identifiers.
    const std::string& GetDrmDeviceFile() const { return drmDeviceFile; }
    std::optional<PciIdentity> GetPciIdentity() const;

    void Lock();
    void Unlock();
    // True when the calling thread holds the lock (the context is current here).
    bool IsLockedByThisThread() const;
    // True while locked when the context could be made current; OpenGL may be called only then.
    bool IsCurrent() const { return current; }

    // The first OpenGL error raised since the last call (0 when none); the queue is emptied. Needs the lock.
    ErrorCode TakeError();

    // EGL handles for window surfaces (EGLDisplay, EGLConfig, EGLContext).
    void* GetDisplayHandle() const { return display; }
    void* GetConfigHandle() const { return config; }
    void* GetContextHandle() const { return context; }
    // The X connection (a Display*) the EGL display was opened on; null for a display without a window system.
    void* GetNativeDisplay() const { return nativeDisplay; }

private:
    Device() = default;
    ErrorCode Initialise(const DisplayPlatform& platform);

    void* display = nullptr;
    void* config = nullptr;
    void* context = nullptr;
    void* nativeDisplay = nullptr;
    std::string renderer;
    std::string version;
    std::string vendor;
    std::string drmDeviceFile;

    std::recursive_mutex mutex;
    int lockDepth = 0;    // guarded by mutex
    bool current = false; // guarded by mutex
    std::atomic<std::thread::id> owner{};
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
