#pragma once

#include "Core/Types/String.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Objects/Object.h"

#include <cstdint>

namespace Model::Base
{

// A snap point placed in the venue: while objects are moved in a view, the view's snapping pulls them onto
// snappers. It has no body (views draw a marker); the snap point is the origin of its world placement, and a
// directional snapper's direction is given by the axes of that placement. Snappers with the same match text pair
// with each other. Stored in project streams after version 2020000009, the match text after 2020000011.
class Snapper : public Object
{
public:
    static constexpr std::int32_t TypeId = 0x4D0000;
    static constexpr std::uint32_t MatchId = TypeId + 1;
    static constexpr std::uint32_t VersionSupportedAfter = 2020000009;
    static constexpr std::uint32_t VersionMatchAfter = 2020000011;
    // The match key: the text's hash from this seed, or the fixed key for an empty or null text.
    static constexpr std::uint32_t MatchKeySeed = 0x5E81C8EDu;
    static constexpr std::uint32_t EmptyMatchKey = 0x8039E954u;
    // The marker's edge without a plot style, and the ends of a directional snapper's direction marks.
    static constexpr float DefaultMarkerSize = 0.086f;
    static constexpr float DirectionMarkBack = 0.5f;
    static constexpr float DirectionMarkUp = 0.2f;

    enum Type : std::int32_t
    {
        PointSnapper = 0,
        DirectionalSnapper = 1,
    };

    explicit Snapper(Document* document);
    ~Snapper() override = default;

    // A plain value, without undo or notification; a file's value is kept as it is (only 1 is directional).
    std::int32_t GetSnapperType() const { return snapperType; }
    void SetSnapperType(std::int32_t type) { snapperType = type; }
    bool IsDirectional() const { return snapperType == DirectionalSnapper; }
    // The key by which the view's snapping pairs snappers.
    std::uint32_t GetMatchKey() const;

    // The type and the match text (without undo) with the object properties.
    Selectable* Clone(Document* target) const override;
    bool IsSupportedByVersion(const Core::IO::StreamingContext& context) const override;
    bool Accept(ProjectVisitor& visitor) override;
    // With P = matrix x Transformation: options 0 gives the marker's box, the corners P(-h, -h, -h) and
    // P(h, h, h) with h half the plot style's marker size (0.086 without a style), and for a directional snapper
    // also the ends of its marks P(-0.5, 0, 0) and P(0, 0.2, 0); options 1 the snap point P(0, 0, 0) alone; other
    // options an empty extent. The view, mode and text metrics do not matter.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;

    // A snapper record after its two kinds, by the context's file version; null with the context failed when it
    // cannot be read. A null match text reads as the empty one.
    static Snapper* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document);
    // Nothing for a version before the class; else the record with its two kinds.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;

    DocumentProperty<Core::Types::String> Match{this, MatchId, Core::Types::String(u"")};

private:
    std::int32_t snapperType = PointSnapper;
};

} // namespace Model::Base
