#pragma once

#include "Core/Comparer.h"
#include "Core/Destructable.h"
#include "Core/IO/ReadBudget.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/NodeChain.h"

#include <cstdint>
#include <new>
#include <type_traits>

namespace Core::Types::Collections
{

// Doubly linked list of item pointers, appended at the tail. Each node may own an object (usually the item
// itself, seen as a Core::Destructable); removing an owning node deletes that object after the node is
// unlinked and freed. A node without an owned object only points to its item.
template <typename T> class PtrList : public Core::ReferenceCounted
{
public:
    class Node
    {
    public:
        PtrList* List() const noexcept { return list; }
        Node* Previous() const noexcept { return previous; }
        Node* Next() const noexcept { return next; }
        T* Item() const noexcept { return item; }
        Core::Destructable* Owned() const noexcept { return owned; }

    private:
        friend class PtrList;
        friend class NodeChain<Node>;
        Node(PtrList* list, Node* previous, T* item, Core::Destructable* owned) noexcept
            : list(list), previous(previous), item(item), owned(owned)
        {
        }

        PtrList* list;
        Node* previous;
        Node* next = nullptr;
        T* item;
        Core::Destructable* owned;
    };

    // Walks the items from the head; the current node may be removed during the walk.
    using Iterator = NodeWalk<Node, &Node::Item>;

    PtrList() noexcept = default;
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;
    PtrList(PtrList&& other) noexcept { TakeNodes(other); }
    PtrList& operator=(PtrList&& other) noexcept
    {
        if (this != &other)
        {
            RemoveAll();
            TakeNodes(other);
        }
        return *this;
    }
    ~PtrList() override { RemoveAll(); }

    std::uint32_t Count() const noexcept { return chain.Count(); }
    bool IsEmpty() const noexcept { return chain.Count() == 0; }
    Node* Head() const noexcept { return chain.Head(); }
    Node* Tail() const noexcept { return chain.Tail(); }

    // Appends a node for item that owns `owned` (null: a non-owning node) and returns it. The list takes
    // ownership on the call: when no node is added (a null item or no memory), `owned` is deleted at once
    // and the result is null.
    Node* AddNode(T* item, Core::Destructable* owned)
    {
        // Nodes are charged to the read budget of the calling thread, if any; a refused charge is no memory.
        Node* node = nullptr;
        if (item && Core::IO::ReadBudget::Charge(sizeof(Node)))
        {
            node = new (std::nothrow) Node(this, chain.Tail(), item, owned);
            if (!node)
                Core::IO::ReadBudget::Refund(sizeof(Node));
        }
        if (!node)
        {
            delete owned;
            return nullptr;
        }
        chain.LinkAtTail(node);
        return node;
    }

    // Appends a node that only points to item.
    Node* Append(T* item) { return AddNode(item, nullptr); }

    // Appends a node that owns item.
    Node* AppendOwned(T* item) requires std::is_convertible_v<T*, Core::Destructable*> { return AddNode(item, item); }

    // Unlinks the node, frees it and then deletes its owned object. A node of another list is left alone.
    void RemoveNode(Node* node)
    {
        if (!node || node->list != this)
            return;
        chain.Unlink(node);
        Core::Destructable* owned = node->owned;
        delete node;
        Core::IO::ReadBudget::Refund(sizeof(Node));
        delete owned;
    }

    // The first node holding item, or null.
    Node* FindNode(const T* item) const noexcept { return chain.Find(item); }

    // Removes the first node holding item; false when there is none.
    bool Remove(const T* item)
    {
        Node* node = FindNode(item);
        RemoveNode(node);
        return node != nullptr;
    }

    // Removes the nodes from the head until the list is empty.
    void RemoveAll()
    {
        while (chain.Head())
            RemoveNode(chain.Head());
    }

    // Orders the nodes by their items (not stable). The nodes themselves stay, only their links change; when
    // the working array cannot be allocated the list stays as it was.
    void Sort(const Core::Comparer<T>& comparer) { chain.Sort(comparer); }

    Iterator begin() const noexcept { return Iterator(chain.Head()); }
    Iterator end() const noexcept { return Iterator(nullptr); }

private:
    void TakeNodes(PtrList& other) noexcept
    {
        chain.Take(other.chain);
        for (Node* node = chain.Head(); node; node = node->next)
            node->list = this;
    }

    NodeChain<Node> chain;
};

} // namespace Core::Types::Collections
