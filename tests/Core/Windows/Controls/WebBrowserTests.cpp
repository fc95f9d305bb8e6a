/*
 * Loads HTML into a browser control and checks the parsed document, the rendered pixels, the
 * scroll position and the route of a right click. The fixture lays the browser over a borderless
 * host window and registers a Recorder as its owner handler. AboutPage supplies a long page from
 * the embedded files, and short literals serve where the content hardly matters. The heading test
 * works on a captured picture, which InkRows reduces to the rows that hold text.
 */
#include "Core/Windows/Controls/WebBrowser.h"

#include "Core/EmbeddedFiles.h"
#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Controls/ScrollBar.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include "Core/Windows/WindowFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace Core::Windows;
using Core::Types::String;
using Core::Windows::Controls::WebBrowser;
namespace Native = Platform::Windowing;
using WindowTests::Pump;

namespace
{
// The about page as the about dialog fills it in.
String AboutPage()
{
    // The table has to be set before Find can look the page up in it.
    Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
    const Core::EmbeddedFiles::Record* record = Core::EmbeddedFiles::Find("Texts/About.html");
    // A missing page becomes a null string, which the heading test reports with a message of its
    // own.
    if (record == nullptr)
        return String();
    String page(static_cast<const char*>(record->data), static_cast<int>(record->size), String::Encoding::EightBit);
    // Format runs once per value on the same string, so the order of this list decides which value
    // lands where. The third one is the heading text that a test below expects.
    for (const char16_t* value : {u"white", u"black", u"Quorvex 2020 Showdeck", u"2020.0.41", u"", u"",
                                  u"Running on Test adapter<br />Driver version: 1.2.3<br />Driver date: 2020-03-05"})
        page.Format(String(value));
    return page;
}

// Records the sender, the window and the number of calls, so a test can tell a single correct call
// from a repeated or misdirected one.
class Recorder : public WebBrowser::OwnerHandler
{
public:
    void OnBrowserContextMenu(WebBrowser& browser, WindowHandle window) override
    {
        seen = &browser;
        handle = window;
        ++calls;
    }
    WebBrowser* seen = nullptr;
    WindowHandle handle;
    int calls = 0;
};

// A top-level window that counts the context-menu requests that reach it.
class Host : public Window
{
public:
    // Counts the request and lets it end here. A count of 0 thus shows that the browser did not
    // pass the request up to its parent.
    void OnContextMenu(WindowHandle&, Core::Types::Composite::Vector2i) override { ++menus; }
    int menus = 0;
};

class WebBrowserTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed creation has deleted the object: it is kept only once it has its window.
        auto* made = new Host();
        ASSERT_TRUE(made->Create(WindowHandle(), String(u"About"), WindowFlags::Borderless, 100, 100, 800, 500));
        top = made;
        Native::ShowWindow(top->handle, Native::ShowCommands::Show);
        // The browser gets the address of a fixture member. TearDown destroys the windows before
        // the fixture's members go, so the handler outlives the browser.
        browser = WebBrowser::Create(WindowHandle(top->handle), &recorder);
        ASSERT_NE(browser, nullptr);
        Native::MoveWindow(browser->handle, 0, 0, 800, 500, true);
    }
    void TearDown() override
    {
        if (top != nullptr && top->IsValid())
            top->Destroy();
        Pump();
    }
    Host* top = nullptr;
    WebBrowser* browser = nullptr;
    Recorder recorder;
};

// Rows of the image column range that hold text: any pixel clearly darker than the white page.
std::vector<int> InkRows(const Platform::Paint::Bitmap& image, int left, int right, int top, int bottom)
{
    // Only the lowest byte, blue, is tested: black text has 0 there and counts, the white page has
    // 255 and does not. Text in pure blue would go unnoticed.
    std::vector<int> rows;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if ((WindowTests::Rgb(image, x, y) & 0xFF) < 0x80)
            {
                // Leaving the column loop at the first dark pixel enters each row once, so the
                // result is in rising order without duplicates.
                rows.push_back(y);
                break;
            }
    return rows;
}
} // namespace

TEST_F(WebBrowserTests, TheAboutPageShowsItsHeadingAtTheTopLeft)
{
    String page = AboutPage();
    ASSERT_TRUE(page.IsNotNull()) << "the about page is one of the embedded files";
    ASSERT_TRUE(browser->LoadHtml(page));
    const auto& blocks = browser->GetDocument().GetBlocks();
    ASSERT_GE(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].heading, 2);
    ASSERT_FALSE(browser->GetDocument().GetRuns().empty());
    EXPECT_EQ(browser->GetDocument().GetRuns()[0].text, "Quorvex 2020 Showdeck");
    EXPECT_EQ(browser->GetDocument().GetFontFamily(), "Arial");

    auto picture = Native::CaptureWindow(top->handle);
    ASSERT_NE(picture, nullptr);
    // Leaves the picture in the working directory, where it can be looked at.
    EXPECT_TRUE(Platform::Paint::WritePng(*picture, "WebBrowserTests-about.png"));
    Native::Rect client = Native::GetClientRect(browser->handle);
    // Point (0, 0) of the browser goes to the screen and then, less the window's corner, into the
    // picture. Every pixel position below starts from this left and top.
    int originX = 0, originY = 0;
    Native::ClientToScreen(browser->handle, originX, originY);
    Native::Rect window = Native::GetWindowRect(top->handle);
    const int left = originX - window.left, top = originY - window.top;
    EXPECT_EQ(WindowTests::Rgb(*picture, left + 2, top + 2), 0xFFFFFFu) << "the page is white";
    EXPECT_EQ(WindowTests::Rgb(*picture, left + client.Width() - 3, top + client.Height() - 3), 0xFFFFFFu);

    // The heading is the first ink from the top: bold, larger than the text after it, starting at the margin.
    std::vector<int> rows = InkRows(*picture, left, left + client.Width(), top, top + client.Height());
    ASSERT_FALSE(rows.empty());
    // Measured from the browser's top edge, not from the picture's.
    const int headingTop = rows.front() - top;
    EXPECT_GT(headingTop, 8) << "below the body margin and the heading's own margin";
    EXPECT_LT(headingTop, 40);
    // Split the rows into lines of text.
    std::vector<std::pair<int, int>> lines;
    // A row next to the previous one extends the current line; a gap starts a new one. Rows 20,
    // 21, 22, 30, 31 become (20, 22) and (30, 31), since 30 is greater than 22 + 1.
    for (int row : rows)
        if (lines.empty() || row > lines.back().second + 1)
            lines.emplace_back(row, row);
        else
            lines.back().second = row;
    ASSERT_GE(lines.size(), 3u);
    // Both end rows belong to the line, hence the 1: (20, 22) is 3 rows high.
    const int headingHeight = lines[0].second - lines[0].first + 1;
    const int versionHeight = lines[1].second - lines[1].first + 1;
    EXPECT_GT(headingHeight, versionHeight) << "the heading is larger than the version line";
    // The difference of the row numbers must be at least 9, which means 8 or more blank rows
    // between the lines.
    EXPECT_GT(lines[1].first - lines[0].second, 8) << "a margin lies between the heading and the paragraph";
    // Its first ink column lies at the left margin.
    int firstColumn = -1;
    for (int x = left; x < left + 100 && firstColumn < 0; ++x)
        for (int y = lines[0].first; y <= lines[0].second; ++y)
            if ((WindowTests::Rgb(*picture, x, y) & 0xFF) < 0x80)
            {
                firstColumn = x - left;
                break;
            }
    // The range begins at the usual 8-pixel body margin and leaves a few columns for the blank
    // space before the first letter.
    EXPECT_GE(firstColumn, 8);
    EXPECT_LE(firstColumn, 12);
}

TEST_F(WebBrowserTests, LongPagesScrollAndKeepTheirPlaceWhenResized)
{
    ASSERT_TRUE(browser->LoadHtml(AboutPage()));
    Native::Controls::ScrollInfo info;
    Native::Controls::GetScrollInfo(browser->handle, Native::Controls::ScrollBarKind::Vertical, info);
    // The range runs from 0 to the maximum inclusive, so a content height of 1000 gives a maximum
    // of 999.
    EXPECT_EQ(info.maximum, browser->GetDocument().GetContentHeight() - 1);
    EXPECT_EQ(static_cast<int>(info.page), Native::GetClientRect(browser->handle).Height());
    ASSERT_GT(info.maximum, static_cast<int>(info.page)) << "the licence texts are longer than the window";
    // Wheel input may go to the focused window, so the browser takes the focus first.
    Native::SetFocus(browser->handle);
    int x = 0, y = 0;
    WindowTests::ClientCentre(browser->handle, x, y);
    Native::Input::Wheel(x, y, -120);
    Pump();
    EXPECT_EQ(browser->GetScrollPosition(), 48) << "three lines of 16 pixels a notch";
    Native::SendMessage(browser->handle, Native::Messages::VerticalScroll, Native::Controls::ScrollCodes::Bottom, 0);
    // The last position puts the final row at the bottom edge: with a maximum of 999 and a page of
    // 500 it is 500, which shows rows 500 to 999.
    const int last = info.maximum - static_cast<int>(info.page) + 1;
    EXPECT_EQ(browser->GetScrollPosition(), last);
    // The browser is still scrolled to the end here, so falling back to 0 on the resize would
    // show.
    Native::MoveWindow(browser->handle, 0, 0, 800, 400, true);
    EXPECT_GT(browser->GetScrollPosition(), 0) << "a smaller window keeps its place";
    // Loaded while the old page is scrolled down; otherwise the 0 below would prove nothing.
    ASSERT_TRUE(browser->LoadHtml(String(u"<p>short</p>")));
    EXPECT_EQ(browser->GetScrollPosition(), 0) << "a new page starts at its top";
    // A String made without a value is refused with false.
    EXPECT_FALSE(browser->LoadHtml(String()));
}

TEST_F(WebBrowserTests, ARightClickGoesToTheOwnerHandlerInsteadOfAMenu)
{
    ASSERT_TRUE(browser->LoadHtml(String(u"<p>text</p>")));
    int x = 0, y = 0;
    WindowTests::ClientCentre(browser->handle, x, y);
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(x, y, Native::Input::Button::Right);
    Pump();
    // The press and release of the button together must lead to exactly one call.
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.seen, browser);
    EXPECT_EQ(recorder.handle.handle, browser->handle);
    EXPECT_EQ(top->menus, 0) << "the request does not go on to the parent";
}
