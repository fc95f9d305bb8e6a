#pragma once

#include "Core/Destructable.h"

#include <cstdint>

namespace Core::Types::Collections
{

class List;

// One node of a List: the object it carries and whether the list owns that object.
class ListNode
{
public:
    List* OwnerList() const noexcept { return list; }
    ListNode* Previous() const noexcept { return previous; }
    ListNode* Next() const noexcept { return next; }
    Core::Destructable* Object() const noexcept { return object; }
    bool IsNotOwned() const noexcept { return notOwned != 0; }

private:
    friend class List;
    ListNode(List* list, ListNode* previous, Core::Destructable* object, bool notOwned) noexcept
        : list(list), previous(previous), object(object), notOwned(notOwned ? 1u : 0u)
    {
    }

    List* list;
    ListNode* previous;
    ListNode* next = nullptr;
    Core::Destructable* object;
    std::uint32_t notOwned;
};

// Orders two nodes of a List: negative, 0 or positive.
class ListObjectComparer
{
public:
    virtual ~ListObjectComparer() = default;
    virtual int Compare(const ListNode& a, const ListNode& b) const = 0;
};

// Doubly linked list of objects, each owned by the list unless its node is marked not owned. Its sort is stable.
// As a comparer of its own it reports every pair of nodes as equal.
class List : public Core::Destructable, public ListObjectComparer
{
public:
    using Node = ListNode;

    class Iterator
    {
    public:
        explicit Iterator(ListNode* node) noexcept : node(node), following(node ? node->Next() : nullptr) {}
        Core::Destructable* operator*() const noexcept { return node->Object(); }
        Iterator& operator++() noexcept
        {
            node = following;
            following = node ? node->Next() : nullptr;
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return node == other.node; }

    private:
        ListNode* node;
        ListNode* following;
    };

    List() noexcept = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List() override;

    std::uint32_t Count() const noexcept { return count; }
    bool IsEmpty() const noexcept { return count == 0; }
    ListNode* Head() const noexcept { return head; }
    ListNode* Tail() const noexcept { return tail; }

    // Appends a node at the tail and returns it. A null object adds nothing and gives null; when no node can
    // be made, an owned object is deleted and the result is null.
    ListNode* Append(Core::Destructable* object, bool notOwned = false);

    // Unlinks and frees the node, then deletes its object unless the node is marked not owned. A node of
    // another list is left alone.
    void RemoveNode(ListNode* node);

    // Removes every node from the head, deleting the owned objects.
    void RemoveAll();

    // The node at index (counted from the head), or null. Stepping from one index to the next is constant in
    // time: the list remembers the last position it found.
    ListNode* NodeAt(std::uint32_t index) const noexcept;

    // Stable sort: a node moves before an earlier one only when the comparer orders the earlier one above 0
    // against it, so nodes that compare equal keep their order. For a consistent comparer that is the order
    // of the exchange sort (swap the first adjacent pair ordered above 0 until none is left), reached by
    // merging runs of nodes in n log n comparisons. The comparer sees the two nodes it is given; the links
    // between the nodes are being rebuilt while it runs.
    void Sort(const ListObjectComparer& comparer);

    int Compare(const ListNode& a, const ListNode& b) const override;

    Iterator begin() const noexcept { return Iterator(head); }
    Iterator end() const noexcept { return Iterator(nullptr); }

private:
    void Unlink(ListNode* node) noexcept;
    // Merges two sorted runs chained by their next links, the nodes of first all before those of second in the
    // list; equal nodes keep that order. Previous links are left as they are.
    static ListNode* MergeRuns(ListNode* first, ListNode* second, const ListObjectComparer& comparer);

    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    std::uint32_t count = 0;
    mutable ListNode* cachedNode = nullptr;
    mutable std::uint32_t cachedIndex = 0;
};

} // namespace Core::Types::Collections
