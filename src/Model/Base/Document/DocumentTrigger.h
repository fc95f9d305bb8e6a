#pragma once

#include "Core/ReferenceCounted.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace Model::Base
{

class Document;
class DocumentNode;
class DocumentTrigger;

// Receives the firing of a trigger, on the thread that made the change.
class DocumentTriggerHandler
{
public:
    virtual void HandleTrigger(const DocumentTrigger* trigger, bool undoRedo) = 0;

protected:
    ~DocumentTriggerHandler() = default;
};

// A change subscription of a window, pane or operation on chosen nodes. A notification that matches fires the
// handler: code 1 at once, any other code once at the end of the change on the changing thread (at once when
// the notifying thread does not own the running change). A trigger must be detached from every node before it
// goes; a node that is destroyed first takes itself off the trigger.
//
// Triggers are made with new and held through Core::Types::Ref: a notification holds a reference while it
// handles the triggers it matched, so a trigger that another thread detaches and releases meanwhile stays valid.
// A handler called at once on one thread may still be running when another thread's Detach returns; the
// deferred firing of a change, by contrast, is over before a Detach from another thread returns.
class DocumentTrigger : public Core::ReferenceCounted
{
public:
    explicit DocumentTrigger(DocumentTriggerHandler* handler);
    ~DocumentTrigger() override;

    // Match by the type id of the notifying node (or of the descendant whose notification travels up) and the
    // code; base: no match.
    virtual bool MatchesNode(std::int32_t typeId, std::uint32_t code) const;
    // Match by the code of the node's own notification; base: no match.
    virtual bool MatchesProperty(std::uint32_t code) const;

    DocumentTriggerHandler* GetHandler() const { return handler; }

    // Adds the trigger to the node's triggers and remembers the node.
    void Attach(DocumentNode* node);
    // Only when attached to the node: takes the trigger off the node and out of the document's queue of
    // deferred triggers (a queued trigger that is detached does not fire), then forgets the node.
    void Detach(DocumentNode* node);
    bool IsAttachedTo(const DocumentNode* node) const;
    bool IsAttachedToNodeOf(const Document* document) const;
    std::size_t GetNodeCount() const;

private:
    friend class DocumentNode;
    // The node is being destroyed: forget it (order of the others kept).
    void ForgetNode(const DocumentNode* node);

    DocumentTriggerHandler* const handler;
    mutable std::mutex nodesSection;
    std::vector<DocumentNode*> nodes;
};

// Fires on the nodes it is attached to when one of the listed property ids changes.
class DocumentNodePropertiesTrigger : public DocumentTrigger
{
public:
    DocumentNodePropertiesTrigger(DocumentTriggerHandler* handler, std::span<const std::uint32_t> propertyIds);

    bool MatchesProperty(std::uint32_t code) const override;

private:
    std::span<const std::uint32_t> propertyIds;
};

// Fires for (type id, property id) pairs on the node it is attached to and on every descendant whose
// notifications travel up to it; a type id of 0 stands for any node.
class DocumentPropertiesTrigger : public DocumentTrigger
{
public:
    // The two arrays have equal length: entry i pairs typeIds[i] with propertyIds[i].
    DocumentPropertiesTrigger(DocumentTriggerHandler* handler, std::span<const std::int32_t> typeIds,
                              std::span<const std::uint32_t> propertyIds);

    bool MatchesNode(std::int32_t typeId, std::uint32_t code) const override;

private:
    std::span<const std::int32_t> typeIds;
    std::span<const std::uint32_t> propertyIds;
};

} // namespace Model::Base
