#pragma once

// Input to a property list as a user gives it: a double click on a value cell, typed characters and keys, each
// followed by handling what they queued.

#include "Core/Types/Property.h"
#include "Core/Windows/Controls/PropertyList.h"
#include "Core/Windows/WindowFixture.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Window.h"

#include <gtest/gtest.h>

#include <string>

namespace PropertyListInput
{

// The row of the property (row 0 is the first item, a heading or not); -1 when it is not shown.
inline int RowOf(const Core::Windows::Controls::PropertyList& list, const Core::Types::Property* property)
{
    int row = 0;
    for (Core::Windows::Controls::PropertyList::ListItem* item : list.GetItems())
    {
        if (item->property == property)
            return row;
        ++row;
    }
    return -1;
}

// The screen point in the middle of the value cell of the property's row, 10 pixels into the value.
inline void ValuePoint(const Core::Windows::Controls::PropertyList& list, const Core::Types::Property* property, int& x,
                       int& y)
{
    namespace Native = Platform::Windowing;
    Native::Rect rect;
    ASSERT_NE(Native::SendMessage(list.GetListBox()->handle, Native::Controls::ListBoxMessages::GetItemRect,
                                  RowOf(list, property), reinterpret_cast<std::intptr_t>(&rect)),
              Native::Controls::ListError);
    x = rect.left + list.GetNameColumnWidth() + 10;
    y = rect.top + rect.Height() / 2;
    Native::ClientToScreen(list.GetListBox()->handle, x, y);
}

// A double click on the value cell: the property's editor opens (or a check box toggles once).
inline void Edit(const Core::Windows::Controls::PropertyList& list, const Core::Types::Property* property)
{
    namespace Native = Platform::Windowing;
    int x = 0, y = 0;
    ValuePoint(list, property, x, y);
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(x, y);
    Native::Input::Click(x, y);
    WindowTests::Pump();
}

inline void Type(const std::u16string& text)
{
    for (char16_t c : text)
        Platform::Windowing::Input::Char(c);
    WindowTests::Pump();
}

inline void Key(int key)
{
    Platform::Windowing::Input::Key(key);
    WindowTests::Pump();
}

} // namespace PropertyListInput
