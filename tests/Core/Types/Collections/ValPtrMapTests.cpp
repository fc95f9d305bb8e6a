/*
 * Checks a map from keys to pointers that keeps its pairs in the order added and allows a key to
 * occur more than once. Lookup and removal by key take the earliest match, and a value is deleted
 * with its pair only if it was added as owned.
 */
#include "Core/Types/Collections/ValPtrMap.h"

#include "Support/Tracked.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Core::Types::Collections::ValPtrMap;
using Showdeck::Tests::Tracked;
using Log = std::vector<std::string>;

TEST(ValPtrMapTests, LookupFindsTheFirstPairWithTheKey)
{
    Log log;
    Tracked first(log, "first"), second(log, "second"), other(log, "other");
    ValPtrMap<std::string, Tracked> map;
    EXPECT_TRUE(map.Add("k", &first));
    EXPECT_TRUE(map.Add("x", &other));
    EXPECT_TRUE(map.Add("k", &second));
    EXPECT_EQ(map.Count(), 3u);
    EXPECT_EQ(map.Find("k"), &first);
    EXPECT_EQ(map.Find("K"), nullptr) << "keys compare exactly";
    EXPECT_TRUE(map.Remove("k"));
    EXPECT_EQ(map.Find("k"), &second);
    std::vector<std::string> keys;
    for (auto* pair : map)
        keys.push_back(pair->Key());
    EXPECT_EQ(keys, (Log{"x", "k"}));
    EXPECT_TRUE(log.empty()) << "values not owned stay alive";
}

TEST(ValPtrMapTests, OwnedValuesGoWithTheirPairs)
{
    Log log;
    Tracked window(log, "window");
    {
        ValPtrMap<const void*, Tracked> map;
        // Just the addresses of these variables serve as keys.
        int a = 0, b = 0;
        map.AddOwned(&a, new Tracked(log, "buffer a"));
        map.AddOwned(&b, new Tracked(log, "buffer b"));
        map.Add(&b, &window);
        // Key &b has two pairs; searching by value removes the second and leaves the owned one in
        // place.
        EXPECT_TRUE(map.RemoveValue(&window));
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(map.Remove(&a));
        EXPECT_EQ(log, Log{"buffer a"});
        EXPECT_FALSE(map.Remove(&a));
    }
    // Destroying the map deleted buffer b. The window outlives it and is not logged yet.
    EXPECT_EQ(log, (Log{"buffer a", "buffer b"}));
}

} // namespace
