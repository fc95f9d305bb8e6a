#pragma once

#include "Core/IO/ReadBudget.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/RefList.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Model/Base/BodyModelStore.h"

#include <array>
#include <cstdint>
#include <functional>

namespace Communication::Base
{
class Manager;
}

namespace Model::RealTime
{
class Manager;
}

namespace Model::Plots
{
class PlotStyle;
}

namespace Model::Base
{

class Project;

// The context of reading one project or library object: besides the failure flag and the file version (set by the
// project reader, consulted by every version-gated reader), the stored body-model handles met while reading, each
// kept until the context goes, so that the store entries they name stay for the whole load. Handles point into
// the store of the project read: a project that a failed read discards takes back the handles registered during
// that read first (the project reader does it), and a project that was read must outlive the context. It also turns
// what old files stored inline into nodes of today (the label switches of old views into plot styles), naming what it
// makes with phrases from the caller's translation lookup. One context is made on the caller's stack for each read.
// A reader that finds a fault says why through the base's Fail (Core::IO::StreamingContext); after a failed read
// GetFailureReason holds the words.
class ProjectDeserializationContext : public Core::IO::StreamingContext
{
public:
    using BodyModels = Core::Types::Collections::RefList<StoredBodyModel>;

    ProjectDeserializationContext() = default;
    ~ProjectDeserializationContext() override = default;
    ProjectDeserializationContext(const ProjectDeserializationContext&) = delete;
    ProjectDeserializationContext& operator=(const ProjectDeserializationContext&) = delete;

    // Keeps a counted reference until the context is destroyed; a null reference is ignored.
    void RegisterStoredBodyModel(const Core::Types::Ref<StoredBodyModel>& model)
    {
        if (model)
            bodyModels.Append(model);
    }
    const BodyModels& GetBodyModels() const { return bodyModels; }
    // Gives back the handles registered after the first `kept` ones, newest first.
    void ReleaseStoredBodyModels(std::uint32_t kept)
    {
        while (bodyModels.Count() > kept)
            bodyModels.RemoveNode(bodyModels.Tail());
    }

    // The translation lookup (section, phrase) that names what the conversions make; the model does not know the
    // translator, so the caller that makes the context hands it over. Without one, the names keep their
    // placeholders.
    using Translate = std::function<Core::Types::String(const char16_t* section, const char16_t* phrase)>;
    void SetTranslate(Translate value) { translate = std::move(value); }
    Core::Types::String TranslatePhrase(const char16_t* section, const char16_t* phrase) const
    {
        return translate ? translate(section, phrase) : Core::Types::String();
    }

    // The plot style that stands for the eight label switches of an old view (focus, slot frames, optics, unit,
    // wattage, channel, patch, circuit): the first style of the project's list with the same eight switches;
    // otherwise a new style with those switches and every other value initial, named "{0} ({1})" from the
    // phrases "NewPlotStyleName" (section "PlotStylesToolPane") and "Converted" (section "Common"), appended to
    // the project's list without an undo step.
    Model::Plots::PlotStyle* ConvertPlotStyle(Project& project, const std::array<bool, 8>& switches);

    // The communication manager the project being read will follow (none: its universes bind to nothing).
    void SetCommunicationManager(Communication::Base::Manager* value) { manager = value; }
    Communication::Base::Manager* GetCommunicationManager() const { return manager; }
    // The real-time manager whose mechanical thread will simulate the project being read (none: not simulated).
    void SetRealTimeManager(Model::RealTime::Manager* value) { realTimeManager = value; }
    Model::RealTime::Manager* GetRealTimeManager() const { return realTimeManager; }

    // The memory a read may take (Core::IO::ReadBudget, a quarter of the physical memory unless set): what the
    // read makes is charged to it, and a compressed body may not inflate to more. Beyond it the read fails.
    void SetMemoryLimit(std::uint64_t bytes) { memoryLimit = bytes; }
    std::uint64_t GetMemoryLimit() const { return memoryLimit; }

private:
    BodyModels bodyModels;
    Communication::Base::Manager* manager = nullptr;
    Model::RealTime::Manager* realTimeManager = nullptr;
    Translate translate;
    std::uint64_t memoryLimit = Core::IO::ReadBudget::DefaultLimit();
};

} // namespace Model::Base
