// Light lists on OpenGL: the records as the shaders lay them out, what a program reads of them, and the clusters a
// pixel finds on the GPU against the CPU's grid.

#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/ShaderSources.h"

#include "Support/EmbeddedTable.h"
#include "Support/GlProgram.h"
#include "UI/Gx/LightTesting.h"
#include "UI/Gx/RendererTest.h"
#include "UI/Gx/ShaderLibrary.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace UI::Gx;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using TestSupport::MakeBeam;
using TestSupport::MakeSphere;

namespace
{

// The program's own library with the test's shaders beside it.
class TestShaders
{
public:
    TestShaders() : table(true) {}
    // Packs the text as the library stores its shaders and files it by bare name:
    // "ClusterProbeTestFS" goes to "Gx/Shaders/ClusterProbeTestFS.glsl". Add has to come before
    // the shader is created or its text asked for, since both look it up by that bare name.
    void Add(const std::string& name, const std::string& source)
    {
        const std::string packed = TestSupport::PackShader(source);
        table.Put("Gx/Shaders/" + name + ".glsl", std::vector<std::uint8_t>(packed.begin(), packed.end()));
    }
    // The text the compiler gets for the shader, its pieces put in.
    std::string Text(const std::string& name)
    {
        std::string source;
        bool found = false;
        // A failed load is recorded as a test failure but does not stop here, so the caller still
        // gets a string, put together from whatever was loaded. The null list and zero count after
        // it ask for the variant without defines.
        EXPECT_TRUE(LoadShaderSource(name.c_str(), source, found)) << name;
        return AssembleShaderVariant(source, nullptr, 0);
    }

private:
    TestSupport::EmbeddedTable table;
};

// Reads every field of one record of each kind, so that the linker keeps them all.
constexpr const char* BeamRecordsShader = R"(#include "Common/LightClusters.glsl"
#include "Common/BeamLightSources.glsl"
layout(location = 0) out vec4 result;
void main()
{
    LightSource s = lightSources[int(gl_FragCoord.x) & 127];
    vec4 v = s.Color + s.Position + s.ApertureCenter + s.Direction + s.ImageTextureMatrixTranspose[1]
           + s.ShadowTextureMatrixTranspose[2] + s.FrustumPlanes[5] + apertureData[0] + apertureColorData[0];
    v.x += float(s.BeamIndex + s.IntensityIndex + s.IsConeShape + s.ApertureCount + s.ApertureRound
                 + s.CanUseSingleIntensity + s.ApertureDataStart + s.VolumetricSampleCount + s.VolumetricImageLod
                 + s.UseMaskMap + ClusterLight(ClusterLights(0u), 0u))
           + s.ConeHeight + s.CosAngle + s.FieldAngle + s.ApertureModelSize;
    result = v;
}
)";

// The sum uses every field of the record. The index is masked with 127 to stay inside the block's
// 128 records, and as it follows the pixel's column, the whole array is addressed rather than one
// fixed element.
constexpr const char* OmniRecordsShader = R"(#include "Common/OmniLightSources.glsl"
layout(location = 0) out vec4 result;
void main()
{
    OmniLightSource s = lightSources[int(gl_FragCoord.x) & 127];
    result = s.Color + s.Position + s.ShadowPosition
           + vec4(s.LightRadius + s.MaxDistance + s.CutoffFadeStart + s.CutoffFadeRange + float(s.ImageIndex));
}
)";

// Asks the linked program for one integer property of a named variable or block. A name the linker
// does not report fails the test and gives -1, which equals none of the expected values, so the
// caller's comparison fails too and prints its own name. The context must be current.
GLint Query(GLuint program, GLenum interface, const char* name, GLenum property)
{
    const GLuint index = glGetProgramResourceIndex(program, interface, name);
    EXPECT_NE(index, GL_INVALID_INDEX) << name;
    if (index == GL_INVALID_INDEX)
        return -1;
    // Stays -1 if GL raises an error and writes nothing, so that cannot pass for an offset or
    // binding of 0.
    GLint value = -1;
    glGetProgramResourceiv(program, interface, index, 1, &property, 1, nullptr, &value);
    return value;
}

// What a pixel found in the cluster it computed: the cluster, its count, the sum of its light positions and the
// count of its whole tile.
constexpr const char* ClusterProbeShader = R"(#include "Common/ViewData.glsl"
#include "Common/LightClusters.glsl"
layout(binding = 5) uniform sampler2D depths;
layout(location = 0) out uint cluster;
layout(location = 1) out uint count;
layout(location = 2) out uint positions;
layout(location = 3) out uint tileCount;
void main()
{
    float z = texelFetch(depths, ivec2(gl_FragCoord.xy), 0).r;
    cluster = PixelCluster(gl_FragCoord.xy, viewportSize, z);
    uvec2 lights = ClusterLights(cluster);
    count = lights.y;
    positions = 0u;
    for (uint i = 0u; i < lights.y; ++i)
        positions += ClusterLight(lights, i) + 1u;
    tileCount = TileLights(PixelTile(gl_FragCoord.xy, viewportSize)).y;
}
)";

// What a program reads of the first beam record: a point through the image texture matrix, the colour, a frustum
// plane and four scalars.
constexpr const char* BeamReadShader = R"(#include "Common/BeamLightSources.glsl"
layout(location = 0) out vec4 transformed;
layout(location = 1) out vec4 colour;
layout(location = 2) out vec4 plane;
layout(location = 3) out vec4 scalars;
void main()
{
    LightSource s = lightSources[0];
    transformed = TransformByStoredRows(s.ImageTextureMatrixTranspose, vec3(1.0, 2.0, 3.0));
    colour = s.Color;
    plane = s.FrustumPlanes[2];
    scalars = vec4(s.CosAngle, float(s.ApertureDataStart), float(s.ApertureCount), apertureData[s.ApertureDataStart].w);
}
)";

// A full-screen program of the test's own fragment shader, drawn with a light list into an output.
class Probe
{
public:
    // The source goes into the library first because CreateFragmentShader is handed just the name
    // and finds the text there. The vertex shader, ScreenspaceVS, is the library's own.
    Probe(D3D11Renderer& renderer, const char* name, const char* source) : renderer(renderer)
    {
        shaders.Add(name, source);
        program = renderer.CreateVertexProgram({"ScreenspaceVS", nullptr});
        shader = renderer.CreateFragmentShader({name, nullptr, 0});
    }
    // The programs go back through the renderer, so the renderer must outlive the probe. The tests
    // declare the probe after the renderer, and locals are destroyed in reverse order.
    ~Probe()
    {
        renderer.ReleaseVertexProgram(program);
        renderer.ReleaseFragmentShader(shader);
    }
    // To be asserted before Draw, which uses both pointers unchecked.
    bool Ready() const { return program && shader; }
    // One draw, the texture at slot 5; committed and run.
    void Draw(const OutputDescription& output, LightList* list, Texture* texture = nullptr)
    {
        CommandBuffer* buffer = renderer.AcquireCommandBuffer();
        {
            // The encoder lives in its own block so that it is destroyed, and its recording
            // finished, before the buffer is committed below.
            RenderCommandEncoder encoder(buffer, output);
            // The list travels with the draw list, not with the encoder's state like the programs
            // and the texture. It has to be set before the draw that reads it.
            encoder.GetDrawList()->lightList = list;
            encoder.state.vertexProgram = program;
            encoder.state.fragmentShader = shader;
            // Entry 0 here is what the shader declares as binding 5, the sampler "depths" of the
            // cluster probe. A shader without a texture leaves it null.
            encoder.state.textures[0] = texture;
            // Three vertices without a vertex buffer: one triangle large enough to cover the
            // output, so the fragment shader runs once for each pixel.
            encoder.Draw(PrimitiveTriangleList, 3, 0);
        }
        // Waits for the GPU, so the callers can read the targets back straight after Draw.
        CommitAndWait(buffer);
    }

private:
    D3D11Renderer& renderer;
    // A member rather than a local of the constructor, so the test's shader stays in the library
    // for as long as the probe draws with it.
    TestShaders shaders;
    VertexProgram* program = nullptr;
    FragmentShader* shader = nullptr;
};

} // namespace

// The records' layout in a linked program is the table's: every offset, the stride of 352 and 80 bytes, column
// matrices 16 bytes apart, and the storage blocks at the binding points the renderer binds.
TEST(GxLightListsTests, TheRecordsLayOutAsTheRendererPacksThem)
{
    Platform::Gpu::Device* device = TestSupport::GetGpuTestDevice();
    if (!device)
        GPU_TEST_SKIP_WITHOUT_CONTEXT();
    TestShaders shaders;
    shaders.Add("BeamRecordsTestFS", BeamRecordsShader);
    shaders.Add("OmniRecordsTestFS", OmniRecordsShader);
    const std::string beamText = shaders.Text("BeamRecordsTestFS");
    const std::string omniText = shaders.Text("OmniRecordsTestFS");
    // Held to the end of the test: compiling, every query and the two deletes at the end are plain
    // GL calls that need the context current on this thread.
    Platform::Gpu::ContextLock lock(*device);
    ASSERT_TRUE(lock.IsCurrent());
    const GLuint beams = TestSupport::CompileProgram(TestSupport::FullScreenVertexShader, beamText.c_str());
    const GLuint omni = TestSupport::CompileProgram(TestSupport::FullScreenVertexShader, omniText.c_str());
    struct Field
    {
        const char* name;
        std::size_t offset;
    };
    // The offsets the C++ compiler gave the record. The plane array is asked for as
    // "FrustumPlanes[0]", since GL names an array of plain values by its first element.
    const Field beamFields[] = {
        {"BeamIndex", offsetof(LightSource, BeamIndex)},
        {"IntensityIndex", offsetof(LightSource, IntensityIndex)},
        {"IsConeShape", offsetof(LightSource, IsConeShape)},
        {"ConeHeight", offsetof(LightSource, ConeHeight)},
        {"Color", offsetof(LightSource, Color)},
        {"Position", offsetof(LightSource, Position)},
        {"ApertureCenter", offsetof(LightSource, ApertureCenter)},
        {"Direction", offsetof(LightSource, Direction)},
        {"CosAngle", offsetof(LightSource, CosAngle)},
        {"FieldAngle", offsetof(LightSource, FieldAngle)},
        {"ImageTextureMatrixTranspose", offsetof(LightSource, ImageTextureMatrixTranspose)},
        {"ShadowTextureMatrixTranspose", offsetof(LightSource, ShadowTextureMatrixTranspose)},
        {"ApertureCount", offsetof(LightSource, ApertureCount)},
        {"ApertureModelSize", offsetof(LightSource, ApertureModelSize)},
        {"ApertureRound", offsetof(LightSource, ApertureRound)},
        {"CanUseSingleIntensity", offsetof(LightSource, CanUseSingleIntensity)},
        {"ApertureDataStart", offsetof(LightSource, ApertureDataStart)},
        {"VolumetricSampleCount", offsetof(LightSource, VolumetricSampleCount)},
        {"VolumetricImageLod", offsetof(LightSource, VolumetricImageLod)},
        {"UseMaskMap", offsetof(LightSource, UseMaskMap)},
        {"FrustumPlanes[0]", offsetof(LightSource, FrustumPlanes)},
    };
    // The table of the shaders, written out, so that the C++ record is held to it as well.
    const std::size_t tableOffsets[] = {0,   4,   8,   12,  16,  32,  48,  64,  80,  84, 96,
                                        160, 224, 228, 232, 236, 240, 244, 248, 252, 256};
    // The two arrays are matched by index alone, so a field added to one must be added to the
    // other at the same place.
    static_assert(std::size(tableOffsets) == std::size(beamFields));
    // Three layouts are held together: the linker's against the C++ record, and the C++ record
    // against the written table. For example FieldAngle ends at 88, but a matrix starts on a
    // multiple of 16, so the image matrix lies at 96, its 64 bytes end at 160 where the shadow
    // matrix starts, and that ends at 224 with ApertureCount.
    for (std::size_t i = 0; i < std::size(beamFields); ++i)
    {
        const std::string name = std::string("lightSources[0].") + beamFields[i].name;
        EXPECT_EQ(Query(beams, GL_BUFFER_VARIABLE, name.c_str(), GL_OFFSET), GLint(beamFields[i].offset)) << name;
        EXPECT_EQ(beamFields[i].offset, tableOffsets[i]) << name;
        // The distance from one record to the next. The planes start at 256 and six of them take
        // 96 bytes, which gives the 352.
        EXPECT_EQ(Query(beams, GL_BUFFER_VARIABLE, name.c_str(), GL_TOP_LEVEL_ARRAY_STRIDE), 352) << name;
    }
    // Four columns of 16 bytes make the 64 bytes between the two matrices' offsets. With row major
    // off, the stored floats are read column by column, so a matrix uploaded untransposed would
    // reach the shader with rows and columns swapped.
    EXPECT_EQ(Query(beams, GL_BUFFER_VARIABLE, "lightSources[0].ImageTextureMatrixTranspose", GL_MATRIX_STRIDE), 16);
    EXPECT_EQ(Query(beams, GL_BUFFER_VARIABLE, "lightSources[0].ImageTextureMatrixTranspose", GL_IS_ROW_MAJOR), 0);
    EXPECT_EQ(Query(beams, GL_BUFFER_VARIABLE, "lightSources[0].FrustumPlanes[0]", GL_ARRAY_STRIDE), 16);
    // 128 records of 352 bytes, the count that the mask of 127 in the test shader relies on.
    EXPECT_EQ(Query(beams, GL_SHADER_STORAGE_BLOCK, "LightSources", GL_BUFFER_DATA_SIZE), 45056);
    // Here the written numbers come first and the C++ offsets follow in the next array, the other
    // way round from the beams. Both must keep the same order.
    const Field omniFields[] = {
        {"Color", 0},        {"Position", 16},        {"ShadowPosition", 32},  {"LightRadius", 48},
        {"MaxDistance", 52}, {"CutoffFadeStart", 56}, {"CutoffFadeRange", 60}, {"ImageIndex", 64},
    };
    const std::size_t omniOffsets[] = {
        offsetof(OmniLightSource, Color),           offsetof(OmniLightSource, Position),
        offsetof(OmniLightSource, ShadowPosition),  offsetof(OmniLightSource, LightRadius),
        offsetof(OmniLightSource, MaxDistance),     offsetof(OmniLightSource, CutoffFadeStart),
        offsetof(OmniLightSource, CutoffFadeRange), offsetof(OmniLightSource, ImageIndex)};
    for (std::size_t i = 0; i < std::size(omniFields); ++i)
    {
        const std::string name = std::string("lightSources[0].") + omniFields[i].name;
        EXPECT_EQ(Query(omni, GL_BUFFER_VARIABLE, name.c_str(), GL_OFFSET), GLint(omniFields[i].offset)) << name;
        EXPECT_EQ(omniOffsets[i], omniFields[i].offset) << name;
        // The last field ends at 68, and the record is rounded up to 80 because its vec4 members
        // align it to 16 bytes. A C++ record without that padding would put the second light 12
        // bytes too early.
        EXPECT_EQ(Query(omni, GL_BUFFER_VARIABLE, name.c_str(), GL_TOP_LEVEL_ARRAY_STRIDE), 80) << name;
    }
    // 128 records of 80 bytes.
    EXPECT_EQ(Query(omni, GL_SHADER_STORAGE_BLOCK, "OmniLightSources", GL_BUFFER_DATA_SIZE), 10240);
    using Platform::Gpu::PixelShaderBuffer;
    struct Block
    {
        const char* name;
        PixelShaderBuffer binding;
    };
    for (const Block& block : {Block{"LightSources", PixelShaderBuffer::LightSources},
                               Block{"ClusteredLightingData", PixelShaderBuffer::ClusteredLightingData},
                               Block{"ClusteredLightIndexList", PixelShaderBuffer::ClusteredLightIndexList},
                               Block{"ApertureData", PixelShaderBuffer::ApertureData},
                               Block{"ApertureColorData", PixelShaderBuffer::ApertureColorData}})
        EXPECT_EQ(Query(beams, GL_SHADER_STORAGE_BLOCK, block.name, GL_BUFFER_BINDING), GLint(block.binding))
            << block.name;
    // The omni block is checked in its own program, as it is not part of the beam shader.
    EXPECT_EQ(Query(omni, GL_SHADER_STORAGE_BLOCK, "OmniLightSources", GL_BUFFER_BINDING), 0);
    glDeleteProgram(beams);
    glDeleteProgram(omni);
}

// A program drawn with a beam list reads its first record as packed: a point through the stored rows of the
// transposed image texture matrix is the matrix applied to it, and the apertures lie in the light's own entries.
TEST(GxLightListsTests, AProgramReadsTheRecordsAndAperturesAsPacked)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    Probe probe(*renderer, "BeamReadTestFS", BeamReadShader);
    ASSERT_TRUE(probe.Ready());
    // Three lights with seven aperture entries each, so the lights' entries start at 0, 7 and 14.
    // An odd stride keeps a wrong multiple from landing on the right entry by chance.
    LightListDescription description;
    description.kind = LightListBeams;
    description.capacity = 3;
    description.apertureEntriesPerLight = 7;
    LightList* list = renderer->CreateLightList(description);
    ASSERT_TRUE(list);
    BeamLight beam = MakeBeam(Vector3f(1, 2, 3), Vector3f(0, -1, 0), 0.8f, 20.0f);
    // Moving, turning and unequal scaling do not commute, so a transposed matrix or a swapped
    // order gives a different point. The numbers are also different on each axis.
    beam.imageTextureMatrix =
        Matrix4f::Translation(0.5f, -1, 2) * Matrix4f::RotationZ(0.3f) * Matrix4f::Scaling(2, 3, 4);
    beam.frustumPlanes[2] = {0.25f, -0.5f, 0.75f, 9.0f};
    beam.apertureDataStart = 2;
    beam.apertureCount = 2;
    // A default light goes in slot 0, slot 1 is never set and the beam is in slot 2, yet the
    // shader reads the beam from record 0. Records are thus packed without the unlit slots, while
    // the apertures stay at the place of their slot.
    BeamLight off;
    renderer->SetBeamLight(list, 0, off);
    renderer->SetBeamLight(list, 2, beam);
    const Vector2f centres[2] = {{0.1f, 0.2f}, {0.3f, 0.4f}}, sizes[2] = {{0.5f, 0.6f}, {0.7f, 0.8f}};
    renderer->SetLightApertures(list, 2, {2, centres, sizes});
    const TestSupport::TestCamera camera;
    // Comes after the lights and apertures are set and before the draw, because the draw reads
    // what this update puts in the GPU buffers.
    renderer->UpdateLightClusters(list, camera.view.m, camera.projection.m);
    TextureDescription targetDescription;
    // Full floats hold negative values and values above 1 unchanged, so most results below can be
    // compared exactly.
    targetDescription.format = TextureFormat::Rgba32F;
    targetDescription.flags = TextureShaderReadable | TextureTarget;
    targetDescription.width = targetDescription.height = 2;
    OutputDescription output;
    Texture* targets[4];
    // Target i receives the shader's output at location i: the point, the colour, the plane and
    // the scalars.
    for (int i = 0; i < 4; ++i)
    {
        targets[i] = renderer->CreateTexture(targetDescription, nullptr);
        ASSERT_TRUE(targets[i]);
        output.colors[i].texture = targets[i];
    }
    probe.Draw(output, list);
    // Each target is 2 x 2 pixels of four floats, 16 in all. The pixels are alike, so the checks
    // look at the first one.
    float read[4][16];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(renderer->ReadTexture(targets[i], read[i], 0, 0, 2, 2));
    const Vector3f expected = Matrix4f::TransformPoint(beam.imageTextureMatrix, Vector3f(1, 2, 3));
    EXPECT_NEAR(read[0][0], expected.x, 1e-4f);
    EXPECT_NEAR(read[0][1], expected.y, 1e-4f);
    EXPECT_NEAR(read[0][2], expected.z, 1e-4f);
    // A matrix made of moves, turns and scales leaves w at 1. A translation that ended up in the
    // wrong row would show here.
    EXPECT_NEAR(read[0][3], 1.0f, 1e-5f);
    // The record carries the colour already multiplied by the intensity.
    EXPECT_FLOAT_EQ(read[1][0], beam.color.x * beam.intensity);
    EXPECT_FLOAT_EQ(read[1][1], beam.color.y * beam.intensity);
    EXPECT_EQ(read[1][3], 0.0f);
    EXPECT_EQ(read[2][1], -0.5f);
    EXPECT_EQ(read[2][3], 9.0f);
    // The beam was made with 0.8, and the record holds the cosine of half of it.
    EXPECT_FLOAT_EQ(read[3][0], std::cos(0.4f));
    EXPECT_EQ(read[3][1], 14.0f) << "light 2's entries start at 2 x 7";
    EXPECT_EQ(read[3][2], 2.0f);
    EXPECT_EQ(read[3][3], 0.6f) << "the first entry's size y";
    // Buffer A holds the two entries at the light's place and nothing else.
    std::vector<float> entries(3 * 7 * 4, -1.0f);
    {
        // The buffer is read with a direct GL call, so the context is taken for just this block.
        // The floats start as -1, which matches no expected value, so any the read does not fill
        // fail the check.
        Platform::Gpu::ContextLock lock(renderer->GetDevice());
        glGetNamedBufferSubData(list->apertureData[0]->GetName(), 0, GLsizeiptr(entries.size() * 4), entries.data());
    }
    const float firstEntries[8] = {0.1f, 0.2f, 0.5f, 0.6f, 0.3f, 0.4f, 0.7f, 0.8f};
    // Entry 14 times four floats is 56, and two entries take eight floats, up to 64. Each entry is
    // the centre's x and y, then the size's x and y. The other 76 of the 84 floats must be 0.
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i], i >= 56 && i < 64 ? firstEntries[i - 56] : 0.0f) << "float " << i;
    for (Texture* target : targets)
        renderer->ReleaseTexture(target);
    renderer->ReleaseLightList(list);
}

// A probe program finds each pixel's cluster from its depth, as the lighting programs will, and reads the grid
// and index list the update uploaded: at 1,000 random pixels and depths it finds what the CPU finds in its copies.
TEST(GxLightListsTests, APixelsClusterOnTheGpuIsTheCpusCluster)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    Probe probe(*renderer, "ClusterProbeTestFS", ClusterProbeShader);
    ASSERT_TRUE(probe.Ready());
    constexpr std::uint32_t Width = 250, Height = 142;
    const TestSupport::TestCamera camera;
    // A fixed seed, so a failure comes back on the next run with the same pixels and lights.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Depths over the whole range, half of them spread evenly over the slices.
    std::vector<float> depths(Width * Height);
    for (float& z : depths)
    {
        if (random() & 1)
            z = unit(random);
        else
        {
            // Distances from 0.1 to 2000 with equal shares for equal ratios: 0 gives 0.1, 0.5
            // gives about 14.1 and 1 would give 2000.
            const float d = 0.1f * std::pow(20000.0f, unit(random));
            // The depth of that distance for planes at 0.1 and 2000: 0.1 gives 0, 14.1 gives about
            // 0.993 and 2000 gives 1. Even steps in depth would crowd near the eye, as a depth of
            // 0.5 is only about 0.2 away, which is why half of the values are made from distances.
            z = (2000.0f - 200.0f / d) / 1999.9f;
        }
    }
    TextureDescription depthDescription;
    depthDescription.format = TextureFormat::R32F;
    depthDescription.flags = TextureShaderReadable;
    depthDescription.width = Width;
    depthDescription.height = Height;
    Texture* depthTexture = renderer->CreateTexture(depthDescription, depths.data());
    ASSERT_TRUE(depthTexture);
    TextureDescription targetDescription = depthDescription;
    // Whole numbers, to match the shader's uint outputs and to compare without rounding.
    targetDescription.format = TextureFormat::R32U;
    targetDescription.flags = TextureShaderReadable | TextureTarget;
    Texture* targets[4];
    for (Texture*& target : targets)
    {
        target = renderer->CreateTexture(targetDescription, nullptr);
        ASSERT_TRUE(target);
    }
    for (std::uint32_t kind : {LightListBeams, LightListSpheres})
    {
        SCOPED_TRACE(kind == LightListBeams ? "beams" : "spheres");
        LightListDescription description;
        description.kind = kind;
        description.capacity = 48;
        description.apertureEntriesPerLight = 1;
        LightList* list = renderer->CreateLightList(description);
        ASSERT_TRUE(list);
        for (std::uint32_t i = 0; i < 48; ++i)
        {
            // The lights lie in x from -40 to 40, y from -2 to 12 and z from -300 to 8, so they
            // spread over many tiles and slices.
            const Vector3f place(-40 + 80 * unit(random), -2 + 14 * unit(random), -300 + 308 * unit(random));
            if (kind == LightListBeams)
                renderer->SetBeamLight(list, i,
                                       MakeBeam(place, Vector3f(unit(random) - 0.5f, -1, unit(random) - 0.5f),
                                                0.2f + unit(random), 5 + 60 * unit(random)));
            else
                renderer->SetSphereLight(list, i, MakeSphere(place, 1 + 20 * unit(random)));
        }
        // Builds the clusters and uploads them. The list's own grid and indices, read below, are
        // the CPU's copies of the same data.
        renderer->UpdateLightClusters(list, camera.view.m, camera.projection.m);
        OutputDescription output;
        for (int i = 0; i < 4; ++i)
            output.colors[i].texture = targets[i];
        probe.Draw(output, list, depthTexture);
        std::vector<std::uint32_t> read[4];
        for (int i = 0; i < 4; ++i)
        {
            read[i].resize(Width * Height);
            ASSERT_TRUE(renderer->ReadTexture(targets[i], read[i].data(), 0, 0, Width, Height));
        }
        std::set<std::uint32_t> counts;
        int wrong = 0;
        for (int sample = 0; sample < 1000; ++sample)
        {
            const std::uint32_t x = random() % Width, y = random() % Height;
            const std::size_t at = std::size_t(y) * Width + x;
            // The CPU gets the same pixel and the same depth the shader fetched, so any difference
            // lies in the cluster computation itself.
            const std::uint32_t cluster = GetPixelCluster(x, y, Width, Height, depths[at]);
            // The grid holds a pair for each cluster, the offset into the index list and the
            // count: cluster 10 has them at 20 and 21.
            const std::uint32_t offset = list->grid[2 * cluster], count = list->grid[2 * cluster + 1];
            std::uint32_t positions = 0;
            // One is added to each index so that light 0 counts too: lights 0 and 2 give 1 + 3 =
            // 4. The shader forms the same sum.
            for (std::uint32_t i = 0; i < count; ++i)
                positions += list->indices[offset + i] + 1;
            // Behind the clusters of the slices the grid has one more pair for each tile, covering
            // its whole depth. Clusters are numbered slice by slice, so the remainder by the tile
            // count is the tile, and the + 1 takes the count of its pair.
            const std::uint32_t tileCount = list->grid[2 * (SliceClusterCount + cluster % ClusterTiles) + 1];
            const std::uint32_t expected[4] = {cluster, count, positions, tileCount};
            bool same = true;
            for (int i = 0; i < 4; ++i)
                same = same && read[i][at] == expected[i];
            // The counter goes up for each mismatch, but just the first five are described, to
            // keep a broken run readable. The total is checked after the loop.
            if (!same && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") at depth " << depths[at]
                              << ": the GPU found cluster " << read[0][at] << " with " << read[1][at]
                              << " lights, the CPU cluster " << cluster << " with " << count;
            counts.insert(count);
        }
        EXPECT_EQ(wrong, 0);
        // Guards against a hollow pass: if nearly all samples fell in empty clusters, the GPU and
        // CPU would agree without showing much.
        EXPECT_GE(counts.size(), 4u) << "the pixels see clusters of different counts";
        // Each kind has its own list, released before the next is made. The targets and the depth
        // texture serve both kinds and are released after the loop.
        renderer->ReleaseLightList(list);
    }
    for (Texture* target : targets)
        renderer->ReleaseTexture(target);
    renderer->ReleaseTexture(depthTexture);
}
