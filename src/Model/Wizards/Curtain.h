#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/Wizard.h"

namespace Model::Wizards
{

// A hanging drape centred on its origin: a vertical sheet Width wide (x) and Height high (y) whose horizontal
// section is a sine of fold length WaveLength and depth 0.2 x WaveLength either way, smoothly shaded across the
// folds. One part that takes a material. Tree keys "Width", "Height", "WaveLength" and "Material"; the stream
// stores the three floats and the material record.
//
// The sheet has Width x 10 / WaveLength columns (truncated); a width not above 0, or a quotient that gives no
// column (a long wavelength, a value that is no number), leaves the body empty, and the count is held to
// Segments::MaximumSegments. The texture runs from 0 at the bottom to Height at the top; across the sheet it is 0.
class Curtain : public Wizard
{
public:
    static constexpr std::int32_t TypeId = 0x230000;
    static constexpr std::uint32_t PartId = TypeId + 1;
    static constexpr std::uint32_t WidthId = TypeId + 2;
    static constexpr std::uint32_t HeightId = TypeId + 3;
    static constexpr std::uint32_t WaveLengthId = TypeId + 4;

    explicit Curtain(Model::Base::Document* document);
    ~Curtain() override;

    // The number of columns of a sheet.
    static std::uint32_t ColumnCount(float width, float waveLength);

    // Hash over the type id and the three floats; two triangles per column with the normals of the sine's slope
    // over the neighbouring columns, only the outline marked, then edge refinement at 0.1 degree that only clears
    // marks, so the folds stay unmarked.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;

    Model::Base::DocumentNodeProperty<WizardPart> Part{this, PartId};
    Model::Base::DocumentProperty<float> Width{this, WidthId, 4.0f};
    Model::Base::DocumentProperty<float> Height{this, HeightId, 2.5f};
    Model::Base::DocumentProperty<float> WaveLength{this, WaveLengthId, 0.3f};

protected:
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new Curtain(document); }
};

} // namespace Model::Wizards
