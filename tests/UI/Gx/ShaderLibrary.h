#pragma once

// Embedded-file tables of shader sources for tests: entries packed as the build packs them (one zlib stream of the
// 32-bit little-endian byte count and the source), or damaged on purpose. The table searched is the test's while
// the object lives.

#include "Core/EmbeddedFiles.h"

#include <zlib.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace TestSupport
{

inline std::string PackShader(const std::string& source, std::uint32_t claimedLength)
{
    std::string plain(4, '\0');
    for (int i = 0; i < 4; ++i)
        plain[std::size_t(i)] = char((claimedLength >> (8 * i)) & 0xFF);
    plain += source;
    uLongf size = compressBound(uLong(plain.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
              uLong(plain.size()), 9);
    packed.resize(size);
    return packed;
}

inline std::string PackShader(const std::string& source)
{
    return PackShader(source, std::uint32_t(source.size()));
}

class ShaderLibrary
{
public:
    ShaderLibrary() : previous(Core::EmbeddedFiles::GetTable()) {}
    ~ShaderLibrary() { Core::EmbeddedFiles::SetTable(previous); }
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // A source under its shader name, packed.
    void Add(const std::string& shader, const std::string& source) { AddEntry(shader, PackShader(source)); }
    // An entry of the given bytes.
    void AddEntry(const std::string& shader, std::string bytes)
    {
        names.push_back("Gx/Shaders/" + shader + ".glsl");
        data.push_back(std::move(bytes));
        Rebuild();
    }

private:
    void Rebuild()
    {
        records.clear();
        for (std::size_t i = 0; i < names.size(); ++i)
            records.push_back({names[i].c_str(), data[i].size(), data[i].data()});
        records.push_back({nullptr, 0, nullptr});
        Core::EmbeddedFiles::SetTable(records.data());
    }

    const Core::EmbeddedFiles::Record* previous;
    std::deque<std::string> names;
    std::deque<std::string> data;
    std::vector<Core::EmbeddedFiles::Record> records;
};

} // namespace TestSupport
