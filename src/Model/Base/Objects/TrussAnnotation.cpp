// The truss's label: its text, where it sits and the box it takes.
#include "Core/Types/Expression.h"
#include "Model/Base/Objects/TextMetrics.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Plots/PlotStyle.h"

namespace Model::Base
{

using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

namespace
{

// Appends a part that is not empty, after the separator when something is there already.
void Append(String& text, const String& part, const char16_t* separator)
{
    if (part.Length() == 0)
        return;
    if (text.Length() != 0)
        text += separator;
    text += part;
}

} // namespace

TrussAnnotation::TrussAnnotation(Truss* truss) : Annotation(truss, Truss::LabelDistance, false), truss(truss) {}

TrussAnnotation::~TrussAnnotation() = default;

String TrussAnnotation::GetText() const
{
    String text(u"");
    if (!truss)
        return text;
    Append(text, truss->Unit.Get(), u", ");
    Append(text, truss->Annotation.Get(), u", ");
    if (truss->ShowType.Get())
        Append(text, String(u"{0} {1}").Format(truss->ShortName.Get()).Format(truss->Part.Get()), u", ");
    if (truss->ShowDimensions.Get())
        Append(text, truss->GetDimensionText(), u", ");
    if (truss->ShowTrimHeight.Get())
    {
        const Model::Base::Body* body = truss->Body.Get();
        const Extent extent = body ? body->GetExtent(truss->Transformation.Get()) : Extent();
        if (extent.Valid)
        {
            const float height = Object::RoundToPrecision(extent.Min.y, truss->TrimHeightPrecision.Get());
            const String value = Core::Types::Expression::FormatValue(
                height, Core::Types::Expression::SignedLength, false, false);
            Append(text, String(u"@{0}").Format(value), u" ");
        }
    }
    return text;
}

Vector3f TrussAnnotation::GetLabelOffset(const Model::Plots::PlotStyle*) const
{
    const Model::Base::Body* body = truss ? truss->Body.Get() : nullptr;
    const Core::Types::Ref<StoredBodyModel> handle = body ? body->BodyModel.Get() : nullptr;
    if (!handle || !handle->GetModel())
        return Vector3f(0.0f, 0.0f, 0.0f);
    return handle->GetModel()->GetAnchor();
}

Extent TrussAnnotation::GetLabelExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t,
                                       const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics,
                                       const Matrix4f& labelTransformation) const
{
    Extent box;
    if ((plotStyle && !plotStyle->TrussAnnotations.Get()) || !textMetrics)
        return box;
    const String text = GetText();
    if (text.Length() == 0)
        return box;
    const float height = plotStyle ? plotStyle->FixtureTextSize.Get() : Model::Plots::PlotStyle::DefaultTextSize;
    const Vector2f size = MeasureBoxLabel(*textMetrics, text, height);
    const float x = size.x / 2, y = size.y / 2;
    for (const Vector3f& corner : {Vector3f(-x, -y, 0), Vector3f(x, -y, 0), Vector3f(-x, y, 0), Vector3f(x, y, 0)})
        box.Include(Matrix4f::TransformPoint(labelTransformation, corner));
    return box;
}

} // namespace Model::Base
