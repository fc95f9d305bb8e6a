/*
 * Keeps one capture device readable while it comes and goes. Create lists the session and tries to
 * open the device; Open matches the link and hands the device to OpenDevice, which stores a reader
 * only once it is configured. A failed Update drops the reader, and a later Open makes a new one.
 * The target image and the start flag live here, so a new reader takes them over. These steps
 * share the framework lock and nest, so one thread must be able to enter it repeatedly.
 */
#include "Core/Imaging/Video/WMFVideoCaptureSession.h"

#include "Core/Imaging/Video/WMFSourceReader.h"
#include "Core/Imaging/Video/WMFVideoFramework.h"
#include "Platform/Media/CaptureDevices.h"

#include <new>

namespace Core::Imaging::Video
{

using Core::Concurrency::ScopedCriticalSection;

WMFVideoCaptureSession::WMFVideoCaptureSession(const Core::Types::String& symbolicLink) : symbolicLink(symbolicLink) {}

WMFVideoCaptureSession::~WMFVideoCaptureSession()
{
    // Held across both steps, so ReopenSessions cannot reach this session through the list while
    // its reader is being released.
    ScopedCriticalSection guard(WMFVideoFramework::GetLock());
    ReleaseReader();
    WMFVideoFramework::GetDeviceSessions().Remove(this);
}

WMFVideoCaptureSession* WMFVideoCaptureSession::Create(const Core::Types::String& symbolicLink, Image* target)
{
    auto* session = new (std::nothrow) WMFVideoCaptureSession(symbolicLink);
    if (!session)
        return nullptr;
    ScopedCriticalSection guard(WMFVideoFramework::GetLock());
    if (!WMFVideoFramework::GetDeviceSessions().Add(session))
    {
        delete session;
        return nullptr;
    }
    // The start flag is still false here, so OpenDevice leaves the reader idle until it has the
    // target image. With the device absent, the flag set below makes a later OpenDevice start it.
    session->Open();
    session->SetTargetImage(target);
    session->start = true;
    if (session->reader)
        session->reader->Start();
    return session;
}

void WMFVideoCaptureSession::Open()
{
    ScopedCriticalSection guard(WMFVideoFramework::GetLock());
    if (reader)
        return;
    const std::string link = symbolicLink.ToUtf8String();
    for (const Platform::Media::CaptureDevice& device : WMFVideoFramework::ListDevices())
        if (device.link == link)
        {
            OpenDevice(device);
            return;
        }
}

bool WMFVideoCaptureSession::OpenDevice(const Platform::Media::CaptureDevice& device)
{
    ScopedCriticalSection guard(WMFVideoFramework::GetLock());
    if (reader)
        return false;
    WMFSourceReader* opened = nullptr;
    if (WMFSourceReader::Create(&opened) != Results::Ok)
        return false;
    if (opened->OpenDevice(device.node, device.inputFormat) != Results::Ok || opened->Configure() != Results::Ok)
    {
        opened->Close();
        opened->Release();
        return false;
    }
    reader = opened;
    reader->SetTargetImage(targetImage);
    if (start)
        reader->Start();
    return true;
}

// Takes no lock itself: the destructor and Update call it with the framework lock held.
void WMFVideoCaptureSession::ReleaseReader()
{
    if (!reader)
        return;
    reader->Pause();
    reader->Close();
    reader->Release();
    reader = nullptr;
}

bool WMFVideoCaptureSession::Update(bool* updated)
{
    ScopedCriticalSection guard(WMFVideoFramework::GetLock());
    if (!reader)
        return false;
    if (reader->Update(updated))
        return true;
    ReleaseReader();
    return false;
}

void WMFVideoCaptureSession::SetTargetImage(Image* image)
{
    ScopedCriticalSection guard(WMFVideoFramework::GetLock());
    targetImage = image;
    if (reader)
        reader->SetTargetImage(image);
}

bool WMFVideoCaptureSession::HasReader()
{
    ScopedCriticalSection guard(WMFVideoFramework::GetLock());
    return reader != nullptr;
}

} // namespace Core::Imaging::Video
