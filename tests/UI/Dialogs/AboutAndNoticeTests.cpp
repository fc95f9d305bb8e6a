/*
 * Checks the HTML that AboutDialog::BuildPage makes from an embedded template, then runs the about
 * dialog and the video card notice as real modal dialogs. The page tests fill a
 * TestSupport::EmbeddedTable before they build the page, since the template is looked up there.
 * The dialog tests hand steps to the owner's Play: the first step copies what it sees into locals,
 * the second closes the dialog, and the expectations run once Play has returned. Save writes a
 * picture of the open dialog to disk, which no test compares.
 */
#include "UI/Dialogs/AboutDialog.h"
#include "UI/Dialogs/VideoCardIssuesDialog.h"

#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "Core/Windows/Controls/Static.h"
#include "Core/Windows/Controls/WebBrowser.h"
#include "Core/Windows/GxAdapter.h"
#include "DialogScript.h"
#include "Platform/Windowing/Capture.h"
#include "Support/EmbeddedTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace DialogTests;
using Core::Types::Composite::Vector2i;
using Core::Windows::WindowHandle;
using UI::Dialogs::AboutDialog;
using UI::Dialogs::ModalDialog;
using UI::Dialogs::VideoCardIssuesDialog;

class FakeAdapter : public Core::Windows::GxAdapter
{
public:
    // The parameter hides the member in this initialiser: the inner info is the argument, the
    // outer one the field.
    explicit FakeAdapter(Info info) : info(std::move(info)) {}
    Info GetInfo() override { return info; }
    Info info;
};

Core::Windows::GxAdapter::Info Adapter(const char* description, const char* version = "", int year = 0)
{
    Core::Windows::GxAdapter::Info info;
    info.description = String::FromUtf8(description);
    info.driverVersion = String::FromUtf8(version);
    // Year 0 leaves driverData as constructed, which stands for a driver without a date. The page
    // then shows neither version nor date, even when a version such as 23.2.1 was given.
    if (year != 0)
    {
        info.driverData = true;
        info.driverDate.year = static_cast<std::uint16_t>(year);
        info.driverDate.month = 3;
        info.driverDate.day = 5;
    }
    return info;
}

// Adds no byte order mark and no closing zero, so a plain text template made here is read as one
// character per byte.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The placeholders in the order of the page: colours, title, version, two empty lines and the graphics line.
TEST(AboutPage, FillsThePlaceholdersInOrderWithTheGraphicsLine)
{
    TestSupport::EmbeddedTable files(false);
    files.Put(AboutDialog::PageFile, Bytes("<body style=\"background-color: {0}; color: {1};\"><h2>{2}</h2>"
                                           "<p>Version {3}</p><p>{4}<br />{5}</p><p>{6}</p></body>"));
    // {4} and {5} receive empty text, so only the break between them is left. What {6} receives
    // differs by case and is appended in the comparison.
    const std::string head = "<body style=\"background-color: white; color: black;\"><h2>Showdeck 2020</h2>"
                             "<p>Version 2020.0.41</p><p><br /></p><p>";
    struct Case
    {
        const char* what;
        Core::Windows::GxAdapter::Info info;
        bool adapter;
        std::string line;
    };
    const Case cases[] = {
        {"no driver date: the description alone", Adapter("llvmpipe (LLVM 15.0.6, 256 bits)", "23.2.1"), true,
         "Running on llvmpipe (LLVM 15.0.6, 256 bits)"},
        {"with the driver's date", Adapter("Radeon RX 6600", "31.0.12027", 2020), true,
         "Running on Radeon RX 6600<br />Driver version: 31.0.12027<br />Driver date: 2020-03-05"},
        {"markup in the description is text", Adapter("<b>GPU</b> & co"), true,
         "Running on &lt;b&gt;GPU&lt;/b&gt; &amp; co"},
        {"no adapter", {}, false, ""},
    };
    for (const Case& c : cases)
    {
        FakeAdapter adapter(c.info);
        EXPECT_EQ(AboutDialog::BuildPage(c.adapter ? &adapter : nullptr).ToUtf8String(), head + c.line + "</p></body>")
            << c.what;
    }
}

TEST(AboutPage, TheTemplateIsReadAsUtf16AfterItsMarkElseOneCharacterPerByte)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool present;
        std::u16string page;
    };
    // The 16-bit characters are stored low byte first: 0x3A, 0x26 is U+263A. A mark with nothing
    // behind it counts as text, which is why the two-byte template comes back as two characters.
    const Case cases[] = {
        // The values go to the lowest placeholders there are: a lone {3} takes the first value.
        {"UTF-16 after FF FE",
         {0xFF, 0xFE, '{', 0, '3', 0, '}', 0, 0xE9, 0x00, 0x3A, 0x26},
         true,
         u"white\u00E9\u263A"},
        {"an odd last byte is no character", {0xFF, 0xFE, 'a', 0, 'b'}, true, u"a"},
        {"8-bit: each byte its own character", {'{', '2', '}', ' ', 0xE9, 0xFF}, true, u"white \u00E9\u00FF"},
        {"two bytes FF FE are 8-bit text", {0xFF, 0xFE}, true, u"\u00FF\u00FE"},
        {"an empty template stays empty", {}, true, u""},
        {"a missing template gives an empty page", {}, false, u""},
    };
    for (const Case& c : cases)
    {
        // A new table for each case keeps one case's template from reaching the next; the missing
        // template case depends on that.
        TestSupport::EmbeddedTable files(false);
        if (c.present)
            files.Put(AboutDialog::PageFile, c.bytes);
        const String page = AboutDialog::BuildPage(nullptr);
        // The length is passed explicitly, so a zero character inside the page would be compared
        // too instead of ending the text. A null Text() is replaced by an empty literal.
        EXPECT_EQ(std::u16string(page.Text() ? page.Text() : u"", static_cast<std::size_t>(page.Length())), c.page)
            << c.what;
    }
}

// The program's own page: the title under the heading, the version, and the libraries the build links.
TEST(AboutPage, TheBuiltInPageNamesTheProductAndTheLibraries)
{
    TestSupport::EmbeddedTable files(true);
    FakeAdapter adapter(Adapter("llvmpipe"));
    const std::string page = AboutDialog::BuildPage(&adapter).ToUtf8String();
    for (const char* part : {"<h2>Showdeck 2020</h2>", "<p>Version 2020.0.41</p>", "<p>Running on llvmpipe</p>", "zlib",
                             "libpng", "libjpeg-turbo", "OpenEXR", "meshoptimizer", "cairo", "Pango", "FreeType",
                             "Fontconfig", "FFmpeg", "libepoxy", "libX11", "libudev"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    // Searches for any opening brace, so a style block with braces in the built-in page would fail
    // here as well.
    EXPECT_EQ(page.find('{'), std::string::npos) << "no placeholder is left";
}

// The dialog's picture as the headless window layer painted it, for a person to look at.
void Save(Native::WindowHandle dialog, const std::string& name)
{
    // A capture or an image that cannot be made ends the function quietly: the picture is only an
    // aid and must not fail a test.
    auto picture = Native::CaptureWindow(dialog);
    if (!picture)
        return;
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(
        static_cast<std::uint32_t>(picture->Width()), static_cast<std::uint32_t>(picture->Height()), false));
    if (!image)
        return;
    std::uint32_t* pixels = image->GetPixels();
    // Rows follow each other without padding, so in a picture 400 wide the pixel (3, 2) is written
    // at 2 * 400 + 3 = 803. The top byte is forced to 0xFF to make the saved image opaque.
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x)
            pixels[y * picture->Width() + x] = 0xFF000000u | picture->GetPixel(x, y);
    image->Save(String::FromUtf8(name));
}

// Adds nothing to DialogTest; it only gives these tests a suite name of their own.
class AboutAndNotice : public DialogTest
{
protected:
};

// Values copied out while the dialog is open, because its child windows can no longer be asked
// once the modal run is over. The logos are a list so that a test can tell none from one or
// several.
struct AboutSeen
{
    std::string title;
    Native::Rect outer;
    std::vector<Native::Rect> logos;
    Native::Rect browser;
    bool browserFocused = false;
    bool pageShown = false;
};

// Opens the about dialog, records it in the first step and presses OK in the second. The steps
// write to the local result by reference, which works because Play returns only after the modal
// run has ended. A picture name that is empty saves nothing.
AboutSeen RunAbout(ScriptOwner& owner, const std::string& picture)
{
    AboutSeen seen;
    owner.Play({[&](Native::WindowHandle dialog) {
                    seen.title = Native::GetWindowText(dialog);
                    seen.outer = Native::GetWindowRect(dialog);
                    for (Native::WindowHandle child : Native::GetChildren(dialog))
                    {
                        // Children without a toolkit object give null and are skipped. Any other
                        // toolkit child that is not the browser counts as a logo, so a new control
                        // of that kind in the dialog would change the logo count.
                        auto* toolkit = Core::Windows::Window::FromHandle(child);
                        if (auto* browser = dynamic_cast<Core::Windows::Controls::WebBrowser*>(toolkit))
                        {
                            seen.browser = InClient(dialog, child);
                            seen.browserFocused = Native::GetFocus() == child;
                            // The phrase has to lie within one piece of text; split over two
                            // pieces, by markup inside it for example, it would not be found.
                            for (const auto& block : browser->GetDocument().GetBlocks())
                                for (const auto& piece : block.pieces)
                                    seen.pageShown |= piece.text.find("Version 2020.0.41") != std::string::npos;
                        }
                        else if (toolkit != nullptr)
                            seen.logos.push_back(InClient(dialog, child));
                    }
                },
                [&](Native::WindowHandle dialog) {
                    // Saved before the click, since OK closes the dialog.
                    if (!picture.empty())
                        Save(dialog, picture);
                    ClickOn(Control(dialog, ModalDialog::OkCommand));
                }},
               [](WindowHandle window) { return AboutDialog::Show(window); });
    return seen;
}

TEST_F(AboutAndNotice, TheAboutDialogShowsTheLogoBesideThePage)
{
    TestSupport::EmbeddedTable files(true);
    const AboutSeen seen = RunAbout(*owner, "AboutDialog.png");
    EXPECT_FALSE(owner->overran);
    EXPECT_EQ(seen.title, "About");
    EXPECT_EQ(seen.outer.Width(), AboutDialog::Width);
    EXPECT_EQ(seen.outer.Height(), AboutDialog::Height);
    ASSERT_EQ(seen.logos.size(), 1u) << "the logo";
    EXPECT_EQ(seen.logos[0], (Native::Rect{12, 12, 12 + 64, 12 + 64})) << "half the picture's size, at the top";
    // Margin 12, logo 64 and spacing 20 put the browser at 96. Without a logo the middle term
    // drops out and it starts at 32.
    EXPECT_EQ(seen.browser.left, 12 + 64 + 20);
    EXPECT_EQ(seen.browser.top, 12);
    EXPECT_TRUE(seen.browserFocused);
    EXPECT_TRUE(seen.pageShown);
}

TEST_F(AboutAndNotice, WithoutItsLogoTheAboutDialogStillShowsThePage)
{
    TestSupport::EmbeddedTable files(true);
    files.Remove(AboutDialog::LogoFile);
    const AboutSeen seen = RunAbout(*owner, "");
    EXPECT_FALSE(owner->overran);
    EXPECT_TRUE(seen.logos.empty());
    EXPECT_EQ(seen.browser.left, 12 + 20) << "the empty logo column keeps its spacing";
    EXPECT_TRUE(seen.pageShown);

    // Nor does a picture that does not decode, or a missing page, keep it from opening.
    files.Put(AboutDialog::LogoFile, Bytes("not a picture"));
    files.Remove(AboutDialog::PageFile);
    // The same owner can run a second dialog because Play replaces the steps and resets next and
    // overran.
    const AboutSeen bare = RunAbout(*owner, "");
    EXPECT_FALSE(owner->overran);
    EXPECT_TRUE(bare.logos.empty());
    EXPECT_FALSE(bare.pageShown);
    EXPECT_EQ(bare.title, "About");
}

// The notice: on top, at its layout's size, the heading larger and blue, the text wrapped onto two lines.
TEST_F(AboutAndNotice, TheNoticeStaysOnTopAtItsLayoutsSize)
{
    TestSupport::EmbeddedTable files(true);
    std::string title;
    bool topMost = false;
    Native::Rect client, shrunk, picture, button;
    Vector2i preferred;
    int headingHeight = 0, headingLines = 0, bodyLines = 0;
    std::uint32_t headingColour = 0;
    const bool ran = owner->Play(
        {[&](Native::WindowHandle dialog) {
             title = Native::GetWindowText(dialog);
             topMost = (Native::GetExtendedStyle(dialog) & Native::ExtendedStyles::TopMost) != 0;
             client = Native::GetClientRect(dialog);
             // The layout is asked for its size while the dialog is open, so the expected client
             // size follows the fonts in use instead of being a fixed number.
             preferred = static_cast<ModalDialog*>(Core::Windows::Window::FromHandle(dialog))
                             ->GetRootLayout()
                             .GetPreferredSize(WindowHandle(dialog));
             button = InClient(dialog, Control(dialog, ModalDialog::OkCommand));
             const auto statics = ChildrenOfClass(dialog, "STATIC");
             // A failed ASSERT leaves only this lambda, not the test. The second step still runs
             // and closes the dialog.
             ASSERT_EQ(statics.size(), 2u);
             auto* heading =
                 static_cast<Core::Windows::Controls::Static*>(Core::Windows::SubClassWindow::FromHandle(statics[0]));
             ASSERT_NE(heading, nullptr);
             headingHeight = heading->font ? heading->font->Height() : 0;
             // The mask drops the alpha byte, so only red, green and blue are compared.
             headingColour = heading->textColor.ToArgb() & 0xFFFFFF;
             const Native::Rect headingRect = InClient(dialog, statics[0]);
             // Wraps the text again at the control's width and divides by the line height: a
             // height of 40 with lines of 20 would be two lines.
             headingLines = Platform::Paint::MeasureWrappedText(heading->font, Native::GetWindowText(statics[0]),
                                                                headingRect.Width())
                                .height /
                            heading->font->LineHeight();
             const Native::Rect bodyRect = InClient(dialog, statics[1]);
             const auto font = WindowHandle(dialog).GetFont(0);
             bodyLines =
                 Platform::Paint::MeasureWrappedText(font, Native::GetWindowText(statics[1]), bodyRect.Width()).height /
                 font->LineHeight();
             // The picture is recognised as the child that is neither a text nor a button.
             for (Native::WindowHandle child : Native::GetChildren(dialog))
                 if (Native::GetClassName(child) != "STATIC" && Native::GetClassName(child) != "BUTTON")
                     picture = InClient(dialog, child);
             // Posted now and handled before the next step. If Escape closed the notice, that step
             // would not run, shrunk would never be filled and the comparison with client would
             // fail.
             Native::Input::Key(Native::Keys::Escape);
             Native::SetWindowPos(dialog, 0, 0, 60, 60,
                                  Native::PositionFlags::NoMove | Native::PositionFlags::NoZOrder);
         },
         [&](Native::WindowHandle dialog) {
             shrunk = Native::GetClientRect(dialog);
             Save(dialog, "VideoCardIssuesDialog.png");
             // With the focus on the dialog itself, Enter reaches the dialog and not one of its
             // controls.
             Native::SetFocus(dialog);
             Native::Input::Key(Native::Keys::Return);
         }},
        [](WindowHandle window) { return VideoCardIssuesDialog::Show(window); });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(owner->overran) << "Escape is ignored, Enter is Continue";
    EXPECT_EQ(title, "Showdeck 2020");
    EXPECT_TRUE(topMost);
    EXPECT_EQ(client.Width(), preferred.x);
    EXPECT_EQ(client.Height(), preferred.y);
    EXPECT_EQ(shrunk, client) << "it cannot be made smaller";
    EXPECT_EQ(picture, (Native::Rect{12, 12, 12 + 48, 12 + 48}));
    EXPECT_EQ(button.right, client.Width() - 12);
    EXPECT_EQ(headingHeight, VideoCardIssuesDialog::HeadingHeight(WindowHandle().GetFont(0)->Height()));
    // The sign is kept while the size grows: -12 becomes -15 and 18 becomes 24. The ratios are
    // 1.25 and 1.33, so one plain factor does not give both results.
    EXPECT_EQ(VideoCardIssuesDialog::HeadingHeight(-12), -15);
    EXPECT_EQ(VideoCardIssuesDialog::HeadingHeight(18), 24);
    EXPECT_EQ(headingColour, 0x003399u);
    EXPECT_EQ(headingLines, 1);
    EXPECT_EQ(bodyLines, 2);
}

} // namespace
