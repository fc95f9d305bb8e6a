#pragma once

#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNode.h"
#include "Model/Base/Document/DocumentPropertyBase.h"
#include "Model/Base/Document/DocumentUndo.h"

#include <memory>
#include <utility>

namespace Model::Base
{

// A non-owning reference from its owner to another node. It registers itself as a handler of the node it points
// at, so the owner hears that node's notifications (OnNodeNotification), follows a replacement, and the
// reference never dangles: it clears itself when the node leaves the document (with an undo step, so an undo
// brings it back) and when the node is destroyed (without a step).
//
// A reference holds no node of its own to attach, so it is not one of the owner's structural properties: it
// is live exactly while its owner is attached, and attaching or detaching the owner does not visit it.
template <typename T> class DocumentNodeReferenceProperty : public DocumentPropertyBase, public DocumentNodeHandler
{
public:
    DocumentNodeReferenceProperty(DocumentNode* owner, std::uint32_t propertyId) noexcept
        : DocumentPropertyBase(owner, propertyId)
    {
    }
    ~DocumentNodeReferenceProperty() { Unregister(); }

    T* Get() const { return node; }
    // Whether the owner is in the live document tree.
    bool IsAttached() const { return owner && owner->IsAttached(); }

    void Set(T* target, bool record)
    {
        Document::ChangeScope scope(owner ? owner->GetDocument() : nullptr);
        Unregister();
        const bool recorded = record && GetUndoTarget();
        T* before = node;
        node = target;
        if (recorded)
            GetUndoTarget()->AddStep(std::make_unique<UndoStep>(*this, before, target));
        Register();
        if (owner)
            owner->Notify(recorded ? Change::Recorded(propertyId) : Change::Unrecorded(propertyId));
    }

    // Points at the node without a change, an undo step or a notification. Only for an owner outside the live
    // tree, whose notifications nobody hears (a label that takes its host and layer just before it joins).
    void SetWhileDetached(T* target)
    {
        if (node == target && (node == nullptr || handlerIndex >= 0))
            return;
        Unregister();
        node = target;
        Register();
    }

    // Holds the node the property does not point at (first) and the one it does (second).
    class UndoStep : public DocumentUndo::Step
    {
    public:
        UndoStep(DocumentNodeReferenceProperty& property, T* before, T* after)
            : property(property), first(before), second(after)
        {
        }
        void Undo() override { Swap(); }
        void Redo() override { Swap(); }

    private:
        void Swap()
        {
            property.Unregister();
            property.node = first;
            std::swap(first, second);
            property.Register();
            if (property.owner)
                property.owner->Notify(Change::UndoRedo(property.propertyId));
        }

        DocumentNodeReferenceProperty& property;
        T* first;
        T* second;
    };

    // As a handler of the referenced node.
    void OnNodeNotified(DocumentNode* source, const Change& change) override
    {
        if (owner)
            owner->OnNodeNotification(source, change);
    }
    void EnumerateLinks(const std::function<void(DocumentNode*, std::uint32_t)>& callback) override
    {
        if (IsAttached())
            callback(owner, propertyId);
    }
    void OnNodeReplaced(DocumentNode*, DocumentNode* replacement, bool record) override
    {
        if (IsAttached())
            Set(dynamic_cast<T*>(replacement), record);
    }
    void OnNodeDetached(DocumentNode*, bool undoRedo) override
    {
        if (IsAttached())
            Set(nullptr, !undoRedo);
    }
    void OnNodeDestroyed(DocumentNode*) override { Set(nullptr, false); }

private:
    void Unregister()
    {
        if (node && handlerIndex >= 0)
            static_cast<DocumentNode*>(node)->RemoveHandler(handlerIndex);
        handlerIndex = -1;
    }
    void Register()
    {
        if (node)
            handlerIndex = static_cast<DocumentNode*>(node)->AddHandler(this);
    }

    T* node = nullptr;
    std::int32_t handlerIndex = -1;
};

} // namespace Model::Base
