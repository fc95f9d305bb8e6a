/*
 * Carries shader text from the embedded library to the compiler and describes which variants
 * exist. LoadShaderSource finds an entry, inflates it and expands its include lines recursively;
 * the result then goes to AssembleShaderVariant for the preamble and to ReadSamplerTable for the
 * sampler lines. Separately, constant tables of defines are joined into groups and families, which
 * ListShaderVariants multiplies out into define lists. Those lists are what ShaderVariantHash
 * turns into variant names, so the texts and the order of groups in the tables are part of the
 * naming.
 */
#include "UI/Gx/ShaderSources.h"

#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/SuperFastHash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string_view>

namespace UI::Gx
{

namespace
{

// ShaderCache::HashKey starts from the same value but hashes the shader name first, so its keys
// and these variant hashes are not interchangeable.
constexpr std::uint32_t HashSeed = 0x5e81c8ed;
// Far more than any shader source: a byte count above it is damage, not a shader.
constexpr std::uint32_t MaximumSourceSize = 16u << 20;

} // namespace

std::uint32_t ShaderVariantHash(const char* const* defines, std::uint32_t count)
{
    std::uint32_t state = HashSeed;
    for (std::uint32_t i = 0; defines && i < count; ++i)
        if (defines[i])
            Core::SuperFastHash(state, defines[i], std::ptrdiff_t(std::strlen(defines[i])));
    return state;
}

std::string GetShaderVariantSuffix(const char* const* defines, std::uint32_t count)
{
    // Only a null pointer means "no list". A non-null list with a count of 0 still gets a suffix,
    // that of the bare seed: "_0x5e81c8ed".
    if (!defines)
        return {};
    // The suffix takes 3 + 8 characters and the terminating zero, 12 bytes in all.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_0x%08x", ShaderVariantHash(defines, count));
    return suffix;
}

std::string GetShaderSourceName(const char* name)
{
    return std::string("Gx/Shaders/") + (name ? name : "") + ".glsl";
}

bool UnpackShaderSource(const Core::EmbeddedFiles::Record& entry, std::string& source)
{
    source.clear();
    // The memory reader takes a 32-bit size, so a larger entry is refused here rather than cut
    // short by the cast below.
    if (!entry.data || entry.size > std::numeric_limits<std::uint32_t>::max())
        return false;
    Core::IO::MemoryStreamReader packed(entry.data, std::uint32_t(entry.size));
    Core::IO::InflateStreamReader reader(&packed);
    std::uint8_t count[4] = {};
    if (reader.Read(count, 4) != 4)
        return false;
    // Assembled byte by byte, so the result does not depend on the machine's byte order: 40 9c 00
    // 00 gives 0x9c40, which is 40000.
    const std::uint32_t length = std::uint32_t(count[0]) | std::uint32_t(count[1]) << 8 |
                                 std::uint32_t(count[2]) << 16 | std::uint32_t(count[3]) << 24;
    if (length > MaximumSourceSize)
        return false;
    // The text comes in pieces, so that a byte count the stream does not hold allocates nothing it claims. What the
    // stream holds past the count is not read.
    char piece[16384];
    while (source.size() < length)
    {
        // A length of 40000 is read as 16384, 16384 and 7232 bytes. A length of 0 skips the loop
        // and yields an empty source.
        const std::uint32_t want = std::uint32_t(std::min<std::size_t>(sizeof piece, length - source.size()));
        const std::uint32_t got = reader.Read(piece, want);
        source.append(piece, got);
        // A short read means the stream ended or broke before the promised count; the partial text
        // is dropped so that a caller never sees half a shader.
        if (got != want)
        {
            source.clear();
            return false;
        }
    }
    return !reader.HasFailed();
}

namespace
{

// The top source is expanded at depth 0, so include lines are followed at depths 0 to 3 and one
// met at depth 4 fails the load. This also stops a piece that includes itself.
constexpr int MaximumIncludeDepth = 4;

// The name of the piece an include line names, or empty for another line.
std::string IncludedName(const std::string& line)
{
    // For two spaces followed by #include "a.glsl", start is 2, open is 12 and close is 18, which
    // gives a.glsl. The match is on text alone: exactly one space before the quote, and nothing
    // but blanks or a carriage return after the closing one. Other spellings count as ordinary
    // lines and reach the compiler unchanged.
    const std::size_t start = line.find_first_not_of(" \t");
    const std::string_view directive = "#include \"";
    if (start == std::string::npos || line.compare(start, directive.size(), directive) != 0)
        return {};
    const std::size_t open = start + directive.size();
    const std::size_t close = line.find('"', open);
    if (close == std::string::npos || line.find_first_not_of(" \t\r", close + 1) != std::string::npos)
        return {};
    return line.substr(open, close - open);
}

// Appends source to out line by line, replacing each include line by the expanded piece.
// stringNumber is the number of the text being read, while strings is the last number given out
// and is shared by the whole recursion. If the top source includes A and then B, and A includes C,
// the numbers are A 1, C 2, B 3. On failure out keeps what was already appended, and the caller
// has to discard it.
bool ExpandIncludes(const std::string& source, int stringNumber, int depth, int& strings, std::string& out)
{
    std::size_t position = 0;
    // The condition admits position == size, so a text ending in a newline gets one last empty
    // line, which adds nothing and ends the loop through last.
    for (int lineNumber = 1; position <= source.size(); ++lineNumber)
    {
        std::size_t end = source.find('\n', position);
        const bool last = end == std::string::npos;
        if (last)
            end = source.size();
        const std::string line = source.substr(position, end - position);
        const std::string piece = IncludedName(line);
        if (piece.empty())
        {
            out += line;
            if (!last)
                out += '\n';
        }
        else
        {
            std::string text;
            const Core::EmbeddedFiles::Record* entry = Core::EmbeddedFiles::Find(("Gx/Shaders/" + piece).c_str());
            if (depth >= MaximumIncludeDepth || !entry || !UnpackShaderSource(*entry, text))
                return false;
            // Taken before the recursion, because nested pieces advance strings further. A piece
            // included twice gets a new number each time.
            const int number = ++strings;
            out += "#line 1 " + std::to_string(number) + "\n";
            if (!ExpandIncludes(text, number, depth + 1, strings, out))
                return false;
            // A piece may end without a newline, and the #line directive that follows must start
            // on a line of its own.
            if (!out.empty() && out.back() != '\n')
                out += '\n';
            out += "#line " + std::to_string(lineNumber + 1) + " " + std::to_string(stringNumber) + "\n";
        }
        if (last)
            break;
        position = end + 1;
    }
    return true;
}

} // namespace

bool LoadShaderSource(const char* name, std::string& source, bool& found)
{
    source.clear();
    const Core::EmbeddedFiles::Record* entry = Core::EmbeddedFiles::Find(GetShaderSourceName(name).c_str());
    // Set before unpacking, so a caller can tell a missing shader from one that is present but
    // damaged.
    found = entry != nullptr;
    std::string packed;
    if (!entry || !UnpackShaderSource(*entry, packed))
        return false;
    int strings = 0;
    if (!ExpandIncludes(packed, 0, 0, strings, source))
    {
        source.clear();
        return false;
    }
    return true;
}

std::string AssembleShaderVariant(const std::string& source, const char* const* defines, std::uint32_t count)
{
    std::string text = "#version 450 core\n";
    // Each define goes in as it stands, so an entry may carry a value after its name. Null entries
    // are skipped, as they are in ShaderVariantHash, so text and name stay in step.
    for (std::uint32_t i = 0; defines && i < count; ++i)
        if (defines[i])
            text.append("#define ").append(defines[i]).append("\n");
    text += "#line 1\n";
    text += source;
    return text;
}

Platform::Gpu::SamplerTable ReadSamplerTable(const std::string& source)
{
    // The position in this list is the sampler slot number written into the table, so the order
    // must match the renderer's sampler slots.
    static constexpr std::string_view Kinds[] = {
        "linear", "repeating", "point", "anisotropic", "mask", "linearZeroClamp", "anisotropicZeroClamp", "material",
    };
    Platform::Gpu::SamplerTable table;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::string slashes, keyword, kind;
        int unit = -1;
        // The line "// sampler 3 point" sets slots[3] to 2. The slashes must stand apart as a
        // word; "//sampler 3 point" does not match. Words after the kind are ignored, and if a
        // unit is named twice the later known kind wins.
        if (!(words >> slashes >> keyword >> unit >> kind) || slashes != "//" || keyword != "sampler")
            continue;
        if (unit < 0 || unit >= int(Platform::Gpu::SamplerTable::UnitCount))
            continue;
        for (std::size_t slot = 0; slot < std::size(Kinds); ++slot)
            if (kind == Kinds[slot])
                table.slots[std::size_t(unit)] = std::int8_t(slot);
    }
    return table;
}

namespace
{

constexpr const char* Quality[] = {"VERY_LOW_QUALITY", "LOW_QUALITY", "MEDIUM_QUALITY", "HIGH_QUALITY",
                                   "ULTRA_QUALITY"};
constexpr const char* Transparency[] = {"NO_TRANSP", "TRANSP"};
constexpr const char* SmokeBoxes[] = {"SMOKE_BOX_COUNT_1", "SMOKE_BOX_COUNT_2", "SMOKE_BOX_COUNT_3",
                                      "SMOKE_BOX_COUNT_4"};
constexpr const char* MaskMap[] = {"DONT_USE_MASK_MAP", "USE_MASK_MAP"};
constexpr const char* ApertureMaximum[] = {"APERTURE_MAX_COUNT_1", "APERTURE_MAX_COUNT_7", "APERTURE_MAX_COUNT_19",
                                           "APERTURE_MAX_COUNT_63", "APERTURE_MAX_COUNT_512"};
constexpr const char* ApertureUse[] = {"USE_SINGLE_APERTURE_ONLY", "USE_ANY_APERTURE", "USE_MULTI_APERTURE_ONLY"};
constexpr const char* ReflectionFilter[] = {"DONT_USE_REFLECTION_PLANE_FILTER", "USE_REFLECTION_PLANE_FILTER"};

template <std::size_t N> constexpr ShaderDefineGroup Group(const char* const (&defines)[N])
{
    return {defines, std::uint32_t(N)};
}

} // namespace

const ShaderDefineGroup QualityDefines = Group(Quality);
const ShaderDefineGroup TransparencyDefines = Group(Transparency);
const ShaderDefineGroup SmokeBoxDefines = Group(SmokeBoxes);
const ShaderDefineGroup MaskMapDefines = Group(MaskMap);
const ShaderDefineGroup ApertureMaximumDefines = Group(ApertureMaximum);
const ShaderDefineGroup ApertureUseDefines = Group(ApertureUse);
const ShaderDefineGroup ReflectionFilterDefines = Group(ReflectionFilter);

namespace
{

// The order of groups here is the order of defines in each list and so enters the hash: swapping
// two groups renames the family's variants.
const ShaderDefineGroup* const BeamLighting[] = {&TransparencyDefines, &ApertureUseDefines, &MaskMapDefines,
                                                 &ApertureMaximumDefines, &SmokeBoxDefines};
const ShaderDefineGroup* const DeferredLighting[] = {&ApertureUseDefines, &MaskMapDefines, &ApertureMaximumDefines};
const ShaderDefineGroup* const FillLighting[] = {&TransparencyDefines, &SmokeBoxDefines, &QualityDefines};
const ShaderDefineGroup* const FillShading[] = {&QualityDefines};
const ShaderDefineGroup* const ReflectionFiltered[] = {&ReflectionFilterDefines};

template <std::size_t N> ShaderVariantFamily Family(const char* shader, const ShaderDefineGroup* const (&groups)[N])
{
    return {shader, groups, std::uint32_t(N)};
}

// The number of variants is the product of the group sizes: 2*3*2*5*4 = 240 for beam lighting, 30
// for deferred lighting, 40 for fill lighting, 5 for fill shading and 2 for each
// reflection-filtered shader.
const ShaderVariantFamily Families[] = {
    Family("VolumetricBeamLightingFS", BeamLighting), Family("DeferredLightingFS", DeferredLighting),
    Family("VolumetricFillLightingFS", FillLighting), Family("DeferredFillLightShadingFS", FillShading),
    Family("DeferredGBufferFS", ReflectionFiltered),  Family("ApertureEmissiveArrayFS", ReflectionFiltered),
};

} // namespace

const ShaderVariantFamily* GetShaderVariantFamilies(std::uint32_t& count)
{
    count = std::uint32_t(std::size(Families));
    return Families;
}

std::vector<std::vector<const char*>> ListShaderVariants(const ShaderVariantFamily& family)
{
    // Starts from one empty list, not from none, since each round extends the lists already there.
    // A family without groups therefore yields a single empty list.
    std::vector<std::vector<const char*>> lists(1);
    for (std::uint32_t g = 0; g < family.groupCount; ++g)
    {
        std::vector<std::vector<const char*>> longer;
        // For fill lighting the lists grow from 1 to 2, 8 and 40. The first two results differ
        // only in their last define, VERY_LOW_QUALITY against LOW_QUALITY.
        for (const auto& list : lists)
            for (std::uint32_t d = 0; d < family.groups[g]->count; ++d)
            {
                longer.push_back(list);
                longer.back().push_back(family.groups[g]->defines[d]);
            }
        lists = std::move(longer);
    }
    return lists;
}

} // namespace UI::Gx
