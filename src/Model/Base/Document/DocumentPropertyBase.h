#pragma once

#include <atomic>
#include <cstdint>

namespace Core::Types
{
class Uuid;
}

namespace Model::Base
{

class DocumentNode;
class DocumentUndo;

// What every document property knows: its owner node, its property id (the owner's type id plus an index from 1)
// and the undo store of the owner's document (null when the owner has no document).
//
// A node holds dozens of properties and documents hold many thousands of nodes, so a property keeps only the two
// words it needs and is made inline: the undo store is found through the owner when a change records a step.
class DocumentPropertyBase
{
public:
    DocumentPropertyBase(DocumentNode* owner, std::uint32_t propertyId) noexcept : owner(owner), propertyId(propertyId)
    {
    }
    DocumentPropertyBase(const DocumentPropertyBase&) = delete;
    DocumentPropertyBase& operator=(const DocumentPropertyBase&) = delete;

    DocumentNode* GetOwner() const { return owner; }
    std::uint32_t GetPropertyId() const { return propertyId; }
    // Defined with the document (Document.h).
    DocumentUndo* GetUndoTarget() const;

protected:
    ~DocumentPropertyBase() = default;

    DocumentNode* const owner;
    const std::uint32_t propertyId;
};

// Base of the properties that own or reference nodes and of node lists. The constructor appends the property
// to its owner's chain; the chain's order (construction order) is the order of attach, detach and node search.
class DocumentStructuralPropertyBase : public DocumentPropertyBase
{
public:
    DocumentStructuralPropertyBase(DocumentNode* owner, std::uint32_t propertyId);
    virtual ~DocumentStructuralPropertyBase() = default;

    // The owner joined the live document tree (base: mark the property attached).
    virtual void OnAttach(bool undoRedo);
    // The owner left it (base: clear the mark).
    virtual void OnDetach(bool undoRedo);
    // The node with this identifier among the nodes the property holds, searched in depth; base: none.
    virtual DocumentNode* FindNode(const Core::Types::Uuid& identifier) const;

    bool IsAttached() const { return attached.load(std::memory_order_acquire); }
    DocumentStructuralPropertyBase* GetNextProperty() const { return nextProperty; }

protected:
    void SetAttached(bool value) { attached.store(value, std::memory_order_release); }

private:
    friend class DocumentNode;
    DocumentStructuralPropertyBase* nextProperty = nullptr;
    std::atomic<bool> attached{false};
};

} // namespace Model::Base
