/*
 * Checks what RenderResources::Create makes on a renderer, that its objects are released again,
 * and that the constant vertex data describes the unit shapes. The creation tests first install a
 * table of embedded files through Library, then wrap a recording renderer in a counting one and
 * pass the counting one to Create. Requests counted per shader name are compared with the rows of
 * the program table, and the live-object counts must fall back to zero. Library replaces a table
 * shared by the whole process, so it has to be built before Create and outlive the test's use of
 * it.
 */
#include "UI/Gx/RenderResources.h"

#include "Core/EmbeddedFiles.h"
#include "UI/Gx/D3D11Resources.h"
#include "UI/Gx/NoiseVolume.h"

#include "CountingRenderer.h"
#include "RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace UI::Gx;

// The built-in library, or the built-in library with extra entries, searched while it lives.
class Library
{
public:
    // The table in force is noted before SetTable replaces it, so nested Library objects unwind to
    // the right table when destroyed in reverse order.
    explicit Library(std::vector<Core::EmbeddedFiles::Record> extra = {}) : previous(Core::EmbeddedFiles::GetTable())
    {
        // The loop stops at the record with a null name and does not copy it; otherwise the extra
        // entries would sit behind the end marker.
        for (const Core::EmbeddedFiles::Record* r = Core::EmbeddedFiles::GetBuiltInTable(); r->name; ++r)
            records.push_back(*r);
        records.insert(records.end(), extra.begin(), extra.end());
        // The null name ends the table for readers that walk it. It has to be added before data()
        // is taken, since growing the vector may move its storage.
        records.push_back({nullptr, 0, nullptr});
        Core::EmbeddedFiles::SetTable(records.data());
    }
    // The destructor body runs before the members are destroyed, so the table is switched back
    // while records still exists.
    ~Library() { Core::EmbeddedFiles::SetTable(previous); }

private:
    const Core::EmbeddedFiles::Record* previous;
    std::vector<Core::EmbeddedFiles::Record> records;
};

bool IsMultiSelection(const RenderProgramRow& row)
{
    return row.condition == ProgramMultiSelection;
}

// The member order matters: counting is built on the renderer inside inner, so inner must be
// constructed first and destroyed last.
struct Fixture
{
    Fixture() : counting(*inner) {}
    TestSupport::RecordingRenderer inner;
    TestSupport::CountingRenderer counting;
};

// A row is either a vertex or a fragment program, and the two kinds are counted apart. A name that
// was not requested must read as 0, which the feature level test relies on.
int Requests(TestSupport::CountingRenderer& renderer, const RenderProgramRow& row)
{
    return row.vertex ? renderer.vertexRequests[row.shader] : renderer.fragmentRequests[row.shader];
}

TEST(GxRenderResourcesTests, CreateMakesEveryProgramOfTheTableOnce)
{
    Library library;
    Fixture f;
    ASSERT_TRUE(f.inner);
    {
        // The block ends the life of resources before the final counts are read, while the
        // renderer it releases through is still alive.
        auto resources = RenderResources::Create(&f.counting);
        ASSERT_TRUE(resources);
        const RenderProgramRow* rows = GetRenderProgramTable();
        for (std::uint32_t i = 0; i < RenderResources::ProgramCount; ++i)
        {
            const RenderProgramRow& row = rows[i];
            EXPECT_EQ(Requests(f.counting, row), 1) << row.shader;
            if (row.vertex)
            {
                VertexProgram* program = resources->FindVertexProgram(row.shader);
                ASSERT_NE(program, nullptr) << row.shader;
                // An empty instancedShader name means that the row has no instanced variant, and
                // the program must then carry none.
                EXPECT_EQ(bool(program->instanced), row.instancedShader[0] != 0) << row.shader;
            }
            else
                EXPECT_NE(resources->FindFragmentShader(row.shader), nullptr) << row.shader;
        }
        // The sum is written out rather than derived from the table, so a change in the number of
        // programs made has to be matched here.
        EXPECT_EQ(f.counting.liveVertexPrograms + f.counting.liveFragmentShaders, 79);
        const auto& p = resources->programs;
        // Pointer equality shows that the paired programs refer to the same objects as the
        // programs record, not to second copies.
        EXPECT_EQ(resources->cadProgram.vertexProgram, p.ViewportCADVS);
        EXPECT_EQ(resources->cadProgram.fragmentShader, p.ViewportCADFS);
        EXPECT_EQ(resources->colorProgram.vertexProgram, p.ViewportColorVS);
        EXPECT_EQ(resources->colorProgram.fragmentShader, p.ViewportColorFS);
        EXPECT_EQ(resources->colorLineProgram.vertexProgram, p.ViewportColorLineVS);
        EXPECT_EQ(resources->colorLineProgram.fragmentShader, p.ViewportColorLineFS);
        EXPECT_EQ(resources->lineStipplingProgram.vertexProgram, p.LineStipplingVS);
        EXPECT_EQ(resources->lineStipplingProgram.fragmentShader, p.LineStipplingFS);
        EXPECT_TRUE(resources->labelFont);
        // The widget images are not in the library yet: absent, and no failure.
        EXPECT_FALSE(resources->cameraWidget);
        EXPECT_FALSE(resources->liveInformationIcons);
        ASSERT_NE(resources->noiseTexture, nullptr);
        EXPECT_EQ(resources->noiseTexture->kind, TextureKind3D);
        EXPECT_EQ(resources->noiseTexture->format, TextureFormat::R8);
        EXPECT_EQ(resources->noiseTexture->width, 64u);
        EXPECT_EQ(resources->noiseTexture->height, 64u);
        EXPECT_EQ(f.counting.liveTextures, 1);
        EXPECT_EQ(f.counting.liveVertexBuffers, 3);
        // Variants come from the cache and go with the record.
        const char* defines[] = {"USE_REFLECTION_PLANE_FILTER"};
        // Asked for after the count of 79, so the variants do not disturb it; the zero counts
        // below cover them as well.
        EXPECT_NE(resources->shaderCache.GetFragmentShader("DeferredGBufferFS", defines, 1), nullptr);
        EXPECT_NE(resources->shaderCache.GetVertexProgram("BasicVS"), nullptr);
    }
    EXPECT_EQ(f.counting.liveVertexPrograms, 0);
    EXPECT_EQ(f.counting.liveFragmentShaders, 0);
    EXPECT_EQ(f.counting.liveTextures, 0);
    EXPECT_EQ(f.counting.liveVertexBuffers, 0);
}

TEST(GxRenderResourcesTests, FeatureLevel10_1HasNoMultiSelectionPrograms)
{
    Library library;
    Fixture f;
    ASSERT_TRUE(f.inner);
    // Must be set before Create, which chooses the conditional rows while it walks the table.
    f.counting.featureLevel = 1;
    auto resources = RenderResources::Create(&f.counting);
    ASSERT_TRUE(resources);
    // A row skipped for its condition leaves a null pointer and Create still succeeds, unlike a
    // refused program, which makes Create fail.
    EXPECT_EQ(resources->programs.ViewportMultiSelectionVS, nullptr);
    EXPECT_EQ(resources->programs.ViewportMultiSelectionFS, nullptr);
    const RenderProgramRow* rows = GetRenderProgramTable();
    for (std::uint32_t i = 0; i < RenderResources::ProgramCount; ++i)
        EXPECT_EQ(Requests(f.counting, rows[i]), IsMultiSelection(rows[i]) ? 0 : 1) << rows[i].shader;
    EXPECT_NE(resources->programs.ViewportSelectionFS, nullptr);
    EXPECT_NE(resources->programs.DepthBufferDownsamplingCopyFS, nullptr);
}

TEST(GxRenderResourcesTests, OneMissingProgramFailsCreateAndReleasesEverything)
{
    Library library;
    // The first row, the instanced shader of a row, a conditional row on a device that needs it, a depth-copy row,
    // and the last row.
    for (const char* refused : {"DeferredGBufferVS", "DeferredGBufferInstancedVS", "ViewportMultiSelectionFS",
                                "DepthBufferDownsamplingCopyFS", "SSAOProcessingFS"})
    {
        SCOPED_TRACE(refused);
        // A new fixture for each name starts the counters at zero and keeps the earlier refusals
        // out.
        Fixture f;
        ASSERT_TRUE(f.inner);
        // The last name in the list is the one whose request is counted below, so a refused
        // request has to count as a request too.
        f.counting.refused.insert(refused);
        EXPECT_EQ(RenderResources::Create(&f.counting), nullptr);
        // Creation went on to the end of the table, then released what it had made; nothing else was made.
        EXPECT_EQ(f.counting.fragmentRequests["SSAOProcessingFS"], 1);
        EXPECT_EQ(f.counting.liveVertexPrograms, 0);
        EXPECT_EQ(f.counting.liveFragmentShaders, 0);
        EXPECT_EQ(f.counting.liveTextures, 0);
        EXPECT_EQ(f.counting.liveVertexBuffers, 0);
    }
}

TEST(GxRenderResourcesTests, WidgetImagesAreLoadedByTheirNames)
{
    // A picture of the library under a widget's name.
    const Core::EmbeddedFiles::Record* card = nullptr;
    for (const Core::EmbeddedFiles::Record* r = Core::EmbeddedFiles::GetBuiltInTable(); r->name; ++r)
        if (std::string(r->name) == "Images/VideoTestCard.png")
            card = r;
    ASSERT_NE(card, nullptr);
    // The 5 is the byte length of the literal: 0x89, P, N, G and a carriage return. That is
    // shorter than the eight-byte PNG signature, so decoding has to fail.
    Library library({{"Images/SmokeWidget.png", card->size, card->data},
                     {"Images/FocusPlaneWidget.png", 5, "\x89PNG\r"}}); // not a picture
    Fixture f;
    ASSERT_TRUE(f.inner);
    auto resources = RenderResources::Create(&f.counting);
    ASSERT_TRUE(resources);
    // A broken image ends up like an absent one, as an empty member, and neither makes Create
    // fail.
    ASSERT_TRUE(resources->smokeWidget);
    EXPECT_GT(resources->smokeWidget->GetWidth(), 0u);
    EXPECT_FALSE(resources->focusPlaneWidget);
    EXPECT_FALSE(resources->cameraWidget);
    EXPECT_FALSE(resources->reflectionPlaneWidget);
}

TEST(GxRenderResourcesTests, UnitBuffersHoldTheUnitShapes)
{
    struct Vertex
    {
        float x, y, z, u, v;
    };
    // Texture v runs against y: the corners at y = 0 have v = 1 and those at y = 1 have v = 0.
    const Vertex xy[4] = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}};
    const Vertex xz[4] = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}};
    for (auto [plane, expected] : {std::pair{0u, xy}, std::pair{1u, xz}})
    {
        const float* vertices = RenderResources::GetQuadVertices(plane);
        ASSERT_NE(vertices, nullptr);
        for (int i = 0; i < 4; ++i)
        {
            // Each vertex is five floats, so vertex 2 starts at float 10.
            const float* v = vertices + 5 * i;
            const Vertex& e = expected[i];
            EXPECT_TRUE(v[0] == e.x && v[1] == e.y && v[2] == e.z && v[3] == e.u && v[4] == e.v)
                << "plane " << plane << " vertex " << i;
        }
    }
    EXPECT_EQ(RenderResources::GetQuadVertices(2), nullptr);
    // Twelve vertices: the four edges of the unit square and both diagonals, each segment once.
    const float* box = RenderResources::GetMappingBoxVertices();
    // Segments are stored without direction, smaller end first: one drawn from (1, 1) to (0, 1) is
    // kept as (0, 1) to (1, 1). A segment drawn twice would leave fewer than six entries and fail
    // the comparison.
    std::set<std::pair<std::pair<float, float>, std::pair<float, float>>> segments;
    for (std::uint32_t i = 0; i < RenderResources::MappingBoxVertexCount; i += 2)
    {
        std::pair<float, float> a{box[3 * i], box[3 * i + 1]}, b{box[3 * i + 3], box[3 * i + 4]};
        EXPECT_EQ(box[3 * i + 2], 0.0f);
        EXPECT_EQ(box[3 * i + 5], 0.0f);
        segments.insert(a < b ? std::pair{a, b} : std::pair{b, a});
    }
    const std::set<std::pair<std::pair<float, float>, std::pair<float, float>>> expected = {
        {{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{0, 1}, {1, 1}}, {{0, 0}, {0, 1}}, {{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}};
    EXPECT_EQ(segments, expected);

    TestSupport::RecordingRenderer renderer;
    ASSERT_TRUE(renderer);
    VertexBuffer* quad = RenderResources::CreateQuad(&*renderer, 1);
    ASSERT_NE(quad, nullptr);
    // Four vertices of five 4-byte floats make 80 bytes; the texture coordinate follows three
    // floats of position, at offset 12.
    EXPECT_EQ(quad->buffer->GetSize(), 80u);
    EXPECT_EQ(quad->format.strides[0], 20u);
    EXPECT_EQ(quad->format.attributeCounts[0], 2);
    EXPECT_EQ(quad->format.attributes[0][1].semantic, 2u); // texture coordinate
    EXPECT_EQ(quad->format.attributes[0][1].offset, 12u);
    renderer->ReleaseVertexBuffer(quad);
    EXPECT_EQ(RenderResources::CreateQuad(&*renderer, 2), nullptr);
}

} // namespace
