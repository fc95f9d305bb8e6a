#pragma once

// Helpers of the dialog tests: application services that answer with English texts, an owner window whose timer
// plays a script of input steps against the dialog that is running, and lookups of the dialog's controls.
//
// The script runs on the dialog's own thread, one step per tick of the owner's timer (the timer goes on while the
// owner is disabled by the modal run). Input a step makes is posted and handled before the next tick, so every
// step sees the effect of the one before; a step that pumps the queue itself is never interrupted by the next. A
// script that runs out of steps while the dialog is still open closes it with the close box and says so, so a
// dialog that ignores its input fails the test instead of hanging it.

#include "Core/Types/String.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/Window.h"
#include "Model/Base/Project/Project.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/ApplicationServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DialogTests
{
namespace Native = Platform::Windowing;
using Core::Types::String;

// English texts of the phrases the dialogs show; other phrases come back as "section.phrase".
class EnglishServices : public UI::Support::ApplicationServices
{
public:
    EnglishServices() { Install(this); }
    ~EnglishServices() override { Install(nullptr); }

    String Translate(const String& section, const String& phrase) const override
    {
        static const std::map<std::string, std::string> english = {
            {"Common.Ok", "OK"},
            {"Common.Cancel", "Cancel"},
            {"Common.Close", "Close"},
            {"Common.Continue", "Continue"},
            {"About.About", "About"},
            {"MediaSegmentDialog.Title", "Media segment"},
            {"MediaSegmentDialog.MediaSize", "Media size"},
            {"MediaSegmentDialog.SegmentOffset", "Segment offset"},
            {"MediaSegmentDialog.SegmentSize", "Segment size"},
            {"SaveImageDialog.Title", "Save image"},
            {"SaveImageDialog.FileName", "Filename:"},
            {"SaveImageDialog.Resolution", "Resolution:"},
            {"SaveImageDialog.Save", "Save"},
            {"SaveImageDialog.ResourceError", "A video card resources related error occurred - no image was saved."},
            {"VideoCardIssuesDialog.Heading", "Showdeck encountered an issue with your video card"},
            {"VideoCardIssuesDialog.WindowsText",
             "You can save your work, but Showdeck needs to be restarted. Update your video card drivers if possible "
             "and contact support if the problem persists."},
        };
        const std::string key = section.ToUtf8String() + "." + phrase.ToUtf8String();
        auto found = english.find(key);
        return String::FromUtf8(found != english.end() ? found->second : key);
    }
    Communication::Base::Manager* GetCommunicationManager() const override { return nullptr; }
    bool InitializeGx(Core::Windows::WindowHandle) override { return false; }
    void FinalizeGx() override {}
    Core::Windows::Direct3D11::Adapter* GetGraphicsAdapter() const override { return adapter; }
    std::unique_ptr<Model::Base::Project> LoadPresentationFile() override { return nullptr; }
    void SetApplicationHandler(UI::Support::ApplicationHandler*) override {}

    Core::Windows::Direct3D11::Adapter* adapter = nullptr;
};

// The running modal dialog of this thread: the innermost toolkit window in a modal run.
inline Native::WindowHandle RunningDialog()
{
    Native::WindowHandle found = Native::NoWindow;
    for (Native::WindowHandle window : Native::GetTopLevelWindows())
        if (Core::Windows::Window* toolkit = Core::Windows::Window::FromHandle(window);
            toolkit != nullptr && toolkit->IsModal() && Native::IsWindowOfCurrentThread(window))
            found = window;
    return found;
}

// The child of the dialog with the command identifier.
inline Native::WindowHandle Control(Native::WindowHandle dialog, std::uintptr_t id)
{
    for (Native::WindowHandle child : Native::GetChildren(dialog))
        if (Native::GetControlId(child) == id)
            return child;
    return Native::NoWindow;
}

// The dialog's children of a window class ("EDIT", "BUTTON", "STATIC"), in creation order.
inline std::vector<Native::WindowHandle> ChildrenOfClass(Native::WindowHandle dialog, const std::string& name)
{
    std::vector<Native::WindowHandle> found;
    for (Native::WindowHandle child : Native::GetChildren(dialog))
        if (Native::GetClassName(child) == name)
            found.push_back(child);
    return found;
}

// A window's rectangle in the dialog's client coordinates.
inline Native::Rect InClient(Native::WindowHandle dialog, Native::WindowHandle child)
{
    Native::Rect rect = Native::GetWindowRect(child);
    int x = 0, y = 0;
    Native::ClientToScreen(dialog, x, y);
    return Native::Rect{rect.left - x, rect.top - y, rect.right - x, rect.bottom - y};
}

// A click in the middle of a window that is never the second half of a double click.
inline void ClickOn(Native::WindowHandle window)
{
    const Native::Rect rect = Native::GetWindowRect(window);
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
}

// Puts the focus into an edit box, selects all of its text and types over it. (A click would place the caret
// after the selection is made, since the click is posted.)
inline void TypeInto(Native::WindowHandle box, const std::string& text)
{
    Native::SetFocus(box);
    Native::Controls::Edit::SetSelection(box, 0, -1);
    for (char c : text)
        Native::Input::Char(static_cast<char16_t>(c));
}

// A top-level toolkit window that owns the dialogs of a test and plays their scripts.
class ScriptOwner : public Core::Windows::Window
{
public:
    using Step = std::function<void(Native::WindowHandle dialog)>;
    static constexpr std::uintptr_t TimerId = 77;

    static ScriptOwner* Make()
    {
        auto* owner = new ScriptOwner();
        if (!owner->Create(Core::Windows::WindowHandle(), String(u"Owner"), 0, 100, 100, 500, 400))
            return nullptr;
        Native::ShowWindow(owner->handle, Native::ShowCommands::Show);
        return owner;
    }

    // Plays the steps against the dialog that run() opens; run's result is returned.
    template <typename Run> auto Play(std::vector<Step> script, Run run)
    {
        steps = std::move(script);
        next = 0;
        overran = false;
        Native::SetTimer(handle, TimerId, 2);
        auto result = run(Core::Windows::WindowHandle(handle));
        Native::KillTimer(handle, TimerId);
        return result;
    }

    void OnTimer(Core::Windows::WindowHandle& window, std::uintptr_t id) override
    {
        if (id != TimerId)
        {
            Window::OnTimer(window, id);
            return;
        }
        // A step that handles the input it made itself (a pump) may meet the next tick: the next step waits until
        // this one is done with its dialog, however long that takes. A dialog the step opened and runs modally gets
        // the next steps meanwhile.
        const Native::WindowHandle dialog = RunningDialog();
        if (dialog == Native::NoWindow || dialog == playingOn)
            return;
        if (next < steps.size())
        {
            // The step may end the run; it is taken off the list first.
            Step step = steps[next++];
            const Native::WindowHandle outer = std::exchange(playingOn, dialog);
            step(dialog);
            playingOn = outer;
            return;
        }
        overran = true;
        Native::PostMessage(dialog, Native::Messages::Close, 0, 0);
    }

    std::vector<Step> steps;
    std::size_t next = 0;
    // The script ran out while the dialog was open.
    bool overran = false;
    Native::WindowHandle playingOn = Native::NoWindow; // the dialog of the step that runs
};

// A test with the English services and an owner window for its dialogs.
class DialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        owner = ScriptOwner::Make();
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override
    {
        if (owner != nullptr)
            owner->Destroy();
    }
    EnglishServices services;
    ScriptOwner* owner = nullptr;
};

} // namespace DialogTests
