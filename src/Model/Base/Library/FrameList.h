#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Color.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Library/Filter.h"
#include "Model/Base/Library/Gobo.h"
#include "Model/Base/Document/ProjectItem.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// The ordered content of a colour or gobo wheel, or of the accessory slots of a lighting fixture: frames that each
// hold a colour filter, a gobo or nothing (an open frame). Like filters and gobos it is a library item: the project
// keeps a list of frame lists, every wheel owns one and every lighting fixture owns one more for its slot frames.
//
// Copies of one frame list share their node identifier. When a list that is not a fixture's slot frames changes its
// Name, gains or loses a frame, or has the filter or gobo of a frame replaced, it takes a new identifier and, in the
// same change, carries the change and the new identifier to every frame list of the project that had the old one:
// the project's library copy and every wheel made from it stay in step. Undo and redo carry nothing; their steps
// restore each copy for itself, and the copies keep the shared new identifier.
//
// A copy records its part of the change with undo steps exactly when the change of the source recorded one, so
// that an undo can never leave copies that share an identifier but differ.
class FrameList : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0xe0000;
    static constexpr std::uint32_t MakeId = TypeId + 1;
    static constexpr std::uint32_t NameId = TypeId + 2;
    static constexpr std::uint32_t FramesId = TypeId + 3;

    // One frame of a list. The model allows a frame to hold a filter and a gobo at once; the stored forms and
    // Clone then carry only the filter.
    class Frame : public ProjectItem
    {
    public:
        static constexpr std::int32_t TypeId = 0xf0000;
        static constexpr std::uint32_t FilterId = TypeId + 1;
        static constexpr std::uint32_t GoboId = TypeId + 2;

        // An open frame, detached.
        explicit Frame(Document* document);
        ~Frame() override;

        // Moves the beam content revision (BeamContentRevision) before the node passes the notification on.
        void Notify(const Change& change) override;

        // A new frame in the document holding a clone of the filter, or else of the gobo; nothing is recorded.
        Frame* Clone(Document* target) const;
        // Both without a filter or both with equal filters (Filter::Equals), and both without a gobo or both with
        // gobos of the same identifier.
        bool Equals(const Frame& other) const;
        bool IsOpen() const { return !FrameFilter.Get() && !FrameGobo.Get(); }

        DocumentNodeProperty<Filter> FrameFilter{this, FilterId};
        DocumentNodeProperty<Gobo> FrameGobo{this, GoboId};
    };

    // An empty list with OriginalIdentifier its own new identifier, detached.
    FrameList(Document* document, bool isSlotFrames);
    ~FrameList() override;

    // Moves the beam content revision (BeamContentRevision) and starts the synchronisation of the copies (see
    // the class) before the node passes the notification on.
    void Notify(const Change& change) override;
    void NotifyParent(DocumentNode* child, const Change& change) override;

    bool IsSlotFrames() const { return slotFrames; }

    // A copy in the target document with the same identifier, OriginalIdentifier, OriginalFrameCount, Make, Name
    // and slot-frames flag, and clones of the frames in order; a frame holding a filter is left out unless
    // withFilters, one holding a gobo unless withGobos, and open frames are always kept. Nothing is recorded; the
    // copy is in no list.
    FrameList* Clone(Document* target, bool withFilters, bool withGobos) const;
    // VisitFrameList for the list, then (unless the visitor has cleared frameContents) for each frame in order
    // VisitFilter and VisitGobo with the frame's index, for the filter and the gobo it holds.
    void Accept(ProjectVisitor& visitor);
    bool HasGobo() const;
    // The product, component by component, of the lamp colours (Filter::GetAcesColor) of the filters in frame
    // order, starting from white (1, 1, 1).
    Core::Types::AcesCgColor GetFilterColor(float lampKelvin) const;
    // The display names of the frames' filters (when withFilters) and gobos (when withGobos) in frame order,
    // joined with ", "; the null text when nothing is included.
    Core::Types::String GetDescription(bool withFilters, bool withGobos) const;

    // A "FrameList" element. Null without touching the context for an element of another name; null with the
    // context failed when a key or a frame does not read (or the context had failed before). "OpenFrame",
    // "Filter" and "Gobo" children are the frames; others are skipped. Without "OriginalFrameCount" (or with
    // 0), the count of the frames read.
    static FrameList* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                               Document* document, bool isSlotFrames);
    // The stream record; a frame of unknown kind is an open frame. Null with the context failed when it cannot be
    // read; a frame count that the bytes left cannot hold fails before any frame is made.
    static FrameList* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                 Document* document, bool isSlotFrames);
    // The "FrameList" element added to the parent; null (and no element left) when the context failed.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    DocumentProperty<Core::Types::String> Make{this, MakeId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    DocumentNodeList<Frame> Frames{this, FramesId};

    // The frame list this one was first made from (its own identifier when made new). Synchronisation leaves it
    // alone; cloning and the stored forms carry it.
    Core::Types::Uuid OriginalIdentifier;
    // The number of frames the list had when first made; the mechanics scale the travel times of a continuous
    // wheel by the present count over it.
    std::uint32_t OriginalFrameCount = 0;

    // Carries a change of the source's Name or frames to the copies that had its old identifier: a renamed copy
    // takes the source's Name; a copy with one frame more loses the frame at the first index where it differs
    // from the source, a copy with one frame less gains a clone of the source's frame there; other counts keep
    // their frames. Every copy takes the source's new identifier.
    class FrameListSynchronizationVisitor : public ProjectVisitor
    {
    public:
        FrameListSynchronizationVisitor(const FrameList& source, const Core::Types::Uuid& oldIdentifier,
                                        std::uint32_t code, bool recorded);
        void VisitFrameList(FrameList* list) override;

    private:
        const FrameList& source;
        const Core::Types::Uuid oldIdentifier;
        const std::uint32_t code;
        const bool recorded;
    };

    // Carries the replacement of the filter or the gobo of the source's frame at a position to the copies that had
    // its old identifier and have a frame there; every copy takes the source's new identifier.
    class FrameSynchronizationVisitor : public ProjectVisitor
    {
    public:
        FrameSynchronizationVisitor(const FrameList& source, const Core::Types::Uuid& oldIdentifier,
                                    std::size_t position, const Frame& frame, std::uint32_t code, bool recorded);
        void VisitFrameList(FrameList* list) override;

    private:
        const FrameList& source;
        const Core::Types::Uuid oldIdentifier;
        const std::size_t position;
        const Frame& frame;
        const std::uint32_t code;
        const bool recorded;
    };

private:
    // Whether a change with these flags starts a synchronisation: attached, in a project, not slot frames, not
    // being synchronised, not an undo or redo.
    bool StartsSynchronization(bool undoRedo) const;
    // Gives the list a new identifier and runs the visitor (made from the old one) over the project.
    template <typename Visitor, typename... Arguments> void Synchronize(Arguments&&... arguments);

    const bool slotFrames;
    // Set while a synchronisation visitor changes this list.
    bool synchronizing = false;
};

} // namespace Model::Base
