#pragma once

// Reads under failing allocations: a read is run once for every allocation it makes, with that one allocation
// failing, and each run must end cleanly. A read that fails says so; one that succeeds anyway must hold the
// same as a read without the failure; and afterwards the heap holds exactly what it held before (nothing
// leaked, nothing half-built kept).

#include "HeapProbe/HeapProbe.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace AllocationFailures
{

// What a read gave, in a form that holds no memory of its own: whether it gave a result, its error code, and a
// summary of what the result held.
struct Outcome
{
    bool read = false;
    std::int32_t code = 0;
    std::uint64_t summary = 0;
};

// read() runs the read, destroys what it made and returns the outcome; failed(code) tells whether the code of a
// failed read is one the reader may give.
template <typename Read, typename Failed> void FailEachAllocation(Read read, Failed failed)
{
    read(); // once without the probe, so that what is made once per process is there before the heap is measured
    Outcome clean;
    std::uint64_t total = 0;
    {
        HeapProbe::Armed probe;
        clean = read();
        total = probe.Count();
    }
    ASSERT_TRUE(clean.read) << clean.code;
    ASSERT_GT(total, 0u);
    for (std::uint64_t failing = 1; failing <= total; ++failing)
    {
        SCOPED_TRACE(testing::Message() << "allocation " << failing << " of " << total << " fails");
        const std::size_t before = HeapProbe::InUse();
        Outcome outcome;
        bool injected = false;
        {
            HeapProbe::Armed probe(failing);
            outcome = read();
            injected = probe.Injected();
        }
        EXPECT_EQ(HeapProbe::InUse(), before);
        if (!injected)
            continue; // the run took another path with fewer allocations
        if (outcome.read)
            EXPECT_EQ(outcome.summary, clean.summary);
        else
            EXPECT_TRUE(failed(outcome.code)) << outcome.code;
        if (testing::Test::HasFailure())
            return;
    }
}

} // namespace AllocationFailures
