/*
 * Hangs a sheet in sine folds, built column by column from left to right. ColumnCount sets how
 * finely the width is cut, and Build places each column border on the sine, takes its normal from
 * the borders on either side and joins neighbouring borders with two triangles.
 */
#include "Model/Wizards/Curtain.h"

#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Wizards/Segments.h"
#include "Model/Wizards/WizardFaces.h"

#include <cmath>
#include <numbers>

namespace Model::Wizards
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

Curtain::Curtain(Model::Base::Document* document) : Wizard(document, TypeId, CurtainKind)
{
    AddPart(Part, WizardPart::CommonPart, WizardPart::MaterialAssignable | WizardPart::MappingAdjustable);
    AddParameter(u"Width", Width);
    AddParameter(u"Height", Height);
    AddParameter(u"WaveLength", WaveLength);
}

Curtain::~Curtain() = default;

std::uint32_t Curtain::ColumnCount(float width, float waveLength)
{
    // Written as a negated test so that a width that is no number also gives 0.
    if (!(width > 0.0f))
        return 0;
    // Ten columns per wavelength: 4.0 wide at 0.3 gives 133.3, so 133 columns.
    return Segments::Of(width * 10.0f / waveLength);
}

void Curtain::Build()
{
    WizardPart* part = Part.Get();
    if (!part)
        return;
    const float w = Width.Get(), h = Height.Get(), lambda = WaveLength.Get();
    ObtainBody(*part, BodyHash(TypeId).Add(w).Add(h).Add(lambda), false, [&](Model::Base::BodyModelBuilder& builder) {
        const std::uint32_t n = ColumnCount(w, lambda);
        // Leaving here also keeps the division by n below from meeting zero.
        if (n == 0)
            return;
        const float step = w / float(n);
        const float pi = std::numbers::pi_v<float>;
        // The index is signed because the normal of border 0 asks for border -1; the sine simply
        // runs on past both ends of the sheet.
        const auto x = [&](std::int64_t j) { return float(j) * step - w / 2; };
        // The sine's argument grows by pi per wavelength, so a full swing forth and back takes two
        // wavelengths.
        const auto z = [&](std::int64_t j) { return 0.2f * lambda * std::sin(pi * x(j) / lambda); };
        // The normal of a column from the slope between its neighbours.
        const auto normal = [&](std::int64_t j) {
            // Where the sheet runs level the angle is 0 and the normal is (0, 0, -1).
            const float a = std::atan2(z(j + 1) - z(j - 1), x(j + 1) - x(j - 1));
            return Vector3f(std::sin(a), 0, -std::cos(a));
        };
        const float top = h / 2, bottom = -h / 2;
        const Vector2f high(0, h), low(0, 0);
        Vector3f n0 = normal(0);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const Vector3f n1 = normal(std::int64_t(i) + 1);
            const float x0 = x(i), x1 = x(std::int64_t(i) + 1), z0 = z(i), z1 = z(std::int64_t(i) + 1);
            // Top, and the right border in the last column; bottom, and the left border in the first.
            const std::uint8_t first = std::uint8_t(1 | (i + 1 == n ? 2 : 0));
            // Value 1 marks a triangle's first edge and 2 its second; the third is the diagonal
            // inside the column and stays unmarked. A sheet of one column gets 3 for both
            // triangles.
            const std::uint8_t second = std::uint8_t(1 | (i == 0 ? 2 : 0));
            Faces::AddTriangle(builder, {{x0, top, z0}, {x1, top, z1}, {x1, bottom, z1}}, {n0, n1, n1},
                               {high, high, low}, first);
            Faces::AddTriangle(builder, {{x1, bottom, z1}, {x0, bottom, z0}, {x0, top, z0}}, {n1, n0, n0},
                               {low, low, high}, second);
            n0 = n1;
        }
        // ObtainBody was passed false, so refinement is run here, with the flag that limits it to
        // clearing marks.
        Model::Base::BodyModelBuilder::RefineEdges(builder.GetModel(), 0.1f, true);
    });
}

bool Curtain::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitCurtain);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitCurtain(Model::Wizards::Curtain* curtain)
{
    VisitWizard(curtain);
}
