#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"
#include "Core/Windows/Window.h"

namespace Core::Windows::Controls
{

class ComboBox;

// One entry of a combo box. Owners derive item classes that carry their own value.
class ComboBoxItem : public Destructable
{
public:
    explicit ComboBoxItem(Types::String caption) : caption(std::move(caption)) {}
    ~ComboBoxItem() override = default;

    Types::String caption;
    // Set when the item is added: the box that owns it and the item's position in it.
    ComboBox* owner = nullptr;
    int index = -1;
};

// The owner of a combo box; both are called, in this order, after the drop-down list has closed.
class ComboBoxHandler
{
public:
    virtual ~ComboBoxHandler() = default;
    // The owner reads the selected item here.
    virtual void OnSelectionChosen(ComboBox* box) = 0;
    virtual void OnComboBoxClosed(ComboBox* box) = 0;
};

// A toolkit child window hosting a native drop-down list of items.
class ComboBox : public Window
{
public:
    // Null when the window or its native box cannot be made.
    static ComboBox* Create(WindowHandle parent, ComboBoxHandler* handler, bool sorted);

    // Takes the item over. A sorted box puts it before the first item whose caption compares greater (so equal
    // captions keep the order of adding), an unsorted one at the end. When the native box refuses it the item is
    // deleted, the box is unchanged and the result is false.
    bool AddItem(ComboBoxItem* item);
    // The item at the native selection, or null.
    ComboBoxItem* GetSelectedItem() const;
    // Width and height both the default font's text height + 8, at 96 DPI.
    Types::Composite::Vector2i GetPreferredSize() const;

    WindowHandle GetComboBox() const { return comboBox; }
    const Types::Collections::PtrArrayList<ComboBoxItem>& GetItems() const { return items; }
    bool IsSorted() const { return sorted; }

    void OnSize(WindowHandle& window, int width, int height) override;
    void OnFocusChange(WindowHandle& window) override;
    void OnCommand(WindowHandle& window, WindowHandle control, std::uint16_t code, std::uint16_t id) override;
    std::intptr_t DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    ComboBoxHandler* handler = nullptr;

private:
    ComboBox(ComboBoxHandler* handler, bool sorted) : handler(handler), sorted(sorted) {}
    bool MakeNativeBox();
    void ApplyFont();
    void SetDroppedWidth();
    static void TellHandler(void* box, void*);

    WindowHandle comboBox;
    bool sorted;
    Types::Collections::PtrArrayList<ComboBoxItem> items;
};

} // namespace Core::Windows::Controls
