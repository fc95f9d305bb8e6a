#pragma once

// The navigator's rows of round in-view buttons: the view strip in the view's bottom-right corner (navigate, zoom,
// view options), the selection strip beside the selection (change menu, control pane, drag, information) and the
// editing strip above it (paper, focus-plane display). They are windows of the view's widget space, so the space
// routes the mouse to them before the navigator sees it.

#include "Core/Imaging/Image.h"
#include "UI/Support/GxUiSpace.h"
#include "UI/Support/Navigator.h"

#include <cstdint>
#include <vector>

namespace UI::Support
{

class Navigator::RoundButtonHandler
{
public:
    virtual void OnClicked(RoundButton* button) = 0;
    virtual void OnDragBegin(RoundButton* button, int modifiers) = 0;
    virtual void OnDrag(RoundButton* button, const float delta[2]) = 0;
    virtual void OnDragEnd(RoundButton* button) = 0;
    virtual void OnDragOut(RoundButton* button) = 0;

protected:
    ~RoundButtonHandler() = default;
};

class Navigator::MultiButtonHandler
{
public:
    virtual void OnSegmentSelected(MultiButton* button, std::int32_t index) = 0;

protected:
    ~MultiButtonHandler() = default;
};

// One round button (28 x 28 at 96 DPI). Click: fires when released inside. Drag: hides and locks the cursor and
// reports every move as a delta until the release (or until the hold is cancelled). DragOut: hands the press over
// to a drag of its own once the pointer passes the system drag distance, once per press.
class Navigator::RoundButton : public GxUiWindow
{
public:
    enum class Kind : std::int32_t
    {
        Click = 0,
        Drag = 1,
        DragOut = 2,
    };

    RoundButton(GxUiWindow* parent, Navigator* navigator, Kind kind, Core::Types::Color color,
                RoundButtonHandler* handler, Core::Types::Ref<Core::Imaging::Image> icon);
    ~RoundButton() override;

    void SetImage(Core::Types::Ref<Core::Imaging::Image> image) { icon = std::move(image); }
    Core::Imaging::Image* GetImage() const { return icon.Get(); }
    Kind GetKind() const { return kind; }
    bool IsPressed() const { return pressed; }

    Vector2i PreferredSize() override;
    bool OnMouse(int kind, Vector2i point, Vector2f wheel, int modifiers) override;
    void OnDraw(const GxUiDrawContext& context, const State& state) override;
    void MouseHoldCancelled() override;

    std::uint8_t Enabled = 1;

private:
    void EndDrag();

    Navigator* navigator;
    Kind kind;
    Vector2i size{28, 28};
    Core::Types::Color color;
    RoundButtonHandler* handler;
    Core::Types::Ref<Core::Imaging::Image> icon;
    bool pressed = false;
    bool dragging = false;
    bool dragOutStarted = false;
    Vector2i last{0, 0}, press{0, 0};
};

// A row of 24-pixel segments of which one is selected; a click on a segment selects it (again, if it already is).
class Navigator::MultiButton : public GxUiWindow
{
public:
    MultiButton(GxUiWindow* parent, Navigator* navigator, Core::Types::Color color, MultiButtonHandler* handler,
                std::vector<Core::Types::Ref<Core::Imaging::Image>> images);
    ~MultiButton() override;

    Vector2i PreferredSize() override;
    bool OnMouse(int kind, Vector2i point, Vector2f wheel, int modifiers) override;
    void OnDraw(const GxUiDrawContext& context, const State& state) override;
    void MouseHoldCancelled() override;

    std::int32_t GetSegmentCount() const { return static_cast<std::int32_t>(images.size()); }
    std::int32_t Selected = 0;
    std::uint8_t Enabled = 1;

private:
    Navigator* navigator;
    std::int32_t segmentSize = 24;
    Core::Types::Color color;
    MultiButtonHandler* handler;
    std::int32_t pressedSegment = -1;
    std::vector<Core::Types::Ref<Core::Imaging::Image>> images;
};

// Navigate and zoom drags and the view options menu.
class Navigator::ViewButtonStrip : public GxUiWindow, private RoundButtonHandler
{
public:
    static Core::Types::Ref<ViewButtonStrip> Create(Navigator* navigator);
    ~ViewButtonStrip() override;

    RoundButton* GetNavigateButton() const { return navigate.Get(); }
    RoundButton* GetZoomButton() const { return zoom.Get(); }
    RoundButton* GetOptionsButton() const { return options.Get(); }

private:
    explicit ViewButtonStrip(Navigator* navigator);
    void OnClicked(RoundButton* button) override;
    void OnDragBegin(RoundButton* button, int modifiers) override;
    void OnDrag(RoundButton* button, const float delta[2]) override;
    void OnDragEnd(RoundButton* button) override;
    void OnDragOut(RoundButton* button) override;

    Navigator* navigator;
    Core::Types::Ref<RoundButton> navigate, zoom, options;
    // The button whose drag the navigator is in (a press while another gesture runs starts none).
    RoundButton* dragging = nullptr;
};

// What can be done with the selection: its menu, the fixture control pane, dragging it out, its information.
class Navigator::SelectionButtonStrip : public GxUiWindow, private RoundButtonHandler
{
public:
    static Core::Types::Ref<SelectionButtonStrip> Create(Navigator* navigator);
    ~SelectionButtonStrip() override;

    // Shows the buttons the flags offer and takes the preferred size, keeping the top-right corner.
    void Update(std::uint32_t flags);
    RoundButton* GetChangeButton() const { return change.Get(); }
    RoundButton* GetControlButton() const { return control.Get(); }
    RoundButton* GetDragButton() const { return drag.Get(); }
    RoundButton* GetInformationButton() const { return information.Get(); }

private:
    explicit SelectionButtonStrip(Navigator* navigator);
    void OnClicked(RoundButton* button) override;
    void OnDragBegin(RoundButton*, int) override {}
    void OnDrag(RoundButton*, const float[2]) override {}
    void OnDragEnd(RoundButton*) override {}
    void OnDragOut(RoundButton* button) override;

    Navigator* navigator;
    Core::Types::Ref<RoundButton> change, control, drag, information;
};

// The paper and the focus-plane display of the view.
class Navigator::EditingButtonStrip : public GxUiWindow, private MultiButtonHandler
{
public:
    static Core::Types::Ref<EditingButtonStrip> Create(Navigator* navigator);
    ~EditingButtonStrip() override;

    // Shows the buttons the flags offer, selects the segments of the view's options and takes the preferred size,
    // keeping the top-right corner.
    void Update(std::uint32_t flags);
    MultiButton* GetPaperButton() const { return paper.Get(); }
    MultiButton* GetFocusPlaneButton() const { return focusPlane.Get(); }

private:
    explicit EditingButtonStrip(Navigator* navigator);
    void OnSegmentSelected(MultiButton* button, std::int32_t index) override;

    Navigator* navigator;
    Core::Types::Ref<MultiButton> paper, focusPlane;
};

} // namespace UI::Support
