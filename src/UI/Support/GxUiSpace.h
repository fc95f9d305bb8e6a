#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Windows/Window.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "UI/Support/Primitives/PrimitiveFont.h"

#include <cstdint>

namespace Core::Imaging
{
class Image;
}

namespace UI::Gx
{
class Renderer;
class RenderResources;
} // namespace UI::Gx

namespace UI::Support
{

class GxUiLayout;
class GxUiWindow;

// Mouse kinds the widget space routes: those of the window toolkit, and 9, a wheel turn on both axes.
namespace GxUiMouse
{
constexpr int LeftDown = 0, LeftDoubleClick = 1, LeftUp = 2, Move = 7, Wheel = 8, WheelBoth = 9;
constexpr int Shift = 1, Ctrl = 4;
} // namespace GxUiMouse

// What every window draws with: the view's buffer, the space's font and its two ramp images.
struct GxUiDrawContext
{
    PrimitiveBuffer* Buffer = nullptr;
    PrimitiveFont* Font = nullptr;
    Core::Imaging::Image* AlphaRamp = nullptr;
    Core::Imaging::Image* HueRamp = nullptr;
};

// The widgets inside one 3D view: the navigator's strips and the fixture control pane are trees of GxUiWindow
// under one space. They are not platform windows: the view hands the space its mouse events before the navigator
// sees them (an event the space does not take goes on to the navigator) and lets the space draw every visible
// window into the view's primitive buffer after the scene, once per frame.
//
// - Pixels, origin at the top left, y down; a window's bounds are relative to its parent (top-level windows: to
//   the space) and inclusive. Style sizes are given at 96 DPI and multiplied by the host's DPI scale.
// - A left press or double-click on a window makes it hold the mouse: the host window takes the system capture,
//   every move and the release go to the holder, and MousePosition keeps the press point until the release. Moves
//   without a holder only update MousePosition, from which controls draw their hover highlight. Wheel turns go to
//   the window under the pointer and up its parents until one takes them. Middle and right buttons are never
//   taken.
// - A hold ends early, as if the button had been released but without a click, when the host loses the keyboard
//   focus or is destroyed (a dialog that opens in the middle of a slider drag does not leave the cursor hidden
//   or locked), and when the space goes. The view gives the host the focus on a press so that a window that takes
//   it away ends the hold.
// - Hit-testing goes through each list in order (the first window that is visible, has valid bounds and holds the
//   point wins, down to the deepest child); drawing goes in the same order, each child one layer above its
//   parent's base layer, and a window with the clip flag clips itself and its children to its bounds within the
//   clip it is drawn in.
//
// Everything runs on the view's window thread; nothing here locks. Windows keep a reference to their space, so a
// space lives until its last window is gone.
class GxUiSpace : public Core::ReferenceCounted, private Core::Windows::WindowWatcher
{
public:
    using Vector2i = Core::Types::Composite::Vector2i;
    using Vector2f = Core::Types::Composite::Vector2f;
    using Color = Core::Types::Color;

    // The space of a view: the host gives the capture, the cursor and the DPI (null: none, scale 1); the renderer
    // and render resources are kept for the widgets' owners. The font is "Verdana" at 26 pixels (null when the face
    // cannot be had: labels then draw nothing).
    static Core::Types::Ref<GxUiSpace> Create(Core::Windows::Window* host, UI::Gx::Renderer* renderer,
                                              UI::Gx::RenderResources* resources);
    ~GxUiSpace() override;
    GxUiSpace(const GxUiSpace&) = delete;
    GxUiSpace& operator=(const GxUiSpace&) = delete;

    // Routes one event (point in space pixels, wheel as the toolkit reports it: a notch is 2.0); true when a window
    // took it.
    bool Mouse(int kind, Vector2i point, Vector2f wheel, int modifiers);
    // Draws every visible window into the buffer for a view of width x height pixels (nothing for an empty size).
    void Draw(PrimitiveBuffer& buffer, std::int32_t width, std::int32_t height);
    // The deepest visible window under the point, or null.
    GxUiWindow* HitTest(Vector2i point) const;
    // Ends a hold as a release would, without a click: the capture is released, the holder ends its drag (the cursor
    // shown and unlocked), and no window holds the mouse. Nothing when none does.
    void CancelMouseHold();

    // The host's DPI / 96 under per-monitor DPI awareness, else 1 (also without a host): asked of the host when the
    // space is made, at every routed event and frame, and by layouts when they measure; controls read the value
    // kept, so a frame asks the window layer once.
    float GetDpiScale() const { return dpiScale; }
    float QueryDpiScale();
    Core::Windows::Window* GetHost() const { return host; }
    UI::Gx::Renderer* GetRenderer() const { return renderer; }
    UI::Gx::RenderResources* GetRenderResources() const { return renderResources; }
    const Core::Types::Collections::PtrArrayList<GxUiWindow>& GetTopLevelWindows() const { return topLevel; }

    // The style's colours at one brightness factor (Color::Scale of each), worked out once per frame for the three
    // factors, since every control of the frame draws with them.
    struct Shades
    {
        float Factor = 1.0f;
        Color Outline, Foreground, Track, White;
    };
    // Disabled, else active while pressed or dragged, else normal.
    const Shades& GetShades(bool enabled, bool active) const { return shades[enabled ? (active ? 2 : 1) : 0]; }

    // Endless dragging for a control: the host locks the cursor (it is put back in 10-pixel steps and the reported
    // points keep growing) and the cursor is hidden. Ended by EndCursorDrag; a space that goes ends it too.
    void BeginCursorDrag();
    void EndCursorDrag();
    bool IsCursorDragging() const { return cursorDragging != 0; }
    // Moves the system cursor to a point of the space (through the host's client coordinates) and stores it as
    // MousePosition.
    void PlaceCursor(Vector2i point);

    // Style, at 96 DPI.
    std::int32_t LabelHeight = 13;
    std::int32_t TrackThickness = 7;
    std::int32_t KnobWidth = 6;
    std::int32_t KnobHeight = 17;
    std::int32_t ScrollbarThickness = 14;
    Color HoverColor = Color::FromArgb(0x10FFFFFF);
    Color ForegroundColor = Color::FromArgb(0xFFFFFFFF);
    Color TrackColor = Color::FromArgb(0xFF808080);
    Color OutlineColor = Color::FromArgb(0xFF000000);
    float DisabledFactor = 0.4f;
    float NormalFactor = 0.75f;
    float ActiveFactor = 1.0f;
    Core::Types::Ref<PrimitiveFont> Font;
    // 256 x 1: pixel i white with alpha i.
    Core::Types::Ref<Core::Imaging::Image> AlphaRamp;
    // 256 x 1: pixel i the saturated colour of hue i / 255 x 360 degrees, opaque.
    Core::Types::Ref<Core::Imaging::Image> HueRamp;

    // The last point seen (space pixels), whether a window holds the mouse, and the window that took the press.
    Vector2i MousePosition{-1, -1};
    std::uint8_t MouseHeld = 0;
    GxUiWindow* MouseOwner = nullptr;

private:
    friend class GxUiWindow;

    GxUiSpace(Core::Windows::Window* host, UI::Gx::Renderer* renderer, UI::Gx::RenderResources* resources);
    // Calls the window's Mouse with the point made local to it.
    bool Send(GxUiWindow& window, int kind, Vector2i point, Vector2f wheel, int modifiers);
    void WindowFocusLost(Core::Windows::Window& window) override;
    void WindowDestroying(Core::Windows::Window& window) override;

    Core::Windows::Window* host;
    UI::Gx::Renderer* renderer;
    UI::Gx::RenderResources* renderResources;
    Core::Types::Collections::PtrArrayList<GxUiWindow> topLevel;
    // Works the shades out from the style as it stands.
    void UpdateShades();

    std::uint8_t cursorDragging = 0;
    float dpiScale = 1.0f;
    Shades shades[3];
};

// The base of every widget: a rectangle in its parent with children, an optional layout and the virtual operations
// the space calls. The constructor adds the window to its parent's children (or the space's top-level windows);
// whoever made it holds it by reference, the lists only point to it, and the destructor takes it out again (also
// out of its parent's layout). Children a window still has when it goes are left without a parent: they are no
// longer drawn or hit.
class GxUiWindow : public Core::ReferenceCounted
{
public:
    using Vector2i = Core::Types::Composite::Vector2i;
    using Vector2f = Core::Types::Composite::Vector2f;
    using Rectangle = Core::Types::Composite::Rectangle;
    using State = PrimitiveBuffer::State;

    // Bit 0 of Flags: the window's own drawing and its children's are clipped to its bounds.
    static constexpr std::int32_t ClipFlag = 1;

    GxUiWindow(GxUiSpace* space, GxUiWindow* parent, std::int32_t flags);
    ~GxUiWindow() override;
    GxUiWindow(const GxUiWindow&) = delete;
    GxUiWindow& operator=(const GxUiWindow&) = delete;

    // The layout's Measure, or (0, 0) without one.
    virtual Vector2i PreferredSize();
    // Stores the bounds; a layout is arranged in the local rectangle (0, 0, width - 1, height - 1), or
    // (0, 0, -1, -1) for invalid bounds.
    virtual void SetBounds(const Rectangle& bounds);
    // Point in the window's own pixels; true when taken. Base: false.
    virtual bool OnMouse(int kind, Vector2i point, Vector2f wheel, int modifiers);
    // Base: nothing.
    virtual void OnDraw(const GxUiDrawContext& context, const State& state);
    // Base: OnMouse.
    virtual bool Mouse(int kind, Vector2i point, Vector2f wheel, int modifiers);
    // Base: OnDraw with a copy of the state.
    virtual void Draw(const GxUiDrawContext& context, const State& state);
    // The space ended this window's hold without a release (see GxUiSpace::CancelMouseHold). Base: nothing.
    virtual void MouseHoldCancelled();

    // Replaces the layout (null: none).
    void SetLayout(Core::Types::Ref<GxUiLayout> layout);
    GxUiLayout* GetLayout() const { return layout.Get(); }
    // The bounds in space pixels, valid (invalid own bounds give width and height 0 at the parent's origin).
    Rectangle GetAbsoluteBounds() const;
    // The space's MousePosition lies inside the absolute bounds, edges included.
    bool IsMouseOver() const;
    // Puts the system cursor on the local point and stores it as the space's MousePosition.
    void SetMousePosition(Vector2i point);
    // Draws the window and its children (nothing when it is invisible or its bounds are invalid).
    void DrawTree(const GxUiDrawContext& context, State state);

    GxUiSpace* GetSpace() const { return space.Get(); }
    GxUiWindow* GetParent() const { return parent; }
    const Core::Types::Collections::PtrArrayList<GxUiWindow>& GetChildren() const { return children; }
    // Of the bounds; 0 when they are invalid or empty.
    std::int32_t GetWidth() const;
    std::int32_t GetHeight() const;

    std::int32_t Flags;
    Rectangle Bounds;
    std::uint8_t Visible = 1;
    // Read by owners that draw translucent panels; the kit itself draws at full opacity.
    float Opacity = 1.0f;

private:
    Core::Types::Ref<GxUiSpace> space;
    GxUiWindow* parent;
    Core::Types::Ref<GxUiLayout> layout;
    Core::Types::Collections::PtrArrayList<GxUiWindow> children;
};

} // namespace UI::Support
