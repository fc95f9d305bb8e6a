#pragma once

#include "Core/Types/String.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Objects/Object.h"

#include <cstdint>

namespace Model::Base
{

// A point of the venue that carries data for reports: a report section, two texts, an integer and two numbers.
// It has no body: views show a small image at its origin, and its extent is that point. This program stores,
// copies and shows the data without interpreting it. Stored in project streams after version 240000001 (no
// block-tree form: tree projects hold none).
class ReportItem : public Object
{
public:
    static constexpr std::int32_t TypeId = 0x480000;
    static constexpr std::uint32_t SectionsId = TypeId + 1;
    static constexpr std::uint32_t FirstTextId = TypeId + 2;
    static constexpr std::uint32_t SecondTextId = TypeId + 3;
    static constexpr std::uint32_t IntegerValueId = TypeId + 5;
    static constexpr std::uint32_t FirstValueId = TypeId + 6;
    static constexpr std::uint32_t SecondValueId = TypeId + 7;

    static constexpr std::uint32_t VersionSupportedAfter = 240000001;
    // Streams after these versions hold the object's auxiliary text and the integer (older ones give 1).
    static constexpr std::uint32_t VersionAuxiliaryTextAfter = 2019000015;
    static constexpr std::uint32_t VersionIntegerValueAfter = 240000014;

    // The report section; other values than the default are stored unchanged.
    static constexpr std::int32_t DefaultSections = 1;

    explicit ReportItem(Document* document);
    ~ReportItem() override = default;

    // A new item in the target with this one's object properties and its six values, all without undo.
    Selectable* Clone(Document* target) const override;
    bool IsSupportedByVersion(const Core::IO::StreamingContext& context) const override;
    bool Accept(ProjectVisitor& visitor) override;
    // The point where the origin lands under matrix x Transformation, valid; the other arguments do not matter.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;

    // A report item record after its two kinds, by the context's file version; null with the context failed
    // when it cannot be read. Null texts read as empty ones.
    static ReportItem* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                  Document* document);
    // Nothing for a version before the class; else the record with its two kinds.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;

    DocumentProperty<std::int32_t> Sections{this, SectionsId, DefaultSections};
    DocumentProperty<Core::Types::String> FirstText{this, FirstTextId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> SecondText{this, SecondTextId, Core::Types::String(u"")};
    DocumentProperty<std::int32_t> IntegerValue{this, IntegerValueId, 1};
    DocumentProperty<float> FirstValue{this, FirstValueId, 0.0f};
    DocumentProperty<float> SecondValue{this, SecondValueId, 0.0f};
};

} // namespace Model::Base
