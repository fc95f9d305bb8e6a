#include "Core/Imaging/Video/WMFVideoCaptureSession.h"

#include "Core/Imaging/Image.h"
#include "Core/Imaging/Video/WMFVideoFramework.h"
#include "Core/Types/Ref.h"
#include "Platform/Windowing/MessageWindow.h"

#include "Support/TemporaryFolder.h"
#include "Support/VideoClip.h"

extern "C"
{
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using namespace Core::Imaging::Video;

namespace
{

const char* const CameraLink = "/dev/v4l/by-id/usb-Showdeck_Test_Camera-video-index0";

// Stands a video file in for a camera: the device list is the test's, and the "camera" is a short YUY2 clip that
// a device reader reads like a device (timed by arrival, gone when it runs out).
struct SessionFixture : ::testing::Test
{
    TestSupport::TemporaryFolder folder;
    std::string clip;
    std::mutex mutex;
    std::vector<Platform::Media::CaptureDevice> present;

    void SetUp() override
    {
        TestSupport::ClipSpec recipe;
        recipe.path = folder / "camera.nut";
        recipe.pixelFormat = AV_PIX_FMT_YUYV422;
        recipe.width = 4;
        recipe.height = 2;
        recipe.frames = 3;
        // Left half red (Y 81, U 90, V 240), right half white.
        ASSERT_TRUE(TestSupport::WriteClip(recipe, [](int, AVFrame* frame) {
            for (int y = 0; y < 2; ++y)
            {
                std::uint8_t* row = frame->data[0] + std::ptrdiff_t(frame->linesize[0]) * y;
                const std::uint8_t bytes[8] = {81, 90, 81, 240, 235, 128, 235, 128};
                std::copy(bytes, bytes + 8, row);
            }
        }));
        clip = recipe.path;
        WMFVideoFramework::SetDeviceListSource([this] {
            std::lock_guard lock(mutex);
            return present;
        });
        ASSERT_TRUE(WMFVideoFramework::Startup());
    }
    void TearDown() override
    {
        WMFVideoFramework::Shutdown();
        WMFVideoFramework::SetDeviceListSource({});
    }
    void Plug(bool plugged)
    {
        std::lock_guard lock(mutex);
        present.clear();
        if (plugged)
            present.push_back({CameraLink, clip, "Showdeck Test Camera", ""});
    }
    // Posts a device change to the notification window and handles it.
    void Notify(std::uintptr_t event, std::intptr_t deviceType)
    {
        ASSERT_TRUE(Platform::Windowing::PostMessage(WMFVideoFramework::NotificationWindow.load(),
                                                     WMFVideoFramework::DeviceChangeMessage, event, deviceType));
        Platform::Windowing::Message message;
        while (Platform::Windowing::PeekMessage(message, Platform::Windowing::NoWindow, 0, 0, true))
            Platform::Windowing::DispatchMessage(message);
    }
};

// Ticks the session until a frame arrives; false when the reader failed or nothing came within the limit.
bool TickUntilUpdated(WMFVideoCaptureSession& session)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < limit)
    {
        bool updated = false;
        if (!session.Update(&updated))
            return false;
        if (updated)
            return true;
        std::this_thread::yield();
    }
    return false;
}

// Ticks until the session's reader fails and is released; false when that did not happen within the limit.
bool TickUntilReaderFails(WMFVideoCaptureSession& session)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < limit)
    {
        if (!session.Update(nullptr))
            return !session.HasReader();
        std::this_thread::yield();
    }
    return false;
}

} // namespace

TEST_F(SessionFixture, PresentDeviceOpensAtOnceAndShowsFrames)
{
    Plug(true);
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(4, 2, false));
    WMFVideoCaptureSession* session =
        WMFVideoCaptureSession::Create(Core::Types::String::FromUtf8(CameraLink), image.Get());
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->HasReader());
    EXPECT_EQ(WMFVideoFramework::GetDeviceSessions().IndexOf(session), 0u);
    ASSERT_TRUE(TickUntilUpdated(*session));
    EXPECT_EQ(image->GetPixels()[0], 0xFFFF0000u);
    EXPECT_EQ(image->GetPixels()[3], 0xFFFFFFFFu);
    delete session;
    EXPECT_TRUE(WMFVideoFramework::GetDeviceSessions().IsEmpty()) << "a session leaves the list when destroyed";
}

TEST_F(SessionFixture, AbsentDeviceOpensOnTheNextInterfaceChangeOnly)
{
    Plug(false);
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(4, 2, false));
    WMFVideoCaptureSession* session =
        WMFVideoCaptureSession::Create(Core::Types::String::FromUtf8(CameraLink), image.Get());
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->HasReader());
    EXPECT_FALSE(session->Update(nullptr));

    Plug(true);
    // Changes that name no device interface make no session look for its device.
    Notify(WMFVideoFramework::DeviceArrival, WMFVideoFramework::DeviceTypeVolume);
    Notify(WMFVideoFramework::DeviceArrival, 0);
    EXPECT_FALSE(session->HasReader());
    // Arrival or removal alike: the session looks again and finds it.
    Notify(WMFVideoFramework::DeviceRemoveComplete, WMFVideoFramework::DeviceTypeInterface);
    ASSERT_TRUE(session->HasReader());
    ASSERT_TRUE(TickUntilUpdated(*session)) << "the session was started when it was made";
    EXPECT_EQ(image->GetPixels()[0], 0xFFFF0000u);
    delete session;
}

TEST_F(SessionFixture, DeviceThatVanishesIsReleasedAndReopenedWhenItReturns)
{
    Plug(true);
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(4, 2, false));
    WMFVideoCaptureSession* session =
        WMFVideoCaptureSession::Create(Core::Types::String::FromUtf8(CameraLink), image.Get());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->HasReader());
    // The stand-in camera stops delivering after its three frames, as an unplugged one does.
    Plug(false);
    ASSERT_TRUE(TickUntilReaderFails(*session));
    Notify(WMFVideoFramework::DeviceRemoveComplete, WMFVideoFramework::DeviceTypeInterface);
    EXPECT_FALSE(session->HasReader()) << "still unplugged";
    Plug(true);
    Notify(WMFVideoFramework::DeviceArrival, WMFVideoFramework::DeviceTypeInterface);
    ASSERT_TRUE(session->HasReader());
    image->GetPixels()[0] = 0;
    ASSERT_TRUE(TickUntilUpdated(*session));
    EXPECT_EQ(image->GetPixels()[0], 0xFFFF0000u);
    delete session;
}

TEST_F(SessionFixture, OtherDevicesAreNotOpened)
{
    {
        std::lock_guard lock(mutex);
        present.push_back({"/dev/v4l/by-id/usb-Other_Camera-video-index0", clip, "Other", ""});
    }
    WMFVideoCaptureSession* session =
        WMFVideoCaptureSession::Create(Core::Types::String::FromUtf8(CameraLink), nullptr);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->HasReader());
    delete session;
}
