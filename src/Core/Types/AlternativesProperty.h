#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Property.h"
#include "Core/Windows/Controls/ComboBox.h"

#include <cstdint>

namespace Core
{
class RegistryKey;
}

namespace Core::Types
{

// A choice among listed alternatives, each a text with a value. The value is always one an alternative has
// (or the one given at construction until an alternative with it is added). It is edited in place in a combo box.
class AlternativesProperty : public Property,
                             public IO::BlockTree::Streamable,
                             public Windows::Controls::ComboBoxHandler
{
public:
    class Alternative : public Core::Destructable
    {
    public:
        Alternative(const String& text, std::int32_t value) : text(text), value(value) {}

        String text;
        std::int32_t value;
        bool enabled = true; // a disabled alternative is not offered for choosing
    };

    // An entry of the editor's combo box: an alternative's text and value.
    class ComboBoxItem : public Windows::Controls::ComboBoxItem
    {
    public:
        ComboBoxItem(const String& text, std::int32_t value) : Windows::Controls::ComboBoxItem(text), value(value) {}
        std::int32_t value;
    };

    AlternativesProperty(const String& name, std::int32_t selectedValue, PropertyHandler* handler, bool readOnly);
    // Closes an open editor first.
    ~AlternativesProperty() override;

    // Appends an enabled alternative; when its value is the selected one, its text becomes the selected text.
    Alternative* AddAlternative(const String& text, std::int32_t value);
    const Collections::PtrList<Alternative>& GetAlternatives() const { return alternatives; }

    // The stored selected text (what is shown).
    virtual String GetSelectedText() const;
    // Fills a combo box with one entry per enabled alternative, in list order, and selects the current one.
    virtual void FillComboBox(Windows::Controls::ComboBox* box);
    // Takes value and text from the first alternative with the value and tells the handlers unless silent;
    // without such an alternative nothing changes and nobody is told.
    virtual void SetValue(std::int32_t value, bool silent);
    virtual std::int32_t GetValue() const;
    // The text of the first alternative with the current value; null when there is none.
    virtual String GetText() const;
    // Stores the 4 bytes of the value, least significant first.
    virtual bool WriteSetting(const RegistryKey& key, const String& valueName) const;
    // Takes a stored 4-byte value silently; false (value unchanged) when there is none or no alternative has it.
    virtual bool ReadSetting(const RegistryKey& key, const String& valueName);

    // Orders the texts of the chosen alternatives (case-sensitive); a missing one comes first.
    int CompareValue(const Property& other) const override;

    // The node's data is the 4-byte value; loading takes exactly 4 bytes that an alternative has, silently.
    bool Save(IO::StreamingContext& context, IO::BlockTree* node) override;
    bool Load(IO::StreamingContext& context, IO::BlockTree* node) override;

    // The selected text.
    int MeasureValue(const Windows::PaintContext& context, int rowHeight) override;
    void DrawValue(const Windows::PaintContext& context, const Composite::Rectangle& cell, int rowHeight, bool selected,
                   bool highlighted, bool disabled) override;
    // A combo box over the cell (at least its preferred height, centred on the cell when taller), with its list
    // open at once. It closes when its list closes.
    bool BeginInlineEdit(InlineEditingHost& host, const Composite::Rectangle& cell) override;
    void EndInlineEdit() override;
    // The open editor, if any.
    Windows::Controls::ComboBox* GetComboBox() const { return comboBox; }

    // After the editor's list closed: the item selected then becomes the value (with notice), and the edit ends.
    void OnSelectionChosen(Windows::Controls::ComboBox* box) override;
    void OnComboBoxClosed(Windows::Controls::ComboBox* box) override;

private:
    Alternative* Find(std::int32_t value) const;

    Collections::PtrList<Alternative> alternatives;
    std::int32_t value;
    String selectedText;
    Windows::Controls::ComboBox* comboBox = nullptr;
    InlineEditingHost* editingHost = nullptr;
};

} // namespace Core::Types
