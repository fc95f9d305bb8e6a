#pragma once

#include "Model/Base/Body.h"
#include "Model/Base/DocumentNodeProperty.h"
#include "Model/Base/DocumentProperty.h"
#include "Model/Base/Object.h"

#include <cstdint>

namespace Model::Base
{

// A flat rectangle with a grid on it, where the heat map shows the light: width along the local x axis, depth
// along z, centred on its origin. Stored in project streams after version 2020000008.
class FocusPlane : public Object
{
public:
    static constexpr std::int32_t TypeId = 0x4C0000;
    static constexpr std::uint32_t WidthId = TypeId + 1;
    static constexpr std::uint32_t DepthId = TypeId + 2;
    static constexpr std::uint32_t GridSpacingXId = TypeId + 3;
    static constexpr std::uint32_t GridSpacingZId = TypeId + 4;
    static constexpr std::uint32_t BodyId = TypeId + 5;
    static constexpr std::uint32_t BodyKeySeed = 0x048042B1u;
    static constexpr std::uint32_t VersionSupportedAfter = 2020000008;

    explicit FocusPlane(Document* document);
    ~FocusPlane() override = default;
    static FocusPlane* Create(Document* document);

    void BuildBody();
    void Notify(std::uint32_t code, bool recorded, bool undoRedo, bool fireTriggers) override;
    Selectable* Clone(Document* target) const override;
    bool Accept(ProjectVisitor& visitor) override;
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;
    bool IsSupportedByVersion(const Core::IO::StreamingContext& context) const override;
    static FocusPlane* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                  Document* document);
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;

    DocumentProperty<float> Width{this, WidthId, 12.0f};
    DocumentProperty<float> Depth{this, DepthId, 8.0f};
    DocumentProperty<float> GridSpacingX{this, GridSpacingXId, 1.0f};
    DocumentProperty<float> GridSpacingZ{this, GridSpacingZId, 1.0f};
    DocumentNodeProperty<Model::Base::Body> Body{this, BodyId};
};

} // namespace Model::Base
