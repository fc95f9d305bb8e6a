#pragma once

#include "Model/Base/Objects/Plane.h"

#include <cstdint>

namespace Model::Base
{

// A flat rectangle that mirrors the show (a reflecting floor, a Plane); the renderer keeps one reflection for
// each. Stored in project streams after version 2020000012.
class ReflectionPlane : public Plane
{
public:
    static constexpr std::int32_t TypeId = 0x4F0000;
    static constexpr std::uint32_t WidthId = TypeId + 1;
    static constexpr std::uint32_t DepthId = TypeId + 2;
    static constexpr std::uint32_t BodyId = TypeId + 3;
    static constexpr std::uint32_t BodyKeySeed = 0xD1ACE8DBu;
    static constexpr std::uint32_t VersionSupportedAfter = 2020000012;

    explicit ReflectionPlane(Document* document);
    ~ReflectionPlane() override = default;
    static ReflectionPlane* Create(Document* document);

    Selectable* Clone(Document* target) const override;
    bool Accept(ProjectVisitor& visitor) override;
    static ReflectionPlane* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                       Document* document);

private:
    static const Class PlaneClass;
};

} // namespace Model::Base
