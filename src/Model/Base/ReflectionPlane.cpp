/*
 * Implements a flat object whose body is generated from its width and depth. Create, Clone and
 * ReadStream each finish by calling BuildBody, and Notify calls it when a size changes on an
 * attached plane, so the body follows the two values. In a stream the plane is its object fields
 * followed by width and depth.
 */
#include "Model/Base/ReflectionPlane.h"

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

ReflectionPlane::ReflectionPlane(Document* document) : Object(Kind::ReflectionPlane, false, document, TypeId) {}

ReflectionPlane* ReflectionPlane::Create(Document* document)
{
    auto plane = std::make_unique<ReflectionPlane>(document);
    // The body must be in place first, since BuildBody works on the one that Body holds.
    plane->Body.Set(new Model::Base::Body(document), false);
    plane->BuildBody();
    return plane.release();
}

void ReflectionPlane::BuildBody()
{
    BuildPlaneBody(GetDocument(), Body.Get(), BodyKeySeed, Width.Get(), Depth.Get());
}

void ReflectionPlane::Notify(std::uint32_t code, bool recorded, bool undoRedo, bool fireTriggers)
{
    const bool attached = IsAttached();
    // Unattached planes are not rebuilt here; Clone and ReadStream do it themselves after setting
    // the sizes.
    if (attached && (code == WidthId || code == DepthId))
        BuildBody();
    Object::Notify(code, recorded, undoRedo, fireTriggers);
        Object::Notify(GeometryChanged, recorded, undoRedo, fireTriggers);
}

Selectable* ReflectionPlane::Clone(Document* target) const
{
    std::unique_ptr<ReflectionPlane> copy(Create(target));
    copy->CopyObjectProperties(*this);
    copy->Width.Set(Width.Get(), false);
    copy->Depth.Set(Depth.Get(), false);
    // Replaces the body made by Create; a source without one leaves that body in use.
    if (const Model::Base::Body* body = Body.Get())
        copy->Body.Set(body->Clone(target), false);
    copy->BuildBody();
    return copy.release();
}

bool ReflectionPlane::Accept(ProjectVisitor& visitor)
{
    // A refused plane is never shown to the visitor, and false tells the caller so.
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitReflectionPlane(this);
    return true;
}

Extent ReflectionPlane::GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t,
                             const Model::Plots::PlotStyle*, const TextMetrics*) const
{
    const Model::Base::Body* body = Body.Get();
    return body ? body->GetExtent(matrix * Transformation.Get()) : Extent();
}

// The comparison is strict: a file of exactly VersionSupportedAfter does not take this class.
bool ReflectionPlane::IsSupportedByVersion(const StreamingContext& context) const
{
    return context.GetFileVersion() > VersionSupportedAfter;
}

// Starts at the object fields, so the header that WriteStream puts before them must already be
// consumed. The caller owns the result.
ReflectionPlane* ReflectionPlane::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    std::unique_ptr<ReflectionPlane> plane(Create(document));
    if (!Object::ReadStreamFields(*plane, context, reader, nullptr))
    {
        context.SetFailed();
        return nullptr;
    }
    *plane->Width.GetValuePointer() = reader.ReadFloat();
    *plane->Depth.GetValuePointer() = reader.ReadFloat();
    // One check covers both floats, before a body is built from them.
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    plane->BuildBody();
    return plane.release();
}

bool ReflectionPlane::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    // Leaving the plane out of an older file counts as success, with nothing written.
    if (!IsSupportedByVersion(context))
        return true;
    WriteStreamHeader(*this, writer);
    if (!WriteStreamFields(*this, context, writer))
        return false;
    writer.WriteFloat(Width.Get());
    writer.WriteFloat(Depth.Get());
    if (writer.HasFailed())
        context.SetFailed();
    // Also false if the context had already failed earlier.
    return !context.HasFailed();
}

} // namespace Model::Base
