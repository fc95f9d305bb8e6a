#pragma once
// Process-wide state of video input: the list of device sessions, the hidden window told about video devices
// coming and going, and where the list of present capture devices comes from.

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Platform/Media/CaptureDevices.h"
#include "Platform/Windowing/Message.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace Core::Imaging::Video
{

class WMFVideoCaptureSession;

class WMFVideoFramework
{
public:
    // The device-change message of the notification window: wParam the event, lParam the kind of device.
    static constexpr std::uint32_t DeviceChangeMessage = 0x0219;
    static constexpr std::uintptr_t DeviceArrival = 0x8000;
    static constexpr std::uintptr_t DeviceRemoveComplete = 0x8004;
    static constexpr std::intptr_t DeviceTypeVolume = 2;
    static constexpr std::intptr_t DeviceTypeInterface = 5;

    // Makes the notification window on the calling thread (which must run a message loop) and starts watching
    // video devices for it. False when either fails (nothing is left running then).
    static bool Startup();
    // Stops watching and destroys the window; on the thread that called Startup.
    static void Shutdown();

    // The hidden window, NoWindow while not started.
    static std::atomic<Platform::Windowing::WindowHandle> NotificationWindow;

    // The procedure of the notification window: a device change of a device interface makes every listed
    // session without a reader look for its device again. Other messages give 0.
    static std::intptr_t NotificationWindowProcedure(const Platform::Windowing::Message& message);

    // Every listed session without a reader calls Open.
    static void ReopenSessions();

    // The device sessions (not owned; sessions add and remove themselves) and the lock that guards the list and
    // each session's reader.
    static Core::Types::Collections::PtrArrayList<WMFVideoCaptureSession>& GetDeviceSessions();
    static Core::Concurrency::CriticalSection& GetLock();

    // The present capture devices; by default the system's list. Replacing the source lets a file stand in for a
    // camera; an empty function restores the system's list.
    using DeviceListSource = std::function<std::vector<Platform::Media::CaptureDevice>()>;
    static void SetDeviceListSource(DeviceListSource source);
    static std::vector<Platform::Media::CaptureDevice> ListDevices();
};

} // namespace Core::Imaging::Video
