/*
 * Checks that containers charge their storage to the ReadBudget that is current on their thread. A
 * Scope makes a budget current for as long as it lives, and the containers find it without being
 * handed it. The tests then read the budget's used bytes, peak and exceeded flag to see what was
 * charged, given back or refused.
 */
#include "Core/IO/ReadBudget.h"

#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Collections/ValPtrMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace
{

using Core::IO::ReadBudget;
using Core::Types::Collections::PtrList;
using Core::Types::Collections::ValBuffer;
using Core::Types::Collections::ValPtrMap;

// The items themselves are not charged: the expected amounts below cover just the containers'
// nodes and pairs.
struct Item : Core::Destructable
{
};

TEST(ReadBudget, WhatTheReadMakesIsChargedAndWhatItFreesGivenBack)
{
    // Each kind of storage the containers make under a budget: charged while it lives, given back when it goes.
    struct Row
    {
        const char* what;
        // shared_ptr<void> lets different container types share one table and still runs the right
        // destructor on reset. The function is called inside the loop, since storage made while
        // the table is built would meet no budget.
        std::function<std::shared_ptr<void>()> make;
        std::uint64_t charged;
    };
    const Row rows[] = {
        {"buffer storage",
         [] {
             // 100 elements of 4 bytes each make the 400 expected.
             auto buffer = std::make_shared<ValBuffer<std::uint32_t>>();
             EXPECT_TRUE(buffer->Reserve(100));
             return buffer;
         },
         400},
        {"list node",
         [] {
             auto list = std::make_shared<PtrList<Item>>();
             EXPECT_NE(list->AppendOwned(new Item()), nullptr);
             return list;
         },
         sizeof(PtrList<Item>::Node)},
        {"map pair and its node",
         [] {
             auto map = std::make_shared<ValPtrMap<int, Item>>();
             EXPECT_TRUE(map->AddOwned(7, new Item()));
             return map;
         },
         sizeof(ValPtrMap<int, Item>::Pair) + sizeof(ValPtrMap<int, Item>::Node)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ReadBudget budget(1 << 20);
        ReadBudget::Scope scope(budget);
        std::shared_ptr<void> made = row.make();
        EXPECT_EQ(budget.GetUsed(), row.charged);
        made.reset();
        EXPECT_EQ(budget.GetUsed(), 0u);
        // Giving storage back lowers the used count but not the peak.
        EXPECT_EQ(budget.GetPeak(), row.charged);
        EXPECT_FALSE(budget.IsExceeded());
    }
}

TEST(ReadBudget, ARefusedChargeIsStorageThatCouldNotBeHadAndStaysRefused)
{
    ReadBudget budget(1000);
    ReadBudget::Scope scope(budget);
    ValBuffer<std::uint8_t> buffer;
    ASSERT_TRUE(buffer.Reserve(600));
    // Growing to 1024 would take 1624 bytes while the old storage is still there.
    for (int i = 0; i < 600; ++i)
        buffer.Add(1);
    EXPECT_FALSE(buffer.Reserve(1024));
    // The refused growth leaves the buffer as it was, with its 600 elements in place.
    EXPECT_EQ(buffer.Capacity(), 600u);
    EXPECT_EQ(buffer.Count(), 600u);
    EXPECT_TRUE(budget.IsExceeded());
    // Once exceeded, the read is over: small charges are refused too, and lists add nothing.
    PtrList<Item> list;
    EXPECT_EQ(list.AppendOwned(new Item()), nullptr); // the list deletes the item it could not add
    // A single byte would fit beside the 600 granted out of 1000, yet it is refused because the
    // budget has already been exceeded.
    EXPECT_FALSE(ReadBudget::Charge(1));
}

TEST(ReadBudget, AppliesOnlyOnItsOwnThreadAndInsideItsScope)
{
    ReadBudget outer(1 << 20);
    // Outlives the scopes below, so the same buffer meets the inner budget, then the outer one,
    // then none.
    ValBuffer<std::uint8_t> before;
    {
        ReadBudget::Scope scope(outer);
        // The new thread has no current budget although the scope is open here. Joining first
        // makes sure its 5000 bytes were reserved before outer is looked at.
        std::thread([] {
            ValBuffer<std::uint8_t> elsewhere;
            EXPECT_TRUE(elsewhere.Reserve(5000));
            EXPECT_EQ(ReadBudget::Current(), nullptr);
        }).join();
        EXPECT_EQ(outer.GetUsed(), 0u);
        {
            ReadBudget inner(100);
            ReadBudget::Scope nested(inner);
            // 200 bytes exceed the inner limit of 100. The refusal marks inner alone, and once
            // nested ends, outer is current again and grants the same request.
            EXPECT_FALSE(before.Reserve(200));
            EXPECT_TRUE(inner.IsExceeded());
        }
        EXPECT_TRUE(before.Reserve(200));
        EXPECT_EQ(outer.GetUsed(), 200u);
        EXPECT_FALSE(outer.IsExceeded());
    }
    EXPECT_EQ(ReadBudget::Current(), nullptr);
    EXPECT_TRUE(before.Reserve(4000));
    // The growth to 4000 happened with no budget current, so outer neither gained a charge nor got
    // its 200 back.
    EXPECT_EQ(outer.GetUsed(), 200u);
}

} // namespace
