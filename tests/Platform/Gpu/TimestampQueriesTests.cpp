/*
 * Issues timestamps into numbered slots of a query set, reads them back and checks their distance
 * against a sleep between the two. Slots that were never issued or lie outside the set must be
 * refused with their own codes.
 */
#include "Platform/Gpu/TimestampQueries.h"

#include "Support/GpuTestDevice.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Platform::Gpu;

TEST(GpuTimestampQueriesTests, TimestampsFollowTheGpuClockInIssueOrder)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    ASSERT_GT(device->GetCapabilities().timestampBits, 0u);
    // Slots 0 and 2 are used; slot 1 stays unissued for the refusal below.
    auto queries = TimestampQueries::Create(*device, 3);
    ASSERT_TRUE(queries);
    ASSERT_EQ(queries->Issue(0), Success);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(queries->Issue(2), Success);
    std::uint64_t first = 0, second = 0;
    ASSERT_EQ(queries->Read(0, first), Success);
    ASSERT_EQ(queries->Read(2, second), Success);
    // Nanoseconds: the 20 ms between the two show (the GPU's clock runs as the CPU's does on llvmpipe).
    EXPECT_GE(second - first, 15000000u);
    // The subtraction is unsigned, so a second stamp earlier than the first would wrap to a huge
    // number and fail here.
    EXPECT_LT(second - first, 20000000000u);

    std::uint64_t untouched = 7;
    EXPECT_EQ(queries->Read(1, untouched), ErrorCode(GL_INVALID_OPERATION)) << "never issued";
    EXPECT_EQ(queries->Read(3, untouched), ErrorCode(GL_INVALID_VALUE));
    EXPECT_EQ(queries->Issue(3), ErrorCode(GL_INVALID_VALUE));
    EXPECT_EQ(untouched, 7u);
    ErrorCode error = Success;
    EXPECT_FALSE(TimestampQueries::Create(*device, 0, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_VALUE));
}
