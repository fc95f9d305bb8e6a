/*
 * Runs the system colour dialog and converts between the caller's four bytes and the dialog's
 * packed value. The custom colours live in one process-wide array, which ChooseColor copies out
 * before the dialog and back afterwards under a lock.
 */
#include "Core/Windows/Dialogs/ChooseColor.h"

#include "Core/Windows/Window.h"
#include "Platform/Windowing/Dialogs.h"

#include <mutex>

namespace Core::Windows::Dialogs
{
namespace
{
std::mutex& CustomLock()
{
    static std::mutex lock;
    return lock;
}

std::uint32_t* CustomColors()
{
    static std::uint32_t colors[16] = {0x000000, 0x808080, 0x800000, 0x008000, 0x008080, 0x000080, 0x800080, 0x808000,
                                       0xFFFFFF, 0xC0C0C0, 0xFF0000, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFF00};
    return colors;
}
} // namespace

// Points at the live array, not a copy, so colours defined in a later dialog show through it.
const std::uint32_t* GetCustomColors()
{
    return CustomColors();
}

bool ChooseColor(WindowHandle owner, std::uint8_t* color)
{
    if (color == nullptr)
        return false;
    Platform::Windowing::ColorRequest request;
    request.owner = owner.handle;
    // Red is colour byte 2, green byte 1, blue byte 0; byte 3 goes in the high byte.
    request.color = std::uint32_t(color[2]) | (std::uint32_t(color[1]) << 8) | (std::uint32_t(color[0]) << 16) |
                    (std::uint32_t(color[3]) << 24);
    std::uint32_t custom[16];
    {
        // The lock is held for the copy alone, not while the dialog is open. If two dialogs
        // overlap, the one that closes last sets all 16 colours.
        std::lock_guard lock(CustomLock());
        std::copy(CustomColors(), CustomColors() + 16, custom);
    }
    request.customColors = custom;
    ModalDepth.fetch_add(1);
    bool confirmed = Platform::Windowing::ChooseColor(request);
    ModalDepth.fetch_sub(1);
    ModalEndCount.fetch_add(1);
    {
        // Done before the result is checked, so custom colours defined in a cancelled dialog are
        // kept too.
        std::lock_guard lock(CustomLock());
        std::copy(custom, custom + 16, CustomColors());
    }
    if (!confirmed)
        return false;
    // Each cast keeps the low 8 bits: 0x80112233 gives blue 0x11, green 0x22, red 0x33 and alpha
    // 0x80.
    color[0] = static_cast<std::uint8_t>(request.color >> 16);
    color[1] = static_cast<std::uint8_t>(request.color >> 8);
    color[2] = static_cast<std::uint8_t>(request.color);
    color[3] = static_cast<std::uint8_t>(request.color >> 24);
    return true;
}

} // namespace Core::Windows::Dialogs
