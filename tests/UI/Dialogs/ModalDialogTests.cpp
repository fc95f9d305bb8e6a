/*
 * Plays scripted keys, clicks and messages against modal dialogs and checks how a run ends, how
 * large the dialog is and what happens to the windows around it. A test hands ScriptOwner::Play a
 * list of steps and a function that shows the dialog; each step gets the dialog's native handle,
 * and Play returns the show function's result. The steps write what they see into locals captured
 * by reference, which the test checks once the run is over. ShowKind picks the dialog for the
 * ending rules, Measure gathers the sizes for both layout tests, and ProbeDialog reports on its
 * own lifetime.
 */
#include "UI/Dialogs/AboutDialog.h"
#include "UI/Dialogs/MediaSegmentDialog.h"
#include "UI/Dialogs/ModalDialog.h"
#include "UI/Dialogs/VideoCardIssuesDialog.h"

#include "Core/Process.h"
#include "Core/Windows/Controls/EditBox.h"
#include "DialogScript.h"
#include "Support/EmbeddedTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace DialogTests;
using Core::Types::Composite::Vector2i;
using Core::Windows::WindowHandle;
using UI::Dialogs::AboutDialog;
using UI::Dialogs::MediaSegmentDialog;
using UI::Dialogs::MediaSegmentValues;
using UI::Dialogs::ModalDialog;
using UI::Dialogs::VideoCardIssuesDialog;

// Lives only in the inner block of the 144-DPI test, so the 96-DPI measurement before it runs
// without it.
class DpiAwareProcess : public Core::Process
{
public:
    // The field is inherited, so it is set in the body; an initializer list cannot name a base
    // class's member.
    DpiAwareProcess() { flags = 1; }
};

class ModalDialogFrame : public DialogTest
{
protected:
    // As a member the table is there before SetUp runs and stays until after TearDown.
    TestSupport::EmbeddedTable files{true};
};

enum class Kind
{
    About,
    Notice,
    Segment
};

// Shows a dialog of the kind over the owner: the show function's result.
bool ShowKind(Kind kind, WindowHandle owner)
{
    // Only the segment dialog uses the record, and its contents are dropped on return: callers
    // learn just whether it was confirmed.
    MediaSegmentValues values;
    switch (kind)
    {
    case Kind::About:
        return AboutDialog::Show(owner);
    case Kind::Notice:
        return VideoCardIssuesDialog::Show(owner);
    case Kind::Segment:
        return MediaSegmentDialog::Show(owner, values);
    }
    // Each of the three kinds returns inside the switch, so this line serves only a value outside
    // the enum.
    return false;
}

// Enter acts like the first button; Escape is command 2, which the about dialog and the notice ignore; the close
// box always ends the run.
TEST_F(ModalDialogFrame, EnterEscapeAndTheCloseBoxFollowTheDialogsRules)
{
    struct Case
    {
        Kind kind;
        const char* input;
        bool ends;   // the input alone ends the run
        bool result; // what the show function returns
    };
    // Where the input leaves the dialog open, the result comes from the second step's click on OK.
    // Escape in the about dialog gives ends = false, then the click ends the run with true. The
    // close box gives true for the about dialog and the notice but false for the segment dialog,
    // which can be cancelled.
    const Case cases[] = {
        {Kind::About, "Enter", true, true},    {Kind::About, "Escape", false, true},
        {Kind::About, "close", true, true},    {Kind::Notice, "Enter", true, true},
        {Kind::Notice, "Escape", false, true}, {Kind::Notice, "close", true, true},
        {Kind::Segment, "Enter", true, true},  {Kind::Segment, "Escape", true, false},
        {Kind::Segment, "close", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.input) + " in dialog " + std::to_string(int(c.kind)));
        bool openAfter = false;
        const std::string input = c.input;
        const bool result =
            owner->Play({[&](Native::WindowHandle dialog) {
                             // The close request is posted, not sent, so the step can return
                             // before the dialog handles it.
                             if (input == "close")
                                 Native::PostMessage(dialog, Native::Messages::Close, 0, 0);
                             else
                                 Native::Input::Key(input == "Enter" ? Native::Keys::Return : Native::Keys::Escape);
                         },
                         [&](Native::WindowHandle dialog) {
                             // This step is reached only if the dialog outlived the input, so the
                             // flag itself is the evidence; the click then ends the run.
                             openAfter = true;
                             ClickOn(Control(dialog, ModalDialog::OkCommand));
                         }},
                        [&](WindowHandle window) { return ShowKind(c.kind, window); });
        // openAfter stays false when the first step ended the run, hence the negation.
        EXPECT_EQ(!openAfter, c.ends);
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(owner->overran);
    }
}

struct Geometry
{
    Native::Rect client;
    Vector2i preferred;
    Native::Rect ok, cancel, firstLabel;
    Native::Rect shrunk; // the client area after asking for 50 x 50
};

// Needs two steps: the first reads the sizes as opened and then asks for 50 x 50, the second reads
// what became of that request and cancels.
Geometry Measure(ScriptOwner& owner)
{
    Geometry geometry;
    owner.Play({[&](Native::WindowHandle dialog) {
                    geometry.client = Native::GetClientRect(dialog);
                    // FromHandle knows only the window base class; the cast holds only while the
                    // dialog shown here derives from ModalDialog.
                    auto* frame = static_cast<ModalDialog*>(Core::Windows::Window::FromHandle(dialog));
                    geometry.preferred = frame->GetRootLayout().GetPreferredSize(WindowHandle(dialog));
                    // Button and label rectangles are taken relative to the client area, so they
                    // compare directly with its width and height.
                    geometry.ok = InClient(dialog, Control(dialog, ModalDialog::OkCommand));
                    geometry.cancel = InClient(dialog, Control(dialog, ModalDialog::CancelCommand));
                    geometry.firstLabel = InClient(dialog, ChildrenOfClass(dialog, "STATIC").at(0));
                    Native::SetWindowPos(dialog, 0, 0, 50, 50,
                                         Native::PositionFlags::NoMove | Native::PositionFlags::NoZOrder);
                },
                [&](Native::WindowHandle dialog) {
                    geometry.shrunk = Native::GetClientRect(dialog);
                    ClickOn(Control(dialog, ModalDialog::CancelCommand));
                }},
               [](WindowHandle window) { return ShowKind(Kind::Segment, window); });
    return geometry;
}

// Opened at 40 x 40, the media segment dialog has exactly its layout's size, with the buttons at the right and
// bottom margins, and cannot be made smaller.
TEST_F(ModalDialogFrame, ASmallDialogOpensAtItsLayoutsSizeAndKeepsIt)
{
    const Geometry g = Measure(*owner);
    EXPECT_FALSE(owner->overran);
    // The preferred size must exceed the 40 x 40 asked for on opening, otherwise the equalities
    // below would not show that the dialog grew.
    EXPECT_GT(g.preferred.x, 40);
    EXPECT_GT(g.preferred.y, 40);
    EXPECT_EQ(g.client.Width(), g.preferred.x);
    EXPECT_EQ(g.client.Height(), g.preferred.y);
    EXPECT_EQ(g.shrunk.Width(), g.preferred.x) << "no smaller than the layout";
    EXPECT_EQ(g.shrunk.Height(), g.preferred.y);
    EXPECT_EQ(g.cancel.right, g.client.Width() - 12);
    EXPECT_EQ(g.cancel.bottom, g.client.Height() - 12);
    EXPECT_EQ(g.cancel.left - g.ok.right, 6) << "the buttons' spacing";
    EXPECT_EQ(g.firstLabel.left, 12);
    EXPECT_EQ(g.firstLabel.top, 12);
    EXPECT_GE(g.ok.Width(), 75) << "a button's least width";
}

// At 144 DPI margins and preferred sizes are one and a half times their 96-DPI values; spacings are plain pixels.
TEST_F(ModalDialogFrame, At144DpiTheLayoutScalesByOneAndAHalf)
{
    const Geometry at96 = Measure(*owner);
    // The monitor list is saved here and put back after the measurement, so later tests do not run
    // at 144 DPI.
    const std::vector<Native::Monitor> monitors = Native::GetMonitors();
    Geometry at144;
    {
        DpiAwareProcess process;
        Native::SetMonitors({Native::Monitor{Native::Rect{0, 0, 1920, 1080}, Native::Rect{0, 0, 1920, 1040}, 144}});
        at144 = Measure(*owner);
        Native::SetMonitors(monitors);
    }
    // Rounds to the nearest pixel with halves going up: a 75-pixel button becomes 112.5 and so
    // 113.
    auto scaled = [](int value) { return static_cast<int>(std::lround(value * 1.5)); };
    // The 12-pixel margin times 1.5.
    EXPECT_EQ(at144.firstLabel.left, 18);
    EXPECT_EQ(at144.firstLabel.top, 18);
    EXPECT_EQ(at144.cancel.right, at144.client.Width() - 18);
    EXPECT_EQ(at144.cancel.bottom, at144.client.Height() - 18);
    EXPECT_EQ(at144.ok.Width(), scaled(at96.ok.Width()));
    EXPECT_EQ(at144.ok.Height(), scaled(at96.ok.Height()));
    EXPECT_EQ(at144.cancel.left - at144.ok.right, 6);
    EXPECT_EQ(at144.client.Width(), at144.preferred.x);
    EXPECT_EQ(at144.client.Height(), at144.preferred.y);
}

// A dialog of the frame that tells when it goes and what it saw of the other windows.
struct Seen
{
    // The starting values are the opposite of what the test expects, so a step that never ran
    // makes the checks fail.
    bool deleted = false;
    bool dialogEnabled = false, ownerEnabled = true, otherEnabled = true;
    int depth = 0;
};

class ProbeDialog : public ModalDialog
{
public:
    // Only a reference is kept, and the destructor still writes through it, so the Seen object
    // must outlive the dialog.
    explicit ProbeDialog(Seen& seen) : seen(seen) {}
    ~ProbeDialog() override { seen.deleted = true; }
    bool OnCreate(WindowHandle&) override
    {
        // The command ids given here come back as the id in OnCommand.
        AddButtonRow(root, 6, {{u"Common", u"Ok", OkCommand}, {u"Common", u"Cancel", CancelCommand}});
        KeepLayoutSize();
        return true;
    }
    void OnCommand(WindowHandle&, WindowHandle, std::uint16_t, std::uint16_t id) override
    {
        // Both buttons end the run the same way; EndModal without an argument makes ShowModal
        // return true, as the test expects.
        if (id == OkCommand || id == CancelCommand)
            EndModal();
    }
    Seen& seen;
};

// While the dialog runs the owner and the other windows are disabled; afterwards they are enabled again, the
// focus is back on the control that had it and the dialog object is gone.
TEST_F(ModalDialogFrame, ClosingGivesBackTheFocusAndTheWindows)
{
    auto* box = Core::Windows::Controls::EditBox::Create(WindowHandle(owner->handle), nullptr,
                                                         Core::Windows::Controls::EditBox::SunkenEdge);
    ASSERT_NE(box, nullptr);
    auto* other = new Core::Windows::Window();
    ASSERT_TRUE(other->Create(WindowHandle(), String(u"Other"), 0, 700, 100, 200, 200));
    Native::ShowWindow(other->handle, Native::ShowCommands::Show);
    // The focus is set before the dialog opens, since this is the control that must get it back.
    Native::SetFocus(box->handle);
    Seen seen;
    const bool ran =
        owner->Play({[&](Native::WindowHandle dialog) {
                        seen.dialogEnabled = Native::IsWindowEnabled(dialog);
                        seen.ownerEnabled = Native::IsWindowEnabled(owner->handle);
                        seen.otherEnabled = Native::IsWindowEnabled(other->handle);
                        seen.depth = Core::Windows::ModalDepth.load();
                        Native::Input::Key(Native::Keys::Return);
                    }},
                    [&](WindowHandle window) {
                        // Nothing here deletes the dialog: it goes by itself when the run ends,
                        // which the deleted flag confirms.
                        return (new ProbeDialog(seen))
                            ->ShowModal(window, String(u"Probe"), Core::Windows::WindowFlags::CenterOnParent, 40, 40);
                    });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(owner->overran);
    EXPECT_TRUE(seen.deleted) << "the dialog is gone when the run returns";
    EXPECT_TRUE(seen.dialogEnabled);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_FALSE(seen.otherEnabled);
    EXPECT_EQ(seen.depth, 1);
    // The depth was 1 during the run and must be back at 0, or the program would still count a
    // modal dialog as open.
    EXPECT_EQ(Core::Windows::ModalDepth.load(), 0);
    EXPECT_TRUE(Native::IsWindowEnabled(owner->handle));
    EXPECT_TRUE(Native::IsWindowEnabled(other->handle));
    EXPECT_EQ(Native::GetFocus(), box->handle);
    // This window was created without an owner, so the test destroys it itself.
    other->Destroy();
}

} // namespace
