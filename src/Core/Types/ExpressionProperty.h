#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/Types/EditBoxProperty.h"

namespace Core
{
class RegistryKey;
}

namespace Core::Types
{

// A number of a value kind (length, angle, percentage, ...) shown with its unit and typed as an expression;
// kept within minimum..maximum unless the two are equal. Remembers the value before the last change.
class ExpressionProperty : public EditBoxProperty, public IO::BlockTree::Streamable
{
public:
    ExpressionProperty(const String& name, int valueKind, float value, float minimum, float maximum,
                       PropertyHandler* handler);
    // Closes an open editor first.
    ~ExpressionProperty() override;

    // Clamps (unless minimum equals maximum; a NaN bound clamps by the other one), moves the old value into the
    // previous value, stores and tells the handlers unless silent.
    virtual void SetValue(float value, bool silent);
    virtual float GetValue() const;
    virtual float GetPreviousValue() const;
    // The value with its unit, mixed units allowed ("1 m 250 mm").
    virtual String GetText() const;
    // Stores the 4 bytes of the value as a 32-bit float.
    virtual bool WriteSetting(const RegistryKey& key, const String& valueName) const;
    // Takes a stored 4-byte float silently (clamped); false (value unchanged) when there is none or the bits are
    // not a finite number.
    virtual bool ReadSetting(const RegistryKey& key, const String& valueName);

    // The form shown in property lists: the text with the other measurement system added.
    String GetDisplayText() const;
    // The text an editor committed, evaluated in the value kind; a text that does not evaluate counts as 0, which
    // is then clamped. The handlers are told. Always accepted.
    bool CommitText(const String& text);

    int GetValueKind() const { return valueKind; }
    float GetMinimum() const { return minimum; }
    float GetMaximum() const { return maximum; }

    // Orders the values.
    int CompareValue(const Property& other) const override;

    // The node's data is the 4-byte float; loading takes exactly 4 bytes of a finite number, silently.
    bool Save(IO::StreamingContext& context, IO::BlockTree* node) override;
    bool Load(IO::StreamingContext& context, IO::BlockTree* node) override;

    // The display text (GetDisplayText).
    int MeasureValue(const Windows::PaintContext& context, int rowHeight) override;
    void DrawValue(const Windows::PaintContext& context, const Composite::Rectangle& cell, int rowHeight, bool selected,
                   bool highlighted, bool disabled) override;

protected:
    // An expression edit box of the value kind over the cell, holding the value's edit text; Return (with a valid
    // expression) or the focus going (with a valid one) commits through CommitText, which always accepts.
    Windows::Controls::EditBox* MakeEditBox(Windows::WindowHandle window) override;
    void FillEditBox(Windows::Controls::EditBox& box) override;
    bool TakeEditBox(Windows::Controls::EditBox& box) override;

private:
    float minimum;
    float maximum;
    float value;
    float previousValue;
    int valueKind;
};

} // namespace Core::Types
