/*
 * Lists the V4L2 nodes that capture video and watches udev for nodes coming and going. Listing
 * collects the node paths from udev, sorts them, asks each driver whether it captures, and looks
 * up a lasting link for those that do. Watching runs apart from that: one thread sleeps in poll on
 * the udev socket and on an eventfd, and calls the handler for each device event. The eventfd is
 * how the destructor ends that thread before it releases what the thread uses.
 */
#include "Platform/Media/CaptureDevices.h"

#include <libudev.h>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace Platform::Media
{

namespace
{

// True when the node captures video frames; fills the card name.
bool CapturesVideo(const std::string& node, std::string& name)
{
    const int descriptor = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    v4l2_capability capability{};
    int result;
    do
        result = ::ioctl(descriptor, VIDIOC_QUERYCAP, &capability);
    while (result < 0 && errno == EINTR);
    ::close(descriptor);
    if (result != 0)
        return false;
    // The capabilities field covers the whole physical device, device_caps just this node. A
    // camera's metadata node can show video capture in the first, so the second decides when the
    // driver fills it.
    const unsigned caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)))
        return false;
    const auto* card = reinterpret_cast<const char*>(capability.card);
    name.assign(card, strnlen(card, sizeof capability.card));
    return true;
}

// The target must already be canonical, as it is compared with resolved paths. A missing folder
// gives an empty string.
std::string FirstLinkTo(const std::filesystem::path& folder, const std::filesystem::path& target)
{
    std::error_code error;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    // Directory order is unspecified; sorting keeps the choice the same when several links lead to
    // one node.
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries)
    {
        // A dangling link sets the error and is passed over; the next call that succeeds clears
        // it.
        const auto resolved = std::filesystem::canonical(entry, error);
        if (!error && resolved == target)
            return entry.string();
    }
    return {};
}

} // namespace

std::string StableDeviceLink(const std::string& node, const std::string& linkRoot)
{
    std::error_code error;
    const auto target = std::filesystem::canonical(node, error);
    if (error)
        return node;
    // An id link follows the device from port to port, a path link names the port, so ids go
    // first.
    for (const char* kind : {"by-id", "by-path"})
    {
        std::string link = FirstLinkTo(std::filesystem::path(linkRoot) / kind, target);
        if (!link.empty())
            return link;
    }
    return node;
}

std::vector<CaptureDevice> ListCaptureDevices()
{
    std::vector<CaptureDevice> devices;
    std::vector<std::string> nodes;
    if (udev* context = udev_new())
    {
        if (udev_enumerate* enumerate = udev_enumerate_new(context))
        {
            udev_enumerate_add_match_subsystem(enumerate, "video4linux");
            udev_enumerate_scan_devices(enumerate);
            udev_list_entry* entry;
            udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
            {
                udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
                if (!device)
                    continue;
                // The string belongs to the udev device, so it is copied before the unref.
                if (const char* node = udev_device_get_devnode(device))
                    nodes.emplace_back(node);
                udev_device_unref(device);
            }
            udev_enumerate_unref(enumerate);
        }
        udev_unref(context);
    }
    // Numeric order of the nodes: /dev/video2 before /dev/video10.
    std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
        // "/dev/video2" has 11 characters and "/dev/video10" 12, so the shorter goes first;
        // comparing text alone would put 10 before 2.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string& node : nodes)
    {
        CaptureDevice device;
        if (!CapturesVideo(node, device.name))
            continue;
        device.node = node;
        device.link = StableDeviceLink(node);
        devices.push_back(std::move(device));
    }
    return devices;
}

struct DeviceMonitor::State
{
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    int stopEvent = -1;
    Handler handler;
    std::thread thread;

    // Also cleans up a state that Start gave up on halfway. The thread ends first because it uses
    // the descriptors and the monitor. It must not run on that thread, which cannot join itself.
    ~State()
    {
        if (thread.joinable())
        {
            const std::uint64_t one = 1;
            // Run never reads the eventfd, so it stays readable and the stop is seen even if the
            // thread has yet to reach poll.
            [[maybe_unused]] ssize_t written = ::write(stopEvent, &one, sizeof one);
            thread.join();
        }
        if (stopEvent >= 0)
            ::close(stopEvent);
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }

    void Run()
    {
        pollfd descriptors[2] = {{udev_monitor_get_fd(monitor), POLLIN, 0}, {stopEvent, POLLIN, 0}};
        for (;;)
        {
            if (::poll(descriptors, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Looked at before the device event, so an event still waiting is not handed out after
            // a stop.
            if (descriptors[1].revents)
                return;
            if (!(descriptors[0].revents & POLLIN))
                continue;
            udev_device* device = udev_monitor_receive_device(monitor);
            if (!device)
                continue;
            const char* action = udev_device_get_action(device);
            const char* node = udev_device_get_devnode(device);
            Change change = Change::Other;
            if (action && std::string_view(action) == "add")
                change = Change::Added;
            else if (action && std::string_view(action) == "remove")
                change = Change::Removed;
            const std::string path = node ? node : "";
            udev_device_unref(device);
            handler(change, path);
        }
    }
};

DeviceMonitor::DeviceMonitor(std::unique_ptr<State> state) : state(std::move(state)) {}

DeviceMonitor::~DeviceMonitor() = default;

std::unique_ptr<DeviceMonitor> DeviceMonitor::Start(Handler handler)
{
    auto state = std::make_unique<State>();
    state->handler = std::move(handler);
    state->context = udev_new();
    if (!state->context)
        return nullptr;
    // "udev" events come after the daemon has applied its rules, when the node's links exist.
    state->monitor = udev_monitor_new_from_netlink(state->context, "udev");
    if (!state->monitor)
        return nullptr;
    if (udev_monitor_filter_add_match_subsystem_devtype(state->monitor, "video4linux", nullptr) < 0 ||
        udev_monitor_enable_receiving(state->monitor) < 0)
        return nullptr;
    state->stopEvent = ::eventfd(0, EFD_CLOEXEC);
    if (state->stopEvent < 0)
        return nullptr;
    try
    {
        // The state keeps its heap address when its unique_ptr moves into the monitor, so the raw
        // pointer stays valid.
        state->thread = std::thread([raw = state.get()] { raw->Run(); });
    }
    catch (...)
    {
        return nullptr;
    }
    return std::unique_ptr<DeviceMonitor>(new DeviceMonitor(std::move(state)));
}

} // namespace Platform::Media
