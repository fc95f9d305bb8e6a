#pragma once

#include "Model/Base/Objects/Plane.h"

#include <cstdint>

namespace Model::Base
{

// A flat rectangle with a grid on it, where the heat map shows the light (a Plane). Plots and the view overlay
// draw the grid lines with the two spacings, which are not part of the mesh. Stored in project streams after
// version 2020000008.
class FocusPlane : public Plane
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

    Selectable* Clone(Document* target) const override;
    bool Accept(ProjectVisitor& visitor) override;
    // After width and depth: the two grid spacings.
    static FocusPlane* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                  Document* document);

    DocumentProperty<float> GridSpacingX{this, GridSpacingXId, 1.0f};
    DocumentProperty<float> GridSpacingZ{this, GridSpacingZId, 1.0f};

private:
    static const Class PlaneClass;

    void ReadClassFields(Core::IO::StreamReader& reader) override;
    void WriteClassFields(Core::IO::StreamWriter& writer) const override;
    void CopyClassFields(const Plane& other) override;
};

} // namespace Model::Base
