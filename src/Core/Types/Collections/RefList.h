#pragma once

#include "Core/Comparer.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Ref.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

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
        explicit Iterator(const RefList& list) noexcept : Iterator(list.head) {}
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

    std::uint32_t Count() const noexcept { return count; }
    bool IsEmpty() const noexcept { return count == 0; }
    Node* Head() const noexcept { return head; }
    Node* Tail() const noexcept { return tail; }

    // Appends a node holding a new reference to item; null (nothing added) for a null item or no memory.
    Node* AddNode(T* item)
    {
        if (!item)
            return nullptr;
        Node* node = new (std::nothrow) Node(this, tail, item);
        if (!node)
            return nullptr;
        static_cast<const Core::ReferenceCounted*>(item)->AddReference();
        if (tail)
            tail->next = node;
        else
            head = node;
        tail = node;
        ++count;
        return node;
    }
    Node* Append(const Ref<T>& item) { return AddNode(item.Get()); }

    // Unlinks and frees the node, then releases its reference. A node of another list is left alone.
    void RemoveNode(Node* node)
    {
        if (!node || node->list != this)
            return;
        if (node->previous)
            node->previous->next = node->next;
        else
            head = node->next;
        if (node->next)
            node->next->previous = node->previous;
        else
            tail = node->previous;
        --count;
        T* item = node->item;
        delete node;
        static_cast<const Core::ReferenceCounted*>(item)->Release();
    }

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

    // Releases every reference, from the head.
    void RemoveAll()
    {
        while (head)
            RemoveNode(head);
    }

    // Orders the nodes by their items (not stable); when the working array cannot be allocated the list
    // stays as it was.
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
    std::uint32_t count = 0;
    Node* head = nullptr;
    Node* tail = nullptr;
};

} // namespace Core::Types::Collections
