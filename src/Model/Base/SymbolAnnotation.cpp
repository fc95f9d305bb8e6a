// The symbol's label: its two texts, where it sits and the box it takes; and the symbol's coordinate text.
#include "Core/Types/Expression.h"
#include "Model/Base/Symbol.h"
#include "Model/Base/TextMetrics.h"
#include "Model/Plots/PlotStyle.h"

#include <cmath>

namespace Model::Base
{

using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

namespace
{

// A length as labels write it: metres or feet and inches by the measurement system, without the other system
// and without mixed units.
String Length(float value)
{
    return Core::Types::Expression::FormatValue(value, Core::Types::Expression::SignedLength, false, false);
}

// Nothing before a negative number (its minus takes the place), a space before any other (-0 included).
String SignSpace(float value)
{
    return String(value < 0.0f ? u"" : u" ", String::Constant);
}

// The box (-w/2, y)-(w/2, y + h) of a label line under the label transformation.
void IncludeLine(Extent& box, const Matrix4f& transformation, const Vector2f& size, float y)
{
    const float half = 0.5f * size.x;
    for (const float x : {-half, half})
    {
        box.Include(Matrix4f::TransformPoint(transformation, Vector3f(x, y, 0.0f)));
        box.Include(Matrix4f::TransformPoint(transformation, Vector3f(x, y + size.y, 0.0f)));
    }
}

} // namespace

SymbolAnnotation::SymbolAnnotation(Symbol* symbol) : Annotation(symbol, Symbol::LabelDistance, true), symbol(symbol) {}

SymbolAnnotation::~SymbolAnnotation() = default;

SymbolAnnotation::Texts SymbolAnnotation::GetTexts() const
{
    Texts texts;
    texts.text = String(u"", String::Constant);
    texts.coordinates = String(u"", String::Constant);
    if (!symbol)
        return texts;
    const Core::Types::Ref<Model::Plots::PlotSymbol>& plotSymbol = symbol->PlotSymbol.Get();
    const String& unit = symbol->Unit.Get();
    if (!unit.IsEmpty() && !(plotSymbol && plotSymbol->FixtureShowInstrumentNumber))
        texts.text = unit;
    if (const String& annotation = symbol->Annotation.Get(); !annotation.IsEmpty())
    {
        if (texts.text.IsEmpty())
        {
            texts.text = annotation;
        }
        else
        {
            texts.text += u", ";
            texts.text += annotation;
        }
    }
    if (symbol->ShowCoordinate.Get())
        texts.coordinates = symbol->GetCoordinateText();
    return texts;
}

Vector3f SymbolAnnotation::GetLabelOffset(const Model::Plots::PlotStyle* plotStyle) const
{
    const Core::Types::Ref<Model::Plots::PlotSymbol>* plotSymbol = symbol ? &symbol->PlotSymbol.Get() : nullptr;
    if (!plotSymbol || !*plotSymbol)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Model::Plots::PlotSymbol::Rectangle& bounds = (*plotSymbol)->GetShapeBounds();
    const float top = bounds.Valid ? bounds.MaxY : 0.0f;
    const float styleScale = plotStyle ? plotStyle->SymbolScale.Get() : 1.0f;
    return Vector3f(0.0f, top * styleScale * symbol->Scale.Get(), 0.0f);
}

Matrix4f SymbolAnnotation::GetLabelTransformation(std::int32_t) const
{
    return Matrix4f::Identity;
}

Extent SymbolAnnotation::GetLabelExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t,
                                        const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics,
                                        const Matrix4f& labelTransformation) const
{
    Extent box;
    if ((plotStyle && !plotStyle->SymbolAnnotations.Get()) || !textMetrics)
        return box;
    const Texts texts = GetTexts();
    const float height = plotStyle ? plotStyle->FixtureTextSize.Get() : Model::Plots::PlotStyle::DefaultTextSize;
    float textBase = 0.0f;
    if (!texts.coordinates.IsEmpty())
    {
        const Vector2f size = MeasureRoundedLabel(*textMetrics, texts.coordinates, height);
        IncludeLine(box, labelTransformation, size, 0.0f);
        textBase = size.y + LineGap * height;
    }
    if (!texts.text.IsEmpty())
        IncludeLine(box, labelTransformation, MeasureBoxLabel(*textMetrics, texts.text, height), textBase);
    return box;
}

String Symbol::GetCoordinateText() const
{
    const Matrix4f& placement = Transformation.Get();
    const Precisions precision = CoordinatePrecision.Get();
    const float x = RoundToPrecision(placement[12], precision);
    const float y = RoundToPrecision(placement[13], precision);
    const float z = RoundToPrecision(placement[14], precision);
    switch (CoordinateStyle.Get())
    {
    case XZ:
        return String(u"X{0}{1} Z{2}{3}").Format(SignSpace(x)).Format(Length(x)).Format(SignSpace(z)).Format(Length(z));
    case Stage:
        return String(u"{0} {1} {2} {3}")
            .Format(x < 0.0f ? "SR" : "SL")
            .Format(Length(std::fabs(x)))
            .Format(z < 0.0f ? "US" : "DS")
            .Format(Length(std::fabs(z)));
    case House:
        return String(u"{0} {1} {2} {3}")
            .Format(x < 0.0f ? "HL" : "HR")
            .Format(Length(std::fabs(x)))
            .Format(z < 0.0f ? "US" : "DS")
            .Format(Length(std::fabs(z)));
    default:
        return String(u"X{0}{1} Y{2}{3} Z{4}{5}")
            .Format(SignSpace(x))
            .Format(Length(x))
            .Format(SignSpace(y))
            .Format(Length(y))
            .Format(SignSpace(z))
            .Format(Length(z));
    }
}

} // namespace Model::Base
