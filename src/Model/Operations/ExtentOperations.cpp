/*
 * Measures objects by walking a visitor over them: joint boxes grow through Include, and mean
 * positions through a sum and a count. The static run functions build the operation on the stack,
 * walk it and read the result out of it afterwards. The extent queries take the document's read
 * lock before the walk starts, while the center query relies on its caller's lock. When nothing is
 * visited, the extent comes back as it was constructed.
 */
#include "Model/Operations/ExtentOperations.h"

#include "Model/Base/Document/Document.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Objects/Selectable.h"

namespace Model::Operations
{

using Core::Types::Composite::Extent;
using Core::Types::Composite::Vector3f;
using Model::Base::Document;
using Model::Base::Object;

bool IsLabel(const Object& object)
{
    return object.GetKind() == Object::Kind::Registrant;
}

bool IsHostedLightingFixture(const Model::Base::Selectable* selectable)
{
    // A null selectable is allowed: dynamic_cast turns null into null, and the answer is false.
    const auto* fixture = dynamic_cast<const Model::Base::LightingFixture*>(selectable);
    return fixture && fixture->HostFixture.Get() != nullptr;
}

GetExtentOperation::GetExtentOperation(std::int32_t filter, const ViewArguments& arguments, bool everyKind)
    : ProjectVisitor(filter, ScopeObjectsAndViews), arguments(arguments), everyKind(everyKind)
{
}

void GetExtentOperation::VisitObject(Object* object)
{
    if (!everyKind && object->IsSpecialKind())
        return;
    extent.Include(object->GetExtent(arguments.view, arguments.matrix, arguments.mode, arguments.options,
                                     arguments.plotStyle, arguments.textMetrics));
}

Extent GetExtentOperation::Execute(Document& project, const ViewArguments& arguments, bool selectedOnly)
{
    // selectedOnly goes in twice: it picks the filter and also admits every kind, so a selected
    // camera is measured although a query over the whole project leaves it out.
    GetExtentOperation operation(selectedOnly ? FilterSelected : FilterAll, arguments, selectedOnly);
    Document::ReadScope read(&project);
    if (Model::Base::ProjectServices* services = Model::Base::ProjectServices::OfDocument(&project))
        services->Accept(operation, true);
    return operation.extent;
}

Extent GetExtentOperation::ExecuteOnList(std::span<Model::Base::Selectable* const> list,
                                         const Model::Base::TextMetrics* textMetrics)
{
    ViewArguments arguments;
    arguments.view = 4;
    arguments.options = 1;
    arguments.textMetrics = textMetrics;
    GetExtentOperation operation(FilterAll, arguments, true);
    // The first entry supplies the document to lock, so it has to be set for anything to be
    // measured; null entries further on are just skipped.
    if (list.empty() || !list.front())
        return operation.extent;
    Document::ReadScope read(list.front()->GetDocument());
    for (Model::Base::Selectable* selectable : list)
    {
        if (selectable)
            selectable->Traverse(operation);
    }
    return operation.extent;
}

Extent GetExtentOperation::ExecuteOnSelectable(Model::Base::Selectable* selectable, const ViewArguments& arguments)
{
    // Works on a copy so that options can be forced to 0 while the caller's arguments stay as they
    // are; view, matrix, mode and label sizing pass through.
    ViewArguments own = arguments;
    own.options = 0;
    GetExtentOperation operation(FilterSelected, own, true);
    if (!selectable)
        return operation.extent;
    Document::ReadScope read(selectable->GetDocument());
    selectable->Traverse(operation);
    return operation.extent;
}

void GetCenterOperation::VisitObject(Object* object)
{
    // Elements 12 to 14 of the matrix are its translation, so this averages the objects' origins
    // and not the middles of their boxes.
    const Core::Types::Composite::Matrix4f& placement = object->Transformation.Get();
    sum = sum + Vector3f(placement[12], placement[13], placement[14]);
    ++count;
}

bool GetCenterOperation::Execute(Model::Base::Selectable* selectable, Vector3f& center)
{
    if (!selectable)
        return false;
    GetCenterOperation operation;
    selectable->Traverse(operation);
    if (operation.count == 0)
        return false;
    // Objects at x = 2 and x = 6 give a sum of 8 and a count of 2, so the mean is 8 * 0.5 = 4. The
    // test above keeps the division away from a zero count.
    center = operation.sum * (1.0f / static_cast<float>(operation.count));
    return true;
}

void GetMaterialMappingExtentOperation::VisitObject(Object* object)
{
    extent.Include(object->GetMaterialMappingExtent(arguments.view, arguments.matrix, arguments.mode, arguments.options,
                                                    arguments.plotStyle, arguments.textMetrics));
}

} // namespace Model::Operations
