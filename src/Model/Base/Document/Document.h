#pragma once

#include "Model/Base/Document/DocumentNode.h"
#include "Model/Base/Document/DocumentUndo.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Model::Base
{

// The root node of every document. It carries the one lock that guards every read and every change of the
// document across all threads, the bracket that turns a change into an undo group, and the queue of triggers
// whose firing waits for the end of a change.
//
// The lock is recursive and reader/writer: any number of threads may read at once (up to 32 threads hold the
// lock at a time; a 33rd waits for a free slot), one thread changes. A thread that is changing may also read
// (the reads count in the same slot), and changes nest. A waiting writer blocks new readers, so writers are not
// starved. The lock does not upgrade: a thread that holds only read locks must not begin a change.
//
// Readers do not serialise on each other: while no writer waits or changes, a read takes and leaves its slot
// with atomic operations on the gate and the slot alone, and a nested read touches only the thread's own slot.
// Writers, waits and the end phase of a change go through the mutex.
//
// The end of an outermost change runs its deferred triggers on the changing thread after the change's lock is
// released. While they run no other thread can begin a change or a read, so a trigger handler may read and
// make changes of its own (which end by firing whatever is queued by then) without waiting for itself, and no
// other thread ever reads while such a change writes.
class Document : public DocumentNode
{
public:
    static constexpr std::int32_t TypeId = 0x60000;

    // Begin kinds: a change (a new undo group unless one is open), or a continuation (join the open group,
    // else reopen the newest one).
    static constexpr std::uint8_t BeginNewGroup = 1;
    static constexpr std::uint8_t BeginContinue = 2;
    // End kinds: release and keep the group open, commit it, or roll it back.
    static constexpr std::int32_t EndRelease = 0;
    static constexpr std::int32_t EndCommit = 1;
    static constexpr std::int32_t EndRollBack = 2;

    // The most threads that hold the lock at one time.
    static constexpr std::size_t SlotCount = 32;

    Document();
    ~Document() override;

    // Called on the changing thread after an outermost change is granted, without the lock's mutex.
    virtual void OnChangeBegin();
    // Called on the changing thread at the end of an outermost change, before its triggers fire.
    virtual void OnChangeEnd(bool committed, bool undoRedo);

    void BeginRead();
    // A read lock only when it can be had at once (always for a thread that holds the lock already); false
    // instead of waiting. For threads that hold other locks and must not wait for a change (a provider thread
    // that announces levels while its universe is locked).
    bool TryBeginRead();
    void EndRead();
    // True when the calling thread holds at least one read lock.
    bool IsReading() const;

    void BeginChange(std::uint8_t kind, bool undoRedo = false);
    void EndChange(std::int32_t kind);
    // True when the calling thread runs the outermost change and an undo group is open: code that changes the
    // document then continues that change instead of opening a group of its own.
    bool IsChanging() const;

    DocumentUndo& GetUndo() { return undo; }
    const DocumentUndo& GetUndo() const { return undo; }

protected:
    // Deletes every undo and redo step now, for a derived document whose steps may hold nodes that need its own
    // members (stores of images or meshes) on their way out: it calls this before those members go.
    void DeleteUndoSteps();

public:
    // Number of threads blocked in the lock right now (for diagnostics and tests).
    std::uint32_t GetWaitingThreadCount() const;
    // Number of triggers waiting for the end of the running change.
    std::size_t GetQueuedTriggerCount() const;

    // Holds a read lock for its lifetime (nothing for a null document).
    class ReadScope
    {
    public:
        explicit ReadScope(Document* document);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        Document* const document;
    };

    // Continues the calling thread's change when it is changing, else opens a change of its own and commits it
    // at the end of the scope (also when an exception leaves the scope). Nothing for a null document.
    class ChangeScope
    {
    public:
        explicit ChangeScope(Document* document);
        ~ChangeScope();
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

        bool Opened() const { return opened; }

    private:
        Document* const document;
        bool opened = false;
        // The count of the calling thread's slot, when the scope only continues that thread's change: the end of
        // the scope then lowers it without finding the slot again (every property set inside a change is such a
        // scope, and a large change runs hundreds of thousands of them).
        std::uint32_t* continued = nullptr;
    };

private:
    friend class DocumentNode;
    friend class DocumentTrigger;

    // Bytes of a cache line: what readers of different threads write lies at least this far apart.
    static constexpr std::size_t CacheLine = 64;

    // One thread's hold on the lock. The thread id is claimed and given back atomically; the counts are touched
    // only by the thread whose id the slot holds. Slots lie a cache line apart, so readers that take and leave
    // their slots do not disturb each other (padding, not alignment: nodes come from an allocator of their own).
    struct Slot
    {
        std::atomic<std::uint32_t> threadId{0};
        std::uint32_t readCount = 0;
        std::uint32_t writeCount = 0;
        char padding[CacheLine - 3 * sizeof(std::uint32_t)] = {};
    };

    // The gate: the number of occupied (or claimed) slots, and two flags. Closed stands while a writer waits or
    // changes, or a change's end phase runs; a reader can then only come in through the mutex, where the rules
    // for the firing thread are applied. Waiters stands when a thread may be waiting on the condition, so that a
    // reader who frees its slot without the mutex knows it must wake them.
    static constexpr std::uint32_t GateClosed = 1u << 31;
    static constexpr std::uint32_t GateWaiters = 1u << 30;
    static constexpr std::uint32_t GateCount = GateWaiters - 1;

    // The calling thread's slot, or null when it holds none.
    Slot* FindOwnSlot(std::uint32_t threadId);
    const Slot* FindOwnSlot(std::uint32_t threadId) const;
    // Counts one more slot in the gate when there is room and the gate is open (or passClosed); false otherwise.
    bool ReserveSlot(bool passClosed);
    // Takes a free slot for the thread after a reservation; there is one.
    Slot& ClaimSlot(std::uint32_t threadId);
    // Gives the slot back; the unlocked form wakes the waiters when there are any.
    void ReleaseSlotLocked(Slot& slot);
    void ReleaseSlot(Slot& slot);
    // A new read of a thread without a slot, through the mutex: false when it would have to wait and wait is
    // false.
    bool BeginReadSlowly(std::uint32_t threadId, bool wait);
    // Opens or closes the gate after a change of the writer counts or the firing thread (under the mutex).
    void UpdateGateLocked();
    // Blocks on the lock's condition with the mutex released, unless the test (given the gate as it is once the
    // waiters flag is set) shows the caller need not wait; the caller tests its condition again afterwards.
    template <typename Blocked> void WaitWhile(std::unique_lock<std::mutex>& lock, Blocked blocked);
    void WakeAll();

    bool IsOwnerThread() const;
    // Appends to the deferred queue unless the trigger already stands there, or (when a node is given) is no
    // longer attached to that node.
    void AppendTrigger(DocumentTrigger* trigger, const DocumentNode* attachedTo);
    void RemoveQueuedTrigger(const DocumentTrigger* trigger);
    void FireQueuedTriggers(bool undoRedo);

    DocumentUndo undo;

    // Identifies this document in the threads' memory of their slots.
    const std::uint64_t serial;
    // The gate, which every reader without a slot writes, on a cache line of its own.
    char gateBefore[CacheLine] = {};
    std::atomic<std::uint32_t> gate{0};
    char gateAfter[CacheLine] = {};
    std::array<Slot, SlotCount> slots{};
    // Guards the writer counts, the firing depth and the waiting threads; readers pass without it while the gate
    // is open.
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::uint32_t waitingThreads = 0;
    bool writing = false;
    std::uint32_t pendingWriters = 0;
    std::atomic<std::uint32_t> ownerThread{0};
    std::atomic<std::uint32_t> firingThread{0};
    std::uint32_t firingDepth = 0;
    bool undoRedo = false;

    // Guards the deferred queue; the firing thread holds it while the queued triggers run and may enter it
    // again from a trigger handler.
    mutable std::recursive_mutex triggerSection;
    std::vector<DocumentTrigger*> triggerQueue;
};

inline DocumentUndo* DocumentPropertyBase::GetUndoTarget() const
{
    Document* document = owner ? owner->GetDocument() : nullptr;
    return document ? &document->GetUndo() : nullptr;
}

} // namespace Model::Base
