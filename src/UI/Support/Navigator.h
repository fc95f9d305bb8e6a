#pragma once

#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Windows/Window.h"
#include "UI/Support/NavigatorHandler.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Core::Imaging
{
class Image;
}

namespace UI::Support
{

class GxUiSpace;
class PrimitiveFont;

// Turns the mouse and keys of one 3D view into camera navigation (orbit, free flight, look-around, zoom), click
// and rubber-band selection, and focusing the selected fixtures on a point. It computes nothing in the scene:
// every change goes through the view's NavigatorHandler; the navigator keeps the gesture's state, adds up the
// pointer's movement and tells the handler when to begin, step and end.
//
// - Presses start gestures only when nothing is going on (a second button during a drag is ignored). A left
//   press on the selection's indicator without Shift or Ctrl does nothing; any other left press becomes a click,
//   or a rubber band once the pointer has moved 4 pixels on either axis. The middle button navigates, the right
//   button focuses (only when the selection offers it and the handler agrees), each wheel event is a whole zoom.
// - The mode of a navigation or zoom drag is chosen by the modifiers: Ctrl alone, Shift alone, else the plain
//   one; it is chosen again when Shift or Ctrl changes during the drag.
// - A navigation or zoom drag grabs the mouse, locks the cursor and hides it; focusing grabs the mouse and shows
//   the cross. All of that is undone when the gesture ends: on its button's release, and also when the view
//   loses the keyboard focus or is destroyed in the middle of it (the drag's end call is made then too), so a
//   dialog that opens mid-drag never leaves the cursor hidden or locked.
//
// The view makes one navigator per view after its widget space and offers each mouse event to the space first.
// Everything runs on the view's window thread; nothing here locks.
class Navigator : private Core::Windows::WindowWatcher
{
public:
    using Vector2i = Core::Types::Composite::Vector2i;
    using Vector2f = Core::Types::Composite::Vector2f;
    using Vector3f = Core::Types::Composite::Vector3f;
    using Rectangle = Core::Types::Composite::Rectangle;
    using NavigationMode = UI::Support::NavigationMode;

    enum class State : std::int32_t
    {
        Idle = 0,
        Navigating = 2,
        Zooming = 4,
        Pressed = 6,
        DoubleClicked = 7,
        Focusing = 13,
    };

    // Bits of the selection flags the view hands over: a right press may focus; the selection strip's control,
    // change, drag and information buttons; the editing strip's paper and focus-plane buttons.
    static constexpr std::uint32_t FocusOffered = 0x40;
    static constexpr std::uint32_t ControlButtonShown = 0x100;
    static constexpr std::uint32_t ChangeButtonShown = 0x200;
    static constexpr std::uint32_t DragButtonShown = 0x1000;
    static constexpr std::uint32_t InformationButtonShown = 0x2000;
    static constexpr std::uint32_t PaperButtonShown = 0x8000;
    static constexpr std::uint32_t FocusPlaneButtonShown = 0x10000;

    // The pictures of the buttons, white on transparent (tinted when drawn); a missing one leaves its icon out.
    enum class Picture : std::int32_t
    {
        RoundPlate,
        SemiRoundLeftPlate,
        SemiRoundRightPlate,
        Key,
        PaperOn,
        PaperOff,
        FocusPlaneOff,
        FocusPlaneGrid,
        FocusPlaneSolid,
        FocusPlaneHeatmap,
        SelectionInformation,
        SelectionDrag,
        SelectionControl,
        NavigationZoom,
        NavigationOrtho,
        NavigationPan,
        SelectionChange,
        ViewOptions,
        Count
    };
    // The embedded file of each picture.
    static const char* GetPictureName(Picture picture);

    // What the view hands over each frame: its viewport in client pixels, the camera, and how it is drawn (a plan
    // view gets a flat frame instead of a box; a light background gets fainter blended fills; face bands draw the
    // box's faces as bands along their edges).
    struct ViewDescription
    {
        std::int32_t x = 0, y = 0, width = 0, height = 0;
        Core::Types::Composite::Matrix4f viewProjection;
        Core::Types::Composite::Matrix4f view;
        Vector3f eye;
        bool planView = false;
        bool lightBackground = false;
        bool faceBands = false;
    };

    class RoundButton;
    class MultiButton;
    class RoundButtonHandler;
    class MultiButtonHandler;
    class ViewButtonStrip;
    class SelectionButtonStrip;
    class EditingButtonStrip;

    // The handler is not owned and must outlive the navigator.
    static std::unique_ptr<Navigator> Create(Core::Types::Ref<GxUiSpace> space, NavigatorHandler* handler);
    ~Navigator();
    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;

    // The modes for no modifier, Shift and Ctrl (all Orbit until set).
    void SetNavigationModes(NavigationMode none, NavigationMode shift, NavigationMode ctrl);
    // The view's choice at its start: plain flies and Shift orbits with free-flight navigation on, else the other
    // way round; Ctrl looks around.
    void SetNavigationModes(bool freeFlightNavigation);

    // Places the view strip at its preferred size in the view's bottom-right corner.
    void SetViewSize(std::int32_t width, std::int32_t height);

    void SetSelectionExtent(const Vector3f& min, const Vector3f& max, std::uint32_t flags);
    void ClearSelection(std::uint32_t flags);

    // One mouse event the view's widget space did not take: window is the view (for the grab and the cursor; may
    // be null), kind one of Core::Windows::MouseKinds, the point in view pixels, the wheel as the toolkit reports
    // it (2.0 per notch), modifiers Shift 1 and Ctrl 4. True for every kind 0 to 8.
    bool OnMouse(Core::Windows::Window* window, Vector2i viewSize, int kind, Vector2i point, Vector2f wheel,
                 int modifiers);
    // Key 1 is Shift or Ctrl. True when the key changed the mode of a running drag.
    bool OnKey(int key, bool pressed, int modifiers);

    // The indicator around the selection: in a plan view a frame 14 pixels beyond the projected extent, else a box
    // a margin beyond it whose faces towards the eye are shaded. Sets the strip anchors beside it; without a
    // selection it draws nothing and the selection strip's anchor is (0, 0).
    void DrawSelection(const ViewDescription& view, PrimitiveBuffer& buffer);
    // Inside the 2D indicator's frame or a visible face of the 3D box, as last drawn.
    bool HitTestSelection(Vector2i point) const;
    // Faces of the box seen from the eye, as last drawn: 1 top (+y), 2 bottom, 4 -x, 8 +x, 16 +z, 32 -z.
    std::uint32_t GetVisibleFaces() const { return visibleFaces; }
    bool IsFrameShown() const { return frameShown; }
    Rectangle GetFrame() const { return frame; }
    Vector2i GetSelectionStripAnchor() const { return selectionAnchor; }
    Vector2i GetEditingStripAnchor() const { return editingAnchor; }

    // The in-view fixture control pane's rectangle in view pixels, or one that is not valid while the pane is hidden;
    // the view sets it every frame before DrawOverlay. Hints and the selection strip keep clear of it.
    void SetControlPaneBounds(const Rectangle& bounds) { controlPane = bounds; }
    Rectangle GetControlPaneBounds() const { return controlPane; }

    // One line of the key hints: the key, the name of the mode it switches to, and whether the key is held.
    struct KeyHint
    {
        Core::Types::String key;
        Core::Types::String text;
        bool held = false;
    };
    struct KeyHints
    {
        KeyHint lines[2];
        std::size_t count = 0;
        std::size_t size() const { return count; }
        const KeyHint& operator[](std::size_t i) const { return lines[i]; }
        const KeyHint* begin() const { return lines; }
        const KeyHint* end() const { return lines + count; }
    };
    // The hints of the running drag, Shift's line before Ctrl's: during a navigation drag the keys whose mode differs
    // from the plain one, during a zoom drag Shift alone (when its mode differs); none otherwise.
    KeyHints GetKeyHints() const;
    // The translated name of a mode; empty for a value that is none of the three.
    static Core::Types::String GetNavigationModeName(NavigationMode mode);

    // Draws in screen pixels, after DrawSelection: the key hints (12 pixels in from the top left, or right of the
    // control pane), then places the editing strip above the selection and the selection strip below it (kept in
    // the viewport, right of the control pane and left of the view strip), then the view cube just above the view
    // strip when asked, then the rubber band of a rectangle selection (stippled when dragged leftwards).
    void DrawOverlay(const ViewDescription& view, PrimitiveBuffer& buffer, bool showViewCube);
    // One hint line at (x, y) in the state's colour: the key cap 50 x 24 with the key's name on it, the text
    // beside it.
    void DrawKeyHint(PrimitiveBuffer& buffer, const PrimitiveBuffer::State& state, Vector2i position,
                     const Core::Types::String& key, const Core::Types::String& text);
    // The cube of the camera's orientation, size pixels across, its centre rightOffset pixels left of the
    // viewport's right edge and bottomOffset above its bottom edge, under its own projection: a 45 degree camera 4.6
    // units from a cube of side 2, turned by the rotation of the view's camera.
    void DrawViewCube(const ViewDescription& view, PrimitiveBuffer& buffer, PrimitiveBuffer::State& state,
                      Core::Types::Color color, float size, float rightOffset, float bottomOffset);
    // One face of the cube: the square (-1, -1)-(1, 1) at z 1 of the state's model transform, filled dark, outlined
    // in the colour and labelled upright.
    void DrawViewCubeFace(PrimitiveBuffer& buffer, PrimitiveBuffer::State& state, Core::Types::Color color,
                          const Core::Types::String& label);
    PrimitiveFont* GetHintFont() const { return hintFont.Get(); }
    PrimitiveFont* GetCubeFont() const { return cubeFont.Get(); }

    bool IsPaperShown() const { return paperShown; }
    // 0 off, 1 grid, 2 solid, 3 heat map.
    std::int32_t GetFocusPlaneMode() const { return focusPlaneMode; }
    Core::Imaging::Image* GetPicture(Picture picture) const;
    GxUiSpace* GetSpace() const { return space.Get(); }
    NavigatorHandler* GetHandler() const { return handler; }
    ViewButtonStrip* GetViewStrip() const { return viewStrip.Get(); }
    SelectionButtonStrip* GetSelectionStrip() const { return selectionStrip.Get(); }
    EditingButtonStrip* GetEditingStrip() const { return editingStrip.Get(); }

    State GetState() const { return state; }
    NavigationMode GetNavigationMode() const { return mode; }
    bool HasSelection() const { return hasSelection; }
    std::uint32_t GetSelectionFlags() const { return selectionFlags; }
    Vector3f GetSelectionMin() const { return selectionMin; }
    Vector3f GetSelectionMax() const { return selectionMax; }
    Vector2i GetPressPosition() const { return pressPosition; }
    Vector2i GetMousePosition() const { return currentPosition; }

private:
    friend class ViewButtonStrip;
    friend class EditingButtonStrip;

    Navigator(Core::Types::Ref<GxUiSpace> space, NavigatorHandler* handler);

    void SetState(Core::Windows::Window* window, State next, bool fromButton);
    void TranslateTexts();
    void UpdateNavigationMode(int modifiers);
    void Record(Vector2i point);
    // Lets go of the grab, the lock and the hidden cursor, each only where the navigator took it.
    void ReleaseCursor();
    void Watch(Core::Windows::Window* window);
    void WindowFocusLost(Core::Windows::Window& window) override;
    void WindowDestroying(Core::Windows::Window& window) override;

    Core::Types::Ref<GxUiSpace> space;
    NavigatorHandler* handler;
    NavigationMode modes[3] = {NavigationMode::Orbit, NavigationMode::Orbit, NavigationMode::Orbit};
    State state = State::Idle;
    NavigationMode mode = NavigationMode::Orbit;

    // The window whose mouse the navigator holds (watched while it does), and what it took of it.
    Core::Windows::Window* grabbed = nullptr;
    bool captured = false;
    bool cursorLocked = false;
    bool cursorHidden = false;
    bool crossCursor = false;

    Vector2i currentPosition{0, 0};
    Vector2i previousPosition{0, 0};
    Vector2i pressPosition{0, 0};
    Vector2i delta{0, 0};
    int keyModifiers = 0;

    bool hasSelection = false;
    Vector3f selectionMin{}, selectionMax{};
    std::uint32_t selectionFlags = 0;
    // The indicator as last drawn: the plan-view frame, and the visible faces of the box (bit per face) with the
    // box's eight corners in view pixels.
    bool frameShown = false;
    Rectangle frame{};
    std::uint32_t visibleFaces = 0;
    Vector2f boxCorners[8]{};
    Vector2i selectionAnchor{0, 0}, editingAnchor{0, 0};
    Rectangle controlPane{};

    bool paperShown = false;
    std::int32_t focusPlaneMode = 1;
    Core::Types::Ref<Core::Imaging::Image> pictures[static_cast<int>(Picture::Count)];
    Core::Types::Ref<EditingButtonStrip> editingStrip;
    Core::Types::Ref<SelectionButtonStrip> selectionStrip;
    Core::Types::Ref<ViewButtonStrip> viewStrip;
    // The texts drawn every frame, translated once: the modes' names, the cube's face labels, the key names.
    Core::Types::String modeNames[3];
    Core::Types::String cubeLabels[6];
    Core::Types::String shiftKey, ctrlKey;
    // Hints at 16 pixels, snapped to whole pixels; cube labels at 128 pixels, scaled down to their face.
    Core::Types::Ref<PrimitiveFont> hintFont;
    Core::Types::Ref<PrimitiveFont> cubeFont;
};

} // namespace UI::Support
