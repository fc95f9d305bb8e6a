// Every OBJ and MTL file of Debian's assimp-testmodels package, written by other programs: each imports with the
// counts the reading rules give, or is refused with a clear reason, and nothing crashes or hangs.

#include "Recording.h"

#include "Interoperability/WaveFront/MeshImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace WaveFrontTests
{
namespace
{

const std::string ModelFolder = "/usr/share/assimp/models";

// Counts what a model hands on.
class CountingConveyor : public ImportConveyor
{
public:
    void BeginGroup(Core::Types::String) override { ++groups; }
    void AddLine(const Importer::Material*, const Vector3f&, const Vector3f&) override { ++segments; }
    void AddTriangle(const Importer::Material* material, const Vector3f[3], const Vector2f[3]) override
    {
        ++triangles;
        materials += material != nullptr;
    }
    void AddTriangleWithNormals(const Importer::Material* material, const Vector3f[3], const Vector3f[3],
                                const Vector2f[3]) override
    {
        ++triangles;
        ++withNormals;
        materials += material != nullptr;
    }
    void AddQuad(const Importer::Material* material, const Vector3f[4], const Vector2f[4]) override
    {
        ++quads;
        materials += material != nullptr;
    }
    void AddQuadWithNormals(const Importer::Material* material, const Vector3f[4], const Vector3f[4],
                            const Vector2f[4]) override
    {
        ++quads;
        ++withNormals;
        materials += material != nullptr;
    }
    void Finish() override { ++finished; }

    int groups = 0, segments = 0, triangles = 0, withNormals = 0, quads = 0, materials = 0, finished = 0;
};

struct ModelCase
{
    const char* file;
    int positions;
    int triangles;   // triangles and fan triangles handed on
    int withNormals; // faces (triangles and quads) handed on with normals
    int quads;
    int segments;
    int groups;
    int materials; // materials read from the libraries the model names
    int facesWithMaterial;
    std::size_t errorCount;
    std::vector<std::string> errors; // the first reports, in order
};

const std::string MissingDefault = "Missing material 'Default'.";
std::string BrokenOnLine(const std::string& statement, int line)
{
    return statement + " statement on line " + std::to_string(line) + ".";
}
const std::string BadFace = "Broken or unsupported vertex indexes in face 'f'";

const std::vector<ModelCase>& Models()
{
    static const std::vector<ModelCase> models = {
        // file, positions, triangles, with normals, quads, line segments, groups, materials, faces with one
        {"OBJ/WusonOBJ.obj", 2117, 3732, 3732, 0, 0, 1, 0, 0, 0, {}},
        {"OBJ/box.obj", 8, 0, 0, 6, 0, 0, 0, 0, 1, {MissingDefault}},
        // A face of 467 references as one fan of 465 triangles, beside five quads.
        {"OBJ/box_longline.obj", 8, 934, 0, 5, 0, 0, 0, 0, 1, {"Missing material 'Defauli'."}},
        // Material names with spaces need quotes: without them "newmtl" and "usemtl" are broken, the other
        // eleven materials stay.
        {"OBJ/box_mat_with_spaces.obj",
         8,
         0,
         0,
         6,
         0,
         0,
         11,
         0,
         2,
         {BrokenOnLine("Broken material 'newmtl'", 3), BrokenOnLine("Broken material reference 'usemtl'", 22)}},
        {"OBJ/box_without_lineending.obj", 8, 0, 0, 6, 0, 0, 0, 0, 1, {MissingDefault}},
        // A concave 66-gon with repeated corners is still one fan.
        {"OBJ/concave_polygon.obj", 64, 64, 64, 0, 0, 1, 1, 64, 0, {}},
        {"OBJ/cube_mtllib_after_g.obj",
         8,
         12,
         12,
         0,
         0,
         1,
         0,
         0,
         2,
         {"Failed to read file '/usr/share/assimp/models/OBJ/cube_mtllib_after_g.mat'.",
          "Missing material 'MyMaterial'."}},
        {"OBJ/cube_usemtl.obj", 8, 12, 12, 0, 0, 1, 2, 10, 2, {"Missing material 'mtl3'.", "Missing material 'mtl3'."}},
        // Vertex colours make seven-token vertices: every vertex is dropped, and with it every face.
        {"OBJ/cube_with_vertexcolors.obj",
         0,
         0,
         0,
         0,
         0,
         1,
         0,
         0,
         8 + 12,
         {BrokenOnLine("Broken vertex 'v'", 3), BrokenOnLine("Broken vertex 'v'", 4)}},
        {"OBJ/cube_with_vertexcolors_uni.obj", 0, 0, 0, 0, 0, 1, 0, 0, 8 + 12, {BrokenOnLine("Broken vertex 'v'", 3)}},
        // An unnamed material is a broken "newmtl", and so is the "usemtl" that names it.
        {"OBJ/empty_mat.obj",
         130,
         256,
         256,
         0,
         0,
         0,
         0,
         0,
         3,
         {BrokenOnLine("Broken material 'newmtl'", 3), BrokenOnLine("Broken specular reflection 'Ks'", 7),
          BrokenOnLine("Broken material reference 'usemtl'", 233)}},
        // Two or more trailing spaces add an empty token: that vertex, texture coordinate and face are dropped.
        {"OBJ/multiple_spaces.obj",
         3,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         3,
         {BrokenOnLine("Broken vertex 'v'", 1), BrokenOnLine("Broken or unsupported texture coordinate 'vt'", 6),
          BrokenOnLine(BadFace, 11)}},
        {"OBJ/number_formats.obj", 15, 1, 0, 0, 0, 0, 0, 0, 0, {}},
        {"OBJ/point_cloud.obj", 3, 0, 0, 0, 0, 0, 0, 0, 0, {}},
        // A "g" line clears the material: only faces after a "usemtl" within their group have one.
        {"OBJ/regr01.obj", 2108, 2710, 0, 0, 0, 55, 12, 1346, 0, {}},
        {"OBJ/regr_3429812.obj", 4, 2, 0, 1, 0, 3, 1, 0, 0, {}},
        {"OBJ/space_in_material_name.obj",
         64,
         64,
         64,
         0,
         0,
         1,
         0,
         0,
         2,
         {BrokenOnLine("Broken material 'newmtl'", 4), BrokenOnLine("Broken material reference 'usemtl'", 75)}},
        {"OBJ/spider.obj", 762, 1368, 1368, 0, 0, 19, 5, 1368, 0, {}},
        {"OBJ/testline.obj", 8, 0, 0, 0, 18, 0, 0, 0, 1, {MissingDefault}},
        // Points ("p") are skipped silently.
        {"OBJ/testmixed.obj", 8, 0, 0, 6, 18, 0, 0, 0, 2, {MissingDefault, MissingDefault}},
        {"OBJ/testpoints.obj", 8, 0, 0, 0, 0, 0, 0, 0, 1, {MissingDefault}},
        // UTF-16 text: every other byte is 0, so no line begins with a keyword and nothing is read.
        {"OBJ/box_UTF16BE.obj", 0, 0, 0, 0, 0, 0, 0, 0, 0, {}},
        {"invalid/empty.obj", 0, 0, 0, 0, 0, 0, 0, 0, 0, {}},
        // Out-of-range, relative and zero indices: those faces are reported and dropped.
        {"invalid/malformed.obj",
         8,
         0,
         0,
         3,
         0,
         0,
         0,
         0,
         4,
         {MissingDefault, BrokenOnLine(BadFace, 23), BrokenOnLine(BadFace, 25), BrokenOnLine(BadFace, 28)}},
        // "f" without references is no statement.
        {"invalid/malformed2.obj", 8, 0, 0, 5, 0, 0, 0, 0, 1, {"Missing material 'DefaultDoesNotExist'."}},
    };
    return models;
}

struct LibraryCase
{
    const char* file;
    int materials;
    std::vector<std::string> errors;
};

const std::vector<LibraryCase>& Libraries()
{
    static const std::vector<LibraryCase> libraries = {
        {"OBJ/box_spaces.mtl", 11, {BrokenOnLine("Broken material 'newmtl'", 3)}},
        {"OBJ/concave_polygon.mtl", 1, {}},
        {"OBJ/cube_mtllib_after_g.mtl", 1, {}},
        {"OBJ/cube_usemtl.mtl", 2, {}},
        {"OBJ/empty_mat.mtl",
         0,
         {BrokenOnLine("Broken material 'newmtl'", 3), BrokenOnLine("Broken specular reflection 'Ks'", 7)}},
        {"OBJ/regr01.mtl", 12, {}},
        {"OBJ/regr_3429812.mtl", 1, {}},
        {"OBJ/space_in_material_name.mtl", 0, {BrokenOnLine("Broken material 'newmtl'", 4)}},
        {"OBJ/spider.mtl", 5, {}},
    };
    return libraries;
}

TEST(AssimpModels, EveryFileIsInTheTables)
{
    ASSERT_TRUE(std::filesystem::is_directory(ModelFolder)) << "install the assimp-testmodels package";
    std::vector<std::string> tabled;
    for (const ModelCase& model : Models())
        tabled.push_back(model.file);
    for (const LibraryCase& library : Libraries())
        tabled.push_back(library.file);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ModelFolder))
    {
        const std::string extension = entry.path().extension().string();
        std::string lower = extension;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower != ".obj" && lower != ".mtl")
            continue;
        const std::string relative = std::filesystem::relative(entry.path(), ModelFolder).string();
        EXPECT_NE(std::find(tabled.begin(), tabled.end(), relative), tabled.end()) << relative << " has no case";
    }
}

TEST(AssimpModels, ImportWithTheCountsOfTheRules)
{
    ASSERT_TRUE(std::filesystem::is_directory(ModelFolder)) << "install the assimp-testmodels package";
    for (const ModelCase& model : Models())
    {
        SCOPED_TRACE(model.file);
        RecordingImporter importer;
        CountingConveyor counts;
        EXPECT_TRUE(importer.ImportModelFile(Importer::Source::File,
                                             Core::Types::String::FromUtf8(ModelFolder + "/" + model.file), counts));
        EXPECT_EQ(counts.finished, 1);
        EXPECT_EQ(int(importer.GetPositions().Count()), model.positions);
        EXPECT_EQ(counts.triangles, model.triangles);
        EXPECT_EQ(counts.withNormals, model.withNormals);
        EXPECT_EQ(counts.quads, model.quads);
        EXPECT_EQ(counts.segments, model.segments);
        EXPECT_EQ(counts.groups, model.groups);
        EXPECT_EQ(int(importer.GetMaterials().Count()), model.materials);
        EXPECT_EQ(counts.materials, model.facesWithMaterial);
        EXPECT_EQ(importer.errors.size(), model.errorCount);
        const std::vector<std::string> first(
            importer.errors.begin(), importer.errors.begin() + std::min(importer.errors.size(), model.errors.size()));
        EXPECT_EQ(first, model.errors);
    }
}

TEST(AssimpModels, LibrariesReadOnTheirOwn)
{
    ASSERT_TRUE(std::filesystem::is_directory(ModelFolder)) << "install the assimp-testmodels package";
    for (const LibraryCase& library : Libraries())
    {
        SCOPED_TRACE(library.file);
        RecordingImporter importer;
        EXPECT_TRUE(importer.ImportMaterialLibrary(Importer::Source::File,
                                                   Core::Types::String::FromUtf8(ModelFolder + "/" + library.file)));
        EXPECT_EQ(int(importer.GetMaterials().Count()), library.materials);
        EXPECT_EQ(importer.errors, library.errors);
    }
}

using Core::Types::Composite::Mesh;
using Core::Types::Composite::Polygon3f;

// The mesh of a model on disk, built by the conveyor of the program's meshes.
void ImportMeshFile(const std::string& file, Mesh& mesh)
{
    RecordingImporter importer;
    Interoperability::WaveFront::MeshImportConveyor conveyor(mesh);
    EXPECT_TRUE(importer.ImportModelFile(Importer::Source::File,
                                         Core::Types::String::FromUtf8(ModelFolder + "/" + file), conveyor));
}

Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

TEST(AssimpModels, MeshesKeepEveryFaceOfEveryModel)
{
    ASSERT_TRUE(std::filesystem::is_directory(ModelFolder)) << "install the assimp-testmodels package";
    // A quad is two triangles of the mesh, as many as a fan of its four corners would give.
    for (const ModelCase& model : Models())
    {
        Mesh mesh;
        ImportMeshFile(model.file, mesh);
        EXPECT_EQ(int(mesh.Polygons.Count()), model.triangles + 2 * model.quads) << model.file;
    }
}

TEST(AssimpModels, ModelsOfQuadsKeepTheirSurfaces)
{
    ASSERT_TRUE(std::filesystem::is_directory(ModelFolder)) << "install the assimp-testmodels package";
    struct SurfaceCase
    {
        const char* file;
        std::uint32_t triangles; // worked out from the file's faces
        double area;
        double volume; // enclosed by outward-wound triangles; NaN for an open surface
    };
    // The boxes are the unit cube around the origin, six quads wound counter-clockwise seen from outside; one of
    // them has lost a face.
    const SurfaceCase cases[] = {
        {"OBJ/box.obj", 12, 6, 1},
        {"OBJ/box_without_lineending.obj", 12, 6, 1},
        {"OBJ/box_mat_with_spaces.obj", 12, 6, 1},
        {"OBJ/testmixed.obj", 12, 6, 1},
        {"invalid/malformed2.obj", 10, 5, NAN},
    };
    for (const SurfaceCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        Mesh mesh;
        ImportMeshFile(c.file, mesh);
        ASSERT_EQ(mesh.Polygons.Count(), c.triangles);
        double area = 0, volume = 0;
        for (const Polygon3f& polygon : mesh.Polygons)
        {
            const Vector3f& a = polygon.Vertices[0];
            const Vector3f face = Cross(polygon.Vertices[1] - a, polygon.Vertices[2] - a);
            area += std::sqrt(double(face.x) * face.x + double(face.y) * face.y + double(face.z) * face.z) / 2;
            const Vector3f cb = Cross(polygon.Vertices[1], polygon.Vertices[2]);
            volume += (double(a.x) * cb.x + double(a.y) * cb.y + double(a.z) * cb.z) / 6;
        }
        EXPECT_NEAR(area, c.area, 1e-6);
        if (!std::isnan(c.volume))
        {
            EXPECT_NEAR(volume, c.volume, 1e-6);
        }
    }
}

TEST(AssimpModels, AQuadSplitsAsItsAuthorSplitIt)
{
    ASSERT_TRUE(std::filesystem::is_directory(ModelFolder)) << "install the assimp-testmodels package";
    // The file holds a rectangle "f 4 3 2 1" and then the same rectangle as two triangles, "f 4 3 2" and
    // "f 4 2 1": the quad's two triangles are those two, corner for corner.
    Mesh mesh;
    ImportMeshFile("OBJ/regr_3429812.obj", mesh);
    ASSERT_EQ(mesh.Polygons.Count(), 4u);
    for (int t = 0; t < 2; ++t)
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(mesh.Polygons[t].Vertices[i], mesh.Polygons[t + 2].Vertices[i]) << t << " " << i;
        }
    }
}

TEST(AssimpModels, ValuesOfOtherProgramsNumberForms)
{
    // The number forms of number_formats.obj: signs, trailing points, exponents with and without signs, and
    // "3.1+e2", which is 3.1 followed by characters that are no number.
    RecordingImporter importer;
    ImportConveyor nothing;
    ASSERT_TRUE(importer.ImportModelFile(
        Importer::Source::File, Core::Types::String::FromUtf8(ModelFolder + "/OBJ/number_formats.obj"), nothing));
    const auto& p = importer.GetPositions();
    ASSERT_EQ(p.Count(), 15u);
    EXPECT_EQ(Point(p[2]), "1,2,3");
    EXPECT_EQ(Point(p[3]), "-1,-2,-3");
    EXPECT_EQ(Point(p[6]), "-100,-20,-310");
    EXPECT_EQ(Point(p[7]), "100,20,3.1");
    EXPECT_EQ(Point(p[10]), "0.01,0.2,3.1");
    EXPECT_EQ(Point(p[13]), "1e+10,20,3.1e+10");
    EXPECT_EQ(Point(p[14]), "100,20,310");
}

} // namespace
} // namespace WaveFrontTests
