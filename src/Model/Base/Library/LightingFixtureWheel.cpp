/*
 * Stores a fixture wheel's type, four times and frame list, and reads, writes, clones and walks
 * them. The times go through one table of keys and member pointers, so the tree, the stream and
 * the clone handle them alike. The readers and the clone fill a wheel held by a unique_ptr and
 * give it up only at the end. Construction, destruction and notifications each advance the beam
 * content revision.
 */
#include "Model/Base/Library/LightingFixtureWheel.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Library/BeamContentRevision.h"

#include <memory>
#include <utility>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;

namespace
{

// Ties a tree key to the property that holds its value. The member pointer is applied to whichever
// wheel is at hand, so one table serves all methods.
struct TimeKey
{
    const char16_t* key;
    DocumentProperty<float> LightingFixtureWheel::*value;
};

// The four times in their stored order.
constexpr TimeKey Times[] = {
    {u"MinTime", &LightingFixtureWheel::MinTime},
    {u"MaxTime", &LightingFixtureWheel::MaxTime},
    {u"MinFrameTime", &LightingFixtureWheel::MinFrameTime},
    {u"MaxFrameTime", &LightingFixtureWheel::MaxFrameTime},
};

} // namespace

LightingFixtureWheel::LightingFixtureWheel(Document* document) : ProjectItem(document, TypeId)
{
    BeamContentRevision::Advance();
}

LightingFixtureWheel::~LightingFixtureWheel()
{
    // Runs before the frame list goes, since members are destroyed after the destructor body.
    BeamContentRevision::Advance();
}

void LightingFixtureWheel::Notify(const Change& change)
{
    // Moved first, so code reached through the base notification already sees the new revision.
    BeamContentRevision::Advance();
    ProjectItem::Notify(change);
}

LightingFixtureWheel* LightingFixtureWheel::Clone(Document* target) const
{
    auto copy = std::make_unique<LightingFixtureWheel>(target);
    copy->Type.Set(Type.Get(), false);
    for (const TimeKey& time : Times)
        (copy.get()->*time.value).Set((this->*time.value).Get(), false);
    // The frames are cloned, not shared; a wheel without a list gives a copy without one.
    if (const FrameList* list = WheelFrameList.Get())
        copy->WheelFrameList.Set(list->Clone(target, true, true), false);
    return copy.release();
}

bool LightingFixtureWheel::HasOnlyType1Gobos() const
{
    const FrameList* list = WheelFrameList.Get();
    // An empty list must be turned away here: Any finds nothing in it, and the negation below
    // would answer true.
    if (!list || list->Frames.GetCount() == 0)
        return false;
    // Searches for a counterexample, so a single frame without a gobo among ten animation wheels
    // is enough for false.
    return !list->Frames.Any([](const FrameList::Frame* frame) {
        const Gobo* gobo = frame->FrameGobo.Get();
        return !gobo || gobo->Type.Get() != Gobo::AnimationWheel;
    });
}

void LightingFixtureWheel::Accept(ProjectVisitor& visitor)
{
    visitor.VisitLightingFixtureWheel(this);
    if (FrameList* list = WheelFrameList.Get())
        list->Accept(visitor);
}

LightingFixtureWheel* LightingFixtureWheel::ReadTree(StreamingContext& context, const BlockTree* element,
                                                     Document* document)
{
    if (!element || !(element->GetName() == u"FixtureWheel"))
        return nullptr;
    auto wheel = std::make_unique<LightingFixtureWheel>(document);
    element->GetDword(context, u"Type", *wheel->Type.GetValuePointer());
    for (const TimeKey& time : Times)
        element->GetDword(context, time.key, *(wheel.get()->*time.value).GetValuePointer());
    // Each child is offered to the frame-list reader in turn; null with the context intact means
    // the child is something else. The check at the top of the loop ends the search after a bad
    // value or a damaged list.
    for (const BlockTree* child : element->GetChildren())
    {
        if (context.HasFailed())
            break;
        if (FrameList* list = FrameList::ReadTree(context, child, document, false))
        {
            wheel->WheelFrameList.Set(list, false);
            break;
        }
    }
    if (context.HasFailed())
        return nullptr;
    return wheel.release();
}

BlockTree* LightingFixtureWheel::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    return WriteNewElement(context, parent, u"FixtureWheel", [&](BlockTree* element) {
        bool written = element->AddInt(context, u"Type", Type.Get());
        // After the first failure the short circuit adds nothing more, and the false result
        // reaches WriteNewElement.
        for (const TimeKey& time : Times)
            written = written && element->AddFloat(context, time.key, (this->*time.value).Get());
        // A frame list that cannot be written fails the wheel.
        if (written && WheelFrameList.Get())
            written = WheelFrameList.Get()->WriteTree(context, element) != nullptr;
        return written;
    });
}

LightingFixtureWheel* LightingFixtureWheel::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader,
                                                       Document* document)
{
    auto wheel = std::make_unique<LightingFixtureWheel>(document);
    *wheel->Type.GetValuePointer() = reader.ReadInt32();
    // Without keys the position alone identifies a value, so reordering the Times table would
    // change the stream format, while the tree form would still read.
    for (const TimeKey& time : Times)
        *(wheel.get()->*time.value).GetValuePointer() = reader.ReadFloat();
    if (reader.ReadUInt8() != 0 && !reader.HasFailed() && !context.HasFailed())
    {
        if (FrameList* list = FrameList::ReadStream(context, reader, document, false))
            wheel->WheelFrameList.Set(list, false);
    }
    // Ownership moves into the call, which also receives the context and the reader to settle the
    // result.
    return FinishStreamRead(std::move(wheel), context, reader);
}

void LightingFixtureWheel::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    writer.WriteInt32(Type.Get());
    for (const TimeKey& time : Times)
        writer.WriteFloat((this->*time.value).Get());
    const FrameList* list = WheelFrameList.Get();
    // Written without a list too, because the reader always takes this byte.
    writer.WriteUInt8(list ? 1 : 0);
    if (list)
        list->WriteStream(context, writer);
    // With no return value, the context is the caller's only sign of a failed write.
    if (writer.HasFailed())
        context.SetFailed();
}

} // namespace Model::Base
