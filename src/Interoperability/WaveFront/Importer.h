#pragma once

#include "Core/Destructable.h"
#include "Core/Imaging/Image.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace Core::IO
{
class StreamReader;
}

namespace Interoperability::WaveFront
{

class ImportConveyor;

// Reads one Wavefront OBJ model (and the MTL material libraries it names) line by line and hands every face,
// line and group to a conveyor, which decides what to build. Only a subset of OBJ is understood; other
// statements are skipped silently, and a broken statement is reported and skipped: reading never stops at one.
// One importer reads one model, then is destroyed with the materials it read.
class Importer
{
public:
    // Where a model or library is looked up.
    enum class Source : std::int32_t
    {
        File = 0,     // a path in the file system
        Resource = 1, // a name in the embedded file library
    };

    // One material of a library. Colours are opaque white until a statement sets them.
    struct Material : public Core::Destructable
    {
        Core::Types::String Name;
        Core::Types::Color AmbientColor = Core::Types::Color::White;
        Core::Types::Color DiffuseColor = Core::Types::Color::White;
        Core::Types::Color SpecularColor = Core::Types::Color::White;
        Core::Types::Ref<Core::Imaging::Image> DiffuseTexture;
        Core::Types::Composite::Vector2f TextureScale{1.0f, 1.0f};
    };

    // One vertex reference of an "f" or "l" statement; -1 where the reference gives no index.
    struct FaceVertex
    {
        std::int32_t Position = -1;
        std::int32_t Normal = -1;
        std::int32_t TextureCoordinate = -1;
    };

    Importer() = default;
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;
    virtual ~Importer() = default;

    // Polled before every line; true ends reading.
    virtual bool IsCancelled() = 0;
    // Level 0 information, 1 error.
    virtual void Report(int level, Core::Types::String message) = 0;
    // Called now and then during long files, after each material library and after each file.
    virtual void ReportProgress() = 0;

    // Reads one OBJ file into the conveyor. False when the file cannot be found or opened (the conveyor is then
    // not called), for an unknown source, or when reading was cancelled; true otherwise, whatever statements
    // were broken.
    bool ImportModelFile(Source source, const Core::Types::String& path, ImportConveyor& conveyor);
    // Reads one MTL file into the material list; false when it cannot be found or opened, or was cancelled.
    bool ImportMaterialLibrary(Source source, const Core::Types::String& path);
    // The statement loop over an open reader; folder is the model's folder (null: none), where "mtllib" names
    // are looked up.
    bool ParseObj(Source source, Core::IO::StreamReader& reader, const Core::Types::String& folder,
                  ImportConveyor& conveyor);
    // The statement loop of a library; folder is the library's folder, where texture files are looked up.
    bool ParseMtl(Core::IO::StreamReader& reader, const Core::Types::String& folder);

    const Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector3f>& GetPositions() const
    {
        return positions;
    }
    const Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector2f>& GetTextureCoordinates() const
    {
        return textureCoordinates;
    }
    const Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector3f>& GetNormals() const { return normals; }
    // Every material of every library read so far, in definition order.
    const Core::Types::Collections::PtrArrayList<Material>& GetMaterials() const { return materials; }
    // The first material named exactly name, or null.
    const Material* FindMaterial(std::u16string_view name) const;

private:
    using Tokens = std::vector<std::u16string_view>;

    void ReportLine(const char16_t* format, std::uint32_t line);
    // The path of a file named inside a model or library: folder and name joined, '\' in the name read as a
    // folder separator. Null, with a report, when the name would leave the folder.
    Core::Types::String ResolveName(const Core::Types::String& folder, std::u16string_view name, std::uint32_t line);
    bool ReadReference(std::u16string_view token, FaceVertex& reference) const;
    bool IsGood(const FaceVertex& reference) const;
    void HandleFace(const Tokens& tokens, const Material* material, std::uint32_t line, ImportConveyor& conveyor);
    void HandleLine(const Tokens& tokens, const Material* material, std::uint32_t line, ImportConveyor& conveyor);
    void HandleMapKd(const Tokens& tokens, Material* material, const Core::Types::String& folder, std::uint32_t line);
    // The image of a texture file, decoded the first time the import names the file.
    Core::Types::Ref<Core::Imaging::Image> LoadTexture(const Core::Types::String& path);
    bool AddVector(Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector3f>& buffer, const Tokens& tokens);

    Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector3f> positions;
    Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector2f> textureCoordinates;
    Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector3f> normals;
    Core::Types::Collections::PtrArrayList<Material> materials;
    // Every texture file loaded by this import, by path, with its image (null when it could not be loaded):
    // materials that name one file share one decoded image, and a file is decoded once.
    std::vector<std::pair<Core::Types::String, Core::Types::Ref<Core::Imaging::Image>>> textures;
    std::vector<FaceVertex> references;
    bool outOfMemory = false;
};

} // namespace Interoperability::WaveFront
