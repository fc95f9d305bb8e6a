// Writes every shader of the embedded library as the renderer compiles it (without defines, the pieces it includes
// put in), and every variant of
// the variant families, each assembled by the renderer's own code, into one folder: "{name}.vert" for vertex
// shaders (names ending in "VS"), "{name}.frag" for fragment shaders, "{name}_0x%08x.frag" for a variant. Prints
// how many it wrote. Exits 1 when a source cannot be read or a file cannot be written.
//
// Usage: shader-variants FOLDER

#include "Core/EmbeddedFiles.h"
#include "UI/Gx/ShaderSources.h"
#include "support/CommandLine.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

bool Write(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file)
        std::fprintf(stderr, "shader-variants: cannot write %s\n", path.c_str());
    return bool(file);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const ToolSupport::CommandLine line(argc, argv,
                                        "usage: shader-variants FOLDER\n"
                                        "Writes the text the compiler gets for every shader of the embedded library\n"
                                        "and every variant of the variant families into FOLDER.\n"
                                        "  -h, --help  print this text\n",
                                        {}, 1, 1);
    if (line.Ends())
        return line.GetExitCode();
    const std::string folder = line.GetArguments()[0];
    Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
    const std::string prefix = "Gx/Shaders/", extension = ".glsl";
    int written = 0;
    for (const Core::EmbeddedFiles::Record* entry = Core::EmbeddedFiles::GetTable(); entry->name; ++entry)
    {
        const std::string name = entry->name;
        if (name.compare(0, prefix.size(), prefix) != 0 || !EndsWith(name, extension))
            continue;
        const std::string shader = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
        if (shader.find('/') != std::string::npos)
            continue; // a piece that shaders include, not a shader
        std::string source;
        bool found = false;
        if (!UI::Gx::LoadShaderSource(shader.c_str(), source, found))
        {
            std::fprintf(stderr, "shader-variants: cannot read %s\n", entry->name);
            return 1;
        }
        const bool vertex = EndsWith(shader, "VS");
        if (!Write(folder + "/" + shader + (vertex ? ".vert" : ".frag"),
                   UI::Gx::AssembleShaderVariant(source, nullptr, 0)))
            return 1;
        ++written;
    }
    std::uint32_t familyCount = 0;
    const UI::Gx::ShaderVariantFamily* families = UI::Gx::GetShaderVariantFamilies(familyCount);
    for (std::uint32_t f = 0; f < familyCount; ++f)
    {
        std::string source;
        bool found = false;
        if (!UI::Gx::LoadShaderSource(families[f].shader, source, found))
        {
            std::fprintf(stderr, "shader-variants: cannot read %s\n", families[f].shader);
            return 1;
        }
        for (const auto& defines : UI::Gx::ListShaderVariants(families[f]))
        {
            const auto count = std::uint32_t(defines.size());
            const std::string file =
                folder + "/" + families[f].shader + UI::Gx::GetShaderVariantSuffix(defines.data(), count) + ".frag";
            if (!Write(file, UI::Gx::AssembleShaderVariant(source, defines.data(), count)))
                return 1;
            ++written;
        }
    }
    std::printf("%d shaders written\n", written);
    return 0;
}
