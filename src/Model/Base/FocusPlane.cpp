#include "Model/Base/FocusPlane.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/PlaneBody.h"
#include "Model/Base/ProjectVisitor.h"

#include <memory>

namespace Model::Base
{

using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;

FocusPlane::FocusPlane(Document* document) : Object(Kind::FocusPlane, false, document, TypeId) {}

FocusPlane* FocusPlane::Create(Document* document)
{
    auto plane = std::make_unique<FocusPlane>(document);
    plane->Body.Set(new Model::Base::Body(document), false);
    plane->BuildBody();
    return plane.release();
}

void FocusPlane::BuildBody()
{
    BuildPlaneBody(GetDocument(), Body.Get(), BodyKeySeed, Width.Get(), Depth.Get());
}

void FocusPlane::Notify(std::uint32_t code, bool recorded, bool undoRedo, bool fireTriggers)
{
    const bool attached = IsAttached();
    if (attached && (code == WidthId || code == DepthId))
        BuildBody();
    Object::Notify(code, recorded, undoRedo, fireTriggers);
    if (attached && code >= WidthId && code <= GridSpacingZId)
        Object::Notify(GeometryChanged, recorded, undoRedo, fireTriggers);
}

Selectable* FocusPlane::Clone(Document* target) const
{
    std::unique_ptr<FocusPlane> copy(Create(target));
    copy->CopyObjectProperties(*this);
    copy->Width.Set(Width.Get(), false);
    copy->Depth.Set(Depth.Get(), false);
    copy->GridSpacingX.Set(GridSpacingX.Get(), false);
    copy->GridSpacingZ.Set(GridSpacingZ.Get(), false);
    if (const Model::Base::Body* body = Body.Get())
        copy->Body.Set(body->Clone(target), false);
    copy->BuildBody();
    return copy.release();
}

bool FocusPlane::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitFocusPlane(this);
    return true;
}

Extent FocusPlane::GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t,
                             const Model::Plots::PlotStyle*, const TextMetrics*) const
{
    const Model::Base::Body* body = Body.Get();
    return body ? body->GetExtent(matrix * Transformation.Get()) : Extent();
}

bool FocusPlane::IsSupportedByVersion(const StreamingContext& context) const
{
    return context.GetFileVersion() > VersionSupportedAfter;
}

FocusPlane* FocusPlane::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    std::unique_ptr<FocusPlane> plane(Create(document));
    if (!Object::ReadStreamFields(*plane, context, reader, nullptr))
    {
        context.SetFailed();
        return nullptr;
    }
    *plane->Width.GetValuePointer() = reader.ReadFloat();
    *plane->Depth.GetValuePointer() = reader.ReadFloat();
    *plane->GridSpacingX.GetValuePointer() = reader.ReadFloat();
    *plane->GridSpacingZ.GetValuePointer() = reader.ReadFloat();
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    plane->BuildBody();
    return plane.release();
}

bool FocusPlane::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    if (!IsSupportedByVersion(context))
        return true;
    WriteStreamHeader(*this, writer);
    if (!WriteStreamFields(*this, context, writer))
        return false;
    writer.WriteFloat(Width.Get());
    writer.WriteFloat(Depth.Get());
    writer.WriteFloat(GridSpacingX.Get());
    writer.WriteFloat(GridSpacingZ.Get());
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Base
