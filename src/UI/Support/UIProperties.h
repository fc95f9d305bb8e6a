#pragma once

// The cell editors of project data: properties that hold no value of their own but show and edit one property of
// a document node in a property list or table. Every committed edit is written inside the document's change scope
// (joining the change the thread has open, else one undo group of its own), and a trigger on the node keeps the
// cell current whatever changes the value: undo, redo, a console, another window. The trigger may fire on another
// thread; the editor then only tells its handlers, and the hosts repaint.

#include "Core/Types/Composite/Rectangle.h"
#include "Core/Types/EditBoxProperty.h"
#include "Core/Types/Property.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Windows/Controls/ComboBox.h"
#include "Core/Windows/Controls/EditBox.h"
#include "Core/Windows/PaintContext.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/DocumentTrigger.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/Base/Settings/UniversePatchProperty.h"
#include "UI/Support/ProxiedProperty.h"

#include <cstdint>
#include <new>
#include <vector>

namespace UI::Support
{

// The phrase in the user's language through the application's services; the phrase key itself without them.
Core::Types::String TranslatePhrase(const char16_t* section, const char16_t* phrase);

// The trigger that keeps a cell editor current: attached to the node for the property id while the editor lives,
// it tells every handler of the editor, in the order registered, when the property changes in any way.
class NodePropertyBinding : public Model::Base::DocumentTriggerHandler
{
public:
    NodePropertyBinding(Core::Types::Property& editor, Model::Base::DocumentNode* node, std::uint32_t propertyId);
    // Detaches the trigger.
    ~NodePropertyBinding();
    NodePropertyBinding(const NodePropertyBinding&) = delete;
    NodePropertyBinding& operator=(const NodePropertyBinding&) = delete;

    void HandleTrigger(const Model::Base::DocumentTrigger* trigger, bool undoRedo) override;

    Model::Base::DocumentNode* GetNode() const { return node; }
    std::uint32_t GetPropertyId() const { return propertyIds[0]; }
    // The document of the node, or null.
    static Model::Base::Document* DocumentOf(const Model::Base::DocumentNode* node)
    {
        return node != nullptr ? node->GetDocument() : nullptr;
    }

private:
    Core::Types::Property& editor;
    Model::Base::DocumentNode* const node;
    // The trigger reads its ids from here for as long as it lives.
    const std::uint32_t propertyIds[1];
    Core::Types::Ref<Model::Base::DocumentNodePropertiesTrigger> trigger;
};

// Selects the native item at the index of a combo box, and opens a combo box's list.
void SelectComboBoxItem(Core::Windows::Controls::ComboBox& box, int index);
void DropComboBoxList(Core::Windows::Controls::ComboBox& box);

// A boolean drawn as a check box. A click toggles the value at once; no editing control opens.
class CheckBoxUIProperty : public Core::Types::Property, public ProxiedProperty
{
public:
    // fillCell: the box fills the whole cell; else it is a square at the cell's left edge.
    CheckBoxUIProperty(const Core::Types::String& name, Model::Base::DocumentProperty<bool>& property, bool fillCell,
                       Core::Types::PropertyHandler* handler);

    // The row height, so that the column is at least one square wide.
    int MeasureValue(const Core::Windows::PaintContext& context, int rowHeight) override;
    void DrawValue(const Core::Windows::PaintContext& context, const Core::Types::Composite::Rectangle& cell,
                   int rowHeight, bool selected, bool highlighted, bool disabled) override;
    // Writes the negated value and answers false: nothing stays open.
    bool BeginInlineEdit(InlineEditingHost& host, const Core::Types::Composite::Rectangle& cell) override;
    // False before true.
    int CompareValue(const Core::Types::Property& other) const override;
    void CopyValueFrom(ProxiedProperty& other, bool record) override;

    Core::Types::Property& GetProperty() override { return *this; }

    bool GetValue() const;
    // The box's square in the cell (inclusive edges).
    Core::Types::Composite::Rectangle GetBoxRectangle(const Core::Types::Composite::Rectangle& cell) const;

private:
    Model::Base::DocumentProperty<bool>& property;
    const bool fillCell;
    NodePropertyBinding binding;
};

// A value edited in an edit box placed over the cell: its text selected, committed on Return or when the focus
// leaves, abandoned on Escape. A closing box commits nothing when it loses the focus.
template <typename T> class EditBoxUIProperty : public Core::Types::EditBoxProperty, public ProxiedProperty
{
public:
    EditBoxUIProperty(const Core::Types::String& name, Core::Types::PropertyHandler* handler, bool readOnly,
                      Model::Base::DocumentNode* node, std::uint32_t propertyId)
        : EditBoxProperty(name, handler), ProxiedProperty(NodePropertyBinding::DocumentOf(node)),
          binding(*this, node, propertyId)
    {
        SetReadOnly(readOnly);
    }
    // Closes an open box first.
    ~EditBoxUIProperty() override { EditBoxProperty::EndInlineEdit(); }

    // Writes the value into the node property.
    virtual void SetValue(const T& value, bool record) = 0;
    // A box of the right kind, child of the host window, at the default position and 500 x 20; null on failure.
    virtual Core::Windows::Controls::EditBox* CreateEditBox(Core::Windows::WindowHandle host) = 0;
    // The value of the box's text; false when the text gives none, and nothing is written then.
    virtual bool ParseEditText(Core::Windows::Controls::EditBox& box, T& value) = 0;
    // The shown text.
    virtual Core::Types::String FormatValue() const = 0;
    // The order of this editor's value against another editor of the same kind.
    virtual int CompareWith(const EditBoxUIProperty& other) const = 0;

    int MeasureValue(const Core::Windows::PaintContext& context, int) override
    {
        return MeasureValueText(context, FormatValue());
    }
    void DrawValue(const Core::Windows::PaintContext& context, const Core::Types::Composite::Rectangle& cell, int, bool,
                   bool, bool) override
    {
        DrawValueText(context, cell, FormatValue());
    }
    int CompareValue(const Core::Types::Property& other) const override
    {
        const auto* same = dynamic_cast<const EditBoxUIProperty*>(&other);
        return same == nullptr ? 0 : CompareWith(*same);
    }
    Core::Types::Property& GetProperty() override { return *this; }

protected:
    Core::Windows::Controls::EditBox* MakeEditBox(Core::Windows::WindowHandle window) override
    {
        return CreateEditBox(window);
    }
    // The shown text, all of it selected.
    void FillEditBox(Core::Windows::Controls::EditBox& box) override { box.SetText(FormatValue()); }
    bool TakeEditBox(Core::Windows::Controls::EditBox& box) override
    {
        T value{};
        if (!ParseEditText(box, value))
            return false;
        Commit([&] { SetValue(value, true); });
        return true;
    }

private:
    NodePropertyBinding binding;
};

// A text, shown and taken unchanged, edited in a plain edit box.
class StringUIProperty : public EditBoxUIProperty<Core::Types::String>
{
public:
    StringUIProperty(const Core::Types::String& name, Model::Base::DocumentProperty<Core::Types::String>& property,
                     Core::Types::PropertyHandler* handler, bool readOnly);

    void SetValue(const Core::Types::String& value, bool record) override;
    Core::Windows::Controls::EditBox* CreateEditBox(Core::Windows::WindowHandle host) override;
    bool ParseEditText(Core::Windows::Controls::EditBox& box, Core::Types::String& value) override;
    Core::Types::String FormatValue() const override;
    // Natural order: digit runs by their value, the rest without case.
    int CompareWith(const EditBoxUIProperty& other) const override;
    void CopyValueFrom(ProxiedProperty& other, bool record) override;

private:
    Model::Base::DocumentProperty<Core::Types::String>& property;
};

// A 32-bit integer edited in a box that takes only "-0123456789" and backspace; the leading integer of the text
// is taken (0 without one) and kept within [minimum, maximum] unless the two are equal.
class Int32UIProperty : public EditBoxUIProperty<std::int32_t>
{
public:
    Int32UIProperty(const Core::Types::String& name, Model::Base::DocumentProperty<std::int32_t>& property,
                    std::int32_t minimum, std::int32_t maximum, Core::Types::PropertyHandler* handler, bool readOnly);

    void SetValue(const std::int32_t& value, bool record) override;
    Core::Windows::Controls::EditBox* CreateEditBox(Core::Windows::WindowHandle host) override;
    bool ParseEditText(Core::Windows::Controls::EditBox& box, std::int32_t& value) override;
    Core::Types::String FormatValue() const override;
    int CompareWith(const EditBoxUIProperty& other) const override;
    void CopyValueFrom(ProxiedProperty& other, bool record) override;

    std::int32_t GetValue() const;

private:
    Model::Base::DocumentProperty<std::int32_t>& property;
    const std::int32_t minimum;
    const std::int32_t maximum;
};

// The DMX patch of a patchable, shown and typed as its address text ("2.17", "529", empty for unpatched). A text
// that does not parse writes nothing: Return keeps the box open, a lost focus gives the edit up. A parsed address
// writes the channel, then the universe.
class UniversePatchUIProperty : public EditBoxUIProperty<Model::Base::UniversePatchProperty::ParsedAddress>
{
public:
    using Address = Model::Base::UniversePatchProperty::ParsedAddress;

    UniversePatchUIProperty(const Core::Types::String& name, Model::Base::UniversePatchProperty& patch,
                            Core::Types::PropertyHandler* handler);

    void SetValue(const Address& value, bool record) override;
    Core::Windows::Controls::EditBox* CreateEditBox(Core::Windows::WindowHandle host) override;
    bool ParseEditText(Core::Windows::Controls::EditBox& box, Address& value) override;
    Core::Types::String FormatValue() const override;
    // Natural order of the address texts.
    int CompareWith(const EditBoxUIProperty& other) const override;
    void CopyValueFrom(ProxiedProperty& other, bool record) override;
    // The same universe and the same channel.
    bool HasSameValue(ProxiedProperty& other) override;

private:
    Model::Base::UniversePatchProperty& patch;
};

// A 32-bit value chosen in a combo box over the cell (unsorted, at least its preferred height, centred on the
// cell), whose list opens at once. When the list closes with an item selected, that item's value is written, even
// when it is the current one: closing the list always makes one change.
template <typename T>
class ComboBoxUIProperty : public Core::Types::Property,
                           public ProxiedProperty,
                           public Core::Windows::Controls::ComboBoxHandler
{
public:
    // An entry of the combo box with the value it stands for.
    class ComboBoxItem : public Core::Windows::Controls::ComboBoxItem
    {
    public:
        ComboBoxItem(const Core::Types::String& text, std::int32_t value)
            : Core::Windows::Controls::ComboBoxItem(text), value(value)
        {
        }
        std::int32_t value;
    };

    ComboBoxUIProperty(const Core::Types::String& name, Model::Base::DocumentProperty<T>& property,
                       Core::Types::PropertyHandler* handler)
        : Property(name, handler, false), ProxiedProperty(NodePropertyBinding::DocumentOf(property.GetOwner())),
          property(property), binding(*this, property.GetOwner(), property.GetPropertyId())
    {
    }
    ~ComboBoxUIProperty() override { CloseComboBox(comboBox, editingHost); }

    // Adds the items the box offers for the current value and selects the one that stands for it.
    virtual void FillItems(Core::Windows::Controls::ComboBox& box, std::int32_t current) = 0;
    // The shown text.
    virtual Core::Types::String FormatValue() const = 0;

    int MeasureValue(const Core::Windows::PaintContext& context, int) override
    {
        return MeasureValueText(context, FormatValue());
    }
    void DrawValue(const Core::Windows::PaintContext& context, const Core::Types::Composite::Rectangle& cell, int, bool,
                   bool, bool) override
    {
        DrawValueText(context, cell, FormatValue());
    }
    bool BeginInlineEdit(InlineEditingHost& host, const Core::Types::Composite::Rectangle& cell) override
    {
        EndInlineEdit();
        auto* box = Core::Windows::Controls::ComboBox::Create(host.GetInlineEditingWindow(), this, false);
        if (box == nullptr)
            return false;
        PlaceComboBox(*box, cell);
        comboBox = box;
        FillItems(*box, GetValue());
        editingHost = &host;
        DropComboBoxList(*box);
        return true;
    }
    void EndInlineEdit() override { CloseComboBox(comboBox, editingHost); }
    // Case-sensitive ordinal order of the shown texts.
    int CompareValue(const Core::Types::Property& other) const override
    {
        const auto* same = dynamic_cast<const ComboBoxUIProperty*>(&other);
        return same == nullptr ? 0 : Core::Types::String::Compare(FormatValue(), same->FormatValue(), true);
    }
    void CopyValueFrom(ProxiedProperty& other, bool record) override
    {
        if (auto* same = dynamic_cast<ComboBoxUIProperty*>(&other))
            property.Set(same->property.Get(), record);
    }

    void OnSelectionChosen(Core::Windows::Controls::ComboBox* box) override
    {
        if (box == nullptr || box != comboBox)
            return;
        if (auto* item = dynamic_cast<ComboBoxItem*>(box->GetSelectedItem()))
        {
            const T value = static_cast<T>(item->value);
            Commit([&] { property.Set(value, true); });
        }
        EndInlineEdit();
    }
    void OnComboBoxClosed(Core::Windows::Controls::ComboBox* box) override
    {
        if (box == comboBox)
            EndInlineEdit();
    }

    // The bound value, read under the document's read lock.
    std::int32_t GetValue() const
    {
        Model::Base::Document::ReadScope read(document);
        return static_cast<std::int32_t>(property.Get());
    }
    Core::Windows::Controls::ComboBox* GetComboBox() const { return comboBox; }
    Core::Types::Property& GetProperty() override { return *this; }

protected:
    // Appends an item and selects it when asked; false when the box refused it.
    static bool AddItem(Core::Windows::Controls::ComboBox& box, const Core::Types::String& text, std::int32_t value,
                        bool select)
    {
        auto* item = new (std::nothrow) ComboBoxItem(text, value);
        if (item == nullptr || !box.AddItem(item))
            return false;
        if (select)
            SelectComboBoxItem(box, item->index);
        return true;
    }

    Model::Base::DocumentProperty<T>& property;

private:
    NodePropertyBinding binding;
    Core::Windows::Controls::ComboBox* comboBox = nullptr;
    InlineEditingHost* editingHost = nullptr;
};

// A universe's patch base chosen among the ranges of the project's universes: items 1 to N (N universes), and one
// more for the current base when it lies beyond N.
class PatchBaseUIProperty : public ComboBoxUIProperty<std::int32_t>
{
public:
    PatchBaseUIProperty(const Core::Types::String& name, Model::Base::Universe& universe,
                        Core::Types::PropertyHandler* handler);

    void FillItems(Core::Windows::Controls::ComboBox& box, std::int32_t current) override;
    // The range text of the current base in the universe's patch style.
    Core::Types::String FormatValue() const override;
    // By number.
    int CompareValue(const Core::Types::Property& other) const override;

private:
    Model::Base::Universe& universe;
};

// An enumeration stored as a 32-bit integer, chosen among named alternatives that the owner adds in display order.
// A value that no alternative has shows an empty cell, sorts as an empty text and opens the list with nothing
// selected, so that closing it writes nothing.
template <typename T> class AlternativesUIProperty : public ComboBoxUIProperty<T>
{
public:
    struct Alternative
    {
        Core::Types::String text;
        std::int32_t value = 0;
        bool enabled = true;
    };

    AlternativesUIProperty(const Core::Types::String& name, Model::Base::DocumentProperty<T>& property,
                           Core::Types::PropertyHandler* handler)
        : ComboBoxUIProperty<T>(name, property, handler)
    {
    }

    // Appends an enabled alternative.
    void AddAlternative(const Core::Types::String& text, std::int32_t value)
    {
        alternatives.push_back(Alternative{text, value, true});
    }
    const std::vector<Alternative>& GetAlternatives() const { return alternatives; }

    void FillItems(Core::Windows::Controls::ComboBox& box, std::int32_t current) override
    {
        for (const Alternative& alternative : alternatives)
            if (alternative.enabled)
                this->AddItem(box, alternative.text, alternative.value, alternative.value == current);
    }
    // The text of the first alternative with the current value; empty when none has it.
    Core::Types::String FormatValue() const override
    {
        const std::int32_t current = this->GetValue();
        for (const Alternative& alternative : alternatives)
            if (alternative.value == current)
                return alternative.text;
        return Core::Types::String(u"");
    }

private:
    std::vector<Alternative> alternatives;
};

} // namespace UI::Support
