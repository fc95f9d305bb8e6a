/*
 * Loads the library and looks up its entry points by name, storing each address through a table
 * that pairs it with its symbol.
 */
#include "Platform/Ftdi/Driver.h"

namespace Platform::Ftdi
{

std::unique_ptr<Driver> Driver::Load(const std::string& name)
{
    std::unique_ptr<Driver> driver(new Driver());
    if (!driver->library.Load(name))
        return nullptr;
    Functions& f = driver->functions;
    const struct
    {
        void** entry;
        const char* symbol;
    } entries[] = {
        {&f.openEx, "FT_OpenEx"},
        {&f.close, "FT_Close"},
        {&f.read, "FT_Read"},
        {&f.write, "FT_Write"},
        {&f.createDeviceInfoList, "FT_CreateDeviceInfoList"},
        {&f.getDeviceInfoList, "FT_GetDeviceInfoList"},
        {&f.getQueueStatus, "FT_GetQueueStatus"},
        {&f.purge, "FT_Purge"},
    };
    for (const auto& entry : entries)
    {
        *entry.entry = driver->library.Find(entry.symbol);
        // Returning here destroys the driver, and the library with it, so no caller sees a partly
        // filled set of functions.
        if (*entry.entry == nullptr)
            return nullptr;
    }
    return driver;
}

} // namespace Platform::Ftdi
