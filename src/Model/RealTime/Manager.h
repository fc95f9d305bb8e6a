#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Model::Base
{
class Document;
}

namespace Model::RealTime
{

class Mechanical;

// The real-time manager: it owns the "Mechanical processing" thread, which advances the mechanics of every
// registered fixture 60 times a second and calls each fixture back to publish what changed, and the clock the
// mechanics run by. The application makes one and hands it to the projects it opens (Project::Create, the
// reading context); a project's fixtures register with it, and a project made without one is not simulated.
//
// Documents: a project adds itself when it is made and removes itself when it goes. Only Mechanicals of a document
// the manager serves register. A pass takes each served document's read lock, then the mechanical lock, then each
// Mechanical's lock, so a fixture's update may read the project (parts, light sources, frames) while no change
// runs; changes that detach fixtures take the mechanical lock inside their change (Mechanical::Unregister).
//
// Locks, in the order they nest: a document's lock, the mechanical lock (recursive: the renderer and picking take
// it around their copy of the live state), each Mechanical's lock. The clock takes none: GetTime and FreezeTime
// read and write one atomic, so the DMX thread reads the time inside a Mechanical's lock without waiting for the
// mechanical thread. The mechanical work flag is an atomic raised from 0 to 1 by compare-exchange.
class Manager : public Core::Destructable
{
public:
    static constexpr unsigned MechanicalRate = 60;

    class MechanicalThread;

    // The threads are made but not started. The clock paces the mechanical thread (null: the system's); it must
    // outlive the manager.
    explicit Manager(Core::Thread::FixedRateClock* mechanicalClock = nullptr);
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    // Stops the thread; Mechanicals still registered are let go (they count as not registered from then on).
    ~Manager() override;

    // Starts the "Mechanical processing" thread; false when it cannot start or was started before.
    bool Start();
    // Stops it (after its current pass); nothing when it is not running.
    void Stop();
    Core::Thread& GetMechanicalThread();

    // A document whose Mechanicals this manager is to step; false for null or one already served.
    bool AddDocument(Model::Base::Document* document);
    // Stops serving the document: waits for a pass that is reading it, then lets its Mechanicals go. The caller
    // holds none of the document's locks and not the mechanical lock, and is not the mechanical thread.
    void RemoveDocument(Model::Base::Document* document);
    bool ServesDocument(const Model::Base::Document* document) const;

    // Under the mechanical lock: adds the Mechanical at the front of the list when it is a first one, else at the
    // end, marks it registered with this manager and raises the work flag. False for null, for one outside a
    // document, one already registered, or one of a document this manager does not serve.
    bool AddMechanical(Mechanical* mechanical);
    std::uint32_t GetMechanicalCount() const;

    Core::Concurrency::CriticalSection& GetMechanicalLock() const { return mechanicalLock; }
    std::atomic<std::int32_t>& GetMechanicalWorkFlag() { return mechanicalWork; }
    // Raises the work flag from 0 to 1, so that the next tick runs a pass.
    void RaiseMechanicalWork();

    // One pass, as the mechanical thread runs it each tick: nothing when the work flag was not raised (false).
    // Otherwise the flag is lowered first (work that comes in meanwhile raises it for the next tick) and, for
    // each served document under its read lock, then under the mechanical lock, each of its Mechanicals in list
    // order is advanced under its lock and, when it changed or was marked, has both flags cleared and its
    // handler called. True when a pass ran.
    bool ProcessMechanics();

    // The frozen time while one is set, else the system's millisecond clock. Lock-free.
    std::uint32_t GetTime() const;
    // Fixes the clock at a time (saving an image renders every fixture at one time) and lets it run again.
    void FreezeTime(std::uint32_t milliseconds);
    void UnfreezeTime();
    bool IsTimeFrozen() const;

private:
    friend class Mechanical;

    struct DocumentEntry
    {
        Model::Base::Document* document;
        // Passes reading the document right now; removing waits until there are none.
        std::uint32_t pins;
    };

    // Called by Mechanical::Unregister.
    void RemoveMechanical(Mechanical* mechanical);
    void ProcessDocument(Model::Base::Document* document, std::uint32_t time);
    // Takes the list's gaps out and files the Mechanicals added during a pass.
    void SettleList();
    void Insert(Mechanical* mechanical);

    std::unique_ptr<MechanicalThread> mechanicalThread;

    mutable Core::Concurrency::CriticalSection mechanicalLock;
    // Under the mechanical lock. A pass that runs on the thread that unregisters or adds leaves gaps and a
    // waiting list, settled when it ends.
    std::vector<Mechanical*> mechanicals;
    std::vector<Mechanical*> addedDuringPass;
    bool passing = false;
    bool gaps = false;

    mutable std::mutex documentMutex;
    std::condition_variable documentReleased;
    std::vector<DocumentEntry> documents;

    std::atomic<std::int32_t> mechanicalWork{0};
    // Bit 32 set: frozen at the time in the low 32 bits.
    std::atomic<std::uint64_t> frozenTime{0};
};

} // namespace Model::RealTime
