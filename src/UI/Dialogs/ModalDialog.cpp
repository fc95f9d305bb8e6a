/*
 * Supplies what the program's dialogs have in common: translated texts, a row of buttons, embedded
 * pictures and a window size tied to the layout. A derived dialog adds its controls to the root
 * box in OnCreate, and OnSize spreads that box over the client area whenever the size changes. The
 * helpers create controls as children of the dialog's own handle, so they need the native window
 * to exist.
 */
#include "UI/Dialogs/ModalDialog.h"

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "Core/Windows/Controls/ImageBox.h"
#include "Core/Windows/Controls/PushButton.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "UI/Support/ApplicationServices.h"

namespace UI::Dialogs
{

using Core::Types::String;
using Core::Types::Composite::Vector2i;
using Core::Windows::WindowHandle;

const char16_t* const ModalDialog::ProductTitle = u"Showdeck 2020";
const char16_t* const ModalDialog::ProductVersion = u"2020.0.41";

ModalDialog::ModalDialog(std::int32_t orientation) : root(orientation, 12)
{
    root.SetStretch(1, 1);
}

String ModalDialog::Translate(const char16_t* section, const char16_t* phrase)
{
    String text;
    // Without application services the text stays as constructed, and the last line turns a null
    // text into an empty one.
    if (UI::Support::ApplicationServices* services = UI::Support::ApplicationServices::Get())
        text = services->Translate(String(section), String(phrase));
    return text.IsNotNull() ? text : String(u"");
}

void ModalDialog::OnSize(WindowHandle&, int width, int height)
{
    root.Arrange(WindowHandle(handle), 0, 0, width, height);
}

std::vector<Core::Windows::Controls::PushButton*> ModalDialog::AddButtonRow(Core::Windows::BoxLayout& into,
                                                                            int spaceHeight,
                                                                            std::initializer_list<Button> buttons)
{
    std::vector<Core::Windows::Controls::PushButton*> made;
    if (spaceHeight > 0)
        into.AddSpace(Vector2i(0, spaceHeight), Vector2i(0, 0));
    Core::Windows::BoxLayout* row = into.AddBoxLayout(0);
    if (row != nullptr)
    {
        row->SetStretch(0, 0);
        // This space is the only stretching item in the row, so it takes all the spare width and
        // pushes the buttons to the right.
        row->AddSpace(Vector2i(0, 0), Vector2i(1, 0));
    }
    bool first = true;
    for (const Button& button : buttons)
    {
        const std::uint8_t style = first ? Platform::Windowing::Controls::ButtonStyles::DefaultPushButton : 0;
        // Cleared before the button is made, so if the first button fails, the second does not
        // become the default in its place.
        first = false;
        auto* control = Core::Windows::Controls::PushButton::Create(
            WindowHandle(handle), Translate(button.section, button.phrase), button.command, style, false);
        if (control != nullptr && row != nullptr)
            row->AddWindow(WindowHandle(control->handle), control->GetPreferredSize(0), Vector2i(0, 0));
        // Nulls are kept so that positions match the given list; a caller can take the front entry
        // as its first button.
        made.push_back(control);
    }
    return made;
}

bool ModalDialog::AddPicture(Core::Windows::BoxLayout& into, const char* name, int divisor)
{
    const Core::EmbeddedFiles::Record* file = Core::EmbeddedFiles::Find(name);
    // The size test protects the cast to 32 bits below, and the divisor test rules out a division
    // by zero.
    if (file == nullptr || file->size > 0xFFFFFFFFu || divisor < 1)
        return false;
    Core::Types::Ref<Core::Imaging::Image> picture(Core::Imaging::Image::Decode(
        static_cast<const std::uint8_t*>(file->data), static_cast<std::uint32_t>(file->size), true));
    if (!picture)
        return false;
    auto* box = Core::Windows::Controls::ImageBox::Create(WindowHandle(handle), nullptr, picture.Get(), nullptr, true);
    if (box == nullptr)
        return false;
    // The division drops fractions: a 401 x 201 picture with divisor 2 is shown at 200 x 100.
    into.AddWindow(
        WindowHandle(box->handle),
        Vector2i(static_cast<int>(picture->GetWidth()) / divisor, static_cast<int>(picture->GetHeight()) / divisor),
        Vector2i(0, 0));
    return true;
}

void ModalDialog::KeepLayoutSize()
{
    // The size is worked out each time the function is called, from what root holds at that
    // moment, so controls should be in root before this is set up.
    SetMinimumSizeFunction([this] { return root.GetPreferredSize(WindowHandle(handle)); });
}

} // namespace UI::Dialogs
