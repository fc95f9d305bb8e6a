#pragma once

#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Objects/DmxPatchedObject.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentNodeReferenceProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Settings/UniversePatchProperty.h"

#include <cstdint>

namespace Model::Base
{

class Project;

// A box of haze centred on its origin; the renderer's haze pass fills it. It can size itself to the rig
// (AutoSize: every geometry change of the project refits it) and is a DMX device of four channels, density and
// variation as two 16-bit values.
//
// DMX: frames heard under a read lock are queued and applied on the document thread (DmxPatchedObject); on the
// document thread outside a read lock (attach, a patch change) they apply at once. Only values that differ from
// those DMX last set change anything, and DMX makes no undo step.
class Smoke : public DmxPatchedObject
{
public:
    static constexpr std::int32_t TypeId = 0x420000;
    static constexpr std::uint32_t AutoSizeId = TypeId + 1;
    static constexpr std::uint32_t WidthId = TypeId + 2;
    static constexpr std::uint32_t HeightId = TypeId + 3;
    static constexpr std::uint32_t DepthId = TypeId + 4;
    static constexpr std::uint32_t DensityId = TypeId + 5;
    static constexpr std::uint32_t VariationId = TypeId + 6;
    static constexpr std::uint32_t PatchId = TypeId + 7;
    static constexpr std::uint32_t BodyId = TypeId + 8;
    static constexpr std::uint32_t EdgeSoftnessId = TypeId + 9;
    static constexpr std::uint32_t ProjectReferenceId = TypeId + 0x1000;

    // Streams after this version store the edge softness; older ones give OldEdgeSoftness.
    static constexpr std::uint32_t VersionEdgeSoftness = 230000022;
    static constexpr float OldEdgeSoftness = 0.3f;
    // The seed of the mesh key, chained over width, height and depth.
    static constexpr std::uint32_t BodyKeySeed = 0x612E716Du;
    // A fitted size stays within these.
    static constexpr float MinFittedSize = 1.0f;
    static constexpr float MaxFittedSize = 1000.0f;
    // The most cells along one edge of the drawn box: a box from a file can be any size.
    static constexpr std::uint32_t MaxCellCount = 100;

    // The cells along the three edges for a box of the given size: a cell about every 4 m, at least one;
    // when one count passes 100 all are divided by 10, and each is then held to at most 100. A size that is not
    // a finite number gives one cell.
    struct CellCounts
    {
        std::uint32_t x = 1, y = 1, z = 1;
    };
    static CellCounts GetCellCounts(float width, float height, float depth);
    // The key of the mesh of a box of the given size in the body-model store.
    static std::int32_t GetBodyKey(float width, float height, float depth);

    explicit Smoke(Document* document);
    ~Smoke() override = default;

    // A new smoke with its body and mesh (the way every smoke is made).
    static Smoke* Create(Document* document);

    // Gives the body the mesh of the current size, from the project's store when it holds one.
    void BuildBody();
    // Places and sizes the box around the world extent of the project's objects that are not marked (cameras,
    // smoke, report items, focus and reflection planes do not count; a snapper counts as its point): 4 m beyond
    // it sideways, 5 m below and 10 m above, each size in 1-1000 m. The four sets record undo steps when asked.
    void FitToProject(bool record);

    // Takes the patched universe's density and variation levels (DmxPatchedObject::ApplyDmx). Nothing when not
    // patched.
    void ApplyDmx() override;

    void Notify(const Change& change) override;
    void OnNodeNotification(DocumentNode* source, const Change& change) override;
    // The box and haze values; the clone has the default edge softness and no patch.
    Selectable* Clone(Document* target) const override;
    bool Accept(ProjectVisitor& visitor) override;
    // While AutoSize is on, the box may not be transformed, cloned or have its second handle pair dragged.
    void GetOperationsMask(OperationsMask& mask) const override;
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;

    UniversePatchProperty& GetPatch() override { return Patch; }
    Core::Types::String GetMake() const override;
    Core::Types::String GetModel() const override;
    std::uint32_t GetChannelCount() const override { return 4; }
    Core::Types::String GetChannelName(std::uint32_t index) const override;

    // A smoke record after its two kinds, by the context's file version; null with the context failed when it
    // cannot be read.
    static Smoke* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document);
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;

    DocumentProperty<bool> AutoSize{this, AutoSizeId, false};
    DocumentProperty<float> Width{this, WidthId, 10.0f};
    DocumentProperty<float> Height{this, HeightId, 10.0f};
    DocumentProperty<float> Depth{this, DepthId, 10.0f};
    DocumentProperty<float> Density{this, DensityId, 0.15f};
    DocumentProperty<float> Variation{this, VariationId, 0.75f};
    UniversePatchProperty Patch;
    DocumentNodeProperty<Model::Base::Body> Body{this, BodyId};
    DocumentProperty<float> EdgeSoftness{this, EdgeSoftnessId, 0.5f};
    // The project of the document the smoke was made in: the smoke hears its geometry changes.
    DocumentNodeReferenceProperty<Document> ProjectReference{this, ProjectReferenceId};

private:
    std::uint32_t GetDmxLevelCount() const override { return 4; }

    // What DMX last set (-1 before the first application).
    float appliedDensity = -1.0f;
    float appliedVariation = -1.0f;
};

} // namespace Model::Base
