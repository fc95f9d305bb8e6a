#pragma once

#include "Core/Comparer.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/NodeChain.h"
#include "Core/Types/Ref.h"

#include <cstdint>
#include <new>

namespace Core::Types::Collections
{

// Doubly linked list of counted references, appended at the tail. Each node holds one reference to its
// item; removing the node releases it, which deletes the item when that was its last reference.
template <typename T> class RefList : public Core::ReferenceCounted
{
public:
    class Node
    {
    public:
        RefList* List() const noexcept { return list; }
        Node* Previous() const noexcept { return previous; }
        Node* Next() const noexcept { return next; }
        T* Item() const noexcept { return item; }

    private:
        friend class RefList;
        friend class NodeChain<Node>;
        Node(RefList* list, Node* previous, T* item) noexcept : list(list), previous(previous), item(item) {}

        RefList* list;
        Node* previous;
        Node* next = nullptr;
        T* item;
    };

    // Walks the list from the head. It holds a counted reference to the current item and remembers the node
    // after it before the caller acts, so the caller may remove the current node (even release the item's
    // last list reference) while iterating.
    class Iterator
    {
    public:
        explicit Iterator(const RefList& list) noexcept : Iterator(list.chain.Head()) {}
        explicit Iterator(Node* node) noexcept : current(node), following(node ? node->Next() : nullptr)
        {
            if (current)
                item = current->Item();
        }

        bool IsEnded() const noexcept { return current == nullptr; }
        Node* Current() const noexcept { return current; }
        T* Item() const noexcept { return item.Get(); }
        void Next() noexcept
        {
            current = following;
            following = current ? current->Next() : nullptr;
            item = current ? current->Item() : nullptr;
        }

        // Range-for support.
        T* operator*() const noexcept { return Item(); }
        Iterator& operator++() noexcept
        {
            Next();
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return current == other.current; }

    private:
        Node* current;
        Node* following;
        Ref<T> item;
    };

    RefList() noexcept = default;
    RefList(const RefList&) = delete;
    RefList& operator=(const RefList&) = delete;
    ~RefList() override { RemoveAll(); }

    std::uint32_t Count() const noexcept { return chain.Count(); }
    bool IsEmpty() const noexcept { return chain.Count() == 0; }
    Node* Head() const noexcept { return chain.Head(); }
    Node* Tail() const noexcept { return chain.Tail(); }

    // Appends a node holding a new reference to item; null (nothing added) for a null item or no memory.
    Node* AddNode(T* item)
    {
        if (!item)
            return nullptr;
        Node* node = new (std::nothrow) Node(this, chain.Tail(), item);
        if (!node)
            return nullptr;
        static_cast<const Core::ReferenceCounted*>(item)->AddReference();
        chain.LinkAtTail(node);
        return node;
    }
    Node* Append(const Ref<T>& item) { return AddNode(item.Get()); }

    // Unlinks and frees the node, then releases its reference. A node of another list is left alone.
    void RemoveNode(Node* node)
    {
        if (!node || node->list != this)
            return;
        chain.Unlink(node);
        T* item = node->item;
        delete node;
        static_cast<const Core::ReferenceCounted*>(item)->Release();
    }

    Node* FindNode(const T* item) const noexcept { return chain.Find(item); }

    // Removes the first node holding item; false when there is none.
    bool Remove(const T* item)
    {
        Node* node = FindNode(item);
        RemoveNode(node);
        return node != nullptr;
    }

    // Releases every reference, from the head.
    void RemoveAll()
    {
        while (chain.Head())
            RemoveNode(chain.Head());
    }

    // Orders the nodes by their items (not stable); when the working array cannot be allocated the list
    // stays as it was.
    void Sort(const Core::Comparer<T>& comparer) { chain.Sort(comparer); }

    Iterator begin() const noexcept { return Iterator(chain.Head()); }
    Iterator end() const noexcept { return Iterator(nullptr); }

private:
    NodeChain<Node> chain;
};

} // namespace Core::Types::Collections
