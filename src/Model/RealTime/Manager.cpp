/*
 * Runs particle systems, mechanics and videos on three fixed-rate threads, each tick calling one
 * Process method. A tick first takes its work flag and returns at once if none was raised;
 * whatever is still moving or active raises it again, so passes go on until things settle. The
 * mechanics pass pins each document, holds its read lock and walks the shared list under
 * mechanicalLock; meanwhile removals leave null gaps and additions wait in a second list. Where
 * both are held, mechanicalLock is taken before documentMutex, never after. Particles and
 * mechanics read a clock that can be frozen, which also holds back new video frames.
 */
#include "Model/RealTime/Manager.h"

#include "Model/Base/Document/Document.h"
#include "Model/RealTime/Mechanical.h"
#include "Model/RealTime/ParticleSystem.h"
#include "Model/RealTime/Video.h"
#include "Model/RealTime/VideoMediaServer.h"
#include "Platform/System/Time.h"

#include <algorithm>
#include <new>

namespace Model::RealTime
{

namespace
{
// Lies just above the 32 bits of milliseconds, so a clock frozen at time 0 still differs from one
// that is not frozen, which is stored as plain 0.
constexpr std::uint64_t FrozenBit = std::uint64_t{1} << 32;
} // namespace

// One thread of the manager: it calls its pass at a fixed rate until it is stopped, and tells the observer when it
// starts and when its loop has ended.
class Manager::PassThread : public Core::Thread
{
public:
    PassThread(const char16_t* name, unsigned rate, Core::Thread::FixedRateClock* clock, ThreadObserver* observer)
        : Core::Thread(Core::Types::String(name)), rate(rate), clock(clock), observer(observer)
    {
    }

    void Stop() override
    {
        // Raised before the base's Stop, so that a step beginning from here on returns false
        // instead of starting another pass.
        stopping.store(true, std::memory_order_release);
        Core::Thread::Stop();
    }

    // Without an observer the answer is true; with one, its answer becomes the result.
    bool Initialize() override { return !observer || observer->ThreadStarting(*this); }

    unsigned Run() override
    {
        // The flag is tested on both sides of the pass: before it, so that a tick after a stop
        // does no work, and after it, so that a stop during the pass is reported without waiting
        // for another tick.
        auto step = [this] {
            if (stopping.load(std::memory_order_acquire))
                return false;
            Pass();
            return !stopping.load(std::memory_order_acquire);
        };
        if (clock)
            RunAtFixedRate(rate, step, *clock);
        else
            RunAtFixedRate(rate, step);
        // Told last, when this thread will make no further pass.
        if (observer)
            observer->ThreadEnded(*this);
        return 0;
    }

protected:
    // One tick's work.
    virtual void Pass() = 0;

private:
    const unsigned rate;
    // Clock and observer are borrowed and may be null. Run uses both, so they must live until the
    // thread has ended.
    Core::Thread::FixedRateClock* const clock;
    ThreadObserver* const observer;
    std::atomic<bool> stopping{false};
};

class Manager::MechanicalThread final : public Manager::PassThread
{
public:
    MechanicalThread(Manager& manager, Core::Thread::FixedRateClock* clock, ThreadObserver* observer)
        : PassThread(u"Mechanical processing", MechanicalRate, clock, observer), manager(manager)
    {
    }

private:
    void Pass() override { manager.ProcessMechanics(); }
    Manager& manager;
};

class Manager::ParticleSystemsThread final : public Manager::PassThread
{
public:
    ParticleSystemsThread(Manager& manager, Core::Thread::FixedRateClock* clock, ThreadObserver* observer)
        : PassThread(u"Particle systems processing", ParticleRate, clock, observer), manager(manager)
    {
    }

private:
    void Pass() override { manager.ProcessParticles(); }
    Manager& manager;
};

class Manager::VideoThread final : public Manager::PassThread
{
public:
    VideoThread(Manager& manager, Core::Thread::FixedRateClock* clock, ThreadObserver* observer)
        : PassThread(u"Video processing", VideoRate, clock, observer), manager(manager)
    {
    }

private:
    void Pass() override { manager.ProcessVideos(); }
    Manager& manager;
};

// The threads are made here but not started. Each gets the manager while it is still being built
// and merely stores the reference; the first use of it comes with a pass, after Start.
Manager::Manager(Core::Thread::FixedRateClock* clock, ThreadObserver* observer)
    : mechanicalThread(std::make_unique<MechanicalThread>(*this, clock, observer)),
      particleSystemsThread(std::make_unique<ParticleSystemsThread>(*this, clock, observer)),
      videoThread(std::make_unique<VideoThread>(*this, clock, observer))
{
}

Manager::~Manager()
{
    // The threads are stopped before the media server and the lists they work on are taken down.
    Stop();
    videoMediaServer.reset();
    {
        Core::Concurrency::ScopedCriticalSection guard(mechanicalLock);
        // Clears the back pointer, so that a Mechanical that outlives the manager does not reach
        // for it later and can be registered again. Null entries are gaps left by a removal during
        // a pass.
        auto release = [](Mechanical* mechanical) {
            if (!mechanical)
                return;
            mechanical->manager.store(nullptr, std::memory_order_release);
            mechanical->registered.store(false, std::memory_order_release);
        };
        std::for_each(mechanicals.begin(), mechanicals.end(), release);
        std::for_each(addedDuringPass.begin(), addedDuringPass.end(), release);
        mechanicals.clear();
        addedDuringPass.clear();
    }
    particleSystems.Pass([](ParticleSystem* system) { system->LeaveManager(); });
    particleSystems.Clear();
    videos.Pass([](Video* video) { video->LeaveManager(); });
    videos.Clear();
}

// Starts all three threads or reports false. The check for running threads comes before the first
// start, so a second call returns false and leaves the running ones alone; if a later thread fails
// to start, Stop takes back those already started.
bool Manager::Start()
{
    PassThread* const order[] = {particleSystemsThread.get(), mechanicalThread.get(), videoThread.get()};
    for (PassThread* thread : order)
    {
        if (thread->IsStarted())
            return false;
    }
    for (PassThread* thread : order)
    {
        if (!thread->Start())
        {
            Stop();
            return false;
        }
    }
    return true;
}

void Manager::Stop()
{
    PassThread* const order[] = {particleSystemsThread.get(), mechanicalThread.get(), videoThread.get()};
    for (PassThread* thread : order)
    {
        // Threads that never started are skipped, which lets both a half-done Start and the
        // destructor call this.
        if (thread->IsStarted())
            thread->Stop();
    }
}

Core::Thread& Manager::GetMechanicalThread()
{
    return *mechanicalThread;
}

Core::Thread& Manager::GetParticleSystemsThread()
{
    return *particleSystemsThread;
}

Core::Thread& Manager::GetVideoThread()
{
    return *videoThread;
}

void Manager::SetVideoMediaServer(std::unique_ptr<VideoMediaServer> server)
{
    // The manager owns the server: the one held before is destroyed by this assignment, and a null
    // pointer just removes it.
    videoMediaServer = std::move(server);
}

// Takes a document into service without owning it. Null, a document already listed and a failed
// allocation all give false and leave the list as it was.
bool Manager::AddDocument(Model::Base::Document* document)
{
    if (!document)
        return false;
    std::lock_guard<std::mutex> guard(documentMutex);
    for (const DocumentEntry& entry : documents)
    {
        if (entry.document == document)
            return false;
    }
    try
    {
        documents.push_back(DocumentEntry{document, 0});
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

// Ends service of a document and unregisters its Mechanicals, waiting first for a running pass to
// unpin it. A handler must not call this for the document being passed over: the pin is dropped
// only after that handler has returned, so the wait would never end.
void Manager::RemoveDocument(Model::Base::Document* document)
{
    {
        std::unique_lock<std::mutex> guard(documentMutex);
        auto find = [this, document] {
            return std::find_if(documents.begin(), documents.end(),
                                [document](const DocumentEntry& entry) { return entry.document == document; });
        };
        if (find() == documents.end())
            return;
        // The wait gives up the mutex, and the vector may move or shift meanwhile, so the entry is
        // looked up afresh at each test and again for the erase.
        documentReleased.wait(guard, [&] { return find()->pins == 0; });
        documents.erase(find());
    }
    // No pass reads the document any more, and no Mechanical of it can register: let its Mechanicals go.
    Core::Concurrency::ScopedCriticalSection guard(mechanicalLock);
    // An AddMechanical that found the document still listed holds mechanicalLock until its entry
    // is filed, so this sweep, which needs the same lock, finds that entry too.
    auto drop = [this, document](std::vector<Mechanical*>& list, bool leaveGaps) {
        for (auto it = list.begin(); it != list.end();)
        {
            Mechanical* mechanical = *it;
            if (!mechanical || mechanical->document != document)
            {
                ++it;
                continue;
            }
            mechanical->manager.store(nullptr, std::memory_order_release);
            mechanical->registered.store(false, std::memory_order_release);
            if (leaveGaps)
            {
                *it++ = nullptr;
                gaps = true;
            }
            else
            {
                it = list.erase(it);
            }
        }
    };
    // A pass holds mechanicalLock throughout, so passing is true here only when a handler on the
    // pass's own thread removes another document. The main list must then keep its indices; the
    // pending list is not being walked and can shrink at once.
    drop(mechanicals, passing);
    drop(addedDuringPass, false);
}

bool Manager::ServesDocument(const Model::Base::Document* document) const
{
    std::lock_guard<std::mutex> guard(documentMutex);
    return std::any_of(documents.begin(), documents.end(),
                       [document](const DocumentEntry& entry) { return entry.document == document; });
}

// Puts a Mechanical marked first at the front, so of several such the latest comes first: A then B
// added to [x] gives [B, A, x]. This shifts indices and may reallocate, so it must not run while a
// pass walks the list.
void Manager::Insert(Mechanical* mechanical)
{
    if (mechanical->first)
        mechanicals.insert(mechanicals.begin(), mechanical);
    else
        mechanicals.push_back(mechanical);
}

bool Manager::AddMechanical(Mechanical* mechanical)
{
    if (!mechanical || !mechanical->document)
        return false;
    {
        Core::Concurrency::ScopedCriticalSection guard(mechanicalLock);
        // ServesDocument takes documentMutex while mechanicalLock is held, which fixes the lock
        // order for the whole class.
        if (mechanical->registered.load(std::memory_order_acquire) || !ServesDocument(mechanical->document))
            return false;
        try
        {
            // Filing apart keeps the list the pass is indexing unchanged; SettleList moves the
            // entry over afterwards.
            if (passing)
                addedDuringPass.push_back(mechanical);
            else
                Insert(mechanical);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        mechanical->manager.store(this, std::memory_order_release);
        mechanical->registered.store(true, std::memory_order_release);
    }
    // Without this an idle mechanics thread would not look at the newcomer.
    RaiseMechanicalWork();
    return true;
}

// Unregisters a Mechanical, which must not be null; one of another manager, or of none, is left
// alone. A call from another thread waits until the pass over the current document is done. A
// handler may call it from within the pass, but the Mechanical must outlive that handler's call,
// because the pass still has its lock to release.
void Manager::RemoveMechanical(Mechanical* mechanical)
{
    Core::Concurrency::ScopedCriticalSection guard(mechanicalLock);
    if (mechanical->manager.load(std::memory_order_acquire) != this)
        return;
    auto pending = std::find(addedDuringPass.begin(), addedDuringPass.end(), mechanical);
    if (pending != addedDuringPass.end())
    {
        addedDuringPass.erase(pending);
    }
    else
    {
        auto it = std::find(mechanicals.begin(), mechanicals.end(), mechanical);
        if (it != mechanicals.end())
        {
            if (passing)
            {
                *it = nullptr;
                gaps = true;
            }
            else
            {
                mechanicals.erase(it);
            }
        }
    }
    mechanical->manager.store(nullptr, std::memory_order_release);
    mechanical->registered.store(false, std::memory_order_release);
}

std::uint32_t Manager::GetMechanicalCount() const
{
    Core::Concurrency::ScopedCriticalSection guard(mechanicalLock);
    const auto present = std::count_if(mechanicals.begin(), mechanicals.end(),
                                       [](const Mechanical* mechanical) { return mechanical != nullptr; });
    // Gaps do not count and pending entries do: five slots with one gap and two pending give 6.
    return static_cast<std::uint32_t>(present + addedDuringPass.size());
}

void Manager::RaiseMechanicalWork()
{
    RaiseFlag(mechanicalWork);
}

bool Manager::ProcessMechanics()
{
    // Taken before the pass, not after, so that work raised while it runs is kept for the next
    // tick.
    if (mechanicalWork.exchange(0, std::memory_order_acq_rel) == 0)
        return false;
    // Read once, so that every Mechanical of this pass is advanced to the same moment.
    const std::uint32_t time = GetTime();
    // A copy, because documentMutex cannot stay locked through the pass: AddMechanical called by a
    // handler needs it.
    std::vector<Model::Base::Document*> served;
    {
        std::lock_guard<std::mutex> guard(documentMutex);
        served.reserve(documents.size());
        for (const DocumentEntry& entry : documents)
            served.push_back(entry.document);
    }
    for (Model::Base::Document* document : served)
    {
        // Pin the document, so that it cannot go while the pass waits for its read lock or reads it. A document
        // removed since the list was taken is passed over.
        {
            std::lock_guard<std::mutex> guard(documentMutex);
            auto entry = std::find_if(documents.begin(), documents.end(),
                                      [document](const DocumentEntry& item) { return item.document == document; });
            if (entry == documents.end())
                continue;
            ++entry->pins;
        }
        document->BeginRead();
        ProcessDocument(document, time);
        document->EndRead();
        {
            std::lock_guard<std::mutex> guard(documentMutex);
            // Searched again, since additions and removals of other documents may have moved the
            // entry while the mutex was free.
            auto entry = std::find_if(documents.begin(), documents.end(),
                                      [document](const DocumentEntry& item) { return item.document == document; });
            if (entry != documents.end())
                --entry->pins;
        }
        documentReleased.notify_all();
    }
    return true;
}

void Manager::PrefetchAhead(std::size_t index) const
{
    // A pass over many Mechanicals waits for memory at each one unless what it reads is asked for ahead. In three
    // steps, each of which reads only what the one before fetched: the Mechanical three ahead (its first bytes
    // hold what the pass and the evaluation read of it), then its handler, then its cells and what the handler
    // names.
    const std::size_t count = mechanicals.size();
    // At index 5 of 8, slot 8 is past the end and is skipped, slot 7 has its handler fetched and
    // slot 6 its cells. Gaps are skipped likewise, and prefetching changes no result.
    Mechanical* const* list = mechanicals.data();
    if (index + 3 < count && list[index + 3])
    {
        const Mechanical& mechanical = *list[index + 3];
        __builtin_prefetch(&mechanical);
        mechanical.components.PrefetchOwn();
    }
    if (index + 2 < count && list[index + 2] && list[index + 2]->handler)
        __builtin_prefetch(list[index + 2]->handler);
    if (index + 1 < count && list[index + 1])
    {
        const Mechanical& mechanical = *list[index + 1];
        mechanical.components.PrefetchCells();
        if (mechanical.handler)
            mechanical.handler->PrefetchMechanics();
    }
}

void Manager::ProcessDocument(Model::Base::Document* document, std::uint32_t time)
{
    Core::Concurrency::ScopedCriticalSection guard(mechanicalLock);
    passing = true;
    // By index: a handler on this thread may unregister (leaving a gap) or add (filed after the pass).
    for (std::size_t index = 0; index < mechanicals.size(); ++index)
    {
        Mechanical* mechanical = mechanicals[index];
        PrefetchAhead(index);
        if (!mechanical || mechanical->document != document)
            continue;
        // Taken inside mechanicalLock. Code holding a Mechanical's lock must therefore not wait
        // for mechanicalLock, or the two threads could block each other.
        Core::Concurrency::ScopedCriticalSection mechanicalGuard(mechanical->lock);
        // The changed flag is written only under the Mechanical's lock, which the pass holds: a plain store
        // clears it. The mark is set without a lock, so it is exchanged, and only when seen set (an exchange is
        // a full barrier, about half the price of taking a lock).
        bool changed = mechanical->changed.load(std::memory_order_relaxed) != 0;
        if (changed)
            mechanical->changed.store(0, std::memory_order_relaxed);
        if (mechanical->components.Advance(time, mechanical->parameters))
            changed = true;
        // Something still on its way keeps the passes coming; settled ones let the thread idle.
        if (mechanical->components.IsMoving() && mechanicalWork.load(std::memory_order_relaxed) == 0)
            RaiseMechanicalWork();
        const bool marked = mechanical->forcedUpdate.load(std::memory_order_relaxed) != 0 &&
                            mechanical->forcedUpdate.exchange(0, std::memory_order_acq_rel) != 0;
        // A mark forces the update even if nothing changed. The handler runs with both locks held,
        // and without a handler the change and the mark are used up all the same.
        if ((changed || marked) && mechanical->handler)
            mechanical->handler->UpdateMechanics(MechanicalContext{*mechanical, *this, time});
    }
    passing = false;
    SettleList();
}

// Brings the list back to one without gaps once the pass is over, still under its mechanicalLock.
// Closing the gaps keeps the order of the rest; the pending entries then go in as Insert places
// them.
void Manager::SettleList()
{
    if (gaps)
    {
        mechanicals.erase(std::remove(mechanicals.begin(), mechanicals.end(), nullptr), mechanicals.end());
        gaps = false;
    }
    if (addedDuringPass.empty())
        return;
    std::vector<Mechanical*> added;
    added.swap(addedDuringPass);
    for (Mechanical* mechanical : added)
    {
        try
        {
            Insert(mechanical);
        }
        catch (const std::bad_alloc&)
        {
            // The caller was already told that the Mechanical was added, so a failure here can
            // only show as its being unregistered again.
            mechanical->manager.store(nullptr, std::memory_order_release);
            mechanical->registered.store(false, std::memory_order_release);
        }
    }
}

bool Manager::AddParticleSystem(ParticleSystem* system)
{
    return particleSystems.Add(system);
}

void Manager::RemoveParticleSystem(ParticleSystem* system)
{
    particleSystems.Remove(system);
}

std::uint32_t Manager::GetParticleSystemCount() const
{
    return static_cast<std::uint32_t>(particleSystems.Count());
}

bool Manager::ProcessParticles()
{
    if (!particleSystems.TakeWork())
        return false;
    const std::uint32_t time = GetTime();
    bool active = false;
    // The flag is only ever set, so one active system keeps the passes coming even if those after
    // it are at rest.
    particleSystems.Pass([&active, time](ParticleSystem* system) {
        if (system->Process(time))
            active = true;
    });
    if (active)
        particleSystems.RaiseWork();
    return true;
}

bool Manager::AddVideo(Video* video)
{
    return videos.Add(video);
}

void Manager::RemoveVideo(Video* video)
{
    videos.Remove(video);
}

std::uint32_t Manager::GetVideoCount() const
{
    return static_cast<std::uint32_t>(videos.Count());
}

bool Manager::ProcessVideos()
{
    if (!videos.TakeWork())
        return false;
    // While the clock is frozen (a still being rendered) no stream takes a new frame.
    const bool frozen = IsTimeFrozen();
    bool active = false;
    // Videos are still refreshed while frozen, with false passed in, and can still ask for another
    // pass.
    videos.Pass([&active, frozen](Video* video) {
        if (video->Refresh(!frozen))
            active = true;
    });
    if (active)
        videos.RaiseWork();
    return true;
}

std::uint32_t Manager::GetTime() const
{
    const std::uint64_t frozen = frozenTime.load(std::memory_order_acquire);
    // Flag and time share one atomic word, so a reader cannot pair the flag with another freeze's
    // time. Freezing at 5000 stores 0x100001388, and the cast drops the top bit to give 5000 back.
    if (frozen & FrozenBit)
        return static_cast<std::uint32_t>(frozen);
    return Platform::System::GetMilliseconds();
}

void Manager::FreezeTime(std::uint32_t milliseconds)
{
    frozenTime.store(FrozenBit | milliseconds, std::memory_order_release);
}

void Manager::UnfreezeTime()
{
    // Clears flag and time together; the next GetTime leaps from the frozen value to the system's
    // clock.
    frozenTime.store(0, std::memory_order_release);
}

bool Manager::IsTimeFrozen() const
{
    return (frozenTime.load(std::memory_order_acquire) & FrozenBit) != 0;
}

} // namespace Model::RealTime
