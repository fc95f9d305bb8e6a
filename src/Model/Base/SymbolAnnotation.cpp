// The symbol's label: its two texts, where it sits and the box it takes; and the symbol's coordinate text.
#include "Core/Types/Expression.h"
#include "Model/Base/Symbol.h"
#include "Model/Base/TextMetrics.h"
#include "Model/Plots/PlotStyle.h"

#include <algorithm>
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

// "first, second", made in one allocation when it is short (labels are asked for on every plot redraw).
String JoinedByComma(const String& first, const String& second)
{
    constexpr int Room = 128;
    const int a = first.Length();
    const int b = second.Length();
    if (a + b + 2 > Room)
    {
        String joined = first;
        joined += u", ";
        joined += second;
        return joined;
    }
    char16_t units[Room];
    std::copy_n(first.Text(), a, units);
    units[a] = u',';
    units[a + 1] = u' ';
    std::copy_n(second.Text(), b, units + a + 2);
    return String(units, a + b + 2, String::Unchanged);
}

// The box of the rectangle (-w/2, y)-(w/2, y + h) of a label line under the (affine) label transformation: the
// image of its centre, widened on each axis by the half sizes through the absolute values of the transformation's
// first two columns, which is where the farthest corners go.
void IncludeLine(Extent& box, const Matrix4f& t, const Vector2f& size, float y)
{
    const float hx = 0.5f * size.x;
    const float hy = 0.5f * size.y;
    const Vector3f centre = Matrix4f::TransformPoint(t, Vector3f(0.0f, y + hy, 0.0f));
    const Vector3f reach(std::fabs(t[0]) * hx + std::fabs(t[4]) * hy, std::fabs(t[1]) * hx + std::fabs(t[5]) * hy,
                         std::fabs(t[2]) * hx + std::fabs(t[6]) * hy);
    box.Include(Vector3f(centre.x - reach.x, centre.y - reach.y, centre.z - reach.z));
    box.Include(Vector3f(centre.x + reach.x, centre.y + reach.y, centre.z + reach.z));
}

// The text line of a label, pointing at the symbol's texts: one of them, two to be joined by ", ", or none.
struct TextLine
{
    const String* first = nullptr;
    const String* second = nullptr;
};

TextLine TextLineOf(const Symbol& symbol)
{
    TextLine line;
    const Core::Types::Ref<Model::Plots::PlotSymbol>& plotSymbol = symbol.PlotSymbol.Get();
    // A plot symbol that shows instrument numbers draws the unit inside itself.
    if (const String& unit = symbol.Unit.Get();
        unit.Length() != 0 && !(plotSymbol && plotSymbol->FixtureShowInstrumentNumber))
        line.first = &unit;
    if (const String& annotation = symbol.Annotation.Get(); annotation.Length() != 0)
        (line.first ? line.second : line.first) = &annotation;
    return line;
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
    const TextLine line = TextLineOf(*symbol);
    if (line.first)
        texts.text = line.second ? JoinedByComma(*line.first, *line.second) : *line.first;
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
    if (!symbol)
        return box;
    const float height = plotStyle ? plotStyle->FixtureTextSize.Get() : Model::Plots::PlotStyle::DefaultTextSize;
    float textBase = 0.0f;
    if (symbol->ShowCoordinate.Get())
    {
        const String coordinates = symbol->GetCoordinateText();
        const Vector2f size = MeasureRoundedLabel(*textMetrics, coordinates, height);
        IncludeLine(box, labelTransformation, size, 0.0f);
        textBase = size.y + LineGap * height;
    }
    // The texts are measured where they are; only a line of two is made.
    if (const TextLine line = TextLineOf(*symbol); line.first)
    {
        const Vector2f size = line.second ? MeasureBoxLabel(*textMetrics, JoinedByComma(*line.first, *line.second), height)
                                          : MeasureBoxLabel(*textMetrics, *line.first, height);
        IncludeLine(box, labelTransformation, size, textBase);
    }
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
    case House:
    {
        // Stage left is the house's right.
        const bool stage = CoordinateStyle.Get() == Stage;
        return String(u"{0} {1} {2} {3}")
            .Format(x < 0.0f ? (stage ? "SR" : "HL") : (stage ? "SL" : "HR"))
            .Format(Length(std::fabs(x)))
            .Format(z < 0.0f ? "US" : "DS")
            .Format(Length(std::fabs(z)));
    }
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
