#include "Core/Types/Collections/List.h"

#include <new>

namespace Core::Types::Collections
{

List::~List()
{
    RemoveAll();
}

ListNode* List::Append(Core::Destructable* object, bool notOwned)
{
    if (!object)
        return nullptr;
    ListNode* node = new (std::nothrow) ListNode(this, tail, object, notOwned);
    if (!node)
    {
        if (!notOwned)
            delete object;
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

void List::Unlink(ListNode* node) noexcept
{
    if (node->previous)
        node->previous->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        tail = node->previous;
    cachedNode = nullptr;
    cachedIndex = 0;
    --count;
}

void List::RemoveNode(ListNode* node)
{
    if (!node || node->list != this)
        return;
    Unlink(node);
    Core::Destructable* object = node->IsNotOwned() ? nullptr : node->object;
    delete node;
    delete object;
}

void List::RemoveAll()
{
    while (head)
        RemoveNode(head);
}

ListNode* List::NodeAt(std::uint32_t index) const noexcept
{
    if (index >= count)
        return nullptr;
    // Start from whichever of the head, the tail and the remembered position is nearest.
    ListNode* node = head;
    std::uint32_t at = 0;
    std::uint32_t distance = index;
    if (count - 1 - index < distance)
    {
        node = tail;
        at = count - 1;
        distance = count - 1 - index;
    }
    if (cachedNode)
    {
        const std::uint32_t cachedDistance = cachedIndex > index ? cachedIndex - index : index - cachedIndex;
        if (cachedDistance < distance)
        {
            node = cachedNode;
            at = cachedIndex;
        }
    }
    for (; at < index; ++at)
        node = node->next;
    for (; at > index; --at)
        node = node->previous;
    cachedNode = node;
    cachedIndex = index;
    return node;
}

ListNode* List::MergeRuns(ListNode* first, ListNode* second, const ListObjectComparer& comparer)
{
    ListNode* merged = nullptr;
    ListNode** link = &merged;
    while (first && second)
    {
        // A later node goes first only when the earlier one is ordered above it.
        if (comparer.Compare(*first, *second) > 0)
        {
            *link = second;
            link = &second->next;
            second = second->next;
        }
        else
        {
            *link = first;
            link = &first->next;
            first = first->next;
        }
    }
    *link = first ? first : second;
    return merged;
}

void List::Sort(const ListObjectComparer& comparer)
{
    if (count < 2)
        return;
    // Bottom-up merging: runs[i] holds a sorted run of 2^i nodes taken before all nodes still to come, so each
    // merge is of an earlier run with a later one. A 32-bit count needs at most 33 runs.
    ListNode* runs[33] = {};
    ListNode* node = head;
    while (node)
    {
        ListNode* carry = node;
        node = node->next;
        carry->next = nullptr;
        std::uint32_t level = 0;
        for (; runs[level]; ++level)
        {
            carry = MergeRuns(runs[level], carry, comparer);
            runs[level] = nullptr;
        }
        runs[level] = carry;
    }
    // The lower levels hold the later nodes.
    ListNode* sorted = nullptr;
    for (ListNode* run : runs)
    {
        if (run)
            sorted = sorted ? MergeRuns(run, sorted, comparer) : run;
    }
    head = sorted;
    ListNode* previous = nullptr;
    for (ListNode* at = sorted; at; at = at->next)
    {
        at->previous = previous;
        previous = at;
    }
    tail = previous;
    cachedNode = nullptr;
    cachedIndex = 0;
}

int List::Compare(const ListNode&, const ListNode&) const
{
    return 0;
}

} // namespace Core::Types::Collections
