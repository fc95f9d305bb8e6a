/*
 * Supplies the ids, version limit and mesh seed that make a Plane a reflection plane, and leaves
 * size, mesh, stream record and copying to the base. Create, Clone and ReadStream each start from
 * a plane made by CreatePlane.
 */
#include "Model/Base/Objects/ReflectionPlane.h"

#include "Model/Base/Document/ProjectVisitor.h"

#include <memory>

namespace Model::Base
{

using Core::IO::StreamingContext;
using Core::IO::StreamReader;

// Only width and depth move the drawn plane.
const Plane::Class ReflectionPlane::PlaneClass{Kind::ReflectionPlane, TypeId, BodyKeySeed, VersionSupportedAfter, 3, 2};

ReflectionPlane::ReflectionPlane(Document* document) : Plane(PlaneClass, document) {}

ReflectionPlane* ReflectionPlane::Create(Document* document)
{
    return CreatePlane<ReflectionPlane>(document);
}

Selectable* ReflectionPlane::Clone(Document* target) const
{
    // Create gives the copy a body and a 12 by 8 mesh first; CloneInto then puts this plane's size
    // in and builds again.
    return CloneInto(std::unique_ptr<Plane>(Create(target)));
}

bool ReflectionPlane::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitReflectionPlane(this);
    return true;
}

ReflectionPlane* ReflectionPlane::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    return ReadPlaneStream<ReflectionPlane>(context, reader, document);
}

void ProjectVisitor::VisitReflectionPlane(ReflectionPlane* plane)
{
    VisitObject(plane);
}

} // namespace Model::Base
