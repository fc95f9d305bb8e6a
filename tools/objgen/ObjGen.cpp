// Writes Wavefront OBJ models to standard output:
//   showdeck-objgen uv RINGS SEGMENTS     UV sphere of radius 1 around the origin, y up, with vertex normals
//   showdeck-objgen ico SUBDIVISIONS      icosphere of radius 1 with vertex normals
//   showdeck-objgen lasercard             the laser test card: position-only lines in the XZ plane
//   showdeck-objgen grid TRIANGLES        a flat grid of TRIANGLES (even) triangles with normals
// Triangles wind counter-clockwise seen from outside, so (p1 - p0) x (p2 - p0) points along the normal.
#include "support/CommandLine.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace
{

struct Point
{
    double x, y, z;
};

const double Pi = 3.14159265358979323846;

void WritePoint(const char* keyword, const Point& p)
{
    std::printf("%s %.6f %.6f %.6f\n", keyword, p.x, p.y, p.z);
}

// Positions and normals share their numbering: a sphere's normal is its position.
void WriteSphere(const std::vector<Point>& points, const std::vector<std::array<int, 3>>& triangles)
{
    for (const Point& p : points)
        WritePoint("v", p);
    for (const Point& p : points)
        WritePoint("vn", p);
    for (const auto& t : triangles)
        std::printf("f %d//%d %d//%d %d//%d\n", t[0] + 1, t[0] + 1, t[1] + 1, t[1] + 1, t[2] + 1, t[2] + 1);
}

void UvSphere(int rings, int segments)
{
    // Rings of latitude 1 .. rings - 1 between the poles, each with `segments` points.
    std::vector<Point> points;
    points.push_back({0, 1, 0});
    for (int r = 1; r < rings; ++r)
    {
        const double theta = Pi * r / rings;
        for (int s = 0; s < segments; ++s)
        {
            const double phi = 2 * Pi * s / segments;
            points.push_back({std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi)});
        }
    }
    points.push_back({0, -1, 0});
    const int south = static_cast<int>(points.size()) - 1;
    const auto at = [segments](int ring, int s) { return 1 + (ring - 1) * segments + (s % segments); };
    std::printf("# UV sphere, radius 1, %d rings, %d segments\n", rings, segments);
    std::vector<std::array<int, 3>> triangles;
    for (int s = 0; s < segments; ++s)
        triangles.push_back({0, at(1, s), at(1, s + 1)});
    for (int r = 1; r + 1 < rings; ++r)
    {
        for (int s = 0; s < segments; ++s)
        {
            triangles.push_back({at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            triangles.push_back({at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    }
    for (int s = 0; s < segments; ++s)
        triangles.push_back({south, at(rings - 1, s + 1), at(rings - 1, s)});
    WriteSphere(points, triangles);
}

Point Normalised(const Point& p)
{
    const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return {p.x / length, p.y / length, p.z / length};
}

void IcoSphere(int subdivisions)
{
    const double t = (1 + std::sqrt(5.0)) / 2;
    std::vector<Point> points = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                 {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (Point& p : points)
        p = Normalised(p);
    std::vector<std::array<int, 3>> triangles = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                                 {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                 {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                                 {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (int level = 0; level < subdivisions; ++level)
    {
        std::map<std::pair<int, int>, int> middles;
        const auto middle = [&](int a, int b) {
            const std::pair<int, int> key(std::min(a, b), std::max(a, b));
            const auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            const Point& p = points[a];
            const Point& q = points[b];
            points.push_back(Normalised({(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2}));
            const int index = static_cast<int>(points.size()) - 1;
            middles.emplace(key, index);
            return index;
        };
        std::vector<std::array<int, 3>> finer;
        for (const auto& f : triangles)
        {
            const int a = middle(f[0], f[1]), b = middle(f[1], f[2]), c = middle(f[2], f[0]);
            finer.push_back({f[0], a, c});
            finer.push_back({f[1], b, a});
            finer.push_back({f[2], c, b});
            finer.push_back({a, b, c});
        }
        triangles = std::move(finer);
    }
    std::printf("# Icosphere, radius 1, %d subdivisions\n", subdivisions);
    WriteSphere(points, triangles);
}

// A unit square card: x from 0 to 1 and z from 0 to -1, so that the laser image (x, -z) spans 0 to 1 on both
// axes. Its frame, both diagonals and a circle, each drawn as one polyline.
void LaserCard()
{
    std::printf("# Laser test card in the XZ plane: x 0..1, z 0..-1\n");
    const Point corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, -1}, {0, 0, -1}};
    for (const Point& p : corners)
        WritePoint("v", p);
    const int segments = 32;
    for (int s = 0; s < segments; ++s)
    {
        const double a = 2 * Pi * s / segments;
        WritePoint("v", {0.5 + 0.4 * std::cos(a), 0, -0.5 - 0.4 * std::sin(a)});
    }
    std::printf("g frame\nl 1 2 3 4 1\n");
    std::printf("g diagonals\nl 1 3\nl 2 4\n");
    std::printf("g circle\nl");
    for (int s = 0; s <= segments; ++s)
        std::printf(" %d", 5 + s % segments);
    std::printf("\n");
}

void Grid(long triangles)
{
    // rows x columns cells of two triangles each, facing up (+y): the cells are as square a grid as divides the
    // count exactly.
    const long cells = triangles / 2;
    long columns = 1;
    for (long c = 1; c * c <= cells; ++c)
        if (cells % c == 0)
            columns = c;
    const long rows = cells / columns;
    std::printf("# Grid of %ld triangles\nvn 0 1 0\n", 2 * cells);
    for (long i = 0; i <= rows; ++i)
        for (long j = 0; j <= columns; ++j)
            std::printf("v %.4f 0 %.4f\n", double(j) / double(columns), -double(i) / double(rows));
    for (long i = 0; i < rows; ++i)
    {
        for (long j = 0; j < columns; ++j)
        {
            const long a = i * (columns + 1) + j + 1, b = a + 1, c = a + columns + 1, d = c + 1;
            std::printf("f %ld//1 %ld//1 %ld//1\nf %ld//1 %ld//1 %ld//1\n", a, b, d, a, d, c);
        }
    }
}

constexpr char Usage[] = "usage: showdeck-objgen uv RINGS SEGMENTS | ico SUBDIVISIONS | lasercard | grid TRIANGLES\n"
                         "Writes a Wavefront OBJ model to standard output:\n"
                         "  uv RINGS SEGMENTS   a UV sphere of radius 1 (RINGS from 2, SEGMENTS from 3)\n"
                         "  ico SUBDIVISIONS    an icosphere of radius 1 (SUBDIVISIONS 0 to 6)\n"
                         "  lasercard           the laser test card\n"
                         "  grid TRIANGLES      a flat grid of TRIANGLES triangles (even, 2 to 100000000)\n"
                         "  -h, --help          print this text\n";

// A whole decimal number within [least, most], or false.
bool Number(const std::string& word, long least, long most, long& out)
{
    char* end = nullptr;
    out = std::strtol(word.c_str(), &end, 10);
    return !word.empty() && *end == 0 && out >= least && out <= most;
}

} // namespace

int main(int argc, char** argv)
{
    const ToolSupport::CommandLine line(argc, argv, Usage, {}, 1, 3);
    if (line.Ends())
        return line.GetExitCode();
    const std::vector<std::string>& words = line.GetArguments();
    const std::string& model = words[0];
    const std::size_t wanted = model == "uv" ? 3 : model == "ico" || model == "grid" ? 2 : 1;
    if (model != "uv" && model != "ico" && model != "lasercard" && model != "grid")
        return line.Refuse("unknown model " + model);
    if (words.size() != wanted)
        return line.Refuse(model + " takes " + std::to_string(wanted - 1) + " numbers");
    long first = 0, second = 0;
    if (model == "uv")
    {
        if (!Number(words[1], 2, 100000, first) || !Number(words[2], 3, 100000, second))
            return line.Refuse("uv takes RINGS from 2 and SEGMENTS from 3");
        UvSphere(static_cast<int>(first), static_cast<int>(second));
    }
    else if (model == "ico")
    {
        if (!Number(words[1], 0, 6, first))
            return line.Refuse("ico takes SUBDIVISIONS from 0 to 6");
        IcoSphere(static_cast<int>(first));
    }
    else if (model == "lasercard")
        LaserCard();
    else
    {
        if (!Number(words[1], 2, 100000000, first) || first % 2 != 0)
            return line.Refuse("grid takes an even number of TRIANGLES from 2 to 100000000");
        Grid(first);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
