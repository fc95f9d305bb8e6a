#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/Thread.h"
#include "Model/RealTime/PassList.h"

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
class ParticleSystem;
class Video;
class VideoMediaServer;

// Told about the manager's threads, on each thread itself: once it has started (inside Manager::Start, before its
// first pass) and once its loop has ended (inside Manager::Stop). Refusing a start makes that thread fail to
// start, as a thread whose set-up failed does.
class ThreadObserver
{
public:
    virtual bool ThreadStarting(Core::Thread& thread) = 0;
    virtual void ThreadEnded(Core::Thread& thread) = 0;

protected:
    ~ThreadObserver() = default;
};

// The real-time manager: it owns the three threads of the live simulation and the clock they run by.
// - "Mechanical processing" advances the mechanics of every registered fixture 60 times a second and calls each
//   fixture back to publish what changed.
// - "Particle systems processing" steps the particle systems (the water sources of water jets) 60 times a second
//   while one of them has live particles or emits, and hands their particles back to their owners.
// - "Video processing" refreshes the video streams 60 times a second: it opens their devices and files and
//   publishes each new frame into the stream's conduit.
// The application makes one, gives it the in-process media server "Video Players" and starts it, and hands it to
// the projects it opens (Project::Create, the reading context); a project's fixtures, water jets and video
// players register with it, and a project made without one is not simulated.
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
//
// The particle and video lists each have a lock of their own and a work flag raised the same way. A particle pass
// takes the list lock, then each particle system's lock, and inside that the owner's lock (its handler); a video
// pass takes the list lock, then each stream's locks. Neither takes a document lock, so neither waits for a change.
class Manager : public Core::Destructable
{
public:
    static constexpr unsigned MechanicalRate = 60;
    static constexpr unsigned ParticleRate = 60;
    static constexpr unsigned VideoRate = 60;

    class MechanicalThread;
    class ParticleSystemsThread;
    class VideoThread;

    // The threads are made but not started. The clock paces the three threads (null: the system's); it and the
    // observer (null: none) must outlive the manager.
    explicit Manager(Core::Thread::FixedRateClock* clock = nullptr, ThreadObserver* observer = nullptr);
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    // Stops the threads, then deletes the video media server; Mechanicals, particle systems and videos still
    // registered are let go (the videos and the projects that own them go before the manager: a video's end
    // withdraws it from the media server's communication manager).
    ~Manager() override;

    // Starts "Particle systems processing", "Mechanical processing" and "Video processing", in this order. False
    // when one of them does not start (those already running are stopped again) or when they were started before.
    // A thread fails when the system cannot make it or the observer refuses it; the video thread needs no set-up
    // of its own here (its readers are FFmpeg's, which need no per-thread start).
    bool Start();
    // Stops them in the same order, each after its current pass; a thread that is not running is passed over.
    void Stop();
    Core::Thread& GetMechanicalThread();
    Core::Thread& GetParticleSystemsThread();
    Core::Thread& GetVideoThread();

    // The in-process media server "Video Players" that the video streams belong to; the manager owns it from
    // here on. Null until one is given: then no video stream can be made.
    void SetVideoMediaServer(std::unique_ptr<VideoMediaServer> server);
    VideoMediaServer* GetVideoMediaServer() const { return videoMediaServer.get(); }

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

    // Particle systems, under the particle-system list lock; adding raises the particle work flag. False for null,
    // one already listed, or when memory runs out. Removing waits for a pass that is running on another thread.
    bool AddParticleSystem(ParticleSystem* system);
    void RemoveParticleSystem(ParticleSystem* system);
    std::uint32_t GetParticleSystemCount() const;
    Core::Concurrency::CriticalSection& GetParticleSystemLock() const { return particleSystems.GetLock(); }
    std::atomic<std::int32_t>& GetParticleWorkFlag() { return particleSystems.GetWorkFlag(); }
    void RaiseParticleWork() { particleSystems.RaiseWork(); }
    // One particle pass, as the particle thread runs it each tick: nothing when the work flag was not raised
    // (false). Otherwise the flag is lowered and each system is stepped to the manager's time in list order; when
    // one of them is still active afterwards (live particles, or emitting) the flag is raised again for the next
    // tick. True when a pass ran.
    bool ProcessParticles();

    // Video streams, under the video list lock; adding raises the video work flag. As for particle systems.
    bool AddVideo(Video* video);
    void RemoveVideo(Video* video);
    std::uint32_t GetVideoCount() const;
    Core::Concurrency::CriticalSection& GetVideoLock() const { return videos.GetLock(); }
    std::atomic<std::int32_t>& GetVideoWorkFlag() { return videos.GetWorkFlag(); }
    void RaiseVideoWork() { videos.RaiseWork(); }
    // One video pass, as the video thread runs it each tick: nothing when the work flag was not raised (false).
    // Otherwise the flag is lowered and each stream is refreshed in list order (while the time is frozen no
    // stream takes a new frame, so a still shows one instant); while a stream plays or waits for its device the
    // flag is raised again. True when a pass ran.
    bool ProcessVideos();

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
    // Fetches into the cache, in steps, what the pass will read of the Mechanicals after the one at index.
    void PrefetchAhead(std::size_t index) const;
    void Insert(Mechanical* mechanical);

    class PassThread;

    std::unique_ptr<MechanicalThread> mechanicalThread;
    std::unique_ptr<ParticleSystemsThread> particleSystemsThread;
    std::unique_ptr<VideoThread> videoThread;
    std::unique_ptr<VideoMediaServer> videoMediaServer;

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

    PassList<ParticleSystem> particleSystems;
    PassList<Video> videos;
    // Bit 32 set: frozen at the time in the low 32 bits.
    std::atomic<std::uint64_t> frozenTime{0};
};

} // namespace Model::RealTime
