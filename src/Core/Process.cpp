#include "Core/Process.h"

#include "Platform/System/Process.h"

#include <atomic>
#include <mutex>

namespace Core
{

namespace
{
std::atomic<Process*> currentProcess{nullptr};

struct ApplicationFolder
{
    std::mutex mutex;
    Types::String folder; // null until set or found
};

ApplicationFolder& GetApplicationFolder()
{
    static ApplicationFolder folder;
    return folder;
}
} // namespace

Process::Process()
{
    Process* none = nullptr;
    currentProcess.compare_exchange_strong(none, this);
}

Process::~Process()
{
    Process* self = this;
    currentProcess.compare_exchange_strong(self, nullptr);
}

void Process::Start(int, Types::String) {}

void Process::Activate() {}

void Process::OpenFile(Types::String) {}

void Process::Close() {}

void Process::Shutdown() {}

Process* Process::GetCurrent()
{
    return currentProcess.load();
}

Types::String Process::GetApplicationDirectory()
{
    ApplicationFolder& stored = GetApplicationFolder();
    std::lock_guard<std::mutex> guard(stored.mutex);
    if (stored.folder.IsNotNull())
        return stored.folder;
    std::string folder = Platform::System::GetProgramFolder();
    if (folder.empty())
        return {};
    stored.folder = Types::String::FromUtf8(folder);
    return stored.folder;
}

void Process::SetApplicationDirectory(const Types::String& folder)
{
    ApplicationFolder& stored = GetApplicationFolder();
    std::lock_guard<std::mutex> guard(stored.mutex);
    stored.folder = folder;
}

bool Process::GetSystemVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& build)
{
    return Platform::System::GetSystemVersion(major, minor, build);
}

Types::String Process::GetSystemVersionText()
{
    return Types::String::FromUtf8(Platform::System::GetSystemVersionText());
}

std::uint32_t Process::GetProcessorCount()
{
    return Platform::System::GetProcessorCount();
}

} // namespace Core
