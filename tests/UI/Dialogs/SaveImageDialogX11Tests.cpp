// The save image dialog over a test window on a private X server, answered by real clicks and key presses of
// xdotool: a resolution chosen in the drop-down list and Enter saving at it, and Escape cancelling. The view of
// the test venue is drawn by the viewport renderer on llvmpipe; screenshots of the dialog are kept in the test's
// working folder.

#include "UI/Dialogs/SaveImageDialog.h"

#include "Core/EmbeddedFiles.h"
#include "Platform/Windowing/X11.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Support/ViewDrawing.h"

#include "Core/Imaging/ImagingTestSupport.h"
#include "DialogScript.h"
#include "Support/TemporaryFolder.h"
#include "Support/Xvfb.h"
#include "UI/Gx/RendererTest.h"
#include "UI/Gx/TestVenue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace
{

using namespace DialogTests;
using Core::Windows::WindowHandle;
using UI::Dialogs::SaveImageDialog;
namespace CB = Platform::Windowing::Controls::ComboBoxMessages;

// GoogleTest calls TearDown even when SetUp skipped or failed half way, so the members start out
// null and the clean-up tests them before use. The graphics objects must go in the reverse of the
// order they were made in, since the drawing was created from the venue, the renderer and the
// resources.
class GxSaveImageDialogOnX11 : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!Support::Xvfb::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!TestSupport::GetGpuTestDevice())
            GPU_TEST_SKIP_WITHOUT_CONTEXT();
        server = std::make_unique<Support::Xvfb>("1024x768x24");
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not come up";
        ASSERT_TRUE(Native::X11::Start(server->Display()));
        owner = new Core::Windows::Window();
        ASSERT_TRUE(owner->Create(WindowHandle(), String(u"Owner"), 0, 50, 50, 400, 300));
        Native::ShowWindow(owner->handle, Native::ShowCommands::Show);
        // The renderer's shaders come from the built-in files.
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        renderer = TestSupport::CreateTestRenderer();
        ASSERT_TRUE(renderer);
        resources = UI::Gx::RenderResources::Create(renderer.get());
        ASSERT_TRUE(resources);
        venue = std::make_unique<TestVenue::Venue>();
        venue->view->Type.Set(Model::Base::SimulatorView::Types(2), false);
        drawing = UI::Support::ViewDrawing::CreateViewport(*venue->project, renderer.get(), resources.get());
        ASSERT_TRUE(drawing);
    }
    void TearDown() override
    {
        if (resources)
        {
            // The drawing and the venue are let go under the render lock. The block ends before
            // the resources are reset, because the lock refers to them and must be released first.
            UI::Gx::RenderLock lock(*resources);
            drawing.reset();
            venue.reset();
        }
        resources.reset();
        renderer.reset();
        if (owner != nullptr && Native::IsWindow(owner->handle))
            owner->Destroy();
        // The connection ends before the server it talks to is destroyed; without a display there
        // was no Start to undo.
        if (server && !server->Display().empty())
            Native::X11::Stop();
        server.reset();
    }

    static Native::WindowHandle Dialog()
    {
        // The dialog is found by its title among the visible top-level windows, so one that exists
        // but is not shown yet counts as no dialog and Run keeps polling.
        for (Native::WindowHandle window : Native::GetTopLevelWindows())
            if (Native::IsWindowVisible(window) && Native::GetWindowText(window) == "Save image")
                return window;
        return Native::NoWindow;
    }
    static Native::WindowHandle List(Native::WindowHandle dialog)
    {
        // The combo box sits two levels down, inside a child of the dialog; the first one met in
        // child order is returned.
        for (Native::WindowHandle child : Native::GetChildren(dialog))
            for (Native::WindowHandle inner : ChildrenOfClass(child, "COMBOBOX"))
                return inner;
        return Native::NoWindow;
    }

    // Runs the dialog on this thread while another thread plays the script once the dialog shows.
    bool Run(const std::string& path, const std::function<void(Native::WindowHandle dialog)>& script)
    {
        // Set once Show has returned; both waiting loops of the player end on it, so a dialog that
        // closes early does not cost the full time.
        std::atomic<bool> done{false};
        std::thread player([&] {
            Native::WindowHandle dialog = Native::NoWindow;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!done && std::chrono::steady_clock::now() < deadline &&
                   (dialog = Dialog()) == Native::NoWindow)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (dialog != Native::NoWindow)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                script(dialog);
            }
            // A still at 2560 x 1440 on a loaded machine takes a while.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Show blocks the test's thread until the dialog closes. If the script left it open,
            // the close message lets Show return, and stuck records that the script did not end
            // it. The message is posted, not sent, so the player does not wait for the dialog to
            // handle it.
            if (!done)
            {
                stuck = true;
                if (Native::WindowHandle open = Dialog(); open != Native::NoWindow)
                    Native::PostMessage(open, Native::Messages::Close, 0, 0);
            }
        });
        UI::Support::RenderProducer::Sources sources;
        sources.drawing = drawing.get();
        sources.renderer = renderer.get();
        sources.resources = resources.get();
        sources.project = venue->project.get();
        sources.node = venue->view;
        const bool saved = SaveImageDialog::Show(WindowHandle(owner->handle), sources, String::FromUtf8(path));
        // Set before the join, or the player would sit out its 60 seconds and report a stuck
        // dialog.
        done = true;
        player.join();
        return saved;
    }
    void Do(const std::string& command)
    {
        server->Run("xdotool " + command);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    void Click(int x, int y) { Do("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }
    void Screenshot(Native::WindowHandle window, const std::string& name)
    {
        // The crop adds 10 pixels left and right, 40 above and 20 below. A window of 400 x 300 at
        // (100, 100) gives 420x360+90+60. Near the left or top edge the offset stops at 0 while
        // the size stays, so the extra room moves to the other side.
        const Native::Rect frame = Native::GetWindowRect(window);
        bool ok = false;
        server->Run("import -window root -crop " + std::to_string(frame.Width() + 20) + "x" +
                        std::to_string(frame.Height() + 60) + "+" + std::to_string(std::max(0, frame.left - 10)) +
                        "+" + std::to_string(std::max(0, frame.top - 40)) + " +repage " + name,
                    &ok);
        screenshots += ok ? 1 : 0;
    }

    std::unique_ptr<Support::Xvfb> server;
    Core::Windows::Window* owner = nullptr;
    EnglishServices services;
    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
    std::unique_ptr<UI::Gx::RenderResources> resources;
    std::unique_ptr<TestVenue::Venue> venue;
    std::unique_ptr<UI::Support::ViewDrawing> drawing;
    TestSupport::TemporaryFolder folder;
    std::atomic<bool> stuck{false};
    // A plain int is enough: the script counts on the player thread, and the test reads the value
    // after Run has joined that thread.
    int screenshots = 0;
};

TEST_F(GxSaveImageDialogOnX11, AResolutionChosenInTheListEnterSavesEscapeCancels)
{
    const std::string path = folder / "still.png";
    bool listOpened = false;
    // Stays -1 if the script gives up before it reads the selection, and then fails the comparison
    // with 2.
    int chosen = -1;
    const bool saved = Run(path, [&](Native::WindowHandle dialog) {
        Screenshot(dialog, "SaveImageDialogX11Tests-dialog.png");
        const Native::WindowHandle list = List(dialog);
        const Native::Rect field = Native::GetWindowRect(list);
        // The list opens on a click into the field; its third entry is "2560 x 1440".
        Native::Rect dropped{};
        // Up to three clicks are tried, with 3 seconds after each for the list to report itself
        // open.
        for (int attempt = 0; attempt < 3 && !listOpened; ++attempt)
        {
            Click(field.left + field.Width() / 2, field.top + field.Height() / 2);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!(listOpened = Native::SendMessage(list, CB::GetDroppedState, 0, 0) == 1) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Returning leaves the dialog open: Run then waits its 60 seconds, closes it and sets
        // stuck, so the test fails instead of hanging.
        if (!listOpened)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Native::SendMessage(list, CB::GetDroppedControlRect, 0, reinterpret_cast<std::intptr_t>(&dropped));
        const int row = int(Native::SendMessage(list, CB::GetItemHeight, 0, 0));
        // Aims at the middle of the third row: one pixel down from the top, two whole rows, half a
        // row. With rows of 16 pixels that is 1 + 32 + 8 = 41 below the top of the list.
        Click(dropped.left + 20, dropped.top + 1 + 2 * row + row / 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        chosen = int(Native::SendMessage(list, CB::GetCurrentSelection, 0, 0));
        Screenshot(dialog, "SaveImageDialogX11Tests-chosen.png");
        Do("key Return");
    });
    EXPECT_FALSE(stuck);
    EXPECT_TRUE(listOpened);
    EXPECT_EQ(chosen, 2);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ImagingTest::RunTool("identify -format '%w %h' " + ImagingTest::Quote(path)), "2560 1440");

    // Opened again at the remembered choice; Escape closes it and writes nothing.
    const std::string other = folder / "other.png";
    int reopened = -1;
    const bool again = Run(other, [&](Native::WindowHandle dialog) {
        // Read before Escape, while the dialog and its list still exist; 2 shows that the choice
        // of the first run carried over.
        reopened = int(Native::SendMessage(List(dialog), CB::GetCurrentSelection, 0, 0));
        Do("key Escape");
    });
    EXPECT_FALSE(stuck);
    EXPECT_FALSE(again);
    EXPECT_EQ(reopened, 2);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(screenshots, 2);
}

} // namespace
