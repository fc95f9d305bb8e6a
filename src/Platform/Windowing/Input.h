#pragma once

#include "Platform/Windowing/Message.h"

#include <functional>
#include <string>

namespace Platform::Windowing::Input
{

// Scripted input for the headless backend. Every event is made at the current input time, which only moves when
// a script advances it, so double-clicks are decided the same way on every run. Mouse events go to the window
// with the capture, else to the deepest enabled visible window under the point (disabled windows swallow them);
// key and character events go to the focus window. Messages are posted to the target's thread.

enum class Button
{
    Left,
    Middle,
    Right
};

// Moves the cursor to the screen point and reports a move.
void MouseMove(int x, int y);
// Presses or releases a button at the screen point. A second left press within the double-click time (500 ms of
// input time) and distance of the first, on the same window of a class with double clicks, is a double click.
void MouseDown(int x, int y, Button button = Button::Left);
void MouseUp(int x, int y, Button button = Button::Left);
// Down then up.
void Click(int x, int y, Button button = Button::Left);
// A wheel turn at the screen point, in 1/120 notches (positive away from the user); goes to the focus window.
void Wheel(int x, int y, int delta);
// Presses or releases a key (virtual key code). Pressing a key that is already down is an auto-repeat.
void KeyDown(int key);
void KeyUp(int key);
// Down then up.
void Key(int key);
// A typed character for the focus window.
void Char(char16_t character);

// Advances the input clock (milliseconds).
void AdvanceTime(unsigned milliseconds);
unsigned GetTime();

// Where a screen point lands: the window and the point in its client coordinates; for a point on a top-level
// window's menu bar, the window and area MenuBar.
enum class Area
{
    Nowhere,
    Client,
    NonClient,
    MenuBar
};
struct Hit
{
    WindowHandle window = NoWindow;
    Area area = Area::Nowhere;
    int x = 0;
    int y = 0;
};
Hit HitTest(int x, int y);

} // namespace Platform::Windowing::Input
