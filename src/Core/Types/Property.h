#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/String.h"
#include "Core/Windows/WindowHandle.h"

namespace Core::Windows
{
struct PaintContext;
namespace Controls
{
class ComboBox;
}
} // namespace Core::Windows

namespace Core::Types
{
namespace Composite
{
struct Rectangle;
}

class Property;

// Listener of a property. The properties call PropertyChanged after every change of their value that is not
// silent; the other two notices have no work by default.
class PropertyHandler
{
public:
    virtual ~PropertyHandler() = default;
    // The property's read-only flag changed.
    virtual void PropertyReadOnlyChanged(Property& property);
    // The property's value needs measuring again.
    virtual void PropertyLayoutChanged(Property& property);
    // The property's value changed.
    virtual void PropertyChanged(Property& property) = 0;
};

// A named, typed value that editors show and change, that listeners hear about and that stores itself in the
// settings store or a block tree. Handlers are not owned.
class Property : public Core::Destructable
{
public:
    // The list or table that shows a property and hosts its editor in place.
    class InlineEditingHost
    {
    public:
        virtual ~InlineEditingHost() = default;
        // The window the editors are made in.
        virtual Windows::WindowHandle GetInlineEditingWindow() = 0;
        // The editor the property opened has closed.
        virtual void OnInlineEditEnded(Property& property) = 0;
    };

    Property(const String& name, PropertyHandler* handler, bool readOnly);
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property() override;

    virtual String GetName() const;
    // The width the value needs when drawn in the context; 0 for the base.
    virtual int MeasureValue(const Windows::PaintContext& context, int rowHeight);
    // Draws the value into the cell (inclusive edges) in the context's text colour; the base draws nothing.
    virtual void DrawValue(const Windows::PaintContext& context, const Composite::Rectangle& cell, int rowHeight,
                           bool selected, bool highlighted, bool disabled);
    // Opens an editor over the cell (inclusive edges, in the host window's client coordinates); true when an
    // editor stays open, in which case the host is told when it closes. The base opens none.
    virtual bool BeginInlineEdit(InlineEditingHost& host, const Composite::Rectangle& cell);
    // Closes an open editor without taking its text and tells the host; nothing when none is open.
    virtual void EndInlineEdit();
    // -1, 0 or 1 against another property of the same kind; 0 for the base and for properties of another kind.
    virtual int CompareValue(const Property& other) const;

    // Registers a handler after those already registered; false for null.
    bool AddHandler(PropertyHandler* handler);
    // Removes the first registration of a handler; false when it is not registered.
    bool RemoveHandler(PropertyHandler* handler);
    // Calls PropertyChanged of every handler in the order of registration.
    void NotifyChanged();

    bool IsReadOnly() const { return readOnly; }
    // Changes the flag and tells the handlers when it changed.
    void SetReadOnly(bool value);

protected:
    // Orders two values: -1, 0 or 1.
    template <typename T> static int Order(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }
    // The width of a value text in the context (0 for a null or empty text) and its drawing: one line, centred
    // vertically, ending in an ellipsis at a word when too long.
    static int MeasureValueText(const Windows::PaintContext& context, const String& text);
    static void DrawValueText(const Windows::PaintContext& context, const Composite::Rectangle& cell,
                              const String& text);
    // Puts a new editor window over the cell (inclusive edges) and gives it the focus; a newly made child
    // already lies above its siblings.
    static void PlaceEditor(Windows::WindowHandle editor, const Composite::Rectangle& cell);
    // Puts a new combo-box editor over the cell: at least its preferred height, centred on the cell when taller,
    // and focused. Opening its list is left to the caller, once the box is filled.
    static void PlaceComboBox(Windows::Controls::ComboBox& box, const Composite::Rectangle& cell);
    // Closes a combo-box editor: nothing it still reports reaches its handler, its list closes, the box is
    // destroyed and forgotten with its host, and the host is told. Nothing when no box is open.
    void CloseComboBox(Windows::Controls::ComboBox*& box, InlineEditingHost*& host);

private:
    Collections::PtrList<PropertyHandler> handlers;
    String name;
    bool readOnly;
};

} // namespace Core::Types
