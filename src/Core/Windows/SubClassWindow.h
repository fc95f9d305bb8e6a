#pragma once

#include "Core/Types/String.h"
#include "Core/Windows/WindowHandle.h"
#include "Platform/Windowing/MessageWindow.h"

#include <cstdint>

namespace Core::Windows
{

// The base of the native controls the toolkit subclasses: it creates the control, takes over its procedure,
// handles focus notices, shortcut keys and drag and drop itself and passes everything else on to WindowProc,
// whose base hands the message to the control's own procedure.
class SubClassWindow : public WindowHandle, public DragAndDropWindow
{
public:
    SubClassWindow() = default;
    ~SubClassWindow() override = default;
    SubClassWindow(const SubClassWindow&) = delete;
    SubClassWindow& operator=(const SubClassWindow&) = delete;

    // Creates the control of that class and subclasses it; when it cannot be made the object is deleted.
    bool Create(const Types::String& className, const Types::String& text, std::uint32_t extendedStyle,
                std::uint32_t style, int x, int y, int width, int height, WindowHandle parent,
                std::uintptr_t controlId);

    // The control's procedure; the base passes the message to the procedure it had before.
    virtual std::intptr_t WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    WindowHandle GetWindowHandle() override { return WindowHandle(handle); }
    // The subclassed control of a native window, or null.
    static SubClassWindow* FromHandle(NativeHandle handle);

private:
    std::intptr_t SubClassProc(const Platform::Windowing::Message& message);
    Platform::Windowing::WindowProcedure previous;
};

} // namespace Core::Windows
