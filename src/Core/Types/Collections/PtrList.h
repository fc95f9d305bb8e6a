#pragma once

#include "Core/Comparer.h"
#include "Core/Destructable.h"
#include "Core/ReferenceCounted.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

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

    // Walks the items from the head. The iterator steps to the node it remembered before the caller acted on
    // the current one, so the current node may be removed during the walk.
    class Iterator
    {
    public:
        explicit Iterator(Node* node) noexcept : node(node), following(node ? node->Next() : nullptr) {}
        T* operator*() const noexcept { return node->Item(); }
        Iterator& operator++() noexcept
        {
            node = following;
            following = node ? node->Next() : nullptr;
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return node == other.node; }

    private:
        Node* node;
        Node* following;
    };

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

    std::uint32_t Count() const noexcept { return count; }
    bool IsEmpty() const noexcept { return count == 0; }
    Node* Head() const noexcept { return head; }
    Node* Tail() const noexcept { return tail; }

    // Appends a node for item that owns `owned` (null: a non-owning node) and returns it. The list takes
    // ownership on the call: when no node is added (a null item or no memory), `owned` is deleted at once
    // and the result is null.
    Node* AddNode(T* item, Core::Destructable* owned)
    {
        Node* node = item ? new (std::nothrow) Node(this, tail, item, owned) : nullptr;
        if (!node)
        {
            delete owned;
            return nullptr;
        }
        if (tail)
            tail->next = node;
        else
            head = node;
        tail = node;
        ++count;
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
        Core::Destructable* owned = Unlink(node);
        delete node;
        delete owned;
    }

    // The first node holding item, or null.
    Node* FindNode(const T* item) const noexcept
    {
        for (Node* node = head; node; node = node->next)
        {
            if (node->item == item)
                return node;
        }
        return nullptr;
    }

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
        while (head)
            RemoveNode(head);
    }

    // Orders the nodes by their items (not stable). The nodes themselves stay, only their links change; when
    // the working array cannot be allocated the list stays as it was.
    void Sort(const Core::Comparer<T>& comparer)
    {
        if (count < 2)
            return;
        std::unique_ptr<Node*[]> nodes(new (std::nothrow) Node*[count]);
        if (!nodes)
            return;
        std::uint32_t n = 0;
        for (Node* node = head; node; node = node->next)
            nodes[n++] = node;
        std::sort(nodes.get(), nodes.get() + n,
                  [&comparer](const Node* a, const Node* b) { return comparer.Compare(*a->item, *b->item) < 0; });
        for (std::uint32_t i = 0; i < n; ++i)
        {
            nodes[i]->previous = i ? nodes[i - 1] : nullptr;
            nodes[i]->next = i + 1 < n ? nodes[i + 1] : nullptr;
        }
        head = nodes[0];
        tail = nodes[n - 1];
    }

    Iterator begin() const noexcept { return Iterator(head); }
    Iterator end() const noexcept { return Iterator(nullptr); }

private:
    Core::Destructable* Unlink(Node* node) noexcept
    {
        if (node->previous)
            node->previous->next = node->next;
        else
            head = node->next;
        if (node->next)
            node->next->previous = node->previous;
        else
            tail = node->previous;
        --count;
        return node->owned;
    }

    void TakeNodes(PtrList& other) noexcept
    {
        head = std::exchange(other.head, nullptr);
        tail = std::exchange(other.tail, nullptr);
        count = std::exchange(other.count, 0);
        for (Node* node = head; node; node = node->next)
            node->list = this;
    }

    std::uint32_t count = 0;
    Node* head = nullptr;
    Node* tail = nullptr;
};

} // namespace Core::Types::Collections
