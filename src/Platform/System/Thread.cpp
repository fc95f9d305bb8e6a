#include "Platform/System/Thread.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform::System
{

static_assert(sizeof(pthread_t) == sizeof(unsigned long), "pthread_t is stored as unsigned long");

ThreadId GetCurrentThreadId()
{
    return static_cast<ThreadId>(syscall(SYS_gettid));
}

void SetCurrentThreadName(const std::string& utf8Name)
{
    constexpr std::size_t MaximumBytes = 15;
    std::string name = utf8Name;
    if (name.size() > MaximumBytes)
    {
        std::size_t cut = MaximumBytes;
        // Step back over continuation bytes so that no character is split.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    pthread_setname_np(pthread_self(), name.c_str());
}

std::string GetCurrentThreadName()
{
    char buffer[32] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0)
        return {};
    return buffer;
}

namespace
{
struct StartBlock
{
    NativeThread::Entry entry;
    void* argument;
};

void* TrampolineMain(void* raw)
{
    StartBlock block = *static_cast<StartBlock*>(raw);
    delete static_cast<StartBlock*>(raw);
    block.entry(block.argument);
    return nullptr;
}
} // namespace

NativeThread::~NativeThread()
{
    // An owner that forgot to join must not leave a joinable thread behind.
    if (started)
        Detach();
}

bool NativeThread::Start(Entry entry, void* argument)
{
    if (started || entry == nullptr)
        return false;
    auto* block = new StartBlock{entry, argument};
    pthread_t thread{};
    if (pthread_create(&thread, nullptr, &TrampolineMain, block) != 0)
    {
        delete block;
        return false;
    }
    handle = static_cast<unsigned long>(thread);
    started = true;
    return true;
}

void NativeThread::Join()
{
    if (!started)
        return;
    pthread_join(static_cast<pthread_t>(handle), nullptr);
    started = false;
    handle = 0;
}

bool NativeThread::JoinFor(std::uint32_t milliseconds)
{
    if (!started)
        return true;
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    if (pthread_timedjoin_np(static_cast<pthread_t>(handle), nullptr, &deadline) != 0)
        return false;
    started = false;
    handle = 0;
    return true;
}

void NativeThread::Detach()
{
    if (!started)
        return;
    pthread_detach(static_cast<pthread_t>(handle));
    started = false;
    handle = 0;
}

} // namespace Platform::System
