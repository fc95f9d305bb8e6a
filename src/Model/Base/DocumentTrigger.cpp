/*
 * Links triggers to the nodes they listen to and decides which changes concern them. The link has
 * two sides: the node is given the trigger, and the trigger lists the node under nodesSection, the
 * lock that every access to the list takes. The base matches nothing; the derived triggers compare
 * a change with their own lists of codes.
 */
#include "Model/Base/DocumentTrigger.h"

#include "Model/Base/Document.h"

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

// A null node is ignored. The node is called before the lock is taken, so nodesSection is not held
// meanwhile. Attaching a node twice lists it twice, and each Detach takes out one entry.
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
        // Until it is found in the list the pointer is only compared, so a node that ForgetNode
        // has already dropped is not dereferenced.
        std::lock_guard<std::mutex> guard(nodesSection);
        if (std::find(nodes.begin(), nodes.end(), node) == nodes.end())
            return;
    }
    // The node's section and the document's trigger section are taken one after the other, never one inside
    // the other, so this cannot deadlock with a change whose triggers are firing (which holds the trigger section
    // and may notify nodes).
    node->RemoveTrigger(this);
    if (Document* document = node->GetDocument())
        document->RemoveQueuedTrigger(this);
    std::lock_guard<std::mutex> guard(nodesSection);
    // Searched again because the lock was released in between and another thread may have changed
    // the list.
    auto found = std::find(nodes.begin(), nodes.end(), node);
    if (found != nodes.end())
        nodes.erase(found);
}

bool DocumentTrigger::IsAttachedTo(const DocumentNode* node) const
{
    std::lock_guard<std::mutex> guard(nodesSection);
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

std::size_t DocumentTrigger::GetNodeCount() const
{
    std::lock_guard<std::mutex> guard(nodesSection);
    return nodes.size();
}

// Drops one entry from this side alone, without calling the node or its document, unlike Detach.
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

// The two lists form pairs by position, so both are cut to the shorter length: three types with
// two codes leave two pairs, and the third type is ignored. Within the initialisers the names mean
// the parameters, so both cuts use the uncut sizes.
DocumentPropertiesTrigger::DocumentPropertiesTrigger(DocumentTriggerHandler* handler,
                                                     std::span<const std::int32_t> typeIds,
                                                     std::span<const std::uint32_t> propertyIds)
    : DocumentTrigger(handler), typeIds(typeIds.first(std::min(typeIds.size(), propertyIds.size()))),
      propertyIds(propertyIds.first(std::min(typeIds.size(), propertyIds.size())))
{
}

// Type and code must match at the same position, and type 0 stands for every type. With types 0, 7
// and codes 5, 9, code 5 matches on any node, but code 9 only on a node of type 7.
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
