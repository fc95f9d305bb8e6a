#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Geometry/LightingFixtureBody.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>
#include <memory>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

// One rigid piece of a lighting fixture (a base, a yoke, a head) with its housing. Parts form a tree through
// HostPartIndex, their index in the fixture's part list: a part stands in the fixture's own frame (-1) or hangs
// on its host through a joint, an axis through HostAxisOrigin along HostAxisDirection that simulated axis
// HostAxisIndex (1-based, 0 none) turns as a pan (1), tilt (2) or pitch (3) axis, or not at all (0 rigid). The
// housing is built at HostAxisOrigin.
//
// The joint is fixed when the part is made. The four matrices are run-time state that no file holds: they start
// as the identity and change only through DocumentProperty::SetWithoutUndo, which stores and notifies only when
// the bytes differ and records nothing; the mechanical thread calls it under the document's read lock.
//
// Block tree: element "FixturePart" with the housing as child "Body" (required: a part without it fails the
// whole read), then "HostPartIndex" (default -1), "HostAxis", "HostAxisIndex", "HostAxisOrigin",
// "HostAxisDirection" (three floats each), "HostAxisRange" and "HostAxisMinTime" (default 0). Stream record,
// without version gate: the three integers, the two vectors, the two floats, then the housing's record.
class LightingFixturePart : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x410000;
    static constexpr std::uint32_t BodyId = TypeId + 1;
    static constexpr std::uint32_t MountTransformationId = TypeId + 2;
    static constexpr std::uint32_t RestTransformationId = TypeId + 3;
    static constexpr std::uint32_t LiveTransformationId = TypeId + 4;
    static constexpr std::uint32_t PublishedTransformationId = TypeId + 5;

    enum Axis : std::int32_t
    {
        Rigid = 0,
        Pan = 1,
        Tilt = 2,
        Pitch = 3,
    };

    // The joint to the host part.
    struct Joint
    {
        std::int32_t HostPartIndex = -1;
        std::int32_t HostAxis = Rigid;
        std::int32_t HostAxisIndex = 0;
        Core::Types::Composite::Vector3f HostAxisOrigin;
        Core::Types::Composite::Vector3f HostAxisDirection;
        // Degrees.
        float HostAxisRange = 0.0f;
        // Seconds the driving axis takes at least over its range.
        float HostAxisMinTime = 0.0f;
    };

    // Takes ownership of the body (may be null).
    LightingFixturePart(Document* document, LightingFixtureBody* body, const Joint& joint);
    ~LightingFixturePart() override;

    // Null when memory runs out; the body is deleted then.
    static LightingFixturePart* Create(Document* document, LightingFixtureBody* body, const Joint& joint);

    // A "FixturePart" element; the housing gets the fixture's power-connector location. Null without touching
    // the context for an element of another name; null with the context failed when a child does not fit its
    // field or the housing is missing or unreadable.
    static LightingFixturePart* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                         Document* document, std::int32_t powerConnectorLocation);
    // The stream record; null with the context failed when it cannot be read whole.
    static LightingFixturePart* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                           Document* document, std::int32_t powerConnectorLocation);
    // The "FixturePart" element added to parent; null (no element left, the context failed) when writing fails.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // The stream record; the context fails without a housing.
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // A detached part in the target document with the same joint and a copy of the housing (its mesh registered
    // in the target's project, nothing rebuilt); the matrices start as the identity. Null when memory runs out.
    LightingFixturePart* Clone(Document* target) const;

    const Joint& GetJoint() const { return joint; }
    std::int32_t GetHostPartIndex() const { return joint.HostPartIndex; }
    std::int32_t GetHostAxis() const { return joint.HostAxis; }
    std::int32_t GetHostAxisIndex() const { return joint.HostAxisIndex; }
    const Core::Types::Composite::Vector3f& GetHostAxisOrigin() const { return joint.HostAxisOrigin; }
    const Core::Types::Composite::Vector3f& GetHostAxisDirection() const { return joint.HostAxisDirection; }
    float GetHostAxisRange() const { return joint.HostAxisRange; }
    float GetHostAxisMinTime() const { return joint.HostAxisMinTime; }

    DocumentNodeProperty<LightingFixtureBody> Body{this, BodyId};
    // An offset the fixture gives its parts, such as the move to the host fixture's front point.
    DocumentProperty<Core::Types::Composite::Matrix4f> MountTransformation{this, MountTransformationId};
    // The placement in the fixture frame with every axis at rest.
    DocumentProperty<Core::Types::Composite::Matrix4f> RestTransformation{this, RestTransformationId};
    // The placement with the axes at their simulated values.
    DocumentProperty<Core::Types::Composite::Matrix4f> LiveTransformation{this, LiveTransformationId};
    // The copy of the live placement published for drawing.
    DocumentProperty<Core::Types::Composite::Matrix4f> PublishedTransformation{this, PublishedTransformationId};

private:
    // The end of a read: the part of the housing and joint read, or null with the context failed.
    static LightingFixturePart* MakeRead(Core::IO::StreamingContext& context, Document* document,
                                         std::unique_ptr<LightingFixtureBody> body, const Joint& joint);

    const Joint joint;
};

} // namespace Model::Base
