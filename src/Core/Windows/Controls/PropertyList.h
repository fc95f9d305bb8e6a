#pragma once

#include "Core/Destructable.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Composite/Rectangle.h"
#include "Core/Types/Property.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Windows/Controls/PropertyHost.h"
#include "Core/Windows/SubClassWindow.h"
#include "Core/Windows/Window.h"

#include <cstdint>

namespace Platform::Windowing::Controls
{
struct DrawItemData;
}

namespace Core::Windows::Controls
{

class PropertyList;

// The owner of a property list, told which property is selected.
class PropertyListHandler
{
public:
    virtual ~PropertyListHandler() = default;
    // The selection changed; null for a heading or no selection.
    virtual void OnPropertySelected(PropertyList* list, Types::Property* property) = 0;
};

// Typed properties in two columns, names and values, grouped under headings. A value is edited in place: the
// property opens its own editor (edit box, combo box or a dialog) over the value cell, with the list as its host.
class PropertyList : public PropertyHost
{
public:
    // Shared record that tells whoever called out of the list whether the list was destroyed meanwhile.
    class DeletionInfo : public ReferenceCounted
    {
    public:
        bool deleted = false;
    };

    // One row: a heading or a property.
    class ListItem : public Core::Destructable, public Types::PropertyHandler
    {
    public:
        static constexpr int Heading = 0;
        static constexpr int PropertyItem = 1;

        ListItem(PropertyList& list, const Types::String& caption);
        // Registers itself as a handler of the property.
        ListItem(PropertyList& list, Types::Property* property, bool ownsProperty, bool shownReadOnly);
        // Removes the registration and deletes an owned property.
        ~ListItem() override;

        // Any notice repaints the list; a layout change also measures it again.
        void PropertyReadOnlyChanged(Types::Property& property) override;
        void PropertyLayoutChanged(Types::Property& property) override;
        void PropertyChanged(Types::Property& property) override;

        // Whether the value is drawn grey and cannot be edited.
        bool IsDisabled() const;

        PropertyList& list;
        int kind;
        Types::String caption;
        Types::Property* property = nullptr;
        bool ownsProperty = false;
        bool shownReadOnly = false;
    };

    // The native owner-drawn list box inside the list window.
    class ListBox : public SubClassWindow
    {
    public:
        explicit ListBox(PropertyList& list) : list(list) {}
        std::intptr_t WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

        PropertyList& list;
    };

    // A child window holding the list box; null when it cannot be made.
    static PropertyList* Create(WindowHandle parent, PropertyListHandler* handler);

    void AddHeading(const Types::String& caption);
    // Appends a property; false (and nothing added) when the list box refuses it.
    bool AddProperty(Types::Property* property, bool owns, bool shownReadOnly);
    // Ends an open edit and removes every item (deleting the properties it owns).
    void Clear();
    void SetReadOnly(bool value);
    bool IsReadOnly() const { return readOnly; }

    // Starts editing the selected item (Return and double click do this).
    void EditSelectedItem();

    void OnInlineEditEnded(Types::Property& property) override;

    ListBox* GetListBox() const { return listBox; }
    const Types::Collections::PtrList<ListItem>& GetItems() const { return items; }
    ListItem* GetEditingItem() const { return editingItem; }
    int GetItemHeight() const { return itemHeight; }
    int GetNameColumnWidth() const { return nameColumnWidth; }
    int GetValueColumnWidth() const { return valueColumnWidth; }
    bool NeedsMeasuring() const { return needsMeasuring; }
    // The selected item, or null.
    ListItem* GetSelectedItem() const;

    bool OnCreate(WindowHandle& window) override;
    // As the host, and a list without selection selects its first property.
    void OnFocusChange(WindowHandle& window) override;
    void OnCommand(WindowHandle& window, WindowHandle control, std::uint16_t code, std::uint16_t id) override;
    void OnDestroy(WindowHandle& window) override;
    std::intptr_t DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    explicit PropertyList(PropertyListHandler* handler);
    bool Append(ListItem* item);
    // Measuring at the next paint, and a repaint.
    void RequestMeasuring();
    void Repaint();
    void Measure();
    void DrawItem(const Platform::Windowing::Controls::DrawItemData& data);
    SubClassWindow* GetHostedControl() const override { return listBox; }
    void EndEdit() override;
    int ComputeItemHeight() const;

    PropertyListHandler* handler;
    Types::Ref<DeletionInfo> deletion;
    ListBox* listBox = nullptr;
    Types::Collections::PtrList<ListItem> items;
    bool readOnly = false;
    ListItem* editingItem = nullptr;
    bool needsMeasuring = true;
    int itemHeight = 0;
    int nameColumnWidth = 0;
    int valueColumnWidth = 0;
};

} // namespace Core::Windows::Controls
