#pragma once

#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/RefList.h"
#include "Core/Types/Ref.h"
#include "Model/Base/BodyModel.h"

#include <cstdint>

namespace Communication::Base
{
class Manager;
}

namespace Model::RealTime
{
class Manager;
}

namespace Model::Base
{

// The context of reading one project or library object: besides the failure flag and the file version (set by the
// project reader, consulted by every version-gated reader), the stored body models met while reading, each kept
// alive until the context goes. One context is made on the caller's stack for each read.
class ProjectDeserializationContext : public Core::IO::StreamingContext
{
public:
    using BodyModels = Core::Types::Collections::RefList<BodyModel>;

    ProjectDeserializationContext() = default;
    ~ProjectDeserializationContext() override = default;
    ProjectDeserializationContext(const ProjectDeserializationContext&) = delete;
    ProjectDeserializationContext& operator=(const ProjectDeserializationContext&) = delete;

    // Keeps a counted reference until the context is destroyed; a null reference is ignored.
    void RegisterStoredBodyModel(const Core::Types::Ref<BodyModel>& model)
    {
        if (model)
            bodyModels.Append(model);
    }
    const BodyModels& GetBodyModels() const { return bodyModels; }

    // The communication manager the project being read will follow (none: its universes bind to nothing).
    void SetCommunicationManager(Communication::Base::Manager* value) { manager = value; }
    Communication::Base::Manager* GetCommunicationManager() const { return manager; }
    // The real-time manager whose mechanical thread will simulate the project being read (none: not simulated).
    void SetRealTimeManager(Model::RealTime::Manager* value) { realTimeManager = value; }
    Model::RealTime::Manager* GetRealTimeManager() const { return realTimeManager; }

private:
    BodyModels bodyModels;
    Communication::Base::Manager* manager = nullptr;
    Model::RealTime::Manager* realTimeManager = nullptr;
};

} // namespace Model::Base
