/*
 * Supplies what is specific to the focus plane and leaves the rest to Plane. PlaneClass hands the
 * class's constants to the base constructor, while creation, cloning and stream reading go through
 * the base's helpers. The class-field methods add the two grid spacings to reading, writing and
 * copying.
 */
#include "Model/Base/Objects/FocusPlane.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <memory>

namespace Model::Base
{

using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;

// Width, depth and the two grid spacings move the drawn plane.
const Plane::Class FocusPlane::PlaneClass{Kind::FocusPlane, TypeId, BodyKeySeed, VersionSupportedAfter, 5, 4};

FocusPlane::FocusPlane(Document* document) : Plane(PlaneClass, document) {}

FocusPlane* FocusPlane::Create(Document* document)
{
    return CreatePlane<FocusPlane>(document);
}

Selectable* FocusPlane::Clone(Document* target) const
{
    return CloneInto(std::unique_ptr<Plane>(Create(target)));
}

bool FocusPlane::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitFocusPlane(this);
    return true;
}

FocusPlane* FocusPlane::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    return ReadPlaneStream<FocusPlane>(context, reader, document);
}

// The order must match WriteClassFields: the floats carry no tag, so swapping one side alone would
// read spacings of 1.0 and 2.0 back as 2.0 and 1.0.
void FocusPlane::ReadClassFields(StreamReader& reader)
{
    *GridSpacingX.GetValuePointer() = reader.ReadFloat();
    *GridSpacingZ.GetValuePointer() = reader.ReadFloat();
}

void FocusPlane::WriteClassFields(StreamWriter& writer) const
{
    writer.WriteFloat(GridSpacingX.Get());
    writer.WriteFloat(GridSpacingZ.Get());
}

void FocusPlane::CopyClassFields(const Plane& other)
{
    // The cast is unchecked, so the caller must pass a FocusPlane.
    const auto& plane = static_cast<const FocusPlane&>(other);
    GridSpacingX.Set(plane.GridSpacingX.Get(), false);
    GridSpacingZ.Set(plane.GridSpacingZ.Get(), false);
}

void ProjectVisitor::VisitFocusPlane(FocusPlane* plane)
{
    VisitObject(plane);
}

} // namespace Model::Base
