/*
 * Models the colour of one emitter: converts its chromaticities to XYZ and ACEScg once, at
 * construction, then answers gamut questions and solves for source levels from those stored
 * values. The gamut triangle serves the containment test, which clipping uses to pass colours
 * already inside straight through. The level solver works from the stored XYZ columns instead and
 * does not look at the triangle. Unusable chromaticities become black XYZ, which later steps
 * recognise and leave out.
 */
#include "Model/RealTime/MechanicalColorimetry.h"

#include "Core/Types/Colorimetry.h"

#include <algorithm>
#include <cmath>

namespace Model::RealTime
{

using Core::Types::AcesCgColor;
using Core::Types::XyColor;
using Core::Types::XyyColor;
using Core::Types::Composite::Vector3f;

namespace
{
// How far outside an edge (in units of the edge's cross product) a point may lie and still count as on it.
constexpr double EdgeTolerance = 1e-6;

// The sign tells on which side of a the vector b lies: (1, 0) with (0, 1) gives 1, and the two
// swapped give -1.
double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Solves the k × k system (k <= 3) in place by Gaussian elimination with partial pivoting; false when a pivot
// vanishes against the size of the matrix.
bool Solve(int k, double a[3][3], double b[3], double out[3])
{
    // The largest entry sets the yardstick for the pivot test, so the result does not depend on
    // the units of the matrix. An all-zero matrix has no solution.
    double scale = 0.0;
    for (int row = 0; row < k; ++row)
        for (int column = 0; column < k; ++column)
            scale = std::max(scale, std::fabs(a[row][column]));
    if (scale == 0.0)
        return false;
    for (int column = 0; column < k; ++column)
    {
        // Taking the largest remaining entry as pivot keeps the factors below at 1 or less in
        // size, which limits rounding error.
        int pivot = column;
        for (int row = column + 1; row < k; ++row)
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column]))
                pivot = row;
        // With a largest entry of 2, a pivot of 2e-10 or less counts as zero: the columns are then
        // nearly dependent and dividing would blow up the result.
        if (std::fabs(a[pivot][column]) <= scale * 1e-10)
            return false;
        if (pivot != column)
        {
            std::swap(a[pivot], a[column]);
            std::swap(b[pivot], b[column]);
        }
        for (int row = column + 1; row < k; ++row)
        {
            const double factor = a[row][column] / a[column][column];
            for (int inner = column; inner < k; ++inner)
                a[row][inner] -= factor * a[column][inner];
            b[row] -= factor * b[column];
        }
    }
    // Back substitution runs from the last row up, since each row needs the unknowns to its right
    // already solved.
    for (int row = k - 1; row >= 0; --row)
    {
        double sum = b[row];
        for (int inner = row + 1; inner < k; ++inner)
            sum -= a[row][inner] * out[inner];
        out[row] = sum / a[row][row];
    }
    return true;
}
} // namespace

Vector3f XyyToXYZ(const XyyColor& colour)
{
    // Written as a negated comparison because y is the divisor below and must be strictly
    // positive.
    if (!std::isfinite(colour.x) || !std::isfinite(colour.y) || !std::isfinite(colour.Y) || !(colour.y > 0.0f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    // For example x = 0.3, y = 0.6, Y = 1 gives X = 0.5, Y = 1 and Z = 0.1 / 0.6, about 0.167.
    const Vector3f xyz(colour.x * colour.Y / colour.y, colour.Y, (1.0f - colour.x - colour.y) * colour.Y / colour.y);
    // A tiny positive y can still overflow the divisions, so the result is checked as well as the
    // input.
    if (!std::isfinite(xyz.x) || !std::isfinite(xyz.z))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return xyz;
}

// Entry 0 of the emitter colours serves as the white for balancing, and entries 1 to 3 stand in
// for the red, green and blue corners when balancing fails.
MechanicalColorimetry::MechanicalColorimetry(const MechanicalParameters::EmitterParameters& parameters)
{
    using Core::Types::Colorimetry;
    for (std::uint32_t emitter = 0; emitter < EmitterCount; ++emitter)
    {
        xyz[emitter] = XyyToXYZ(parameters.EmitterChromaticities[emitter]);
        colours[emitter] = Colorimetry::XYZToAcesCg(xyz[emitter]);
    }
    gamut[0] = parameters.GamutRed;
    gamut[1] = parameters.GamutGreen;
    gamut[2] = parameters.GamutBlue;
    colorTemperature = parameters.ColorTemperature;
    emitterMask = parameters.EmitterMask;

    // The gamut corners balanced on the white: the columns of the corners' RGB-to-XYZ matrix for that white.
    Vector3f balance = xyz[0];
    // A black entry 0 gives no white to balance on, so the white of the colour temperature is
    // used, or that of 6500 K when the temperature is not a positive finite number.
    if (balance.y <= 0.0f)
        balance = XyyToXYZ(Colorimetry::ColorTemperatureToChromaticity(
            std::isfinite(colorTemperature) && colorTemperature > 0.0f ? colorTemperature : 6500.0f));
    Core::Types::Composite::Matrix3f toXyz, fromXyz;
    bool balanced = Colorimetry::PrimariesToXYZMatrix(gamut[0], gamut[1], gamut[2], balance, toXyz, fromXyz);
    Vector3f columns[3];
    for (int corner = 0; corner < 3 && balanced; ++corner)
    {
        // Each run of three consecutive matrix elements is one corner's XYZ.
        columns[corner] = Vector3f(toXyz[corner * 3], toXyz[corner * 3 + 1], toXyz[corner * 3 + 2]);
        // A white outside the triangle asks a negative share of some corner.
        balanced = columns[corner].y > 0.0f && std::isfinite(columns[corner].x) && std::isfinite(columns[corner].y) &&
                   std::isfinite(columns[corner].z);
    }
    // The choice is made for all three corners together, so balanced and unbalanced primaries are
    // not mixed.
    for (int corner = 0; corner < 3; ++corner)
        primaries[corner] = balanced ? Colorimetry::XYZToAcesCg(columns[corner]) : colours[1 + corner];
}

Vector3f MechanicalColorimetry::GetEmitterXYZ(std::uint32_t emitter) const
{
    return emitter < EmitterCount ? xyz[emitter] : Vector3f(0.0f, 0.0f, 0.0f);
}

bool MechanicalColorimetry::ContainsChromaticity(float x, float y) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    const double area =
        Cross(gamut[1].x - gamut[0].x, gamut[1].y - gamut[0].y, gamut[2].x - gamut[0].x, gamut[2].y - gamut[0].y);
    // Corners on one line enclose nothing, so no chromaticity counts as inside.
    if (!std::isfinite(area) || area == 0.0)
        return false;
    // The corners may run either way round; multiplying by this sign makes the inner side positive
    // in both cases.
    const double orientation = area > 0.0 ? 1.0 : -1.0;
    for (int edge = 0; edge < 3; ++edge)
    {
        const XyColor& a = gamut[edge];
        const XyColor& b = gamut[(edge + 1) % 3];
        // On an edge from (0, 0) to (1, 0) with the inside above it, a point at y = -1e-7 gives
        // -1e-7 and still passes, while y = -0.01 fails.
        const double side = Cross(b.x - a.x, b.y - a.y, x - a.x, y - a.y) * orientation;
        if (side < -EdgeTolerance)
            return false;
    }
    return true;
}

// Moves an outside colour along the straight line towards the white of the given temperature until
// it meets the triangle. The colour comes back unchanged when it is not finite, is already inside,
// coincides with the white, or its line meets no edge.
XyyColor MechanicalColorimetry::ClipToGamut(const XyyColor& colour, float kelvin) const
{
    if (!std::isfinite(colour.x) || !std::isfinite(colour.y) || ContainsChromaticity(colour.x, colour.y))
        return colour;
    const XyyColor whitePoint = Core::Types::Colorimetry::ColorTemperatureToChromaticity(kelvin);
    // The direction runs from white to colour, so t = 0 is the white and t = 1 the colour itself.
    const double dx = static_cast<double>(colour.x) - whitePoint.x;
    const double dy = static_cast<double>(colour.y) - whitePoint.y;
    if (dx == 0.0 && dy == 0.0)
        return colour;
    bool crossed = false;
    double exit = 0.0;
    for (int edge = 0; edge < 3; ++edge)
    {
        const XyColor& a = gamut[edge];
        const XyColor& b = gamut[(edge + 1) % 3];
        const double ex = static_cast<double>(b.x) - a.x;
        const double ey = static_cast<double>(b.y) - a.y;
        const double denominator = Cross(dx, dy, ex, ey);
        // An edge parallel to the line has no single crossing point.
        if (denominator == 0.0 || !std::isfinite(denominator))
            continue;
        const double wx = static_cast<double>(a.x) - whitePoint.x;
        const double wy = static_cast<double>(a.y) - whitePoint.y;
        // White + t·d = a + u·e.
        const double t = Cross(wx, wy, ex, ey) / denominator;
        // Crossing both sides with e removes u and yields t; crossing them with d removes t and
        // yields u. A u between 0 and 1 lies on the edge itself, and the tolerance keeps a line
        // through a corner from slipping between two edges.
        const double u = Cross(wx, wy, dx, dy) / denominator;
        // The largest t wins: a white outside the triangle can give two crossings, and of t = 0.4
        // and t = 0.8 the second is kept.
        if (t > 0.0 && u >= -EdgeTolerance && u <= 1.0 + EdgeTolerance && (!crossed || t > exit))
        {
            crossed = true;
            exit = t;
        }
    }
    if (!crossed)
        return colour;
    XyyColor clipped;
    clipped.x = static_cast<float>(whitePoint.x + exit * dx);
    clipped.y = static_cast<float>(whitePoint.y + exit * dy);
    // Scaling Y with y keeps X + Y + Z, which equals Y / y, constant: Y = 0.5 at y = 0.2 becomes
    // 0.75 at y = 0.3.
    clipped.Y = colour.y > 0.0f && clipped.y > 0.0f ? colour.Y * clipped.y / colour.y : colour.Y;
    return clipped;
}

// Finds the masked emitters whose mix comes closest to the colour's chromaticity and scales their
// levels so that the strongest is 1. The brightness asked for is not carried into the levels; Y
// only has to be positive.
bool MechanicalColorimetry::SolveEmitterLevels(const XyyColor& colour, std::uint16_t mask,
                                               float levels[EmitterCount]) const
{
    // Cleared before any return, so a false result leaves every level at 0.
    std::fill(levels, levels + EmitterCount, 0.0f);
    if (!(colour.Y > 0.0f))
        return false;
    // Only the chromaticity counts (the levels are scaled at the end): aim at the colour with Y = 1.
    const Vector3f target = XyyToXYZ(XyyColor{colour.x, colour.y, 1.0f});
    // A usable target has y = 1 here, so 0 can only mean that the conversion rejected the
    // chromaticity.
    if (target.y == 0.0f)
        return false;
    std::uint32_t candidates[EmitterCount];
    std::uint32_t candidateCount = 0;
    for (std::uint32_t emitter = 0; emitter < EmitterCount; ++emitter)
    {
        const Vector3f& column = xyz[emitter];
        // Bit n of the mask admits emitter n. Black emitters are dropped because they add no light
        // and would make the system below singular.
        if ((mask & (1u << emitter)) && (column.x != 0.0f || column.y != 0.0f || column.z != 0.0f))
            candidates[candidateCount++] = emitter;
    }
    if (candidateCount == 0)
        return false;

    const double t[3] = {target.x, target.y, target.z};
    double bestResidual = 0.0, bestLight = 0.0;
    double bestLevels[3] = {};
    std::uint32_t bestSupport[3] = {};
    int bestSize = 0;

    // Every set of one to three masked emitters: a best non-negative fit in three dimensions needs no more.
    std::uint32_t support[3];
    // Fits the current support by least squares through the normal equations: entry (row, column)
    // is the dot product of two emitters' XYZ, the right side that of an emitter with the target.
    // The set replaces the best so far only if it ranks higher.
    auto consider = [&](int size) {
        double normal[3][3], right[3], solution[3];
        for (int row = 0; row < size; ++row)
        {
            const Vector3f& a = xyz[support[row]];
            right[row] = a.x * t[0] + a.y * t[1] + a.z * t[2];
            for (int column = 0; column < size; ++column)
            {
                const Vector3f& b = xyz[support[column]];
                normal[row][column] =
                    static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
            }
        }
        // Emitters whose XYZ are nearly dependent are skipped as a set; the smaller sets within it
        // are tried on their own.
        if (!Solve(size, normal, right, solution))
            return;
        double largest = 0.0, light = 0.0;
        double mixed[3] = {};
        for (int index = 0; index < size; ++index)
        {
            // An emitter the fit leaves out comes back as 0 give or take rounding.
            if (solution[index] < -1e-9)
                return;
            solution[index] = std::max(solution[index], 0.0);
            const Vector3f& a = xyz[support[index]];
            mixed[0] += solution[index] * a.x;
            mixed[1] += solution[index] * a.y;
            mixed[2] += solution[index] * a.z;
            largest = std::max(largest, solution[index]);
            light += solution[index] * a.y;
        }
        if (largest <= 0.0)
            return;
        // Light is compared with the strongest emitter at full: shares 0.5 and 0.25 of emitters
        // with Y 1 and 2 sum to 1.0, and divided by 0.5 give 2.
        light /= largest;
        double residual = 0.0;
        for (int axis = 0; axis < 3; ++axis)
            residual += (mixed[axis] - t[axis]) * (mixed[axis] - t[axis]);
        // Smaller error ranks first; within the tie margin fewer emitters win, and for equal
        // counts the brighter mix. The margin keeps rounding noise from deciding.
        const double tie = 1e-9;
        const bool better =
            bestSize == 0 || residual < bestResidual - tie ||
            (residual <= bestResidual + tie && (size < bestSize || (size == bestSize && light > bestLight + tie)));
        if (!better)
            return;
        bestResidual = residual;
        bestLight = light;
        bestSize = size;
        for (int index = 0; index < size; ++index)
        {
            bestSupport[index] = support[index];
            // Shares of 0.5 and 0.25 are stored as 1 and 0.5.
            bestLevels[index] = solution[index] / largest;
        }
    };
    // Indices rise from loop to loop, so each set is tried once: three candidates give 3 singles,
    // 3 pairs and 1 triple.
    for (std::uint32_t i = 0; i < candidateCount; ++i)
    {
        support[0] = candidates[i];
        consider(1);
        for (std::uint32_t j = i + 1; j < candidateCount; ++j)
        {
            support[1] = candidates[j];
            consider(2);
            for (std::uint32_t k = j + 1; k < candidateCount; ++k)
            {
                support[2] = candidates[k];
                consider(3);
            }
        }
    }
    if (bestSize == 0)
        return false;
    // Emitters outside the winning set keep the 0 they were given at the start.
    for (int index = 0; index < bestSize; ++index)
        levels[bestSupport[index]] = static_cast<float>(std::min(1.0, bestLevels[index]));
    return true;
}

} // namespace Model::RealTime
