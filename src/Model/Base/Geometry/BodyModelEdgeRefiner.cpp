// The edge refinement of body models: which triangle sides are drawn as outlines.
#include "Model/Base/Geometry/BodyModelBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

namespace Model::Base
{

using Core::Types::Ref;
using Core::Types::Collections::ValBuffer;
using Core::Types::Composite::Vector3f;

namespace
{

// The sorted edge array while edges are still being added: one logical array whose elements lie in runs of at
// most 2 x RunLength, so that inserting an edge in place moves the later edges of its run only, not of the whole
// array. Positions, searches and the resulting order are those of a single array.
template <typename T> class RunArray
{
public:
    static constexpr std::uint32_t RunLength = 256;

    std::uint32_t Count() const { return count; }

    T& operator[](std::uint32_t index)
    {
        const std::uint32_t run = RunOf(index);
        return runs[run][index - starts[run]];
    }

    bool InsertAt(std::uint32_t index, const T& value)
    {
        if (runs.IsEmpty())
        {
            if (!runs.Add(ValBuffer<T>()) || !starts.Add(0))
                return false;
        }
        const std::uint32_t run = index >= count ? runs.Count() - 1 : RunOf(index);
        if (!runs[run].InsertAt(index - starts[run], value))
            return false;
        for (std::uint32_t r = run + 1; r < runs.Count(); ++r)
            ++starts[r];
        ++count;
        if (runs[run].Count() > 2 * RunLength)
            Split(run);
        return true;
    }

    // The elements in order as one array.
    bool MoveTo(ValBuffer<T>& out)
    {
        out.RemoveAll();
        if (!out.Reserve(count))
            return false;
        for (const ValBuffer<T>& run : runs)
            out.Append(run);
        runs.Clear();
        starts.Clear();
        count = 0;
        return true;
    }

private:
    // The last run that starts at or before index.
    std::uint32_t RunOf(std::uint32_t index) const
    {
        std::uint32_t lo = 0;
        std::uint32_t hi = starts.Count() - 1;
        while (lo < hi)
        {
            const std::uint32_t m = (lo + hi + 1) / 2;
            if (starts[m] <= index)
                lo = m;
            else
                hi = m - 1;
        }
        return lo;
    }

    // Moves the upper half of a long run into a new run after it; a run that cannot be split stays long.
    void Split(std::uint32_t run)
    {
        ValBuffer<T> upper;
        const std::uint32_t keep = runs[run].Count() / 2;
        if (upper.Append(runs[run].Data() + keep, runs[run].Count() - keep) == 0)
            return;
        if (!runs.InsertAt(run + 1, ValBuffer<T>()) || !starts.InsertAt(run + 1, starts[run] + keep))
        {
            if (runs.Count() > starts.Count())
                runs.RemoveAt(run + 1);
            return;
        }
        runs[run + 1] = std::move(upper);
        runs[run].SetCount(keep);
    }

    ValBuffer<ValBuffer<T>> runs;
    ValBuffer<std::uint32_t> starts;
    std::uint32_t count = 0;
};

} // namespace

// Working records of one refinement. Edges lie in one array sorted by their endpoints; handles number them in
// order of creation, and the handle map tells where each handle's edge ended up once all are made. The polygons
// that share an edge are chained through indices into one reference array.
class BodyModelBuilder::EdgeRefiner
{
public:
    struct Edge
    {
        std::int32_t Handle = -1;
        // Indices into the model's positions: the smaller endpoint first.
        std::uint32_t Smaller = 0;
        std::uint32_t Larger = 0;
        // The chain of the polygons that share the edge, from its first reference to its last (which makes adding
        // one a single step however many polygons meet there).
        std::int32_t FirstReference = -1;
        std::int32_t LastReference = -1;
        std::uint8_t Hard = 0;
    };

    struct EdgePolygonReference
    {
        std::int32_t Polygon = -1;
        std::int32_t Next = -1;
    };

    using EdgeHandle = std::int32_t;

    struct Polygon
    {
        std::int32_t Edges[3] = {-1, -1, -1};
        Vector3f Normal;
    };

    EdgeRefiner(BodyModel& model, float creaseDegrees, bool refineOnly)
        : model(model), positions(model.Positions), refineOnly(refineOnly),
          crease(creaseDegrees * std::numbers::pi_v<float> / 180.0f)
    {
    }

    bool Run()
    {
        const Outcome separated = RunSeparated();
        if (separated != Outcome::Unsuited)
            return separated == Outcome::Done;
        const std::uint32_t triangles = positions.Count() / 3;
        if (!polygons.Reserve(triangles))
            return false;
        for (std::uint32_t t = 0; t < triangles; ++t)
        {
            if (!AddPolygon(t))
                return false;
        }
        if (!growing.MoveTo(edges))
            return false;
        Classify();
        Assign();
        return true;
    }

private:
    static constexpr float Tolerance = 0.001f;
    static constexpr float Straight = 0.005f;
    // The most sides with an end near another corner that take the tolerant search: far more than any mesh
    // drawn or built with care has, few enough that their searches stay within a small fraction of a second.
    static constexpr std::uint32_t MostNearSides = 1u << 16;

    enum class Outcome
    {
        Done,
        Unsuited,
        OutOfMemory,
    };

    // Whether an edge shared by count polygons (counted up to 3) with the first two face normals is drawn.
    bool IsHard(std::uint32_t count, const Vector3f& n1, Vector3f n2) const
    {
        if (count != 2)
            return true;
        const float pi = std::numbers::pi_v<float>;
        const float angle = Vector3f::AngleTo(n1, n2);
        if (std::fabs(angle) > crease && std::fabs(pi - angle) > crease)
            return true;
        if (std::fabs(angle) > Straight && std::fabs(pi - angle) > Straight)
        {
            // A curved surface: the edge shows where the face normal moves into another octant.
            if (angle >= pi / 2)
                n2 = -n2;
            return Octant(n1) != Octant(n2);
        }
        return false;
    }

    static Vector3f FaceNormal(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2)
    {
        const Vector3f normal = (p1 - p0).Cross(p2 - p0);
        const float length = normal.Length();
        return length != 0.0f ? normal / length : normal;
    }

    // A power of two at least twice count, for an open-addressed table.
    static std::uint32_t SlotsFor(std::uint32_t count)
    {
        return std::bit_ceil(std::max<std::uint32_t>(16, 2 * count));
    }

    static std::uint64_t Mix(std::uint64_t h)
    {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    }

    // The bits of a coordinate with -0 and 0 alike, as the exact comparison has them.
    static std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v == 0.0f ? 0.0f : v); }

    // Cells of the proximity grid: wider than the tolerance, so that the points closer to a point than the
    // tolerance lie in the cells its widened box overlaps. A cell is named by floor(v / Cell) in double for each
    // axis, which is defined for every finite coordinate and grows with it, so that the grid holds meshes of any
    // size and place.
    static constexpr double Cell = 32.0 * Tolerance;

    // floor(q) by truncation (a double this large is whole already), and 0 for -0.
    static double Floor(double q)
    {
        if (!(std::fabs(q) < 4.0e18))
            return q;
        const double whole = double(std::int64_t(q));
        const double below = whole > q ? whole - 1.0 : whole;
        return below == 0.0 ? 0.0 : below;
    }

    static double CellOf(double v) { return Floor(v / Cell); }

    struct CellKey
    {
        double x, y, z;
        bool operator==(const CellKey&) const = default;
    };

    static std::uint64_t HashOf(const CellKey& key)
    {
        return Mix(std::bit_cast<std::uint64_t>(key.x) * 0x9e3779b97f4a7c15ULL ^
                   std::bit_cast<std::uint64_t>(key.y) * 0xc2b2ae3d27d4eb4fULL ^ std::bit_cast<std::uint64_t>(key.z));
    }

    // The three names of a cell within PackedReach in one word, 21 bits each.
    static constexpr float PackedReach = 30000.0f;

    static std::uint64_t PackedCell(double x, double y, double z)
    {
        constexpr std::int64_t Bias = std::int64_t(1) << 20;
        return std::uint64_t(std::int64_t(x) + Bias) << 42 | std::uint64_t(std::int64_t(y) + Bias) << 21 |
               std::uint64_t(std::int64_t(z) + Bias);
    }

    // The cells of one axis that the box from first to last meets (the names CellOf gives its ends): as the box
    // is far narrower than a cell, its two ends at most.
    static std::uint32_t CellsBetween(double first, double last, double (&cells)[2])
    {
        cells[0] = first;
        cells[1] = last;
        return last > first ? 2 : 1;
    }

    // The refinement of a mesh whose distinct corner positions all lie farther apart than the tolerance (on
    // some axis), which is the usual case. There the tolerant search of the general way below can only ever meet
    // the edge with exactly the same endpoints, so edges are found by their exact endpoints in hash tables, with
    // the same result. A mesh with near corners goes on to RunCrowded, or past MostNearSides is matched by exact
    // endpoints all the same. Unsuited for coordinates that are not finite.
    Outcome RunSeparated()
    {
        const std::uint32_t corners = positions.Count();
        const std::uint32_t triangles = corners / 3;
        const Vector3f* p = positions.Data();
        float reach = 0.0f;
        for (std::uint32_t c = 0; c < corners; ++c)
        {
            if (!(std::isfinite(p[c].x) && std::isfinite(p[c].y) && std::isfinite(p[c].z)))
                return Outcome::Unsuited;
            reach = std::max({reach, std::fabs(p[c].x), std::fabs(p[c].y), std::fabs(p[c].z)});
        }

        // Distinct positions, and the one of each corner.
        const std::uint32_t vertexSlots = SlotsFor(corners);
        std::unique_ptr<std::int32_t[]> vertexTable(new (std::nothrow) std::int32_t[vertexSlots]);
        std::unique_ptr<std::uint32_t[]> vertexOf(new (std::nothrow) std::uint32_t[corners + 1]);
        std::unique_ptr<Vector3f[]> distinct(new (std::nothrow) Vector3f[corners + 1]);
        if (!vertexTable || !vertexOf || !distinct)
            return Outcome::OutOfMemory;
        std::fill_n(vertexTable.get(), vertexSlots, -1);
        std::uint32_t vertexCount = 0;
        for (std::uint32_t c = 0; c < corners; ++c)
        {
            const Vector3f& v = p[c];
            std::uint32_t slot = std::uint32_t(
                                     Mix(std::uint64_t(Bits(v.x)) * 0x9e3779b97f4a7c15ULL ^ std::uint64_t(Bits(v.y)) << 32 ^
                                         std::uint64_t(Bits(v.z)) * 0xc2b2ae3d27d4eb4fULL)) &
                                 (vertexSlots - 1);
            while (vertexTable[slot] != -1 && !(distinct[std::uint32_t(vertexTable[slot])] == v))
                slot = (slot + 1) & (vertexSlots - 1);
            if (vertexTable[slot] == -1)
            {
                vertexTable[slot] = std::int32_t(vertexCount);
                distinct[vertexCount++] = v;
            }
            vertexOf[c] = std::uint32_t(vertexTable[slot]);
        }
        vertexTable.reset();

        // Whether two distinct positions lie within the tolerance: each lies in a cell of the grid, chained from
        // the cell's slot, and meets the others of the cells its widened box overlaps.
        const auto anyNear = [&](auto keyOf, auto hashOf) -> Outcome {
            using Key = decltype(keyOf(0.0, 0.0, 0.0));
            const std::uint32_t cellSlots = SlotsFor(vertexCount);
            std::unique_ptr<Key[]> cellKeys(new (std::nothrow) Key[cellSlots]);
            std::unique_ptr<std::int32_t[]> cellFirst(new (std::nothrow) std::int32_t[cellSlots]);
            std::unique_ptr<std::int32_t[]> next(new (std::nothrow) std::int32_t[vertexCount + 1]);
            if (!cellKeys || !cellFirst || !next)
                return Outcome::OutOfMemory;
            std::fill_n(cellFirst.get(), cellSlots, -1);
            auto slotOf = [&](const Key& key) {
                std::uint32_t slot = std::uint32_t(hashOf(key)) & (cellSlots - 1);
                while (cellFirst[slot] != -1 && !(cellKeys[slot] == key))
                    slot = (slot + 1) & (cellSlots - 1);
                return slot;
            };
            for (std::uint32_t v = 0; v < vertexCount; ++v)
            {
                const Key key = keyOf(CellOf(distinct[v].x), CellOf(distinct[v].y), CellOf(distinct[v].z));
                const std::uint32_t slot = slotOf(key);
                cellKeys[slot] = key;
                next[v] = cellFirst[slot];
                cellFirst[slot] = std::int32_t(v);
            }
            const double widen = 2.0 * Tolerance;
            for (std::uint32_t v = 0; v < vertexCount; ++v)
            {
                const Vector3f& a = distinct[v];
                double xs[2], ys[2], zs[2];
                const std::uint32_t nx = CellsBetween(CellOf(double(a.x) - widen), CellOf(double(a.x) + widen), xs);
                const std::uint32_t ny = CellsBetween(CellOf(double(a.y) - widen), CellOf(double(a.y) + widen), ys);
                const std::uint32_t nz = CellsBetween(CellOf(double(a.z) - widen), CellOf(double(a.z) + widen), zs);
                for (std::uint32_t i = 0; i < nx; ++i)
                    for (std::uint32_t j = 0; j < ny; ++j)
                        for (std::uint32_t k = 0; k < nz; ++k)
                        {
                            const std::uint32_t slot = slotOf(keyOf(xs[i], ys[j], zs[k]));
                            for (std::int32_t w = cellFirst[slot]; w != -1; w = next[std::uint32_t(w)])
                            {
                                if (std::uint32_t(w) != v && Vector3f::Compare(a, distinct[w], Tolerance) == 0)
                                    return Outcome::Unsuited;
                            }
                        }
            }
            return Outcome::Done;
        };
        // Cells are named by one word where every coordinate is within PackedReach, by their three names else.
        const Outcome separated =
            reach < PackedReach
                ? anyNear([](double x, double y, double z) { return PackedCell(x, y, z); },
                          [](std::uint64_t key) { return Mix(key); })
                : anyNear([](double x, double y, double z) { return CellKey{x, y, z}; },
                          [](const CellKey& key) { return HashOf(key); });
        if (separated == Outcome::OutOfMemory)
            return Outcome::OutOfMemory;
        if (separated == Outcome::Unsuited)
        {
            const std::unique_ptr<bool[]> near = NearFlags(distinct.get(), vertexCount);
            if (!near)
                return Outcome::OutOfMemory;
            // The tolerant search takes a few steps for each side at near corners; where there are more of them
            // than MostNearSides (a mesh of a hostile size, folded onto itself), the edges are matched by their
            // exact endpoints, as where no corners are near, so that the refinement stays within a bounded time.
            std::uint32_t nearSides = 0;
            for (std::uint32_t t = 0; t < triangles; ++t)
            {
                const std::uint32_t base = 3 * t;
                if (p[base] == p[base + 1] || p[base + 1] == p[base + 2] || p[base + 2] == p[base])
                    continue;
                for (std::uint32_t s = 0; s < 3; ++s)
                    nearSides += near[vertexOf[base + s]] || near[vertexOf[base + (s + 1) % 3]] ? 1 : 0;
            }
            if (nearSides <= MostNearSides)
                return RunCrowded(vertexOf.get(), distinct.get(), vertexCount, near.get());
        }

        // The edges by their exact endpoints, with the first two polygons that have them.
        struct SharedEdge
        {
            std::uint64_t Key;
            std::uint32_t First;
            std::uint32_t Second;
            std::uint32_t Count;
            bool Hard;
        };
        const std::uint32_t edgeSlots = SlotsFor(corners);
        std::unique_ptr<std::int32_t[]> edgeTable(new (std::nothrow) std::int32_t[edgeSlots]);
        std::unique_ptr<SharedEdge[]> shared(new (std::nothrow) SharedEdge[corners + 1]);
        std::unique_ptr<std::int32_t[]> sides(new (std::nothrow) std::int32_t[corners + 1]);
        std::unique_ptr<Vector3f[]> normals(new (std::nothrow) Vector3f[triangles + 1]);
        if (!edgeTable || !shared || !sides || !normals)
            return Outcome::OutOfMemory;
        std::fill_n(edgeTable.get(), edgeSlots, -1);
        std::uint32_t edgeCount = 0;
        for (std::uint32_t t = 0; t < triangles; ++t)
        {
            const std::uint32_t base = 3 * t;
            if (p[base] == p[base + 1] || p[base + 1] == p[base + 2] || p[base + 2] == p[base])
            {
                sides[base] = sides[base + 1] = sides[base + 2] = -1;
                continue;
            }
            for (std::uint32_t s = 0; s < 3; ++s)
            {
                std::uint32_t smaller = vertexOf[base + s];
                std::uint32_t larger = vertexOf[base + (s + 1) % 3];
                if (CompareExact(distinct[larger], distinct[smaller]) < 0)
                    std::swap(smaller, larger);
                const std::uint64_t key = std::uint64_t(smaller) << 32 | larger;
                std::uint32_t slot = std::uint32_t(Mix(key)) & (edgeSlots - 1);
                while (edgeTable[slot] != -1 && shared[std::uint32_t(edgeTable[slot])].Key != key)
                    slot = (slot + 1) & (edgeSlots - 1);
                if (edgeTable[slot] == -1)
                {
                    edgeTable[slot] = std::int32_t(edgeCount);
                    shared[edgeCount++] = SharedEdge{key, t, 0, 0, false};
                }
                SharedEdge& edge = shared[std::uint32_t(edgeTable[slot])];
                if (edge.Count == 1)
                    edge.Second = t;
                if (edge.Count < 3)
                    ++edge.Count;
                sides[base + s] = edgeTable[slot];
            }
            normals[t] = FaceNormal(p[base], p[base + 1], p[base + 2]);
        }
        edgeTable.reset();

        for (std::uint32_t e = 0; e < edgeCount; ++e)
        {
            SharedEdge& edge = shared[e];
            edge.Hard = edge.Count != 2 || IsHard(edge.Count, normals[edge.First], normals[edge.Second]);
        }
        ValBuffer<bool>& flags = model.EdgeFlags;
        for (std::uint32_t corner = 0; corner < corners; ++corner)
        {
            if (sides[corner] == -1)
            {
                flags[corner] = false;
                continue;
            }
            SharedEdge& edge = shared[std::uint32_t(sides[corner])];
            // The first side that meets a hard edge carries it; with refineOnly it keeps the flag it had.
            if (!refineOnly || !edge.Hard)
                flags[corner] = edge.Hard;
            edge.Hard = false;
        }
        return Outcome::Done;
    }

    // Cells of the fine grid that tells which corners have a distinct corner within the tolerance: one tolerance
    // wide, so that two corners of one cell are near (but at its very borders) and a corner's near ones lie in
    // the cells its box of the tolerance meets, three along each axis. Beyond Near the steps between floats are
    // wider than the tolerance and a coordinate is near only to itself, so it names its own cell by its bits, apart
    // from every cell of the grid.
    static constexpr float Near = 32768.0f;
    static constexpr std::int64_t Apart = std::int64_t(1) << 40;

    static std::int64_t FineCellOf(double v) { return std::int64_t(Floor(v / double(Tolerance))); }

    static std::int64_t FineKeyOf(float v)
    {
        return std::fabs(v) < Near ? FineCellOf(v) : Apart + std::int64_t(std::bit_cast<std::uint32_t>(v));
    }

    // The first and last cell of one axis that hold coordinates within the tolerance of v.
    static void FineSpan(float v, std::int64_t& first, std::int64_t& last)
    {
        if (std::fabs(v) < Near)
        {
            first = FineCellOf(double(v) - double(Tolerance));
            last = FineCellOf(double(v) + double(Tolerance));
        }
        else
            first = last = FineKeyOf(v);
    }

    struct FineKey
    {
        std::int64_t x, y, z;
        bool operator==(const FineKey&) const = default;
    };

    // For each distinct position, whether another lies within the tolerance. A corner is compared with the others
    // of its own cell first, which are near but for rounding at the borders; only a corner alone in its cell
    // looks into the cells around it, so that no cell is searched by more than the few lone corners next to it,
    // however many corners it holds.
    std::unique_ptr<bool[]> NearFlags(const Vector3f* distinct, std::uint32_t vertexCount) const
    {
        const std::uint32_t slots = SlotsFor(vertexCount);
        std::unique_ptr<FineKey[]> keys(new (std::nothrow) FineKey[slots]);
        std::unique_ptr<std::int32_t[]> first(new (std::nothrow) std::int32_t[slots]);
        std::unique_ptr<std::int32_t[]> next(new (std::nothrow) std::int32_t[vertexCount + 1]);
        std::unique_ptr<std::uint32_t[]> cellOf(new (std::nothrow) std::uint32_t[vertexCount + 1]);
        std::unique_ptr<bool[]> near(new (std::nothrow) bool[vertexCount + 1]);
        if (!keys || !first || !next || !cellOf || !near)
            return nullptr;
        std::fill_n(first.get(), slots, -1);
        std::fill_n(near.get(), vertexCount + 1, false);
        const auto slotOf = [&](const FineKey& key) {
            std::uint32_t slot = std::uint32_t(Mix(std::uint64_t(key.x) * 0x9e3779b97f4a7c15ULL ^
                                                   std::uint64_t(key.y) * 0xc2b2ae3d27d4eb4fULL ^
                                                   std::uint64_t(key.z))) &
                                 (slots - 1);
            while (first[slot] != -1 && !(keys[slot] == key))
                slot = (slot + 1) & (slots - 1);
            return slot;
        };
        for (std::uint32_t v = 0; v < vertexCount; ++v)
        {
            const FineKey key{FineKeyOf(distinct[v].x), FineKeyOf(distinct[v].y), FineKeyOf(distinct[v].z)};
            const std::uint32_t slot = slotOf(key);
            keys[slot] = key;
            next[v] = first[slot];
            first[slot] = std::int32_t(v);
            cellOf[v] = slot;
        }
        // Whether a corner of the cell in that slot other than v is near v; both are marked.
        const auto meets = [&](std::uint32_t v, std::uint32_t slot) {
            for (std::int32_t w = first[slot]; w != -1; w = next[std::uint32_t(w)])
            {
                if (std::uint32_t(w) != v && Vector3f::Compare(distinct[v], distinct[w], Tolerance) == 0)
                {
                    near[v] = near[std::uint32_t(w)] = true;
                    return true;
                }
            }
            return false;
        };
        for (std::uint32_t v = 0; v < vertexCount; ++v)
        {
            if (near[v] || meets(v, cellOf[v]))
                continue;
            std::int64_t x0, x1, y0, y1, z0, z1;
            FineSpan(distinct[v].x, x0, x1);
            FineSpan(distinct[v].y, y0, y1);
            FineSpan(distinct[v].z, z0, z1);
            bool found = false;
            for (std::int64_t x = x0; x <= x1 && !found; ++x)
                for (std::int64_t y = y0; y <= y1 && !found; ++y)
                    for (std::int64_t z = z0; z <= z1 && !found; ++z)
                    {
                        const std::uint32_t slot = slotOf(FineKey{x, y, z});
                        found = slot != cellOf[v] && first[slot] != -1 && meets(v, slot);
                    }
        }
        return near;
    }

    // The place of each of count items in the order less gives them; null when memory ran out.
    template <typename Less> static std::unique_ptr<std::uint32_t[]> PlacesInOrder(std::uint32_t count, Less less)
    {
        std::unique_ptr<std::uint32_t[]> order(new (std::nothrow) std::uint32_t[count + 1]);
        std::unique_ptr<std::uint32_t[]> place(new (std::nothrow) std::uint32_t[count + 1]);
        if (!order || !place)
            return nullptr;
        for (std::uint32_t i = 0; i < count; ++i)
            order[i] = i;
        std::sort(order.get(), order.get() + count, less);
        for (std::uint32_t i = 0; i < count; ++i)
            place[order[i]] = i;
        return place;
    }

    // The refinement of a mesh where some distinct corners lie within the tolerance of each other, with the result
    // of the tolerant search of the general way below: each side in turn searched for in the sorted edges made so
    // far, the first probe that matches taken, a new edge made where none does. Those edges always stay in the
    // exact order of their endpoints, and a side that meets no corner near one of its ends can only ever meet the
    // edge of exactly its endpoints, which the search always finds. So only the sides at near corners search; the
    // others take their edge by its exact endpoints. The search reads the edges made so far by their places in
    // the order of all the mesh's edges, known beforehand: a tree of counts over those places tells which are made
    // and finds the k-th of them, so that a search takes a few steps however many edges there are.
    Outcome RunCrowded(const std::uint32_t* vertexOf, const Vector3f* distinct, std::uint32_t vertexCount,
                       const bool* near)
    {
        const std::uint32_t corners = positions.Count();
        const std::uint32_t triangles = corners / 3;
        const Vector3f* p = positions.Data();

        // The place of each distinct position in their exact order.
        const std::unique_ptr<std::uint32_t[]> rank = PlacesInOrder(
            vertexCount, [&](std::uint32_t a, std::uint32_t b) { return CompareExact(distinct[a], distinct[b]) < 0; });
        if (!rank)
            return Outcome::OutOfMemory;

        // The sides' ends (smaller first, as the search takes them) and each side's edge by its exact endpoints;
        // then the edges in the order of their endpoints, and the place of each side's edge in that order.
        std::unique_ptr<std::uint32_t[]> ends(new (std::nothrow) std::uint32_t[2 * std::size_t(corners) + 1]);
        std::unique_ptr<std::uint32_t[]> placeOf(new (std::nothrow) std::uint32_t[corners + 1]);
        std::uint32_t edgeCount = 0;
        {
            const std::uint32_t edgeSlots = SlotsFor(corners);
            std::unique_ptr<std::int32_t[]> edgeTable(new (std::nothrow) std::int32_t[edgeSlots]);
            std::unique_ptr<std::uint64_t[]> keys(new (std::nothrow) std::uint64_t[corners + 1]);
            if (!ends || !placeOf || !edgeTable || !keys)
                return Outcome::OutOfMemory;
            std::fill_n(edgeTable.get(), edgeSlots, -1);
            for (std::uint32_t t = 0; t < triangles; ++t)
            {
                const std::uint32_t base = 3 * t;
                if (p[base] == p[base + 1] || p[base + 1] == p[base + 2] || p[base + 2] == p[base])
                    continue;
                for (std::uint32_t s = 0; s < 3; ++s)
                {
                    std::uint32_t smaller = base + s;
                    std::uint32_t larger = base + (s + 1) % 3;
                    if (CompareExact(p[larger], p[smaller]) < 0)
                        std::swap(smaller, larger);
                    ends[2 * std::size_t(base + s)] = smaller;
                    ends[2 * std::size_t(base + s) + 1] = larger;
                    const std::uint64_t key = std::uint64_t(rank[vertexOf[smaller]]) << 32 | rank[vertexOf[larger]];
                    std::uint32_t slot = std::uint32_t(Mix(key)) & (edgeSlots - 1);
                    while (edgeTable[slot] != -1 && keys[std::uint32_t(edgeTable[slot])] != key)
                        slot = (slot + 1) & (edgeSlots - 1);
                    if (edgeTable[slot] == -1)
                    {
                        edgeTable[slot] = std::int32_t(edgeCount);
                        keys[edgeCount++] = key;
                    }
                    placeOf[base + s] = std::uint32_t(edgeTable[slot]);
                }
            }
            edgeTable.reset();
            const std::unique_ptr<std::uint32_t[]> place =
                PlacesInOrder(edgeCount, [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
            if (!place)
                return Outcome::OutOfMemory;
            for (std::uint32_t t = 0; t < triangles; ++t)
            {
                const std::uint32_t base = 3 * t;
                if (p[base] == p[base + 1] || p[base + 1] == p[base + 2] || p[base + 2] == p[base])
                    continue;
                for (std::uint32_t s = 0; s < 3; ++s)
                    placeOf[base + s] = place[placeOf[base + s]];
            }
        }

        // The edges made so far at their places, and the tree of counts over the places (1-based, each node the
        // count of the places below it of its lowest bit's width).
        std::unique_ptr<Edge[]> made(new (std::nothrow) Edge[edgeCount + 1]);
        std::unique_ptr<std::uint32_t[]> counts(new (std::nothrow) std::uint32_t[edgeCount + 1]);
        if (!made || !counts || !polygons.Reserve(triangles))
            return Outcome::OutOfMemory;
        std::fill_n(counts.get(), edgeCount + 1, 0u);
        Edge* const slots = made.get();
        std::uint32_t* const tree = counts.get();
        const bool* const crowded = near;
        const std::uint32_t* const sideEnds = ends.get();
        const std::uint32_t* const sidePlace = placeOf.get();
        const std::uint32_t top = edgeCount == 0 ? 0 : std::bit_floor(edgeCount);
        std::uint32_t madeCount = 0;
        // The place of the k-th edge made (from 0).
        const auto kth = [&](std::uint32_t k) {
            std::uint32_t at = 0;
            for (std::uint32_t step = top; step != 0; step >>= 1)
            {
                const std::uint32_t next = at + step;
                if (next <= edgeCount && tree[next] <= k)
                {
                    at = next;
                    k -= tree[at];
                }
            }
            return at;
        };
        const auto make = [&](std::uint32_t place, std::uint32_t polygon, std::uint32_t smaller,
                              std::uint32_t larger) -> EdgeHandle {
            Edge& edge = slots[place];
            edge.Handle = EdgeHandle(handles.Count());
            edge.Smaller = smaller;
            edge.Larger = larger;
            edge.FirstReference = EdgeHandle(references.Count());
            edge.LastReference = edge.FirstReference;
            if (!references.Add(EdgePolygonReference{std::int32_t(polygon), -1}) || !handles.Add(-1))
                return -2;
            for (std::uint32_t i = place + 1; i <= edgeCount; i += i & (~i + 1))
                ++tree[i];
            ++madeCount;
            return edge.Handle;
        };
        const auto share = [&](Edge& edge, std::uint32_t polygon) -> EdgeHandle {
            return AddReference(edge, polygon) ? edge.Handle : -2;
        };
        const auto find = [&](std::uint32_t polygon, std::uint32_t side) -> EdgeHandle {
            const std::uint32_t smaller = sideEnds[2 * std::size_t(side)];
            const std::uint32_t larger = sideEnds[2 * std::size_t(side) + 1];
            const std::uint32_t place = sidePlace[side];
            if (!crowded[vertexOf[smaller]] && !crowded[vertexOf[larger]])
                return slots[place].Handle != -1 ? share(slots[place], polygon) : make(place, polygon, smaller, larger);
            const Vector3f& a = p[smaller];
            const Vector3f& b = p[larger];
            ++tolerantSearches;
            if (madeCount != 0)
            {
                std::uint32_t lo = 0;
                std::uint32_t hi = madeCount - 1;
                while (lo < hi)
                {
                    const std::uint32_t m = (lo + hi) / 2;
                    Edge& middle = slots[kth(m)];
                    const int c = CompareWithEdge(p, a, b, middle);
                    if (c == 0)
                        return share(middle, polygon);
                    if (c < 0)
                        hi = m;
                    else
                        lo = m + 1;
                }
                Edge& last = slots[kth(lo)];
                if (CompareWithEdge(p, a, b, last) == 0)
                    return share(last, polygon);
            }
            // The edges stay in order and the one of exactly these endpoints is always met, so its place is free.
            return slots[place].Handle != -1 ? share(slots[place], polygon) : make(place, polygon, smaller, larger);
        };
        for (std::uint32_t t = 0; t < triangles; ++t)
        {
            Polygon polygon;
            const std::uint32_t base = 3 * t;
            if (!(p[base] == p[base + 1] || p[base + 1] == p[base + 2] || p[base + 2] == p[base]))
            {
                for (std::uint32_t s = 0; s < 3; ++s)
                {
                    polygon.Edges[s] = find(t, base + s);
                    if (polygon.Edges[s] == -2)
                        return Outcome::OutOfMemory;
                }
                polygon.Normal = FaceNormal(p[base], p[base + 1], p[base + 2]);
            }
            if (!polygons.Add(polygon))
                return Outcome::OutOfMemory;
        }

        // The edges made, in order, for the classification and the assignment.
        if (!edges.Reserve(madeCount))
            return Outcome::OutOfMemory;
        for (std::uint32_t place = 0; place < edgeCount; ++place)
        {
            if (made[place].Handle != -1)
                edges.Add(made[place]);
        }
        Classify();
        Assign();
        return Outcome::Done;
    }

    // -1, 0 or 1 by x, then y, then z, without tolerance.
    static int CompareExact(const Vector3f& a, const Vector3f& b)
    {
        if (a.x != b.x)
            return a.x < b.x ? -1 : 1;
        if (a.y != b.y)
            return a.y < b.y ? -1 : 1;
        if (a.z != b.z)
            return a.z < b.z ? -1 : 1;
        return 0;
    }

    // Equal when both endpoints match within the tolerance; otherwise ordered exactly by the first endpoints,
    // then by the second (p: the model's corners).
    static int CompareWithEdge(const Vector3f* p, const Vector3f& a, const Vector3f& b, const Edge& edge)
    {
        const Vector3f& e1 = p[edge.Smaller];
        const Vector3f& e2 = p[edge.Larger];
        if (Vector3f::Compare(a, e1, Tolerance) == 0 && Vector3f::Compare(b, e2, Tolerance) == 0)
            return 0;
        const int first = CompareExact(a, e1);
        return first != 0 ? first : CompareExact(b, e2);
    }

    // The handle of the edge between the two corners, made when the search does not meet it; -2 when memory ran
    // out.
    EdgeHandle FindOrAddEdge(std::uint32_t polygon, std::uint32_t smaller, std::uint32_t larger)
    {
        const Vector3f& a = positions[smaller];
        const Vector3f& b = positions[larger];
        ++tolerantSearches;
        std::uint32_t insertAt = 0;
        if (growing.Count() != 0)
        {
            std::uint32_t lo = 0;
            std::uint32_t hi = growing.Count() - 1;
            while (lo < hi)
            {
                const std::uint32_t m = (lo + hi) / 2;
                Edge& middle = growing[m];
                const int c = CompareWithEdge(positions.Data(), a, b, middle);
                if (c == 0)
                    return AddReference(middle, polygon) ? middle.Handle : -2;
                if (c < 0)
                    hi = m;
                else
                    lo = m + 1;
            }
            Edge& last = growing[lo];
            const int c = CompareWithEdge(positions.Data(), a, b, last);
            if (c == 0)
                return AddReference(last, polygon) ? last.Handle : -2;
            insertAt = c < 0 ? lo : lo + 1;
        }
        Edge edge;
        edge.Handle = EdgeHandle(handles.Count());
        edge.Smaller = smaller;
        edge.Larger = larger;
        edge.FirstReference = EdgeHandle(references.Count());
        edge.LastReference = edge.FirstReference;
        if (!references.Add(EdgePolygonReference{std::int32_t(polygon), -1}) || !handles.Add(-1) ||
            !growing.InsertAt(insertAt, edge))
            return -2;
        return edge.Handle;
    }

    bool AddReference(Edge& edge, std::uint32_t polygon)
    {
        const std::int32_t added = std::int32_t(references.Count());
        if (!references.Add(EdgePolygonReference{std::int32_t(polygon), -1}))
            return false;
        references[edge.LastReference].Next = added;
        edge.LastReference = added;
        return true;
    }

    bool AddPolygon(std::uint32_t t)
    {
        Polygon polygon;
        const std::uint32_t base = 3 * t;
        const Vector3f& p0 = positions[base];
        const Vector3f& p1 = positions[base + 1];
        const Vector3f& p2 = positions[base + 2];
        if (p0 == p1 || p1 == p2 || p2 == p0)
            return polygons.Add(polygon);
        for (std::uint32_t s = 0; s < 3; ++s)
        {
            std::uint32_t smaller = base + s;
            std::uint32_t larger = base + (s + 1) % 3;
            if (CompareExact(positions[larger], positions[smaller]) < 0)
                std::swap(smaller, larger);
            polygon.Edges[s] = FindOrAddEdge(t, smaller, larger);
            if (polygon.Edges[s] == -2)
                return false;
        }
        polygon.Normal = FaceNormal(p0, p1, p2);
        return polygons.Add(polygon);
    }

    static int Octant(const Vector3f& v)
    {
        return (v.z >= 0.0f ? 4 : 0) | (v.y >= 0.0f ? 2 : 0) | (v.x >= 0.0f ? 1 : 0);
    }

    void Classify()
    {
        for (std::uint32_t k = 0; k < edges.Count(); ++k)
        {
            Edge& edge = edges[k];
            handles[std::uint32_t(edge.Handle)] = EdgeHandle(k);
            std::uint32_t count = 0;
            for (std::int32_t r = edge.FirstReference; r != -1 && count < 3; r = references[r].Next)
                ++count;
            if (count != 2)
            {
                edge.Hard = 1;
                continue;
            }
            const EdgePolygonReference& first = references[edge.FirstReference];
            edge.Hard = IsHard(count, polygons[std::uint32_t(first.Polygon)].Normal,
                               polygons[std::uint32_t(references[first.Next].Polygon)].Normal)
                            ? 1
                            : 0;
        }
    }

    void Assign()
    {
        ValBuffer<bool>& flags = model.EdgeFlags;
        for (std::uint32_t t = 0; t < polygons.Count(); ++t)
        {
            for (std::uint32_t s = 0; s < 3; ++s)
            {
                const std::uint32_t corner = 3 * t + s;
                const EdgeHandle handle = polygons[t].Edges[s];
                if (handle == -1)
                {
                    flags[corner] = false;
                    continue;
                }
                Edge& edge = edges[std::uint32_t(handles[std::uint32_t(handle)])];
                // The first side that meets a hard edge carries it; with refineOnly it keeps the flag it had.
                if (!refineOnly || edge.Hard == 0)
                    flags[corner] = edge.Hard != 0;
                edge.Hard = 0;
            }
        }
    }

public:
    // The sides that took the tolerant search.
    std::uint32_t tolerantSearches = 0;

private:
    BodyModel& model;
    const ValBuffer<Vector3f>& positions;
    const bool refineOnly;
    const float crease;
    // The sorted edges while they are made, then as one array for the classification and the assignment.
    RunArray<Edge> growing;
    ValBuffer<Edge> edges;
    ValBuffer<EdgePolygonReference> references;
    ValBuffer<EdgeHandle> handles;
    ValBuffer<Polygon> polygons;
};

void BodyModelBuilder::RefineEdges(Ref<BodyModel> model, float creaseDegrees, bool refineOnly,
                                   EdgeRefinement* refinement)
{
    if (!model)
        return;
    const std::uint32_t corners = model->Positions.Count();
    if (corners % 3 != 0 || model->EdgeFlags.Count() != corners)
        return;
    // The flags are written only once every working record has been made, so a refinement that runs out of
    // memory leaves them as they were.
    EdgeRefiner refiner(*model, creaseDegrees, refineOnly);
    refiner.Run();
    if (refinement)
        refinement->TolerantSearches = refiner.tolerantSearches;
}

} // namespace Model::Base
