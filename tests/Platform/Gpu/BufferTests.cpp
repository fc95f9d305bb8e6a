/*
 * Makes a buffer of each of the three usages on a test device and checks writing and mapping
 * against what the usage allows. The same 8 starting bytes go into every round, and the contents
 * read back afterwards show that accepted writes landed and refused ones changed nothing. Creation
 * with unusable arguments comes last and must give no buffer and an error code.
 */
#include "Platform/Gpu/Buffer.h"

#include "Support/GpuTestDevice.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Platform::Gpu;

TEST(GpuBufferTests, EachUsageTakesTheWritesItPromisesAndRefusesTheOthers)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    const std::vector<std::uint8_t> initial = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::uint8_t changed[2] = {0xAA, 0xBB};
    struct Case
    {
        BufferUsage usage;
        bool mappable;
        bool writable;
    };
    for (const Case& test : {Case{BufferUsage::Immutable, false, false}, Case{BufferUsage::Default, false, true},
                             Case{BufferUsage::Dynamic, true, true}})
    {
        SCOPED_TRACE(int(test.usage));
        auto buffer = Buffer::Create(*device, 8, test.usage, initial.data(), "test buffer");
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->Write(3, 2, changed), test.writable ? Success : ErrorCode(GL_INVALID_OPERATION));
        // Offset 7 plus 2 bytes ends at 9, one past the 8-byte buffer. A usage that takes no
        // writes still reports the operation error here, so the usage decides before the range
        // does.
        EXPECT_EQ(buffer->Write(7, 2, changed),
                  test.writable ? ErrorCode(GL_INVALID_VALUE) : ErrorCode(GL_INVALID_OPERATION))
            << "past the end";
        ContextLock lock(*device);
        std::vector<std::uint8_t> contents(8);
        glGetNamedBufferSubData(buffer->GetName(), 0, 8, contents.data());
        std::vector<std::uint8_t> expected = initial;
        // The write at offset 3 leaves 1, 2, 3, 0xAA, 0xBB, 6, 7, 8. The write at offset 7 must
        // not land even in part, so the last byte stays 8.
        if (test.writable)
            expected[3] = 0xAA, expected[4] = 0xBB;
        EXPECT_EQ(contents, expected);
        // A mapping for writing works exactly where the usage promises one.
        {
            TestSupport::ExpectGlErrors refusedMapping;
            void* mapped = glMapNamedBufferRange(buffer->GetName(), 0, 8, GL_MAP_WRITE_BIT);
            EXPECT_EQ(mapped != nullptr, test.mappable);
            if (mapped)
                glUnmapNamedBuffer(buffer->GetName());
            device->TakeError();
        }
    }
    ErrorCode error = Success;
    EXPECT_FALSE(Buffer::Create(*device, 0, BufferUsage::Dynamic, nullptr, nullptr, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_VALUE));
    EXPECT_FALSE(Buffer::Create(*device, 16, BufferUsage::Immutable, nullptr, nullptr, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_OPERATION)) << "immutable contents must be given";
    EXPECT_FALSE(Buffer::Create(*device, 16, BufferUsage(7), nullptr, nullptr, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_ENUM));
}
