#pragma once

#include "Core/Types/String.h"
#include "Core/Windows/WindowHandle.h"
#include "UI/Dialogs/ModalDialog.h"

namespace Core::Windows
{
class GxAdapter;
}

namespace UI::Dialogs
{

// Help > About: the product logo beside the about page, with the product's title and version and the graphics
// adapter the program draws with, and a Close button. Escape does not close it; Close, Enter and the close box do.
// The window opens at 800 x 500 centred on its owner and can be sized freely.
class AboutDialog : public ModalDialog
{
public:
    static constexpr const char* PageFile = "Texts/About.html";
    static constexpr const char* LogoFile = "Images/Quorvex.png";
    static constexpr int Width = 800;
    static constexpr int Height = 500;

    // Runs the dialog over the owner; false when its window could not be made.
    static bool Show(Core::Windows::WindowHandle owner);

    // The about page: the embedded template (UTF-16 after a FF FE mark, else one character per byte) with its
    // placeholders filled in order: background "white", text "black", the title, the version, two empty lines
    // and the graphics line of the adapter. Empty when the template is missing or empty.
    static Core::Types::String BuildPage(Core::Windows::GxAdapter* adapter);
    // The same for the application's graphics adapter.
    static Core::Types::String BuildPage();
    // "Running on" the adapter's description, with the driver's version and date when the driver gave them; empty
    // without an adapter. The adapter's texts are shown as text, never read as markup.
    static Core::Types::String GraphicsLine(Core::Windows::GxAdapter* adapter);

    bool OnCreate(Core::Windows::WindowHandle& window) override;
    // Command 1 ends the run; every other command (Escape's 2 included) is ignored.
    void OnCommand(Core::Windows::WindowHandle& window, Core::Windows::WindowHandle control, std::uint16_t code,
                   std::uint16_t id) override;

private:
    AboutDialog() = default;
};

} // namespace UI::Dialogs
