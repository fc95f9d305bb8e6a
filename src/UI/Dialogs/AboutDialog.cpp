/*
 * Builds and runs the about window. OnCreate lays out the logo, a browser control and the Close
 * button, and BuildPage supplies the browser's HTML. The page starts as an embedded template, is
 * decoded to text, and then has its placeholders filled, the last of them with the graphics line.
 * Texts that come from the adapter pass through AsHtmlText first, because the result is read as
 * HTML.
 */
#include "UI/Dialogs/AboutDialog.h"

#include "Core/EmbeddedFiles.h"
#include "Core/FormatDate.h"
#include "Core/Windows/Controls/WebBrowser.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/GxAdapter.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/ApplicationServices.h"

#include <vector>

namespace UI::Dialogs
{

using Core::Types::String;
using Core::Types::Composite::Vector2i;
using Core::Windows::WindowHandle;

namespace
{

// The text with the characters that mean markup written as entities.
String AsHtmlText(const String& text)
{
    // Each source character is looked at once and the output is never scanned again, so the
    // ampersands of inserted entities are not escaped a second time: "A<B & C" becomes "A&lt;B
    // &amp; C".
    std::u16string out;
    for (int i = 0; i < text.Length(); ++i)
    {
        const char16_t c = text[i];
        if (c == u'&')
            out += u"&amp;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else
            out += c;
    }
    return String(out.c_str(), static_cast<int>(out.size()));
}

// Picks the decoding by the first two bytes. A missing, empty or oversized file gives an empty
// text, which BuildPage passes on as "no page".
String DecodeTemplate(const Core::EmbeddedFiles::Record* file)
{
    // The upper limit keeps the later casts of the size to int from overflowing.
    if (file == nullptr || file->data == nullptr || file->size == 0 || file->size > 0x7FFFFFFEu)
        return String(u"");
    const auto* bytes = static_cast<const std::uint8_t*>(file->data);
    if (file->size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    {
        // The two mark bytes are not part of the text, and an odd last byte is dropped: 7 bytes
        // give (7 - 2) / 2 = 2 units.
        std::vector<char16_t> units((file->size - 2) / 2);
        // Low byte first, put together by hand, so neither the alignment of the data nor the
        // machine's byte order matters.
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
        return String(units.data(), static_cast<int>(units.size()));
    }
    // One character per byte, each byte its own code point (a sign-extended byte would not be a character).
    return String(reinterpret_cast<const char*>(bytes), static_cast<int>(file->size), String::Encoding::Latin1);
}

} // namespace

bool AboutDialog::Show(WindowHandle owner)
{
    // The dialog is gone once ShowModal returns, so the pointer must not be used after that call.
    auto* dialog = new AboutDialog();
    return dialog->ShowModal(owner, Translate(u"About", u"About"), Core::Windows::WindowFlags::CenterOnParent, Width,
                             Height);
}

String AboutDialog::GraphicsLine(Core::Windows::GxAdapter* adapter)
{
    if (adapter == nullptr)
        return String(u"");
    const Core::Windows::GxAdapter::Info info = adapter->GetInfo();
    if (info.driverData)
        return String(u"Running on {0}<br />Driver version: {1}<br />Driver date: {2}")
            .Format(AsHtmlText(info.description))
            .Format(AsHtmlText(info.driverVersion))
            .Format(Core::FormatDate(info.driverDate));
    return String(u"Running on {0}").Format(AsHtmlText(info.description));
}

String AboutDialog::BuildPage(Core::Windows::GxAdapter* adapter)
{
    String page = DecodeTemplate(Core::EmbeddedFiles::Find(PageFile));
    // Without a template there is nothing to fill, and OnCreate tests for the empty text before it
    // hands the page to the browser.
    if (page.IsEmpty())
        return page;
    // The empty texts use up the fifth and sixth placeholders, so that the graphics line lands in
    // the seventh.
    const String empty(u"");
    page.Format(String(u"white"))
        .Format(String(u"black"))
        .Format(String(ProductTitle))
        .Format(String(ProductVersion))
        .Format(empty)
        .Format(empty)
        .Format(GraphicsLine(adapter));
    return page;
}

String AboutDialog::BuildPage()
{
    UI::Support::ApplicationServices* services = UI::Support::ApplicationServices::Get();
    return BuildPage(services != nullptr ? services->GetGraphicsAdapter() : nullptr);
}

bool AboutDialog::OnCreate(WindowHandle&)
{
    Core::Windows::BoxLayout* content = root.AddBoxLayout(0);
    if (content != nullptr)
    {
        content->SetSpacing(20);
        content->SetStretch(1, 1);
        if (Core::Windows::BoxLayout* side = content->AddBoxLayout(1))
        {
            side->SetStretch(0, 0);
            // The logo at half its pixel size, kept at the top.
            AddPicture(*side, LogoFile, 2);
            side->AddSpace(Vector2i(0, 0), Vector2i(1, 1));
        }
        if (auto* browser = Core::Windows::Controls::WebBrowser::Create(WindowHandle(handle), nullptr))
        {
            content->AddWindow(WindowHandle(browser->handle), Vector2i(0, 0), Vector2i(1, 1));
            const String page = BuildPage();
            if (!page.IsEmpty())
                browser->SetHtml(page);
            Platform::Windowing::SetFocus(browser->handle);
        }
    }
    // Added outside the content check, so the window gets its Close button even when the content
    // box could not be made.
    AddButtonRow(root, 0, {{u"Common", u"Close", OkCommand}});
    return true;
}

void AboutDialog::OnCommand(WindowHandle&, WindowHandle, std::uint16_t, std::uint16_t id)
{
    if (id == OkCommand)
        EndModal();
}

} // namespace UI::Dialogs
