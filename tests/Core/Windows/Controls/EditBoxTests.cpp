#include "Core/Types/Expression.h"
#include "Core/Windows/Controls/EditBox.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using Core::Types::String;
using Core::Windows::WindowHandle;
using Core::Windows::Controls::EditBox;
using Core::Windows::Controls::EditBoxHandler;
namespace Native = Platform::Windowing;

namespace
{
void Pump()
{
    Native::Message message;
    while (Native::PeekMessage(message, Native::NoWindow, 0, 0, true))
    {
        Native::TranslateMessage(message);
        Native::DispatchMessage(message);
    }
}

// Records the calls in order as short words.
class Recorder : public EditBoxHandler
{
public:
    std::vector<std::string> calls;
    bool acceptCommit = true;
    bool destroyOnCommit = false;
    void OnEditCancel(EditBox*) override { calls.push_back("cancel"); }
    void OnEditChanged(EditBox*) override { calls.push_back("changed"); }
    bool OnEditCommitted(EditBox* box, bool byReturn) override
    {
        calls.push_back(byReturn ? "commit-return" : "commit-focus");
        if (destroyOnCommit)
            Native::DestroyWindow(box->handle);
        return acceptCommit;
    }
    void OnEditValidityChanged(EditBox*, std::uint32_t error) override
    {
        calls.push_back(error ? "invalid" : "valid");
    }
    void OnEditAbandoned(EditBox*) override { calls.push_back("abandoned"); }
};

class EditBoxTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Native::IsClassRegistered("EditBoxHost"))
        {
            Native::WindowClass windowClass;
            windowClass.name = "EditBoxHost";
            windowClass.procedure = Native::DefWindowProc;
            ASSERT_TRUE(Native::RegisterClass(windowClass));
        }
        host = Native::CreateWindow(0, "EditBoxHost", "", Native::Styles::Visible | Native::Styles::ClipChildren, 50,
                                    50, 600, 200, Native::NoWindow, 0, nullptr);
        ASSERT_NE(host, Native::NoWindow);
        other = Native::CreateWindow(0, "EDIT", "", Native::Styles::Child | Native::Styles::Visible, 0, 150, 100, 20,
                                     host, 0, nullptr);
    }
    void TearDown() override
    {
        Native::DestroyWindow(host);
        Pump();
    }
    void Focus(EditBox* box)
    {
        Native::SetFocus(box->handle);
        Pump();
        recorder.calls.clear();
    }
    static void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            Native::Input::Char(c);
        Pump();
    }
    static void Key(int key)
    {
        Native::Input::Key(key);
        Pump();
    }
    void LoseFocus()
    {
        Native::SetFocus(other);
        Pump();
    }
    Native::WindowHandle host = Native::NoWindow;
    Native::WindowHandle other = Native::NoWindow;
    Recorder recorder;
};
} // namespace

TEST_F(EditBoxTests, IntegersOnlyBoxesDropLettersAndTheDecimalPoint)
{
    EditBox* box = EditBox::Create(WindowHandle(host), &recorder, EditBox::SunkenEdge);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->integersOnly);
    EXPECT_EQ(Native::GetWindowRect(box->handle).Width(), 500);
    Focus(box);
    Type(u"12a.-3\b\t");
    EXPECT_EQ(Native::GetWindowText(box->handle), "12-");
    EXPECT_EQ(recorder.calls, std::vector<std::string>(5, "changed"));
    // Tab is left to the dialog.
    EXPECT_EQ(Native::SendMessage(box->handle, Native::Messages::GetDialogCode, Native::Keys::Tab, 0) &
                  Native::WantAllKeys,
              0);
    EXPECT_NE(Native::SendMessage(box->handle, Native::Messages::GetDialogCode, Native::Keys::Return, 0) &
                  Native::WantAllKeys,
              0);
}

TEST_F(EditBoxTests, ReturnCommitsAndEscapeCancels)
{
    EditBox* box = EditBox::Create(WindowHandle(host), &recorder, 0, 0, 0, 200, 22);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->integersOnly);
    Focus(box);
    Type(u"ab");
    recorder.calls.clear();
    Key(Native::Keys::Return);
    Key(Native::Keys::Escape);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"commit-return", "cancel"}));
    EXPECT_EQ(Native::GetWindowText(box->handle), "ab");
}

TEST_F(EditBoxTests, InvalidExpressionsNeitherCommitNorCloseAndAreAbandonedOnFocusLoss)
{
    EditBox* box = EditBox::CreateNumeric(WindowHandle(host), &recorder, Core::Types::Expression::PlainNumber, 0);
    ASSERT_NE(box, nullptr);
    Focus(box);
    Type(u"2x)(");
    EXPECT_EQ(Native::GetWindowText(box->handle), "2)(");
    EXPECT_NE(box->expressionError, 0u);
    EXPECT_TRUE(box->IsInvalid());
    Key(Native::Keys::Return);
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "commit-return"), 0);
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "invalid"), 1);
    recorder.calls.clear();
    LoseFocus();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"abandoned"}));

    // Mended text becomes valid again and commits on Return.
    Focus(box);
    box->SetText(String(u"2*(3)"));
    Type(u"1");
    EXPECT_EQ(box->expressionError, 0u);
    Key(Native::Keys::Return);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"valid", "changed", "commit-return"}));
}

TEST_F(EditBoxTests, FocusLossCommitRules)
{
    struct Case
    {
        const char* name;
        bool accept;
        bool closing;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"accepted", true, false, {"commit-focus"}},
        {"refused", false, false, {"commit-focus", "abandoned"}},
        {"closing", true, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditBox* box = EditBox::Create(WindowHandle(host), &recorder, 0, 0, 0, 200, 22);
        ASSERT_NE(box, nullptr);
        Focus(box);
        recorder.acceptCommit = c.accept;
        box->closing = c.closing;
        LoseFocus();
        EXPECT_EQ(recorder.calls, c.calls);
        Native::DestroyWindow(box->handle);
    }
}

TEST_F(EditBoxTests, AHandlerMayDestroyTheBoxWhileItCommits)
{
    EditBox* box = EditBox::Create(WindowHandle(host), &recorder, 0, 0, 0, 200, 22);
    ASSERT_NE(box, nullptr);
    Native::WindowHandle native = box->handle;
    Focus(box);
    recorder.destroyOnCommit = true;
    recorder.acceptCommit = false;
    LoseFocus();
    EXPECT_FALSE(Native::IsWindow(native));
    // The box is gone: it is not reported abandoned as well.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"commit-focus"}));
}

TEST_F(EditBoxTests, IntegersAndSelectedText)
{
    EditBox* box = EditBox::Create(WindowHandle(host), &recorder, EditBox::ReadOnly);
    ASSERT_NE(box, nullptr);
    box->SetInteger(-42);
    EXPECT_EQ(Native::GetWindowText(box->handle), "-42");
    auto [from, to] = Native::Controls::Edit::GetSelection(box->handle);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 3);
    struct Case
    {
        const char16_t* text;
        int value;
    };
    for (Case c : {Case{u"  17", 17}, Case{u"-7x", -7}, Case{u"+3", 3}, Case{u"abc", 0}, Case{u"", 0},
                   Case{u"99999999999", INT_MAX}, Case{u"-99999999999", INT_MIN}})
    {
        box->SetText(String(c.text));
        EXPECT_EQ(box->GetInteger(), c.value) << String(c.text).ToUtf8String();
    }
    // Read-only: typing changes nothing.
    Focus(box);
    box->SetText(String(u"5"));
    Type(u"9");
    EXPECT_EQ(Native::GetWindowText(box->handle), "5");
}
