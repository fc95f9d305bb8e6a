#pragma once

#include "Core/Imaging/Image.h"
#include "Core/Types/Color.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "UI/Support/GxUiSpace.h"

#include <cstdint>

namespace UI::Support
{

class GxUiButton;
class GxUiSlider;
class GxUiScrollbar;

class GxUiButtonHandler
{
public:
    // A press and a release both landed on the enabled button.
    virtual void ButtonClicked(GxUiButton* button) = 0;

protected:
    ~GxUiButtonHandler() = default;
};

class GxUiSliderHandler
{
public:
    // After every change of the value by the mouse; fromTrackClick for the press that gave a slider without a
    // value its value, false for drag steps.
    virtual void SliderChanged(GxUiSlider* slider, float value, bool fromTrackClick) = 0;

protected:
    ~GxUiSliderHandler() = default;
};

class GxUiScrollbarHandler
{
public:
    // After every change of the position by dragging.
    virtual void ScrollbarChanged(GxUiScrollbar* scrollbar) = 0;

protected:
    ~GxUiScrollbarHandler() = default;
};

// The controls share one look: white on black, a faint white highlight while hovered, and the space's brightness
// factor: disabled, normal, or active while pressed or dragged. Each control raises the drawing layer after each
// filled piece, so what it draws later lies on top.

// One line of white text, vertically centred, cut off before the first character that would pass the edge.
class GxUiLabel : public GxUiWindow
{
public:
    // Alignment 0 left, any other value right.
    GxUiLabel(GxUiWindow* parent, std::int32_t alignment);

    void SetText(const Core::Types::String& text) { Text = text; }

    // (0, LabelHeight x s rounded).
    Vector2i PreferredSize() override;
    void Draw(const GxUiDrawContext& context, const State& state) override;

    std::int32_t Alignment;
    Core::Types::String Text;
};

// An image stretched over the button, tinted by the brightness factor.
class GxUiButton : public GxUiWindow
{
public:
    // Size at 96 DPI.
    GxUiButton(GxUiWindow* parent, Vector2i size, Core::Types::Ref<Core::Imaging::Image> image,
               GxUiButtonHandler* handler);

    void SetImage(Core::Types::Ref<Core::Imaging::Image> image) { Image = std::move(image); }

    Vector2i PreferredSize() override;
    bool Mouse(int kind, Vector2i point, Vector2f wheel, int modifiers) override;
    void Draw(const GxUiDrawContext& context, const State& state) override;
    void MouseHoldCancelled() override;

    std::int32_t Width;
    std::int32_t Height;
    GxUiButtonHandler* Handler;
    std::uint8_t Enabled = 1;
    std::uint8_t Pressed = 0;
    Core::Types::Ref<Core::Imaging::Image> Image;
};

// A horizontal slider for a value from 0 to 1. Without a value (or with one that is not a finite number) it shows
// no knob; a press on a slider without a value sets it from the press point. Dragging the knob moves the value by
// half the pointer's horizontal motion over the track width (a twentieth with Shift), with the cursor locked and
// hidden; on the release the cursor shows up on the knob again.
class GxUiSlider : public GxUiWindow
{
public:
    GxUiSlider(GxUiWindow* parent, GxUiSliderHandler* handler);
    // A slider that goes while dragging gives the cursor back.
    ~GxUiSlider() override;

    static constexpr std::int32_t PlainTrack = 0;
    static constexpr std::int32_t GradientTrack = 1;
    static constexpr std::int32_t HueTrack = 2;

    // In local pixels; the knob's rectangle is invalid without a (finite) value.
    Rectangle GetTrackRectangle() const;
    Rectangle GetKnobRectangle() const;

    Vector2i PreferredSize() override;
    bool Mouse(int kind, Vector2i point, Vector2f wheel, int modifiers) override;
    void Draw(const GxUiDrawContext& context, const State& state) override;
    void MouseHoldCancelled() override;

    GxUiSliderHandler* Handler;
    std::uint8_t Enabled = 1;
    std::uint8_t Dragging = 0;
    Vector2i GrabOffset;
    Vector2i LastPoint;
    // 0 plain grey, 1 gradient from GradientStart to GradientEnd, any other value the hue spectrum (stored back as
    // 2 when drawn).
    std::int32_t TrackStyle = PlainTrack;
    Core::Types::Color GradientStart;
    Core::Types::Color GradientEnd;
    std::uint8_t HasValue = 0;
    float Value = 0.0f;

protected:
    // Tells the handler when the value is a finite number.
    void Changed(float value, bool fromTrackClick);

private:
    // Ends the drag: the cursor unlocked and shown, then put on the knob where it was grabbed.
    void EndDrag();
};

// A bar whose thumb shows which share of the content the view shows and where; dragging the thumb moves the
// position. Its track is not drawn.
class GxUiScrollbar : public GxUiWindow
{
public:
    static constexpr std::int32_t Horizontal = 0;
    static constexpr std::int32_t Vertical = 1;

    GxUiScrollbar(GxUiWindow* parent, std::int32_t orientation, GxUiScrollbarHandler* handler);

    // The thumb in local pixels; invalid for another orientation, or a fraction or position that is not a finite
    // number.
    Rectangle GetThumbRectangle() const;

    Vector2i PreferredSize() override;
    bool Mouse(int kind, Vector2i point, Vector2f wheel, int modifiers) override;
    void Draw(const GxUiDrawContext& context, const State& state) override;
    void MouseHoldCancelled() override;

    std::int32_t Orientation;
    GxUiScrollbarHandler* Handler;
    std::uint8_t Enabled = 1;
    std::uint8_t Dragging = 0;
    Vector2i PressPoint;
    float PressPosition = 0.0f;
    // 0 to 1: the share of the content the view shows, and where it stands (0 at the start, 1 at the end).
    float VisibleFraction = 1.0f;
    float Position = 0.0f;

private:
    // The bar's length along its orientation.
    std::int32_t Length() const;
};

} // namespace UI::Support
