/*
 * Builds a straight or turning flight of steps as one mesh. Build cuts the flight at n + 1
 * stations, each an inner and an outer point in the floor plane, and makes the faces of a step
 * from the two stations around it. Straight and turning flights differ only in how a station is
 * placed and in which wall edges are marked.
 */
#include "Model/Wizards/Staircase.h"

#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Wizards/Segments.h"

#include <cmath>

namespace Model::Wizards
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

Staircase::Staircase(Model::Base::Document* document) : MixedWizard(document, TypeId, StaircaseKind)
{
    AddPart(Part, WizardPart::CommonPart, 0x1 | WizardPart::MaterialAssignable);
    AddValue(u"Height", Height);
    AddValue(u"StartWidth", StartWidth);
    AddValue(u"EndWidth", EndWidth);
    AddValue(u"Length", Length);
    AddValue(u"Rotation", Rotation);
    AddValue(u"CenterRadius", CenterRadius);
    AddValue(u"Sections", Sections);
    AddValue(u"Sides", Sides);
}

Staircase::~Staircase() = default;

void Staircase::Build()
{
    WizardPart* part = Part.Get();
    if (!part)
        return;
    const float height = Height.Get(), w0 = StartWidth.Get(), w1 = EndWidth.Get(), length = Length.Get();
    const float rotation = Rotation.Get(), radius = CenterRadius.Get();
    const std::int32_t sections = Sections.Get();
    const bool sides = Sides.Get();
    // The key takes Sections as entered, before Segments::Of limits it, so two counts above the
    // limit have separate keys for equal meshes.
    const BodyHash hash =
        BodyHash(TypeId).Add(height).Add(w0).Add(w1).Add(length).Add(rotation).Add(radius).Add(sections).Add(sides);
    ObtainBody(*part, hash, true, [&](Model::Base::BodyModelBuilder& builder) {
        const std::uint32_t n = Segments::Of(sections);
        if (n == 0)
            return;
        const float count = float(n);
        const float rise = height / count, run = length / count;
        const float turn = rotation / count * 3.1415927f / 180.0f;
        // The change in width is shared by both edges, hence the 2. From 2 to 3 over 10 steps each
        // edge moves 0.05 per step.
        const float growth = (w1 - w0) / (2.0f * count);
        const bool turning = rotation != 0.0f;
        // The inner and outer points of a station in the floor plane, raised to a height.
        struct Station
        {
            Vector2f inner, outer;
        };
        const auto station = [&](std::uint32_t s) {
            const float k = float(s);
            if (!turning)
            {
                const float w = w0 / 2 + k * growth, z = length / 2 - k * run;
                return Station{{-w, z}, {w, z}};
            }
            // A turning flight is placed by angle and radius alone; Length has no effect on it.
            const float theta = k * turn, c = std::cos(theta), sn = std::sin(theta);
            const float ri = radius - k * growth, ro = radius + w0 + k * growth;
            return Station{{ri * c, ri * sn}, {ro * c, ro * sn}};
        };
        const auto at = [](const Vector2f& p, float y) { return Vector3f(p.x, y, p.y); };
        const auto distance = [](const Vector2f& a, const Vector2f& b) { return std::hypot(b.x - a.x, b.y - a.y); };
        // Walls of a straight flight lie in one plane, so the seams between steps are left
        // unmarked; when turning, neighbouring walls meet at an angle.
        const std::uint8_t walls = turning ? 15 : 0;
        float innerLength = 0.0f, outerLength = 0.0f;
        Station start = station(0);
        for (std::uint32_t k = 0; k < n; ++k)
        {
            const Station end = station(k + 1);
            const float y0 = float(k) * rise, y1 = float(k + 1) * rise;
            const Vector2f &is = start.inner, &os = start.outer, &ie = end.inner, &oe = end.outer;
            // The tread is mapped by its floor position with z negated, so the picture runs on
            // from step to step.
            builder.AddQuad(at(is, y1), at(ie, y1), at(oe, y1), at(os, y1), {is.x, -is.y}, {ie.x, -ie.y}, {oe.x, -oe.y},
                            {os.x, -os.y}, 15);
            if (sides)
            {
                builder.AddQuad(at(is, 0), at(ie, 0), at(oe, 0), at(os, 0), is, ie, oe, os, 15);
                const float p = distance(is, os) / 2;
                builder.AddQuad(at(is, y0), at(is, y1), at(os, y1), at(os, y0), {-p, y0}, {-p, y1}, {p, y1}, {p, y0},
                                15);
                const float r = distance(is, ie);
                // The wall reaches from the floor to this step's tread. Its texture starts at the
                // length used up by earlier steps, which keeps the picture continuous; inner and
                // outer lengths are summed apart because they differ when turning.
                builder.AddQuad(at(ie, 0), at(ie, y1), at(is, y1), at(is, 0), {innerLength + r, 0},
                                {innerLength + r, y1}, {innerLength, y1}, {innerLength, 0}, walls);
                innerLength += r;
                const float u = outerLength + distance(os, oe);
                builder.AddQuad(at(oe, 0), at(os, 0), at(os, y1), at(oe, y1), {u, 0}, {outerLength, 0},
                                {outerLength, y1}, {u, y1}, walls);
                outerLength = u;
                // The back closes the block once, after the last step, where y1 has reached the
                // full height.
                if (k + 1 == n)
                    builder.AddQuad(at(ie, 0), at(oe, 0), at(oe, y1), at(ie, y1), {p, 0}, {-p, 0}, {-p, y1}, {p, y1},
                                    15);
            }
            // Neighbouring steps share the same computed points, so rounding opens no gap between
            // them.
            start = end;
        }
    });
}

bool Staircase::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitStaircase);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitStaircase(Model::Wizards::Staircase* staircase)
{
    VisitWizard(staircase);
}
