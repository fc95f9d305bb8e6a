#include "Model/Base/Document/Document.h"

#include "Model/Base/Document/DocumentTrigger.h"
#include "Platform/System/Thread.h"

#include <algorithm>
#include <cassert>

namespace Model::Base
{

namespace
{

// The calling thread's system id (never 0), asked of the system once per thread: the lock looks it up on every
// lock and unlock.
std::uint32_t CurrentThreadId()
{
    thread_local const std::uint32_t id = Platform::System::GetCurrentThreadId();
    return id;
}

std::atomic<std::uint64_t> nextSerial{1};

// Where the calling thread last held a slot, for a few documents: a hold is found again without walking the
// slots. An entry names its document by serial number, which no later document reuses, and it is written
// whenever the thread takes a slot of that document, so a document with an entry is held through that slot
// or not at all.
struct RememberedSlot
{
    std::uint64_t serial = 0;
    std::uint32_t index = 0;
};
constexpr std::size_t RememberedDocuments = 4;
thread_local RememberedSlot rememberedSlots[RememberedDocuments];
thread_local std::uint32_t nextRemembered = 0;

RememberedSlot* RememberedFor(std::uint64_t serial)
{
    for (RememberedSlot& entry : rememberedSlots)
    {
        if (entry.serial == serial)
            return &entry;
    }
    return nullptr;
}

void Remember(std::uint64_t serial, std::uint32_t index)
{
    RememberedSlot* entry = RememberedFor(serial);
    if (!entry)
    {
        entry = &rememberedSlots[nextRemembered];
        nextRemembered = (nextRemembered + 1) % RememberedDocuments;
    }
    *entry = RememberedSlot{serial, index};
}

} // namespace

Document::Document()
    : DocumentNode(this, TypeId), undo(this), serial(nextSerial.fetch_add(1, std::memory_order_relaxed))
{
}

Document::~Document()
{
    {
        std::lock_guard<std::recursive_mutex> guard(triggerSection);
        triggerQueue.clear();
    }
    // Steps may hold nodes whose destruction still reaches this document, so they go while it is whole.
    undo.DeleteAllSteps();
}

void Document::DeleteUndoSteps()
{
    undo.DeleteAllSteps();
}

void Document::OnChangeBegin() {}

void Document::OnChangeEnd(bool, bool) {}

Document::Slot* Document::FindOwnSlot(std::uint32_t threadId)
{
    return const_cast<Slot*>(static_cast<const Document*>(this)->FindOwnSlot(threadId));
}

const Document::Slot* Document::FindOwnSlot(std::uint32_t threadId) const
{
    // Only this thread ever writes its own id into a slot, so reading it back needs no ordering.
    if (const RememberedSlot* entry = RememberedFor(serial))
    {
        const Slot& slot = slots[entry->index];
        return slot.threadId.load(std::memory_order_relaxed) == threadId ? &slot : nullptr;
    }
    for (std::uint32_t i = 0; i < SlotCount; ++i)
    {
        if (slots[i].threadId.load(std::memory_order_relaxed) == threadId)
        {
            Remember(serial, i);
            return &slots[i];
        }
    }
    return nullptr;
}

bool Document::ReserveSlot(bool passClosed)
{
    std::uint32_t value = gate.load(std::memory_order_relaxed);
    for (;;)
    {
        if (((value & GateClosed) && !passClosed) || (value & GateCount) >= SlotCount)
            return false;
        if (gate.compare_exchange_weak(value, value + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
}

Document::Slot& Document::ClaimSlot(std::uint32_t threadId)
{
    // Every occupied slot is counted in the gate before it is taken and after it is given back, so a reservation
    // always leaves one free; threads start their search in different places so that they rarely meet.
    const std::uint32_t start = threadId % SlotCount;
    for (;;)
    {
        for (std::uint32_t step = 0; step < SlotCount; ++step)
        {
            const std::uint32_t index = (start + step) % SlotCount;
            Slot& slot = slots[index];
            std::uint32_t free = 0;
            if (slot.threadId.load(std::memory_order_relaxed) == 0 &&
                slot.threadId.compare_exchange_strong(free, threadId, std::memory_order_acquire,
                                                      std::memory_order_relaxed))
            {
                Remember(serial, index);
                return slot;
            }
        }
    }
}

void Document::ReleaseSlotLocked(Slot& slot)
{
    slot.threadId.store(0, std::memory_order_release);
    gate.fetch_sub(1, std::memory_order_release);
}

void Document::ReleaseSlot(Slot& slot)
{
    slot.threadId.store(0, std::memory_order_release);
    if (gate.fetch_sub(1, std::memory_order_release) & GateWaiters)
    {
        std::lock_guard<std::mutex> lock(mutex);
        WakeAll();
    }
}

void Document::UpdateGateLocked()
{
    const bool closed = pendingWriters != 0 || writing || firingThread.load(std::memory_order_relaxed) != 0;
    if (closed)
    {
        gate.fetch_or(GateClosed, std::memory_order_relaxed);
    }
    else if (gate.fetch_and(~GateClosed, std::memory_order_release) & GateClosed)
    {
        WakeAll();
    }
}

template <typename Blocked> void Document::WaitWhile(std::unique_lock<std::mutex>& lock, Blocked blocked)
{
    // A reader that frees its slot without the mutex sees the flag once it is set, and then wakes the waiters
    // through the mutex; a slot freed before that shows in the gate read here.
    const std::uint32_t value = gate.fetch_or(GateWaiters, std::memory_order_acq_rel) | GateWaiters;
    if (!blocked(value))
        return;
    ++waitingThreads;
    wake.wait(lock);
}

void Document::WakeAll()
{
    if (waitingThreads != 0 || (gate.load(std::memory_order_relaxed) & GateWaiters))
    {
        waitingThreads = 0;
        gate.fetch_and(~GateWaiters, std::memory_order_relaxed);
        wake.notify_all();
    }
}

void Document::BeginRead()
{
    const std::uint32_t self = CurrentThreadId();
    if (Slot* slot = FindOwnSlot(self))
    {
        // Recursion, also inside the thread's own change.
        ++slot->readCount;
        return;
    }
    if (ReserveSlot(false))
    {
        Slot& slot = ClaimSlot(self);
        slot.readCount = 1;
        slot.writeCount = 0;
        return;
    }
    BeginReadSlowly(self, true);
}

bool Document::BeginReadSlowly(std::uint32_t self, bool wait)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        const std::uint32_t firing = firingThread.load(std::memory_order_relaxed);
        // Writers go first, and nobody else reads while a thread runs the end phase of its change (its trigger
        // handlers may change the document without waiting for other readers).
        const bool held = (firing != self && (pendingWriters != 0 || firing != 0)) || writing;
        if (!held && ReserveSlot(true))
        {
            Slot& slot = ClaimSlot(self);
            slot.readCount = 1;
            slot.writeCount = 0;
            return true;
        }
        if (!wait)
            return false;
        // Held back by the writers, or by a full table until a slot frees.
        WaitWhile(lock, [held](std::uint32_t value) { return held || (value & GateCount) >= SlotCount; });
    }
}

bool Document::TryBeginRead()
{
    const std::uint32_t self = CurrentThreadId();
    if (Slot* slot = FindOwnSlot(self))
    {
        ++slot->readCount;
        return true;
    }
    if (ReserveSlot(false))
    {
        Slot& slot = ClaimSlot(self);
        slot.readCount = 1;
        slot.writeCount = 0;
        return true;
    }
    return BeginReadSlowly(self, false);
}

void Document::EndRead()
{
    const std::uint32_t self = CurrentThreadId();
    Slot* slot = FindOwnSlot(self);
    if (!slot || slot->readCount == 0)
        return;
    --slot->readCount;
    // Only a slot that frees can let anybody go ahead.
    if (slot->readCount == 0 && slot->writeCount == 0)
        ReleaseSlot(*slot);
}

bool Document::IsReading() const
{
    const Slot* slot = FindOwnSlot(CurrentThreadId());
    return slot && slot->readCount > 0;
}

void Document::BeginChange(std::uint8_t kind, bool undoRedoFlag)
{
    const std::uint32_t self = CurrentThreadId();
    // A nested change: the kind and the flag belong to the outermost one. Only this thread writes its own slot,
    // so a nested change (every property set inside a change is one) passes without the mutex.
    if (Slot* slot = FindOwnSlot(self); slot && slot->writeCount > 0)
    {
        ++slot->writeCount;
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    ++pendingWriters;
    UpdateGateLocked();
    for (;;)
    {
        const std::uint32_t firing = firingThread.load(std::memory_order_relaxed);
        Slot* own = FindOwnSlot(self);
        // A thread that only reads cannot begin a change: it would wait for its own slot forever.
        assert(!(firing == 0 && own && own->readCount > 0) && "the document lock does not upgrade from read to change");
        // Who holds slots, from the gate: nobody may when no end phase runs; in the firing thread's own end phase
        // only its own reads may (nobody else can take a slot then). A firing thread that still reads changes in
        // the slot it already has; others need a free one.
        const auto blocked = [&](std::uint32_t value) {
            const std::uint32_t held = value & GateCount;
            if (firing != 0 && firing != self)
                return true;
            if (held > (own ? 1u : 0u))
                return true;
            return !own && held >= SlotCount;
        };
        if (blocked(gate.load(std::memory_order_acquire)))
        {
            WaitWhile(lock, blocked);
            continue;
        }
        if (!own)
        {
            gate.fetch_add(1, std::memory_order_acquire);
            own = &ClaimSlot(self);
            own->readCount = 0;
        }
        own->writeCount = 1;
        writing = true;
        break;
    }
    undo.BeginGroup(kind);
    ownerThread.store(self, std::memory_order_release);
    undoRedo = undoRedoFlag;
    --pendingWriters;
    UpdateGateLocked();
    lock.unlock();
    OnChangeBegin();
}

void Document::EndChange(std::int32_t kind)
{
    const std::uint32_t self = CurrentThreadId();
    bool flag = false;
    Slot* slot = FindOwnSlot(self);
    // A thread without a change has nothing to end.
    if (!slot || slot->writeCount == 0)
        return;
    if (slot->writeCount > 1)
    {
        --slot->writeCount;
        return;
    }
    // Written by this thread when it began the change.
    flag = undoRedo;
    // The outermost end: the slot still excludes every other thread while the group is finished.
    if (kind == EndCommit)
    {
        if (undo.CommitGroup())
            Notify(Change::Unrecorded(NotifyCode::DocumentModified));
    }
    else if (kind == EndRollBack)
    {
        undo.RollBackGroup();
    }
    OnChangeEnd(kind == EndCommit, flag);
    // Only the owner of the change queues triggers, so while this thread still owns it an empty queue stays
    // empty: such an end (and a release, which keeps its triggers for later) has no end phase, and gives the lock
    // back in one step.
    bool nothingToFire = kind == EndRelease;
    if (!nothingToFire)
    {
        std::lock_guard<std::recursive_mutex> guard(triggerSection);
        nothingToFire = triggerQueue.empty();
    }
    if (nothingToFire)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ownerThread.store(0, std::memory_order_release);
        slot->writeCount = 0;
        writing = false;
        if (slot->readCount == 0)
            ReleaseSlotLocked(*slot);
        UpdateGateLocked();
        // As the end phase's end would: waiters may go on, unless this change ran inside another's end phase.
        if (firingDepth == 0)
            WakeAll();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++firingDepth;
        firingThread.store(self, std::memory_order_release);
        ownerThread.store(0, std::memory_order_release);
        slot->writeCount = 0;
        writing = false;
        if (slot->readCount == 0)
            ReleaseSlotLocked(*slot);
        UpdateGateLocked();
    }
    // A released group keeps its triggers for the end that finally closes it.
    if (kind != EndRelease)
        FireQueuedTriggers(flag);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (--firingDepth == 0)
        {
            firingThread.store(0, std::memory_order_release);
            UpdateGateLocked();
            WakeAll();
        }
    }
}

bool Document::IsChanging() const
{
    return ownerThread.load(std::memory_order_acquire) == CurrentThreadId() && undo.IsGroupOpen();
}

bool Document::IsOwnerThread() const
{
    return ownerThread.load(std::memory_order_acquire) == CurrentThreadId();
}

std::uint32_t Document::GetWaitingThreadCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return waitingThreads;
}

std::size_t Document::GetQueuedTriggerCount() const
{
    std::lock_guard<std::recursive_mutex> guard(triggerSection);
    return triggerQueue.size();
}

void Document::AppendTrigger(DocumentTrigger* trigger, const DocumentNode* attachedTo)
{
    std::lock_guard<std::recursive_mutex> guard(triggerSection);
    if (attachedTo && !trigger->IsAttachedTo(attachedTo))
        return;
    if (std::find(triggerQueue.begin(), triggerQueue.end(), trigger) == triggerQueue.end())
        triggerQueue.push_back(trigger);
}

void Document::RemoveQueuedTrigger(const DocumentTrigger* trigger)
{
    std::lock_guard<std::recursive_mutex> guard(triggerSection);
    std::erase(triggerQueue, trigger);
}

void Document::FireQueuedTriggers(bool undoRedoFlag)
{
    std::lock_guard<std::recursive_mutex> guard(triggerSection);
    // Each trigger leaves the queue before its handler runs, so a handler may queue triggers, detach them or end
    // a change of its own (which fires what is queued by then) without disturbing this walk.
    while (!triggerQueue.empty())
    {
        DocumentTrigger* trigger = triggerQueue.front();
        triggerQueue.erase(triggerQueue.begin());
        trigger->GetHandler()->HandleTrigger(trigger, undoRedoFlag);
    }
}

Document::ReadScope::ReadScope(Document* document) : document(document)
{
    if (document)
        document->BeginRead();
}

Document::ReadScope::~ReadScope()
{
    if (document)
        document->EndRead();
}

Document::ChangeScope::ChangeScope(Document* document) : document(document)
{
    if (!document)
        return;
    const std::uint32_t self = CurrentThreadId();
    if (document->ownerThread.load(std::memory_order_acquire) == self && document->undo.IsGroupOpen())
    {
        // Continuing this thread's change: what BeginChange does for a nested change, with the slot kept.
        if (Slot* slot = document->FindOwnSlot(self); slot && slot->writeCount > 0)
        {
            ++slot->writeCount;
            continued = &slot->writeCount;
            return;
        }
        document->BeginChange(BeginContinue, false);
    }
    else
    {
        opened = true;
        document->BeginChange(BeginNewGroup, false);
    }
}

Document::ChangeScope::~ChangeScope()
{
    // The outer change still holds the slot, so this end cannot be the outermost one.
    if (continued && *continued > 1)
    {
        --*continued;
        return;
    }
    if (document)
        document->EndChange(opened ? EndCommit : EndRelease);
}

} // namespace Model::Base
