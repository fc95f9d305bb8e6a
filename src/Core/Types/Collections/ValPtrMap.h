#pragma once

#include "Core/Destructable.h"
#include "Core/IO/ReadBudget.h"
#include "Core/Types/Collections/PtrList.h"

#include <cstdint>
#include <utility>

namespace Core::Types::Collections
{

// Small map kept as a list of pairs in insertion order and searched from the first pair. Each pair holds its
// key by value and a value pointer that it may own. Adding never replaces: when a key is added twice, lookup
// finds the first pair.
template <typename K, typename V> class ValPtrMap
{
public:
    class Pair : public Core::Destructable
    {
    public:
        Pair(K key, V* value, bool ownsValue) : key(std::move(key)), value(value), ownsValue(ownsValue) {}
        Pair(const Pair&) = delete;
        Pair& operator=(const Pair&) = delete;
        ~Pair() override
        {
            if (ownsValue)
                delete value;
            Core::IO::ReadBudget::Refund(sizeof(Pair));
        }

        const K& Key() const noexcept { return key; }
        V* Value() const noexcept { return value; }
        bool OwnsValue() const noexcept { return ownsValue; }

    private:
        K key;
        V* value;
        bool ownsValue;
    };

    using Node = typename PtrList<Pair>::Node;

    ValPtrMap() = default;
    ValPtrMap(const ValPtrMap&) = delete;
    ValPtrMap& operator=(const ValPtrMap&) = delete;

    std::uint32_t Count() const noexcept { return pairs.Count(); }
    bool IsEmpty() const noexcept { return pairs.IsEmpty(); }

    // Appends a pair {key, value} at the end, even when the key is already present. With ownsValue the pair
    // deletes the value when it goes; a value that cannot be stored is then deleted at once. False when no
    // pair was added.
    bool Add(const K& key, V* value, bool ownsValue = false)
    {
        // Pairs are charged to the read budget of the calling thread, if any; a refused charge is no memory.
        Pair* pair = nullptr;
        if (Core::IO::ReadBudget::Charge(sizeof(Pair)))
        {
            pair = new (std::nothrow) Pair(key, value, ownsValue);
            if (!pair)
                Core::IO::ReadBudget::Refund(sizeof(Pair));
        }
        if (!pair)
        {
            if (ownsValue)
                delete value;
            return false;
        }
        return pairs.AppendOwned(pair) != nullptr;
    }
    bool AddOwned(const K& key, V* value) { return Add(key, value, true); }

    // The first pair with an equal key, or null.
    Pair* FindPair(const K& key) const
    {
        for (Pair* pair : pairs)
        {
            if (pair->Key() == key)
                return pair;
        }
        return nullptr;
    }

    // The value of the first pair with an equal key, or null.
    V* Find(const K& key) const
    {
        Pair* pair = FindPair(key);
        return pair ? pair->Value() : nullptr;
    }
    bool Contains(const K& key) const { return FindPair(key) != nullptr; }

    // Removes the first pair with an equal key (deleting its value when the pair owns it); false when absent.
    bool Remove(const K& key)
    {
        Pair* pair = FindPair(key);
        return pair && pairs.Remove(pair);
    }

    // Removes the first pair holding value; false when absent.
    bool RemoveValue(const V* value)
    {
        for (Pair* pair : pairs)
        {
            if (pair->Value() == value)
                return pairs.Remove(pair);
        }
        return false;
    }

    void RemoveAll() { pairs.RemoveAll(); }

    // Pairs in insertion order.
    const PtrList<Pair>& Pairs() const noexcept { return pairs; }
    auto begin() const noexcept { return pairs.begin(); }
    auto end() const noexcept { return pairs.end(); }

private:
    PtrList<Pair> pairs;
};

} // namespace Core::Types::Collections
