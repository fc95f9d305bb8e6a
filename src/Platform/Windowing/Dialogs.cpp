#include "Platform/Windowing/Dialogs.h"

#include <mutex>

namespace Platform::Windowing
{
namespace
{
std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

ColorDialogHook& Hook()
{
    static ColorDialogHook hook;
    return hook;
}
} // namespace

void SetColorDialogHook(ColorDialogHook hook)
{
    std::lock_guard lock(HookLock());
    Hook() = std::move(hook);
}

bool ChooseColor(ColorRequest& request)
{
    ColorDialogHook hook;
    {
        std::lock_guard lock(HookLock());
        hook = Hook();
    }
    if (!hook)
        return false;
    ColorRequest answer = request;
    if (!hook(answer))
        return false;
    // The high byte of the value is the caller's and comes back as it went.
    request.color = (answer.color & 0x00FFFFFFu) | (request.color & 0xFF000000u);
    return true;
}

} // namespace Platform::Windowing
