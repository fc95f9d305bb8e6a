#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Objects/TextMetrics.h"
#include "UI/Support/Primitives/PrimitiveFont.h"

namespace Model::Base
{

// The document model's text metrics over a primitive font and a scale: label layout measures with the font that
// draws the labels. Picking and the renderers use the render resources' 128-pixel font at the scale 1/128, which
// measures text at text height 1. Kept beside the font because the model library cannot link the view's.
class PrimitiveFontTextMetrics : public TextMetrics, public Core::ReferenceCounted
{
public:
    PrimitiveFontTextMetrics(Core::Types::Ref<UI::Support::PrimitiveFont> font, float scale)
        : font(std::move(font)), scale(scale)
    {
    }

    // The font's width of the text at the scale (without a width limit), and its pixel height at the scale; both
    // 0 without a font.
    Core::Types::Composite::Vector2f MeasureText(const Core::Types::String& text) const override;

    const Core::Types::Ref<UI::Support::PrimitiveFont>& GetFont() const { return font; }
    float GetScale() const { return scale; }

private:
    Core::Types::Ref<UI::Support::PrimitiveFont> font;
    float scale;
};

} // namespace Model::Base
