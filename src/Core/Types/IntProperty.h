#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/Types/EditBoxProperty.h"

#include <cstdint>

namespace Core
{
class RegistryKey;
}

namespace Core::Types
{

// A whole-number setting, kept within minimum..maximum unless the two are equal; edited in place in an
// integers-only edit box.
class IntProperty : public EditBoxProperty, public IO::BlockTree::Streamable
{
public:
    IntProperty(const String& name, std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                PropertyHandler* handler);
    // Closes an open editor first.
    ~IntProperty() override;

    // Stores the value (clamped when minimum and maximum differ) and tells the handlers unless silent.
    virtual void SetValue(std::int32_t value, bool silent);
    virtual std::int32_t GetValue() const;
    // "{0}" filled with the value.
    virtual String GetText() const;
    // Stores the 4 bytes of the value, least significant first.
    virtual bool WriteSetting(const RegistryKey& key, const String& valueName) const;
    // Takes a stored 4-byte value silently (clamped); false (value unchanged) when there is none.
    virtual bool ReadSetting(const RegistryKey& key, const String& valueName);

    // Orders the values as signed numbers.
    int CompareValue(const Property& other) const override;

    // The node's data is the 4-byte value; loading takes exactly 4 bytes, silently.
    bool Save(IO::StreamingContext& context, IO::BlockTree* node) override;
    bool Load(IO::StreamingContext& context, IO::BlockTree* node) override;

    std::int32_t GetMinimum() const { return minimum; }
    std::int32_t GetMaximum() const { return maximum; }

    // The text GetText gives.
    int MeasureValue(const Windows::PaintContext& context, int rowHeight) override;
    void DrawValue(const Windows::PaintContext& context, const Composite::Rectangle& cell, int rowHeight, bool selected,
                   bool highlighted, bool disabled) override;

protected:
    // An integers-only edit box over the cell, holding the value; Return or the focus going takes the box's
    // integer (clamped).
    Windows::Controls::EditBox* MakeEditBox(Windows::WindowHandle window) override;
    void FillEditBox(Windows::Controls::EditBox& box) override;
    bool TakeEditBox(Windows::Controls::EditBox& box) override;

private:
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t value;
};

} // namespace Core::Types
