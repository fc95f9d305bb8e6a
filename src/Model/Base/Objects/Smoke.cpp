/*
 * Keeps a haze box in step with three sources: edits of its properties, the geometry of the
 * project and DMX levels. Changes to an attached smoke arrive at Notify, which refits the box or
 * gives it a new mesh; a fit sets the three sizes, and these sets lead back there. Meshes come
 * from a store shared through the project and are found by a key made of the size. Code that fills
 * a smoke before it is attached, as creating, cloning and reading do, has to call BuildBody itself
 * once the sizes are in place.
 */
#include "Model/Base/Objects/Smoke.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/SuperFastHash.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Model::Base
{

using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

constexpr const char16_t* ChannelNames[] = {u"Density Coarse", u"Density Fine", u"Variation Coarse", u"Variation Fine"};

// The world extent of the objects a fitted box encloses.
class ProjectExtentsVisitor : public ProjectVisitor
{
public:
    ProjectExtentsVisitor() : ProjectVisitor(FilterNotMarked, ScopeObjects) {}

    // Smoke and snappers arrive here too, because the base visitor's VisitSmoke and VisitSnapper
    // pass them on.
    void VisitObject(Object* object) override
    {
        switch (object->GetKind())
        {
        case Object::Kind::Camera:
        // Counting smoke would feed the box back into its own fit: the margins would widen it by
        // another 8 m at each refit.
        case Object::Kind::Smoke:
        case Object::Kind::ReportItem:
        case Object::Kind::FocusPlane:
        case Object::Kind::ReflectionPlane:
            return;
        default:
            break;
        }
        // View 3 (no plot view), mode 0, options 1 (no plot style, no text metrics): the world extent.
        extent.Include(object->GetExtent(3, Matrix4f::Identity, 0, 1, nullptr, nullptr));
    }

    Extent extent;
};

// Cells along an edge: one every 4 m, at least one; a size that is not a finite number gives one.
std::uint64_t RawCellCount(float size)
{
    // A 10 m edge gives 2.5 and so 2 cells, as the cast below drops the fraction.
    const double quarter = double(size) * 0.25;
    // The negated test also catches NaN, for which each comparison is false, as well as zero and
    // negative sizes.
    if (!(quarter >= 1.0) || !std::isfinite(quarter))
        return 1;
    // The cap comes before the cast, since converting a double too large for the integer type is
    // undefined.
    return static_cast<std::uint64_t>(std::min(quarter, 1.0e12));
}

} // namespace

Smoke::CellCounts Smoke::GetCellCounts(float width, float height, float depth)
{
    std::uint64_t counts[3] = {RawCellCount(width), RawCellCount(height), RawCellCount(depth)};
    // One long edge coarsens all three, so the cells keep roughly their shape. A box of 500 x 40 x
    // 8 m starts with 125, 10 and 2 cells and ends with 12, 1 and 1; the last would be 0 without
    // the lower bound.
    if (std::any_of(std::begin(counts), std::end(counts), [](std::uint64_t n) { return n > 100; }))
        for (std::uint64_t& n : counts)
            n = std::max<std::uint64_t>(n / 10, 1);
    // Past the rule above only a box beyond any fitted size (over 4 km) comes here.
    for (std::uint64_t& n : counts)
        n = std::min<std::uint64_t>(n, MaxCellCount);
    return CellCounts{static_cast<std::uint32_t>(counts[0]), static_cast<std::uint32_t>(counts[1]),
                      static_cast<std::uint32_t>(counts[2])};
}

std::int32_t Smoke::GetBodyKey(float width, float height, float depth)
{
    // SuperFastHash updates the state in place, so the same three sizes in the same order give the
    // same key.
    std::uint32_t state = BodyKeySeed;
    Core::SuperFastHash(state, Vector3f(width, height, depth));
    return static_cast<std::int32_t>(state);
}

Smoke::Smoke(Document* document)
    : DmxPatchedObject(Kind::Smoke, false, document, TypeId), Patch(this, PatchId, ProjectServices::UniversesOf(document))
{
    // Without project services the reference stays null, and FitToProject does nothing for such a
    // document.
    ProjectReference.Set(ProjectServices::OfDocument(document) ? document : nullptr, false);
}

// The caller owns the result. Until the release the unique pointer holds it, so an exception on
// the way frees the half-made smoke.
Smoke* Smoke::Create(Document* document)
{
    auto smoke = std::make_unique<Smoke>(document);
    smoke->Body.Set(new Model::Base::Body(document), false);
    smoke->BuildBody();
    return smoke.release();
}

void Smoke::BuildBody()
{
    Model::Base::Body* body = Body.Get();
    if (!body)
        return;
    const float w = Width.Get(), h = Height.Get(), d = Depth.Get();
    const std::int32_t key = GetBodyKey(w, h, d);
    Document* project = GetDocument();
    BodyModelStore* store = ProjectServices::BodyModelStoreOf(project);
    // Boxes of equal size share one stored mesh; the grids below are built only when the store has
    // none for this key.
    Core::Types::Ref<StoredBodyModel> handle = StoredBodyModel::Lookup(key, store);
    if (!handle)
    {
        const CellCounts n = GetCellCounts(w, h, d);
        BodyModelBuilder builder(ProjectServices::ImageStoreOf(project));
        const Vector3f up(0.0f, h, 0.0f), across(w, 0.0f, 0.0f), back(0.0f, 0.0f, -d), along(0.0f, 0.0f, d);
        // Each grid is a corner, two edge vectors and two counts. The counts stand in the opposite
        // order to the vectors: n.x belongs to across, the second one, and n.y to up. The six
        // calls make the front, back, top, bottom, left and right faces.
        builder.AddGrid(Vector3f(-w / 2, -h / 2, d / 2), up, across, n.x, n.y);
        builder.AddGrid(Vector3f(-w / 2, -h / 2, -d / 2), up, across, n.x, n.y);
        builder.AddGrid(Vector3f(-w / 2, h / 2, d / 2), back, across, n.x, n.z);
        builder.AddGrid(Vector3f(-w / 2, -h / 2, d / 2), back, across, n.x, n.z);
        builder.AddGrid(Vector3f(-w / 2, -h / 2, -d / 2), up, along, n.z, n.y);
        builder.AddGrid(Vector3f(w / 2, -h / 2, -d / 2), up, along, n.z, n.y);
        handle = StoredBodyModel::Insert(key, builder.Build(), store);
    }
    // No undo step is needed: the mesh follows from the sizes, and undoing a size change brings
    // Notify back here.
    body->BodyModel.Set(handle, false);
}

void Smoke::FitToProject(bool record)
{
    Document* project = GetDocument();
    ProjectServices* services = ProjectServices::OfDocument(project);
    if (!services)
        return;
    ProjectExtentsVisitor visitor;
    services->Accept(visitor, true);
    // With nothing to enclose both corners are the origin, and the margins alone give a box of 8 x
    // 15 x 8 m.
    const Vector3f low = visitor.extent.Valid ? visitor.extent.Min : Vector3f();
    const Vector3f high = visitor.extent.Valid ? visitor.extent.Max : Vector3f();
    // Limited to the largest size first, then raised to the smallest (NaN ends at the smallest).
    auto fitted = [](float size) {
        // std::min returns its first argument when that is NaN, and the >= test then fails, which
        // picks the smallest size.
        const float limited = std::min(size, MaxFittedSize);
        return limited >= MinFittedSize ? limited : MinFittedSize;
    };
    Document::ChangeScope scope(project);
    // The centre is raised by half the difference between the margins above and below. Objects
    // from y = 0 to 6 give a height of 21 and a centre at 5.5, so the box reaches from -5 to 16.
    // The new matrix is a pure translation and drops any rotation, which keeps the box parallel to
    // the world axes of the extent.
    Transformation.Set(Matrix4f::Translation((low.x + high.x) / 2, (low.y + high.y) / 2 + 2.5f, (low.z + high.z) / 2),
                       record);
    Width.Set(fitted(high.x - low.x + 8.0f), record);
    Height.Set(fitted(high.y - low.y + 10.0f + 5.0f), record);
    Depth.Set(fitted(high.z - low.z + 8.0f), record);
}

void Smoke::Notify(const Change& change)
{
    const bool attached = IsAttached();
    if (attached)
    {
        if (change.code == AutoSizeId)
        {
            // Undo and redo bring back the recorded placement and sizes themselves; a fit here
            // would overwrite them and record new steps.
            if (AutoSize.Get() && !change.IsUndoRedo())
                FitToProject(true);
        }
        else if (change.code >= WidthId && change.code <= DepthId)
            BuildBody();
        else if (change.code == PatchId)
            OnPatchChanged(change.origin);
    }
    // The mesh is already rebuilt at this point, so whoever hears the change finds the new body.
    Object::Notify(change);
    if (attached && change.code >= AutoSizeId && change.code <= DepthId)
        Object::Notify(change.WithCode(GeometryChanged));
}

void Smoke::OnNodeNotification(DocumentNode* source, const Change& change)
{
    // A frame of the patched universe is heard there.
    DmxPatchedObject::OnNodeNotification(source, change);
    // This refit follows someone else's edit, so it records no undo step of its own.
    if (IsAttached() && change.code == ProjectServices::GeometryChangedCode && source == ProjectReference.Get() &&
        AutoSize.Get())
        FitToProject(false);
}

void Smoke::ApplyDmx()
{
    DmxLevels l;
    if (!TakeDmxLevels(l))
        return;
    // The coarse channel is the high byte: levels 128 and 0 give 32768 / 65535, just over 0.5, and
    // 255 and 255 give exactly 1.
    const float density = float(l[0] * 256 + l[1]) / 65535.0f;
    const float variation = float(l[2] * 256 + l[3]) / 65535.0f;
    // The comparison is with what DMX last set, not with the properties, so a value edited by hand
    // stays until its level moves. The initial -1 lies outside 0 to 1, which makes the first
    // levels count.
    if (density == appliedDensity && variation == appliedVariation)
        return;
    Document::ChangeScope scope(GetDocument());
    if (variation != appliedVariation)
    {
        Variation.Set(variation, false);
        appliedVariation = variation;
    }
    if (density != appliedDensity)
    {
        Density.Set(density, false);
        appliedDensity = density;
    }
}

Selectable* Smoke::Clone(Document* target) const
{
    std::unique_ptr<Smoke> copy(Create(target));
    copy->CopyObjectProperties(*this);
    copy->AutoSize.Set(AutoSize.Get(), false);
    copy->Width.Set(Width.Get(), false);
    copy->Height.Set(Height.Get(), false);
    copy->Depth.Set(Depth.Get(), false);
    copy->Density.Set(Density.Get(), false);
    copy->Variation.Set(Variation.Get(), false);
    if (const Model::Base::Body* body = Body.Get())
        copy->Body.Set(body->Clone(target), false);
    // The sizes were set on an unattached copy, so the mesh is fetched here, from the store of the
    // target document.
    copy->BuildBody();
    return copy.release();
}

bool Smoke::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitSmoke(this);
    return true;
}

void Smoke::GetOperationsMask(OperationsMask& mask) const
{
    Object::GetOperationsMask(mask);
    if (AutoSize.Get())
        for (int byte : {29, 55, 57, 73})
            mask.Set(byte);
}

// The smoke's own placement applies first, then the caller's matrix; the other arguments have no
// effect.
Extent Smoke::GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t,
                        const Model::Plots::PlotStyle*, const TextMetrics*) const
{
    const Model::Base::Body* body = Body.Get();
    return body ? body->GetExtent(matrix * Transformation.Get()) : Extent();
}

String Smoke::GetMake() const
{
    return String(u"Showdeck");
}

String Smoke::GetModel() const
{
    return String(u"Smoke");
}

String Smoke::GetChannelName(std::uint32_t index) const
{
    return String(index < std::size(ChannelNames) ? ChannelNames[index] : u"");
}

Smoke* Smoke::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    // Values go straight into the properties, past Set, so loading causes no notification or undo
    // step. The order of the reads must match WriteStream.
    Smoke* smoke = ReadStreamRecord(std::unique_ptr<Smoke>(Create(document)), context, reader, [&](Smoke& s) {
        *s.AutoSize.GetValuePointer() = reader.ReadUInt8() != 0;
        *s.Width.GetValuePointer() = reader.ReadFloat();
        *s.Height.GetValuePointer() = reader.ReadFloat();
        *s.Depth.GetValuePointer() = reader.ReadFloat();
        *s.Density.GetValuePointer() = reader.ReadFloat();
        *s.Variation.GetValuePointer() = reader.ReadFloat();
        *s.EdgeSoftness.GetValuePointer() =
            context.GetFileVersion() >= VersionEdgeSoftness ? reader.ReadFloat() : OldEdgeSoftness;
        s.Patch.ReadStream(context, reader);
    });
    // The stored sizes replaced the defaults that Create built its mesh for; a failed read leaves
    // null here.
    if (smoke)
        smoke->BuildBody();
    return smoke;
}

bool Smoke::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    // Every version holds a haze volume.
    return WriteStreamRecord(context, writer, [&] {
        writer.WriteUInt8(AutoSize.Get() ? 1 : 0);
        writer.WriteFloat(Width.Get());
        writer.WriteFloat(Height.Get());
        writer.WriteFloat(Depth.Get());
        writer.WriteFloat(Density.Get());
        writer.WriteFloat(Variation.Get());
        // Must be the same test as in ReadStream, or the patch after it would be read from the
        // wrong position.
        if (context.GetFileVersion() >= VersionEdgeSoftness)
            writer.WriteFloat(EdgeSoftness.Get());
        Patch.WriteStream(writer);
    });
}

void ProjectVisitor::VisitSmoke(Smoke* smoke)
{
    VisitObject(smoke);
}

} // namespace Model::Base
