#pragma once

#include "Core/Windows/WindowHandle.h"
#include "UI/Dialogs/ModalDialog.h"

namespace UI::Dialogs
{

// The notice that the graphics driver failed and the program must be restarted: a picture beside a heading, two
// lines of text and a Continue button. It stays above the other windows, opens at its layout's size centred on its
// owner and cannot be made smaller. Escape does not close it; Continue, Enter and the close box do.
class VideoCardIssuesDialog : public ModalDialog
{
public:
    static constexpr const char* PictureFile = "Images/CrashReporter.png";
    // The heading's font: the message font's height times this.
    static constexpr float HeadingScale = 1.33f;

    // Runs the dialog over the owner; false when its window could not be made.
    static bool Show(Core::Windows::WindowHandle owner);

    bool OnCreate(Core::Windows::WindowHandle& window) override;
    // Command 1 ends the run; every other command (Escape's 2 included) is ignored.
    void OnCommand(Core::Windows::WindowHandle& window, Core::Windows::WindowHandle control, std::uint16_t code,
                   std::uint16_t id) override;
    // The window colour all over, so that the texts' white backgrounds blend with it.
    void OnPaint(Core::Windows::WindowHandle& window, Core::Windows::PaintContext& context) override;

    // A font height scaled for the heading: times HeadingScale, plus 0.5, truncated toward zero.
    static int HeadingHeight(int height);

private:
    VideoCardIssuesDialog() : ModalDialog(0) {}
};

} // namespace UI::Dialogs
