/*
 * Carries an edit of one frame list to its copies in the project, and clones, walks, stores and
 * reads the lists. An edit arrives through Notify or NotifyParent; if StartsSynchronization allows
 * it, Synchronize renews the identifier and sends a visitor over the project, which picks the
 * copies by the old identifier. While a visitor edits a copy, the copy's synchronizing flag keeps
 * that edit from starting another round. Tree and stream readers mirror their writers, so both
 * sides must change together. Construction, destruction and notifications of lists and frames
 * advance the shared beam content revision.
 */
#include "Model/Base/Library/FrameList.h"

#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Library/BeamContentRevision.h"
#include "Model/Base/Document/NodeListWalk.h"
#include "Model/Base/Document/ProjectServices.h"

#include <memory>
#include <utility>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::NonNull;
using Core::IO::StreamingContext;
using Core::Types::String;
using Core::Types::Uuid;

namespace
{

// Kinds of frame in the stream.
enum FrameKind : std::uint8_t
{
    // These numbers are written to the stream as the kind byte of a frame, so changing one would
    // make existing records read as other frames.
    FilterFrame = 0,
    GoboFrame = 1,
    OpenFrame = 2,
};

// The first index below limit at which the frames of the two lists differ, or limit.
std::size_t FirstDifference(const FrameList& a, const FrameList& b, std::size_t limit)
{
    // Both lists are indexed up to limit, so the caller passes the count of the shorter one.
    for (std::size_t i = 0; i < limit; ++i)
    {
        if (!a.Frames[i]->Equals(*b.Frames[i]))
            return i;
    }
    // No difference below limit means that the extra frame of the longer list is its last one, or
    // equals its neighbours so that taking the last gives the same result.
    return limit;
}

// A copy being changed by a synchronisation: it takes the source's new identifier and starts nothing itself.
class SynchronizedCopy
{
public:
    // The guard is the copy's own synchronizing flag. It goes up before anything on the copy is
    // touched, because a Set on the copy ends in its Notify or NotifyParent.
    SynchronizedCopy(FrameList& copy, bool& guard, const Uuid& identifier) : guard(guard)
    {
        guard = true;
        copy.SetIdentifier(identifier);
    }
    // Lowering the flag here covers the early returns of the visitors, so a copy cannot stay
    // locked out of later synchronisations.
    ~SynchronizedCopy() { guard = false; }
    SynchronizedCopy(const SynchronizedCopy&) = delete;
    SynchronizedCopy& operator=(const SynchronizedCopy&) = delete;

private:
    bool& guard;
};

} // namespace

FrameList::Frame::Frame(Document* document) : ProjectItem(document, TypeId)
{
    BeamContentRevision::Advance();
}

FrameList::Frame::~Frame()
{
    BeamContentRevision::Advance();
}

void FrameList::Frame::Notify(const Change& change)
{
    BeamContentRevision::Advance();
    ProjectItem::Notify(change);
}

FrameList::Frame* FrameList::Frame::Clone(Document* target) const
{
    auto copy = std::make_unique<Frame>(target);
    // The filter is tested first, so a frame holding both a filter and a gobo gives a copy with
    // the filter alone. The clones belong to the target document, not to the document of this
    // frame.
    if (const Filter* filter = FrameFilter.Get())
        copy->FrameFilter.Set(filter->Clone(target), false);
    else if (const Gobo* gobo = FrameGobo.Get())
        copy->FrameGobo.Set(gobo->Clone(target), false);
    return copy.release();
}

bool FrameList::Frame::Equals(const Frame& other) const
{
    const Filter* a = FrameFilter.Get();
    const Filter* b = other.FrameFilter.Get();
    // The presence test comes first: once it has passed, a non-null a guarantees a non-null b,
    // which makes the dereference valid.
    if ((a == nullptr) != (b == nullptr) || (a && !a->Equals(*b)))
        return false;
    const Gobo* c = FrameGobo.Get();
    const Gobo* d = other.FrameGobo.Get();
    // Gobos are compared by identifier, not by content. Gobo::Clone keeps the identifier, so a
    // cloned frame still equals its source.
    return (c == nullptr) == (d == nullptr) && (!c || c->GetIdentifier() == d->GetIdentifier());
}

// The base is constructed before the members, so GetIdentifier already returns the new identifier
// when OriginalIdentifier is initialised from it.
FrameList::FrameList(Document* document, bool isSlotFrames)
    : ProjectItem(document, TypeId), OriginalIdentifier(GetIdentifier()), slotFrames(isSlotFrames)
{
    BeamContentRevision::Advance();
}

FrameList::~FrameList()
{
    BeamContentRevision::Advance();
}

bool FrameList::StartsSynchronization(bool undoRedo) const
{
    // Being attached is required so that Clone and the readers can fill a detached list without
    // touching the project. The project test must stay, because Synchronize dereferences
    // ProjectServices::Of without checking it again.
    return IsAttached() && !slotFrames && !synchronizing && !undoRedo &&
           ProjectServices::Of(this) != nullptr;
}

// Call only after StartsSynchronization has returned true. The extra arguments go to the visitor's
// constructor behind the source and the old identifier.
template <typename Visitor, typename... Arguments> void FrameList::Synchronize(Arguments&&... arguments)
{
    // The old identifier has to be taken before the new one is set, since it is the only key by
    // which the copies are found. The visitor reads the new one from the source.
    const Uuid oldIdentifier = GetIdentifier();
    SetIdentifier(Uuid::Create());
    // Every copy's edit would move the beam content revision a few times; the walk moves it once at its end.
    const BeamContentRevision::HoldScope oneMove;
    Visitor visitor(*this, oldIdentifier, std::forward<Arguments>(arguments)...);
    ProjectServices::Of(this)->Accept(visitor, false);
}

void FrameList::Notify(const Change& change)
{
    BeamContentRevision::Advance();
    // A change of Make advances the revision but is not carried to the copies. The copies are
    // changed before the base class passes the notification on.
    if ((change.code == NameId || change.code == FramesId) && StartsSynchronization(change.IsUndoRedo()))
        Synchronize<FrameListSynchronizationVisitor>(change.code, change.IsRecorded());
    ProjectItem::Notify(change);
}

void FrameList::NotifyParent(DocumentNode* child, const Change& change)
{
    // A replaced filter or gobo is reported by the frame, so the list learns of it as the parent
    // and not in its own Notify.
    if ((change.code == Frame::FilterId || change.code == Frame::GoboId) && StartsSynchronization(change.IsUndoRedo()))
    {
        // A child that is not among the frames gives a negative position and starts nothing.
        const std::ptrdiff_t position = Frames.IndexOf(child);
        if (position >= 0)
        {
            const auto at = static_cast<std::size_t>(position);
            Synchronize<FrameSynchronizationVisitor>(at, *Frames[at], change.code, change.IsRecorded());
        }
    }
    ProjectItem::NotifyParent(child, change);
}

// The source is held by reference and must outlive the visitor, which Synchronize ensures by
// keeping the visitor local. The old identifier is held by value.
FrameList::FrameListSynchronizationVisitor::FrameListSynchronizationVisitor(const FrameList& source,
                                                                            const Uuid& oldIdentifier,
                                                                            std::uint32_t code, bool recorded)
    : ProjectVisitor(FilterAll, ScopeProject), source(source), oldIdentifier(oldIdentifier), code(code),
      recorded(recorded)
{
    // The copies are found and changed by their lists alone.
    frameContents = false;
}

void FrameList::FrameListSynchronizationVisitor::VisitFrameList(FrameList* list)
{
    if (list == &source || !(list->GetIdentifier() == oldIdentifier))
        return;
    // From here to the end of the call the copy has the new identifier and starts nothing itself,
    // even when neither count below matches and its frames stay as they are.
    SynchronizedCopy copy(*list, list->synchronizing, source.GetIdentifier());
    if (code == NameId)
    {
        list->Name.Set(source.Name.Get(), recorded);
        return;
    }
    // The source has already changed, so m is its count after the edit, while n is the copy's
    // count from before it.
    const std::size_t m = source.Frames.GetCount();
    const std::size_t n = list->Frames.GetCount();
    if (n == m + 1)
    {
        // With B removed from A, B, C the source holds A, C and the copy still three frames: m is
        // 2, index 0 is equal, index 1 compares B with C, and the copy loses its frame 1.
        const std::size_t at = FirstDifference(*list, source, m);
        if (recorded)
            list->Frames.RemoveAt(at);
        else
            list->Frames.DeleteAt(at);
    }
    else if (m == n + 1)
    {
        // With X inserted into A, B the source holds A, X, B and n is 2: index 1 compares B with
        // X, so a clone of X goes in at 1. A frame appended to the source gives n, the end of the
        // copy.
        const std::size_t at = FirstDifference(*list, source, n);
        Frame* frame = source.Frames[at]->Clone(list->GetDocument());
        if (recorded)
            list->Frames.InsertAt(frame, at);
        else
            list->Frames.InsertWithoutUndo(frame, at);
    }
}

// The frame is the source's own, held by reference, and the position is its index there; the
// copies are addressed by that index, not by comparing contents.
FrameList::FrameSynchronizationVisitor::FrameSynchronizationVisitor(const FrameList& source, const Uuid& oldIdentifier,
                                                                    std::size_t position, const Frame& frame,
                                                                    std::uint32_t code, bool recorded)
    : ProjectVisitor(FilterAll, ScopeProject), source(source), oldIdentifier(oldIdentifier), position(position),
      frame(frame), code(code), recorded(recorded)
{
    // The copies are found and changed by their lists alone.
    frameContents = false;
}

void FrameList::FrameSynchronizationVisitor::VisitFrameList(FrameList* list)
{
    if (list == &source || !(list->GetIdentifier() == oldIdentifier))
        return;
    SynchronizedCopy copy(*list, list->synchronizing, source.GetIdentifier());
    // A copy too short to have this position keeps its frames, yet has already taken the new
    // identifier through the guard object above.
    Frame* target = list->Frames.Get(position);
    if (!target)
        return;
    Document* document = list->GetDocument();
    if (code == Frame::FilterId)
    {
        const Filter* filter = frame.FrameFilter.Get();
        // Each copy gets its own clone, since a frame holds its filter as a node. A source frame
        // that lost its filter hands over null, which clears the copy's filter too.
        target->FrameFilter.Set(filter ? filter->Clone(document) : nullptr, recorded);
    }
    else
    {
        const Gobo* gobo = frame.FrameGobo.Get();
        target->FrameGobo.Set(gobo ? gobo->Clone(document) : nullptr, recorded);
    }
}

FrameList* FrameList::Clone(Document* target, bool withFilters, bool withGobos) const
{
    // The copy is detached while it is filled, so setting its Name and adding frames starts no
    // synchronisation and the identifier given next stays.
    auto copy = std::make_unique<FrameList>(target, slotFrames);
    copy->SetIdentifier(GetIdentifier());
    copy->OriginalIdentifier = OriginalIdentifier;
    // The original count is carried over unchanged even when frames are left out below, so it can
    // exceed the number of frames in the copy.
    copy->OriginalFrameCount = OriginalFrameCount;
    copy->Make.Set(Make.Get(), false);
    copy->Name.Set(Name.Get(), false);
    for (const Frame* frame : Frames)
    {
        // Each held item is checked on its own: a frame with both a filter and a gobo is dropped
        // as soon as one of the two is excluded. An open frame passes both tests.
        if ((frame->FrameFilter.Get() && !withFilters) || (frame->FrameGobo.Get() && !withGobos))
            continue;
        copy->Frames.AddWithoutUndo(frame->Clone(target));
    }
    return copy.release();
}

void FrameList::Accept(ProjectVisitor& visitor)
{
    visitor.VisitFrameList(this);
    // The flag is read after VisitFrameList, so a visitor may also clear it during that call to
    // skip the frames.
    if (!visitor.frameContents)
        return;
    WalkNodeList(Frames, [this, &visitor](Frame* frame, std::size_t index) {
        const auto at = static_cast<std::uint32_t>(index);
        if (Filter* filter = frame->FrameFilter.Get())
            visitor.VisitFilter(filter, at);
        // A frame that the filter's visit took out of the list is not visited further.
        if (Frames.Get(index) != frame)
            return;
        if (Gobo* gobo = frame->FrameGobo.Get())
            visitor.VisitGobo(gobo, at);
    });
}

bool FrameList::HasGobo() const
{
    return Frames.Any([](const Frame* frame) { return frame->FrameGobo.Get() != nullptr; });
}

Core::Types::AcesCgColor FrameList::GetFilterColor(float lampKelvin) const
{
    // White is the neutral start: an empty list, and frames without a filter, leave the colour as
    // it is. Two filters with red 0.5 and 0.8 give a red of 0.4.
    Core::Types::AcesCgColor colour{1.0f, 1.0f, 1.0f};
    for (const Frame* frame : Frames)
    {
        if (const Filter* filter = frame->FrameFilter.Get())
        {
            const Core::Types::AcesCgColor lamp = filter->GetAcesColor(lampKelvin);
            colour.red *= lamp.red;
            colour.green *= lamp.green;
            colour.blue *= lamp.blue;
        }
    }
    return colour;
}

String FrameList::GetDescription(bool withFilters, bool withGobos) const
{
    String text;
    const auto add = [&text](const CatalogueItem& item) {
        // The text starts null, so the separator is put in only once something has been added.
        if (text.IsNotNull())
            text += u", ";
        text += item.GetDisplayName();
    };
    for (const Frame* frame : Frames)
    {
        if (const Filter* filter = frame->FrameFilter.Get(); filter && withFilters)
            add(*filter);
        if (const Gobo* gobo = frame->FrameGobo.Get(); gobo && withGobos)
            add(*gobo);
    }
    return text;
}

FrameList* FrameList::ReadTree(StreamingContext& context, const BlockTree* element, Document* document,
                               bool isSlotFrames)
{
    if (!element || !(element->GetName() == u"FrameList"))
        return nullptr;
    auto list = std::make_unique<FrameList>(document, isSlotFrames);
    // Starts as the new identifier from the constructor, which is then what the key's value
    // replaces.
    Uuid identifier = list->GetIdentifier();
    element->GetGuid(context, u"Identifier", identifier);
    list->SetIdentifier(identifier);
    element->GetGuid(context, u"OriginalIdentifier", list->OriginalIdentifier);
    element->GetDword(context, u"OriginalFrameCount", list->OriginalFrameCount);
    for (const auto& [key, text] : {std::pair{u"Make", &list->Make}, std::pair{u"Name", &list->Name}})
    {
        String value;
        // The value is written in place instead of through Set, and only when the key was read.
        if (element->GetString(context, key, value))
            *text->GetValuePointer() = NonNull(value);
    }
    for (const BlockTree* child : element->GetChildren())
    {
        // Tested before each child, so a failure left by the keys above or by the previous child
        // ends the loop.
        if (context.HasFailed())
            break;
        const bool open = child->GetName() == u"OpenFrame";
        std::unique_ptr<Filter> filter(open ? nullptr : Filter::ReadTree(context, child, document));
        // The gobo reader is tried only when the child was no filter and the context is still
        // good; a failed filter must not be offered as a gobo.
        std::unique_ptr<Gobo> gobo(open || filter || context.HasFailed() ? nullptr
                                                                         : Gobo::ReadTree(context, child, document));
        if (!open && !filter && !gobo)
            continue; // another key of the list, or an element that failed the context
        auto frame = std::make_unique<Frame>(document);
        if (filter)
            frame->FrameFilter.Set(filter.release(), false);
        else if (gobo)
            frame->FrameGobo.Set(gobo.release(), false);
        list->Frames.AddWithoutUndo(frame.release());
    }
    // Runs after the loop because it needs the final number of frames: three frames read without a
    // stored count give 3.
    if (list->OriginalFrameCount == 0)
        list->OriginalFrameCount = static_cast<std::uint32_t>(list->Frames.GetCount());
    // Returning null here lets the unique pointer destroy the partly filled list.
    if (context.HasFailed())
        return nullptr;
    return list.release();
}

FrameList* FrameList::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader, Document* document,
                                 bool isSlotFrames)
{
    auto list = std::make_unique<FrameList>(document, isSlotFrames);
    // The reads follow the order of WriteStream exactly; the record has no keys, so one field
    // moved would shift the rest.
    list->SetIdentifier(reader.ReadGuid());
    list->OriginalIdentifier = reader.ReadGuid();
    list->OriginalFrameCount = reader.ReadUInt32();
    *list->Make.GetValuePointer() = NonNull(reader.ReadString());
    *list->Name.GetValuePointer() = NonNull(reader.ReadString());
    const std::uint32_t count = reader.ReadUInt32();
    // Every frame takes at least its kind byte: a count the bytes left cannot hold is forged, and fails before a
    // frame is made. A source that cannot tell what is left (an inflated stream) ends at its first failed read.
    if (!reader.HasFailed() && !context.CountFits(reader, count, 1, u"frame list frames"))
        return nullptr;
    // A failure inside a frame still adds that frame, but ends the loop and leaves the result to
    // FinishStreamRead.
    for (std::uint32_t i = 0; i < count && !reader.HasFailed() && !context.HasFailed(); ++i)
    {
        auto frame = std::make_unique<Frame>(document);
        switch (reader.ReadUInt8())
        {
        case FilterFrame:
            if (Filter* filter = Filter::ReadStream(context, reader, document))
                frame->FrameFilter.Set(filter, false);
            break;
        case GoboFrame:
            if (Gobo* gobo = Gobo::ReadStream(context, reader, document))
                frame->FrameGobo.Set(gobo, false);
            break;
        // Covers OpenFrame and unknown kinds. Only the kind byte is consumed, so the next byte is
        // taken as the kind of the following frame.
        default:
            break;
        }
        list->Frames.AddWithoutUndo(frame.release());
    }
    return FinishStreamRead(std::move(list), context, reader);
}

BlockTree* FrameList::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    return WriteNewElement(context, parent, u"FrameList", [&](BlockTree* element) {
        // The chain stops at the first key that cannot be added, and the loop below then writes no
        // frames.
        bool written = element->AddGuid(context, u"Identifier", GetIdentifier()) &&
                       element->AddGuid(context, u"OriginalIdentifier", OriginalIdentifier) &&
                       element->AddDword(context, u"OriginalFrameCount", OriginalFrameCount) &&
                       element->AddString(context, u"Make", NonNull(Make.Get())) &&
                       element->AddString(context, u"Name", NonNull(Name.Get()));
        for (const Frame* frame : Frames)
        {
            if (!written)
                break;
            if (const Filter* filter = frame->FrameFilter.Get())
                written = filter->WriteTree(context, element) != nullptr;
            else if (const Gobo* gobo = frame->FrameGobo.Get())
                written = gobo->WriteTree(context, element) != nullptr;
            else
                written = BlockTree::Create(u"OpenFrame", element) != nullptr;
        }
        // The result tells WriteNewElement whether the element is complete.
        return written;
    });
}

void FrameList::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    writer.WriteGuid(GetIdentifier());
    writer.WriteGuid(OriginalIdentifier);
    writer.WriteUInt32(OriginalFrameCount);
    writer.WriteString(NonNull(Make.Get()));
    writer.WriteString(NonNull(Name.Get()));
    // Open frames are counted too. Each frame then writes at least its kind byte, which the size
    // check in ReadStream relies on.
    writer.WriteUInt32(static_cast<std::uint32_t>(Frames.GetCount()));
    for (const Frame* frame : Frames)
    {
        if (const Filter* filter = frame->FrameFilter.Get())
        {
            writer.WriteUInt8(FilterFrame);
            filter->WriteStream(context, writer);
        }
        else if (const Gobo* gobo = frame->FrameGobo.Get())
        {
            writer.WriteUInt8(GoboFrame);
            gobo->WriteStream(context, writer);
        }
        else
        {
            writer.WriteUInt8(OpenFrame);
        }
    }
    // The single writes are not checked; a failure is picked up from the writer once at the end
    // and passed to the context.
    if (writer.HasFailed())
        context.SetFailed();
}

} // namespace Model::Base
