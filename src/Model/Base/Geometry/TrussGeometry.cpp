// The truss generator: the content key, the straight and curved lengths, and the finished body model. The
// junction and angle pieces are in TrussJunctions.cpp.
#include "Model/Base/Geometry/TrussGeometry.h"

#include "Core/SuperFastHash.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/TrussJunctions.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace Model::Base
{

using Core::Types::Composite::Vector3f;

namespace
{

constexpr double Pi = std::numbers::pi;

// The types that Length builds. Keep this list in step with the cases of SectionOf: a type listed
// here without a case there would have no chords and yield assembly points without tubes.
bool IsLengthType(std::int32_t type)
{
    switch (type)
    {
    case 100:
    case 200:
    case 300:
    case 350:
    case 400:
    case 512:
    case 513:
        return true;
    default:
        return false;
    }
}

// A web bracing of one face: the pattern and the two chords.
struct Face
{
    // 1, 2 or 3 picks a pattern in BraceFractions; any other value, 0 included, gives the plain
    // zigzag.
    std::int32_t pattern;
    // Indices into the section's chord positions. The first brace of a face starts on chord b and
    // ends on chord a, and the direction then alternates.
    int a, b;
};

// The section of a straight or curved type: chord positions (y, z), the chords each segment has, the edges of
// the end frames and the braced faces.
struct Section
{
    // The number of chords that become tubes. The three-chord types also fill a fourth position,
    // (0, 0), which is drawn by no loop and serves CentrePoint as the centre line.
    int chords = 0;
    float y[4] = {};
    float z[4] = {};
    int edgeCount = 0;
    int edges[4][2] = {};
    int faceCount = 0;
    Face faces[4] = {};
};

// Positions are those of the tube axes, so half a tube is taken off half the section and the
// tube's outside is flush with the section. With a section of 0.34 and a tube of 0.05, w and h are
// 0.17 - 0.025 = 0.145.
Section SectionOf(const TrussGeometry::Parameters& p)
{
    const float w = p.sectionWidth / 2 - p.tubeDiameter / 2;
    const float h = p.sectionHeight / 2 - p.tubeDiameter / 2;
    const float t7 = 0.7f * p.tubeDiameter;
    Section s;
    // The three helpers write into arrays of four without a bounds check, so no list below may be
    // longer than four entries.
    const auto chords = [&s](std::initializer_list<std::pair<float, float>> yz) {
        int i = 0;
        for (const auto& [y, z] : yz)
        {
            s.y[i] = y;
            s.z[i] = z;
            ++i;
        }
    };
    const auto edges = [&s](std::initializer_list<std::pair<int, int>> list) {
        for (const auto& [a, b] : list)
        {
            s.edges[s.edgeCount][0] = a;
            s.edges[s.edgeCount][1] = b;
            ++s.edgeCount;
        }
    };
    const auto faces = [&s](std::initializer_list<Face> list) {
        for (const Face& face : list)
            s.faces[s.faceCount++] = face;
    };
    switch (p.type)
    {
    // The single chord keeps the zeroed position (0, 0), and without edges or faces it gets
    // neither end frames nor web bracing.
    case 100:
        s.chords = 1;
        break;
    case 200:
        s.chords = 2;
        chords({{0, -w}, {0, w}});
        edges({{0, 1}});
        faces({{0, 0, 1}});
        break;
    case 300:
    case 512:
    case 513:
        s.chords = 3;
        // Type 300 has one chord below and two above, 512 has the single chord on the -z side, and
        // 513 is 512 mirrored in z. In each case chords 1 and 2 are the pair that takes the top
        // bracing pattern.
        if (p.type == 300)
            chords({{-h, 0}, {h, -w}, {h, w}, {0, 0}});
        else if (p.type == 512)
            chords({{0, -w}, {-h, w}, {h, w}, {0, 0}});
        else
            chords({{0, w}, {-h, -w}, {h, -w}, {0, 0}});
        edges({{0, 1}, {1, 2}, {2, 0}});
        faces({{p.verticalBracings, 0, 1}, {p.topBracings, 1, 2}, {p.verticalBracings, 2, 0}});
        break;
    case 350:
        s.chords = 4;
        chords({{h, -t7}, {h, t7}, {-h, w}, {-h, -w}});
        // The close pair, chords 0 and 1, has no frame brace and no web between them, and the face
        // of chords 2 and 3 has only its web bracing. The patterns are fixed here, so the truss's
        // bracing parameters have no effect on this type.
        edges({{1, 2}, {3, 0}});
        faces({{0, 1, 2}, {0, 3, 0}, {1, 2, 3}});
        break;
    case 400:
        s.chords = 4;
        chords({{h, -w}, {h, w}, {-h, w}, {-h, -w}});
        edges({{0, 1}, {1, 2}, {2, 3}, {3, 0}});
        faces({{p.topBracings, 0, 1},
               {p.verticalBracings, 1, 2},
               {p.bottomBracings, 2, 3},
               {p.verticalBracings, 3, 0}});
        break;
    default:
        break;
    }
    return s;
}

// The fractions (f1, f2) of brace i of a pattern.
void BraceFractions(std::int32_t pattern, std::uint64_t i, float& f1, float& f2)
{
    // The fractions say how far into its bay a brace starts and ends. As AddBracing swaps the
    // chords on odd bays, {0, 1} followed by {1, 0} two bays later mirrors the diagonal, and {0.5,
    // 0.5} is a brace straight across. Pattern 3 puts a straight brace after each diagonal;
    // pattern 2 runs diagonal, straight, diagonal and then repeats, so two diagonals meet at every
    // third bay boundary.
    static constexpr float cycle6[6][2] = {{0, 1}, {0.5f, 0.5f}, {1, 0}, {1, 0}, {0.5f, 0.5f}, {0, 1}};
    static constexpr float cycle4[4][2] = {{0, 1}, {0.5f, 0.5f}, {1, 0}, {0.5f, 0.5f}};
    switch (pattern)
    {
    case 1:
        f1 = f2 = 0.5f;
        return;
    case 2:
        f1 = cycle6[i % 6][0];
        f2 = cycle6[i % 6][1];
        return;
    case 3:
        f1 = cycle4[i % 4][0];
        f2 = cycle4[i % 4][1];
        return;
    default:
        f1 = 0.0f;
        f2 = 1.0f;
        return;
    }
}

// The bays of a web bracing over [start, end]: their count and the gap between them. False when the count is
// not finite or beyond the tube limit.
bool CountBays(float start, float end, float bay, std::uint64_t& count, float& gap)
{
    count = 0;
    gap = 0.0f;
    const float span = end - start;
    // Written as negations so that a NaN also lands here. No room for a bay is a valid result,
    // with a count of 0.
    if (!(bay > 0.0f) || !(span >= bay))
        return true;
    const float quotient = span / bay;
    // This must come before the cast: converting a float that is NaN, infinite or too large to an
    // integer is undefined.
    if (!(quotient <= float(TrussGeometry::MaxTubes)))
        return false;
    // The fraction is dropped and the length left over is spread between the bays. With the
    // default sizes the span is 1.93 - 0.07 = 1.86 and a bay 0.268, so 6.93 becomes 6 bays with
    // gaps of 0.05. A single bay gets no gap and sits at the start of the span.
    count = static_cast<std::uint64_t>(quotient);
    if (count > 1)
        gap = (span - float(count) * bay) / float(count - 1);
    return true;
}

// A straight or curved length: the segmentation and the chord points.
class Length
{
public:
    // Leaves valid false when the segment count is refused, in which case n, s and beta hold no
    // usable segmentation; CountTubes of TrussGeometry tests this before using the object.
    explicit Length(const TrussGeometry::Parameters& p)
        : p(p), section(SectionOf(p)),
          dc(p.circleDiameter -
             TrussGeometry::GetCircleDiameterCorrection(p.type, p.circleAngle, p.tubeDiameter, p.sectionWidth))
    {
        // The folding section has no curved form; every other type is curved when it has a circle.
        curved = p.circleAngle > 0.0f && dc > 0.0f && p.type != 350;
        if (curved)
        {
            // An arc of 90 degrees gives 90 / 5 + 1 = 19 segments. The angle is above 0 here, so
            // there is at least one.
            const float segments = p.circleAngle / 5.0f + 1.0f;
            if (!(segments <= float(TrussGeometry::MaxTubes)))
                return;
            n = static_cast<std::uint32_t>(segments);
            // The arc length of the centre line. Distances along the truss run from 0 to s in both
            // forms, so the code after this need not tell them apart.
            s = dc * std::numbers::pi_v<float> * p.circleAngle / 360.0f;
            // Half the angle between two neighbouring segments. Cutting both tubes by it makes
            // them meet in one plane: 19 segments over 90 degrees turn by 4.74 degrees each, so
            // each end is cut by 2.37.
            beta = (p.circleAngle / float(n)) * 0.5f;
        }
        else
        {
            n = 1;
            s = p.sectionLength;
            beta = 0.0f;
        }
        valid = true;
    }

    // Whether the segmentation could be made (a finite count within the limit).
    bool valid = false;

    // The point of chord c at distance x along the centre line, with the arc in count segments.
    Vector3f ChordPoint(int c, float x, std::uint32_t count) const
    {
        // A straight truss is centred on x = 0. A curved one is a polygon of count segments, and
        // the point is interpolated along the side that x falls on.
        const float y = section.y[c];
        const float z = section.z[c];
        if (!curved)
            return Vector3f(x - s / 2, y, z);
        // The 0.001 added below keeps an x that rounding left just under a vertex from being
        // assigned to the segment before it.
        const float step = s / float(count);
        // The segment index, kept within the arc's vertices (a point off the arc lies on the line of the end
        // segment), so that no unbounded value is converted.
        double k = std::floor(double(x) / double(step) + 0.001);
        // Negated so that a NaN becomes 0 as well as a negative index.
        if (!(k >= 0.0))
            k = 0.0;
        if (k > double(count))
            k = double(count);
        const auto index = static_cast<std::uint32_t>(k);
        // For an x outside the arc this leaves the range 0 to 1, which extends the end segment in
        // a straight line. At x = s the index is count and t is about 0, so the last vertex is
        // returned.
        const float t = (x - float(index) * step) / step;
        const Vector3f v0 = Vertex(index, count, y, z);
        const Vector3f v1 = Vertex(index + 1, count, y, z);
        return Vector3f((1 - t) * v0.x + t * v1.x, (1 - t) * v0.y + t * v1.y, (1 - t) * v0.z + t * v1.z);
    }

    Vector3f ChordPoint(int c, float x) const { return ChordPoint(c, x, n); }

    // The centre line at distance x, on a fine polygon.
    Vector3f CentrePoint(float x) const
    {
        constexpr std::uint32_t fine = 3600;
        switch (p.type)
        {
        case 100:
            return ChordPoint(0, x, fine);
        case 200:
            return Mean({ChordPoint(0, x, fine), ChordPoint(1, x, fine)});
        case 350:
        case 400:
            return Mean({ChordPoint(0, x, fine), ChordPoint(1, x, fine), ChordPoint(2, x, fine),
                         ChordPoint(3, x, fine)});
        default:
            return ChordPoint(3, x, fine);
        }
    }

    // Must count exactly what Generate hands over as tubes, because the tube limit is tested on
    // this number. A straight type 400 of the default sizes needs 4 chords, 2 x 4 end braces and 4
    // faces x 6 bays, 36 in all.
    std::uint64_t CountTubes() const
    {
        std::uint64_t tubes = std::uint64_t(n) * std::uint64_t(section.chords);
        if (HasEndBraces())
            tubes += 2 * std::uint64_t(section.edgeCount);
        for (int f = 0; f < section.faceCount; ++f)
        {
            std::uint64_t bays = 0;
            float gap = 0.0f;
            // One more than the limit stands for "too many", so the caller needs no separate error
            // path.
            if (!CountBays(BracingStart(), BracingEnd(), BayLength(), bays, gap))
                return std::uint64_t(TrussGeometry::MaxTubes) + 1;
            tubes += bays;
        }
        return tubes;
    }

    void Generate(TrussGeometry::Sink& sink) const
    {
        // The assembly points at both ends, pointing out of the truss.
        const float tiny = s / 3600.0f;
        const Vector3f c0 = CentrePoint(0.0f);
        const Vector3f c1 = CentrePoint(s);
        // The direction is the step from a point just inside the truss to its end. It has that
        // small step's length, not length 1.
        sink.AddAssemblyPoint(c0, c0 - CentrePoint(tiny));
        sink.AddAssemblyPoint(c1, c1 - CentrePoint(s - tiny));

        const float step = s / float(n);
        const std::uint32_t middle = n / 2;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            for (int c = 0; c < section.chords; ++c)
            {
                TrussGeometry::Tube tube;
                tube.start = ChordPoint(c, float(i) * step);
                tube.end = ChordPoint(c, float(i + 1) * step);
                tube.diameter = p.tubeDiameter;
                // The outer ends are cut as well, which turns them from square to their segment
                // into the radial plane of the arc. On a straight truss beta is 0 and the cuts
                // vanish.
                tube.startCut = -beta;
                tube.endCut = beta;
                // Joints between segments are open and their rims hidden, so that a curved chord
                // looks like one tube; only its two outer ends are capped.
                tube.noStartCap = i > 0;
                tube.hideStartRim = i > 0;
                tube.noEndCap = i != n - 1;
                tube.hideEndRim = i < n - 1;
                if (p.type == 100 && n > 1 && i == middle && c == 0)
                    sink.SetAnchor(tube.start);
                sink.AddAssemblyLine(tube.start, tube.end);
                sink.AddTube(tube);
            }
        }
        // A lone segment takes the origin, the middle of a straight truss. Otherwise the anchor is
        // the mean of the chords at the start of the middle segment. Type 100 is handled in the
        // loop above and gets an anchor only with more than one segment.
        if (p.type != 100)
            sink.SetAnchor(n == 1 ? Vector3f(0, 0, 0) : Anchor(float(middle) * step));

        if (HasEndBraces())
        {
            // The end frames sit inside the truss by one tube diameter and half a brace.
            const float e = p.tubeDiameter + p.braceDiameter / 2;
            for (const bool far : {false, true})
            {
                const float at = far ? s - e : e;
                const float end = far ? s : 0.0f;
                for (int k = 0; k < section.edgeCount; ++k)
                {
                    const int a = section.edges[k][0], b = section.edges[k][1];
                    TrussGeometry::Tube brace;
                    brace.start = ChordPoint(a, at);
                    // The offset between the two chords is taken at the very end, not at the
                    // inset, so that on a curved truss the frame stays parallel to the end face.
                    brace.end = brace.start + (ChordPoint(b, end) - ChordPoint(a, end));
                    brace.diameter = p.braceDiameter;
                    brace.noStartCap = brace.noEndCap = true;
                    brace.hideStartRim = true;
                    brace.startCut = -beta;
                    brace.endCut = beta;
                    sink.AddTube(brace);
                }
            }
        }

        for (int f = 0; f < section.faceCount; ++f)
            AddBracing(sink, section.faces[f]);
    }

private:
    static Vector3f Mean(std::initializer_list<Vector3f> points)
    {
        Vector3f sum(0, 0, 0);
        for (const Vector3f& point : points)
            sum = sum + point;
        const float scale = 1.0f / float(points.size());
        return Vector3f(sum.x * scale, sum.y * scale, sum.z * scale);
    }

    // The arc lies in the x-z plane around the origin, and a chord's z is added to the radius. For
    // type 400 with a circle of 6.0, a section of 0.34 and a tube of 0.05, dc is 5.66 and the
    // outer chord's radius 2.83 + 0.145 = 2.975; half a tube more makes 3.0, half the given
    // diameter.
    Vector3f Vertex(std::uint32_t j, std::uint32_t count, float y, float z) const
    {
        const double theta = double(j) * double(p.circleAngle) / double(count) * Pi / 180.0;
        const double radius = double(dc) / 2 + double(z);
        return Vector3f(float(radius * std::cos(theta)), y, float(radius * std::sin(theta)));
    }

    // Uses the segments that are drawn, not the fine polygon of CentrePoint, and for three-chord
    // types the mean of the real chords instead of the extra centre position.
    Vector3f Anchor(float x) const
    {
        switch (p.type)
        {
        case 200:
            return Mean({ChordPoint(0, x), ChordPoint(1, x)});
        case 350:
        case 400:
            return Mean({ChordPoint(0, x), ChordPoint(1, x), ChordPoint(2, x), ChordPoint(3, x)});
        default:
            return Mean({ChordPoint(0, x), ChordPoint(1, x), ChordPoint(2, x)});
        }
    }

    bool HasEndBraces() const { return section.edgeCount > 0 && double(s) > 0.1; }
    float BracingStart() const { return p.braceDiameter + p.tubeDiameter; }
    // On a short truss this can lie before BracingStart; the span is then negative and CountBays
    // yields no bays.
    float BracingEnd() const { return s - (p.braceDiameter + p.tubeDiameter); }
    // Whatever face is braced, a bay is as long as the section is wide.
    float BayLength() const
    {
        // The clear width between two tubes plus the brace diameter times the square root of 2:
        // 0.34 - 0.1 + 0.028 = 0.268 with the default sizes. A section too narrow for its tubes
        // can make it negative, which again means no bays.
        return p.sectionWidth - 2 * p.tubeDiameter + std::numbers::sqrt2_v<float> * p.braceDiameter;
    }

    void AddBracing(TrussGeometry::Sink& sink, const Face& face) const
    {
        const float start = BracingStart();
        const float bay = BayLength();
        std::uint64_t count = 0;
        float gap = 0.0f;
        // The same call with the same values as in CountTubes, which keeps the two in agreement.
        if (!CountBays(start, BracingEnd(), bay, count, gap))
            return;
        for (std::uint64_t i = 0; i < count; ++i)
        {
            float f1 = 0.0f, f2 = 0.0f;
            BraceFractions(face.pattern, i, f1, f2);
            // Starting on the other chord in every second bay joins the diagonals into a zigzag:
            // one ends on the chord where the next begins.
            const int first = i % 2 == 0 ? face.b : face.a;
            const int second = i % 2 == 0 ? face.a : face.b;
            const float base = float(i) * gap + start;
            TrussGeometry::Tube brace;
            brace.start = ChordPoint(first, (float(i) + f1) * bay + base);
            brace.end = ChordPoint(second, (float(i) + f2) * bay + base);
            brace.diameter = p.braceDiameter;
            brace.noStartCap = brace.noEndCap = true;
            // The ends lie on the chord axes, so caps and rims would be buried inside the chord
            // tubes.
            brace.hideStartRim = brace.hideEndRim = true;
            sink.AddTube(brace);
        }
    }

    const TrussGeometry::Parameters& p;
    const Section section;
    const float dc;
    bool curved = false;
    std::uint32_t n = 1;
    float s = 0.0f;
    float beta = 0.0f;
};

class BuilderSink : public TrussGeometry::Sink
{
public:
    explicit BuilderSink(BodyModelBuilder& builder) : builder(builder) {}

    void AddTube(const TrussGeometry::Tube& t) override
    {
        builder.AddPipe(t.start, t.end, t.diameter, t.diameter, 0.0f, 0.0f, t.noStartCap, t.noEndCap,
                        t.hideStartRim, t.hideEndRim, TrussGeometry::TubeSides, t.startCut, t.endCut, t.roll, true);
    }
    void AddAssemblyLine(const Vector3f& start, const Vector3f& end) override { builder.AddAssemblyLine(start, end); }
    void AddAssemblyPoint(const Vector3f& position, const Vector3f& direction) override
    {
        builder.AddAssemblyPoint(position, direction);
    }
    void SetAnchor(const Vector3f& anchor) override { builder.SetAnchor(anchor); }

private:
    BodyModelBuilder& builder;
};

// Counts what BuilderSink will add, so that the model's storage is grown once.
class CountingSink : public TrussGeometry::Sink
{
public:
    void AddTube(const TrussGeometry::Tube& t) override
    {
        // Sides, caps and the final flag must match the AddPipe call in BuilderSink, or the
        // storage reserved will not fit what is added.
        triangles +=
            BodyModelBuilder::CountPipeTriangles(TrussGeometry::TubeSides, 0.0f, t.noStartCap, t.noEndCap, true);
    }
    void AddAssemblyLine(const Vector3f&, const Vector3f&) override {}
    void AddAssemblyPoint(const Vector3f&, const Vector3f&) override {}
    void SetAnchor(const Vector3f&) override {}

    std::uint64_t triangles = 0;
};

} // namespace

std::uint32_t TrussGeometry::ComputeHash(const Parameters& p)
{
    std::uint32_t h = 0x5E81C8ED;
    for (const std::int32_t word : {p.type, p.endings, p.verticalBracings, p.topBracings, p.bottomBracings})
        Core::SuperFastHashWord(h, static_cast<std::uint32_t>(word));
    Core::SuperFastHashWord(h, p.color.ToArgb());
    // Bit patterns are hashed, not values, so 0.0 and -0.0 lead to different input. Reordering or
    // adding a field changes the keys of existing parameters.
    for (const float value : {p.tubeDiameter, p.braceDiameter, p.sectionWidth, p.sectionHeight, p.sectionLength,
                              p.circleAngle, p.circleDiameter})
        Core::SuperFastHashWord(h, std::bit_cast<std::uint32_t>(value));
    for (const float value : p.corners)
        Core::SuperFastHashWord(h, std::bit_cast<std::uint32_t>(value));
    return h;
}

float TrussGeometry::GetCircleDiameterCorrection(std::int32_t type, float circleAngle, float tubeDiameter,
                                                 float sectionWidth)
{
    if (circleAngle == 0.0f)
        return 0.0f;
    switch (type)
    {
    case 100:
        return tubeDiameter;
    case 200:
    case 300:
    case 400:
    case 512:
    case 513:
        return sectionWidth;
    default:
        return 0.0f;
    }
}

bool TrussGeometry::IsJunctionPiece(std::int32_t type)
{
    return TrussJunctions::FindJunctionPiece(type) != nullptr;
}

// The type decides which of three generators is asked, in the same order as in Generate. An angle
// piece whose angle cannot be built counts 0, so Generate returns true for it and hands over
// nothing.
std::uint64_t TrussGeometry::CountTubes(const Parameters& p)
{
    if (IsLengthType(p.type))
    {
        const Length length(p);
        return length.valid ? length.CountTubes() : std::uint64_t(MaxTubes) + 1;
    }
    if (const TrussJunctions::JunctionPiece* piece = TrussJunctions::FindJunctionPiece(p.type))
        return TrussJunctions::CountJunctionTubes(*piece);
    if (TrussJunctions::IsAnglePiece(p.type))
        return TrussJunctions::CountAngleTubes(p);
    return 0;
}

bool TrussGeometry::Generate(const Parameters& p, Sink& sink)
{
    // Tested before the first piece is handed over, so a sink receives either the whole truss or
    // nothing.
    if (CountTubes(p) > MaxTubes)
        return false;
    if (IsLengthType(p.type))
        Length(p).Generate(sink);
    else if (const TrussJunctions::JunctionPiece* piece = TrussJunctions::FindJunctionPiece(p.type))
        TrussJunctions::AddJunctionPiece(p, *piece, sink);
    else if (TrussJunctions::IsAnglePiece(p.type))
        TrussJunctions::AddAnglePiece(p, sink);
    return true;
}

Core::Types::Ref<BodyModel> TrussGeometry::Build(const Parameters& p, ImageStore* images)
{
    // Generate runs twice: first into a counter, then into the builder once its storage is
    // reserved. The second result needs no test, since the same parameters have just passed.
    BodyModelBuilder builder(images);
    CountingSink counting;
    if (!Generate(p, counting))
        return builder.Build();
    builder.ReserveTriangles(counting.triangles);
    BuilderSink sink(builder);
    Generate(p, sink);
    return builder.Build();
}

} // namespace Model::Base
