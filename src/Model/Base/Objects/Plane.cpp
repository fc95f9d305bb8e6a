/*
 * Keeps a width by depth rectangle and the generated mesh of its body in step. Width and Depth are
 * the source; BuildBody derives the mesh from them, and runs after a size change on an attached
 * plane, after a stream read and at the end of a clone. The reading and writing lambdas must keep
 * the same field order, since the record carries no field names here.
 */
#include "Model/Base/Objects/Plane.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Geometry/PlaneBody.h"

namespace Model::Base
{

using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;

// The property ids are offsets from the class's typeId: with 0x4F0000 and bodyIndex 3, width is
// 0x4F0001, depth 0x4F0002 and the body 0x4F0003. The Class is kept by reference, so it must
// outlive the plane.
Plane::Plane(const Class& planeClass, Document* document)
    : Object(planeClass.kind, false, document, planeClass.typeId),
      Width(this, static_cast<std::uint32_t>(planeClass.typeId) + 1, 12.0f),
      Depth(this, static_cast<std::uint32_t>(planeClass.typeId) + 2, 8.0f),
      Body(this, static_cast<std::uint32_t>(planeClass.typeId) + planeClass.bodyIndex), planeClass(planeClass)
{
}

void Plane::BuildBody()
{
    BuildPlaneBody(GetDocument(), Body.Get(), planeClass.bodyKeySeed, Width.Get(), Depth.Get());
}

void Plane::Notify(const Change& change)
{
    const bool attached = IsAttached();
    const std::uint32_t first = Width.GetPropertyId();
    if (attached && (change.code == first || change.code == Depth.GetPropertyId()))
        BuildBody();
    // The mesh is already rebuilt when the base hears of the change. The second notice goes
    // straight to Object::Notify, so GeometryChanged does not come back through this method.
    Object::Notify(change);
    if (attached && change.code >= first && change.code < first + planeClass.geometryIndices)
        Object::Notify(change.WithCode(GeometryChanged));
}

Extent Plane::GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t,
                        const Model::Plots::PlotStyle*, const TextMetrics*) const
{
    const Model::Base::Body* body = Body.Get();
    return body ? body->GetExtent(matrix * Transformation.Get()) : Extent();
}

bool Plane::IsSupportedByVersion(const StreamingContext& context) const
{
    return context.GetFileVersion() > planeClass.versionSupportedAfter;
}

void Plane::ReadClassFields(StreamReader&) {}

void Plane::WriteClassFields(StreamWriter&) const {}

void Plane::CopyClassFields(const Plane&) {}

Plane* Plane::ReadStreamContent(std::unique_ptr<Plane> plane, StreamingContext& context, StreamReader& reader)
{
    Plane* read = ReadStreamRecord(std::move(plane), context, reader, [&](Plane& p) {
        *p.Width.GetValuePointer() = reader.ReadFloat();
        *p.Depth.GetValuePointer() = reader.ReadFloat();
        p.ReadClassFields(reader);
    });
    // The fields were written through raw pointers, which notifies nobody, so the mesh must be
    // built here.
    if (read)
        read->BuildBody();
    return read;
}

bool Plane::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    return WriteStreamRecord(context, writer, [&] {
        writer.WriteFloat(Width.Get());
        writer.WriteFloat(Depth.Get());
        WriteClassFields(writer);
    });
}

Selectable* Plane::CloneInto(std::unique_ptr<Plane> copy) const
{
    copy->CopyObjectProperties(*this);
    copy->Width.Set(Width.Get(), false);
    copy->Depth.Set(Depth.Get(), false);
    copy->CopyClassFields(*this);
    if (const Model::Base::Body* body = Body.Get())
        copy->Body.Set(body->Clone(copy->GetDocument()), false);
    copy->BuildBody();
    return copy.release();
}

} // namespace Model::Base
