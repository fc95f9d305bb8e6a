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

private:
    Color colour;
};

} // namespace Core::Types
