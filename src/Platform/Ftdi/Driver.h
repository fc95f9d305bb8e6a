#pragma once
// The FTDI D2XX driver, which serial USB DMX interfaces (EntTec DMX USB Pro and other FTDI-based devices) are
// driven through. It is not part of the system: the program loads the vendor's Linux library at run time, when the
// "SupportFTDIDevices" setting asks for it, and takes it only when all eight functions it uses are there. A missing
// library is no failure; the program then runs without FTDI devices.
//
// The communication manager of the original starts a 2000 ms timer once the driver is loaded; no work of that
// timer is described, so none is started here. The entry points are kept as addresses: the code that opens and
// drives the devices gives them their D2XX prototypes.

#include "Platform/System/DynamicLibrary.h"

#include <memory>
#include <string>

namespace Platform::Ftdi
{

// The addresses of the eight D2XX functions, all present.
struct Functions
{
    void* openEx = nullptr;               // FT_OpenEx
    void* close = nullptr;                // FT_Close
    void* read = nullptr;                 // FT_Read
    void* write = nullptr;                // FT_Write
    void* createDeviceInfoList = nullptr; // FT_CreateDeviceInfoList
    void* getDeviceInfoList = nullptr;    // FT_GetDeviceInfoList
    void* getQueueStatus = nullptr;       // FT_GetQueueStatus
    void* purge = nullptr;                // FT_Purge
};

class Driver
{
public:
    // The vendor's library, found the usual way (the loader's search path).
    static constexpr const char* LibraryName = "libftd2xx.so";

    // Loads the library (a file name or a path); null when it cannot be loaded or lacks any of the eight functions,
    // in which case nothing stays loaded.
    static std::unique_ptr<Driver> Load(const std::string& library = LibraryName);

    ~Driver() = default;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    const Functions& GetFunctions() const { return functions; }

private:
    Driver() = default;

    System::DynamicLibrary library;
    Functions functions;
};

} // namespace Platform::Ftdi
