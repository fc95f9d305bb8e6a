#include "Model/Base/Fixtures/FixtureAnnotation.h"

#include "Model/Base/Fixtures/Fixture.h"

namespace Model::Base
{

using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;

FixtureAnnotation::FixtureAnnotation(Fixture* fixture) : Annotation(fixture, LabelDistance, true), fixture(fixture) {}

FixtureAnnotation::~FixtureAnnotation() = default;

Matrix4f FixtureAnnotation::GetLabelTransformation(std::int32_t) const
{
    return Matrix4f();
}

Matrix4f FixtureAnnotation::GetLabelPlacement(std::int32_t view) const
{
    return fixture->GetPlotSymbolTransformation(view);
}

Extent FixtureAnnotation::GetLabelExtent(std::int32_t, const Matrix4f&, std::int32_t, std::uint32_t,
                                         const Model::Plots::PlotStyle*, const TextMetrics*, const Matrix4f&) const
{
    return Extent();
}

} // namespace Model::Base
