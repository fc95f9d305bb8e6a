#pragma once

// Fixtures for the real-time tests: a handler that records the passes that reach it, a document the manager
// serves, commands built in one line, a gate that holds a thread until the test lets it go, a probe of whether a
// lock is held elsewhere, and a clock that lets the mechanical thread run without pause.

#include "Model/Base/Document/Document.h"
#include "Model/RealTime/FixtureControllerCommand.h"
#include "Model/RealTime/Manager.h"
#include "Model/RealTime/Mechanical.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace RealTimeTesting
{

using Model::Base::FixtureControllerCommand;
using Model::RealTime::Manager;
using Model::RealTime::Mechanical;
using Model::RealTime::MechanicalCommand;
using Model::RealTime::MechanicalContext;
using Model::RealTime::MechanicalHandler;
using Model::RealTime::MechanicalParameters;

inline FixtureControllerCommand Command(std::uint32_t kind, std::uint16_t first = 1, std::uint16_t last = 1,
                                        std::uint8_t emitter = 0,
                                        MechanicalCommand::Mode mode = MechanicalCommand::None)
{
    FixtureControllerCommand command;
    command.Kind = kind;
    command.Mode = mode;
    command.Emitter = emitter;
    command.FirstCell = first;
    command.LastCell = last;
    return command;
}

// True when another thread can enter the lock at this moment.
inline bool FreeForOthers(Core::Concurrency::CriticalSection& lock)
{
    return std::async(std::launch::async, [&lock] {
               if (!lock.TryEnter())
                   return false;
               lock.Leave();
               return true;
           })
        .get();
}

// A fixed-rate clock whose sleeps return at once, so that the mechanical thread's passes follow each other
// without waiting.
class RushingClock : public Core::Thread::FixedRateClock
{
public:
    std::uint64_t GetFrequency() override { return 600; }
    std::uint64_t GetCounter() override { return counter.fetch_add(1) + 1; }
    void SleepUntil(std::uint64_t target) override
    {
        std::uint64_t now = counter.load();
        while (now < target && !counter.compare_exchange_weak(now, target))
        {
        }
        std::this_thread::yield();
    }

private:
    std::atomic<std::uint64_t> counter{0};
};

// A flag a thread waits on until another sets it.
class Gate
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> guard(mutex);
        open = true;
        condition.notify_all();
    }
    // False when the gate stayed shut for the whole time.
    bool Wait(std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> guard(mutex);
        return condition.wait_for(guard, limit, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool open = false;
};

// Records every call (in a shared log when one is given) and runs an optional action inside it.
class RecordingHandler : public MechanicalHandler
{
public:
    explicit RecordingHandler(int name = 0, std::vector<int>* log = nullptr) : name(name), log(log) {}

    void UpdateMechanics(const MechanicalContext& context) override
    {
        ++calls;
        lastTime = context.time;
        if (log)
            log->push_back(name);
        if (action)
            action(context);
    }

    int name;
    std::vector<int>* log;
    std::atomic<int> calls{0};
    std::atomic<std::uint32_t> lastTime{0};
    std::function<void(const MechanicalContext&)> action;
};

// A document the manager serves for the life of the fixture, with a Mechanical-making helper.
class ServedDocument : public Model::Base::Document
{
public:
    explicit ServedDocument(Manager& manager) : manager(manager)
    {
        Attach(nullptr, false, false);
        manager.AddDocument(this);
    }
    ~ServedDocument() override { manager.RemoveDocument(this); }

    Manager& manager;
};

// A handler together with the Mechanical made for it.
struct Fixture
{
    Fixture(Model::Base::Document* document, bool first = false, int name = 0, std::vector<int>* log = nullptr)
        : handler(name, log), mechanical(&handler, first, document)
    {
    }

    RecordingHandler handler;
    Mechanical mechanical;
};

} // namespace RealTimeTesting
