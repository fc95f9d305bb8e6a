#pragma once

#include "Core/Types/Composite/Vector.h"
#include "Core/Types/String.h"

namespace Model::Base
{

// How the document model measures text for label layout without knowing the font that draws it: the width and
// height of a text at text height 1. The views' implementation measures with the in-view font.
class TextMetrics
{
public:
    virtual ~TextMetrics() = default;
    // Width and height of the text on one line.
    virtual Core::Types::Composite::Vector2f MeasureText(const Core::Types::String& text) const = 0;
};

} // namespace Model::Base
