#pragma once

#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Document/DeferralQueue.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Library/MotionConstructBroker.h"
#include "Model/Base/Objects/MotionSource.h"
#include "Model/RealTime/MechanicalState.h"

#include <cstdint>
#include <mutex>

namespace Model::Base
{

// A fixture that moves other objects: every object whose MotionFixture reference names it follows its
// AppliedMotion. Three kinds of motion, by Type:
// - Linear: three generic DMX channels move the followers along the fixture's own x, y and z axes, by XRange,
//   YRange and ZRange metres for a channel value of 1;
// - Rotation: the pan of one axis turns them about the fixture's own up axis through its position, from
//   AlphaOrigin (axis value -1) to AlphaOrigin + AlphaRange degrees (+1);
// - Construct: the 4x4 transform a tracker or a motion construct reports (the binding MotionConstruct), taken
//   relative to the fixture's position, or replacing it when the construct places absolutely, less the origin
//   (XOrigin, YOrigin, ZOrigin).
// Type has no property: readers and Clone set it, and a change takes effect at the next recompute.
//
// Threads: the mechanical thread calls UpdateMechanics under a read lock of the document, and the construct's
// provider thread reports transforms with communication locks held; neither may change the document. Both note
// what they heard (the applied mechanical state, the construct's transform) under the fixture's own motion lock
// and queue the fixture once on the project's deferral queue; the document thread then recomputes AppliedMotion
// from what was noted, inside a change, so followers never see a half-written matrix. Property changes recompute
// at once, inside their change. Nothing is taken inside the motion lock.
class MotionFixture final : public Fixture,
                            public MotionSource,
                            public MotionConstructBrokerHandler,
                            private DeferredChange
{
public:
    static constexpr std::int32_t TypeId = MotionFixtureTypeId;
    static constexpr std::uint32_t MotionConstructId = TypeId + 0x1;
    static constexpr std::uint32_t XRangeId = TypeId + 0x2;
    static constexpr std::uint32_t YRangeId = TypeId + 0x3;
    static constexpr std::uint32_t ZRangeId = TypeId + 0x4;
    static constexpr std::uint32_t XOriginId = TypeId + 0x5;
    static constexpr std::uint32_t YOriginId = TypeId + 0x6;
    static constexpr std::uint32_t ZOriginId = TypeId + 0x7;
    static constexpr std::uint32_t AlphaRangeId = TypeId + 0x8;
    static constexpr std::uint32_t AlphaOriginId = TypeId + 0x9;
    static constexpr std::uint32_t AppliedMotionId = LiveTransformationChangedCode;

    enum MotionType : std::int32_t
    {
        LinearMotion = 0,
        RotationMotion = 1,
        ConstructMotion = 2,
    };

    // The mechanics: one axis and three generic channels.
    static constexpr std::uint32_t ChannelCount = 3;
    // A rotation's axis travels fast and without end.
    static constexpr float RotationTravelTime = 0.1f;

    // Linear, ranges 1, origins 0, AlphaRange 360, the identity AppliedMotion; the broker connects through the
    // project's communication manager.
    explicit MotionFixture(Document* document);
    // Unregisters the mechanics, leaves the construct and the deferral queue, before any member goes.
    ~MotionFixture() override;

    // Unless silent: binds the broker to MotionConstruct.
    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override;
    // Leaves the construct (a construct motion goes back to the identity), then detaches.
    void Detach(bool undoRedo) override;
    // See the class comment; the ranges, origins and AlphaOrigin also announce GeometryChanged.
    void Notify(const Change& change) override;

    Selectable* Clone(Document* target) const override;
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    bool Accept(ProjectVisitor& visitor) override;
    // The fixture's copy; from another motion fixture also the binding and the eight values, without undo (Type
    // stays).
    void CopyProperties(const Object& other) override;
    using Fixture::CopyProperties;
    // While something follows it: objects can be selected by it, and it can neither be placed nor deleted.
    void GetOperationsMask(OperationsMask& mask) const override;
    // Mode 1 with a plot symbol: the fixture's. Otherwise the box of the travel (Linear), of the turn's disc
    // (Rotation) or of a unit cube (Construct) under Transformation, the motion (mode 2) and the matrix.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;
    void ResetRealTimeState() override;
    // 47 to 49 (Linear) and 50 (Rotation) read the commanded values, scaled by their ranges.
    bool GetControlValue(std::int32_t kind, std::int32_t index, float& value) const override;
    // 47 to 50 whatever the type: offered to the controllers first, else applied to the mechanics. A range of 0
    // sends 0.
    bool SetControlValue(std::int32_t kind, std::int32_t index, float value, std::int32_t flag,
                         UniverseFeedbackBuffer* feedback) override;

    // The mechanical thread: the evaluated state; a change of what the type reads queues a recompute.
    void UpdateMechanics(const Model::RealTime::MechanicalContext& context) override;
    // The construct's callbacks (communication locks held): noted, and a recompute queued.
    void HandleConstructTransform(MotionConstructBroker& broker, const Core::Types::Composite::Matrix4f& transform,
                                  bool absolute) override;
    void HandleConstructLost(MotionConstructBroker& broker) override;

    const Core::Types::Composite::Matrix4f& GetLiveTransformation() const override { return AppliedMotion.Get(); }
    const MotionSource* AsMotionSource() const override { return this; }
    const Core::Types::Composite::Matrix4f* GetFollowerMotion() const override { return &followerMotion; }
    const MotionConstructBroker& GetBroker() const { return broker; }
    // Whether a recompute waits in the deferral queue.
    bool IsMotionPending() const { return IsDeferred(); }
    // AppliedMotion from what the fixture heard last; on the document thread, inside a change or where no reader
    // can look.
    void RecomputeAppliedMotion();

    // The stored forms: element "MotionFixture" (the fixture part, "Type", "MotionConstruct" as the path, the
    // eight values; missing keys keep their defaults), and the record after fixture kind 1 (i32 type, the
    // fixture part, the path, 8 x f32). Null, with the context failed, when the read fails.
    static Fixture* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                             Document* document);
    static Fixture* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                               Document* document);

    DocumentProperty<MotionConstructBinding> MotionConstruct{this, MotionConstructId};

private:
    MotionConstructBroker broker;

public:
    DocumentProperty<float> XRange{this, XRangeId, 1.0f};
    DocumentProperty<float> YRange{this, YRangeId, 1.0f};
    DocumentProperty<float> ZRange{this, ZRangeId, 1.0f};
    DocumentProperty<float> XOrigin{this, XOriginId, 0.0f};
    DocumentProperty<float> YOrigin{this, YOriginId, 0.0f};
    DocumentProperty<float> ZOrigin{this, ZOriginId, 0.0f};
    DocumentProperty<float> AlphaRange{this, AlphaRangeId, 360.0f};
    DocumentProperty<float> AlphaOrigin{this, AlphaOriginId, 0.0f};
    // The motion the followers take; set without undo, announced only when it changes.
    DocumentProperty<Core::Types::Composite::Matrix4f> AppliedMotion{this, AppliedMotionId};
    std::int32_t Type = LinearMotion;

private:
    void ApplyDeferred() override;
    void BuildMechanicalParameters();

    // The mechanical thread's own.
    Model::RealTime::MechanicalState currentState;
    // Under motionLock.
    mutable std::mutex motionLock;
    Model::RealTime::MechanicalState appliedState;
    Core::Types::Composite::Matrix4f constructTransform;
    bool constructAbsolute = false;
    bool constructConnected = false;
    // MotionTransformation x AppliedMotion, made again whenever either announces a change (the document thread's,
    // as both are).
    Core::Types::Composite::Matrix4f followerMotion;
};

} // namespace Model::Base
