#include "Model/Base/Document/DocumentTrigger.h"

#include "Model/Base/Document/Document.h"

#include <algorithm>

namespace Model::Base
{

DocumentTrigger::DocumentTrigger(DocumentTriggerHandler* handler) : handler(handler) {}

DocumentTrigger::~DocumentTrigger() = default;

bool DocumentTrigger::MatchesNode(std::int32_t, std::uint32_t) const
{
    return false;
}

bool DocumentTrigger::MatchesProperty(std::uint32_t) const
{
    return false;
}

void DocumentTrigger::Attach(DocumentNode* node)
{
    if (!node)
        return;
    node->AddTrigger(this);
    std::lock_guard<std::mutex> guard(nodesSection);
    nodes.push_back(node);
}

void DocumentTrigger::Detach(DocumentNode* node)
{
    {
        std::lock_guard<std::mutex> guard(nodesSection);
        auto found = std::find(nodes.begin(), nodes.end(), node);
        if (found == nodes.end())
            return;
        nodes.erase(found);
    }
    // The node's section and the document's trigger section are taken one after the other, never one inside
    // the other, so this cannot deadlock with a change whose triggers are firing (which holds the trigger section
    // and may notify nodes). The node is forgotten first: a notification that matched this trigger meanwhile
    // no longer queues it, and a queued entry goes below.
    node->RemoveTrigger(this);
    if (Document* document = node->GetDocument())
        document->RemoveQueuedTrigger(this);
}

bool DocumentTrigger::IsAttachedTo(const DocumentNode* node) const
{
    std::lock_guard<std::mutex> guard(nodesSection);
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

bool DocumentTrigger::IsAttachedToNodeOf(const Document* document) const
{
    std::lock_guard<std::mutex> guard(nodesSection);
    return std::any_of(nodes.begin(), nodes.end(),
                       [document](const DocumentNode* n) { return n->GetDocument() == document; });
}

std::size_t DocumentTrigger::GetNodeCount() const
{
    std::lock_guard<std::mutex> guard(nodesSection);
    return nodes.size();
}

void DocumentTrigger::ForgetNode(const DocumentNode* node)
{
    std::lock_guard<std::mutex> guard(nodesSection);
    auto found = std::find(nodes.begin(), nodes.end(), node);
    if (found != nodes.end())
        nodes.erase(found);
}

DocumentNodePropertiesTrigger::DocumentNodePropertiesTrigger(DocumentTriggerHandler* handler,
                                                             std::span<const std::uint32_t> propertyIds)
    : DocumentTrigger(handler), propertyIds(propertyIds)
{
}

bool DocumentNodePropertiesTrigger::MatchesProperty(std::uint32_t code) const
{
    return std::find(propertyIds.begin(), propertyIds.end(), code) != propertyIds.end();
}

DocumentPropertiesTrigger::DocumentPropertiesTrigger(DocumentTriggerHandler* handler,
                                                     std::span<const std::int32_t> typeIds,
                                                     std::span<const std::uint32_t> propertyIds)
    : DocumentTrigger(handler), typeIds(typeIds.first(std::min(typeIds.size(), propertyIds.size()))),
      propertyIds(propertyIds.first(std::min(typeIds.size(), propertyIds.size())))
{
}

bool DocumentPropertiesTrigger::MatchesNode(std::int32_t typeId, std::uint32_t code) const
{
    for (std::size_t i = 0; i < typeIds.size(); ++i)
    {
        if ((typeIds[i] == 0 || typeIds[i] == typeId) && propertyIds[i] == code)
            return true;
    }
    return false;
}

} // namespace Model::Base
