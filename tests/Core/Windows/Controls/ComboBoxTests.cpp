#include "Core/Windows/Controls/ComboBox.h"

#include "Platform/Windowing/Controls/Controls.h"
#include "../WindowFixture.h"
#include "ToolkitFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ToolkitTests;
using Core::Types::String;
using Core::Windows::WindowHandle;
using Core::Windows::Controls::ComboBox;
using Core::Windows::Controls::ComboBoxHandler;
using Core::Windows::Controls::ComboBoxItem;

namespace
{
// An item with a value of its own.
class LampItem : public ComboBoxItem
{
public:
    LampItem(const char16_t* caption, int value) : ComboBoxItem(String(caption)), value(value) {}
    int value;
};

class Recorder : public ComboBoxHandler
{
public:
    std::vector<std::string> calls;
    std::vector<int> chosenValues;
    bool stillDropped = false;
    void OnSelectionChosen(ComboBox* box) override
    {
        calls.push_back("chosen");
        auto* item = static_cast<LampItem*>(box->GetSelectedItem());
        chosenValues.push_back(item ? item->value : -1);
        stillDropped = Native::Controls::ComboBox::GetDroppedState(box->GetComboBox().handle) != 0;
    }
    void OnComboBoxClosed(ComboBox*) override { calls.push_back("closed"); }
};

class ComboBoxTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = MakeHost();
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override
    {
        if (host != nullptr)
            host->Destroy();
        Pump();
    }
    ComboBox* Make(bool sorted)
    {
        ComboBox* box = ComboBox::Create(*host, &recorder, sorted);
        if (box != nullptr)
            Native::MoveWindow(box->handle, 20, 20, 160, 24, true);
        Pump();
        return box;
    }
    static std::vector<std::string> NativeTexts(const ComboBox& box)
    {
        std::vector<std::string> texts;
        auto count = Native::Controls::ComboBox::GetCount(box.GetComboBox().handle);
        for (std::intptr_t i = 0; i < count; ++i)
        {
            std::string text;
            Native::Controls::ComboBox::GetItemText(box.GetComboBox().handle, i, text);
            texts.push_back(text);
        }
        return texts;
    }
    // Opens the list with a click on the field.
    static void Open(const ComboBox& box)
    {
        ClickAt(box.GetComboBox().handle, 20, 5);
        ASSERT_TRUE(Native::Controls::ComboBox::GetDroppedState(box.GetComboBox().handle));
    }
    static void ClickItem(const ComboBox& box, int index)
    {
        Native::WindowHandle native = box.GetComboBox().handle;
        Platform::Paint::Rect rect = Native::Controls::ComboBox::GetDroppedControlRect(native);
        int height = Native::Controls::ComboBox::GetItemHeight(native, 0);
        Native::Input::AdvanceTime(1000);
        Native::Input::Click(rect.left + 10, rect.top + 1 + index * height + height / 2);
        Pump();
    }
    HostWindow* host = nullptr;
    Recorder recorder;
};
} // namespace

TEST_F(ComboBoxTests, ASortedBoxKeepsEqualCaptionsInTheOrderAdded)
{
    ComboBox* box = Make(true);
    ASSERT_NE(box, nullptr);
    auto* b1 = new LampItem(u"b", 1);
    auto* a = new LampItem(u"a", 2);
    auto* b2 = new LampItem(u"b", 3);
    auto* c = new LampItem(u"c", 4);
    EXPECT_EQ(a->index, -1);
    EXPECT_EQ(a->owner, nullptr);
    for (auto* item : {b1, a, b2})
        ASSERT_TRUE(box->AddItem(item));
    ASSERT_TRUE(box->AddItem(c));
    EXPECT_EQ(NativeTexts(*box), (std::vector<std::string>{"a", "b", "b", "c"}));
    const auto& items = box->GetItems();
    ASSERT_EQ(items.Count(), 4u);
    EXPECT_EQ(items[0], a);
    EXPECT_EQ(items[1], b1);
    EXPECT_EQ(items[2], b2);
    EXPECT_EQ(items[3], c);
    for (std::uint32_t i = 0; i < items.Count(); ++i)
    {
        EXPECT_EQ(items[i]->index, static_cast<int>(i));
        EXPECT_EQ(items[i]->owner, box);
    }
    EXPECT_FALSE(box->AddItem(nullptr));
    EXPECT_EQ(items.Count(), 4u);
}

TEST_F(ComboBoxTests, AnUnsortedBoxKeepsTheOrderOfAdding)
{
    ComboBox* box = Make(false);
    ASSERT_NE(box, nullptr);
    for (const char16_t* caption : {u"zeta", u"alpha", u"mu"})
        ASSERT_TRUE(box->AddItem(new LampItem(caption, 0)));
    EXPECT_EQ(NativeTexts(*box), (std::vector<std::string>{"zeta", "alpha", "mu"}));
    EXPECT_EQ(box->GetItems()[2]->index, 2);
    EXPECT_EQ(box->GetSelectedItem(), nullptr) << "nothing is selected at first";
}

TEST_F(ComboBoxTests, ChoosingAnItemTellsTheHandlerAfterTheListClosed)
{
    ComboBox* box = Make(false);
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < 3; ++i)
        box->AddItem(new LampItem(i == 0 ? u"Spot" : i == 1 ? u"Wash" : u"Beam", 10 + i));
    Open(*box);
    EXPECT_TRUE(recorder.calls.empty());
    ClickItem(*box, 2);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"chosen", "closed"}));
    EXPECT_EQ(recorder.chosenValues, (std::vector<int>{12}));
    EXPECT_FALSE(recorder.stillDropped) << "the native box finished closing first";
    EXPECT_EQ(box->GetSelectedItem(), box->GetItems()[2]);

    // Cancelling with Escape tells the handler too, with the selection unchanged.
    recorder.calls.clear();
    Open(*box);
    Native::Input::Key(Native::Keys::Escape);
    Pump();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"chosen", "closed"}));
    EXPECT_EQ(recorder.chosenValues, (std::vector<int>{12, 12}));
}

TEST_F(ComboBoxTests, TheDroppedWidthFitsTheWidestCaption)
{
    ComboBox* box = Make(false);
    ASSERT_NE(box, nullptr);
    Native::WindowHandle native = box->GetComboBox().handle;
    Open(*box);
    EXPECT_EQ(Native::Controls::ComboBox::GetDroppedWidth(native), 0) << "an empty box";
    Native::Input::Key(Native::Keys::Escape);
    Pump();

    const char16_t* longest = u"A moving head with a very long name indeed";
    box->AddItem(new LampItem(u"Short", 0));
    box->AddItem(new LampItem(longest, 1));
    Open(*box);
    int width = Platform::Paint::MeasureText(box->GetFont(0), String(longest).ToUtf8String()).width;
    EXPECT_EQ(Native::Controls::ComboBox::GetDroppedWidth(native), width + 4);
    Platform::Paint::Rect list = Native::Controls::ComboBox::GetDroppedControlRect(native);
    EXPECT_EQ(list.Width(), width + 4) << "wider than the field";
    Native::Input::Key(Native::Keys::Escape);
    Pump();
}

TEST_F(ComboBoxTests, TheNativeBoxFillsTheWindowWithRoomForItsListAndTakesTheFocus)
{
    ComboBox* box = Make(false);
    ASSERT_NE(box, nullptr);
    Native::WindowHandle native = box->GetComboBox().handle;
    EXPECT_EQ(Native::GetParent(native), box->handle);
    EXPECT_NE(Native::GetStyle(box->handle) & Native::Styles::TabStop, 0u);
    Native::MoveWindow(box->handle, 20, 20, 210, 30, true);
    Pump();
    Native::Rect rect = Native::GetWindowRect(native);
    Native::Rect outer = Native::GetWindowRect(box->handle);
    EXPECT_EQ(rect.left, outer.left);
    EXPECT_EQ(rect.top, outer.top);
    EXPECT_EQ(rect.Width(), 210);
    EXPECT_EQ(Native::GetClientRect(native).Width(), 210) << "no frame scroll bar beside the field";
    box->AddItem(new LampItem(u"Spot", 0));
    Platform::Paint::Rect list = Native::Controls::ComboBox::GetDroppedControlRect(native);
    // The list's room is what lies below the field in the 30 + 160 pixels the native box was given.
    int field = rect.Height();
    int item = Native::Controls::ComboBox::GetItemHeight(native, 0);
    EXPECT_EQ(list.top, rect.bottom);
    EXPECT_LE(item, 30 + 160 - field);

    int textHeight = box->GetFont(0)->LineHeight();
    EXPECT_EQ(item, textHeight);
    EXPECT_EQ(Native::Controls::ComboBox::GetItemHeight(native, -1), textHeight);
    EXPECT_EQ(box->GetPreferredSize(), (Core::Types::Composite::Vector2i{textHeight + 8, textHeight + 8}));

    host->childFocusChanges = 0;
    Native::SetFocus(box->handle);
    Pump();
    EXPECT_EQ(Native::GetFocus(), native);
    EXPECT_GT(host->childFocusChanges, 0) << "the native box's focus reaches the ancestors";
    int before = host->childFocusChanges;
    Native::SetFocus(host->handle);
    Pump();
    EXPECT_GT(host->childFocusChanges, before) << "so does its loss";
}

TEST_F(ComboBoxTests, ItemsAreDeletedWithTheBox)
{
    struct Counted : ComboBoxItem
    {
        explicit Counted(int& deleted) : ComboBoxItem(String(u"x")), deleted(deleted) {}
        ~Counted() override { ++deleted; }
        int& deleted;
    };
    int deleted = 0;
    ComboBox* box = Make(true);
    ASSERT_NE(box, nullptr);
    box->AddItem(new Counted(deleted));
    box->AddItem(new Counted(deleted));
    box->Destroy();
    Pump();
    EXPECT_EQ(deleted, 2);
}

TEST(ComboBoxDpiTests, TheDroppedWidthMarginGrowsWithTheDpi)
{
    WindowTests::DpiAwareProcess process;
    Native::SetMonitors({Native::Monitor{Native::Rect{0, 0, 1920, 1080}, Native::Rect{0, 0, 1920, 1040}, 144}});
    HostWindow* host = MakeHost();
    ASSERT_NE(host, nullptr);
    Recorder recorder;
    ComboBox* box = ComboBox::Create(*host, &recorder, false);
    ASSERT_NE(box, nullptr);
    Native::MoveWindow(box->handle, 20, 20, 60, 30, true);
    box->AddItem(new LampItem(u"Profile spot", 0));
    ClickAt(box->GetComboBox().handle, 20, 5);
    Platform::Paint::FontHandle font = box->GetFont(0);
    EXPECT_EQ(font, Core::Windows::Window::DpiFont::Get(144, 0)) << "the box's font is that of its DPI";
    int width = Platform::Paint::MeasureText(font, "Profile spot").width;
    EXPECT_EQ(Native::Controls::ComboBox::GetDroppedWidth(box->GetComboBox().handle), width + 6);
    Native::Input::Key(Native::Keys::Escape);
    Pump();

    // After the parent's DPI change the native box takes the font of the new DPI and its item heights.
    Native::SetMonitorDpi(0, 192);
    Pump();
    Native::SendMessage(box->handle, Native::Messages::DpiChangedAfterParent, 0, 0);
    Platform::Paint::FontHandle larger = Core::Windows::Window::DpiFont::Get(192, 0);
    EXPECT_EQ(Platform::Windowing::Controls::GetControlFont(box->GetComboBox().handle), larger);
    EXPECT_EQ(Native::Controls::ComboBox::GetItemHeight(box->GetComboBox().handle, 0), larger->LineHeight());
    host->Destroy();
    Pump();
}
