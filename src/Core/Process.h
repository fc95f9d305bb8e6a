#pragma once

#include "Core/Types/String.h"

#include <cstdint>

namespace Core
{

// The running program: base of the application object, and the process-wide facts about the program and the
// system that the shell and the services ask for. The first process object made becomes the current one.
class Process
{
public:
    Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    virtual ~Process();

    // The base operations do nothing.
    virtual void Start(int showMode, Types::String projectPath);
    virtual void Activate();
    virtual void OpenFile(Types::String path);
    virtual void Close();
    virtual void Shutdown();

    // The current process object, or null.
    static Process* GetCurrent();

    // Bit 0 asks for per-monitor DPI awareness.
    std::uint32_t GetFlags() const { return flags; }

    // The application folder: the one set (for example from the command line), kept as given, even empty and
    // whether or not it exists; else the program file's folder, which is then kept. Null when neither is known.
    static Types::String GetApplicationDirectory();
    static void SetApplicationDirectory(const Types::String& folder);

    // The operating system's version as three numbers (the kernel release) and as one line for the log.
    static bool GetSystemVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& build);
    static Types::String GetSystemVersionText();

    // Logical processors the system reports (0 when it does not answer).
    static std::uint32_t GetProcessorCount();

protected:
    std::uint32_t flags = 0;
};

} // namespace Core
