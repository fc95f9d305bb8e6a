/*
 * Converts colours between CIE XYZ, chromaticities, sRGB, the ACES spaces, Lab and colour
 * temperature. XYZ is the hub: most conversions go to or from it with a constant 3 by 3 matrix,
 * and the sRGB ones add the transfer curve on the display side. Chromaticity input is first raised
 * to XYZ at Y = 1 by one shared helper that rejects unusable values. The functions keep no state
 * beyond constant tables, so calls need no particular order.
 */
#include "Core/Types/Colorimetry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace Core::Types
{

namespace
{
using Composite::Matrix3f;
using Composite::Vector3f;

// Bradford cone-response matrix and its published inverse.
constexpr Matrix3f BradfordCone =
    Matrix3f::FromRows(0.8951f, 0.2664f, -0.1614f, -0.7502f, 1.7135f, 0.0367f, 0.0389f, -0.0685f, 1.0296f);
constexpr Matrix3f BradfordConeInverse = Matrix3f::FromRows(0.9869929f, -0.1470543f, 0.1599627f, 0.4323053f, 0.5183603f,
                                                            0.0492912f, -0.0085287f, 0.0400428f, 0.9684867f);

constexpr Matrix3f XYZToAP1 = Matrix3f::FromRows(1.6410234f, -0.3248033f, -0.2364247f, -0.66366285f, 1.6153316f,
                                                 0.016756348f, 0.011721894f, -0.008284442f, 0.98839486f);
constexpr Matrix3f AP1ToXYZ =
    Matrix3f::FromRows(0.6624541811f, 0.1340042065f, 0.1561876870f, 0.2722287168f, 0.6740817658f, 0.0536895174f,
                       -0.0055746495f, 0.0040607335f, 1.0103391003f);
constexpr Matrix3f XYZToAP0 =
    Matrix3f::FromRows(1.049811f, 0.0f, -0.000097485f, -0.49590302f, 1.3733131f, 0.09824003f, 0.0f, 0.0f, 0.991252f);

// The 4-digit sRGB matrices of IEC 61966-2-1.
constexpr Matrix3f XYZToLinearSRGB =
    Matrix3f::FromRows(3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f);
// The row sums are the XYZ of sRGB white: 0.9505, 1.0000, 1.0890. With four digits per entry, a
// round trip through both matrices is only approximate.
constexpr Matrix3f LinearSRGBToXYZ =
    Matrix3f::FromRows(0.4124f, 0.3576f, 0.1805f, 0.2126f, 0.7152f, 0.0722f, 0.0193f, 0.1192f, 0.9505f);

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// XYZ at Y = 1 of a chromaticity; false (nothing defined) when y is 0 or the values are not finite.
bool ChromaticityToXYZ(float x, float y, Vector3f& xyz)
{
    if (y == 0.0f)
    {
        return false;
    }
    // For x = 0.3127, y = 0.3290 this gives about (0.9505, 1, 1.0891). xyz is written before the
    // finite check, so after a false result it may hold infinities and must not be used.
    xyz = Vector3f(x / y, 1.0f, (1.0f - x - y) / y);
    return std::isfinite(xyz.x) && std::isfinite(xyz.z);
}

float Largest(const Vector3f& v)
{
    return std::max(v.x, std::max(v.y, v.z));
}

// Robertson's isotemperature lines: reciprocal temperature (per megakelvin), u, v and slope. The first
// reciprocal is the smallest positive double so that its reciprocal never divides by zero.
struct IsotemperatureLine
{
    // 100 here means 1e6 / 100 = 10000 K; the last line, 600, is about 1667 K.
    double reciprocal;
    double u;
    double v;
    double t;
};
constexpr IsotemperatureLine Lines[31] = {
    {DBL_MIN, 0.18006, 0.26352, -0.24341}, {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},      {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},      {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},      {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471},     {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},      {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},      {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},      {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},      {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},      {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};
} // namespace

// Builds the matrix that carries XYZ under the source white to the destination white. Both whites
// are turned into cone responses, and each response is scaled by its own ratio. The product
// applies from right to left: to cones, scale, back to XYZ. The source white therefore maps to the
// destination white, up to rounding.
Matrix3f Colorimetry::BradfordAdaptation(const Vector3f& sourceWhite, const Vector3f& destinationWhite)
{
    const Vector3f s = BradfordCone * sourceWhite;
    const Vector3f d = BradfordCone * destinationWhite;
    // A white without a cone response cannot be adapted from: no adaptation.
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f)
    {
        return Matrix3f();
    }
    const Matrix3f diagonal = Matrix3f::Diagonal(d.x / s.x, d.y / s.y, d.z / s.z);
    return (BradfordConeInverse * diagonal) * BradfordCone;
}

AcesCgColor Colorimetry::XYZToAcesCg(const Vector3f& xyz)
{
    // Only the matrix is applied: no white adaptation and no clamping, so colours outside the AP1
    // triangle keep their negative components.
    const Vector3f v = XYZToAP1 * xyz;
    return AcesCgColor{v.x, v.y, v.z};
}

Vector3f Colorimetry::AcesCgToXYZ(const AcesCgColor& colour)
{
    return AP1ToXYZ * Vector3f(colour.red, colour.green, colour.blue);
}

Vector3f Colorimetry::XYZToSRGB(const Vector3f& xyz)
{
    const Vector3f v = XYZToLinearSRGB * xyz;
    // Clamping comes before the transfer curve and treats each channel alone, so a colour outside
    // sRGB can shift in hue as well as in brightness.
    return LinearToSRGB(Vector3f(Clamp01(v.x), Clamp01(v.y), Clamp01(v.z)));
}

// Drops the brightness and keeps the ratios: negatives become 0, then the largest channel is
// scaled to 1 before encoding. Linear (2, 1, -0.5) becomes (1, 0.5, 0) and is encoded as about (1,
// 0.735, 0).
Vector3f Colorimetry::XYZToNormalizedSRGB(const Vector3f& xyz)
{
    Vector3f v = XYZToLinearSRGB * xyz;
    v = Vector3f(std::max(v.x, 0.0f), std::max(v.y, 0.0f), std::max(v.z, 0.0f));
    const float largest = Largest(v);
    // Black stays black instead of being divided by 0.
    if (largest > 0.0f)
    {
        v = Vector3f(v.x / largest, v.y / largest, v.z / largest);
    }
    return LinearToSRGB(v);
}

float Colorimetry::SRGBToLinear(float c)
{
    // Inverse of LinearToSRGB; 0.5 gives about 0.214. Negative input takes the straight segment,
    // so pow never sees a negative base.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float Colorimetry::LinearToSRGB(float c)
{
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

Vector3f Colorimetry::SRGBToLinear(const Vector3f& srgb)
{
    return Vector3f(SRGBToLinear(srgb.x), SRGBToLinear(srgb.y), SRGBToLinear(srgb.z));
}

Vector3f Colorimetry::LinearToSRGB(const Vector3f& linear)
{
    return Vector3f(LinearToSRGB(linear.x), LinearToSRGB(linear.y), LinearToSRGB(linear.z));
}

Vector3f Colorimetry::SRGBToXYZ(const Vector3f& srgb)
{
    return LinearSRGBToXYZ * SRGBToLinear(srgb);
}

// The result is linear, without the sRGB curve. Channels are clamped to 0-1 before the scaling,
// unlike in XYZToNormalizedSRGB, so linear (2, 1, 0) ends as (1, 1, 0) and not (1, 0.5, 0).
Vector3f Colorimetry::ChromaticityToRGB(float x, float y)
{
    Vector3f xyz;
    if (!ChromaticityToXYZ(x, y, xyz))
    {
        return Vector3f();
    }
    Vector3f v = XYZToLinearSRGB * xyz;
    v = Vector3f(Clamp01(v.x), Clamp01(v.y), Clamp01(v.z));
    const float largest = Largest(v);
    if (largest != 0.0f)
    {
        v = Vector3f(v.x / largest, v.y / largest, v.z / largest);
    }
    return v;
}

Vector3f Colorimetry::ChromaticityToAcesAP0(float x, float y)
{
    Vector3f xyz;
    if (!ChromaticityToXYZ(x, y, xyz))
    {
        return Vector3f();
    }
    // Nothing is clamped here, so a component may be negative; the division only sets the largest
    // one to 1.
    Vector3f v = XYZToAP0 * xyz;
    const float largest = Largest(v);
    if (largest != 0.0f)
    {
        v = Vector3f(v.x / largest, v.y / largest, v.z / largest);
    }
    return v;
}

bool Colorimetry::PrimariesToXYZMatrix(const XyColor& red, const XyColor& green, const XyColor& blue,
                                       const Vector3f& white, Matrix3f& rgbToXyz, Matrix3f& xyzToRgb)
{
    // Both outputs are reset first and assigned again only after the last check, so a false result
    // leaves default matrices and never a half-built pair.
    rgbToXyz = Matrix3f();
    xyzToRgb = Matrix3f();
    Vector3f columns[3];
    if (!ChromaticityToXYZ(red.x, red.y, columns[0]) || !ChromaticityToXYZ(green.x, green.y, columns[1]) ||
        !ChromaticityToXYZ(blue.x, blue.y, columns[2]))
    {
        return false;
    }
    // The determinant of M is twice the signed area of the primaries' triangle over the product of their y. The
    // inversion below divides by any determinant that is not exactly 0, and rounding leaves coinciding or
    // collinear primaries with a tiny one, so such triangles are refused here.
    const double area =
        (double(green.x) - red.x) * (double(blue.y) - red.y) - (double(blue.x) - red.x) * (double(green.y) - red.y);
    // The sign of the area depends on the winding of the primaries, hence fabs; the negated test
    // also refuses not-a-number. The sRGB primaries give about 0.224, far above the limit.
    if (!(std::fabs(area) > 1e-9))
    {
        return false;
    }
    Matrix3f m = Matrix3f::FromRows(columns[0].x, columns[1].x, columns[2].x, columns[0].y, columns[1].y, columns[2].y,
                                    columns[0].z, columns[1].z, columns[2].z);
    // Invert works in place, so it gets a copy; m is still needed for the scaling below.
    Matrix3f inverse = m;
    if (!inverse.Invert())
    {
        return false;
    }
    // Solves m * s = white: s holds how much of each primary is needed for RGB (1, 1, 1) to give
    // the white.
    const Vector3f s = inverse * white;
    const float scale[3] = {s.x, s.y, s.z};
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            // Scales whole columns, one per primary. This relies on column-major indexing, where c
            // * 3 + r is row r of column c; the other order would scale X, Y and Z instead.
            m[c * 3 + r] *= scale[c];
        }
    }
    // Inverted again because the scaling changed m. A white that needs none of some primary leaves
    // a zero column, which has no inverse.
    Matrix3f back = m;
    if (!back.Invert())
    {
        return false;
    }
    for (int i = 0; i < 9; ++i)
    {
        if (!std::isfinite(m[i]) || !std::isfinite(back[i]))
        {
            return false;
        }
    }
    rgbToXyz = m;
    xyzToRgb = back;
    return true;
}

Vector3f Colorimetry::LabToXYZ(const Vector3f& lab)
{
    // L = 100 with a = b = 0 gives 1 in all three terms and so exactly the D65 white; L = 0 gives
    // 16 / 116 = 4 / 29, which the straight segment turns into 0.
    const float fy = (lab.x + 16.0f) / 116.0f;
    const float fx = fy + lab.y / 500.0f;
    const float fz = fy - lab.z / 200.0f;
    constexpr float delta = 6.0f / 29.0f;
    // The cube and the straight segment meet at delta, which fy reaches at L = 8: 24 / 116 = 6 /
    // 29.
    auto inverse = [](float t) { return t > delta ? t * t * t : 3.0f * delta * delta * (t - 4.0f / 29.0f); };
    return Vector3f(inverse(fx) * D65.x, inverse(fy) * D65.y, inverse(fz) * D65.z);
}

XyyColor Colorimetry::ColorTemperatureToChromaticity(float kelvin)
{
    // The fits below hold for this range only, so temperatures outside it get the colour of the
    // nearest end. Not-a-number is handled apart because clamp cannot order it.
    const double t = std::isnan(kelvin) ? 1667.0 : std::clamp(double(kelvin), 1667.0, 25000.0);
    const double t2 = t * t;
    const double t3 = t2 * t;
    double x;
    // x is a cubic in 1 / t and y a cubic in x, approximating the Planckian locus. 6500 K gives
    // about x = 0.3135, y = 0.3237. x changes formula at 4000 only, y also at 2222.
    if (t < 4000.0)
    {
        x = -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910;
    }
    else
    {
        x = -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    }
    const double x2 = x * x;
    const double x3 = x2 * x;
    double y;
    if (t < 2222.0)
    {
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    }
    else if (t < 4000.0)
    {
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    }
    else
    {
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    }
    return XyyColor{float(x), float(y), 1.0f};
}

// Robertson's method: finds the two neighbouring isotemperature lines with the colour between them
// and interpolates their reciprocal temperatures. kelvin is written only on success.
bool Colorimetry::XYZToColorTemperature(const Vector3f& xyz, float& kelvin)
{
    const double X = xyz.x;
    const double Y = xyz.y;
    const double Z = xyz.z;
    // Negated so that not-a-number also counts as no light.
    if (!(X >= 1e-20 || Y >= 1e-20 || Z >= 1e-20))
    {
        return false;
    }
    const double denominator = X + 15.0 * Y + 3.0 * Z;
    // Negative components can cancel to 0, and one not-a-number beside a lit component gets past
    // the first test; both stop here.
    if (!(denominator != 0.0) || !std::isfinite(denominator))
    {
        return false;
    }
    // CIE 1960 u and v, the coordinates in which the table's lines are given.
    const double u = 4.0 * X / denominator;
    const double v = 6.0 * Y / denominator;
    double previous = 0.0;
    for (int i = 0; i < 31; ++i)
    {
        const IsotemperatureLine& line = Lines[i];
        const double distance = (v - line.v) - line.t * (u - line.u);
        // A change of sign means the colour lies between this line and the one before. The first
        // line has no predecessor, so it only sets previous; a distance of exactly 0 counts as
        // positive.
        if (i > 0 && ((previous < 0.0 && distance >= 0.0) || (previous >= 0.0 && distance < 0.0)))
        {
            // Dividing by the length of the line's normal turns both offsets into true distances,
            // so that lines of different slope can be compared.
            const double before = previous / std::sqrt(1.0 + Lines[i - 1].t * Lines[i - 1].t);
            const double here = distance / std::sqrt(1.0 + line.t * line.t);
            const double p = before / (before - here);
            const double reciprocal = (1.0 - p) * Lines[i - 1].reciprocal + p * line.reciprocal;
            const double temperature = 1.0e6 / reciprocal;
            // A colour exactly on the line of infinite temperature.
            kelvin = temperature > FLT_MAX ? std::numeric_limits<float>::infinity() : float(temperature);
            return true;
        }
        previous = distance;
    }
    // No pair of lines encloses the colour, so it has no temperature within the table.
    return false;
}

} // namespace Core::Types
