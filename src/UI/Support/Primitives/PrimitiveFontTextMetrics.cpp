/*
 * Measures text as one unlimited line, so with a font the height is the same for every string.
 */
#include "UI/Support/Primitives/PrimitiveFontTextMetrics.h"

namespace Model::Base
{

Core::Types::Composite::Vector2f PrimitiveFontTextMetrics::MeasureText(const Core::Types::String& text) const
{
    if (!font)
        return {};
    return {font->MeasureText(text, scale, -1.0f), float(font->GetPixelHeight()) * scale};
}

} // namespace Model::Base
