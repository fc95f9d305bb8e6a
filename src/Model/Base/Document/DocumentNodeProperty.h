#pragma once

#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNode.h"
#include "Model/Base/Document/DocumentPropertyBase.h"
#include "Model/Base/Document/DocumentUndo.h"

#include <memory>
#include <utility>

namespace Model::Base
{

// An owned child node of its owner: attached, detached and destroyed with the owner. A child replaced with
// record lives on in the undo step until that step goes; replaced without record it is deleted at once.
template <typename T> class DocumentNodeProperty : public DocumentStructuralPropertyBase
{
public:
    DocumentNodeProperty(DocumentNode* owner, std::uint32_t propertyId)
        : DocumentStructuralPropertyBase(owner, propertyId)
    {
    }
    ~DocumentNodeProperty() override
    {
        if (!child)
            return;
        T* gone = std::exchange(child, nullptr);
        if (IsAttached())
            gone->Detach(true);
        delete gone;
    }

    T* Get() const { return child; }

    void Set(T* newChild, bool record)
    {
        // The first child of a node outside the tree (what constructors and readers of new nodes give): nothing is
        // detached, deleted, recorded or attached, and only the owner itself hears of it, so no change of the
        // document is needed, and none is opened.
        if (!child && !(record && GetUndoTarget()) && owner && !owner->IsAttached())
        {
            child = newChild;
            owner->Notify(Change::Unrecorded(propertyId));
            return;
        }
        Document::ChangeScope scope(owner ? owner->GetDocument() : nullptr);
        const bool recorded = record && GetUndoTarget();
        // Setting the child it already holds must neither delete nor detach it.
        if (newChild != child)
        {
            T* old = child;
            if (recorded)
            {
                if (old && IsAttached())
                    old->Detach(false);
                child = newChild;
                GetUndoTarget()->AddStep(std::make_unique<UndoStep>(*this, old, false));
            }
            else
            {
                if (old)
                {
                    if (IsAttached())
                        old->Detach(true);
                    delete old;
                }
                child = newChild;
            }
            if (child && IsAttached())
                child->Attach(owner, false, false);
        }
        if (owner)
            owner->Notify(recorded ? Change::Recorded(propertyId) : Change::Unrecorded(propertyId));
    }

    // Holds the child that the property does not hold; deletes it with the step unless it is moving elsewhere.
    class UndoStep : public DocumentUndo::Step
    {
    public:
        UndoStep(DocumentNodeProperty& property, T* other, bool moving)
            : property(property), other(other), moving(moving)
        {
        }
        ~UndoStep() override
        {
            if (!moving)
                delete other;
        }
        void Undo() override { Swap(); }
        void Redo() override { Swap(); }

    private:
        void Swap()
        {
            if (property.IsAttached() && !moving && property.child)
                property.child->Detach(true);
            std::swap(property.child, other);
            if (property.IsAttached() && property.child)
                property.child->Attach(property.owner, true, moving);
            if (property.owner)
                property.owner->Notify(Change::UndoRedo(property.propertyId));
        }

        DocumentNodeProperty& property;
        T* other;
        bool moving;
    };

    void OnAttach(bool undoRedo) override
    {
        if (IsAttached())
            return;
        SetAttached(true);
        if (child)
            child->Attach(owner, undoRedo, false);
    }
    void OnDetach(bool undoRedo) override
    {
        if (!IsAttached())
            return;
        SetAttached(false);
        if (child)
            child->Detach(undoRedo);
    }
    DocumentNode* FindNode(const Core::Types::Uuid& identifier) const override
    {
        if (!child)
            return nullptr;
        if (child->GetIdentifier() == identifier)
            return child;
        return child->FindNode(identifier);
    }

private:
    T* child = nullptr;
};

} // namespace Model::Base
