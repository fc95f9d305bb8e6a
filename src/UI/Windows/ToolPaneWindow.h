#pragma once

#include "Core/Types/String.h"
#include "Core/Windows/Window.h"

#include <array>
#include <cstddef>

namespace Model::Base
{
class Project;
}
namespace UI::Support
{
class ModelViewRegistry;
class ProjectCoordinator;
} // namespace UI::Support

namespace UI::Windows
{

class ToolPaneWindow;

// The main window's floating tool panes: seven slots, each an open tool pane window or none, and where that
// window stood when it last closed (kept as long as the main window lives, not stored). The last slot holds the
// universes tool pane; the others stay empty. Used on the main thread.
class ToolPaneSet
{
public:
    static constexpr std::size_t SlotCount = 7;
    static constexpr std::size_t UniversesSlot = 6;

    struct Slot
    {
        ToolPaneWindow* window = nullptr;
        Core::Windows::Placement placement; // invalid until a window of the slot closed
    };

    ToolPaneSet() = default;
    ToolPaneSet(const ToolPaneSet&) = delete;
    ToolPaneSet& operator=(const ToolPaneSet&) = delete;

    // Brings the open universes pane to the top; else opens a tool pane window, owned by the owner and on top of
    // it, with a new universes pane for the project, where the window last closed (maximised or full screen as it
    // was), or 600 x 400 at the default position the first time. The window, or null when it or its pane cannot be
    // made (nothing stays open then).
    ToolPaneWindow* ShowUniversesPane(Core::Windows::WindowHandle owner, Model::Base::Project* project,
                                      UI::Support::ProjectCoordinator* coordinator,
                                      UI::Support::ModelViewRegistry* registry);
    // Destroys every open tool pane window, first slot to last; each remembers its placement as it goes.
    void CloseAll();

    const Slot& GetSlot(std::size_t index) const { return slots[index]; }
    // A closing window of the set: every slot that holds it keeps its placement and becomes empty.
    void Forget(const ToolPaneWindow* window, const Core::Windows::Placement& placement);

private:
    std::array<Slot, SlotCount> slots{};
};

// A window that floats above its owner and hosts one tool pane inside a 12-pixel margin. When it closes it hands
// its placement back to its set.
class ToolPaneWindow : public Core::Windows::Window
{
public:
    static constexpr int DefaultWidth = 600;
    static constexpr int DefaultHeight = 400;
    static constexpr int Margin = 12;

    // A top-level window owned by the owner, always on top, at the default position and 600 x 400; null when it
    // cannot be made.
    static ToolPaneWindow* Create(ToolPaneSet& set, Core::Windows::WindowHandle owner,
                                  const Core::Types::String& title);

    // Keeps the pane (a child of this window) and sizes it to the client area.
    void AttachPane(Core::Windows::Window* pane);
    Core::Windows::Window* GetPane() const { return pane; }

    // The program's icon.
    bool OnCreate(Core::Windows::WindowHandle& window) override;
    // The pane at (12, 12), 24 pixels narrower and lower than the client area, never below 0 x 0.
    void OnSize(Core::Windows::WindowHandle& window, int width, int height) override;
    // The placement goes back to the set.
    void OnDestroy(Core::Windows::WindowHandle& window) override;

private:
    explicit ToolPaneWindow(ToolPaneSet& set) : set(set) {}

    ToolPaneSet& set;
    Core::Windows::Window* pane = nullptr;
};

} // namespace UI::Windows
