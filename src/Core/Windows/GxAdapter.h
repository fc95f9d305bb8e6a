#pragma once

#include "Core/FormatDate.h"
#include "Core/Types/String.h"

#include <cstdint>

namespace Core::Windows
{

// Which graphics adapter and driver the renderer runs on, for start-up to log and record.
class GxAdapter
{
public:
    struct Info
    {
        Types::String description;   // the adapter's name as its driver gives it
        bool driverData = false;     // both driver values below were read
        SystemTime driverDate;       // zero when unknown
        Types::String driverVersion; // empty when unknown
    };

    virtual ~GxAdapter() = default;
    // Never fails: what cannot be found stays empty and the flag false.
    virtual Info GetInfo() = 0;
};

} // namespace Core::Windows
