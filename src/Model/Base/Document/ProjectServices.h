#pragma once

#include "Core/Types/Ref.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNode.h"

#include <cstdint>

namespace Communication::Base
{
class Manager;
}

namespace Core::IO
{
class File;
}

namespace Model::Plots
{
class PlotStyle;
}

namespace Model::RealTime
{
class Manager;
}

namespace Model::Wizards
{
class PanelMaskTextureCache;
}

namespace Model::Base
{

class BodyModelStore;
class DeferralQueue;
template <class T> class DocumentNodeList;
class FilterSet;
class ImageStore;
class Layer;
class Material;
class PhotometricDataImageCache;
class ProjectVisitor;
class Selectable;
class TextureGenerator;
class Universe;
class VideoPlayer;

// What the nodes of a project ask of the project they belong to: the selection counter, its layers, the current
// drawing layer, its selectables by identifier, its stores, walks and lists, the cache of beam images and the two
// managers. The project root (Model::Base::Project) implements it; a node reaches it through its document, so a
// node of a plain document, or of none, has no project and these services are not there. This is how the rooms
// below the project's own reach it: only the project's room and those above it include the project itself.
class ProjectServices
{
public:
    // Sent on the project at the end of a change in which the geometry of at least one object changed.
    static constexpr std::uint32_t GeometryChangedCode = Document::TypeId + NotifyCode::EventBase + 1;

    // The number the next selected selectable gets; every call takes the current number and counts on.
    virtual std::uint32_t TakeNextSelectionOrder() = 0;
    // The project's layer with this identifier, or null.
    virtual Layer* FindLayer(const Core::Types::Uuid& identifier) const = 0;
    // The layer that new and copied objects go on, or null.
    virtual Layer* GetCurrentDrawingLayer() const = 0;
    // The selectable of the project (at any depth of its object list) with this identifier, or null.
    virtual Selectable* FindSelectable(const Core::Types::Uuid& identifier) const = 0;
    // The project's cache of beam images; none for a document that does not keep one.
    virtual PhotometricDataImageCache* GetPhotometricDataImageCache() const { return nullptr; }
    // The real-time manager the project's fixtures register with; null when the project is not simulated.
    virtual Model::RealTime::Manager* GetRealTimeManager() const { return nullptr; }
    // Where nodes that hear the project on a thread that may not change it queue the change for the document
    // thread; null for a document without one.
    virtual DeferralQueue* GetDeferralQueue() { return nullptr; }
    // The communication manager the project's brokers connect through; null when the project has none.
    virtual Communication::Base::Manager* GetCommunicationManager() const { return nullptr; }
    // Walks the project's objects, views and library items in the visitor's scope and filter (objectsOnly: its
    // objects and views alone). A document that is no project has nothing to walk.
    virtual void Accept(ProjectVisitor& visitor, bool objectsOnly);
    // The file the project was read from; null for a project that was not read and for a document that is no
    // project.
    virtual const Core::Types::Ref<Core::IO::File>& GetFile() const;
    // Notes the time of a change of one of the project's fixtures.
    virtual void StampFixtureChange() {}
    // Makes the scene with this DMX control value the current one without undo; false when no scene has it or
    // it is current already.
    virtual bool ChooseSceneByDmxValue(std::int32_t) { return false; }

    // The project's lists that its nodes look things up in; null for a document without them.
    virtual DocumentNodeList<Universe>* GetUniverseList() { return nullptr; }
    virtual DocumentNodeList<FilterSet>* GetFilterSetList() { return nullptr; }
    virtual DocumentNodeList<Material>* GetMaterialList() { return nullptr; }
    virtual DocumentNodeList<TextureGenerator>* GetTextureGeneratorList() { return nullptr; }
    virtual DocumentNodeList<Model::Plots::PlotStyle>* GetPlotStyleList() { return nullptr; }
    virtual DocumentNodeList<Selectable>* GetObjectList() { return nullptr; }
    virtual DocumentNodeList<VideoPlayer>* GetVideoPlayerList() { return nullptr; }

    // The project of the node's document; null when the node has no document or its document is no project.
    static ProjectServices* Of(const DocumentNode* node)
    {
        return node ? dynamic_cast<ProjectServices*>(node->GetDocument()) : nullptr;
    }
    // The document as a project; null when it is none (or there is no document).
    static ProjectServices* OfDocument(const DocumentNode* document)
    {
        return document ? dynamic_cast<ProjectServices*>(const_cast<DocumentNode*>(document)) : nullptr;
    }
    // The document when it is a project; null otherwise.
    static Document* ProjectDocumentOf(Document* document) { return OfDocument(document) ? document : nullptr; }
    // The stores of the document when it is a project; null for any other document and for none.
    static ImageStore* ImageStoreOf(const DocumentNode* document)
    {
        const ProjectServices* services = OfDocument(document);
        return services ? services->ProvideImageStore() : nullptr;
    }
    static BodyModelStore* BodyModelStoreOf(const DocumentNode* document)
    {
        const ProjectServices* services = OfDocument(document);
        return services ? services->ProvideBodyModelStore() : nullptr;
    }
    static Model::Wizards::PanelMaskTextureCache* PanelMaskTextureCacheOf(const DocumentNode* document)
    {
        const ProjectServices* services = OfDocument(document);
        return services ? services->ProvidePanelMaskTextureCache() : nullptr;
    }
    // The universe list of the document when it is a project, which patch properties resolve in; null otherwise.
    static const DocumentNodeList<Universe>* UniversesOf(const DocumentNode* document)
    {
        ProjectServices* services = OfDocument(document);
        return services ? services->GetUniverseList() : nullptr;
    }
    // The real-time manager of the node's project; null without one.
    static Model::RealTime::Manager* RealTimeManagerOf(const DocumentNode* node)
    {
        const ProjectServices* services = Of(node);
        return services ? services->GetRealTimeManager() : nullptr;
    }
    // The communication manager of the node's project; null without one.
    static Communication::Base::Manager* CommunicationManagerOf(const DocumentNode* node)
    {
        const ProjectServices* services = Of(node);
        return services ? services->GetCommunicationManager() : nullptr;
    }

protected:
    ~ProjectServices() = default;

    // The project's image store, its store of shared meshes and its cache of LED panel masks.
    virtual ImageStore* ProvideImageStore() const { return nullptr; }
    virtual BodyModelStore* ProvideBodyModelStore() const { return nullptr; }
    virtual Model::Wizards::PanelMaskTextureCache* ProvidePanelMaskTextureCache() const { return nullptr; }
};

} // namespace Model::Base
