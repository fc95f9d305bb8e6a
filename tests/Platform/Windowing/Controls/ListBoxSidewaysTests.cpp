/*
 * Checks list boxes and an edit box in what they ask of their parent, and a list box that scrolls
 * sideways. A second host window, made in SetUp, answers two kinds of message from one shared
 * Answers object and hands the rest to HostProcedure. A test fills in that object, then types or
 * repaints, and looks at the result in the control or in the characters recorded. SetUp resets the
 * object, so no answer reaches the next test.
 */
#include "ControlFixture.h"

using namespace ControlTests;

namespace
{
// Answers CharToItem with what a test sets and colours edit text, keeping the other host behaviour.
struct Answers
{
    // -1 leaves the character to the list box, so a test that sets nothing changes nothing.
    std::intptr_t charToItem = -1;
    std::vector<unsigned> characters;
    bool colourEdits = false;
};
// A plain window procedure has no object of its own to keep state in, so it and the tests meet at
// this one static.
Answers& Asked()
{
    static Answers answers;
    return answers;
}

std::intptr_t AnsweringHost(W::WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == W::Messages::CharToItem)
    {
        // The character is in the low 16 bits of wParam; the rest is masked off before it is
        // recorded.
        Asked().characters.push_back(static_cast<unsigned>(wParam & 0xFFFF));
        return Asked().charToItem;
    }
    // With the flag off the message falls through to HostProcedure, which gives the test a picture
    // without the colour to compare with.
    if (message == W::Messages::ControlColorEdit && Asked().colourEdits)
    {
        C::AskedColors(wParam)->text = 0xFF0000;
        return 1;
    }
    return HostProcedure(window, message, wParam, lParam);
}

class ListBoxSidewaysTests : public ControlTest
{
protected:
    void SetUp() override
    {
        Asked() = Answers{};
        ControlTest::SetUp();
        // The class stays registered after a test ends, so later tests in the same process find it
        // there and must not register it again.
        if (!W::IsClassRegistered("AnsweringHost"))
        {
            W::WindowClass windowClass;
            windowClass.name = "AnsweringHost";
            windowClass.procedure = AnsweringHost;
            ASSERT_TRUE(W::RegisterClass(windowClass));
        }
        answering = W::CreateWindow(0, "AnsweringHost", "", W::Styles::Visible | W::Styles::ClipChildren, 500, 100, 300,
                                    200, W::NoWindow, 0, nullptr);
        ASSERT_NE(answering, W::NoWindow);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: this window goes first, then what the base fixture
        // made.
        W::DestroyWindow(answering);
        ControlTest::TearDown();
    }
    W::WindowHandle answering = W::NoWindow;
};

// Counts the scroll messages a list box sends itself.
struct ScrollSpy
{
    std::vector<unsigned> vertical, horizontal;
};
} // namespace

TEST_F(ListBoxSidewaysTests, AWideExtentGivesAHorizontalBarThatScrollsTheItems)
{
    // Has to be set before the list box is made, because a box with items of fixed height asks its
    // parent for that height at creation.
    Host().measuredHeight = 18;
    W::WindowHandle list = Make(C::ClassNames::ListBox, "",
                                C::ListBoxStyles::OwnerDrawFixed | W::Styles::HorizontalScroll, 10, 10, 150, 120, 7);
    for (std::intptr_t colour : {0xE04040, 0x40A040})
        C::ListBox::AddItem(list, colour);
    // Every scroll passes through the list box's procedure as a message to itself.
    ScrollSpy spy;
    // The old procedure is known only once this call returns, so the lambda reads native by
    // reference. It refers to spy the same way, and both are locals of this test.
    W::WindowProcedure native = W::SetWindowProcedure(list, [&](const W::Message& message) {
        if (message.message == W::Messages::VerticalScroll)
            spy.vertical.push_back(static_cast<unsigned>(message.wParam & 0xFFFF));
        if (message.message == W::Messages::HorizontalScroll)
            spy.horizontal.push_back(static_cast<unsigned>(message.wParam & 0xFFFF));
        return W::CallWindowProcedure(native, message);
    });
    // The spy goes with this test, even when an assertion ends it early.
    struct Restore
    {
        W::WindowHandle window;
        W::WindowProcedure& procedure;
        // restore is declared after spy and native and so is destroyed before them, which takes
        // the lambda off the window while both still exist.
        ~Restore()
        {
            if (W::IsWindow(window))
                W::SetWindowProcedure(window, procedure);
        }
    } restore{list, native};
    EXPECT_EQ(W::GetClientRect(list).Width(), 150) << "the bars are drawn inside, the frame keeps no room for them";
    EXPECT_EQ(W::GetClientRect(list).Height(), 120);
    EXPECT_EQ(C::ListBox::GetHorizontalExtent(list), 0);
    C::ListBox::SetHorizontalExtent(list, 400);
    EXPECT_EQ(C::ListBox::GetHorizontalExtent(list), 400);
    Pump();
    // Drops what was drawn up to now, so front() below is the first item of the new painting.
    Host().drawn.clear();
    W::InvalidateRect(list, nullptr, true);
    Pump();
    ASSERT_FALSE(Host().drawn.empty());
    EXPECT_EQ(Host().drawn.front().rect.left, 0);
    EXPECT_EQ(Host().drawn.front().rect.Width(), 400) << "items are as wide as the extent";

    // The right arrow of the bar along the bottom, then the track right of the thumb.
    W::Rect client = W::GetClientRect(list);
    Click(list, client.right - 8, client.bottom - 8);
    int line = C::GetScrollPosition(list, C::ScrollBarKind::Horizontal);
    EXPECT_GT(line, 0);
    Click(list, client.right - 30, client.bottom - 8);
    int paged = C::GetScrollPosition(list, C::ScrollBarKind::Horizontal);
    // A page is the client width, held at the furthest position: the extent of 400 less 150 leaves
    // 250, so after a line step of 10 a page would end at 160.
    EXPECT_EQ(paged, std::min(400 - client.Width(), line + client.Width()));
    // Each click gives its scroll code and then EndScroll at the release. Right uses the same
    // codes as down.
    EXPECT_EQ(spy.horizontal, (std::vector<unsigned>{C::ScrollCodes::LineDown, C::ScrollCodes::EndScroll,
                                                     C::ScrollCodes::PageDown, C::ScrollCodes::EndScroll}));
    EXPECT_TRUE(spy.vertical.empty());
    EXPECT_NE(W::GetFocus(), list) << "the bars do not take the focus";
    Host().drawn.clear();
    W::InvalidateRect(list, nullptr, true);
    Pump();
    ASSERT_FALSE(Host().drawn.empty());
    EXPECT_EQ(Host().drawn.front().rect.left, -paged) << "the items move left by the scroll position";

    // The wheel scrolls vertically by messages too; a narrower extent brings the items back.
    for (int i = 0; i < 10; ++i)
        C::ListBox::AddItem(list, 0x808080);
    // The wheel distance sits in the high word of wParam. One notch of -120 becomes three line
    // steps, so the top index goes from 0 to 3; the twelve items of 18 need 216 pixels and only
    // 120 are there.
    W::SendMessage(list, W::Messages::MouseWheel, static_cast<std::uintptr_t>(-120) << 16, 0);
    EXPECT_EQ(spy.vertical, (std::vector<unsigned>(3, C::ScrollCodes::LineDown)));
    EXPECT_EQ(C::ListBox::GetTopIndex(list), 3);
    C::ListBox::SetHorizontalExtent(list, 100);
    // An extent of 100 fits into the width of 150, so there is nothing left to scroll and the
    // position falls back to 0.
    EXPECT_EQ(C::GetScrollPosition(list, C::ScrollBarKind::Horizontal), 0);
}

TEST_F(ListBoxSidewaysTests, TypedCharactersAreOfferedToTheParentFirst)
{
    Host().measuredHeight = 18;
    // Made without the Make helper because its parent has to be the answering window.
    W::WindowHandle list = W::CreateWindow(0, C::ClassNames::ListBox, "",
                                           W::Styles::Child | W::Styles::Visible | C::ListBoxStyles::OwnerDrawFixed |
                                               C::ListBoxStyles::WantKeyboardInput | C::ListBoxStyles::Notify,
                                           0, 0, 200, 150, answering, 3, nullptr);
    ASSERT_NE(list, W::NoWindow);
    for (int i = 0; i < 4; ++i)
        C::ListBox::AddItem(list, 0x404040);
    W::SetFocus(list);
    struct Case
    {
        std::intptr_t answer;
        int selection;
    };
    // -2: handled by the parent; -1: the list box's own (none); an index: selects it.
    const Case cases[] = {{2, 2}, {-2, 2}, {-1, 2}, {0, 0}, {9, 0}};
    // The cases build on each other: 2 selects row 2, -2 and -1 leave it there, 0 moves to row 0,
    // and 9 is past the four items and so changes nothing.
    for (const Case& c : cases)
    {
        Asked().charToItem = c.answer;
        Type(u"\r");
        EXPECT_EQ(C::ListBox::GetCurrentSelection(list), c.selection) << c.answer;
    }
    // The parent is asked once for each character, whatever it answered the time before.
    EXPECT_EQ(Asked().characters, std::vector<unsigned>(5, u'\r'));
    // Without the style nothing is asked; a parent that does not answer leaves the list box alone.
    W::WindowHandle plain = Make(C::ClassNames::ListBox, "", C::ListBoxStyles::OwnerDrawFixed, 0, 0, 100, 100, 4);
    W::WindowHandle unasked =
        Make(C::ClassNames::ListBox, "", C::ListBoxStyles::OwnerDrawFixed | C::ListBoxStyles::WantKeyboardInput, 0, 100,
             100, 100, 5);
    // The first box lacks the style and the second has a parent that gives no answer of its own;
    // neither adds to the five recorded characters.
    for (W::WindowHandle box : {plain, unasked})
    {
        C::ListBox::AddItem(box, 0x404040);
        W::SetFocus(box);
        Type(u"a");
        EXPECT_EQ(C::ListBox::GetCurrentSelection(box), -1);
    }
    EXPECT_EQ(Asked().characters.size(), 5u);
}

TEST_F(ListBoxSidewaysTests, AnEditBoxTakesItsTextColourFromItsParent)
{
    W::WindowHandle edit = W::CreateWindow(0, C::ClassNames::Edit, "Warning", W::Styles::Child | W::Styles::Visible, 10,
                                           10, 200, 24, answering, 1, nullptr);
    ASSERT_NE(edit, W::NoWindow);
    auto redPixels = [&] {
        auto image = W::CaptureWindow(answering);
        int red = 0;
        // The ranges are the edit box's own place in its parent: 10 plus 200 across and 10 plus 24
        // down.
        for (int y = 10; y < 34; ++y)
            for (int x = 10; x < 210; ++x)
            {
                std::uint32_t c = image->GetPixel(x, y) & 0xFFFFFF;
                // Limits instead of an exact colour, so that edge pixels of the letters blended
                // with the background can count as red too.
                red += (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60 ? 1 : 0;
            }
        return red;
    };
    Pump();
    EXPECT_EQ(redPixels(), 0);
    Asked().colourEdits = true;
    // The colour is asked for while painting, so setting the flag shows nothing until the box is
    // drawn again.
    W::InvalidateRect(edit, nullptr, true);
    Pump();
    EXPECT_GT(redPixels(), 10);
}
