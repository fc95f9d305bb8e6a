#include "Platform/System/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Platform::System::DynamicLibrary;

TEST(DynamicLibrary, LoadsFindsAndUnloads)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Find("zlibVersion"), nullptr);
    ASSERT_TRUE(library.Load("libz.so.1"));
    EXPECT_TRUE(library.IsLoaded());
    auto version = reinterpret_cast<const char* (*)()>(library.Find("zlibVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::strncmp(version(), "1.", 2), 0);
    EXPECT_EQ(library.Find("noSuchFunctionAnywhere"), nullptr);
    EXPECT_EQ(library.Find(""), nullptr);
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Find("zlibVersion"), nullptr);
}

TEST(DynamicLibrary, AMissingLibraryDoesNotLoad)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.Load("libftd2xx-not-installed.so"));
    EXPECT_FALSE(library.Load(""));
    EXPECT_FALSE(library.IsLoaded());
    // A failed load after a good one leaves nothing held.
    ASSERT_TRUE(library.Load("libz.so.1"));
    EXPECT_FALSE(library.Load("/no/such/library.so"));
    EXPECT_FALSE(library.IsLoaded());
}

} // namespace
