#pragma once

#include "Core/Types/Uuid.h"
#include "Model/Base/DocumentNode.h"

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

class DeferralQueue;
class Layer;
class PhotometricDataImageCache;
class Selectable;

// What the nodes of a project ask of the project they belong to: the selection counter, its layers, the current
// drawing layer, its selectables by identifier, the cache of beam images and the two managers. The project root
// implements it; a node reaches it through its document, so a node of a plain document, or of none, has no project and
// these services are not there.
class ProjectServices
{
public:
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

    // The project of the node's document; null when the node has no document or its document is no project.
    static ProjectServices* Of(const DocumentNode* node)
    {
        return node ? dynamic_cast<ProjectServices*>(node->GetDocument()) : nullptr;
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
};

} // namespace Model::Base
