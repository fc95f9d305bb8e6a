/*
 * Creates static text controls inside real host windows and checks them from outside: by captured
 * pixels, native styles, fonts, preferred size and window text. The colour tests make a parent,
 * create the static in it, move it to a known rectangle and then sample the root window's picture
 * with PixelAt and CountPixels. What the static looks like depends on its parent, so one test uses
 * toolkit hosts from MakeHost and another a plain native class. A test that runs through ends by
 * destroying its host and pumping, so the next one starts without its windows or messages.
 */
#include "Core/Windows/Controls/Static.h"

#include "../WindowFixture.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "ToolkitFixture.h"

#include <gtest/gtest.h>

using namespace ToolkitTests;
using Core::Types::Color;
using Core::Types::String;
using Core::Windows::WindowHandle;
using Core::Windows::Controls::Static;
namespace Flags = Core::Windows::WindowFlags;

namespace
{
// The limits leave room for slightly blended text edges: 0xFF0000 passes, while 0xFF8080, half way
// to white, fails because 128 is not below 90.
bool IsRed(std::uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) > 180 && ((rgb >> 8) & 0xFF) < 90 && (rgb & 0xFF) < 90;
}
// Red must stay below 90 here and exceed 180 in IsRed, so no pixel can pass both tests.
bool IsDark(std::uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) < 90 && ((rgb >> 8) & 0xFF) < 90 && (rgb & 0xFF) < 90;
}

// How many pixels of the static's text area pass a test.
template <typename Test> int CountPixels(Native::WindowHandle control, Test test)
{
    // The picture covers the whole root window, while both rectangles are in screen coordinates.
    // Subtracting the root's corner converts them: a control at screen x 70 in a root that starts
    // at 60 begins in picture column 10.
    Native::WindowHandle root = Native::GetRoot(control);
    auto picture = Native::CaptureWindow(root);
    Native::Rect outer = Native::GetWindowRect(root);
    Native::Rect rect = Native::GetWindowRect(control);
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            count += test(picture->GetPixel(x - outer.left, y - outer.top) & 0xFFFFFF) ? 1 : 0;
    return count;
}

// Answers nothing itself, so a static in such a window gets the system's default treatment from
// its parent.
std::intptr_t PlainHostProcedure(Native::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam)
{
    return Native::DefWindowProc(window, message, wParam, lParam);
}
} // namespace

TEST(StaticTests, TheToolkitParentPaintsTheTextColourAndTheWhiteBackground)
{
    const std::uint32_t face = Platform::Paint::GetSystemColor(Platform::Paint::SystemColor::ButtonFace);
    struct Case
    {
        const char* name;
        std::uint32_t parentFlags;
        bool askWhite;
        bool red;
        bool expectWhite;
    };
    // The last row is the special one: it does not ask for white, yet expects it, because the
    // framed parent alone brings the white background.
    const Case cases[] = {
        {"plain", 0, false, false, false},
        {"white and red", 0, true, true, true},
        {"red on the button face", 0, false, true, false},
        {"framed parent", Flags::Framed, false, false, true},
    };
    for (const Case& c : cases)
    {
        // The rows share the same checks, so the trace tells which row a failure belongs to.
        SCOPED_TRACE(c.name);
        HostWindow* host = MakeHost(c.parentFlags);
        ASSERT_NE(host, nullptr);
        Static* text = Static::Create(*host, String(u"Haze level"), c.askWhite);
        ASSERT_NE(text, nullptr);
        // This reads the outcome, not the request: in the framed row false went in and true must
        // come out.
        EXPECT_EQ(text->whiteBackground, c.expectWhite);
        // The mask drops the alpha byte of ToArgb, leaving the three colour channels to compare.
        EXPECT_EQ(text->textColor.ToArgb() & 0xFFFFFF,
                  Platform::Paint::GetSystemColor(Platform::Paint::SystemColor::ButtonText));
        // Set before the move below, whose repaint flag has the control drawn again with the new
        // colour.
        if (c.red)
            text->textColor = Color(255, 0, 0);
        Native::MoveWindow(text->handle, 10, 10, 200, 30, true);
        // The point lies 5 pixels in from the lower right corner of the 200 by 30 control, clear
        // of the short caption, so it shows the background.
        EXPECT_EQ(PixelAt(text->handle, 195, 25), c.expectWhite ? 0xFFFFFFu : face);
        // A low bound is enough to prove that text was drawn; the exact count depends on the font.
        EXPECT_GT(CountPixels(text->handle, c.red ? IsRed : IsDark), 10);
        if (!c.red)
        {
            EXPECT_EQ(CountPixels(text->handle, IsRed), 0);
        }
        host->Destroy();
        Pump();
    }
}

// Asks for white and red but expects the button face and dark text: both settings take effect
// through a toolkit parent, and this host is none.
TEST(StaticTests, AParentOfAnotherClassLeavesTheDefaultColours)
{
    Native::WindowClass windowClass;
    windowClass.name = "PlainStaticHost";
    windowClass.procedure = PlainHostProcedure;
    ASSERT_TRUE(Native::RegisterClass(windowClass));
    Native::WindowHandle host = Native::CreateWindow(0, "PlainStaticHost", "", Native::Styles::Visible, 50, 50, 300,
                                                     100, Native::NoWindow, 0, nullptr);
    Static* text = Static::Create(WindowHandle(host), String(u"Haze level"), true);
    ASSERT_NE(text, nullptr);
    text->textColor = Color(255, 0, 0);
    Native::MoveWindow(text->handle, 10, 10, 200, 30, true);
    EXPECT_EQ(PixelAt(text->handle, 195, 25), Platform::Paint::GetSystemColor(Platform::Paint::SystemColor::ButtonFace));
    EXPECT_EQ(CountPixels(text->handle, IsRed), 0);
    EXPECT_GT(CountPixels(text->handle, IsDark), 10);
    Native::DestroyWindow(host);
    Pump();
}

// The expected height is one more than the measured one: a text extent of 120 by 15 gives a
// preferred size of 120 by 16.
TEST(StaticTests, PreferredSizeIsTheTextExtentInItsFontAndOneMoreRow)
{
    HostWindow* host = MakeHost();
    ASSERT_NE(host, nullptr);
    String caption(u"Intensity of the beam");
    Static* text = Static::Create(*host, caption, false);
    ASSERT_NE(text, nullptr);
    // The mask picks out three style bits that must all be set; other bits may have either value.
    EXPECT_EQ(Native::GetStyle(text->handle) & (Native::Styles::Child | Native::Styles::Visible |
                                                Native::Styles::ClipSiblings),
              Native::Styles::Child | Native::Styles::Visible | Native::Styles::ClipSiblings);
    // A handle without a window still supplies the default font, which the new static is expected
    // to measure with.
    auto normal = Platform::Paint::MeasureText(WindowHandle().GetFont(0), caption.ToUtf8String());
    EXPECT_EQ(text->GetPreferredSize(), (Core::Types::Composite::Vector2i{normal.width, normal.height + 1}));
    auto big = Platform::Paint::Font::Create("Verdana", -24, 700);
    text->SetFont(big);
    auto large = Platform::Paint::MeasureText(big, caption.ToUtf8String());
    EXPECT_EQ(text->GetPreferredSize(), (Core::Types::Composite::Vector2i{large.width, large.height + 1}));
    // If both fonts measured alike, the check after SetFont would also pass with a stale size.
    EXPECT_GT(large.width, normal.width);
    host->Destroy();
    Pump();
}

TEST(StaticTests, TheWindowHandleReadsAndWritesTheText)
{
    HostWindow* host = MakeHost();
    ASSERT_NE(host, nullptr);
    // The accented letter lies outside ASCII, so a lossy conversion on the way in or out would
    // show.
    Static* text = Static::Create(*host, String(u"Truss \u00e9"), false);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), String(u"Truss \u00e9"));
    text->SetText(String(u"Lamp"));
    EXPECT_EQ(Native::GetWindowText(text->handle), "Lamp");
    text->SetText(String(u""));
    EXPECT_TRUE(text->GetText().IsEmpty());
    EXPECT_TRUE(text->GetText().IsNotNull()) << "empty, not null";
    // Keeps a copy of the handle, since the static itself must not be used once its host is
    // destroyed.
    WindowHandle gone(text->handle);
    host->Destroy();
    Pump();
    EXPECT_TRUE(gone.GetText().IsEmpty());
    EXPECT_TRUE(gone.GetText().IsNotNull());
    gone.SetText(String(u"ignored")); // nothing without a window
    EXPECT_TRUE(WindowHandle().GetText().IsEmpty());
}

// Two statics go through the same DPI change; they differ only in that one was given a font by
// SetFont.
TEST(StaticDpiTests, TheDefaultFontFollowsTheDpiButAFontOfItsOwnStays)
{
    WindowTests::DpiAwareProcess process;
    // The monitor must have its 144 DPI before the host is made, so that the statics start with
    // the font for that value.
    Native::SetMonitors({Native::Monitor{Native::Rect{0, 0, 1920, 1080}, Native::Rect{0, 0, 1920, 1040}, 144}});
    HostWindow* host = MakeHost();
    ASSERT_NE(host, nullptr);
    Static* plain = Static::Create(*host, String(u"Plain"), false);
    Static* own = Static::Create(*host, String(u"Own"), false);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(own, nullptr);
    auto big = Platform::Paint::Font::Create("Verdana", -24, 700);
    own->SetFont(big);
    EXPECT_EQ(Platform::Windowing::Controls::GetControlFont(plain->handle), Core::Windows::Window::DpiFont::Get(144, 0));
    Native::SetMonitorDpi(0, 192);
    Pump();
    for (Static* text : {plain, own})
        Native::SendMessage(text->handle, Native::Messages::DpiChangedAfterParent, 0, 0);
    EXPECT_EQ(Platform::Windowing::Controls::GetControlFont(plain->handle), Core::Windows::Window::DpiFont::Get(192, 0));
    EXPECT_EQ(Platform::Windowing::Controls::GetControlFont(own->handle), big);
    host->Destroy();
    Pump();
}
