#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace Model::Base
{

// Work that a thread which may not change the document hands to the thread that may: a node that hears its
// universe's levels on a provider thread (under a read lock of the document, which does not upgrade) queues
// itself here, and the document thread runs it later outside every lock.
//
// An entry is queued once however often it is posted before it runs, so a stream of frames costs one run that
// reads the newest state. Posting never waits for the document; the first post into an empty queue calls the
// wake function (the application shell posts a drain to its main thread's queue there; without one, whoever
// owns the project drains by hand).
//
// Threads: Post from any thread; Drain, Withdraw and SetWake on the document thread. The queue's lock is the
// last one taken: nothing is called under it but the wake function, which only posts.
class DeferralQueue
{
public:
    class Entry
    {
    public:
        // On the draining thread, outside every lock of the document.
        virtual void RunDeferred() = 0;

    protected:
        ~Entry() = default;
    };

    using Wake = std::function<void()>;

    DeferralQueue() = default;
    DeferralQueue(const DeferralQueue&) = delete;
    DeferralQueue& operator=(const DeferralQueue&) = delete;

    // Queues the entry unless it is queued already; true when it was queued now.
    bool Post(Entry* entry);
    // Takes the entry out (an owner that goes or stops listening); nothing when it is not queued.
    void Withdraw(Entry* entry);
    // Runs the entries queued when it starts, in the order of posting; an entry posted while the drain runs
    // (its own included) waits for the next drain, and the post wakes again. The number run.
    std::size_t Drain();

    bool IsQueued(const Entry* entry) const;
    std::size_t GetCount() const;

    // Called, on the posting thread, when a post finds the queue empty; null for none.
    void SetWake(Wake wake);

private:
    mutable std::mutex lock;
    std::vector<Entry*> entries;
    // The entries the running drain took; Withdraw clears an owner's slot there too.
    std::vector<Entry*> draining;
    Wake wake;
};

// A node's one place in its project's deferral queue, for nodes that hear something on a thread that may not
// change the document and apply it later on the document thread. Bind on attach, Unbind on detach and in the
// owner's destructor (before anything the deferred run reads goes). Defer queues the owner once, however often it
// is called before the run; ApplyDeferred runs on the draining thread, after the pending mark was cleared, so what
// is heard during the run queues the owner again.
class DeferredChange : private DeferralQueue::Entry
{
public:
    bool IsDeferred() const { return pending.load(std::memory_order_acquire); }

protected:
    DeferredChange() = default;
    ~DeferredChange() = default;
    DeferredChange(const DeferredChange&) = delete;
    DeferredChange& operator=(const DeferredChange&) = delete;

    void BindDeferralQueue(DeferralQueue* queue) { deferralQueue.store(queue, std::memory_order_release); }
    // Takes the owner out of the queue and forgets the queue; a Defer that runs at the same time may still have
    // queued it, so the owner unbinds only once nothing calls Defer any more.
    void UnbindDeferralQueue()
    {
        if (DeferralQueue* queue = deferralQueue.exchange(nullptr, std::memory_order_acq_rel))
            queue->Withdraw(this);
        pending.store(false, std::memory_order_release);
    }
    // From any thread: queues the owner unless it is queued already. False when there is no queue to post to.
    bool Defer()
    {
        if (pending.exchange(true, std::memory_order_acq_rel))
            return true;
        DeferralQueue* queue = deferralQueue.load(std::memory_order_acquire);
        if (queue && (queue->Post(this) || queue->IsQueued(this)))
            return true;
        pending.store(false, std::memory_order_release);
        return false;
    }
    // On the draining thread, outside every lock of the document.
    virtual void ApplyDeferred() = 0;

private:
    void RunDeferred() final
    {
        pending.store(false, std::memory_order_release);
        ApplyDeferred();
    }

    std::atomic<bool> pending{false};
    std::atomic<DeferralQueue*> deferralQueue{nullptr};
};

} // namespace Model::Base
