// Drives the body-resource loader with arbitrary bytes as the one embedded file it is asked for. No input may
// crash, read out of bounds or leak; a resource that loads holds a finished model whose blocks account for every
// triangle.

#include "Model/Wizards/Assets/BodyResource.h"
#include "Core/EmbeddedFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20)
        return 0;
    const Core::EmbeddedFiles::Record table[] = {{"Models/Fuzz.k4r", size, data}, {nullptr, 0, nullptr}};
    Core::EmbeddedFiles::SetTable(table);
    const Core::Types::Ref<Model::Wizards::BodyResource> resource =
        Model::Wizards::BodyResource::Load(Core::Types::String(u"Models/Fuzz.k4r"));
    Core::EmbeddedFiles::SetTable(nullptr);
    if (resource)
    {
        const Model::Base::BodyModel& model = resource->GetModel();
        std::uint64_t claimed = 0;
        for (const Model::Base::BodyModel::PolygonBlock& block : model.GetPolygonBlocks())
            claimed += block.PolygonCount;
        if (claimed != model.TriangleCount() || model.GetNormals().Count() != model.GetPositions().Count())
            std::abort();
    }
    return 0;
}
