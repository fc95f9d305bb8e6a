/*
 * Turns device changes into attempts to reopen capture sessions. The monitor's callback only posts
 * a message to a hidden window; the window procedure then walks the session list, so the reopening
 * runs in the message loop of the thread that called Startup. The list and the sessions' readers
 * are guarded by one lock, the replaceable device list by a separate mutex.
 */
#include "Core/Imaging/Video/WMFVideoFramework.h"

#include "Core/Imaging/Video/WMFVideoCaptureSession.h"
#include "Platform/Windowing/MessageWindow.h"

#include <memory>
#include <mutex>

namespace Core::Imaging::Video
{

using Core::Concurrency::ScopedCriticalSection;

// Doubles as the started flag: Startup stores the handle only after the window and the monitor
// both exist, and Shutdown swaps it back to NoWindow.
std::atomic<Platform::Windowing::WindowHandle> WMFVideoFramework::NotificationWindow{Platform::Windowing::NoWindow};

namespace
{

struct FrameworkState
{
    Core::Concurrency::CriticalSection lock;
    Core::Types::Collections::PtrArrayList<WMFVideoCaptureSession> sessions;
    std::mutex sourceMutex;
    WMFVideoFramework::DeviceListSource deviceListSource;
    std::unique_ptr<Platform::Media::DeviceMonitor> monitor;
};

FrameworkState& State()
{
    // Never destroyed: sessions may outlive static destruction order.
    static auto* state = new FrameworkState;
    return *state;
}

} // namespace

Core::Types::Collections::PtrArrayList<WMFVideoCaptureSession>& WMFVideoFramework::GetDeviceSessions()
{
    return State().sessions;
}

Core::Concurrency::CriticalSection& WMFVideoFramework::GetLock()
{
    return State().lock;
}

void WMFVideoFramework::SetDeviceListSource(DeviceListSource source)
{
    std::lock_guard guard(State().sourceMutex);
    State().deviceListSource = std::move(source);
}

std::vector<Platform::Media::CaptureDevice> WMFVideoFramework::ListDevices()
{
    // The function is copied under the mutex and called after its release, so a slow source does
    // not block SetDeviceListSource, and a source may itself replace the source without deadlock.
    DeviceListSource source;
    {
        std::lock_guard guard(State().sourceMutex);
        source = State().deviceListSource;
    }
    return source ? source() : Platform::Media::ListCaptureDevices();
}

void WMFVideoFramework::ReopenSessions()
{
    // The lock stays held for the whole walk: sessions take it to join or leave the list, so the
    // indexes stay valid and no other thread can finish destroying a session in use here.
    ScopedCriticalSection guard(GetLock());
    auto& sessions = GetDeviceSessions();
    for (std::uint32_t index = 0; index < sessions.Count(); ++index)
        if (WMFVideoCaptureSession* session = sessions[index]; session && !session->HasReader())
            session->Open();
}

std::intptr_t WMFVideoFramework::NotificationWindowProcedure(const Platform::Windowing::Message& message)
{
    // Whether a device arrived or left does not matter: sessions without a reader look for their device.
    if (message.message == DeviceChangeMessage && message.lParam == DeviceTypeInterface)
        ReopenSessions();
    return 0;
}

bool WMFVideoFramework::Startup()
{
    if (NotificationWindow.load() != Platform::Windowing::NoWindow)
        return true;
    const Platform::Windowing::WindowHandle window =
        Platform::Windowing::CreateMessageWindow(&WMFVideoFramework::NotificationWindowProcedure);
    if (window == Platform::Windowing::NoWindow)
        return false;
    auto monitor = Platform::Media::DeviceMonitor::Start(
        [window](Platform::Media::DeviceMonitor::Change change, const std::string&) {
            const std::uintptr_t event =
                change == Platform::Media::DeviceMonitor::Change::Removed ? DeviceRemoveComplete : DeviceArrival;
            Platform::Windowing::PostMessage(window, DeviceChangeMessage, event, DeviceTypeInterface);
        });
    if (!monitor)
    {
        Platform::Windowing::DestroyWindow(window);
        return false;
    }
    State().monitor = std::move(monitor);
    NotificationWindow.store(window);
    return true;
}

void WMFVideoFramework::Shutdown()
{
    // The monitor goes first, since its callback posts to the window destroyed below. A second
    // call finds no monitor and NoWindow, and does nothing.
    State().monitor.reset();
    const Platform::Windowing::WindowHandle window = NotificationWindow.exchange(Platform::Windowing::NoWindow);
    if (window != Platform::Windowing::NoWindow)
        Platform::Windowing::DestroyWindow(window);
}

} // namespace Core::Imaging::Video
