/*
 * Builds a thick, curved shell: a band of an ellipsoid swept through an azimuth range and a polar
 * range. Build hashes the stored values, bounds the section counts with GridOf and limits the
 * polar range. It then computes the points of every meridian through Shell::At before joining
 * neighbouring meridians into an outer and an inner surface. Narrow strips between the two
 * surfaces close the open rims and, unless the sweep is a full turn, the two cut sides.
 */
#include "Model/Wizards/SphereHull.h"

#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Wizards/Segments.h"
#include "Model/Wizards/WizardFaces.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Model::Wizards
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

SphereHull::SphereHull(Model::Base::Document* document) : MixedWizard(document, TypeId, SphereHullKind)
{
    AddPart(Part, WizardPart::CommonPart, 0xF);
    AddValue(u"Height", Height);
    AddValue(u"Width", Width);
    AddValue(u"Depth", Depth);
    AddValue(u"Thickness", Thickness);
    AddValue(u"Rotation", Rotation);
    AddValue(u"HeightRotation", HeightRotation);
    AddValue(u"HeightRotationOffset", HeightRotationOffset);
    AddValue(u"RotationSections", RotationSections);
    AddValue(u"HeightRotationSections", HeightRotationSections);
}

SphereHull::~SphereHull() = default;

// Azimuth sections take precedence: polar sections are cut until the product of both fits
// MaximumCells, and the rounded-down division keeps it from going over. Without azimuths the
// division is skipped, and Build adds nothing for such a grid.
SphereHull::Grid SphereHull::GridOf(std::int32_t rotationSections, std::int32_t heightRotationSections)
{
    Grid grid;
    grid.azimuths = Segments::Of(rotationSections);
    grid.polars = Segments::Of(heightRotationSections);
    if (grid.azimuths > 0)
        grid.polars = std::min(grid.polars, MaximumCells / grid.azimuths);
    return grid;
}

namespace
{

// A point of the shell at an azimuth and a polar angle (degrees): the direction, the outer point and the inner
// point Thickness / 2 further in.
struct ShellPoint
{
    Vector3f direction, outer, inner;
};

struct Shell
{
    float width, height, depth, thickness;

    // Polar 0 points to +y and azimuth 0 to +z. The azimuth is negated, so a growing one turns
    // towards -x: azimuth 90 at polar 90 gives x = -width / 2. The direction depends on the angles
    // alone, not on the three dimensions.
    ShellPoint At(float azimuth, float polar) const
    {
        constexpr float pi = 3.1415927f;
        const float alpha = -azimuth * pi / 180.0f, beta = polar * pi / 180.0f;
        const float sa = std::sin(alpha), ca = std::cos(alpha), sb = std::sin(beta), cb = std::cos(beta);
        ShellPoint point;
        point.direction = Vector3f(sa * sb, cb, ca * sb);
        point.outer = Vector3f((sa * (sb * 0.5f)) * width, (cb * 0.5f) * height, (ca * (sb * 0.5f)) * depth);
        const float length = point.outer.Length();
        // The outer point is scaled towards the centre: at length 5 and thickness 1 the factor is
        // 4.5 / 5 = 0.9. A point at the centre has no direction to move in and would divide by
        // zero, so it stays.
        point.inner = length == 0.0f ? point.outer : point.outer * ((length - thickness * 0.5f) / length);
        return point;
    }
};

} // namespace

void SphereHull::Build()
{
    WizardPart* part = Part.Get();
    if (!part)
        return;
    // The initialiser goes by position, and Shell declares width before height, while the hash
    // below adds height first.
    const Shell shell{Width.Get(), Height.Get(), Depth.Get(), Thickness.Get()};
    const float rotation = Rotation.Get(), sweep = HeightRotation.Get(), offset = HeightRotationOffset.Get();
    const std::int32_t rotationSections = RotationSections.Get(), heightSections = HeightRotationSections.Get();
    const BodyHash hash = BodyHash(TypeId)
                              .Add(shell.height)
                              .Add(shell.width)
                              .Add(shell.depth)
                              .Add(shell.thickness)
                              .Add(rotation)
                              .Add(sweep)
                              .Add(offset)
                              .Add(rotationSections)
                              .Add(heightSections);
    ObtainBody(*part, hash, true, [&](Model::Base::BodyModelBuilder& builder) {
        const Grid grid = GridOf(rotationSections, heightSections);
        const std::uint32_t n = grid.azimuths, m = grid.polars;
        // Leaves the body without faces and keeps n = 0 out of the divisions below.
        if (n == 0)
            return;
        // The band may not run past the lower pole: offset 150 with a sweep of 60 leaves a span of
        // 30. The minimum of 1 comes second so that it also catches a remainder that is zero or
        // negative.
        float span = sweep;
        if (span > 180.0f - offset)
            span = 180.0f - offset;
        if (span < 1.0f)
            span = 1.0f;
        const float end = span + offset;
        const auto azimuth = [&](std::uint32_t k) { return (float(k) * rotation) / float(n); };
        // Without polar segments the band has no height: its rims lie at the offset.
        const auto polar = [&](std::uint32_t j) { return m == 0 ? offset : (float(j) * span) / float(m) + offset; };
        // Texture steps are lengths measured once, on the first segment at the equator and on the
        // first polar step, then used for the whole grid. A sphere 2 across with four sections
        // over 360 degrees gives chordA = 1.414.
        const float chordA = (shell.At(0, 90).outer - shell.At(rotation / float(n), 90).outer).Length();
        const float chordE =
            m == 0 ? 0.0f : (shell.At(0, offset).outer - shell.At(0, offset + span / float(m)).outer).Length();
        const float bottomV = -float(m) * chordE;
        // Only an exact full turn brings the first and last meridian together. Any other angle
        // keeps its two side faces.
        const bool closed = rotation == 360.0f || rotation == -360.0f;
        // A negative rotation puts the smallest azimuth in the last segment: -90 in three sections
        // ends with -60 to -90, so the low side is segment 2.
        const std::uint32_t lowSide = rotation < 0.0f ? n - 1 : 0;
        const std::uint32_t highSide = rotation < 0.0f ? 0 : n - 1;

        // The points of every meridian at each polar index, and at the bottom rim.
        const std::uint32_t rows = m + 1;
        const float bottom = m == 0 ? offset : end;
        // Meridian k occupies rows consecutive entries from k * rows. There are n + 1 meridians
        // because n segments have n + 1 borders, even when the first and last coincide.
        std::vector<ShellPoint> points(std::size_t(n + 1) * rows), rims(n + 1);
        for (std::uint32_t k = 0; k <= n; ++k)
        {
            for (std::uint32_t j = 0; j < rows; ++j)
                points[std::size_t(k) * rows + j] = shell.At(azimuth(k), polar(j));
            rims[k] = shell.At(azimuth(k), bottom);
        }
        const auto flat = [&](const Vector3f& p, const Vector3f& q, const Vector3f& r, const Vector2f& tp,
                              const Vector2f& tq, const Vector2f& tr) {
            Faces::AddFlatTriangle(builder, {p, q, r}, {tp, tq, tr}, 7);
        };
        for (std::uint32_t i = 0; i < n; ++i)
        {
            // A is the larger of the segment's two azimuths, B the smaller.
            const bool rising = azimuth(i + 1) >= azimuth(i);
            // Ordering by azimuth rather than by index keeps the corner order of the triangles the
            // same for both signs of rotation.
            const std::uint32_t kA = rising ? i + 1 : i, kB = rising ? i : i + 1;
            const ShellPoint* atA = &points[std::size_t(kA) * rows];
            const ShellPoint* atB = &points[std::size_t(kB) * rows];
            const float uA = -float(i + 1) * chordA, uB = -float(i) * chordA;
            const auto v = [&](std::uint32_t j) { return -float(j) * chordE; };
            // At offset 0 the band starts in the upper pole, where there is no rim to close.
            if (offset > 0.0f)
            {
                const ShellPoint &a = atA[0], &b = atB[0];
                flat(b.outer, b.inner, a.inner, {uB, 0}, {uB, 0}, {uA, 0});
                flat(a.inner, a.outer, b.outer, {uA, 0}, {uA, 0}, {uB, 0});
            }
            for (std::uint32_t j = 0; j < m; ++j)
            {
                const ShellPoint &a0p = atA[j], &a1p = atA[j + 1], &b0p = atB[j], &b1p = atB[j + 1];
                const Vector2f ta0(uA, v(j)), ta1(uA, v(j + 1)), tb0(uB, v(j)), tb1(uB, v(j + 1));
                // Each cell is split along the diagonal from a0p to b1p. The inner surface repeats
                // the outer one's corner order, directions and texture coordinates.
                Faces::AddTriangle(builder, {a0p.outer, a1p.outer, b1p.outer},
                                   {a0p.direction, a1p.direction, b1p.direction}, {ta0, ta1, tb1}, 7);
                Faces::AddTriangle(builder, {b1p.outer, b0p.outer, a0p.outer},
                                   {b1p.direction, b0p.direction, a0p.direction}, {tb1, tb0, ta0}, 7);
                Faces::AddTriangle(builder, {a0p.inner, a1p.inner, b1p.inner},
                                   {a0p.direction, a1p.direction, b1p.direction}, {ta0, ta1, tb1}, 7);
                Faces::AddTriangle(builder, {b1p.inner, b0p.inner, a0p.inner},
                                   {b1p.direction, b0p.direction, a0p.direction}, {tb1, tb0, ta0}, 7);
                // The low side lies on meridian B and the high side on A. With a single segment
                // both tests hold, and it gets both faces.
                if (!closed && i == lowSide)
                {
                    flat(b0p.outer, b0p.inner, b1p.inner, tb0, tb0, tb1);
                    flat(b1p.inner, b1p.outer, b0p.outer, tb1, tb1, tb0);
                }
                if (!closed && i == highSide)
                {
                    flat(a0p.inner, a0p.outer, a1p.outer, ta0, ta0, ta1);
                    flat(a1p.outer, a1p.inner, a0p.inner, ta1, ta1, ta0);
                }
            }
            // A band that reaches the lower pole closes there by itself. Otherwise this strip
            // joins the surfaces, and bottomV continues the texture from the last row.
            if (end < 180.0f)
            {
                const ShellPoint &a = rims[kA], &b = rims[kB];
                flat(b.outer, b.inner, a.inner, {uB, bottomV}, {uB, bottomV}, {uA, bottomV});
                flat(a.inner, a.outer, b.outer, {uA, bottomV}, {uA, bottomV}, {uB, bottomV});
            }
        }
    });
}

bool SphereHull::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitSphereHull);
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitSphereHull(Model::Wizards::SphereHull* sphereHull)
{
    VisitWizard(sphereHull);
}
