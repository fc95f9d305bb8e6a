#pragma once

#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Uuid.h"

#include <cstdint>
#include <unordered_set>

namespace Model::Base
{

// The context of writing one project file: besides the failure flag and the file version, the shared content
// already written into this file, so that later holders write only its key. It starts empty for every file.
class ProjectSerializationContext : public Core::IO::StreamingContext
{
public:
    using Core::IO::StreamingContext::StreamingContext;

    bool HasWrittenImage(const Core::Types::Uuid& identity) const { return writtenImages.Contains(identity); }
    void AddWrittenImage(const Core::Types::Uuid& identity) { writtenImages.Add(identity); }
    const Core::Types::Collections::ValBuffer<Core::Types::Uuid>& GetWrittenImages() const { return writtenImages; }
    // The keys of the stored body models written in full into this file.
    bool HasWrittenBodyModel(std::int32_t key) const { return writtenBodyModels.contains(key); }
    void AddWrittenBodyModel(std::int32_t key) { writtenBodyModels.insert(key); }

private:
    Core::Types::Collections::ValBuffer<Core::Types::Uuid> writtenImages;
    std::unordered_set<std::int32_t> writtenBodyModels;
};

} // namespace Model::Base
