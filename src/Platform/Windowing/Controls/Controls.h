#pragma once

// The native controls: static texts, buttons, edit boxes, list boxes, drop-list combo boxes and scroll bars.
// They are client-side child windows of registered classes, drawn with the painting layer, and they tell their
// parent what happens with Command messages (wParam: control id in the low 16 bits, notification code in the
// high 16 bits; lParam: the control's handle) or, for scroll bars, with scroll messages.

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Message.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <cstdint>
#include <string>

namespace Platform::Windowing::Controls
{

// Class names (compared without regard to case).
namespace ClassNames
{
constexpr const char* Static = "STATIC";
constexpr const char* Button = "BUTTON";
constexpr const char* Edit = "EDIT";
constexpr const char* ListBox = "LISTBOX";
constexpr const char* ComboBox = "COMBOBOX";
constexpr const char* ComboList = "ComboLBox";
constexpr const char* ScrollBar = "SCROLLBAR";
} // namespace ClassNames

// Registers every control class once; windows of these classes can be made with CreateWindow afterwards.
void RegisterControlClasses();

// The extended style that gives a control a sunken edge.
constexpr std::uint32_t ClientEdge = 0x00000200u;

// Messages common to the controls.
namespace Messages
{
// wParam: pointer to a Paint::FontHandle (copied), lParam: redraw when not 0. A null font means the message font.
constexpr std::uint32_t SetFont = 0x0030;
} // namespace Messages

// The font a control draws with.
Paint::FontHandle GetControlFont(WindowHandle control);

// What a static asks its parent with ControlColorStatic (wParam: pointer to this, lParam: the static). The parent
// changes the colours and returns not 0 to have them used.
struct StaticColors
{
    Paint::Rgb text = 0;
    Paint::Rgb background = 0;
    bool fillBackground = true;
};
// An edit box that can be typed in asks its parent the same way with ControlColorEdit (wParam: pointer to the
// colours, lParam: the edit box) before it draws its text; the background fill is the edit box's own.

// Owner drawing: the parent receives MeasureItem (lParam: MeasureItemData*) once when an owner-drawn list is made
// and DrawItem (lParam: DrawItemData*) for every item to draw; wParam is the control id.
namespace OwnerDraw
{
constexpr unsigned ListBox = 2;
constexpr unsigned ComboBox = 3;
// Item states.
constexpr unsigned Selected = 0x0001;
constexpr unsigned Disabled = 0x0004;
constexpr unsigned Focus = 0x0010;
constexpr unsigned ComboBoxEdit = 0x1000; // the selection field of a combo box
// Actions.
constexpr unsigned DrawEntire = 0x0001;
} // namespace OwnerDraw

struct MeasureItemData
{
    unsigned controlType = 0;
    std::uintptr_t controlId = 0;
    int itemId = 0;
    int itemWidth = 0;
    int itemHeight = 0;
    std::intptr_t itemData = 0;
};

struct DrawItemData
{
    unsigned controlType = 0;
    std::uintptr_t controlId = 0;
    int itemId = -1; // -1: no item (an empty selection field)
    unsigned action = OwnerDraw::DrawEntire;
    unsigned state = 0;
    WindowHandle control = NoWindow;
    Paint::Canvas* canvas = nullptr;
    Paint::Rect rect;
    std::intptr_t itemData = 0;
};

// Keys the controls use beyond those of the window layer.
namespace Keys
{
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int PageUp = 0x21;
constexpr int PageDown = 0x22;
constexpr int F4 = 0x73;
} // namespace Keys

// Buttons.
namespace ButtonStyles
{
constexpr std::uint32_t PushButton = 0x0;
constexpr std::uint32_t DefaultPushButton = 0x1;
constexpr std::uint32_t Bitmap = 0x80;
constexpr std::uint32_t Top = 0x400;
} // namespace ButtonStyles
namespace ButtonMessages
{
constexpr std::uint32_t GetState = 0x00F2;
constexpr std::uint32_t SetState = 0x00F3; // wParam: pressed look on or off
constexpr std::uint32_t Click = 0x00F5;
constexpr std::uint32_t GetImage = 0x00F6;
constexpr std::uint32_t SetImage = 0x00F7; // lParam: const Paint::Bitmap* kept by the caller while shown
constexpr std::uint32_t GetIdealSize = 0x1601; // lParam: Paint::Size*
constexpr std::uint32_t SetTextMargin = 0x1604; // lParam: const Paint::Rect* (left, top, right, bottom)
constexpr std::uint32_t SetShield = 0x160C;     // lParam: shown or not
} // namespace ButtonMessages
namespace ButtonNotifications
{
constexpr std::uint16_t Clicked = 0;
} // namespace ButtonNotifications
constexpr unsigned ButtonPushedState = 0x0004;
constexpr unsigned ButtonFocusState = 0x0008;

// Edit boxes. Positions count characters (code points) of the window text.
namespace EditStyles
{
constexpr std::uint32_t Multiline = 0x0004;
constexpr std::uint32_t AutoVerticalScroll = 0x0040;
constexpr std::uint32_t AutoHorizontalScroll = 0x0080;
constexpr std::uint32_t ReadOnly = 0x0800;
constexpr std::uint32_t WantReturn = 0x1000;
constexpr std::uint32_t Number = 0x2000; // only digits can be typed
} // namespace EditStyles
namespace EditMessages
{
// wParam, lParam: int* for start and end (either may be null); returns start | end << 16.
constexpr std::uint32_t GetSelection = 0x00B0;
// wParam start, lParam end; start 0 with end -1 selects everything, start -1 removes the selection.
constexpr std::uint32_t SetSelection = 0x00B1;
// lParam: const char* (UTF-8) that replaces the selection.
constexpr std::uint32_t ReplaceSelection = 0x00C2;
constexpr std::uint32_t SetLimitText = 0x00C5;
constexpr std::uint32_t SetReadOnly = 0x00CF; // wParam: on or off
// Sets the window text and tells the box (the caret goes to the start, nothing is selected).
constexpr std::uint32_t SetText = 0x000C; // lParam: const char* (UTF-8)
} // namespace EditMessages
namespace EditNotifications
{
constexpr std::uint16_t SetFocus = 0x0100;
constexpr std::uint16_t KillFocus = 0x0200;
constexpr std::uint16_t Change = 0x0300;
constexpr std::uint16_t MaxText = 0x0501;
} // namespace EditNotifications
// What an edit box answers to GetDialogCode: arrows, characters and selection, not Tab, Return or Escape.
constexpr std::intptr_t EditDialogCode = 0x0001 | 0x0008 | 0x0080;

// List boxes. Without HasStrings an owner-drawn list keeps the item data only.
namespace ListBoxStyles
{
constexpr std::uint32_t Notify = 0x0001;
constexpr std::uint32_t OwnerDrawFixed = 0x0010;
constexpr std::uint32_t HasStrings = 0x0040;
constexpr std::uint32_t NoIntegralHeight = 0x0100; // the height is kept as given (every list box does so)
// Typed characters are offered to the parent first: CharToItem with the character in the low 16 bits of wParam
// and the selection in the high 16 bits, lParam the list box. The answer -2 means handled, -1 the list box's own
// handling, 0 or more selects that item.
constexpr std::uint32_t WantKeyboardInput = 0x0400;
} // namespace ListBoxStyles
namespace ListBoxMessages
{
constexpr std::uint32_t AddString = 0x0180;    // lParam: const char* or the item data; returns the index
constexpr std::uint32_t InsertString = 0x0181; // wParam: index (-1 at the end)
constexpr std::uint32_t DeleteString = 0x0182; // returns the count left
constexpr std::uint32_t ResetContent = 0x0184;
constexpr std::uint32_t SetCurrentSelection = 0x0186; // wParam -1: none
constexpr std::uint32_t GetCurrentSelection = 0x0188;
constexpr std::uint32_t GetText = 0x0189; // lParam: std::string*
constexpr std::uint32_t GetCount = 0x018B;
constexpr std::uint32_t GetTopIndex = 0x018E;
constexpr std::uint32_t SetTopIndex = 0x0197;
constexpr std::uint32_t GetItemRect = 0x0198; // lParam: Paint::Rect*
constexpr std::uint32_t GetItemData = 0x0199;
constexpr std::uint32_t SetItemData = 0x019A;
constexpr std::uint32_t SetItemHeight = 0x01A0;
constexpr std::uint32_t GetItemHeight = 0x01A1;
constexpr std::uint32_t ItemFromPoint = 0x01A9; // lParam: point; returns the index or -1
// The width the items need; with the horizontal-scroll style a wider extent than the items' area gives a bar
// and the items scroll sideways. The list box scrolls itself by sending itself the scroll messages (from its
// bars and the wheel), so a subclass sees every scroll before it happens.
constexpr std::uint32_t GetHorizontalExtent = 0x0193;
constexpr std::uint32_t SetHorizontalExtent = 0x0194;
} // namespace ListBoxMessages
namespace ListBoxNotifications
{
constexpr std::uint16_t SelectionChange = 1;
constexpr std::uint16_t DoubleClick = 2;
constexpr std::uint16_t SetFocus = 4;
constexpr std::uint16_t KillFocus = 5;
} // namespace ListBoxNotifications
constexpr std::intptr_t ListError = -1;

// Drop-list combo boxes. The height given at creation is that of the field and its list together; the window
// itself keeps the field's height and the rest is the height of the list when it drops down.
namespace ComboBoxStyles
{
constexpr std::uint32_t DropDownList = 0x0003;
constexpr std::uint32_t OwnerDrawFixed = 0x0010;
constexpr std::uint32_t Sort = 0x0100;
constexpr std::uint32_t HasStrings = 0x0200;
} // namespace ComboBoxStyles
namespace ComboBoxMessages
{
constexpr std::uint32_t AddString = 0x0143;
constexpr std::uint32_t DeleteString = 0x0144;
constexpr std::uint32_t GetCount = 0x0146;
constexpr std::uint32_t GetCurrentSelection = 0x0147;
constexpr std::uint32_t GetItemText = 0x0148; // lParam: std::string*
constexpr std::uint32_t InsertString = 0x014A;
constexpr std::uint32_t ResetContent = 0x014B;
constexpr std::uint32_t SetCurrentSelection = 0x014E;
constexpr std::uint32_t ShowDropDown = 0x014F; // wParam: open or close
constexpr std::uint32_t GetItemData = 0x0150;
constexpr std::uint32_t SetItemData = 0x0151;
constexpr std::uint32_t GetDroppedControlRect = 0x0152; // lParam: Paint::Rect* in screen coordinates
constexpr std::uint32_t SetItemHeight = 0x0153;          // wParam -1: the field, else the list items
constexpr std::uint32_t GetItemHeight = 0x0154;
constexpr std::uint32_t GetDroppedState = 0x0157;
constexpr std::uint32_t GetDroppedWidth = 0x015F;
constexpr std::uint32_t SetDroppedWidth = 0x0160; // the list is at least as wide as the field
} // namespace ComboBoxMessages
namespace ComboBoxNotifications
{
constexpr std::uint16_t SelectionChange = 1;
constexpr std::uint16_t SetFocus = 3;
constexpr std::uint16_t KillFocus = 4;
constexpr std::uint16_t DropDown = 7;
constexpr std::uint16_t CloseUp = 8;
constexpr std::uint16_t SelectionEndOk = 9;
constexpr std::uint16_t SelectionEndCancel = 10;
} // namespace ComboBoxNotifications

// ---- Typed calls -------------------------------------------------------------------------------------------------
// The messages above as calls: each packs its arguments into the message, sends it to the control and unpacks the
// answer, so that no caller casts pointers to integers. They do exactly what the messages do; the other control
// headers offer the same for their controls.

// The control takes a copy of the font (null: the message font) and repaints when redraw is set.
inline void SetControlFont(WindowHandle control, const Paint::FontHandle& font, bool redraw)
{
    SendMessage(control, Messages::SetFont, reinterpret_cast<std::uintptr_t>(&font), redraw ? 1 : 0);
}

// A control asks its parent for its colours with ControlColorStatic or ControlColorEdit, the colours filled with
// its own; true when the parent changed them and they are to be used.
inline bool AskParentColors(WindowHandle parent, std::uint32_t message, WindowHandle control, StaticColors& colors)
{
    return SendMessage(parent, message, reinterpret_cast<std::uintptr_t>(&colors),
                       static_cast<std::intptr_t>(control)) != 0;
}
// The parent's side of that question: the colours to change (null when the message carries none) and the control
// that asks.
inline StaticColors* AskedColors(std::uintptr_t wParam)
{
    return reinterpret_cast<StaticColors*>(wParam);
}
inline WindowHandle AskingControl(std::intptr_t lParam)
{
    return static_cast<WindowHandle>(lParam);
}

namespace Button
{
// ButtonPushedState and ButtonFocusState.
inline unsigned GetState(WindowHandle button)
{
    return static_cast<unsigned>(SendMessage(button, ButtonMessages::GetState, 0, 0));
}
inline void SetState(WindowHandle button, bool pressed)
{
    SendMessage(button, ButtonMessages::SetState, pressed ? 1 : 0, 0);
}
inline void Click(WindowHandle button)
{
    SendMessage(button, ButtonMessages::Click, 0, 0);
}
// The caller keeps the image while it is shown; returns the image shown before.
inline const Paint::Bitmap* SetImage(WindowHandle button, const Paint::Bitmap* image)
{
    return reinterpret_cast<const Paint::Bitmap*>(
        SendMessage(button, ButtonMessages::SetImage, 0, reinterpret_cast<std::intptr_t>(image)));
}
inline const Paint::Bitmap* GetImage(WindowHandle button)
{
    return reinterpret_cast<const Paint::Bitmap*>(SendMessage(button, ButtonMessages::GetImage, 0, 0));
}
inline Paint::Size GetIdealSize(WindowHandle button)
{
    Paint::Size size;
    SendMessage(button, ButtonMessages::GetIdealSize, 0, reinterpret_cast<std::intptr_t>(&size));
    return size;
}
// Left, top, right and bottom margins around the text.
inline void SetTextMargin(WindowHandle button, const Paint::Rect& margin)
{
    SendMessage(button, ButtonMessages::SetTextMargin, 0, reinterpret_cast<std::intptr_t>(&margin));
}
inline void SetShield(WindowHandle button, bool shown)
{
    SendMessage(button, ButtonMessages::SetShield, 0, shown ? 1 : 0);
}
} // namespace Button

namespace Edit
{
struct Selection
{
    int start = 0;
    int end = 0;
};
inline Selection GetSelection(WindowHandle edit)
{
    Selection selection;
    SendMessage(edit, EditMessages::GetSelection, reinterpret_cast<std::uintptr_t>(&selection.start),
                reinterpret_cast<std::intptr_t>(&selection.end));
    return selection;
}
// Start 0 with end -1 selects everything, start -1 removes the selection.
inline void SetSelection(WindowHandle edit, int start, int end)
{
    SendMessage(edit, EditMessages::SetSelection, static_cast<std::uintptr_t>(start), end);
}
inline void ReplaceSelection(WindowHandle edit, const std::string& text)
{
    SendMessage(edit, EditMessages::ReplaceSelection, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
}
// 0: the largest limit.
inline void SetLimitText(WindowHandle edit, std::size_t limit)
{
    SendMessage(edit, EditMessages::SetLimitText, limit, 0);
}
inline void SetReadOnly(WindowHandle edit, bool readOnly)
{
    SendMessage(edit, EditMessages::SetReadOnly, readOnly ? 1 : 0, 0);
}
inline void SetText(WindowHandle edit, const std::string& text)
{
    SendMessage(edit, EditMessages::SetText, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
}
} // namespace Edit

// Indices and counts are ListError where the messages answer it.
namespace ListBox
{
inline int AddString(WindowHandle box, const std::string& text)
{
    return static_cast<int>(
        SendMessage(box, ListBoxMessages::AddString, 0, reinterpret_cast<std::intptr_t>(text.c_str())));
}
// An item of an owner-drawn list without strings, which keeps only its data.
inline int AddItem(WindowHandle box, std::intptr_t data)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::AddString, 0, data));
}
// At the index, -1 at the end.
inline int InsertString(WindowHandle box, int index, const std::string& text)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::InsertString, static_cast<std::uintptr_t>(index),
                                        reinterpret_cast<std::intptr_t>(text.c_str())));
}
// The count left.
inline int DeleteString(WindowHandle box, int index)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::DeleteString, static_cast<std::uintptr_t>(index), 0));
}
inline void ResetContent(WindowHandle box)
{
    SendMessage(box, ListBoxMessages::ResetContent, 0, 0);
}
// -1: none.
inline int SetCurrentSelection(WindowHandle box, int index)
{
    return static_cast<int>(
        SendMessage(box, ListBoxMessages::SetCurrentSelection, static_cast<std::uintptr_t>(index), 0));
}
inline int GetCurrentSelection(WindowHandle box)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::GetCurrentSelection, 0, 0));
}
// The text's length.
inline int GetText(WindowHandle box, int index, std::string& text)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::GetText, static_cast<std::uintptr_t>(index),
                                        reinterpret_cast<std::intptr_t>(&text)));
}
inline int GetCount(WindowHandle box)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::GetCount, 0, 0));
}
inline int GetTopIndex(WindowHandle box)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::GetTopIndex, 0, 0));
}
inline int SetTopIndex(WindowHandle box, int index)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::SetTopIndex, static_cast<std::uintptr_t>(index), 0));
}
inline bool GetItemRect(WindowHandle box, int index, Paint::Rect& rect)
{
    return SendMessage(box, ListBoxMessages::GetItemRect, static_cast<std::uintptr_t>(index),
                       reinterpret_cast<std::intptr_t>(&rect)) != ListError;
}
inline std::intptr_t GetItemData(WindowHandle box, int index)
{
    return SendMessage(box, ListBoxMessages::GetItemData, static_cast<std::uintptr_t>(index), 0);
}
inline int SetItemData(WindowHandle box, int index, std::intptr_t data)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::SetItemData, static_cast<std::uintptr_t>(index), data));
}
inline int SetItemHeight(WindowHandle box, int height)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::SetItemHeight, 0, height));
}
inline int GetItemHeight(WindowHandle box)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::GetItemHeight, 0, 0));
}
// The item under the client point, or -1.
inline int ItemFromPoint(WindowHandle box, int x, int y)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::ItemFromPoint, 0, MakePoint(x, y)));
}
inline int GetHorizontalExtent(WindowHandle box)
{
    return static_cast<int>(SendMessage(box, ListBoxMessages::GetHorizontalExtent, 0, 0));
}
inline void SetHorizontalExtent(WindowHandle box, int extent)
{
    SendMessage(box, ListBoxMessages::SetHorizontalExtent, static_cast<std::uintptr_t>(extent), 0);
}
} // namespace ListBox

namespace ComboBox
{
inline int AddString(WindowHandle combo, const std::string& text)
{
    return static_cast<int>(
        SendMessage(combo, ComboBoxMessages::AddString, 0, reinterpret_cast<std::intptr_t>(text.c_str())));
}
// An item of an owner-drawn box without strings, which keeps only its data.
inline int AddItem(WindowHandle combo, std::intptr_t data)
{
    return static_cast<int>(SendMessage(combo, ComboBoxMessages::AddString, 0, data));
}
// At the index, -1 at the end.
inline int InsertString(WindowHandle combo, int index, const std::string& text)
{
    return static_cast<int>(SendMessage(combo, ComboBoxMessages::InsertString, static_cast<std::uintptr_t>(index),
                                        reinterpret_cast<std::intptr_t>(text.c_str())));
}
// The count left.
inline int DeleteString(WindowHandle combo, int index)
{
    return static_cast<int>(SendMessage(combo, ComboBoxMessages::DeleteString, static_cast<std::uintptr_t>(index), 0));
}
inline void ResetContent(WindowHandle combo)
{
    SendMessage(combo, ComboBoxMessages::ResetContent, 0, 0);
}
inline int GetCount(WindowHandle combo)
{
    return static_cast<int>(SendMessage(combo, ComboBoxMessages::GetCount, 0, 0));
}
inline int GetCurrentSelection(WindowHandle combo)
{
    return static_cast<int>(SendMessage(combo, ComboBoxMessages::GetCurrentSelection, 0, 0));
}
inline int SetCurrentSelection(WindowHandle combo, int index)
{
    return static_cast<int>(
        SendMessage(combo, ComboBoxMessages::SetCurrentSelection, static_cast<std::uintptr_t>(index), 0));
}
// The text's length.
inline int GetItemText(WindowHandle combo, int index, std::string& text)
{
    return static_cast<int>(SendMessage(combo, ComboBoxMessages::GetItemText, static_cast<std::uintptr_t>(index),
                                        reinterpret_cast<std::intptr_t>(&text)));
}
inline std::intptr_t GetItemData(WindowHandle combo, int index)
{
    return SendMessage(combo, ComboBoxMessages::GetItemData, static_cast<std::uintptr_t>(index), 0);
}
inline int SetItemData(WindowHandle combo, int index, std::intptr_t data)
{
    return static_cast<int>(
        SendMessage(combo, ComboBoxMessages::SetItemData, static_cast<std::uintptr_t>(index), data));
}
inline void ShowDropDown(WindowHandle combo, bool open)
{
    SendMessage(combo, ComboBoxMessages::ShowDropDown, open ? 1 : 0, 0);
}
inline bool GetDroppedState(WindowHandle combo)
{
    return SendMessage(combo, ComboBoxMessages::GetDroppedState, 0, 0) != 0;
}
// In screen coordinates.
inline Paint::Rect GetDroppedControlRect(WindowHandle combo)
{
    Paint::Rect rect;
    SendMessage(combo, ComboBoxMessages::GetDroppedControlRect, 0, reinterpret_cast<std::intptr_t>(&rect));
    return rect;
}
// Index -1: the field, else the list's items.
inline int SetItemHeight(WindowHandle combo, int index, int height)
{
    return static_cast<int>(
        SendMessage(combo, ComboBoxMessages::SetItemHeight, static_cast<std::uintptr_t>(index), height));
}
inline int GetItemHeight(WindowHandle combo, int index)
{
    return static_cast<int>(SendMessage(combo, ComboBoxMessages::GetItemHeight, static_cast<std::uintptr_t>(index), 0));
}
inline int GetDroppedWidth(WindowHandle combo)
{
    return static_cast<int>(SendMessage(combo, ComboBoxMessages::GetDroppedWidth, 0, 0));
}
inline int SetDroppedWidth(WindowHandle combo, int width)
{
    return static_cast<int>(
        SendMessage(combo, ComboBoxMessages::SetDroppedWidth, static_cast<std::uintptr_t>(width), 0));
}
} // namespace ComboBox

} // namespace Platform::Windowing::Controls
