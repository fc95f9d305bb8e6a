// The media segment dialog on a private X server, answered by real key presses and clicks of xdotool: the values
// typed into the boxes, Tab and Enter to confirm, Escape to cancel.

#include "UI/Dialogs/MediaSegmentDialog.h"

#include "DialogScript.h"
#include "Platform/Windowing/X11.h"
#include "Support/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace DialogTests;
using Core::Windows::WindowHandle;
using UI::Dialogs::MediaSegmentDialog;
using UI::Dialogs::MediaSegmentValues;

class MediaSegmentDialogOnX11 : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!Support::Xvfb::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        server = std::make_unique<Support::Xvfb>("1024x768x24");
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not come up";
        ASSERT_TRUE(Native::X11::Start(server->Display()));
        owner = new Core::Windows::Window();
        ASSERT_TRUE(owner->Create(WindowHandle(), String(u"Owner"), 0, 50, 50, 400, 300));
        Native::ShowWindow(owner->handle, Native::ShowCommands::Show);
    }
    void TearDown() override
    {
        if (owner != nullptr && Native::IsWindow(owner->handle))
            owner->Destroy();
        if (server && !server->Display().empty())
            Native::X11::Stop();
        server.reset();
    }

    // Runs the dialog on this thread while another thread plays the xdotool commands, each given the dialog's
    // edit boxes (their rectangles on the screen) once it shows.
    bool Run(MediaSegmentValues& record, std::function<void(const std::vector<Native::Rect>& boxes)> script)
    {
        std::atomic<bool> done{false};
        std::thread player([&] {
            std::vector<Native::Rect> boxes;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!done && std::chrono::steady_clock::now() < deadline && boxes.size() != 6)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                boxes.clear();
                for (Native::WindowHandle window : Native::GetTopLevelWindows())
                    if (Native::IsWindowVisible(window) && Native::GetWindowText(window) == "Media segment")
                        for (Native::WindowHandle box : ChildrenOfClass(window, "EDIT"))
                            boxes.push_back(Native::GetWindowRect(box));
            }
            if (boxes.size() == 6)
            {
                // The window's first frames are on the screen before the input starts.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                script(boxes);
            }
            // Whatever happened, the dialog must not stay open.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!done && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!done)
            {
                stuck = true;
                for (Native::WindowHandle window : Native::GetTopLevelWindows())
                    if (Native::GetWindowText(window) == "Media segment")
                        Native::PostMessage(window, Native::Messages::Close, 0, 0);
            }
        });
        const bool confirmed = MediaSegmentDialog::Show(WindowHandle(owner->handle), record);
        done = true;
        player.join();
        return confirmed;
    }

    static bool Open()
    {
        for (Native::WindowHandle window : Native::GetTopLevelWindows())
            if (Native::IsWindowVisible(window) && Native::GetWindowText(window) == "Media segment")
                return true;
        return false;
    }
    void Do(const std::string& command)
    {
        server->Run("xdotool " + command);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    // Clicks into a box, removes its text and types the value.
    void Type(const Native::Rect& box, const std::string& value)
    {
        Do("mousemove " + std::to_string(box.left + box.Width() / 2) + " " +
           std::to_string(box.top + box.Height() / 2) + " click 1");
        Do("key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
        Do("type " + value);
    }

    std::unique_ptr<Support::Xvfb> server;
    Core::Windows::Window* owner = nullptr;
    EnglishServices services;
    std::atomic<bool> stuck{false};
};

TEST_F(MediaSegmentDialogOnX11, TypedValuesTabAndEnterConfirmAndEscapeCancels)
{
    MediaSegmentValues record;
    record.MediaPixelWidth = 1920;
    record.MediaPixelHeight = 1080;
    bool saved = false, openAfterReturn = false, openAfterBoxKeys = false;
    const bool confirmed = Run(record, [&](const std::vector<Native::Rect>& boxes) {
        Type(boxes[2], "480");
        Type(boxes[3], "270");
        Type(boxes[4], "960");
        Type(boxes[5], "540");
        // Enter in a box does nothing; Tab goes on to OK, where Enter clicks it.
        Do("key Return");
        openAfterReturn = Open();
        const Native::Rect first = boxes[0];
        server->Run("import -window root -crop 400x200+" + std::to_string(first.left - 150) + "+" +
                        std::to_string(first.top - 60) + " +repage MediaSegmentDialogX11Tests.png",
                    &saved);
        Do("key Tab");
        Do("key Return");
    });
    EXPECT_FALSE(stuck);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(openAfterReturn) << "Enter in a box does nothing";
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(record.MediaPixelWidth, 1920);
    EXPECT_FLOAT_EQ(record.MediaLeft, -0.5f);
    EXPECT_FLOAT_EQ(record.MediaTop, -0.5f);
    EXPECT_FLOAT_EQ(record.MediaWidth, 2.0f);
    EXPECT_FLOAT_EQ(record.MediaHeight, 2.0f);

    // An offset one pixel past the media: OK is off, and Escape leaves the record as it was.
    const MediaSegmentValues before = record;
    const bool again = Run(record, [&](const std::vector<Native::Rect>& boxes) {
        Type(boxes[2], "961");
        // Enter and Escape in a box do nothing; Tab passes the disabled OK and reaches Cancel, outside the boxes.
        Do("key Return Escape");
        openAfterBoxKeys = Open();
        Do("key Tab Tab Tab Tab");
        Do("key Escape");
    });
    EXPECT_FALSE(stuck);
    EXPECT_FALSE(again);
    EXPECT_TRUE(openAfterBoxKeys) << "Enter and Escape in a box do nothing";
    EXPECT_FLOAT_EQ(record.MediaLeft, before.MediaLeft);
    EXPECT_FLOAT_EQ(record.MediaWidth, before.MediaWidth);
}

} // namespace
