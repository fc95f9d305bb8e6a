#pragma once

#include "Core/Types/Property.h"
#include "Core/Types/String.h"
#include "Core/Windows/SubClassWindow.h"
#include "Core/Windows/Window.h"

#include <cstdint>
#include <optional>

namespace Core::Windows::Controls
{

// What the property list and the property table share as windows that show typed properties and host their
// in-place editors: one native control fills the client area and the editors are made in it, the focus that
// reaches the host goes on to it, and the focus comes back to the host when an edit ends.
class PropertyHost : public Window, public Types::Property::InlineEditingHost
{
public:
    // The hosted control, or the host itself before it has one.
    WindowHandle GetInlineEditingWindow() override;
    // The hosted control follows the client area.
    void OnSize(WindowHandle& window, int width, int height) override;
    // The focus given to the host goes on to the hosted control; other notices are not handled.
    void OnFocusChange(WindowHandle& window) override;

protected:
    // The native control that fills the host, or null (before it is made, and once the host is going).
    virtual SubClassWindow* GetHostedControl() const = 0;
    // Closes an open editor without taking its text.
    virtual void EndEdit() = 0;

    // Makes the control (the subclassing object, a child of this window) over the whole client area with a sunken
    // edge; false when it cannot be made, the object then being gone.
    bool CreateHostedControl(SubClassWindow* control, const char16_t* className, std::uint32_t style,
                             std::uintptr_t id);
    // After an edit: the focus comes back to the host unless the user has put it somewhere else (the edit ended
    // because the focus left the editor for another window) or the host is going (hidden while it is destroyed).
    void TakeFocusBack();
    // What the hosted control's procedure does alike in both hosts: Return reaches the host even in a dialog,
    // scrolling ends an open edit (the editor would no longer sit over its cell), and an edit box with an invalid
    // entry shows its text in red. The answer when the message ends here.
    std::optional<std::intptr_t> AnswerHostedMessage(SubClassWindow& control, std::uint32_t message,
                                                     std::uintptr_t wParam, std::intptr_t lParam);
};

} // namespace Core::Windows::Controls
