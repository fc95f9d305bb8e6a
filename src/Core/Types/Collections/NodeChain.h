#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace Core::Types::Collections
{

// The links of a doubly linked chain of nodes appended at the tail: what the node lists (PtrList, RefList) share.
// A node has the members previous, next and item; the chain makes, owns and frees no node.
template <typename Node> class NodeChain
{
public:
    NodeChain() noexcept = default;
    NodeChain(const NodeChain&) = delete;
    NodeChain& operator=(const NodeChain&) = delete;

    std::uint32_t Count() const noexcept { return count; }
    Node* Head() const noexcept { return head; }
    Node* Tail() const noexcept { return tail; }

    // Links the node, made with the tail as its previous node, behind the tail.
    void LinkAtTail(Node* node) noexcept
    {
        if (tail)
            tail->next = node;
        else
            head = node;
        tail = node;
        ++count;
    }

    void Unlink(Node* node) noexcept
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
    }

    // The first node holding item, or null.
    template <typename Item> Node* Find(const Item* item) const noexcept
    {
        for (Node* node = head; node; node = node->next)
        {
            if (node->item == item)
                return node;
        }
        return nullptr;
    }

    // Orders the nodes by their items with comparer (not stable). The nodes themselves stay, only their links
    // change; when the working array cannot be allocated the chain stays as it was.
    template <typename Comparer> void Sort(const Comparer& comparer)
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

    // Takes the nodes of other, which is left empty; this chain must be empty.
    void Take(NodeChain& other) noexcept
    {
        head = std::exchange(other.head, nullptr);
        tail = std::exchange(other.tail, nullptr);
        count = std::exchange(other.count, 0);
    }

private:
    std::uint32_t count = 0;
    Node* head = nullptr;
    Node* tail = nullptr;
};

// Walks a chain of nodes from a node on, handing out (node->*get)(). It steps to the node it remembered before
// the caller acted on the current one, so the current node may be removed during the walk.
template <typename Node, auto get> class NodeWalk
{
public:
    explicit NodeWalk(Node* node) noexcept : node(node), following(node ? node->Next() : nullptr) {}
    auto operator*() const noexcept { return (node->*get)(); }
    NodeWalk& operator++() noexcept
    {
        node = following;
        following = node ? node->Next() : nullptr;
        return *this;
    }
    bool operator==(const NodeWalk& other) const noexcept { return node == other.node; }

private:
    Node* node;
    Node* following;
};

} // namespace Core::Types::Collections
