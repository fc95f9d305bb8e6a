#pragma once

#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Document/DocumentNode.h"

#include <cstdint>

namespace Model::Base
{

// What an object asks of the motion fixture it follows (its MotionFixture reference): the live transformation
// that the fixture's DMX channels or tracked motion construct give it. The motion fixture class implements it
// beside Object; it is an object itself, so the motion it inherits in turn is its own MotionTransformation and
// the fixture it follows is its own MotionFixture reference. An object follows only a node that implements this
// interface.
//
// The implementer keeps two promises the followers rely on: its node type id is MotionFixtureTypeId, and every
// change of the live transformation is announced as LiveTransformationChangedCode (its MotionTransformation
// announces itself as every object property does), so the objects that follow it derive their motion again.
class MotionSource
{
public:
    static constexpr std::int32_t MotionFixtureTypeId = 0x3C0000;
    static constexpr std::uint32_t LiveTransformationChangedCode = MotionFixtureTypeId + NotifyCode::EventBase + 1;

    // The fixture's current live transformation (the identity while nothing moves it).
    virtual const Core::Types::Composite::Matrix4f& GetLiveTransformation() const = 0;
    // The motion a follower takes, the fixture's own MotionTransformation x its live transformation, when the
    // fixture keeps that product ready (once a change instead of once a follower); null: each follower makes it.
    virtual const Core::Types::Composite::Matrix4f* GetFollowerMotion() const { return nullptr; }

protected:
    ~MotionSource() = default;
};

} // namespace Model::Base
