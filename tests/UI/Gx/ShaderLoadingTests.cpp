/*
 * Tests how vertex programs and fragment shaders are made from embedded sources, directly by the
 * renderer and through ShaderCache. A test fills a ShaderLibrary, which swaps the global table of
 * embedded files, asks for programs by shader name, and compares both the result and the error
 * lines a LogRecorder caught meanwhile. The library is declared after the renderer, so the
 * previous table is back before the renderer is destroyed. The tests that compile or link real
 * GLSL also check line numbers and drawn pixels, while the cache test counts the requests that get
 * through to the renderer.
 */
#include "UI/Gx/D3D11Resources.h"
#include "UI/Gx/ShaderCache.h"

#include "CountingRenderer.h"
#include "RecordingRenderer.h"
#include "RendererTest.h"
#include "ShaderLibrary.h"
#include "Support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace UI::Gx;

constexpr const char* VertexSource = "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
constexpr const char* FragmentSource = "layout(location = 0) out vec4 result;\nvoid main() { result = vec4(1.0); }\n";

// Holds its own strings, so the results of Errors stay usable whatever happens to the recorder
// later.
struct Line
{
    std::string source;
    std::string message;
};

// Keeps error lines alone, in logged order, so messages of other levels don't disturb the counts
// and callers can rely on errors[0] coming before errors[1].
std::vector<Line> Errors(TestSupport::LogRecorder& log)
{
    std::vector<Line> lines;
    for (const auto& line : log.Lines())
        if (line.level == Core::LogError)
            lines.push_back({line.source, line.message});
    return lines;
}

TEST(GxShaderLoadingTests, VertexProgramsNeedEveryShaderTheyName)
{
    TestSupport::RecordingRenderer renderer;
    ASSERT_TRUE(renderer);
    TestSupport::ShaderLibrary library;
    library.Add("PlainVS", VertexSource);
    library.Add("InstancedVS", VertexSource);
    struct Case
    {
        // Both names go to CreateVertexProgram as they are. An empty or null instanced name asks
        // for a program without an instanced shader, which is not a failure.
        const char* plain;
        const char* instanced;
        bool made;
        bool withInstanced;
        const char* error; // the one line logged, or null
    };
    // The last case finds its plain shader and still expects no program: one missing name fails
    // the whole request, with a single error naming the missing file.
    const Case cases[] = {
        {"PlainVS", "", true, false, nullptr},
        {"PlainVS", nullptr, true, false, nullptr},
        {"PlainVS", "InstancedVS", true, true, nullptr},
        {"MissingVS", "InstancedVS", false, false, "Failed to find resource for 'Gx/Shaders/MissingVS.glsl'."},
        {"PlainVS", "MissingVS", false, false, "Failed to find resource for 'Gx/Shaders/MissingVS.glsl'."},
    };
    for (const Case& c : cases)
    {
        // The null name is replaced here because appending a null char pointer to a std::string is
        // undefined.
        SCOPED_TRACE(std::string(c.plain) + " + " + (c.instanced ? c.instanced : "(null)"));
        // A new recorder for each case keeps the errors of earlier cases out of the count.
        TestSupport::LogRecorder log;
        VertexProgram* program = renderer->CreateVertexProgram({c.plain, c.instanced});
        EXPECT_EQ(program != nullptr, c.made);
        if (program)
        {
            EXPECT_TRUE(program->plain);
            EXPECT_EQ(bool(program->instanced), c.withInstanced);
            renderer->ReleaseVertexProgram(program);
        }
        const auto errors = Errors(log);
        // Must be an ASSERT, since errors[0] is read below and would be out of range on an empty
        // list.
        ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
        if (c.error)
        {
            EXPECT_EQ(errors[0].source, "UI::Gx::D3D11Renderer::CreateVertexShader");
            EXPECT_EQ(errors[0].message, c.error);
        }
    }
}

TEST(GxShaderLoadingTests, FragmentShadersThatCannotBeReadAreLoggedByName)
{
    TestSupport::RecordingRenderer renderer;
    ASSERT_TRUE(renderer);
    TestSupport::ShaderLibrary library;
    library.Add("GoodFS", "// sampler 5 point\n// sampler 10 material\n" + std::string(FragmentSource));
    // The first 10 bytes of the zlib stream: the entry is found, but its data ends before the
    // source can be unpacked.
    library.AddEntry("DamagedFS", TestSupport::PackShader(FragmentSource).substr(0, 10));
    // The stream is whole here, but its length prefix claims 100000 bytes, far more than the
    // source that follows it.
    library.AddEntry("LongFS", TestSupport::PackShader(FragmentSource, 100000));
    struct Case
    {
        const char* name;
        const char* error;
    };
    // These messages carry the bare shader name, whereas the vertex ones carry the path, as in
    // 'Gx/Shaders/MissingVS.glsl'. Not found and found but unreadable are told apart by "find" and
    // "read".
    const Case cases[] = {
        {"GoodFS", nullptr},
        {"MissingFS", "Failed to find resource for 'MissingFS'."},
        {"DamagedFS", "Failed to read resource for 'DamagedFS'."},
        {"LongFS", "Failed to read resource for 'LongFS'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSupport::LogRecorder log;
        const char* defines[] = {"LOW_QUALITY"};
        FragmentShader* shader = renderer->CreateFragmentShader({c.name, defines, 1});
        EXPECT_EQ(shader != nullptr, c.error == nullptr);
        if (shader)
        {
            // The sampler lines of the source are the shader's table.
            EXPECT_EQ(shader->entry.shader->GetSamplers().slots[5], 2);
            EXPECT_EQ(shader->entry.shader->GetSamplers().slots[10], 7);
            // No sampler line names slot 6, so it has to stay None between the two that are set.
            EXPECT_EQ(shader->entry.shader->GetSamplers().slots[6], Platform::Gpu::SamplerTable::None);
            renderer->ReleaseFragmentShader(shader);
        }
        const auto errors = Errors(log);
        ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
        if (c.error)
        {
            EXPECT_EQ(errors[0].source, "UI::Gx::D3D11Renderer::CreateFragmentShader");
            EXPECT_EQ(errors[0].message, c.error);
        }
    }
}

// On OpenGL: the defines of the list reach the compiler before the source, and a source that does not compile is
// reported with the compiler's own messages, which count the source's lines.
TEST(GxShaderLoadingTests, DefinesReachTheCompilerAndItsMessagesAreLogged)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    TestSupport::ExpectGlErrors refusedSources;
    TestSupport::ShaderLibrary library;
    // Compiles only with WANTED defined; otherwise the #error on its second line stops it.
    library.Add("NeedsDefineFS",
                "#ifndef WANTED\n#error WANTED is not defined\n#endif\n" + std::string(FragmentSource));
    // Stored as Gx/Shaders/Common/Output.glsl, while BrokenFS includes it as "Common/Output.glsl",
    // so include names are relative to the shader folder.
    library.Add("Common/Output", "layout(location = 0) out vec4 result;\n");
    library.Add("BrokenFS", "#include \"Common/Output.glsl\"\nvoid main()\n{\n    result = undeclared;\n}\n");
    // WANTED comes second, so passing on just the first define of the list would fail the case
    // that should compile.
    const char* wanted[] = {"OTHER", "WANTED"};
    const char* other[] = {"OTHER"};
    struct Case
    {
        const char* name;
        const char* const* defines;
        std::uint32_t count;
        bool made;
    };
    for (const Case& c : {Case{"NeedsDefineFS", wanted, 2, true}, Case{"NeedsDefineFS", other, 1, false},
                          Case{"NeedsDefineFS", nullptr, 0, false}, Case{"BrokenFS", nullptr, 0, false}})
    {
        SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.count) + " defines");
        TestSupport::LogRecorder log;
        FragmentShader* shader = renderer->CreateFragmentShader({c.name, c.defines, c.count});
        EXPECT_EQ(shader != nullptr, c.made);
        // Runs for failed cases too, so the release has to accept null.
        renderer->ReleaseFragmentShader(shader);
        const auto errors = Errors(log);
        if (c.made)
        {
            EXPECT_TRUE(errors.empty());
            continue;
        }
        // A failed compile logs two errors: the summary with the shader's name and code, then the
        // compiler's text.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0].message, "Failed to create pixel shader for '" + std::string(c.name) + "' : 0x502.");
        EXPECT_EQ(errors[1].source, "UI::Gx::D3D11Renderer::CreateFragmentShader");
        // Mesa writes "0:line(column): error: ...".
        const char* line = std::string(c.name) == "BrokenFS" ? "0:4(" : "0:2(";
        EXPECT_NE(errors[1].message.find(line), std::string::npos) << errors[1].message;
    }
    library.Add("BrokenVS", "void main() { gl_Position = nothing; }\n");
    TestSupport::LogRecorder log;
    // With no instanced name just one shader is compiled, hence one pair of errors.
    EXPECT_EQ(renderer->CreateVertexProgram({"BrokenVS", ""}), nullptr);
    const auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].source, "UI::Gx::D3D11Renderer::CreateVertexShader");
    EXPECT_EQ(errors[0].message, "Failed to create vertex shader for 'BrokenVS' : 0x502.");
}

// A vertex program and a fragment shader that compile alone but do not fit together: their draws do nothing, and
// the linker's messages are logged once for the pair.
TEST(GxShaderLoadingTests, APairThatDoesNotLinkDrawsNothingAndIsLoggedOnce)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    TestSupport::ExpectGlErrors refusedLink;
    TestSupport::ShaderLibrary library;
    // Vertices 0, 1 and 2 land at (-1, 1), (3, 1) and (-1, -3). That triangle covers the whole
    // target, so any pixel can be checked, and it needs no vertex buffer.
    library.Add("TriangleVS", "layout(location = 0) out vec3 shade;\n"
                              "void main()\n{\n    shade = vec3(1.0);\n"
                              "    gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? -3.0 : 1.0, "
                              "0.0, 1.0);\n}\n");
    // Reads a vec4 at location 0 where TriangleVS writes a vec3. Each source is valid alone; the
    // conflict shows up when they are linked.
    library.Add("FourFS", "layout(location = 0) in vec4 shade;\nlayout(location = 0) out vec4 result;\n"
                          "void main() { result = shade; }\n");
    library.Add("ThreeFS", "layout(location = 0) in vec3 shade;\nlayout(location = 0) out vec4 result;\n"
                           "void main() { result = vec4(shade, 1.0); }\n");
    VertexProgram* program = renderer->CreateVertexProgram({"TriangleVS", ""});
    FragmentShader* mismatched = renderer->CreateFragmentShader({"FourFS", nullptr, 0});
    FragmentShader* matching = renderer->CreateFragmentShader({"ThreeFS", nullptr, 0});
    ASSERT_TRUE(program && mismatched && matching);
    TextureDescription description;
    description.flags = TextureShaderReadable | TextureTarget;
    description.width = description.height = 4;
    Texture* target = renderer->CreateTexture(description, nullptr);
    ASSERT_TRUE(target);
    // Starts after the shaders are made, so the errors counted below come from drawing.
    TestSupport::LogRecorder log;
    // Draws one triangle with the given shader into the target and returns the first byte of one
    // pixel.
    auto drawWith = [&](FragmentShader* shader) {
        CommandBuffer* buffer = renderer->AcquireCommandBuffer();
        {
            OutputDescription output;
            output.colors[0].texture = target;
            // The inner scope destroys the encoder before the buffer is committed.
            RenderCommandEncoder encoder(buffer, output);
            encoder.state.vertexProgram = program;
            encoder.state.fragmentShader = shader;
            encoder.Draw(PrimitiveTriangleList, 3, 0);
        }
        buffer->Commit();
        std::uint8_t pixel[4] = {};
        EXPECT_TRUE(renderer->ReadTexture(target, pixel, 1, 1, 1, 1));
        return int(pixel[0]);
    };
    EXPECT_EQ(drawWith(mismatched), 0); // the clear colour
    EXPECT_EQ(drawWith(mismatched), 0);
    // The same vertex program still draws with a fitting shader, so a failed link counts against
    // the pair and not against its parts.
    EXPECT_EQ(drawWith(matching), 255);
    const auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].source, "UI::Gx::D3D11Renderer::LinkProgram");
    // rfind from position 0 tests for a prefix. The linker's own wording varies by driver, so the
    // next check only asks that some text follows.
    EXPECT_EQ(errors[0].message.rfind("Failed to link program : ", 0), 0u) << errors[0].message;
    EXPECT_GT(errors[0].message.size(), std::string("Failed to link program : ").size());
    renderer->ReleaseTexture(target);
    renderer->ReleaseVertexProgram(program);
    renderer->ReleaseFragmentShader(mismatched);
    renderer->ReleaseFragmentShader(matching);
}

TEST(GxShaderCacheTests, EachProgramIsMadeOnceAndAFailureIsKept)
{
    TestSupport::RecordingRenderer inner;
    ASSERT_TRUE(inner);
    // Wraps the inner renderer and counts requests by shader name as well as live objects, which
    // shows whether the cache answered by itself.
    TestSupport::CountingRenderer renderer(*inner);
    TestSupport::ShaderLibrary library;
    library.Add("ColourVS", VertexSource);
    library.Add("ColourFS", FragmentSource);
    {
        // Lives in an inner scope so that its destructor has run before the live counts are
        // checked at the end.
        ShaderCache cache(&renderer);
        const char* low[] = {"LOW_QUALITY"};
        const char* high[] = {"HIGH_QUALITY"};
        const char* both[] = {"LOW_QUALITY", "TRANSP"};
        const char* swapped[] = {"TRANSP", "LOW_QUALITY"};
        FragmentShader* first = cache.GetFragmentShader("ColourFS", low, 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(cache.GetFragmentShader("ColourFS", low, 1), first);
        // Only the first count defines take part.
        EXPECT_EQ(cache.GetFragmentShader("ColourFS", both, 1), first);
        EXPECT_NE(cache.GetFragmentShader("ColourFS", high, 1), first);
        // The order of defines is part of the key: the same two names swapped give another shader.
        EXPECT_NE(cache.GetFragmentShader("ColourFS", both, 2), cache.GetFragmentShader("ColourFS", swapped, 2));
        EXPECT_NE(cache.GetFragmentShader("ColourFS", nullptr, 0), first);
        // The seven calls above reach the renderer five times, once for each distinct list of
        // defines.
        EXPECT_EQ(renderer.fragmentRequests["ColourFS"], 5); // low, high, both, swapped, none
        EXPECT_EQ(cache.GetFragmentShaderCount(), 5u);

        TestSupport::LogRecorder log;
        EXPECT_EQ(cache.GetFragmentShader("MissingFS", nullptr, 0), nullptr);
        // The null result is remembered, so the second call neither asks the renderer nor logs
        // again.
        EXPECT_EQ(cache.GetFragmentShader("MissingFS", nullptr, 0), nullptr);
        EXPECT_EQ(renderer.fragmentRequests["MissingFS"], 1);
        EXPECT_EQ(log.Messages(Core::LogError).size(), 1u);

        VertexProgram* program = cache.GetVertexProgram("ColourVS");
        ASSERT_NE(program, nullptr);
        // The cache names the shader as plain and instanced one.
        EXPECT_TRUE(program->instanced);
        EXPECT_EQ(cache.GetVertexProgram("ColourVS"), program);
        EXPECT_EQ(cache.GetVertexProgram("MissingVS"), nullptr);
        EXPECT_EQ(cache.GetVertexProgram("MissingVS"), nullptr);
        EXPECT_EQ(renderer.vertexRequests["ColourVS"], 1);
        EXPECT_EQ(renderer.vertexRequests["MissingVS"], 1);
        // Two names were requested but one program is alive, as the missing one produced nothing
        // to release.
        EXPECT_EQ(renderer.liveVertexPrograms, 1);
        EXPECT_EQ(renderer.liveFragmentShaders, 5);
    }
    // The cache's end releases what it made.
    EXPECT_EQ(renderer.liveVertexPrograms, 0);
    EXPECT_EQ(renderer.liveFragmentShaders, 0);
}

} // namespace
