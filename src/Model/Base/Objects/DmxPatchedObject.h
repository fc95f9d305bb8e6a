#pragma once

#include "Model/Base/Document/DeferralQueue.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Settings/UniversePatchProperty.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace Model::Base
{

// A placed object that is a DMX device of its own (a camera, a haze volume): while attached it announces its
// patch to the universe, and it takes a run of the universe's levels from its start channel into its properties.
//
// The patched universe announces every new output frame under a read lock of the document, on the thread that
// computed it (a provider thread for frames from outside). The object compares the run it reads with the run it
// saw last, under a small lock of its own and without touching the document; only when they differ does it queue
// itself once on the project's deferral queue, and the document thread then applies the universe's newest levels
// in a change of its own (ApplyDmx). An attach or a patch change on the document thread applies at once.
//
// A class derives from this, keeps its patch in a UniversePatchProperty that GetPatch returns, says how many
// levels it reads (GetDmxLevelCount) and starts its ApplyDmx with TakeDmxLevels, which queues the application
// instead when the calling thread holds a read lock.
class DmxPatchedObject : public Object, public UniversePatchable, private DeferredChange
{
public:
    // The longest run of levels a device reads.
    static constexpr std::uint32_t MaxDmxLevelCount = 32;
    using DmxLevels = std::array<std::uint8_t, MaxDmxLevelCount>;

    ~DmxPatchedObject() override;

    // Takes the patched universe's levels now: on the document thread outside a read lock they are applied at
    // once; under a read lock (which cannot become a change) the application is queued instead. Nothing when the
    // object is not patched or reads no levels.
    virtual void ApplyDmx() = 0;
    // Whether an application is queued and not yet run.
    bool IsDmxPending() const { return IsDeferred(); }

    // Announces the patch to its universe and applies its levels.
    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override;
    // Withdraws the announcement and any queued application, then the object's detach.
    void Detach(bool undoRedo) override;
    // An output frame of the patched universe: compared with the last run seen and, when it differs, the
    // application is queued; then the object's own handling.
    void OnNodeNotification(DocumentNode* source, const Change& change) override;

    // The patchable device's identifier: the project item's.
    const Core::Types::Uuid& GetIdentifier() const override { return DocumentNode::GetIdentifier(); }

protected:
    DmxPatchedObject(Kind kind, bool plotEditable, Document* document, std::int32_t typeId);

    // For the class's Notify of its patch code while attached: the patch is announced to the universe now
    // referenced and its levels are applied.
    void OnPatchChanged(Change::Origin origin);
    // How many levels from the start channel the device reads now (at most MaxDmxLevelCount); 0 reads none.
    virtual std::uint32_t GetDmxLevelCount() const = 0;
    // The start of an ApplyDmx: the run of levels (past channel 512 as 0, the rest of the array 0), remembered as
    // the run last seen, when they may be applied now. False, with nothing read, when the object is not patched
    // or reads no levels, and when the calling thread holds a read lock (the application is queued then).
    bool TakeDmxLevels(DmxLevels& levels);

private:
    // The application queued from a universe's announcement.
    void ApplyDeferred() override;
    // Reads the run of levels from the start channel into levels; the count read.
    std::uint32_t ReadDmxLevels(const Universe& universe, DmxLevels& levels);

    // The run of levels last seen (under seenLock; written by whichever thread announces a frame).
    std::mutex seenLock;
    DmxLevels seenLevels{};
    std::uint32_t seenCount = 0;
};

} // namespace Model::Base
