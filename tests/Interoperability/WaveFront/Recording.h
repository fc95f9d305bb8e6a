#pragma once
// An importer that keeps its reports and a conveyor that writes each call it gets as one short text, so that
// tests compare what a model gives with a list of expected calls.

#include "Core/IO/MemoryStreamReader.h"
#include "Interoperability/WaveFront/ImportConveyor.h"
#include "Interoperability/WaveFront/Importer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace WaveFrontTests
{

using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Interoperability::WaveFront::ImportConveyor;
using Interoperability::WaveFront::Importer;

class RecordingImporter : public Importer
{
public:
    bool IsCancelled() override { return cancelAfter >= 0 && polls++ >= cancelAfter; }
    void Report(int level, Core::Types::String message) override
    {
        (level == 0 ? information : errors).push_back(message.ToUtf8String());
    }
    void ReportProgress() override { ++progress; }

    // Runs the statement loop over the text; the folder is where "mtllib" names are looked up.
    bool Parse(const std::string& text, ImportConveyor& conveyor, const std::string& folder = std::string())
    {
        Core::IO::MemoryStreamReader reader(text.data(), static_cast<std::uint32_t>(text.size()));
        return ParseObj(Source::File, reader,
                        folder.empty() ? Core::Types::String() : Core::Types::String::FromUtf8(folder), conveyor);
    }
    bool ParseLibrary(const std::string& text, const std::string& folder = std::string())
    {
        Core::IO::MemoryStreamReader reader(text.data(), static_cast<std::uint32_t>(text.size()));
        return ParseMtl(reader, folder.empty() ? Core::Types::String() : Core::Types::String::FromUtf8(folder));
    }

    std::vector<std::string> information;
    std::vector<std::string> errors;
    int progress = 0;
    int cancelAfter = -1; // polls answered false before the first true; -1 never cancels
    int polls = 0;
};

// Writes a point as its coordinates with up to three decimals: "1" or "0.5,2,-3".
inline std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}
inline std::string Point(const Vector3f& p)
{
    return Number(p.x) + "," + Number(p.y) + "," + Number(p.z);
}
inline std::string Point(const Vector2f& p)
{
    return Number(p.x) + "," + Number(p.y);
}

// Each call becomes one text: "tri" or "tri+n" (with normals), "quad" or "quad+n", "line", "group:<name>",
// "finish"; then " @<material>" when a material is given, and the positions' x coordinates (models in the tests
// number their vertices by x), or the full attributes with `detailed`.
class RecordingConveyor : public ImportConveyor
{
public:
    void BeginGroup(Core::Types::String name) override { calls.push_back("group:" + name.ToUtf8String()); }
    void AddLine(const Importer::Material* material, const Vector3f& start, const Vector3f& end) override
    {
        calls.push_back("line" + Named(material) + " " + Number(start.x) + " " + Number(end.x));
    }
    void AddTriangle(const Importer::Material* material, const Vector3f positions[3],
                     const Vector2f textureCoordinates[3]) override
    {
        calls.push_back(Face("tri", material, 3, positions, nullptr, textureCoordinates));
    }
    void AddTriangleWithNormals(const Importer::Material* material, const Vector3f positions[3],
                                const Vector3f normals[3], const Vector2f textureCoordinates[3]) override
    {
        calls.push_back(Face("tri+n", material, 3, positions, normals, textureCoordinates));
    }
    void AddQuad(const Importer::Material* material, const Vector3f positions[4],
                 const Vector2f textureCoordinates[4]) override
    {
        calls.push_back(Face("quad", material, 4, positions, nullptr, textureCoordinates));
    }
    void AddQuadWithNormals(const Importer::Material* material, const Vector3f positions[4], const Vector3f normals[4],
                            const Vector2f textureCoordinates[4]) override
    {
        calls.push_back(Face("quad+n", material, 4, positions, normals, textureCoordinates));
    }
    void Finish() override { calls.push_back("finish"); }

    std::vector<std::string> calls;
    bool detailed = false;

private:
    static std::string Named(const Importer::Material* material)
    {
        return material ? " @" + material->Name.ToUtf8String() : std::string();
    }
    std::string Face(const char* kind, const Importer::Material* material, int n, const Vector3f* positions,
                     const Vector3f* normals, const Vector2f* textures) const
    {
        std::string text = kind + Named(material);
        for (int i = 0; i < n; ++i)
        {
            if (!detailed)
                text += " " + Number(positions[i].x);
            else
            {
                text += " p" + Point(positions[i]);
                if (normals)
                    text += " n" + Point(normals[i]);
                text += " t" + Point(textures[i]);
            }
        }
        return text;
    }
};

} // namespace WaveFrontTests
