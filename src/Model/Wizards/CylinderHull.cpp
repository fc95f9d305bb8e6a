/*
 * Sweeps an upright rectangular section round the y axis to make a curved wall whose height and
 * thickness change evenly from start to end. Build first works out every station of the sweep,
 * with its corners and running lengths, and then joins each station to the next with top, inner,
 * outer and bottom faces. Caps close the two ends.
 */
#include "Model/Wizards/CylinderHull.h"

#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Wizards/Segments.h"
#include "Model/Wizards/WizardFaces.h"

#include <cmath>
#include <vector>

namespace Model::Wizards
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

CylinderHull::CylinderHull(Model::Base::Document* document) : MixedWizard(document, TypeId, CylinderHullKind)
{
    AddPart(Part, WizardPart::CommonPart, 0xF);
    AddValue(u"StartHeight", StartHeight);
    AddValue(u"EndHeight", EndHeight);
    AddValue(u"StartThickness", StartThickness);
    AddValue(u"EndThickness", EndThickness);
    AddValue(u"Rotation", Rotation);
    AddValue(u"CenterRadius", CenterRadius);
    AddValue(u"Sections", Sections);
}

CylinderHull::~CylinderHull() = default;

void CylinderHull::Build()
{
    WizardPart* part = Part.Get();
    if (!part)
        return;
    const float h0 = StartHeight.Get(), h1 = EndHeight.Get(), t0 = StartThickness.Get(), t1 = EndThickness.Get();
    const float rotation = Rotation.Get(), radius = CenterRadius.Get();
    const std::int32_t sections = Sections.Get();
    // All seven values shape the body, so a new one that does must join this chain, or different
    // hulls would share a key.
    const BodyHash hash = BodyHash(TypeId).Add(h0).Add(h1).Add(t0).Add(t1).Add(rotation).Add(radius).Add(sections);
    ObtainBody(*part, hash, true, [&](Model::Base::BodyModelBuilder& builder) {
        const std::uint32_t n = Segments::Of(sections);
        // No sections means an empty body, and the steps below divide by the count.
        if (n == 0)
            return;
        const float count = float(n);
        const float heightStep = (h1 - h0) / count;
        // Rotation is in degrees and the step in radians: 90 over 10 sections is 9 degrees, about
        // 0.157.
        const float angleStep = rotation / count * 3.1415927f / 180.0f;
        // Half the change per step, because the inner and the outer face each move by that much.
        const float halfThicknessStep = (t1 - t0) / count * 0.5f;
        // The stations of the sweep: the corners at the bottom and the top, inside and outside, the direction
        // away from the axis, and the running lengths along the inner and the outer face.
        struct Station
        {
            Vector3f ib, it, ob, ot, normal;
            float inner, outer;
        };
        // One station more than there are sections. After a full turn the last lies where the
        // first does, up to rounding, but keeps its own running lengths, so the texture does not
        // jump back to 0 in the last section.
        std::vector<Station> stations(n + 1);
        for (std::uint32_t k = 0; k <= n; ++k)
        {
            const float a = float(k) * angleStep, c = std::cos(a), s = std::sin(a);
            // With radius 5 and thickness 0.2 growing to 0.4 over 10 sections, the half step is
            // 0.01: station 0 has faces at 5.1 and 4.9, station 10 at 5.2 and 4.8. The middle
            // stays on the radius.
            const float ro = (radius + t0 * 0.5f) + float(k) * halfThicknessStep;
            const float ri = (radius - t0 * 0.5f) - float(k) * halfThicknessStep;
            // Only the top edge follows the height; the bottom stays at y = 0.
            const float h = float(k) * heightStep + h0;
            Station& station = stations[k];
            station.ob = Vector3f(ro * c, 0, ro * s);
            station.ot = Vector3f(ro * c, h, ro * s);
            station.ib = Vector3f(ri * c, 0, ri * s);
            station.it = Vector3f(ri * c, h, ri * s);
            station.normal = Vector3f(c, 0, s);
            station.inner = station.outer = 0.0f;
            if (k > 0)
            {
                const Station& before = stations[k - 1];
                // Adds the straight distance between stations, not the arc, to match the flat
                // faces: at radius 5 a step of 9 degrees adds about 0.7846, where the arc is
                // 0.7854.
                station.inner = before.inner + std::hypot(station.ib.x - before.ib.x, station.ib.z - before.ib.z);
                station.outer = before.outer + std::hypot(station.ob.x - before.ob.x, station.ob.z - before.ob.z);
            }
        }
        const auto plan = [](const Vector3f& p) { return Vector2f(p.x, p.z); };
        // Top and bottom are seen from opposite sides, so the top takes x with its sign turned.
        const auto mirroredPlan = [](const Vector3f& p) { return Vector2f(-p.x, p.z); };
        // Expects the corners as bottom, top, top, bottom: the first edge gives the height and the
        // second the width.
        const auto cap = [&](const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d) {
            const float height = (b - a).Length(), width = std::hypot(c.x - b.x, c.z - b.z);
            builder.AddQuad(a, b, c, d, {0, 0}, {0, height}, {width, height}, {width, 0}, 15);
        };
        for (std::uint32_t k = 0; k < n; ++k)
        {
            const Station& s0 = stations[k];
            const Station& s1 = stations[k + 1];
            builder.AddQuad(s0.ot, s1.ot, s1.it, s0.it, mirroredPlan(s0.ot), mirroredPlan(s1.ot), mirroredPlan(s1.it),
                            mirroredPlan(s0.it), 15);
            // Marks 3 cover the first two edges, here the upright and the top one; the third is
            // the diagonal shared with the next triangle, which marks the other upright and the
            // bottom.
            Faces::AddTriangle(builder, {s0.ib, s0.it, s1.it}, {s0.normal, s0.normal, s1.normal},
                               {Vector2f(s0.inner, s0.ib.y), Vector2f(s0.inner, s0.it.y), Vector2f(s1.inner, s1.it.y)},
                               3);
            Faces::AddTriangle(builder, {s1.it, s1.ib, s0.ib}, {s1.normal, s1.normal, s0.normal},
                               {Vector2f(s1.inner, s1.it.y), Vector2f(s1.inner, s1.ib.y), Vector2f(s0.inner, s0.ib.y)},
                               3);
            const Vector3f n0 = s0.normal.GetNormalized(), n1 = s1.normal.GetNormalized();
            // The running length is negated, so the texture runs the other way along the outer
            // face than along the inner one.
            Faces::AddTriangle(
                builder, {s0.ob, s0.ot, s1.ot}, {n0, n0, n1},
                {Vector2f(-s0.outer, s0.ob.y), Vector2f(-s0.outer, s0.ot.y), Vector2f(-s1.outer, s1.ot.y)}, 3);
            Faces::AddTriangle(
                builder, {s1.ot, s1.ob, s0.ob}, {n1, n1, n0},
                {Vector2f(-s1.outer, s1.ot.y), Vector2f(-s1.outer, s1.ob.y), Vector2f(-s0.outer, s0.ob.y)}, 3);
            builder.AddQuad(s0.ib, s1.ib, s1.ob, s0.ob, plan(s0.ib), plan(s1.ib), plan(s1.ob), plan(s0.ob), 15);
            // The first cap goes from outside to inside and the last from inside to outside, so
            // that they face opposite ways. With a single section both are made in the same pass.
            if (k == 0)
                cap(s0.ob, s0.ot, s0.it, s0.ib);
            if (k + 1 == n)
                cap(s1.ib, s1.it, s1.ot, s1.ob);
        }
    });
}

bool CylinderHull::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitCylinderHull);
}

} // namespace Model::Wizards

// Passes the hull on to the visit shared by the wizard kinds.
void Model::Base::ProjectVisitor::VisitCylinderHull(Model::Wizards::CylinderHull* cylinderHull)
{
    VisitWizard(cylinderHull);
}
