/*
 * Turns three side lengths and a thickness into a prism of eight flat triangles. LayOut first
 * makes the lengths fit together and places the corners; Build calls it inside the ObtainBody
 * callback, so this work is skipped when a body with the same key is already there.
 */
#include "Model/Wizards/Triangle.h"

#include "Core/Types/Composite/Polygon3f.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <algorithm>
#include <cmath>

namespace Model::Wizards
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

Triangle::Shape Triangle::LayOut(float l, float r, float b)
{
    // For lengths that are not negative at most one side can be too long, so one branch is enough.
    // Sides 2, 2 and a bottom of 5 become 2, 2 and 4: the cosine is 1, the angle 0 and the
    // triangle flat.
    if (b > l + r)
        b = l + r;
    else if (l > b + r)
        l = b + r;
    else
        r = std::min(r, b + l);
    Shape shape;
    shape.left = l;
    shape.right = r;
    shape.bottom = b;
    if (l * b != 0.0f)
        shape.alpha = std::acos(std::clamp((b * b + l * l - r * r) / (2.0f * l * b), -1.0f, 1.0f));
    shape.height = l * std::sin(shape.alpha);
    const float h = shape.height;
    shape.leftCorner = Vector2f(-b / 2, h / 2);
    shape.rightCorner = Vector2f(b / 2, h / 2);
    shape.apex = Vector2f(-b / 2 + l * std::cos(shape.alpha), -h / 2);
    return shape;
}

Triangle::Triangle(Model::Base::Document* document) : Wizard(document, TypeId, TriangleKind)
{
    Part.Set(new WizardPart(document, WizardPart::CommonPart, 0xF), false);
    AddPart(Part.Get());
    AddParameter(u"LeftSide", LeftSide);
    AddParameter(u"RightSide", RightSide);
    AddParameter(u"BottomSide", BottomSide);
    AddParameter(u"Extrusion", Extrusion);
}

Triangle::~Triangle() = default;

void Triangle::Build()
{
    WizardPart* part = Part.Get();
    if (!part)
        return;
    const float l = LeftSide.Get(), r = RightSide.Get(), b = BottomSide.Get(), e = Extrusion.Get();
    // The key uses the lengths as entered, not as cut by LayOut.
    ObtainBody(*part, BodyHash(TypeId).Add(l).Add(r).Add(b).Add(e), false, [&](Model::Base::BodyModelBuilder& builder) {
        const Shape s = LayOut(l, r, b);
        const float ax = s.left * std::cos(s.alpha);
        const float top = e / 2, bottom = -e / 2;
        const auto at = [](const Vector2f& corner, float y) { return Vector3f(corner.x, y, corner.y); };
        const Vector3f pl1 = at(s.leftCorner, top), pr1 = at(s.rightCorner, top), pa1 = at(s.apex, top);
        const Vector3f pl0 = at(s.leftCorner, bottom), pr0 = at(s.rightCorner, bottom), pa0 = at(s.apex, bottom);
        const auto add = [&](const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector2f& t0,
                             const Vector2f& t1, const Vector2f& t2, std::uint8_t edges) {
            Core::Types::Composite::Polygon3f face;
            face.Vertices[0] = p0;
            face.Vertices[1] = p1;
            face.Vertices[2] = p2;
            // The normal comes from the corners, so their order decides which way a face looks;
            // the bottom cap therefore lists them in the reverse order of the top one.
            face.ComputeFlatNormal();
            Model::Base::BodyModel::TexturedPolygon polygon;
            for (int i = 0; i < 3; ++i)
            {
                polygon.Positions[i] = face.Vertices[i];
                polygon.Normals[i] = face.Normals[i];
            }
            polygon.TextureCoordinates[0] = t0;
            polygon.TextureCoordinates[1] = t1;
            polygon.TextureCoordinates[2] = t2;
            polygon.EdgeBits = edges;
            builder.AddTriangle(polygon);
        };
        const float sb = s.bottom, sl = s.left, sr = s.right, h = s.height;
        add(pl1, pa1, pr1, {0, 0}, {ax, -h}, {sb, 0}, 7);
        add(pr0, pa0, pl0, {sb, 0}, {ax, -h}, {0, 0}, 7);
        // Each side is two triangles, mapped by its length and the extrusion. The 3 leaves out the
        // third edge, the diagonal; the second triangle marks one edge, and the rest of the
        // outline is marked by the neighbouring faces.
        add(pl0, pl1, pr1, {0, 0}, {0, e}, {sb, e}, 3);
        add(pr1, pr0, pl0, {sb, e}, {sb, 0}, {0, 0}, 1);
        add(pa0, pa1, pl1, {0, 0}, {0, e}, {sl, e}, 3);
        add(pl1, pl0, pa0, {sl, e}, {sl, 0}, {0, 0}, 1);
        add(pr0, pr1, pa1, {0, 0}, {0, e}, {sr, e}, 3);
        add(pa1, pa0, pr0, {sr, e}, {sr, 0}, {0, 0}, 1);
    });
}

bool Triangle::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitTriangle);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitTriangle(Model::Wizards::Triangle* triangle)
{
    VisitWizard(triangle);
}
