#pragma once

#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"

#include <cstdint>

namespace Model::Base
{

// How the document model measures text for label layout without knowing the font that draws it: the width and
// height of a text at text height 1. The views' implementation measures with the in-view font.
//
// A metrics object measures a text the same way for as long as it lives, so labels keep what they measured with
// it against its identity: a number no other metrics object of the process has had, not even one made later at
// the same address. A copy, and an object assigned to, take a new identity; a subclass whose measures change
// calls MeasuresChanged.
class TextMetrics
{
public:
    TextMetrics() : identity(NextIdentity()) {}
    TextMetrics(const TextMetrics&) : identity(NextIdentity()) {}
    TextMetrics& operator=(const TextMetrics&)
    {
        identity = NextIdentity();
        return *this;
    }
    virtual ~TextMetrics() = default;

    // Width and height of the text on one line.
    virtual Core::Types::Composite::Vector2f MeasureText(const Core::Types::String& text) const = 0;

    std::uint64_t GetIdentity() const { return identity; }

protected:
    // What was measured with this object before no longer holds.
    void MeasuresChanged() { identity = NextIdentity(); }

private:
    static std::uint64_t NextIdentity();

    std::uint64_t identity;
};

} // namespace Model::Base
