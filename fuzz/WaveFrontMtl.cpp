// Feeds arbitrary bytes to the MTL statement loop: reading ends at the end of the bytes, every material has a
// name and opaque colours, and nothing crashes, hangs or leaks. Texture names point into a folder that does not
// exist, so no image file is read.

#include "Core/IO/MemoryStreamReader.h"
#include "Interoperability/WaveFront/Importer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using Interoperability::WaveFront::Importer;

namespace
{

class FuzzImporter : public Importer
{
public:
    bool IsCancelled() override { return false; }
    void Report(int level, Core::Types::String message) override
    {
        if ((level != 0 && level != 1) || !message.IsNotNull())
            std::abort();
    }
    void ReportProgress() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzImporter importer;
    Core::IO::MemoryStreamReader reader(data, static_cast<std::uint32_t>(size));
    if (!importer.ParseMtl(reader, u"/nonexistent-showdeck-fuzz-folder") || reader.GetRemaining() != 0)
        std::abort();
    for (const Importer::Material* material : importer.GetMaterials())
    {
        if (!material->Name.IsNotNull() || material->AmbientColor.alpha != 255 || material->DiffuseColor.alpha != 255 ||
            material->SpecularColor.alpha != 255 || material->DiffuseTexture)
            std::abort();
    }
    return 0;
}
