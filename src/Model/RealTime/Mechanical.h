#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Types/Ref.h"
#include "Model/RealTime/FixtureControllerCommand.h"
#include "Model/RealTime/MechanicalColorimetry.h"
#include "Model/RealTime/MechanicalComponents.h"
#include "Model/RealTime/MechanicalParameters.h"
#include "Model/RealTime/MechanicalState.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Model::Base
{
class Document;
}

namespace Model::RealTime
{

class Manager;
class Mechanical;

// What a pass of the "Mechanical processing" thread hands the handler it calls: the Mechanical whose state
// changed, the manager and the time the pass runs at (the frozen time while one is set).
struct MechanicalContext
{
    Mechanical& mechanical;
    Manager& manager;
    std::uint32_t time;
};

// The owner of a Mechanical (a fixture). The manager's pass calls UpdateMechanics when the Mechanical's state
// changed or it was marked for an update, on the "Mechanical processing" thread, holding the owning document's
// read lock, the manager's mechanical lock and the Mechanical's lock, in that order. The handler may take further
// Mechanical locks (its accessories') and locks of its own inside, and may register and unregister Mechanicals;
// it must not begin a document change, run a pass itself, or destroy its own Mechanical. It may evaluate its own
// Mechanical with UpdateHeld (the pass holds that lock already), or with Update.
class MechanicalHandler
{
public:
    virtual void UpdateMechanics(const MechanicalContext& context) = 0;
    // Asks the processor to fetch into its cache the handler's own members that UpdateMechanics touches, so that
    // a pass over many Mechanicals does not wait for memory at each one; the pass calls it for the next Mechanical
    // while it works on one. A hint: it reads nothing but the addresses of its members.
    virtual void PrefetchMechanics() const {}

    // The Mechanical made with this handler; null before one is.
    Mechanical* GetMechanical() const { return mechanical; }

protected:
    MechanicalHandler() = default;
    MechanicalHandler(const MechanicalHandler&) = delete;
    MechanicalHandler& operator=(const MechanicalHandler&) = delete;
    ~MechanicalHandler() = default;

private:
    friend class Mechanical;
    Mechanical* mechanical = nullptr;
};

// A batch's hold on one Mechanical's lock. A DMX frame hands one empty holder down its commands: the first command
// that reaches the mechanics enters the Mechanical's lock and records it here, later ones reuse it. Leave (or the
// end of the holder) leaves the lock and then, when the Mechanical changed, raises the manager's work flag. The
// commands of a batch all happen at one time, read once from the held Mechanical.
class MechanicalLockHolder
{
public:
    MechanicalLockHolder() = default;
    MechanicalLockHolder(const MechanicalLockHolder&) = delete;
    MechanicalLockHolder& operator=(const MechanicalLockHolder&) = delete;
    ~MechanicalLockHolder() { Leave(); }

    Mechanical* Get() const { return held; }
    bool IsEmpty() const { return held == nullptr; }
    // Enters the Mechanical's lock unless this holder holds it already; a holder that holds another one leaves
    // that first.
    void Take(Mechanical& mechanical)
    {
        if (held != &mechanical)
            TakeOther(mechanical);
    }
    void Leave();
    // The batch's millisecond time: the held Mechanical's time (Mechanical::GetTime), read on the first call
    // after the lock was taken. 0 while nothing is held.
    std::uint32_t GetTime() { return timed ? time : ReadTime(); }

private:
    // Every command of a batch takes the holder and asks its time: only the first of each goes out of line.
    void TakeOther(Mechanical& mechanical);
    std::uint32_t ReadTime();

    Mechanical* held = nullptr;
    std::uint32_t time = 0;
    bool timed = false;
};

// The mechanical simulation embedded in every fixture: it turns attribute events (DMX commands and control values)
// into the live state of the fixture's cells, emitters, wheels, axes and blades, and evaluates that state for the
// fixture to publish. The manager's pass steps the components in time (MechanicalComponents::Advance: axis and
// wheel travel, strobe flashes, lamps that heat up and cool down); a Mechanical that no manager steps (not
// registered) applies its commands at once.
//
// Locks and threads: the Mechanical's lock is recursive (Core::Concurrency::CriticalSection) and guards the
// parameters, the colour models and the components. ApplyEvent, SetParameters, Update and Reset take it
// themselves; the batched entry leaves it to the caller's holder; whoever reads GetParameters or GetComponents
// holds it. The registered, changed and forced-update flags are atomics, read from any thread. The changed flag
// is written only under the lock (or before the Mechanical registers), so the pass clears it with a plain store;
// the forced-update mark and the registered flag are set from any thread without it. Reading the time
// takes no lock, so the DMX thread may read it inside the Mechanical's lock while the mechanical thread holds the
// manager's lock and waits for this one.
//
// A Mechanical made inside a document registers with the manager that serves that document (Manager::AddMechanical)
// and is then stepped by its "Mechanical processing" thread; one made outside a document never registers, but its
// events still apply (timed by the system clock).
class Mechanical
{
public:
    using Components = MechanicalComponents;

    // The handler is told about changes; a first Mechanical (ordering flag) goes ahead of all others in the
    // manager's list; the document is the one the owner belongs to (null: outside a document).
    Mechanical(MechanicalHandler* handler, bool first, Model::Base::Document* document);
    Mechanical(const Mechanical&) = delete;
    Mechanical& operator=(const Mechanical&) = delete;
    // Unregisters.
    ~Mechanical();

    Core::Concurrency::CriticalSection& GetLock() { return lock; }
    MechanicalHandler* GetHandler() const { return handler; }
    bool IsFirst() const { return first; }
    bool IsOutsideDocument() const { return document == nullptr; }
    Model::Base::Document* GetDocument() const { return document; }

    // Under the lock: copies the parameters (every count held to MechanicalParameters::MaximumCount), makes one
    // colour model per emitter and resizes the components to the counts (new elements neutral), each cell lit by
    // the colour model its emitter index names. False, with
    // nothing changed, when memory runs out.
    bool SetParameters(const MechanicalParameters& parameters);
    // Under the lock: every component back to its neutral value for the current parameters.
    void Reset();

    // Holder of the lock only: the parameters, the colour models (one per emitter) and the components.
    const MechanicalParameters& GetParameters() const { return parameters; }
    const std::vector<Core::Types::Ref<MechanicalColorimetry>>& GetColorimetries() const { return colorimetries; }
    Components& GetComponents() { return components; }
    const Components& GetComponents() const { return components; }
    // The colour model of one emitter, taken under the lock; null past the emitters.
    Core::Types::Ref<MechanicalColorimetry> GetColorimetry(std::uint32_t emitter);

    // Under the lock: the components as the mechanical thread last advanced them, evaluated into the state (see
    // MechanicalComponents::Evaluate). The colour-mix inversion flag is the fixture's; it acts on the flag
    // filters, through MechanicalState::GetCellColor, and the cells' mixing does not read it.
    void Update(bool invertColorMix, MechanicalState& state);
    // Holder of the lock only: the same without entering the lock again. A handler that the pass calls holds it
    // already, and entering a recursive lock again costs about as much as taking it.
    void UpdateHeld(bool, MechanicalState& state) const { components.Evaluate(state); }

    // Under the lock: applies one event at a millisecond time (0: the manager's time now). When the state changed
    // it sets the changed flag and raises the manager's work flag. True when the state changed.
    bool ApplyEvent(const Model::Base::FixtureControllerCommand& command, float value, std::uint32_t time = 0);
    // One event of a batch: takes the lock into the holder when it does not hold it yet (the holder leaves it),
    // applies the command at the batch's time, setting the changed flag when the state changed. Returns
    // 0 when nothing matched, 1 when applied without change, 2 when the state changed.
    int ApplyEventBatched(MechanicalLockHolder& holder, const Model::Base::FixtureControllerCommand& command,
                          float value)
    {
        holder.Take(*this);
        // Nothing steps a Mechanical that is not registered: its commands apply at once.
        if (!IsRegistered()) [[unlikely]]
            components.SetTimed(false);
        const int result = components.Apply(command, value, holder.GetTime(), parameters);
        if (result == Components::Changed)
            changed.store(1, std::memory_order_release);
        return result;
    }

    // The manager's time (its frozen time while one is set), or the system's millisecond clock while not
    // registered. Takes no lock.
    std::uint32_t GetTime() const;

    bool IsRegistered() const { return registered.load(std::memory_order_acquire); }
    // The manager this Mechanical is registered with; null while it is not.
    Manager* GetManager() const { return manager.load(std::memory_order_acquire); }
    // Leaves the manager's list (under the manager's lock, so after it returns no pass touches this Mechanical or
    // calls its handler); nothing when outside a document or not registered.
    void Unregister();

    // Whether the state changed since the last pass called the handler, and the mark that makes the next pass
    // call it even when nothing changed.
    bool IsChanged() const { return changed.load(std::memory_order_acquire) != 0; }
    bool IsMarkedForUpdate() const { return forcedUpdate.load(std::memory_order_acquire) != 0; }
    // The changed flag, for a holder of the lock (or an owner before it registers) to set.
    std::atomic<std::uint8_t>& GetChangedFlag() { return changed; }
    // Set the changed flag (under the lock, which MarkChanged takes: its caller may hold a document's lock and the
    // manager's mechanical lock, not another Mechanical's) or the forced-update mark (no lock), and raise the
    // manager's work flag.
    void MarkChanged();
    void MarkForUpdate();
    // Raises the registered manager's work flag from 0 to 1; nothing while not registered.
    void RaiseWorkFlag() const;

private:
    friend class Manager;

    // What the pass reads of every Mechanical comes first, together: the lock, the owner, the flags and the
    // components, whose evaluation reads their own first bytes (see MechanicalComponents).
    Core::Concurrency::CriticalSection lock;
    MechanicalHandler* const handler;
    const bool first;
    std::atomic<std::uint8_t> changed{0};
    std::atomic<std::uint8_t> forcedUpdate{0};
    std::atomic<bool> registered{false};
    Model::Base::Document* const document;
    std::atomic<Manager*> manager{nullptr};
    Components components;

    MechanicalParameters parameters;
    std::vector<Core::Types::Ref<MechanicalColorimetry>> colorimetries;
};

} // namespace Model::RealTime
