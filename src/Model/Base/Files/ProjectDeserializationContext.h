#pragma once

#include "Core/IO/ReadBudget.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/RefList.h"
#include "Core/Types/Color.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Library/ImageStoredImage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

class Material;
class Document;

// The context of reading one project or library object: besides the failure flag and the file version (set by the
// project reader, consulted by every version-gated reader), the stored body-model handles met while reading, each
// kept until the context goes, so that the store entries they name stay for the whole load. Handles point into
// the store of the project read: a project that a failed read discards takes back the handles registered during
// that read first (the project reader does it), and a project that was read must outlive the context. It also turns
// what old files stored inline into nodes of today (the label switches of old views into plot styles, the colours,
// images and shading values of old objects into materials), naming what it makes with phrases from the caller's
// translation lookup. One context is made on the caller's stack for each read.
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
    // the project's list without an undo step. Null for a document that is no project.
    Model::Plots::PlotStyle* ConvertPlotStyle(Document& project, const std::array<bool, 8>& switches);

    // One conversion of what an old object stored inline into a material, kept for the read so that the same
    // description met again is a copy of the same material.
    struct ConvertedMaterial
    {
        enum Kinds : std::uint32_t
        {
            FromIdentifier = 0,
            FromImage = 1,
        };
        Kinds kind = FromIdentifier;
        // FromIdentifier: the identifier of the material converted (nil: none); FromImage: nil.
        Core::Types::Uuid identifier;
        // FromImage: the texture image given (compared by the image of the store it names).
        Core::Types::Ref<ImageStoredImage> image;
        // The colour as given, blue, green, red, alpha; all four bytes are compared.
        Core::Types::Color colour;
        float smoothness = 0.0f;
        float metallic = 0.0f;
        float transparency = 0.0f;
        // The material handed out first (not owned: it belongs to the object that was read, and is not touched
        // again).
        Material* material = nullptr;
        // A copy of it kept for the read, of which later requests get copies.
        std::unique_ptr<Material> original;

        ConvertedMaterial();
        ~ConvertedMaterial();
        ConvertedMaterial(const ConvertedMaterial&) = delete;
        ConvertedMaterial& operator=(const ConvertedMaterial&) = delete;
    };
    using ConvertedMaterials = std::vector<std::unique_ptr<ConvertedMaterial>>;

    // The material for an old object's texture image, colour (its red, green and blue become the base colour),
    // smoothness and metallic values. The same stored image, the same four colour bytes and equal values as an
    // earlier conversion give a copy of that conversion's material with an identity of its own; otherwise a new
    // material named "{0} ({1})" from the phrases "NewMaterialName" (section "MaterialsToolPane") and "Converted"
    // (section "Common"), of which a copy with an identity of its own joins the project's list without an undo
    // step. The material belongs to the caller; null (the context failed) when the read's memory is spent.
    Material* ConvertMaterialByReference(Document* project, const Core::Types::Ref<ImageStoredImage>& image,
                                         Core::Types::Color colour, float smoothness, float metallic);
    // The material for an old object's reference to a material (none: a new one), its colour and transparency:
    // reused as above for the same identifier, colour bytes and transparency; otherwise a copy of the source that
    // keeps its identity, named after it (or a new material), with the colour and the transparency set, and a
    // copy with an identity of its own in the project's list. The project reader removes the converted sources
    // from the list after the read.
    Material* ConvertMaterialByIdentifier(Document* project, const Material* source, Core::Types::Color colour,
                                          float transparency);
    const ConvertedMaterials& GetConvertedMaterials() const { return convertedMaterials; }
    // Drops the conversions, whose images and copies belong to the stores of the project read: the project reader
    // does it at the end of a tree read, before a project that failed goes.
    void ReleaseConvertedMaterials() { convertedMaterials.clear(); }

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
    // "{0} ({1})" of the first text and the translated "Converted".
    Core::Types::String ConvertedName(const Core::Types::String& first) const;
    // A new material for the project named as a converted new one.
    Material* NewMaterial(Document* project) const;
    // Keeps the conversion and, with a project, puts a copy of its material with an identity of its own into the
    // project's list. Null when the read's memory is spent.
    Material* Record(std::unique_ptr<ConvertedMaterial> conversion, Document* project);

    BodyModels bodyModels;
    ConvertedMaterials convertedMaterials;
    Communication::Base::Manager* manager = nullptr;
    Model::RealTime::Manager* realTimeManager = nullptr;
    Translate translate;
    std::uint64_t memoryLimit = Core::IO::ReadBudget::DefaultLimit();
};

} // namespace Model::Base
