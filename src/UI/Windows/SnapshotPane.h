#pragma once

#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "Core/Windows/Controls/ScrollWindow.h"
#include "Core/Windows/Window.h"
#include "UI/Support/SnapshotPlayback.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Model::Base
{
class Project;
class Snapshot;
} // namespace Model::Base

namespace UI::Support
{
class ProjectCoordinator;
}

namespace UI::Windows
{

// The strip under the simulator view that shows the project's snapshots as a row of cards (thumbnail and name),
// sorted by name in natural order, with one card "(external)" last: releasing the mouse over a card plays its
// snapshot, over "(external)" stops playback so that live input drives the show again; a press only selects. The
// pane owns the playback. Its cards are built once, when it is made.
//
// Threads: made, used and destroyed on the main thread; the playback ticks on its own thread.
class SnapshotPane : public Core::Windows::Window
{
public:
    // One card: its snapshot (null for "(external)") and where it stands in the content view (inclusive).
    struct Item
    {
        Model::Base::Snapshot* snapshot = nullptr;
        std::int32_t index = 0; // the snapshot's place in the project's list; -1 for "(external)"
        Core::Types::Composite::Rectangle rectangle;
    };

    class ContentView;

    // Null when the native window or the playback cannot be made.
    static SnapshotPane* Create(Core::Windows::WindowHandle parent, Model::Base::Project* project,
                                UI::Support::ProjectCoordinator* coordinator);

    bool OnCreate(Core::Windows::WindowHandle& window) override;
    void OnSize(Core::Windows::WindowHandle& window, int width, int height) override;
    void OnDestroy(Core::Windows::WindowHandle& window) override;

    UI::Support::SnapshotPlayback* GetPlayback() const { return playback.Get(); }
    ContentView* GetContentView() const { return content; }

    // Card order: snapshots by name in natural order (then by list place), "(external)" last.
    static bool ComesBefore(const Item& a, const Item& b);

private:
    SnapshotPane(Model::Base::Project* project, Core::Types::Ref<UI::Support::SnapshotPlayback> playback)
        : project(project), playback(std::move(playback))
    {
    }

    Model::Base::Project* const project;
    Core::Types::Ref<UI::Support::SnapshotPlayback> playback;
    Core::Windows::Controls::ScrollWindow* scroll = nullptr;
    ContentView* content = nullptr;
};

// The cards themselves: a window inside the scroll window as wide as all cards, moved by the scroll position.
class SnapshotPane::ContentView : public Core::Windows::Window, public Core::Windows::Controls::ScrollWindow::Content
{
public:
    static ContentView* Create(Core::Windows::Controls::ScrollWindow* scroll, Model::Base::Project* project,
                               UI::Support::SnapshotPlayback* playback);

    // The cards in their sorted order.
    const std::vector<Item>& GetItems() const { return items; }
    std::int32_t GetSelectedIndex() const { return selected; }
    void SetSelectedIndex(std::int32_t index);
    // The card under a point of the view (edges included); -1 when none.
    std::int32_t FindItem(Core::Types::Composite::Vector2i point) const;
    // The width of one card for the window's DPI.
    int GetItemWidth() const;

    void SetArea(const Core::Types::Composite::Rectangle& area) override;
    void SetScrollPosition(int position) override;

    void OnFocusChange(Core::Windows::WindowHandle& window) override;
    void OnMouse(Core::Windows::WindowHandle& window, int kind, Core::Types::Composite::Vector2i point, float wheelX,
                 float wheelY, int modifiers) override;
    void OnPaint(Core::Windows::WindowHandle& window, Core::Windows::PaintContext& context) override;

private:
    ContentView(Core::Windows::Controls::ScrollWindow* scroll, Model::Base::Project* project,
                UI::Support::SnapshotPlayback* playback);
    void BuildItems();
    void Layout();
    float Scale() const;
    void DrawItem(const Core::Windows::PaintContext& context, const Item& item, bool gone, bool isSelected,
                  bool focused) const;

    Core::Windows::Controls::ScrollWindow* const scroll;
    Model::Base::Project* const project;
    UI::Support::SnapshotPlayback* const playback;
    Core::Types::Ref<Core::Imaging::Image> externalImage;
    std::vector<Item> items;
    Core::Types::Composite::Rectangle viewport;
    int scrollOffset = 0;
    std::int32_t selected = -1;
};

} // namespace UI::Windows
