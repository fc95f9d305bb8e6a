#pragma once

#include "Model/Base/Objects/Annotation.h"

namespace Model::Base
{

class Fixture;

// The plot label of a lighting fixture or lighting shape: its circuit, patch and channel, each in a framed label
// of its own shape, beside the plot symbol. The fixture's constructor makes it (label distance 1.5, placed by its
// symbol). It never turns with the fixture: its turn is the identity in every view, and it is placed by the
// fixture's plot-symbol transformation.
class FixtureAnnotation : public Annotation
{
public:
    static constexpr float LabelDistance = 1.5f;

    explicit FixtureAnnotation(Fixture* fixture);
    ~FixtureAnnotation() override;

    Fixture* GetFixture() const { return fixture; }

    // The identity for every view.
    Core::Types::Composite::Matrix4f GetLabelTransformation(std::int32_t view) const override;
    // The fixture's GetPlotSymbolTransformation for the view.
    Core::Types::Composite::Matrix4f GetLabelPlacement(std::int32_t view) const override;
    // The label block's box is laid out with the fixture's plot labels; until they are built it is empty.
    Core::Types::Composite::Extent GetLabelExtent(
        std::int32_t view, const Core::Types::Composite::Matrix4f& matrix, std::int32_t mode, std::uint32_t options,
        const Model::Plots::PlotStyle* plotStyle, const TextMetrics* textMetrics,
        const Core::Types::Composite::Matrix4f& labelTransformation) const override;

private:
    Fixture* const fixture;
};

} // namespace Model::Base
