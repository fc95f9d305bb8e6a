// The mesh and plot-outline conveyors, and the built-in models they import.

#include "Recording.h"

#include "Core/EmbeddedFiles.h"
#include "Interoperability/WaveFront/MeshImporter.h"
#include "Interoperability/WaveFront/PlotSymbolImporter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace WaveFrontTests
{
namespace
{

using Core::Types::Composite::Mesh;
using Core::Types::Composite::Polygon3f;
using ImportedShape = Model::Plots::PlotSymbol::Shape;
using ImportedShapeList = Model::Plots::PlotSymbol::ShapeList;
using Interoperability::WaveFront::MeshImportConveyor;
using Interoperability::WaveFront::MeshImporter;
using Interoperability::WaveFront::PlotSymbolImportConveyor;
using Interoperability::WaveFront::PlotSymbolImporter;

Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The built-in models come from the program's own embedded file table.
class BuiltInModels : public ::testing::Test
{
protected:
    void SetUp() override { Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable()); }
    void TearDown() override { Core::EmbeddedFiles::SetTable(nullptr); }
};
using Importers = BuiltInModels;

float Length(const Vector3f& a)
{
    return std::sqrt(Dot(a, a));
}

// A polygon as its three corners, then its three normals.
std::string Describe(const Polygon3f& polygon)
{
    std::string text;
    for (const Vector3f& p : polygon.Vertices)
        text += Point(p) + " ";
    text += "|";
    for (const Vector3f& n : polygon.Normals)
        text += " " + Point(n);
    return text;
}

TEST(MeshConveyor, TrianglesAndQuadsSplitAlongTheirFirstDiagonal)
{
    Mesh mesh;
    MeshImportConveyor conveyor(mesh);
    RecordingImporter importer;
    EXPECT_TRUE(importer.Parse("v 1 2 3\nv 4 5 6\nv 7 8 9\nv 1 1 1\nv 2 2 2\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\n"
                               "f 1 2 3\n"               // no normals: zero normals
                               "f 1//1 2//2 3//1\n"      // normals kept
                               "f 1 2 3 4\n"             // a quad gives the triangles 0-1-2 and 0-2-3
                               "f 4//1 3//2 2//3 1//1\n" // each corner keeping its normal
                               "l 1 2\ng x\n"            // lines and groups leave no trace
                               "f 1 2 3 4 5\n",          // a pentagon gives three triangles
                               conveyor));
    std::vector<std::string> got;
    for (const Polygon3f& polygon : mesh.Polygons)
        got.push_back(Describe(polygon));
    const std::string zero = "| 0,0,0 0,0,0 0,0,0";
    EXPECT_EQ(got, (std::vector<std::string>{
                       "1,2,3 4,5,6 7,8,9 " + zero,
                       "1,2,3 4,5,6 7,8,9 | 0,0,1 0,1,0 0,0,1",
                       "1,2,3 4,5,6 7,8,9 " + zero,
                       "1,2,3 7,8,9 1,1,1 " + zero,
                       "1,1,1 7,8,9 4,5,6 | 0,0,1 0,1,0 1,0,0",
                       "1,1,1 4,5,6 1,2,3 | 0,0,1 1,0,0 0,0,1",
                       "1,2,3 4,5,6 7,8,9 " + zero,
                       "1,2,3 7,8,9 1,1,1 " + zero,
                       "1,2,3 1,1,1 2,2,2 " + zero,
                   }));
}

TEST(PlotSymbolConveyor, OutlinesInTheXZPlane)
{
    ImportedShapeList shapes;
    PlotSymbolImportConveyor conveyor(shapes);
    RecordingImporter importer;
    EXPECT_TRUE(importer.Parse("v 1 9 2\nv 3 -9 4\nv 5 0 6\nv 7 100 8\nvn 0 1 0\n"
                               "f 1 2 3\nf 1//1 2//1 3//1 4//1\nl 1 2 3\n",
                               conveyor));
    std::vector<std::string> got;
    for (const ImportedShape* shape : shapes)
    {
        std::string text = std::to_string(shape->Type);
        for (const Vector2f& p : shape->Vectors)
            text += " " + Point(p);
        got.push_back(text);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"0 1,2 3,4 5,6", "0 1,2 3,4 5,6 7,8", "1 1,2 3,4", "1 3,4 5,6"}));
}

TEST_F(Importers, MissingAndEmptyModels)
{
    MeshImporter meshes;
    EXPECT_FALSE(meshes.ImportMesh(u"Models/Missing.obj"));
    PlotSymbolImporter symbols;
    EXPECT_FALSE(symbols.ImportShapes(u"Models/Missing.obj"));
}

struct SphereCase
{
    const char16_t* path;
    std::uint32_t triangles;
    std::uint32_t corners; // distinct corner positions
};

TEST_F(BuiltInModels, SpheresOfRadiusOneWithOutwardNormals)
{
    // UV spheres of r rings and s segments: 2 s (r - 1) triangles over s (r - 1) + 2 points; an icosphere of k
    // subdivisions: 20 * 4^k triangles over 10 * 4^k + 2 points.
    const SphereCase spheres[] = {
        {u"Models/Sphere.obj", 2 * 64 * 31, 64 * 31 + 2},
        {u"Models/SimpleSphere.obj", 2 * 16 * 7, 16 * 7 + 2},
        {u"Models/SimpleSphereIco.obj", 20 * 16, 10 * 16 + 2},
    };
    for (const SphereCase& sphere : spheres)
    {
        const std::string name = Core::Types::String(sphere.path).ToUtf8String();
        MeshImporter importer;
        const Core::Types::Ref<Mesh> mesh = importer.ImportMesh(sphere.path);
        ASSERT_TRUE(mesh) << name;
        EXPECT_EQ(mesh->Polygons.Count(), sphere.triangles) << name;
        EXPECT_EQ(importer.GetPositions().Count(), sphere.corners) << name;
        double area = 0;
        for (const Polygon3f& polygon : mesh->Polygons)
        {
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(Length(polygon.Vertices[i]), 1.0f, 1e-5f) << name;
                EXPECT_NEAR(Length(polygon.Normals[i] - polygon.Vertices[i]), 0.0f, 1e-5f) << name;
            }
            const Vector3f face =
                Cross(polygon.Vertices[1] - polygon.Vertices[0], polygon.Vertices[2] - polygon.Vertices[0]);
            EXPECT_GT(Dot(face, polygon.Vertices[0]), 0.0f) << name; // wound counter-clockwise from outside
            area += Length(face) / 2;
        }
        // A closed surface close to the unit sphere's 4 pi, from below.
        EXPECT_LT(area, 4 * M_PI) << name;
        EXPECT_GT(area, 0.95 * 4 * M_PI) << name;
    }
}

TEST_F(BuiltInModels, PowerBoltIsAnOutlineWithItsFill)
{
    PlotSymbolImporter importer;
    const Core::Types::Ref<ImportedShapeList> shapes = importer.ImportShapes(u"Models/PowerBolt.obj");
    ASSERT_TRUE(shapes);
    double outlineArea = 0, fillArea = 0;
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    std::uint32_t lines = 0, faces = 0;
    Vector2f previousEnd;
    for (const ImportedShape* shape : *shapes)
    {
        for (const Vector2f& p : shape->Vectors)
        {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.y), maxZ = std::max(maxZ, p.y);
        }
        if (shape->Type == ImportedShape::Polyline)
        {
            ASSERT_EQ(shape->Vectors.Count(), 2u);
            if (lines > 0)
            {
                EXPECT_EQ(shape->Vectors[0], previousEnd); // one closed stroke
            }
            previousEnd = shape->Vectors[1];
            // Shoelace over the outline, with (x, z) and y up: counter-clockwise seen from above is positive.
            outlineArea +=
                double(shape->Vectors[1].x) * shape->Vectors[0].y - double(shape->Vectors[0].x) * shape->Vectors[1].y;
            ++lines;
        }
        else
        {
            ASSERT_EQ(shape->Vectors.Count(), 3u);
            const Vector2f a = shape->Vectors[1] - shape->Vectors[0], b = shape->Vectors[2] - shape->Vectors[0];
            const double up = double(a.y) * b.x - double(a.x) * b.y; // y of (a x b) with a, b in the XZ plane
            EXPECT_GT(up, 0.0);                                      // every triangle faces the viewer above
            fillArea += up / 2;
            ++faces;
        }
    }
    EXPECT_EQ(lines, 6u);
    EXPECT_EQ(faces, 4u);
    EXPECT_EQ(shapes->GetEntry(0).item->Vectors[0], previousEnd);
    // The triangles cover exactly the outlined bolt, 0.16 m wide and 0.5 m high around the origin.
    EXPECT_NEAR(fillArea, std::fabs(outlineArea) / 2, 1e-6);
    EXPECT_NEAR(maxX - minX, 0.16f, 1e-6f);
    EXPECT_NEAR(maxZ - minZ, 0.5f, 1e-6f);
    EXPECT_NEAR(maxX + minX, 0.0f, 1e-6f);
    EXPECT_NEAR(maxZ + minZ, 0.0f, 1e-6f);
}

TEST_F(BuiltInModels, ThePowerBoltBecomesAPlotSymbolOfItsShapes)
{
    PlotSymbolImporter importer;
    const Core::Types::Ref<ImportedShapeList> shapes = importer.ImportShapes(u"Models/PowerBolt.obj");
    ASSERT_TRUE(shapes);
    const Core::Types::Ref<Model::Plots::PlotSymbol> symbol =
        Model::Plots::PlotSymbol::CreateFromShapes(Core::Types::String(u""), *shapes);
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->Type, 0);
    ASSERT_EQ(symbol->GetShapes().Count(), shapes->Count());
    for (std::uint32_t i = 0; i < shapes->Count(); ++i)
    {
        EXPECT_EQ(symbol->GetShapes()[i]->Type, (*shapes)[i]->Type);
        EXPECT_EQ(symbol->GetShapes()[i]->Vectors.Count(), (*shapes)[i]->Vectors.Count());
    }
    // The bolt stands 0.16 m wide and 0.5 m high around the symbol's origin.
    const Model::Plots::PlotSymbol::Rectangle& bounds = symbol->GetShapeBounds();
    ASSERT_TRUE(bounds.Valid);
    EXPECT_NEAR(bounds.MaxX - bounds.MinX, 0.16f, 1e-6f);
    EXPECT_NEAR(bounds.MaxY - bounds.MinY, 0.5f, 1e-6f);
    EXPECT_NEAR(bounds.MaxY + bounds.MinY, 0.0f, 1e-6f);
}

} // namespace
} // namespace WaveFrontTests
