#pragma once

#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Document/DeferralQueue.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Files/ObjectReaders.h"
#include "Model/RealTime/MechanicalState.h"
#include "Model/RealTime/WaterSource.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace Model::Base
{

// A DMX-driven fountain nozzle. Its pump level (channel 1), a throttle (channel 2: 0 lets all water through, 1
// none) and a pan/tilt axis come from its DMX controller or the control pane through its mechanics; from them and
// its placement it sets the nozzle of a water source (position, diameter, exit velocity, the level below which
// drops end), which the particle thread steps. At full flow the jet, straight up, reaches VerticalHeight metres.
// The source hands the live drops back (HandleParticles), and the fixture keeps a copy for drawing.
//
// Threads: the mechanical thread (UpdateMechanics, under a read lock of the document) notes the evaluated state
// under the fixture's state lock and queues the fixture once on the project's deferral queue; the document thread
// then updates the source inside a change. Property changes and attaching update it at once. The particle thread
// writes the copy under the particle lock, inside the source's lock; readers of the copy take the particle lock.
// Nothing is taken inside either lock but the source's own (recursive) lock, which the particle thread holds
// already.
class WaterJetFixture final : public Fixture, public Model::RealTime::WaterSourceHandler, private DeferredChange
{
public:
    static constexpr std::int32_t TypeId = 0x90000;
    static constexpr std::uint32_t VerticalHeightId = TypeId + 0x1;
    static constexpr std::uint32_t DiameterId = TypeId + 0x2;
    static constexpr std::uint32_t FloorOffsetId = TypeId + 0x3;
    static constexpr std::uint32_t PanRangeId = TypeId + 0x4;
    static constexpr std::uint32_t TiltRangeId = TypeId + 0x5;

    using ParticleState = Model::RealTime::WaterSource::ParticleState;
    static constexpr std::uint32_t ParticleCapacity = Model::RealTime::WaterSource::Capacity;
    // Twice the standard gravity: the square of the exit speed that reaches a height h is this times h.
    static constexpr float TwiceGravity = 19.6133f;
    static constexpr float AxisTravelTime = 0.1f;

    explicit WaterJetFixture(Document* document);
    // Unregisters the mechanics, leaves the deferral queue and ends the source, before any member goes.
    ~WaterJetFixture() override;

    // Makes the source when there is none (a silent attach too) and sets it.
    void Attach(DocumentNode* parent, bool undoRedo, bool silent) override;
    // Detaches and ends the source; the particle copy keeps what it holds.
    void Detach(bool undoRedo) override;
    // PanRange rebuilds the mechanics; the placement, the motion and the jet's values update the source; the
    // height and the floor offset also announce GeometryChanged.
    void Notify(const Change& change) override;

    Selectable* Clone(Document* target) const override;
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    bool Accept(ProjectVisitor& visitor) override;
    // The fixture's copy; from another water jet also the five values. On a jet in the document every value, the
    // fixture part's included, records an undo step inside one change; a detached jet records none.
    void CopyProperties(const Object& other) override;
    using Fixture::CopyProperties;
    // Mode 1 with a plot symbol: the fixture's. Otherwise the nozzle's point under the placement, the motion
    // (mode 2) and the matrix.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;
    void ResetRealTimeState() override;
    // 19 pan and 20 tilt (-1 to 1) and 51 the pump level, from the state last applied.
    bool GetControlValue(std::int32_t kind, std::int32_t index, float& value) const override;
    // 19, 20 (from -1 to 1) and 51; offered to the controllers first, else applied to the mechanics.
    bool SetControlValue(std::int32_t kind, std::int32_t index, float value, std::int32_t flag,
                         UniverseFeedbackBuffer* feedback) override;

    void UpdateMechanics(const Model::RealTime::MechanicalContext& context) override;
    // The particle thread, inside the source's lock: copies the drops under the particle lock.
    void HandleParticles(Model::RealTime::WaterSource& source) override;

    // The nozzle from the state last applied (see the class comment); nothing without a source. On the document
    // thread, inside a change or where no reader can look.
    void UpdateWaterSource();
    Model::RealTime::WaterSource* GetWaterSource() const { return waterSource.get(); }
    bool IsUpdatePending() const { return IsDeferred(); }

    // The copy of the drops, under the particle lock: at most capacity records into out; the count copied.
    struct ParticleCopy
    {
        std::uint32_t count = 0;
        std::uint32_t generation = 0;
        Core::Types::Composite::Vector3f centre;
        float radius = 0.0f;
    };
    ParticleCopy CopyParticles(ParticleState* out, std::uint32_t capacity) const;

    // Element "WaterJetFixture": the fixture part, then "VerticalHeight", "Diameter", "PanRange", "TiltRange"
    // (the floor offset is not kept there). A read gives the jet the built-in pump symbol, which this program
    // does not carry: such a jet has no plot symbol. Null, with the context failed, when the read fails.
    static Fixture* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                             Document* document);
    // The stream record is read by the fixture base (Fixture::ReadStream), into a jet made and filled here.
    static Fixture* Make(Document* document);
    static void Store(Fixture& fixture, const ObjectReaders::WaterJetValues& values);

    DocumentProperty<float> VerticalHeight{this, VerticalHeightId, 5.0f};
    DocumentProperty<float> Diameter{this, DiameterId, 0.02f};
    DocumentProperty<float> FloorOffset{this, FloorOffsetId, 0.0f};
    DocumentProperty<float> PanRange{this, PanRangeId, 360.0f};
    DocumentProperty<float> TiltRange{this, TiltRangeId, 110.0f};

private:
    void ApplyDeferred() override;
    void BuildMechanicalParameters();
    void CreateWaterSource();

    std::unique_ptr<Model::RealTime::WaterSource> waterSource;
    // The mechanical thread's own.
    Model::RealTime::MechanicalState currentState;
    // Under stateLock.
    mutable std::mutex stateLock;
    Model::RealTime::MechanicalState appliedState;
    // Under particleLock; the records are made with the source.
    mutable std::mutex particleLock;
    std::unique_ptr<ParticleState[]> particles;
    ParticleCopy particleCopy;
};

} // namespace Model::Base
