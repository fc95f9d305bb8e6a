#pragma once

#include <cstdint>
#include <string>

namespace Platform::System
{

// Number of logical processors online (at least 1 when the system answers at all, 0 when it does not).
std::uint32_t GetProcessorCount();

// Bytes of physical memory in the machine; 0 when the system does not tell.
std::uint64_t GetPhysicalMemorySize();

// Full path of the running program file (from /proc/self/exe); empty when it cannot be read.
std::string GetProgramPath();

// Folder of the running program file, without a trailing separator; empty when it cannot be read.
std::string GetProgramFolder();

// Kernel release split into its first three numbers ("6.1.0-18-amd64" gives 6, 1, 0); false when unreadable.
bool GetSystemVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& build);

// One-line description of the operating system for diagnostics, e.g. "Linux 6.1.0-18-amd64 x86_64".
std::string GetSystemVersionText();

// A 32-bit number that identifies this machine installation, taken from the machine id
// (/etc/machine-id, else /var/lib/dbus/machine-id); 0 when neither can be read.
std::uint32_t GetMachineSerialNumber();

// Parses the first eight hexadecimal digits of a machine-id text; 0 when the text does not start with them.
std::uint32_t ParseMachineSerialNumber(const std::string& machineId);

} // namespace Platform::System
