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

void List::SwapWithNext(ListNode* a) noexcept
{
    ListNode* b = a->next;
    ListNode* before = a->previous;
    ListNode* after = b->next;
    if (before)
        before->next = b;
    else
        head = b;
    if (after)
        after->previous = a;
    else
        tail = a;
    b->previous = before;
    b->next = a;
    a->previous = b;
    a->next = after;
}

void List::Sort(const ListObjectComparer& comparer)
{
    // Restarting the walk from the head after a swap would find every pair before the swapped one in order
    // again (those nodes did not change), so the walk resumes one step before the swap: the same swaps in the
    // same order, without re-walking the ordered prefix.
    ListNode* node = head;
    std::uint32_t index = 0;
    while (node && node->next)
    {
        if (comparer.Compare(*node, *node->next) > 0)
        {
            SwapWithNext(node);
            // node now stands one place later; its new predecessor is the node that moved forward.
            ListNode* moved = node->previous;
            if (moved->previous)
            {
                node = moved->previous;
                --index;
            }
            else
            {
                node = moved;
                index = 0;
            }
        }
        else
        {
            node = node->next;
            ++index;
        }
        cachedNode = node;
        cachedIndex = index;
    }
    cachedNode = nullptr;
    cachedIndex = 0;
}

int List::Compare(const ListNode&, const ListNode&) const
{
    return 0;
}

} // namespace Core::Types::Collections
