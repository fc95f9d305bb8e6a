/*
 * Runs the open, save and message dialogs without a display by feeding them scripted input.
 * GetOpenFileName, GetSaveFileName and MessageBox block in their own loops; each time such a loop
 * waits, the Script calls its next step, which checks the dialog and queues keys or clicks for the
 * loop to handle after the step returns. The effect of a step is therefore mostly checked in the
 * following step, or after the call has returned. A message box opened by a dialog waits in the
 * same way and takes the next step of the same script. The fixture supplies a small folder tree
 * and an owner window.
 */
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include "DialogScript.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace W = Platform::Windowing;
namespace C = Platform::Windowing::Controls;
namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace DialogTests;

namespace
{

// Returns the rows in the order shown. The tests compare the whole vector, so order, missing rows
// and extra rows all count.
std::vector<std::string> Items(W::WindowHandle dialog)
{
    W::WindowHandle list = Control(dialog, W::FileDialogControls::List);
    std::vector<std::string> items;
    auto count = C::ListBox::GetCount(list);
    for (int i = 0; i < count; ++i)
    {
        std::string text;
        C::ListBox::GetText(list, i, text);
        items.push_back(text);
    }
    return items;
}

// Replaces the text of the name field by typing.
void TypeName(W::WindowHandle dialog, const std::string& text)
{
    W::WindowHandle name = Control(dialog, W::FileDialogControls::Name);
    // Keys go to the focused window, so the field needs the focus before Delete and the text are
    // sent.
    W::SetFocus(name);
    // From 0 to -1 selects the whole text, which Delete then removes. With an empty text this
    // leaves the field empty.
    C::Edit::SetSelection(name, 0, -1);
    W::Input::Key(W::Keys::Delete);
    Type(text);
}

std::string MessageText(W::WindowHandle box)
{
    // The message is in the child with the id 0xFFFF; the buttons are found by their dialog
    // results instead.
    return W::GetWindowText(Control(box, 0xFFFF));
}

void Touch(const fs::path& path)
{
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // dialog lists the folder.
    std::ofstream(path) << "x";
}

class FileDialogTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With an empty path the files below would be created relative to the current directory,
        // so the set-up stops first.
        ASSERT_FALSE(temporary.Path().empty());
        root = fs::path(temporary.Path());
        Touch(root / "a.png");
        Touch(root / "b.jpg");
        Touch(root / "notes.txt");
        // This name matches *.png too, yet the expected lists leave it out: a leading dot hides a
        // file from the dialog.
        Touch(root / ".hidden.png");
        fs::create_directory(root / "sub");
        Touch(root / "sub" / "c.png");
        // The owner below is itself a STATIC control, so the classes are registered before it is
        // created.
        C::RegisterControlClasses();
        owner = W::CreateWindow(0, "STATIC", "owner", W::Styles::Visible, 100, 100, 300, 200, W::NoWindow, 0, nullptr);
        ASSERT_NE(owner, W::NoWindow);
    }
    void TearDown() override
    {
        W::DestroyWindow(owner);
        W::Message message;
        // Messages still queued after the owner is gone are removed here, or the loop of the next
        // test's dialog would receive them.
        while (W::PeekMessage(message, W::NoWindow, 0, 0, true))
            W::DispatchMessage(message);
    }
    std::string Path(const fs::path& path) const { return path.string(); }

    // GoogleTest makes a new fixture object for each test, so no test sees files that another one
    // touched.
    TestSupport::TemporaryFolder temporary;
    fs::path root;
    W::WindowHandle owner = W::NoWindow;
};

} // namespace

TEST_F(FileDialogTests, OpenListsWhatTheTypeMatchesAndRefusesMissingFiles)
{
    W::FileDialogRequest request;
    request.owner = owner;
    // The filter is a run of label and pattern pairs separated by null characters. The s suffix
    // keeps them; a plain literal would be cut at the first one, leaving just "PNG image".
    request.filter = "PNG image\0*.png\0All files\0*.*\0\0"s;
    request.flags = W::FileDialogFlags::FileMustExist;
    // The trailing slash makes this a folder to start in, with no file name to go with it.
    request.path = Path(root) + "/";
    std::string refusal;
    // Starts as true so that the check after the call passes just when the step really saw a
    // disabled owner.
    bool ownerEnabled = true;
    Script script({
        [&](W::WindowHandle dialog) {
            EXPECT_TRUE(W::IsDialogWindow(dialog));
            EXPECT_EQ(W::GetWindowText(dialog), "Open");
            ownerEnabled = W::IsWindowEnabled(owner);
            // b.jpg and notes.txt fail the pattern *.png, while the folder is listed whatever the
            // pattern is.
            EXPECT_EQ(Items(dialog), (std::vector<std::string>{"sub/", "a.png"})) << "folders, then matching files";
            EXPECT_EQ(W::GetWindowText(Control(dialog, W::FileDialogControls::Folder)), Path(root));
            // Nothing sets the focus first, so this also relies on the name field having it when
            // the dialog opens.
            Type("missing.png");
            W::Input::Key(W::Keys::Return);
        },
        [&](W::WindowHandle box) {
            // The refusal is a message box of its own, so this step receives the box and not the
            // file dialog.
            refusal = MessageText(box);
            W::Input::Key(W::Keys::Return); // OK
        },
        [&](W::WindowHandle dialog) {
            EXPECT_EQ(W::GetWindowText(dialog), "Open") << "the refusal leaves the dialog open";
            W::SetFocus(Control(dialog, W::FileDialogControls::Types));
            // The key moves the type list from its first entry to its second. The list of files is
            // refilled once the loop handles it, hence the check in the next step.
            W::Input::Key(W::Keys::Down); // All files
        },
        [&](W::WindowHandle dialog) {
            EXPECT_EQ(Items(dialog), (std::vector<std::string>{"sub/", "a.png", "b.jpg", "notes.txt"}));
            // Double-click the folder.
            W::WindowHandle list = Control(dialog, W::FileDialogControls::List);
            W::Rect item;
            // Row 0 is "sub/", as the check above has just confirmed.
            C::ListBox::GetItemRect(list, 0, item);
            int x = item.left + 10, y = item.top + item.Height() / 2;
            // The row's rectangle is relative to the list, while Click takes screen positions.
            W::ClientToScreen(list, x, y);
            // The long gap keeps the first click from pairing with an earlier one; the gap of 100
            // below is short enough for the two to count as a double click.
            W::Input::AdvanceTime(1000);
            W::Input::Click(x, y);
            W::Input::AdvanceTime(100);
            W::Input::Click(x, y);
        },
        [&](W::WindowHandle dialog) {
            EXPECT_EQ(Items(dialog), (std::vector<std::string>{"c.png"}));
            EXPECT_EQ(W::GetWindowText(Control(dialog, W::FileDialogControls::Folder)), Path(root / "sub"));
            TypeName(dialog, "c.png");
            // The buttons use their dialog result as control id, so Ok finds the button that
            // accepts.
            ClickOn(Control(dialog, W::DialogResults::Ok));
        },
    });
    ASSERT_TRUE(W::GetOpenFileName(request));
    // A script also ends when the dialog closes early. This check proves that no step was skipped.
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(request.path, Path(root / "sub" / "c.png"));
    // The index counts from 1, so the second pair, All files, is 2.
    EXPECT_EQ(request.filterIndex, 2u) << "the type the user chose comes back";
    EXPECT_NE(refusal.find(Path(root / "missing.png")), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("File not found."), std::string::npos) << refusal;
    EXPECT_FALSE(ownerEnabled) << "the owner is disabled while the dialog runs";
    EXPECT_TRUE(W::IsWindowEnabled(owner)) << "and enabled again afterwards";
    // The list holds the window of every wait, message box included, and the same dialog several
    // times.
    for (W::WindowHandle dialog : script.dialogs)
        EXPECT_FALSE(W::IsWindow(dialog)) << "every dialog window is gone";
}

TEST_F(FileDialogTests, SaveAddsTheExtensionOfTheTypeAndAsksBeforeReplacing)
{
    W::FileDialogRequest request;
    request.owner = owner;
    // One type may hold several patterns, separated by semicolons inside its entry.
    request.filter = "JPEG image (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0PNG image\0*.png\0\0"s;
    request.defaultExtension = "jpg";
    request.flags = W::FileDialogFlags::OverwritePrompt;
    request.path = Path(root / "untitled");
    {
        // The enclosing block ends this script before the next one starts. There is a single idle
        // hook, and the destructor of a Script clears it.
        Script script({[&](W::WindowHandle dialog) {
            EXPECT_EQ(W::GetWindowText(dialog), "Save As");
            EXPECT_EQ(W::GetWindowText(Control(dialog, W::FileDialogControls::Name)), "untitled");
            EXPECT_EQ(Items(dialog), (std::vector<std::string>{"sub/", "b.jpg"}));
            TypeName(dialog, "photo");
            W::Input::Key(W::Keys::Return);
        }});
        ASSERT_TRUE(W::GetSaveFileName(request));
        EXPECT_EQ(request.path, Path(root / "photo.jpg")) << "a name without extension gets the default one";
    }
    std::vector<std::string> prompts;
    // The request is used again as the first call left it, so this dialog starts from photo.jpg.
    Script script({
        [&](W::WindowHandle dialog) {
            W::SetFocus(Control(dialog, W::FileDialogControls::Types));
            W::Input::Key(W::Keys::Down); // PNG image
        },
        [&](W::WindowHandle dialog) {
            // With the PNG type chosen, "a" becomes a.png although the default extension is still
            // jpg. That file exists, which brings up the question.
            TypeName(dialog, "a");
            W::Input::Key(W::Keys::Return);
        },
        [&](W::WindowHandle box) {
            prompts.push_back(MessageText(box));
            ClickOn(Control(box, W::DialogResults::No));
        },
        [&](W::WindowHandle dialog) {
            EXPECT_EQ(W::GetWindowText(dialog), "Save As") << "No keeps the dialog open";
            // The name is not typed again: the field has kept it, so Return alone leads to the
            // same question a second time.
            W::Input::Key(W::Keys::Return);
        },
        [&](W::WindowHandle box) {
            prompts.push_back(MessageText(box));
            ClickOn(Control(box, W::DialogResults::Yes));
        },
    });
    ASSERT_TRUE(W::GetSaveFileName(request));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(request.path, Path(root / "a.png")) << "the chosen type's extension";
    EXPECT_EQ(request.filterIndex, 2u);
    // Stops the test before prompts[0] is read from a vector that may be empty.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "a.png already exists.\nDo you want to replace it?");
}

TEST_F(FileDialogTests, PathsLongerThan260CharactersAreKeptWhole)
{
    fs::path deep = root;
    // Each round adds 33 characters, a separator and a name of 32, so the folder path ends between
    // 320 and 352 characters while each single name stays short.
    while (deep.string().size() < 320)
        deep /= "a-folder-with-a-rather-long-name";
    fs::create_directories(deep);
    Touch(deep / "picture.png");
    const std::string whole = Path(deep / "picture.png");
    ASSERT_GT(whole.size(), 260u);
    // Opening finishes after the first step. Saving finds the file in place and needs the second
    // step too, so Finished is not checked here.
    for (bool save : {false, true})
    {
        W::FileDialogRequest request;
        request.filter = "PNG image\0*.png\0\0"s;
        request.defaultExtension = save ? "png" : "";
        request.flags = save ? W::FileDialogFlags::OverwritePrompt : W::FileDialogFlags::FileMustExist;
        request.path = whole;
        Script script({
            [&](W::WindowHandle dialog) {
                EXPECT_EQ(W::GetWindowText(Control(dialog, W::FileDialogControls::Folder)), Path(deep));
                EXPECT_EQ(W::GetWindowText(Control(dialog, W::FileDialogControls::Name)), "picture.png");
                W::Input::Key(W::Keys::Return);
            },
            [&](W::WindowHandle box) { ClickOn(Control(box, W::DialogResults::Yes)); }, // saving asks first
        });
        ASSERT_TRUE(save ? W::GetSaveFileName(request) : W::GetOpenFileName(request));
        EXPECT_EQ(request.path, whole);
    }
}

TEST_F(FileDialogTests, CancellingLeavesTheRequestAsItWas)
{
    W::FileDialogRequest request;
    request.filter = "PNG image\0*.png\0\0"s;
    request.path = Path(root / "a.png");
    request.filterIndex = 1;
    {
        Script script({[&](W::WindowHandle dialog) {
            // b.jpg exists and could have been accepted, so an unchanged path below shows that
            // Escape discarded the typed name.
            TypeName(dialog, "b.jpg");
            W::Input::Key(W::Keys::Escape);
        }});
        EXPECT_FALSE(W::GetOpenFileName(request));
        EXPECT_TRUE(script.Finished());
    }
    {
        Script script({[&](W::WindowHandle dialog) { ClickOn(Control(dialog, W::DialogResults::Cancel)); }});
        EXPECT_FALSE(W::GetSaveFileName(request));
    }
    {
        Script script({}); // the script gives up at once: the dialog is cancelled
        EXPECT_FALSE(W::GetSaveFileName(request));
    }
    EXPECT_EQ(request.path, Path(root / "a.png"));
    EXPECT_EQ(request.filterIndex, 1u);
    // The blocks above have destroyed their scripts and so cleared the hook. The call has to
    // return at once here, or the test would hang.
    EXPECT_FALSE(W::GetOpenFileName(request)) << "headless without a script there is no one to answer";
}

TEST(MessageBoxTests, TheHookAnswersOrTheButtonsDo)
{
    // This hook answers for the box as a whole and its return value becomes the result, unlike the
    // idle hook, which works on a box that is really open.
    W::SetMessageBoxHook([](const W::MessageBoxRequest& request) {
        EXPECT_EQ(request.text, "Replace?");
        EXPECT_EQ(request.caption, "Question");
        return request.type == W::MessageBoxTypes::YesNo ? W::DialogResults::Yes : W::DialogResults::Cancel;
    });
    EXPECT_EQ(W::MessageBox(W::NoWindow, "Replace?", "Question", W::MessageBoxTypes::YesNo), W::DialogResults::Yes);
    // Left in place, the hook would also answer the cases below, and its checks would fail on
    // their other texts.
    W::SetMessageBoxHook(nullptr);
    EXPECT_EQ(W::MessageBox(W::NoWindow, "Replace?", "Question", W::MessageBoxTypes::YesNo), W::DialogResults::None)
        << "headless with no one to answer";
    struct Case
    {
        unsigned type;
        int key;
        int expected;
    };
    // Escape gives the most cautious answer the box offers: No where there is no Cancel, and Ok
    // where that is the single button. Return takes Yes in a Yes/No box.
    const Case cases[] = {
        {W::MessageBoxTypes::YesNo, W::Keys::Escape, W::DialogResults::No},
        {W::MessageBoxTypes::YesNo, W::Keys::Return, W::DialogResults::Yes},
        {W::MessageBoxTypes::OkCancel, W::Keys::Escape, W::DialogResults::Cancel},
        {W::MessageBoxTypes::Ok, W::Keys::Escape, W::DialogResults::Ok},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> buttons;
        Script script({[&](W::WindowHandle box) {
            // Collecting the captions proves that a real box with buttons was open when the key
            // was sent.
            for (W::WindowHandle child : W::GetChildren(box))
                if (W::GetClassName(child) == "BUTTON")
                    buttons.push_back(W::GetWindowText(child));
            W::Input::Key(c.key);
        }});
        EXPECT_EQ(W::MessageBox(W::NoWindow, "Text", "Caption", c.type), c.expected) << c.type << " " << c.key;
        EXPECT_FALSE(buttons.empty());
    }
}

TEST_F(FileDialogTests, ASizableDialogKeepsItsRowsAtTheBottomAndItsButtonsAtTheRight)
{
    // The flag decides just the frame style. The program can resize both dialogs, and the layout
    // has to follow in both.
    for (bool sizable : {true, false})
    {
        W::FileDialogRequest request;
        request.filter = "PNG image\0*.png\0\0"s;
        request.flags = sizable ? W::FileDialogFlags::EnableSizing : 0;
        request.path = Path(root) + "/";
        W::Rect listBefore, listAfter, okBefore, okAfter;
        bool thickFrame = false;
        Script script({[&](W::WindowHandle dialog) {
            thickFrame = (W::GetStyle(dialog) & W::Styles::ThickFrame) != 0;
            listBefore = W::GetWindowRect(Control(dialog, W::FileDialogControls::List));
            okBefore = W::GetWindowRect(Control(dialog, W::DialogResults::Ok));
            W::Rect outer = W::GetWindowRect(dialog);
            // NoMove makes the call ignore the 0, 0 position. The outer corner stays put, so each
            // shift measured below comes from the layout alone.
            W::SetWindowPos(dialog, 0, 0, outer.Width() + 200, outer.Height() + 100,
                            W::PositionFlags::NoMove | W::PositionFlags::NoZOrder);
            // Measured in the same step, before the loop runs again, so the controls must already
            // have been moved during SetWindowPos.
            listAfter = W::GetWindowRect(Control(dialog, W::FileDialogControls::List));
            okAfter = W::GetWindowRect(Control(dialog, W::DialogResults::Ok));
            W::Input::Key(W::Keys::Escape);
        }});
        EXPECT_FALSE(W::GetOpenFileName(request));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(thickFrame, sizable);
        EXPECT_EQ(listAfter.Width(), listBefore.Width() + 200) << "the list takes the room";
        EXPECT_EQ(listAfter.Height(), listBefore.Height() + 100);
        EXPECT_EQ(okAfter.left, okBefore.left + 200) << "the buttons stay at the right";
        EXPECT_EQ(okAfter.top, okBefore.top + 100) << "and the rows at the bottom";
    }
}

// Letters get their characters when the dialog's loop translates their keys; other characters come from the
// display as they are typed. Queued together before the loop runs, they still reach the name field in typing order.
TEST_F(FileDialogTests, TypedLettersAndCharactersReachTheNameInTheirOrder)
{
    W::FileDialogRequest request;
    request.filter = "All files\0*.*\0\0"s;
    request.path = Path(root) + "/";
    std::string typed;
    Script script({
        [&](W::WindowHandle dialog) {
            // Typing nothing still focuses and empties the name field, so the text read later is
            // just what follows here.
            TypeName(dialog, "");
            W::Input::Key('A');
            W::Input::Char(';');
            // Shift is up again before the loop translates B, so the capital shows that a queued
            // key keeps the Shift state from when it was pressed.
            W::Input::KeyDown(W::Keys::Shift);
            W::Input::Key('B');
            W::Input::KeyUp(W::Keys::Shift);
            W::Input::Char('-');
            W::Input::Key('7');
            W::Input::Char('.');
        },
        [&](W::WindowHandle dialog) {
            // Read one step later, because the queued input is handled between the two steps.
            typed = W::GetWindowText(Control(dialog, W::FileDialogControls::Name));
            W::Input::Key(W::Keys::Escape);
        },
    });
    EXPECT_FALSE(W::GetSaveFileName(request));
    EXPECT_TRUE(script.Finished());
    // Key 'A' without Shift gives "a", Char adds ";", Shift with 'B' gives "B", and "-", "7" and
    // "." follow. Characters overtaking the untranslated keys would give ";-." first.
    EXPECT_EQ(typed, "a;B-7.");
}
