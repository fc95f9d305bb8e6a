#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Library/FrameList.h"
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

// One of a lighting fixture's changeable wheels (colour, gobo and the like): a frame list of filters and gobos with
// a wheel type and the time limits of its motion. The wheel gives its values no meaning of its own: the fixture's
// mechanical parameters take the frame count, whether the type is 1 or 2 (the wheel moves at all), whether it is 2
// (it turns continuously; its full travel times then scale with the frame count over the list's
// OriginalFrameCount), the gobo check and the four times.
//
// Both stored forms hold Type, MinTime, MaxTime, MinFrameTime and MaxFrameTime and then the frame list, in the tree
// as keys and the list's element, in the stream as an i32, four f32 and a byte 1 or 0 before the list's record.
class LightingFixtureWheel : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x120000;
    static constexpr std::uint32_t WheelTypeId = TypeId + 1;
    static constexpr std::uint32_t MinTimeId = TypeId + 2;
    static constexpr std::uint32_t MaxTimeId = TypeId + 3;
    static constexpr std::uint32_t MinFrameTimeId = TypeId + 4;
    static constexpr std::uint32_t MaxFrameTimeId = TypeId + 5;
    static constexpr std::uint32_t WheelFrameListId = TypeId + 6;

    // Type 0, times 0.2, 360, 120 and 1800, no frame list; detached.
    explicit LightingFixtureWheel(Document* document);
    // The frame list (a member) goes before the project item part.
    ~LightingFixtureWheel() override;

    // Moves the beam content revision (BeamContentRevision) before passing the notification on.
    void Notify(const Change& change) override;

    // A wheel in the target document with the same values, set without undo steps, and a clone of the frame list
    // with all its frames (keeping its identifiers). In no list: the caller appends it.
    LightingFixtureWheel* Clone(Document* target) const;
    // True when the wheel has a frame list with at least one frame and every frame holds a gobo of type 1 (an
    // animation wheel); false for a frame without a gobo.
    bool HasOnlyType1Gobos() const;
    // VisitLightingFixtureWheel, then the frame list's walk (FrameList::Accept) when there is one.
    void Accept(ProjectVisitor& visitor);

    // A "FixtureWheel" element: the values stored directly (a missing key keeps the initial value), then the
    // first child the frame-list reader takes becomes the frame list. Null without touching the context for an
    // element of another name; null with the context failed when a value or the frame list does not read.
    static LightingFixtureWheel* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                          Document* document);
    // The "FixtureWheel" element added to the parent; null (and no element left) when the context failed.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // One wheel record of a lighting fixture's stream: null with the context failed when the record cannot be
    // read (the fixture's reader then takes no more wheels).
    static LightingFixtureWheel* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                            Document* document);
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    DocumentProperty<std::int32_t> Type{this, WheelTypeId, 0};
    DocumentProperty<float> MinTime{this, MinTimeId, 0.2f};
    DocumentProperty<float> MaxTime{this, MaxTimeId, 360.0f};
    DocumentProperty<float> MinFrameTime{this, MinFrameTimeId, 120.0f};
    DocumentProperty<float> MaxFrameTime{this, MaxFrameTimeId, 1800.0f};
    DocumentNodeProperty<FrameList> WheelFrameList{this, WheelFrameListId};
};

} // namespace Model::Base
