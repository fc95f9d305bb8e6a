/*
 * Shows a modal message box and returns the id of the chosen button. An installed hook gets the
 * request first and its answer is returned as it is, with no window made. Otherwise MessageBox
 * sizes a dialog around the wrapped text, adds a row of buttons and runs it until the handler sets
 * done. The low four bits of the type pick the button set, and the same bits decide what Escape
 * and closing mean, so the layout and the handler agree.
 */
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/DialogWindow.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Platform::Windowing
{
namespace
{
// Guards the hook below. Both are function-local statics, built on first use, so a hook can be
// installed before this file's own globals would have been set up.
std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}
MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}

struct ButtonSpec
{
    int id;
    const char* caption;
};

std::vector<ButtonSpec> ButtonsOf(unsigned type)
{
    switch (type & 0xF)
    {
    case MessageBoxTypes::OkCancel:
        return {{DialogResults::Ok, "OK"}, {DialogResults::Cancel, "Cancel"}};
    case MessageBoxTypes::YesNoCancel:
        return {{DialogResults::Yes, "Yes"}, {DialogResults::No, "No"}, {DialogResults::Cancel, "Cancel"}};
    case MessageBoxTypes::YesNo:
        return {{DialogResults::Yes, "Yes"}, {DialogResults::No, "No"}};
    // An unknown button set falls back to a single OK, so the list is never empty and front() in
    // the handler is valid.
    default:
        return {{DialogResults::Ok, "OK"}};
    }
}

// What Escape and closing the box choose.
int EscapeResult(unsigned type)
{
    switch (type & 0xF)
    {
    case MessageBoxTypes::OkCancel:
    case MessageBoxTypes::YesNoCancel:
        return DialogResults::Cancel;
    case MessageBoxTypes::YesNo:
        return DialogResults::No;
    default:
        return DialogResults::Ok;
    }
}

class MessageBoxHandler : public Detail::DialogHandler
{
public:
    explicit MessageBoxHandler(unsigned type) : type(type) {}
    bool Handle(WindowHandle, std::uint32_t message, std::uintptr_t wParam, std::intptr_t,
                std::intptr_t& result) override
    {
        if (message == Messages::Command)
        {
            // The command id is in the low 16 bits of wParam; the rest is ignored.
            int id = static_cast<int>(wParam & 0xFFFF);
            std::vector<ButtonSpec> buttons = ButtonsOf(type);
            // Return (id 1) chooses the first button, Escape (id 2) what Escape stands for.
            if (id == DialogResults::Ok && std::none_of(buttons.begin(), buttons.end(),
                                                        [](const ButtonSpec& b) { return b.id == DialogResults::Ok; }))
                id = buttons.front().id;
            // In a Yes/No box id 2 matches no button and becomes No; in a box with only OK it
            // becomes OK.
            if (id == DialogResults::Cancel && std::none_of(buttons.begin(), buttons.end(), [](const ButtonSpec& b) {
                    return b.id == DialogResults::Cancel;
                }))
                id = EscapeResult(type);
            // A command that matches no button is still consumed but leaves done unset, so the box
            // stays open.
            if (std::any_of(buttons.begin(), buttons.end(), [id](const ButtonSpec& b) { return b.id == id; }))
            {
                answer = id;
                done = true;
            }
            result = 0;
            return true;
        }
        if (message == Messages::Close)
        {
            answer = EscapeResult(type);
            done = true;
            result = 0;
            return true;
        }
        return false;
    }
    unsigned type;
    int answer = DialogResults::None;
};
} // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(HookLock());
    Hook() = std::move(hook);
}

int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption, unsigned type)
{
    MessageBoxHook hook;
    {
        std::lock_guard lock(HookLock());
        // The hook is copied and then called with the lock released, so a hook that calls
        // SetMessageBoxHook does not block on itself.
        hook = Hook();
    }
    if (hook)
        return hook(MessageBoxRequest{owner, text, caption, type});
    if (!Detail::CanShowDialog())
        return DialogResults::None;

    // The text wraps at 400 pixels; the buttons sit in a row at the bottom right.
    constexpr int margin = 12, buttonWidth = 75, buttonHeight = 23, gap = 6;
    std::vector<ButtonSpec> buttons = ButtonsOf(type);
    Paint::Size textSize = Paint::MeasureWrappedText(Paint::Font::MessageFont(), text, 400);
    // The last button has no gap after it: three buttons take 3 * 81 - 6 = 237 pixels, giving a
    // box at least 237 + 24 = 261 wide.
    int rowWidth = static_cast<int>(buttons.size()) * (buttonWidth + gap) - gap;
    int width = std::max(textSize.width, rowWidth) + 2 * margin;
    width = std::max(width, 200);
    int height = margin + std::max(textSize.height, 16) + margin + buttonHeight + margin;
    MessageBoxHandler handler(type);
    WindowHandle box = Detail::CreateDialogWindow(owner, caption, width, height, &handler);
    if (box == NoWindow)
        return DialogResults::None;
    Detail::AddControl(box, Controls::ClassNames::Static, text, 0, margin, margin, width - 2 * margin,
                       std::max(textSize.height, 16), 0xFFFF);
    // Right-aligns the row. Two buttons with short text: the width is 200, the row 156, so x
    // starts at 32 and the second button ends at 188, one margin from the edge.
    int x = width - margin - rowWidth;
    int y = height - margin - buttonHeight;
    WindowHandle first = NoWindow;
    for (const ButtonSpec& button : buttons)
    {
        WindowHandle made =
            Detail::AddControl(box, Controls::ClassNames::Button, button.caption,
                               Styles::TabStop | (first == NoWindow ? Controls::ButtonStyles::DefaultPushButton : 0), x,
                               y, buttonWidth, buttonHeight, static_cast<std::uintptr_t>(button.id));
        // The first button is the default one and is also handed to RunDialog.
        if (first == NoWindow)
            first = made;
        x += buttonWidth + gap;
    }
    if (!Detail::RunDialog(box, owner, handler, first))
        return EscapeResult(type);
    return handler.answer;
}

} // namespace Platform::Windowing
