#include "Platform/System/Process.h"

#include <cerrno>
#include <cstdio>
#include <limits.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace Platform::System
{

std::uint32_t GetProcessorCount()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

std::uint64_t GetPhysicalMemorySize()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::string GetProgramPath()
{
    char buffer[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string GetProgramFolder()
{
    std::string path = GetProgramPath();
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // The program path is absolute, so a program in the root folder keeps "/" as its folder.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool GetSystemVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& build)
{
    utsname names{};
    if (uname(&names) != 0)
        return false;
    std::uint32_t parts[3] = {0, 0, 0};
    const char* cursor = names.release;
    int index = 0;
    bool digits = false;
    while (*cursor != '\0' && index < 3)
    {
        if (*cursor >= '0' && *cursor <= '9')
        {
            if (parts[index] < 0xFFFF)
                parts[index] = parts[index] * 10 + static_cast<std::uint32_t>(*cursor - '0');
            digits = true;
        }
        else if (*cursor == '.' && digits)
        {
            ++index;
            digits = false;
        }
        else
            break;
        ++cursor;
    }
    if (index == 0 && !digits)
        return false;
    auto clamp = [](std::uint32_t value) { return static_cast<std::uint16_t>(value > 0xFFFF ? 0xFFFF : value); };
    major = clamp(parts[0]);
    minor = clamp(parts[1]);
    build = clamp(parts[2]);
    return true;
}

std::string GetSystemVersionText()
{
    utsname names{};
    if (uname(&names) != 0)
        return "Linux";
    return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

std::uint32_t ParseMachineSerialNumber(const std::string& machineId)
{
    if (machineId.size() < 8)
        return 0;
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 8; ++index)
    {
        char c = machineId[index];
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return 0;
        value = (value << 4) | digit;
    }
    return value;
}

std::uint32_t GetMachineSerialNumber()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    {
        FILE* file = std::fopen(path, "re");
        if (file == nullptr)
            continue;
        char buffer[64] = {};
        std::size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
        std::fclose(file);
        std::uint32_t serial = ParseMachineSerialNumber(std::string(buffer, length));
        if (serial != 0)
            return serial;
    }
    return 0;
}

} // namespace Platform::System
