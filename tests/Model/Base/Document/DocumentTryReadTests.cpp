#include "Model/Base/DocumentTesting.h"

#include <gtest/gtest.h>

#include <thread>

using namespace DocumentTesting;

namespace
{

// TryBeginRead never waits: it gives a read lock when one is free or the thread holds the lock already, and
// false while another thread changes the document or waits to.
TEST(DocumentTryRead, GrantsOnlyWhatCanBeHadAtOnce)
{
    RunWithTimeout([] {
        TestDocument document;
        ASSERT_TRUE(document.TryBeginRead());
        EXPECT_TRUE(document.IsReading());
        ASSERT_TRUE(document.TryBeginRead()); // recursion
        document.EndRead();
        document.EndRead();
        EXPECT_FALSE(document.IsReading());

        document.BeginChange(Document::BeginNewGroup);
        EXPECT_TRUE(document.TryBeginRead()); // inside its own change
        document.EndRead();
        bool other = true;
        std::thread([&] { other = document.TryBeginRead(); }).join();
        EXPECT_FALSE(other);
        document.EndChange(Document::EndCommit);

        std::thread([&] {
            other = document.TryBeginRead();
            if (other)
                document.EndRead();
        }).join();
        EXPECT_TRUE(other);
    });
}

} // namespace
