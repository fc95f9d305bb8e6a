#pragma once
// Video capture devices (V4L2) and their comings and goings.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Media
{

// One capture device. The link names it across restarts and replugging (a /dev/v4l/by-id or /dev/v4l/by-path
// link when the system has one, else the node itself); the node is what opens it.
struct CaptureDevice
{
    std::string link;
    std::string node;                 // e.g. /dev/video0
    std::string name;                 // the driver's card name
    std::string inputFormat = "v4l2"; // the FFmpeg input that reads it
};

// The present devices that capture video, in node order. Metadata-only nodes of the same camera are left out.
std::vector<CaptureDevice> ListCaptureDevices();

// The stable link of a device node: the first entry (by name) of linkRoot/by-id, then of linkRoot/by-path, that
// resolves to the node; the node itself when none does.
std::string StableDeviceLink(const std::string& node, const std::string& linkRoot = "/dev/v4l");

// Watches the system's device events for video devices being added or removed (a udev monitor of the
// "video4linux" subsystem) and calls the handler on a thread of the monitor for each one.
class DeviceMonitor
{
public:
    enum class Change
    {
        Added,
        Removed,
        Other,
    };
    using Handler = std::function<void(Change change, const std::string& node)>;

    // Null when udev cannot be reached.
    static std::unique_ptr<DeviceMonitor> Start(Handler handler);
    // Stops watching; the handler is not called any more once this returns.
    ~DeviceMonitor();

    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

private:
    struct State;
    explicit DeviceMonitor(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

} // namespace Platform::Media
