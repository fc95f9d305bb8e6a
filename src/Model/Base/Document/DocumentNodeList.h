#pragma once

#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNode.h"
#include "Model/Base/Document/DocumentPropertyBase.h"
#include "Model/Base/Document/DocumentUndo.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace Model::Base
{

// An owned, ordered list of child nodes of its owner. Edits run inside a change and notify the owner with the
// list's property id; Add, InsertAt, InsertAfter and RemoveAt always record an undo step (so a list must belong
// to a node of a document), AddWithoutUndo, InsertWithoutUndo, DeleteAt and Clear record none. A removed node
// lives on in its step until the step goes.
//
// Iteration tolerates changes of the list made by the code it calls: the iterator remembers the node it stands
// on and, when that node moved, goes on after the node's new place, or stops when the node left the list.
template <typename T> class DocumentNodeList : public DocumentStructuralPropertyBase
{
public:
    DocumentNodeList(DocumentNode* owner, std::uint32_t propertyId) : DocumentStructuralPropertyBase(owner, propertyId)
    {
    }
    ~DocumentNodeList() override { Clear(); }

    std::size_t GetCount() const { return entries.size(); }
    T* Get(std::size_t index) const { return index < entries.size() ? entries[index].node : nullptr; }
    T* operator[](std::size_t index) const { return Get(index); }
    // The index of the node, or -1.
    std::ptrdiff_t IndexOf(const DocumentNode* node) const
    {
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].node == node)
                return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }

    // Appends with an undo step; a moving node (one that leaves another list in the same change) keeps its
    // attached state and hears nothing.
    void Add(T* node, bool owned = true, bool moving = false) { Insert(node, owned, moving, entries.size()); }
    void Append(T* node) { Add(node, true, false); }
    // Inserts at an index (clamped to the count) with an undo step.
    void InsertAt(T* node, std::size_t index, bool owned = true, bool moving = false)
    {
        Insert(node, owned, moving, std::min(index, entries.size()));
    }
    // Inserts directly after a node of the list (at the front when it is null or not in the list).
    void InsertAfter(T* node, const T* after, bool owned = true, bool moving = false)
    {
        const std::ptrdiff_t index = after ? IndexOf(after) : -1;
        Insert(node, owned, moving, static_cast<std::size_t>(index + 1));
    }

    // Appends without an undo step (the readers of project files build lists this way). The list takes an
    // owned node on the call: when it cannot grow, the node is deleted and std::bad_alloc goes on to the caller.
    void AddWithoutUndo(T* node, bool owned = true) { InsertWithoutUndo(node, entries.size(), owned); }
    // Inserts at an index (clamped to the count) without an undo step; the node is taken as AddWithoutUndo takes it.
    void InsertWithoutUndo(T* node, std::size_t index, bool owned = true)
    {
        if (!node)
            return;
        std::unique_ptr<T> taken(owned ? node : nullptr);
        Document::ChangeScope scope(Owner()->GetDocument());
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(std::min(index, entries.size())),
                       Entry{node, owned});
        taken.release();
        if (IsAttached())
            node->Attach(owner, false, false);
        owner->Notify(Change::Unrecorded(propertyId));
    }

    // Removes the node at the index (which must be below the count) with an undo step that keeps it.
    void RemoveAt(std::size_t index, bool moving = false)
    {
        if (index >= entries.size())
            return;
        Document::ChangeScope scope(Owner()->GetDocument());
        const Entry entry = entries[index];
        T* predecessor = index > 0 ? entries[index - 1].node : nullptr;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
        auto step = std::make_unique<UndoData>(*this, entry.node, entry.owned, predecessor, Removal, moving, false);
        if (GetUndoTarget())
            GetUndoTarget()->AddStep(std::move(step));
        // Detaching clears every reference to the node, with undo steps in the same group.
        if (IsAttached() && !moving)
            entry.node->Detach(false);
        owner->Notify(Change::Recorded(propertyId));
        // Without an undo store (a list outside any document) nothing keeps the removed node: the step that was
        // not stored deletes an owned node here, after it was detached.
    }

    // Removes the node at the index without an undo step: it is detached and, when the list owns it, deleted.
    void DeleteAt(std::size_t index)
    {
        if (index >= entries.size())
            return;
        Document::ChangeScope scope(Owner()->GetDocument());
        const Entry entry = entries[index];
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
        if (IsAttached())
            entry.node->Detach(true);
        if (entry.owned)
            delete entry.node;
        owner->Notify(Change::Unrecorded(propertyId));
    }

    // Detaches and deletes every node without an undo step.
    void Clear()
    {
        if (entries.empty())
            return;
        Document::ChangeScope scope(Owner()->GetDocument());
        if (IsAttached())
        {
            for (Iterator it = begin(); it != end(); ++it)
                (*it)->Detach(true);
        }
        std::vector<Entry> gone;
        gone.swap(entries);
        for (const Entry& entry : gone)
        {
            if (entry.owned)
                delete entry.node;
        }
        owner->Notify(Change::Unrecorded(propertyId));
    }

    // The first node whose identifier is the given one (no descent into children).
    T* FindByIdentifier(const Core::Types::Uuid& identifier) const
    {
        for (const Entry& entry : entries)
        {
            if (entry.node->GetIdentifier() == identifier)
                return entry.node;
        }
        return nullptr;
    }
    template <typename Predicate> bool Any(Predicate predicate) const
    {
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return predicate(e.node); });
    }
    template <typename Predicate> std::size_t Count(Predicate predicate) const
    {
        return static_cast<std::size_t>(
            std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return predicate(e.node); }));
    }

    void OnAttach(bool undoRedo) override
    {
        if (IsAttached())
            return;
        SetAttached(true);
        for (Iterator it = begin(); it != end(); ++it)
            (*it)->Attach(owner, undoRedo, false);
    }
    void OnDetach(bool undoRedo) override
    {
        if (!IsAttached())
            return;
        SetAttached(false);
        for (Iterator it = begin(); it != end(); ++it)
            (*it)->Detach(undoRedo);
    }
    DocumentNode* FindNode(const Core::Types::Uuid& identifier) const override
    {
        for (const Entry& entry : entries)
        {
            if (entry.node->GetIdentifier() == identifier)
                return entry.node;
            if (DocumentNode* found = entry.node->FindNode(identifier))
                return found;
        }
        return nullptr;
    }

    // Walks the list in index order; see the class comment for what happens when the list changes meanwhile.
    class Iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T**;
        using reference = T*;

        Iterator() = default;
        Iterator(const DocumentNodeList* list, std::size_t index) : list(list), index(index)
        {
            node = list && index < list->entries.size() ? list->entries[index].node : nullptr;
        }
        T* operator*() const { return node; }
        Iterator& operator++()
        {
            if (!node)
                return *this;
            const auto& entries = list->entries;
            if (index >= entries.size() || entries[index].node != node)
            {
                const std::ptrdiff_t moved = list->IndexOf(node);
                if (moved < 0)
                {
                    node = nullptr;
                    return *this;
                }
                index = static_cast<std::size_t>(moved);
            }
            ++index;
            node = index < entries.size() ? entries[index].node : nullptr;
            return *this;
        }
        // Every iterator that stands on no node is an end.
        bool operator==(const Iterator& other) const { return node == other.node; }

    private:
        const DocumentNodeList* list = nullptr;
        std::size_t index = 0;
        T* node = nullptr;
    };

    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(); }

    // The step of one insertion or removal. It holds the node, the node that stood before it (null for the
    // front) and whether the node is in the list now; while it is out, the step owns it.
    class UndoData : public DocumentUndo::Step
    {
    public:
        UndoData(DocumentNodeList& list, T* node, bool owned, T* predecessor, int kind, bool moving, bool inList)
            : list(list), node(node), owned(owned), predecessor(predecessor), kind(kind), moving(moving), inList(inList)
        {
        }
        ~UndoData() override
        {
            if (!inList && owned && !moving)
                delete node;
        }
        void Undo() override
        {
            if (kind == Insertion)
                TakeOut();
            else
                PutBack();
        }
        void Redo() override
        {
            if (kind == Insertion)
                PutBack();
            else
                TakeOut();
        }

    private:
        void TakeOut()
        {
            const std::ptrdiff_t index = list.IndexOf(node);
            if (index < 0)
                return;
            list.entries.erase(list.entries.begin() + index);
            inList = false;
            if (list.IsAttached() && !moving)
                node->Detach(true);
            list.owner->Notify(Change::UndoRedo(list.propertyId));
        }
        void PutBack()
        {
            std::size_t index = list.entries.size();
            if (!predecessor)
                index = 0;
            else if (const std::ptrdiff_t at = list.IndexOf(predecessor); at >= 0)
                index = static_cast<std::size_t>(at) + 1;
            list.entries.insert(list.entries.begin() + static_cast<std::ptrdiff_t>(index), Entry{node, owned});
            inList = true;
            if (list.IsAttached())
                node->Attach(list.owner, true, moving);
            list.owner->Notify(Change::UndoRedo(list.propertyId));
        }

        DocumentNodeList& list;
        T* node;
        bool owned;
        T* predecessor;
        int kind;
        bool moving;
        bool inList;
    };

private:
    static constexpr int Insertion = 0;
    static constexpr int Removal = 1;

    struct Entry
    {
        T* node;
        bool owned;
    };

    DocumentNode* Owner() const { return owner; }

    void Insert(T* node, bool owned, bool moving, std::size_t index)
    {
        if (!node)
            return;
        Document::ChangeScope scope(Owner()->GetDocument());
        T* predecessor = index > 0 ? entries[index - 1].node : nullptr;
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), Entry{node, owned});
        if (GetUndoTarget())
            GetUndoTarget()->AddStep(std::make_unique<UndoData>(*this, node, owned, predecessor, Insertion, moving, true));
        if (IsAttached())
            node->Attach(owner, false, moving);
        owner->Notify(Change::Recorded(propertyId));
    }

    std::vector<Entry> entries;
};

} // namespace Model::Base
