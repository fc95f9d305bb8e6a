#pragma once

// What the control procedures share (not for use outside the controls).

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Message.h"
#include "Platform/Windowing/Window.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Platform::Windowing::Controls::Detail
{

// The state of every control of one class, by window. Handles are never reused, so the entries of destroyed
// windows are dropped when the next control of the class is made (a subclassing procedure may keep Destroy from
// reaching the control's own procedure).
template <class State>
class Registry
{
public:
    std::shared_ptr<State> Find(WindowHandle window)
    {
        std::lock_guard lock(mutex);
        auto found = states.find(window);
        return found == states.end() ? nullptr : found->second;
    }
    std::shared_ptr<State> Add(WindowHandle window)
    {
        std::lock_guard lock(mutex);
        DropDestroyedLocked();
        auto state = std::make_shared<State>();
        states[window] = state;
        return state;
    }
    void Remove(WindowHandle window)
    {
        std::lock_guard lock(mutex);
        states.erase(window);
    }

private:
    void DropDestroyedLocked();
    std::mutex mutex;
    std::unordered_map<WindowHandle, std::shared_ptr<State>> states;
};

bool WindowExists(WindowHandle window);

template <class State>
void Registry<State>::DropDestroyedLocked()
{
    for (auto at = states.begin(); at != states.end();)
        at = WindowExists(at->first) ? std::next(at) : states.erase(at);
}

// Sends Command with the control's id and the code to its parent.
void NotifyParent(WindowHandle control, std::uint16_t code);

// Fonts set with SetFont, by window.
void SetFontOf(WindowHandle control, Paint::FontHandle font);
// Answers the set-font message: takes the font in wParam (a FontHandle*, or none) and repaints when lParam asks.
std::intptr_t HandleSetFont(WindowHandle control, std::uintptr_t wParam, std::intptr_t lParam);
void ForgetFont(WindowHandle control);

// A sunken edge of two pixels just inside the rectangle (what the client-edge style draws).
void DrawSunkenEdge(Paint::Canvas& canvas, const Paint::Rect& rect);
// Begins painting a control whose client area is filled with one colour, with the sunken edge inside it when its
// extended style has ClientEdge; null when there is nothing to paint.
std::unique_ptr<Paint::Canvas> BeginFilledPaint(WindowHandle control, Paint::SystemColor background);
// A raised button edge of two pixels; pressed buttons get the sunken one.
void DrawButtonEdge(Paint::Canvas& canvas, const Paint::Rect& rect, bool pressed);
// A small filled triangle pointing down (0), up (1), left (2) or right (3), centred in the rectangle.
void DrawArrow(Paint::Canvas& canvas, const Paint::Rect& rect, int direction, Paint::Rgb color);

// The messages most controls answer alike, once their state exists: Destroy drops the state and the font, SetFont
// takes the new font, the background is painted with the rest, Paint draws through paint(window, state). Any other
// message gives no answer and is the control's own.
template <class State, class PaintFunction>
std::optional<std::intptr_t> AnswerCommonMessage(Registry<State>& states, WindowHandle window, std::uint32_t message,
                                                 std::uintptr_t wParam, std::intptr_t lParam, State& state,
                                                 PaintFunction paint)
{
    switch (message)
    {
    case Windowing::Messages::Destroy:
        states.Remove(window);
        ForgetFont(window);
        return 0;
    case Windowing::Messages::SetFont:
        return HandleSetFont(window, wParam, lParam);
    case Windowing::Messages::EraseBackground:
        return 1;
    case Windowing::Messages::Paint:
        paint(window, state);
        return 0;
    }
    return std::nullopt;
}

// The start of every control procedure. Create makes the control's state and hands it to setUp, whose answer ends
// the Create (-1 refuses the window); a message for a window without state gets the default processing. For those
// the answer is set and null returned; any other message is the control's, and its state is returned.
template <class State, class SetUp>
std::shared_ptr<State> StartMessage(Registry<State>& states, WindowHandle window, std::uint32_t message,
                                    std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& answer, SetUp setUp)
{
    if (message == Windowing::Messages::Create)
    {
        answer = setUp(*states.Add(window));
        return nullptr;
    }
    auto state = states.Find(window);
    if (!state)
        answer = DefWindowProc(window, message, wParam, lParam);
    return state;
}

// The same for a control whose state needs no setting up and that answers the common messages alike
// (AnswerCommonMessage, painting through paint(window, state)).
template <class State, class PaintFunction>
std::shared_ptr<State> StartCommonMessage(Registry<State>& states, WindowHandle window, std::uint32_t message,
                                          std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& answer,
                                          PaintFunction paint)
{
    auto state = StartMessage(states, window, message, wParam, lParam, answer, [](State&) { return 0; });
    if (!state)
        return nullptr;
    if (auto common = AnswerCommonMessage(states, window, message, wParam, lParam, *state, paint))
    {
        answer = *common;
        return nullptr;
    }
    return state;
}

// A whole procedure for such a control: StartCommonMessage, then its own messages through
// own(window, state, message, wParam, lParam), with the state held for the call.
template <class State, class PaintFunction, class OwnMessages>
std::intptr_t RunCommonProcedure(Registry<State>& states, WindowHandle window, std::uint32_t message,
                                 std::uintptr_t wParam, std::intptr_t lParam, PaintFunction paint, OwnMessages own)
{
    std::intptr_t answer = 0;
    auto state = StartCommonMessage(states, window, message, wParam, lParam, answer, paint);
    return state ? own(window, *state, message, wParam, lParam) : answer;
}

// Hands an input message to the control as its typed event: a mouse message of the client area to
// mouse(window, state, event), a key or character message to keys(window, state, event), each answering whether the
// control took it. A taken message is answered 0; one the control leaves, and the frame's mouse messages, get the
// default processing; any other message gives no answer.
template <class State, class MouseFunction, class KeyFunction>
std::optional<std::intptr_t> AnswerInput(WindowHandle window, State& state, std::uint32_t message,
                                         std::uintptr_t wParam, std::intptr_t lParam, MouseFunction mouse,
                                         KeyFunction keys)
{
    bool taken = false;
    if (std::optional<MouseEvent> event = MouseEvent::Decode(message, wParam, lParam))
        taken = !event->nonClient && mouse(window, state, *event);
    else if (std::optional<KeyEvent> key = KeyEvent::Decode(message, wParam, lParam))
        taken = keys(window, state, *key);
    else
        return std::nullopt;
    return taken ? 0 : DefWindowProc(window, message, wParam, lParam);
}

// For a control that takes no keys.
struct NoKeys
{
    template <class State>
    bool operator()(WindowHandle, State&, const KeyEvent&) const
    {
        return false;
    }
};

// Text as code points and back.
std::u32string ToCodePoints(const std::string& text);
std::string ToUtf8(const std::u32string& text);

// The items of a list box or of a combo box's list.
struct ListItem
{
    std::string text;
    std::intptr_t data = 0;
};
struct ItemList
{
    std::vector<ListItem> items;
    int itemHeight = 16;
    int top = 0;        // first item shown
    int selection = -1; // -1: none
    bool ownerDraw = false;
    bool hasStrings = true;

    int Count() const { return static_cast<int>(items.size()); }
    // Inserts at the index (-1 or past the end: at the end); returns the index.
    int Insert(int index, const std::string& text, std::intptr_t data);
    // Removes an item; false when the index is out of range. The selection follows its item.
    bool Remove(int index);
    // Sorted position for a caption: after every item that does not compare greater.
    int SortedIndex(const std::string& text) const;
    // The number of whole items a height shows (at least 1).
    int VisibleCount(int height) const;
    // Moves top so that the index is shown in a list of that height.
    void ShowItem(int index, int height);
};
// Draws the items from top on in the area: owner-drawn lists ask the owner (DrawItem, sent to it with the
// control id), others draw their texts. highlighted is drawn selected.
// Items scrolled sideways by scrollX are drawn that far to the left, itemWidth wide (the area's width when it is
// narrower).
void DrawItems(Paint::Canvas& canvas, WindowHandle owner, WindowHandle control, unsigned controlType,
               const ItemList& list, const Paint::Rect& area, int highlighted, bool focused, int scrollX = 0,
               int itemWidth = 0);
// Asks the owner of an owner-drawn list for the item height (MeasureItem); keeps the given one without answer.
int MeasureItemHeight(WindowHandle owner, WindowHandle control, unsigned controlType, int itemId, int height);

// Registers a control class: its name, its procedure, the colour its background is erased with, and its class
// style (ClassStyles::DoubleClicks for the controls that tell double clicks apart).
inline void RegisterControlClass(const char* name, ClassProcedure procedure,
                                 Paint::SystemColor background = Paint::SystemColor::ButtonFace,
                                 std::uint32_t style = 0)
{
    WindowClass windowClass;
    windowClass.name = name;
    windowClass.procedure = procedure;
    windowClass.style = style;
    windowClass.background = background;
    RegisterClass(windowClass);
}

// Registration of the classes, one function per file.
void RegisterStatic();
void RegisterButton();
void RegisterEdit();
void RegisterListBox();
void RegisterComboBox();
void RegisterScrollBar();
// The header, list view, tab control and status bar.
void RegisterCommonControls();

} // namespace Platform::Windowing::Controls::Detail
