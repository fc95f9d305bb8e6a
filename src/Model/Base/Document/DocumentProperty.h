#pragma once

#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNode.h"
#include "Model/Base/Document/DocumentPropertyBase.h"
#include "Model/Base/Document/DocumentUndo.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace Model::Base
{

// A typed value of a node. Set runs inside a change (continuing the calling thread's change, else one of its
// own), records an undo step on request and notifies the owner with the property id. There is no equality test:
// setting the same value still records and notifies.
template <typename T> class DocumentProperty : public DocumentPropertyBase
{
public:
    DocumentProperty(DocumentNode* owner, std::uint32_t propertyId, T initial = T{})
        : DocumentPropertyBase(owner, propertyId), stored(std::move(initial))
    {
    }

    const T& Get() const { return stored; }

    // The stored value itself, for readers that fill a node without notifications and for generic editors.
    T* GetValuePointer() { return &stored; }

    void Set(T value, bool record)
    {
        Document::ChangeScope scope(owner ? owner->GetDocument() : nullptr);
        if (record && GetUndoTarget())
        {
            auto step = std::make_unique<UndoStep>(*this, std::move(stored));
            stored = std::move(value);
            GetUndoTarget()->AddStep(std::move(step));
        }
        else
        {
            stored = std::move(value);
        }
        if (owner)
            owner->Notify(record ? Change::Recorded(propertyId) : Change::Unrecorded(propertyId));
    }

    // For values that move often outside any change (a transformation driven live): stores and notifies
    // without triggers, without a change and without a step, and only when the bytes differ.
    void SetWithoutUndo(const T& value) requires std::is_trivially_copyable_v<T>
    {
        if (std::memcmp(&stored, &value, sizeof(T)) == 0)
            return;
        stored = value;
        if (owner)
            owner->Notify(Change::Live(propertyId));
    }

    // Holds the other value: before an undo the one the edit replaced, after it the one the edit stored.
    class UndoStep : public DocumentUndo::Step
    {
    public:
        UndoStep(DocumentProperty& property, T other) : property(property), other(std::move(other)) {}
        void Undo() override { Swap(); }
        void Redo() override { Swap(); }

    private:
        void Swap()
        {
            using std::swap;
            swap(property.stored, other);
            if (property.owner)
                property.owner->Notify(Change::UndoRedo(property.propertyId));
        }

        DocumentProperty& property;
        T other;
    };

private:
    T stored;
};

} // namespace Model::Base
