/*
 * Connects a placed object to the DMX universe it is patched to and decides when its levels are
 * applied. Attaching and patch changes announce the object and call the derived ApplyDmx, which
 * begins with TakeDmxLevels. A universe's frame arrives in OnNodeNotification, which only compares
 * and queues; ApplyDeferred later leads back into ApplyDmx. Both paths record the run in
 * seenLevels and seenCount under seenLock, so an identical frame does not queue the object again.
 */
#include "Model/Base/Objects/DmxPatchedObject.h"

#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Settings/Universe.h"

#include <algorithm>
#include <cstring>

namespace Model::Base
{

DmxPatchedObject::DmxPatchedObject(Kind kind, bool plotEditable, Document* document, std::int32_t typeId)
    : Object(kind, plotEditable, document, typeId)
{
}

DmxPatchedObject::~DmxPatchedObject()
{
    UnbindDeferralQueue();
}


void DmxPatchedObject::Attach(DocumentNode* parent, bool undoRedo, bool silent)
{
    Object::Attach(parent, undoRedo, silent);
    if (silent || !IsAttached())
        return;
    ProjectServices* project = ProjectServices::Of(this);
    // The queue is bound before ApplyDmx runs, because under a read lock ApplyDmx has to defer
    // instead of applying.
    BindDeferralQueue(project ? project->GetDeferralQueue() : nullptr);
    SetUniverse(GetPatch().universe.Get(), Change::OriginOf(false, undoRedo));
    ApplyDmx();
}

void DmxPatchedObject::Detach(bool undoRedo)
{
    SetUniverse(nullptr, Change::OriginOf(false, undoRedo));
    UnbindDeferralQueue();
    Object::Detach(undoRedo);
}

void DmxPatchedObject::OnPatchChanged(Change::Origin origin)
{
    SetUniverse(GetPatch().universe.Get(), origin);
    ApplyDmx();
}

void DmxPatchedObject::OnNodeNotification(DocumentNode* source, const Change& change)
{
    const Universe* universe = GetPatch().universe.Get();
    if (IsAttached() && universe && source == universe &&
        (change.code == Universe::OutputUpdatedLocallyCode || change.code == Universe::OutputUpdatedExternallyCode))
    {
        DmxLevels levels;
        const std::uint32_t count = ReadDmxLevels(*universe, levels);
        bool changed = false;
        if (count != 0)
        {
            std::lock_guard<std::mutex> guard(seenLock);
            // The count takes part in the comparison, so a switch from 16 to 18 levels is a
            // difference even when the first 16 bytes agree. The initial count of 0 makes the
            // first non-empty run differ, even one of zeros.
            changed = count != seenCount || std::memcmp(levels.data(), seenLevels.data(), count) != 0;
            if (changed)
            {
                seenLevels = levels;
                seenCount = count;
            }
        }
        if (changed)
            Defer();
    }
    Object::OnNodeNotification(source, change);
}

std::uint32_t DmxPatchedObject::ReadDmxLevels(const Universe& universe, DmxLevels& levels)
{
    levels.fill(0);
    // The cap keeps the read inside the 32-byte array: a device asking for 40 levels would get 32.
    const std::uint32_t count = std::min(GetDmxLevelCount(), MaxDmxLevelCount);
    if (count != 0)
        universe.GetOutputLevels(GetPatch().channel.Get(), count, levels.data()); // levels past channel 512 stay 0
    return count;
}

bool DmxPatchedObject::TakeDmxLevels(DmxLevels& levels)
{
    const Universe* universe = GetPatch().universe.Get();
    if (!universe || GetDmxLevelCount() == 0)
        return false;
    // A read lock does not become a change: the document thread applies the levels later.
    if (const Document* document = GetDocument(); document && document->IsReading())
    {
        Defer();
        return false;
    }
    const std::uint32_t count = ReadDmxLevels(*universe, levels);
    std::lock_guard<std::mutex> guard(seenLock);
    seenLevels = levels;
    seenCount = count;
    return true;
}

void DmxPatchedObject::ApplyDeferred()
{
    // The pending flag is cleared before the levels are read: a frame announced from here on queues the object
    // again.
    if (IsAttached())
        ApplyDmx();
}

} // namespace Model::Base
