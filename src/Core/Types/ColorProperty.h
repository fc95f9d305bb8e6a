#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/Types/Color.h"
#include "Core/Types/Property.h"

namespace Core
{
class RegistryKey;
}

namespace Core::Types
{

// A colour setting (with alpha). It changes only through its editor or by being read.
class ColorProperty : public Property, public IO::BlockTree::Streamable
{
public:
    ColorProperty(const String& name, const Color& colour);

    virtual Color GetValue() const;
    // Stores the bytes red, green, blue, alpha.
    virtual bool WriteSetting(const RegistryKey& key, const String& valueName) const;
    // Takes 4 stored bytes back in the same order; nobody is told. False (colour unchanged) when there are none.
    virtual bool ReadSetting(const RegistryKey& key, const String& valueName);

    // The node's data is red, green, blue, alpha; loading takes exactly 4 bytes, silently.
    bool Save(IO::StreamingContext& context, IO::BlockTree* node) override;
    bool Load(IO::StreamingContext& context, IO::BlockTree* node) override;

    // A swatch 50 pixels wide.
    int MeasureValue(const Windows::PaintContext& context, int rowHeight) override;
    // The swatch from the cell's left + 1 to left + 50 and top + 1 to bottom, in the colour, framed in black.
    void DrawValue(const Windows::PaintContext& context, const Composite::Rectangle& cell, int rowHeight, bool selected,
                   bool highlighted, bool disabled) override;
    // Asks for a colour with the colour chooser, starting at this one; a confirmed choice becomes the colour and
    // the handlers are told. No editor stays open, so this is always false.
    bool BeginInlineEdit(InlineEditingHost& host, const Composite::Rectangle& cell) override;

private:
    Color colour;
};

} // namespace Core::Types
