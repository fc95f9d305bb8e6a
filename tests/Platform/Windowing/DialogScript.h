#pragma once

// Scripted input for the dialogs of the window layer: each time a dialog waits for input the next step of a
// script runs with that dialog, and a few helpers that find and click controls.

#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <functional>
#include <string>
#include <vector>

namespace DialogTests
{
namespace W = Platform::Windowing;

// Input steps for the dialogs: each time a dialog waits for input the next step runs with that dialog. When the
// steps run out the dialog is cancelled, so a script that goes wrong ends instead of waiting for ever.
class Script
{
public:
    using Step = std::function<void(W::WindowHandle dialog)>;
    explicit Script(std::vector<Step> steps) : steps(std::move(steps))
    {
        W::SetDialogIdleHook([this](W::WindowHandle dialog) {
            dialogs.push_back(dialog);
            if (next >= this->steps.size())
                return false;
            this->steps[next++](dialog);
            return true;
        });
    }
    ~Script() { W::SetDialogIdleHook(nullptr); }
    bool Finished() const { return next == steps.size(); }
    std::vector<Step> steps;
    std::size_t next = 0;
    std::vector<W::WindowHandle> dialogs;
};

inline W::WindowHandle Control(W::WindowHandle dialog, std::uintptr_t id)
{
    for (W::WindowHandle child : W::GetChildren(dialog))
        if (W::GetControlId(child) == id)
            return child;
    return W::NoWindow;
}

inline void Type(const std::string& text)
{
    for (char c : text)
        W::Input::Char(static_cast<char16_t>(c));
}

// Clicks the middle of a control.
inline void ClickOn(W::WindowHandle control)
{
    W::Rect rect = W::GetWindowRect(control);
    W::Input::AdvanceTime(1000);
    W::Input::Click(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
}

} // namespace DialogTests
