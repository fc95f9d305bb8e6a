/*
 * Applies events and parameter changes to one fixture's components and tells the manager when a
 * pass has something to do. Two signals work together: a flag on the Mechanical says which one has
 * news, and the manager's work flag makes the next tick look, so the first is set before the
 * second is raised. A single event does both at once, while a batch postpones the raise until its
 * holder leaves the lock. Without a manager the raise does nothing and time comes from the system
 * clock.
 */
#include "Model/RealTime/Mechanical.h"

#include "Model/RealTime/Manager.h"
#include "Platform/System/Time.h"

#include <algorithm>
#include <new>
#include <utility>

namespace Model::RealTime
{

void MechanicalLockHolder::TakeOther(Mechanical& mechanical)
{
    // Leaving first means the holder owns at most one Mechanical's lock, and the one left gets its
    // work flag raised if it changed.
    Leave();
    mechanical.GetLock().Enter();
    held = &mechanical;
    timed = false;
}

std::uint32_t MechanicalLockHolder::ReadTime()
{
    if (!held)
        return 0;
    time = held->GetTime();
    timed = true;
    return time;
}

void MechanicalLockHolder::Leave()
{
    // The holder is emptied before the lock is left, so a second call, such as the destructor's
    // after an explicit Leave, finds nothing to do.
    Mechanical* mechanical = std::exchange(held, nullptr);
    timed = false;
    if (!mechanical)
        return;
    mechanical->GetLock().Leave();
    if (mechanical->IsChanged())
        mechanical->RaiseWorkFlag();
}

Mechanical::Mechanical(MechanicalHandler* handler, bool first, Model::Base::Document* document)
    : handler(handler), first(first), document(document)
{
    if (handler)
        handler->mechanical = this;
}

Mechanical::~Mechanical()
{
    // This comes before any member is destroyed, because a pass may still be using the components
    // until the removal returns.
    Unregister();
    // A later Mechanical made with the same handler has overwritten this pointer, and its entry
    // must not be cleared.
    if (handler && handler->mechanical == this)
        handler->mechanical = nullptr;
}

bool Mechanical::SetParameters(const MechanicalParameters& source)
{
    // Everything that allocates here is built in locals before the lock is taken, so running out
    // of memory leaves the members as they were.
    MechanicalParameters copy;
    std::vector<Core::Types::Ref<MechanicalColorimetry>> models;
    try
    {
        copy = source;
        if (copy.Cells.size() > MechanicalParameters::MaximumCount)
            copy.Cells.resize(MechanicalParameters::MaximumCount);
        if (copy.Emitters.size() > MechanicalParameters::MaximumCount)
            copy.Emitters.resize(MechanicalParameters::MaximumCount);
        if (copy.Wheels.size() > MechanicalParameters::MaximumCount)
            copy.Wheels.resize(MechanicalParameters::MaximumCount);
        if (copy.Axes.size() > MechanicalParameters::MaximumCount)
            copy.Axes.resize(MechanicalParameters::MaximumCount);
        copy.ChannelCount = std::min(copy.ChannelCount, MechanicalParameters::MaximumCount);
        models.reserve(copy.Emitters.size());
        for (const MechanicalParameters::EmitterParameters& emitter : copy.Emitters)
            models.emplace_back(new MechanicalColorimetry(emitter));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    Core::Concurrency::ScopedCriticalSection guard(lock);
    // Resized from the new copy before the members are replaced: on failure the old parameters and
    // colour models still match the components.
    if (!components.Resize(copy, models))
        return false;
    parameters = std::move(copy);
    colorimetries = std::move(models);
    return true;
}

void Mechanical::Reset()
{
    Core::Concurrency::ScopedCriticalSection guard(lock);
    components.Reset(parameters, colorimetries);
}

Core::Types::Ref<MechanicalColorimetry> Mechanical::GetColorimetry(std::uint32_t emitter)
{
    Core::Concurrency::ScopedCriticalSection guard(lock);
    return emitter < colorimetries.size() ? colorimetries[emitter] : Core::Types::Ref<MechanicalColorimetry>();
}

void Mechanical::Update(bool invertColorMix, MechanicalState& state)
{
    Core::Concurrency::ScopedCriticalSection guard(lock);
    UpdateHeld(invertColorMix, state);
}

bool Mechanical::ApplyEvent(const Model::Base::FixtureControllerCommand& command, float value, std::uint32_t time)
{
    Core::Concurrency::ScopedCriticalSection guard(lock);
    // Zero stands for "now", so an event cannot be given millisecond 0 as its own time.
    const std::uint32_t at = time != 0 ? time : GetTime();
    if (!IsRegistered())
        components.SetTimed(false);
    // A command that matched nothing and one that changed nothing both end here, without waking
    // the pass.
    if (components.Apply(command, value, at, parameters) != Components::Changed)
        return false;
    changed.store(1, std::memory_order_release);
    RaiseWorkFlag();
    return true;
}

std::uint32_t Mechanical::GetTime() const
{
    // The pointer is loaded once, so the test and the call use the same value even if another
    // thread changes it in between.
    const Manager* owner = manager.load(std::memory_order_acquire);
    return owner ? owner->GetTime() : Platform::System::GetMilliseconds();
}

void Mechanical::Unregister()
{
    if (!document)
        return;
    if (Manager* owner = manager.load(std::memory_order_acquire))
        owner->RemoveMechanical(this);
}

void Mechanical::MarkChanged()
{
    {
        Core::Concurrency::ScopedCriticalSection guard(lock);
        changed.store(1, std::memory_order_release);
    }
    RaiseWorkFlag();
}

void Mechanical::MarkForUpdate()
{
    // The mark goes first: were the work flag raised before it, a pass could lower that flag, miss
    // the mark and leave it waiting for some later work.
    forcedUpdate.store(1, std::memory_order_release);
    RaiseWorkFlag();
}

void Mechanical::RaiseWorkFlag() const
{
    if (Manager* owner = manager.load(std::memory_order_acquire))
        owner->RaiseMechanicalWork();
}

} // namespace Model::RealTime
