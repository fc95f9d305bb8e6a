#pragma once

#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Core/Windows/Layout.h"
#include "Core/Windows/Window.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Core::Windows::Controls
{
class PushButton;
}

namespace UI::Dialogs
{

// The shape every modal dialog of the program shares. A dialog builds its controls into one root box when its
// native window is made, runs modally on the thread of the window that opens it (the main thread, or the view
// thread for the view's dialogs), writes what the user chose into a record its caller owns and is gone, with its
// native window, when ShowModal returns: nothing of a dialog is touched after the run, only the caller's record.
//
// Commands: 1 is the OK role (the first, default button of the row, also Enter), 2 the cancelling role (also
// Escape), 101 and 102 the dialog's own. The close box ends the run like 2. Sizes are pixels at 96 DPI; the layout
// scales them by the window's DPI.
class ModalDialog : public Core::Windows::Window
{
public:
    static constexpr std::uint16_t OkCommand = 1;
    static constexpr std::uint16_t CancelCommand = 2;
    static constexpr std::uint16_t FirstOwnCommand = 101;
    static constexpr std::uint16_t SecondOwnCommand = 102;

    // The root box over the client area.
    void OnSize(Core::Windows::WindowHandle& window, int width, int height) override;

    const Core::Windows::BoxLayout& GetRootLayout() const { return root; }

    // The phrase of the user's language; an empty text when there is no application to ask or it has no such
    // phrase, so a control always gets a text.
    static Core::Types::String Translate(const char16_t* section, const char16_t* phrase);
    // The product's title as the dialogs show it.
    static const char16_t* const ProductTitle;
    static const char16_t* const ProductVersion;

protected:
    // The root box: vertical (or horizontal), margin 12, spacing 7 (6 horizontal), stretch 1 both ways.
    explicit ModalDialog(std::int32_t orientation = 1);

    struct Button
    {
        const char16_t* section;
        const char16_t* phrase;
        std::uint16_t command;
    };
    // The button row: a space of the given height (none for 0), then a horizontal box that pushes the buttons,
    // each at its preferred size, to the right edge. The first button is the default one. The buttons that could
    // be made, in order; null for one that could not (it is missing from the row).
    std::vector<Core::Windows::Controls::PushButton*> AddButtonRow(Core::Windows::BoxLayout& into, int spaceHeight,
                                                                   std::initializer_list<Button> buttons);
    // An embedded picture in an image box, shown at its size divided by the divisor; nothing when the picture is
    // missing or does not decode. False when nothing was added.
    bool AddPicture(Core::Windows::BoxLayout& into, const char* name, int divisor);
    // The window grows to the root box's preferred size at once and cannot be made smaller than it afterwards.
    void KeepLayoutSize();

    Core::Windows::BoxLayout root;
};

} // namespace UI::Dialogs
