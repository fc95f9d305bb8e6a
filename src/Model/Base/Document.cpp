#include "Model/Base/Document.h"

#include "Model/Base/DocumentTrigger.h"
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

} // namespace

Document::Document() : DocumentNode(this, TypeId), undo(this) {}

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

Document::Slot* Document::FindSlot(std::uint32_t threadId)
{
    for (std::uint32_t i = 0; i < slotEnd; ++i)
    {
        if (slots[i].threadId == threadId)
            return &slots[i];
    }
    return nullptr;
}

const Document::Slot* Document::FindSlot(std::uint32_t threadId) const
{
    for (std::uint32_t i = 0; i < slotEnd; ++i)
    {
        if (slots[i].threadId == threadId)
            return &slots[i];
    }
    return nullptr;
}

Document::Slot* Document::FindFreeSlot()
{
    for (Slot& slot : slots)
    {
        if (slot.threadId == 0)
            return &slot;
    }
    return nullptr;
}

void Document::TakeSlot(Slot& slot, std::uint32_t threadId)
{
    slot.threadId = threadId;
    ++heldSlots;
    slotEnd = std::max(slotEnd, static_cast<std::uint32_t>(&slot - slots.data()) + 1);
}

void Document::FreeSlot(Slot& slot)
{
    slot.threadId = 0;
    --heldSlots;
    while (slotEnd > 0 && slots[slotEnd - 1].threadId == 0)
        --slotEnd;
}

void Document::Wait(std::unique_lock<std::mutex>& lock)
{
    ++waitingThreads;
    wake.wait(lock);
}

void Document::WakeAll()
{
    if (waitingThreads != 0)
    {
        waitingThreads = 0;
        wake.notify_all();
    }
}

void Document::BeginRead()
{
    const std::uint32_t self = CurrentThreadId();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        if (Slot* slot = FindSlot(self))
        {
            // Recursion, also inside the thread's own change.
            ++slot->readCount;
            return;
        }
        const std::uint32_t firing = firingThread.load(std::memory_order_relaxed);
        // Writers go first, and nobody else reads while a thread runs the end phase of its change (its trigger
        // handlers may change the document without waiting for other readers).
        if (firing != self && (pendingWriters != 0 || firing != 0))
        {
            Wait(lock);
            continue;
        }
        if (writing)
        {
            Wait(lock);
            continue;
        }
        Slot* slot = FindFreeSlot();
        if (!slot)
        {
            Wait(lock);
            continue;
        }
        TakeSlot(*slot, self);
        slot->readCount = 1;
        slot->writeCount = 0;
        return;
    }
}

bool Document::TryBeginRead()
{
    const std::uint32_t self = CurrentThreadId();
    std::unique_lock<std::mutex> lock(mutex);
    if (Slot* slot = FindSlot(self))
    {
        ++slot->readCount;
        return true;
    }
    const std::uint32_t firing = firingThread.load(std::memory_order_relaxed);
    if ((firing != self && (pendingWriters != 0 || firing != 0)) || writing)
        return false;
    Slot* slot = FindFreeSlot();
    if (!slot)
        return false;
    TakeSlot(*slot, self);
    slot->readCount = 1;
    slot->writeCount = 0;
    return true;
}

void Document::EndRead()
{
    const std::uint32_t self = CurrentThreadId();
    std::lock_guard<std::mutex> lock(mutex);
    Slot* slot = FindSlot(self);
    if (!slot || slot->readCount == 0)
        return;
    --slot->readCount;
    if (slot->readCount == 0 && slot->writeCount == 0)
        FreeSlot(*slot);
    // Nobody can go ahead while this thread still reads inside its own change.
    if (!(slot->readCount > 0 && slot->writeCount > 0))
        WakeAll();
}

bool Document::IsReading() const
{
    const std::uint32_t self = CurrentThreadId();
    std::lock_guard<std::mutex> lock(mutex);
    const Slot* slot = FindSlot(self);
    return slot && slot->readCount > 0;
}

void Document::BeginChange(std::uint8_t kind, bool undoRedoFlag)
{
    const std::uint32_t self = CurrentThreadId();
    std::unique_lock<std::mutex> lock(mutex);
    ++pendingWriters;
    if (Slot* slot = FindSlot(self); slot && slot->writeCount > 0)
    {
        // A nested change: the kind and the flag belong to the outermost one.
        ++slot->writeCount;
        --pendingWriters;
        return;
    }
    for (;;)
    {
        const std::uint32_t firing = firingThread.load(std::memory_order_relaxed);
        if (firing != 0 && firing != self)
        {
            Wait(lock);
            continue;
        }
        if (firing == 0)
        {
            const Slot* own = FindSlot(self);
            // A thread that only reads cannot begin a change: it would wait for its own slot forever.
            assert(!(own && own->readCount > 0) && "the document lock does not upgrade from read to change");
            (void)own;
            // An occupied slot always holds a read or a change.
            if (heldSlots != 0)
            {
                Wait(lock);
                continue;
            }
        }
        else if (heldSlots > (FindSlot(self) ? 1u : 0u))
        {
            // The firing thread's own reads do not hold it back; nobody else can hold a slot in its end phase.
            Wait(lock);
            continue;
        }
        // A firing thread that still reads changes in the slot it already has.
        Slot* slot = FindSlot(self);
        if (!slot)
        {
            slot = FindFreeSlot();
            if (!slot)
            {
                Wait(lock);
                continue;
            }
            TakeSlot(*slot, self);
        }
        slot->writeCount = 1;
        writing = true;
        break;
    }
    undo.BeginGroup(kind);
    ownerThread.store(self, std::memory_order_release);
    undoRedo = undoRedoFlag;
    --pendingWriters;
    lock.unlock();
    OnChangeBegin();
}

void Document::EndChange(std::int32_t kind)
{
    const std::uint32_t self = CurrentThreadId();
    bool flag = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Slot* slot = FindSlot(self);
        // A thread without a change has nothing to end.
        if (!slot || slot->writeCount == 0)
            return;
        if (slot->writeCount > 1)
        {
            --slot->writeCount;
            return;
        }
        flag = undoRedo;
    }
    // The outermost end: the slot still excludes every other thread while the group is finished.
    if (kind == EndCommit)
    {
        if (undo.CommitGroup())
            Notify(NotifyCode::DocumentModified, false, false, true);
    }
    else if (kind == EndRollBack)
    {
        undo.RollBackGroup();
    }
    OnChangeEnd(kind == EndCommit, flag);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++firingDepth;
        firingThread.store(self, std::memory_order_release);
        ownerThread.store(0, std::memory_order_release);
        Slot* slot = FindSlot(self);
        slot->writeCount = 0;
        writing = false;
        if (slot->readCount == 0)
            FreeSlot(*slot);
    }
    // A released group keeps its triggers for the end that finally closes it.
    if (kind != EndRelease)
        FireQueuedTriggers(flag);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (--firingDepth == 0)
        {
            firingThread.store(0, std::memory_order_release);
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
    if (document->IsChanging())
    {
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
    if (document)
        document->EndChange(opened ? EndCommit : EndRelease);
}

} // namespace Model::Base
