/*
 * Follows a shader's text from its packed bytes to the string made ready for compiling: unpacking,
 * splicing in included pieces, reading the sampler lines, and putting the version and the defines
 * in front. Further tests pin the names of shader variants, which are computed from the define
 * list, and the lists that each variant family spells out. Naming, assembly and unpacking get
 * their input directly. Loading looks its sources up by name, so those tests first set up a
 * library of entries or switch to the built-in table.
 */
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/ShaderSources.h"

#include "ShaderLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace UI::Gx;

// Keeps the order of the defines, which is part of the name. Meant for lists with entries: data()
// of an empty vector may be null, and a null list is named differently from an empty one.
std::string Suffix(const std::vector<const char*>& defines)
{
    return GetShaderVariantSuffix(defines.data(), std::uint32_t(defines.size()));
}

TEST(GxShaderSourcesTests, VariantSuffixesNameTheDefineList)
{
    struct Case
    {
        std::vector<const char*> defines;
        const char* suffix;
    };
    // The suffixes are written out, not computed, so a change to the calculation fails here even
    // if the names stay distinct.
    const Case cases[] = {
        {{"LOW_QUALITY"}, "_0x0ff34315"},
        {{"USE_REFLECTION_PLANE_FILTER"}, "_0xf30de39c"},
        {{"USE_ANY_APERTURE", "DONT_USE_MASK_MAP", "APERTURE_MAX_COUNT_19"}, "_0x027669a8"},
        {{}, "_0x5e81c8ed"}, // a list without entries: the bare starting state
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> defines = c.defines;
        // A null list would get no suffix at all, so the empty case needs some valid pointer. With
        // a count of 0 it does not matter that it points at an unrelated string.
        const char* const* list = defines.empty() ? &c.suffix : defines.data(); // not null, even when empty
        EXPECT_EQ(GetShaderVariantSuffix(list, std::uint32_t(defines.size())), c.suffix);
    }
    EXPECT_EQ(GetShaderVariantSuffix(nullptr, 0), "");
}

TEST(GxShaderSourcesTests, EveryOrderOfTheDefinesNamesAnotherVariant)
{
    const char* defines[] = {"APERTURE_MAX_COUNT_19", "DONT_USE_MASK_MAP", "USE_ANY_APERTURE"};
    // Must start in ascending order: std::next_permutation returns false once it passes the last
    // order, so starting at 2, 1, 0 would end the loop after one round.
    int order[] = {0, 1, 2};
    std::set<std::string> suffixes;
    int orders = 0;
    do
    {
        suffixes.insert(Suffix({defines[order[0]], defines[order[1]], defines[order[2]]}));
        ++orders;
    } while (std::next_permutation(std::begin(order), std::end(order)));
    // Shows that the loop went through all 3! = 6 orders, so that six suffixes below mean no two
    // orders share one.
    EXPECT_EQ(orders, 6);
    EXPECT_EQ(suffixes.size(), 6u);
}

TEST(GxShaderSourcesTests, AVariantIsTheVersionTheDefinesInOrderAndTheSourceFromLineOne)
{
    const char* defines[] = {"TRANSP", "SMOKE_BOX_COUNT_2"};
    EXPECT_EQ(AssembleShaderVariant("void main() {}\n", defines, 2),
              "#version 450 core\n#define TRANSP\n#define SMOKE_BOX_COUNT_2\n#line 1\nvoid main() {}\n");
    EXPECT_EQ(AssembleShaderVariant("x", nullptr, 0), "#version 450 core\n#line 1\nx");
}

TEST(GxShaderSourcesTests, SamplerLinesNameTheSamplerOfEachUnit)
{
    // Units come out of order and with uneven spacing, since a line is read by its number and
    // kind, not by its position.
    const std::string source = "// sampler 5 linear\n"
                               "  //   sampler 6 point   \n"
                               "// sampler 7 repeating\n"
                               "// sampler 10 material\n"
                               "// sampler 9 anisotropicZeroClamp\n"
                               "// sampler 8 fuzzy\n"    // no such kind
                               "// sampler 16 linear\n"  // no such unit
                               "// sampler -1 linear\n"  // no such unit
                               "/* sampler 4 point */\n" // not a sampler line
                               "// samplers 3 point\n";  // nor this
    const Platform::Gpu::SamplerTable table = ReadSamplerTable(source);
    std::array<int, Platform::Gpu::SamplerTable::UnitCount> expected;
    // Starting from None also checks the refused lines: units 3, 4 and 8 must stay without a
    // sampler.
    expected.fill(Platform::Gpu::SamplerTable::None);
    expected[5] = 0;
    expected[6] = 2;
    expected[7] = 1;
    expected[9] = 6;
    expected[10] = 7;
    for (std::size_t unit = 0; unit < expected.size(); ++unit)
        EXPECT_EQ(table.slots[unit], expected[unit]) << "unit " << unit;
}

// Entries over memory of exactly their size, so that a read past an entry is a fault the sanitizer reports.
struct ExactEntry
{
    explicit ExactEntry(const std::string& bytes) : size(bytes.size()), data(new char[std::max<std::size_t>(1, size)])
    {
        std::copy(bytes.begin(), bytes.end(), data.get());
    }
    Core::EmbeddedFiles::Record Record() const { return {"Gx/Shaders/Test.glsl", size, data.get()}; }
    // Has to stay declared before data: members are initialized in declaration order, and the
    // allocation of data reads size.
    std::size_t size;
    std::unique_ptr<char[]> data;
};

TEST(GxShaderSourcesTests, DamagedEntriesGiveNoSource)
{
    const std::string source = "void main()\n{\n    gl_Position = vec4(0.0);\n}\n";
    const std::string packed = TestSupport::PackShader(source);
    struct Case
    {
        const char* what;
        std::string bytes;
        bool readable;
        std::size_t length = 0; // of the source read: the byte count
    };
    // The packed form carries a byte count along with the stream, and PackShader's second argument
    // replaces the true count. The source has 45 bytes: a count of 46 asks for more than the
    // stream holds and fails, while 44 succeeds and drops the final newline.
    const Case cases[] = {
        {"whole", packed, true, source.size()},
        {"the zlib stream cut before its end", packed.substr(0, packed.size() - 6), false},
        {"only the first half of the stream", packed.substr(0, packed.size() / 2), false},
        {"a byte count one past the source", TestSupport::PackShader(source, std::uint32_t(source.size() + 1)), false},
        {"a byte count of almost 4 GiB", TestSupport::PackShader(source, 0xFFFFFFF0u), false},
        // What the stream holds past its count is no part of the source.
        {"a byte count short of the source", TestSupport::PackShader(source, std::uint32_t(source.size() - 1)), true,
         source.size() - 1},
        {"not packed", source, false},
        {"no bytes at all", std::string(), false},
        {"a stream of fewer than four bytes", TestSupport::PackShader("").substr(0, 2), false},
    };
    for (const Case& c : cases)
    {
        ExactEntry entry(c.bytes);
        // Filled beforehand, so that a failed read has to empty the string and not merely leave it
        // alone.
        std::string read = "left over";
        EXPECT_EQ(UnpackShaderSource(entry.Record(), read), c.readable) << c.what;
        EXPECT_EQ(read, c.readable ? source.substr(0, c.length) : "") << c.what;
    }
}

TEST(GxShaderSourcesTests, LoadingTellsAMissingSourceFromADamagedOne)
{
    TestSupport::ShaderLibrary library;
    library.Add("Good", "good");
    library.AddEntry("Damaged", "not a zlib stream");
    struct Case
    {
        const char* name;
        bool loaded;
        bool found;
    };
    // The return value tells whether the text could be read, found whether the entry exists. The
    // last row shows that names are case-sensitive.
    for (const Case& c : {Case{"Good", true, true}, Case{"Damaged", false, true}, Case{"Missing", false, false},
                          Case{"good", false, false}})
    {
        std::string source;
        // Starts as the opposite of the expected value, so a call that never sets it fails in
        // every row.
        bool found = !c.found;
        EXPECT_EQ(LoadShaderSource(c.name, source, found), c.loaded) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(source, c.loaded ? "good" : "") << c.name;
    }
}

TEST(GxShaderSourcesTests, IncludedPiecesAreCompiledAsSourceStringsOfTheirOwn)
{
    TestSupport::ShaderLibrary library;
    // The pieces have no newline at their end; the loader supplies one, because the line directive
    // that follows must start on a line of its own.
    library.Add("Common/Inner", "inner");
    library.Add("Common/Outer", "outer 1\n#include \"Common/Inner.glsl\"\nouter 3");
    library.Add("Shader", "line 1\n  #include \"Common/Outer.glsl\"  \nline 3\n#include \"Common/Inner.glsl\"\nline 5");
    // Nests five pieces, Common/Deep1 to Common/Deep5, one level more than is accepted, so the
    // whole load fails.
    library.Add("Deep0", "#include \"Common/Deep1.glsl\"");
    for (int i = 1; i <= 5; ++i)
        library.Add("Common/Deep" + std::to_string(i),
                    i < 5 ? "#include \"Common/Deep" + std::to_string(i + 1) + ".glsl\"" : "end");
    library.Add("Deep4", "#include \"Common/Deep2.glsl\""); // four deep: Deep2 to Deep5
    library.Add("MissingPiece", "a\n#include \"Common/Nowhere.glsl\"\nb");
    library.AddEntry("Common/Damaged", "not packed");
    library.Add("DamagedPiece", "#include \"Common/Damaged.glsl\"");
    library.Add("NotAnInclude", "#include Common/Inner.glsl\n#include \"Common/Inner.glsl\" x\n");
    struct Case
    {
        const char* shader;
        bool loaded;
        const char* text;
    };
    const Case cases[] = {
        {"Shader", true,
         "line 1\n#line 1 1\nouter 1\n#line 1 2\ninner\n#line 3 1\nouter 3\n#line 3 0\nline 3\n"
         "#line 1 3\ninner\n#line 5 0\nline 5"},
        {"Deep4", true,
         "#line 1 1\n#line 1 2\n#line 1 3\n#line 1 4\nend\n#line 2 3\n#line 2 2\n#line 2 1\n#line 2 0\n"},
        {"Deep0", false, ""},
        {"MissingPiece", false, ""},
        {"DamagedPiece", false, ""},
        {"NotAnInclude", true, "#include Common/Inner.glsl\n#include \"Common/Inner.glsl\" x\n"},
    };
    for (const Case& c : cases)
    {
        std::string source;
        bool found = false;
        EXPECT_EQ(LoadShaderSource(c.shader, source, found), c.loaded) << c.shader;
        // True even where a piece is missing or damaged: found speaks of the shader asked for, not
        // of what it includes.
        EXPECT_TRUE(found) << c.shader;
        EXPECT_EQ(source, c.text) << c.shader;
    }
}

TEST(GxShaderSourcesTests, TheFamiliesHoldEveryCombinationOfTheirGroups)
{
    struct Case
    {
        const char* shader;
        std::size_t variants;
        std::size_t defines;
    };
    const Case cases[] = {
        {"VolumetricBeamLightingFS", 240, 5}, {"DeferredLightingFS", 30, 3}, {"VolumetricFillLightingFS", 40, 3},
        {"DeferredFillLightShadingFS", 5, 1}, {"DeferredGBufferFS", 2, 1},   {"ApertureEmissiveArrayFS", 2, 1},
    };
    std::uint32_t count = 0;
    const ShaderVariantFamily* families = GetShaderVariantFamilies(count);
    // An ASSERT, because the loop below indexes cases by the family's number and would run past
    // the array if there were more families.
    ASSERT_EQ(count, std::size(cases));
    for (std::uint32_t f = 0; f < count; ++f)
    {
        EXPECT_STREQ(families[f].shader, cases[f].shader);
        const auto lists = ListShaderVariants(families[f]);
        EXPECT_EQ(lists.size(), cases[f].variants) << cases[f].shader;
        std::set<std::string> suffixes;
        for (const auto& list : lists)
        {
            EXPECT_EQ(list.size(), cases[f].defines) << cases[f].shader;
            suffixes.insert(Suffix(list));
        }
        EXPECT_EQ(suffixes.size(), lists.size()) << cases[f].shader << ": two variants share a name";
    }
    // The lists follow the groups' order: the example variant of the deferred lighting family is one of them.
    const auto deferred = ListShaderVariants(families[1]);
    const std::vector<const char*> example = {"USE_ANY_APERTURE", "DONT_USE_MASK_MAP", "APERTURE_MAX_COUNT_19"};
    EXPECT_TRUE(
        std::any_of(deferred.begin(), deferred.end(), [&](const auto& list) { return Suffix(list) == "_0x027669a8"; }));
    // The search above compares suffixes only; this ties the suffix to the define list it stands
    // for.
    EXPECT_EQ(Suffix(example), "_0x027669a8");
}

TEST(GxShaderSourcesTests, TheLibraryHoldsASourceForEveryProgramOfTheTable)
{
    // The table is shared by the whole process, so it is put back at the end. The checks in
    // between are EXPECTs, which do not leave the test on failure, so the restore is still
    // reached.
    const Core::EmbeddedFiles::Record* previous = Core::EmbeddedFiles::GetTable();
    Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
    std::vector<std::string> names = {"BasicVS"};
    const RenderProgramRow* rows = GetRenderProgramTable();
    for (std::uint32_t row = 0; row < RenderResources::ProgramCount; ++row)
    {
        names.push_back(rows[row].shader);
        const std::string name = rows[row].shader;
        EXPECT_EQ(name.substr(name.size() - 2), rows[row].vertex ? "VS" : "FS") << name;
        // An empty string marks a row without an instanced shader. The pointer itself must not be
        // null, as its first character is read.
        if (rows[row].instancedShader[0])
            names.push_back(rows[row].instancedShader);
    }
    EXPECT_EQ(names.size(), 82u);
    for (const std::string& name : names)
    {
        std::string source;
        bool found = false;
        EXPECT_TRUE(LoadShaderSource(name.c_str(), source, found)) << name;
        EXPECT_NE(source.find("void main()"), std::string::npos) << name;
    }
    Core::EmbeddedFiles::SetTable(previous);
}

} // namespace
