/*
 * Turns six numbers into the mesh of half an arch and hands visitors on to the general wizard
 * handling. The constructor registers the part and its parameters with the base class. Build
 * hashes the same parameters and passes ObtainBody a callback that adds the flat faces first, then
 * walks the curve from springing point to crown, closing the wall behind it segment by segment.
 */
#include "Model/Wizards/Arch.h"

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

Arch::Arch(Model::Base::Document* document) : Wizard(document, TypeId, ArchKind)
{
    AddPart(Part, WizardPart::CommonPart, WizardPart::MaterialAssignable | WizardPart::MappingAdjustable);
    AddParameter(u"OpeningWidth", OpeningWidth);
    AddParameter(u"ExtraWidth", ExtraWidth);
    AddParameter(u"OpeningHeight", OpeningHeight);
    AddParameter(u"ExtraHeight", ExtraHeight);
    AddParameter(u"ArchAngle", ArchAngle);
    AddParameter(u"Depth", Depth);
}

Arch::~Arch() = default;

std::uint32_t Arch::CurveSegments(float archAngle)
{
    // Adding 0.5 rounds to the nearest count: the default 90 degrees gives 10.5, hence 10 segments
    // of 9 degrees.
    return Segments::Of(archAngle / 9.0f + 0.5f);
}

void Arch::Build()
{
    WizardPart* part = Part.Get();
    if (!part)
        return;
    const float ow = OpeningWidth.Get(), ew = ExtraWidth.Get(), oh = OpeningHeight.Get(), eh = ExtraHeight.Get();
    const float angle = ArchAngle.Get(), d = Depth.Get();
    // Every parameter the callback reads must be folded in here; otherwise arches that differ only
    // in the omitted one would share a body.
    const BodyHash hash = BodyHash(TypeId).Add(ow).Add(ew).Add(oh).Add(eh).Add(angle).Add(d);
    ObtainBody(*part, hash, true, [&](Model::Base::BodyModelBuilder& builder) {
        const float x = -(ow + ew), top = oh + eh, z = d / 2, width = ow + ew;
        builder.AddQuad({x, top, z}, {x, top, -z}, {0, top, -z}, {0, top, z}, {0, 0}, {0, d}, {width, d}, {width, 0},
                        15);
        builder.AddQuad({x, top, -z}, {x, top, z}, {x, 0, z}, {x, 0, -z}, {0, top}, {d, top}, {d, 0}, {0, 0}, 15);
        builder.AddQuad({x, 0, -z}, {x, 0, z}, {-ow, 0, z}, {-ow, 0, -z}, {0, d}, {0, 0}, {ew, 0}, {ew, d}, 15);
        // The end face at the centre line starts at the crown, since below it lies the opening.
        builder.AddQuad({0, oh, -z}, {0, oh, z}, {0, top, z}, {0, top, -z}, {d, 0}, {0, 0}, {0, eh}, {d, eh}, 15);
        builder.AddQuad({x, oh, z}, {x, top, z}, {0, top, z}, {0, oh, z}, {0, oh}, {0, top}, {width, top}, {width, oh},
                        15);
        builder.AddQuad({x, top, -z}, {x, oh, -z}, {0, oh, -z}, {0, top, -z}, {width, top}, {width, oh}, {0, oh},
                        {0, top}, 15);

        const std::uint32_t n = CurveSegments(angle);
        // Leaving here keeps the flat faces already added and avoids dividing by zero in the step.
        if (n == 0)
            return;
        const double r = double(angle) * std::numbers::pi / 180.0;
        const double step = r / n;
        const double versine = 1.0 - std::cos(r), sine = std::sin(r);
        // These factors stretch the sweep to the opening's size; 1 replaces a reciprocal that
        // would be infinite.
        const double ka = versine == 0.0 ? 1.0 : 1.0 / versine;
        const double kb = sine == 0.0 ? 1.0 : 1.0 / sine;
        struct Point
        {
            float c, s, x, y;
        };
        const auto curve = [&](std::uint32_t i) {
            const float theta = float(double(i) * step);
            Point p{std::cos(theta), std::sin(theta), 0, 0};
            // At theta 0 this gives -ow, at the full sweep 0. With a 60 degree sweep and ow 3, the
            // versine is 0.5 and ka 2, so the last x is 0.5 * 3 * 2 - 3 = 0.
            p.x = float((1.0 - double(p.c)) * ow * ka - ow);
            p.y = float(double(p.s) * oh * kb);
            return p;
        };
        // Sum of the chords so far, used as texture coordinate so that the material runs on from
        // one segment to the next.
        float length = 0.0f;
        Point p0 = curve(0);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const Point p1 = curve(i + 1);
            const float l = std::hypot(p1.x - p0.x, p1.y - p0.y);
            const Vector3f n0(-p0.c, p0.s, 0), n1(-p1.c, p1.s, 0);
            Faces::AddTriangle(builder, {{p1.x, p1.y, z}, {p1.x, p1.y, -z}, {p0.x, p0.y, -z}}, {n1, n1, n0},
                               {Vector2f(0, length + l), Vector2f(d, length + l), Vector2f(d, length)}, 3);
            Faces::AddTriangle(builder, {{p0.x, p0.y, -z}, {p0.x, p0.y, z}, {p1.x, p1.y, z}}, {n0, n0, n1},
                               {Vector2f(d, length), Vector2f(0, length), Vector2f(0, length + l)}, 3);
            // A strip from the curve to the outer edge, as high as the segment; stacked, the
            // strips reach the lintel band.
            builder.AddQuad({p1.x, p1.y, -z}, {x, p1.y, -z}, {x, p0.y, -z}, {p0.x, p0.y, -z}, {x - p1.x, p1.y},
                            {0, p1.y}, {0, p0.y}, {x - p0.x, p0.y}, 15);
            builder.AddQuad({p0.x, p0.y, z}, {x, p0.y, z}, {x, p1.y, z}, {p1.x, p1.y, z}, {p0.x - x, p0.y}, {0, p0.y},
                            {0, p1.y}, {p1.x - x, p1.y}, 15);
            length += l;
            p0 = p1;
        }
    });
}

bool Arch::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitArch);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitArch(Model::Wizards::Arch* arch)
{
    VisitWizard(arch);
}
