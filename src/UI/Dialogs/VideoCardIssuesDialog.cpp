/*
 * Builds and runs a modal notice with a picture beside a column of heading, body text and one
 * button. Show creates the dialog and passes it to ShowModal; OnCreate fills the root layout,
 * OnCommand ends the run and OnPaint fills the background. The heading uses two fonts, one to draw
 * with and one to measure for the layout, and both get their height from HeadingHeight.
 */
#include "UI/Dialogs/VideoCardIssuesDialog.h"

#include "Core/Types/Color.h"
#include "Core/Windows/Controls/Static.h"
#include "Core/Windows/PaintContext.h"
#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Window.h"

namespace UI::Dialogs
{

using Core::Types::String;
using Core::Types::Composite::Vector2i;
using Core::Windows::WindowHandle;

int VideoCardIssuesDialog::HeadingHeight(int height)
{
    // A height of 12 gives 15.96 + 0.5 = 16.46, so 16; without the 0.5 the cast would cut it to
    // 15.
    return static_cast<int>(static_cast<float>(height) * HeadingScale + 0.5f);
}

bool VideoCardIssuesDialog::Show(WindowHandle owner)
{
    auto* dialog = new VideoCardIssuesDialog();
    return dialog->ShowModal(owner, String(ProductTitle),
                             Core::Windows::WindowFlags::CenterOnParent | Core::Windows::WindowFlags::TopMost, 0, 0);
}

bool VideoCardIssuesDialog::OnCreate(WindowHandle&)
{
    root.SetSpacing(12);
    if (Core::Windows::BoxLayout* side = root.AddBoxLayout(1))
    {
        side->SetStretch(0, 0);
        AddPicture(*side, PictureFile, 1);
    }
    Core::Windows::BoxLayout* texts = root.AddBoxLayout(1);
    if (texts == nullptr)
        return true;
    texts->SetStretch(1, 1);

    const String heading = Translate(u"VideoCardIssuesDialog", u"Heading");
    // A label that cannot be created is left out, and the rest of the dialog is still built.
    if (auto* label = Core::Windows::Controls::Static::Create(WindowHandle(handle), heading, true))
    {
        label->textColor = Core::Types::Color::FromArgb(0xFF003399u);
        // Drawn in the font for the window's DPI; laid out by the size at 96 DPI, which the layout scales.
        const Platform::Paint::FontHandle shown = GetFont(0);
        const Platform::Paint::FontHandle base = WindowHandle().GetFont(0);
        label->SetFont(Platform::Paint::Font::Create(shown->Face(), HeadingHeight(shown->Height()), shown->Weight()));
        // Measuring the font set on the label instead would count the DPI twice, since the layout
        // scales this size again.
        const Platform::Paint::Size size = Platform::Paint::MeasureText(
            Platform::Paint::Font::Create(base->Face(), HeadingHeight(base->Height()), base->Weight()),
            heading.ToUtf8String());
        texts->AddWindow(WindowHandle(label->handle), Vector2i(size.width, size.height + 1), Vector2i(0, 0));
    }
    if (auto* body = Core::Windows::Controls::Static::Create(WindowHandle(handle),
                                                             Translate(u"VideoCardIssuesDialog", u"WindowsText"), true))
    {
        // Narrower than its one line, so that it wraps onto two.
        const Vector2i line = body->GetPreferredSize();
        // A line of 400 by 15 gets a box of 220 by 30. The 5 percent above half leaves room for a
        // break between words that does not fall exactly in the middle.
        texts->AddWindow(WindowHandle(body->handle), Vector2i(line.x * 55 / 100, 2 * line.y), Vector2i(0, 0));
    }
    AddButtonRow(*texts, 12, {{u"Common", u"Continue", OkCommand}});
    // Comes after the button row, so that the size kept covers everything added above.
    KeepLayoutSize();
    return true;
}

void VideoCardIssuesDialog::OnCommand(WindowHandle&, WindowHandle, std::uint16_t, std::uint16_t id)
{
    if (id == OkCommand)
        EndModal();
}

void VideoCardIssuesDialog::OnPaint(WindowHandle&, Core::Windows::PaintContext& context)
{
    // Without a device context there is nothing to draw on, so the paint is skipped.
    if (context.deviceContext != nullptr)
        context.deviceContext->FillRect(Platform::Windowing::GetClientRect(handle),
                                        Platform::Paint::SystemColor::Window);
}

} // namespace UI::Dialogs
