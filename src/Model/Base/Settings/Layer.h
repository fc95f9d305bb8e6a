#pragma once

#include "Core/Comparer.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/List.h"
#include "Core/Types/Color.h"
#include "Core/Types/String.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// A named drawing layer of the project. Objects refer to one layer each; the layer carries how its objects are
// drawn in the two 2D drawing styles (a screen colour; line, fill and text colours, line weight and drawing
// priority for the paper style), whether they are locked against editing or left out of picking, and whether
// fixtures on it take part in the real-time simulation. Which layers a view shows is decided per view by a
// layer set, which lists layers by identifier and looks them up by their list position.
class Layer : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x130000;
    static constexpr std::uint32_t NameId = TypeId + 1;
    static constexpr std::uint32_t ScreenColorId = TypeId + 2;
    static constexpr std::uint32_t PaperWeightId = TypeId + 3;
    static constexpr std::uint32_t PaperColorId = TypeId + 4;
    static constexpr std::uint32_t PaperSolidColorId = TypeId + 5;
    static constexpr std::uint32_t PaperTextColorId = TypeId + 6;
    static constexpr std::uint32_t PaperPriorityId = TypeId + 7;
    static constexpr std::uint32_t LockedId = TypeId + 8;
    static constexpr std::uint32_t UnselectableId = TypeId + 9;
    static constexpr std::uint32_t IncludeInReportsId = TypeId + 10;
    static constexpr std::uint32_t FixtureInformationId = TypeId + 11;
    static constexpr std::uint32_t FixtureSimulationId = TypeId + 12;

    // Drawing priority in paper-style drawing; the stored value is the number. Other values draw like Normal.
    enum Priority : std::int32_t
    {
        Low = 10,
        Normal = 100,
        High = 1000,
    };

    // Streams after this version carry the paper text colour, and after the second the unselectable flag.
    static constexpr std::uint32_t VersionPaperTextColor = 2019000012;
    static constexpr std::uint32_t VersionUnselectable = 2020000010;

    // Default colours: white is red, green and blue 255 with alpha 0; black is all four bytes 0.
    static constexpr Core::Types::Color DefaultWhite{255, 255, 255, 0};
    static constexpr Core::Types::Color DefaultBlack{0, 0, 0, 0};

    // A new layer with the defaults and a new identifier, detached.
    explicit Layer(Document* document);
    ~Layer() override;

    // The layer's position in the project's layer list, from 0; the project writes it whenever the list changes.
    std::uint32_t GetListIndex() const { return listIndex; }
    void SetListIndex(std::uint32_t index) { listIndex = index; }

    // A copy in the target document with every property, set without undo; the identifier is the source's when
    // keepIdentifier is set, else a new one. Not in any list: the caller appends it.
    Layer* Clone(Document* target, bool keepIdentifier) const;

    // A "Layer" element. Null without touching the context for an element of another name; null with the
    // context failed when a child does not fit its field. The tree form has no text colour (it takes the line
    // colour) and no unselectable flag.
    static Layer* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element, Document* document);
    // The stream record of the context's file version; null with the context failed when it cannot be read.
    static Layer* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document);
    // The "Layer" element added to the parent; null (and no element left) when the context failed.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // The stream record of the context's file version; false (context failed) when the writer failed.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // Orders layers by name. As a comparer of layers: natural order (digit runs by value, other characters
    // without regard to case), for the information report. As a comparer of list entries holding layers:
    // ordinal and case-sensitive, an empty name first, for the layer key of plots.
    class NameComparer : public Core::Comparer<Layer>, public Core::Types::Collections::ListObjectComparer
    {
    public:
        int Compare(const Layer& a, const Layer& b) const override;
        int Compare(const Core::Types::Collections::ListNode& a,
                    const Core::Types::Collections::ListNode& b) const override;
    };

    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::Color> ScreenColor{this, ScreenColorId, DefaultWhite};
    DocumentProperty<float> PaperWeight{this, PaperWeightId, 0.75f};
    DocumentProperty<Core::Types::Color> PaperColor{this, PaperColorId, DefaultBlack};
    DocumentProperty<Core::Types::Color> PaperSolidColor{this, PaperSolidColorId, DefaultWhite};
    DocumentProperty<Core::Types::Color> PaperTextColor{this, PaperTextColorId, DefaultBlack};
    DocumentProperty<Priority> PaperPriority{this, PaperPriorityId, Normal};
    DocumentProperty<bool> Locked{this, LockedId, false};
    DocumentProperty<bool> Unselectable{this, UnselectableId, false};
    // Kept with the layer (read, copied); nothing here changes behaviour by them.
    DocumentProperty<bool> IncludeInReports{this, IncludeInReportsId, true};
    DocumentProperty<bool> FixtureInformation{this, FixtureInformationId, true};
    // Fixtures on the layer take part in the real-time simulation.
    DocumentProperty<bool> FixtureSimulation{this, FixtureSimulationId, true};

private:
    std::uint32_t listIndex = 0;
};

} // namespace Model::Base
