#include "Platform/Ftdi/Driver.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
using Platform::Ftdi::Driver;

TEST(FtdiDriver, LoadsOnlyALibraryWithAllEightFunctions)
{
    std::unique_ptr<Driver> driver = Driver::Load(FAKE_FTD2XX_LIBRARY);
    ASSERT_NE(driver, nullptr);
    const Platform::Ftdi::Functions& f = driver->GetFunctions();
    for (void* entry : {f.openEx, f.close, f.read, f.write, f.createDeviceInfoList, f.getDeviceInfoList,
                        f.getQueueStatus, f.purge})
        EXPECT_NE(entry, nullptr);
    // Each name is its own function.
    EXPECT_NE(f.openEx, f.close);
    EXPECT_NE(f.getDeviceInfoList, f.createDeviceInfoList);

    // Seven of eight is not enough, and the library does not stay loaded for it.
    EXPECT_EQ(Driver::Load(FAKE_FTD2XX_INCOMPLETE_LIBRARY), nullptr);
    void* leftOver = dlopen(FAKE_FTD2XX_INCOMPLETE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(leftOver, nullptr);
    if (leftOver != nullptr)
        dlclose(leftOver);
}

TEST(FtdiDriver, AMissingLibraryIsNoDriver)
{
    EXPECT_EQ(Driver::Load("/no/such/libftd2xx.so"), nullptr);
    EXPECT_EQ(Driver::Load(""), nullptr);
}

} // namespace
