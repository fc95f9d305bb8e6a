#pragma once

#include "Core/Concurrency/CriticalSection.h"

#include <atomic>
#include <cstdint>

namespace Model::RealTime
{

class Manager;

// A particle system that the real-time manager steps on its "Particle systems processing" thread. Its lock guards
// its state; the manager's pass holds the particle-system list lock around each Process. The most derived class
// joins the manager's list at the end of its constructor and leaves it at the start of its destructor (Join,
// Leave), so that no pass sees it half made or half gone.
class ParticleSystem
{
public:
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;
    virtual ~ParticleSystem() = default;

    Core::Concurrency::CriticalSection& GetLock() const { return lock; }
    // The manager that steps the system; null when it has none or the manager went.
    Manager* GetManager() const { return manager.load(std::memory_order_acquire); }

    // On the particle thread, from the manager's pass: steps the system to the time (milliseconds of the
    // manager's clock) under its lock and hands what it made to its owner. True while it stays active, so that
    // the next tick steps it again.
    virtual bool Process(std::uint32_t time) = 0;

protected:
    explicit ParticleSystem(Manager* manager) : manager(manager) {}

    // Adds the system to its manager's list (raising the particle work flag); false without a manager.
    bool Join();
    // Takes it out of the list, after a pass that is stepping it on another thread; nothing without a manager.
    void Leave();
    // Raises the manager's particle work flag; nothing without a manager.
    void RaiseWork() const;

private:
    friend class Manager;
    // The manager goes first: the system no longer reaches it.
    void LeaveManager() { manager.store(nullptr, std::memory_order_release); }

    mutable Core::Concurrency::CriticalSection lock;
    std::atomic<Manager*> manager;
};

} // namespace Model::RealTime
