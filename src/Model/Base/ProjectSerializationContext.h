#pragma once

#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Uuid.h"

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

private:
    Core::Types::Collections::ValBuffer<Core::Types::Uuid> writtenImages;
};

} // namespace Model::Base
