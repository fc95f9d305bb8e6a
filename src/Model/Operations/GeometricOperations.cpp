/*
 * Moves objects and their material mappings through visitors walked over the project or over one
 * selectable. TransformOperation does the moving for the others: aligning and spreading measure an
 * item with GetExtentOperation, turn the result into a translation along one axis and hand it to
 * TransformOperation::ExecuteOn. The visitors that care about groups count the nesting in depth,
 * raised on entering and lowered on leaving, which tells them whether an object stands alone or
 * lies inside a group. The operations at the end pass one call on to each visited object.
 */
#include "Model/Operations/GeometricOperations.h"

#include "Model/Base/Objects/Annotation.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"

#include <algorithm>

namespace Model::Operations
{

using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Base::Document;
using Model::Base::Group;
using Model::Base::Object;

namespace
{

// An axis other than 0 or 1 reads z, the same fallback TranslationAlong uses, so measuring and
// moving agree on the axis.
float Component(const Vector3f& v, std::int32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// A translation by the distance along one axis (0 x, 1 y, anything else z).
Matrix4f TranslationAlong(std::int32_t axis, float distance)
{
    return Matrix4f::Translation(axis == 0 ? distance : 0.0f, axis == 1 ? distance : 0.0f,
                                 axis != 0 && axis != 1 ? distance : 0.0f);
}

} // namespace

// Transform

TransformOperation::TransformOperation(std::int32_t target, const Matrix4f& matrix, std::int32_t pivotMode,
                                       std::int32_t selectionKind, bool record)
    : ProjectVisitor(selectionKind == KindSelected ? FilterSelected
                     : selectionKind == KindMarked ? FilterMarked
                                                   : FilterAll,
                     ScopeObjectsAndViews),
      target(target), matrix(matrix), pivotMode(pivotMode), selectionKind(selectionKind), record(record)
{
}

bool TransformOperation::EnterGroup(Group* group)
{
    // Only the outermost group works out groupMatrix, from the mean position of all objects inside
    // it. Nested groups reuse it, so the relative placement of the members survives the move.
    if (depth == 0)
    {
        Vector3f center;
        GetCenterOperation::Execute(group, center);
        switch (pivotMode)
        {
        case Object::ModeApply:
            groupMatrix = matrix;
            break;
        case Object::ModeAboutOrigin:
            // Read from the right: bring the center to the origin, apply the matrix, move back.
            // The center is thereby the fixed point of a rotation or scaling.
            groupMatrix = Matrix4f::Translation(center) * matrix * Matrix4f::Translation(-center);
            break;
        case Object::ModeDisplaceOrigin:
            // Keeps only the shift that the matrix gives the center. With the center at (2, 0, 0)
            // and a quarter turn that takes it to (0, 2, 0), the group moves by (-2, 2, 0) and is
            // not turned.
            groupMatrix = Matrix4f::Translation(Matrix4f::TransformPoint(matrix, center) - center);
            break;
        default:
            break;
        }
    }
    ++depth;
    return true;
}

void TransformOperation::LeaveGroup(Group*)
{
    --depth;
}

void TransformOperation::TransformAtTopLevel(Object* object)
{
    // Passes the caller's matrix and pivot mode on unchanged, so the pivot is the object's own
    // matter and not the group's.
    object->Transform(target, matrix, pivotMode, record);
}

void TransformOperation::VisitAnnotation(Model::Base::Annotation* annotation)
{
    // A label in a group follows groupMatrix only if its host is transformed too or it has no
    // host. If, say, the label is selected and its host is not, it is handled like an object
    // outside any group. When everything is transformed, the host takes part in any case.
    const Object* host = annotation->GetHostObject();
    const bool hostTakesPart = !host || (selectionKind == KindSelected ? host->IsSelected()
                                         : selectionKind == KindMarked ? host->IsMarked()
                                                                       : true);
    if (depth > 0 && !hostTakesPart)
        TransformAtTopLevel(annotation);
    else
        VisitObject(annotation);
}

void TransformOperation::VisitObject(Object* object)
{
    if (depth == 0)
        TransformAtTopLevel(object);
    else
        object->Transform(target, groupMatrix, Object::ModeApply, record);
}

void TransformOperation::Execute(Model::Base::Project& project, std::int32_t target, const Matrix4f& matrix,
                                 std::int32_t pivotMode, std::int32_t selectionKind, bool record)
{
    TransformOperation operation(target, matrix, pivotMode, selectionKind, record);
    Document::ChangeScope change(&project);
    project.Accept(operation, true);
}

void TransformOperation::ExecuteOn(Model::Base::Selectable* selectable, std::int32_t target, const Matrix4f& matrix,
                                   std::int32_t pivotMode, std::int32_t selectionKind, bool record)
{
    if (!selectable)
        return;
    TransformOperation operation(target, matrix, pivotMode, selectionKind, record);
    // Align and spread call this once per item while their own change is open on the project; this
    // scope then joins it, so all the items end up in one undo group.
    Document::ChangeScope change(selectable->GetDocument());
    selectable->Traverse(operation);
}

// Align

AlignOperation::AlignOperation(std::int32_t filter, const GetExtentOperation::ViewArguments& arguments,
                               std::int32_t side, std::int32_t axis, std::int32_t transformTarget,
                               float targetCoordinate)
    : ProjectVisitor(filter, ScopeObjectsAndViews), arguments(arguments), side(side), axis(axis),
      transformTarget(transformTarget), targetCoordinate(targetCoordinate)
{
}

void AlignOperation::Align(Model::Base::Selectable* item, std::int32_t target)
{
    // Measures the selected objects of the item, the same ones that the KindSelected transform
    // below moves. An item without a valid box stays where it is.
    const Extent extent = GetExtentOperation::ExecuteOnSelectable(item, arguments);
    if (!extent.Valid)
        return;
    const float low = Component(extent.Min, axis);
    const float high = Component(extent.Max, axis);
    // For a box from 2 to 6 on the axis, Centre gives (2 + 6) * 0.5 = 4; with a target coordinate
    // of 10 the item moves by +6. Any side other than Minimum and Centre uses the high end.
    const float coordinate = side == Minimum ? low : side == Centre ? (low + high) * 0.5f : high;
    TransformOperation::ExecuteOn(item, target, TranslationAlong(axis, targetCoordinate - coordinate),
                                  Object::ModeApply, TransformOperation::KindSelected, true);
}

bool AlignOperation::EnterGroup(Group* group)
{
    Align(group, Object::TargetWorld);
    ++depth;
    return true;
}

void AlignOperation::LeaveGroup(Group*)
{
    --depth;
}

void AlignOperation::VisitLightingFixture(Model::Base::LightingFixture* fixture)
{
    // A hosted fixture is no item of its own: aligned by its own box, it would be shifted
    // separately from its host.
    if (IsHostedLightingFixture(fixture))
        return;
    VisitObject(fixture);
}

void AlignOperation::VisitObject(Object* object)
{
    if (depth == 0 && !IsLabel(*object))
        Align(object, transformTarget);
}

void AlignOperation::Run(Model::Base::Project& project)
{
    Document::ChangeScope change(&project);
    project.Accept(*this, true);
}

// Spread evenly

int SpreadEvenOperation::ItemSortComparer::Compare(const Item& a, const Item& b) const
{
    // For an axis out of range all items compare equal, which is still a valid ordering for
    // std::sort.
    if (axis < 0 || axis > 2)
        return 0;
    const float p = Component(a.center, axis);
    const float q = Component(b.center, axis);
    return p < q ? -1 : q < p ? 1 : 0;
}

namespace
{

bool CenterOf(Model::Base::Selectable* item, const GetExtentOperation::ViewArguments& arguments, Vector3f& center)
{
    const Extent extent = GetExtentOperation::ExecuteOnSelectable(item, arguments);
    if (!extent.Valid)
        return false;
    // The middle of the box, not the mean of the positions that GetCenterOperation gives, so
    // spreading goes by the visible size of an item.
    center = (extent.Min + extent.Max) * 0.5f;
    return true;
}

} // namespace

bool SpreadEvenOperation::ItemCollectionVisitor::EnterGroup(Group* group)
{
    Item item;
    item.group = group;
    // Only outermost groups become items. The depth rises even if the group is not collected, so
    // its members are not picked up singly either.
    if (depth == 0 && PassesFilter(group) && CenterOf(group, arguments, item.center))
        items.push_back(item);
    ++depth;
    return true;
}

void SpreadEvenOperation::ItemCollectionVisitor::LeaveGroup(Group*)
{
    --depth;
}

void SpreadEvenOperation::ItemCollectionVisitor::VisitLightingFixture(Model::Base::LightingFixture* fixture)
{
    if (!IsHostedLightingFixture(fixture))
        VisitObject(fixture);
}

void SpreadEvenOperation::ItemCollectionVisitor::VisitObject(Object* object)
{
    Item item;
    item.object = object;
    if (depth == 0 && !IsLabel(*object) && CenterOf(object, arguments, item.center))
        items.push_back(item);
}

void SpreadEvenOperation::Execute(Model::Base::Project& project, std::int32_t view, std::int32_t mode,
                                  const Model::Plots::PlotStyle* plotStyle, const Model::Base::TextMetrics* textMetrics,
                                  std::int32_t axis, std::int32_t transformTarget)
{
    GetExtentOperation::ViewArguments arguments;
    arguments.view = view;
    arguments.mode = mode;
    arguments.plotStyle = plotStyle;
    arguments.textMetrics = textMetrics;
    Document::ChangeScope change(&project);
    ItemCollectionVisitor collector(arguments);
    project.Accept(collector, true);
    std::vector<Item>& items = collector.items;
    const std::size_t n = items.size();
    // The two outer items stay in place, so at least three are needed for one to move.
    if (n <= 2)
        return;
    const ItemSortComparer comparer(axis);
    std::sort(items.begin(), items.end(),
              [&comparer](const Item& a, const Item& b) { return comparer.Compare(a, b) < 0; });
    const float first = Component(items.front().center, axis);
    const float last = Component(items.back().center, axis);
    // Centers at 0, 1, 2 and 9 give a step of 9 / 3 = 3. The inner two belong at 3 and 6, so they
    // move by +2 and +4.
    const float step = (last - first) / static_cast<float>(n - 1);
    for (std::size_t i = 1; i + 1 < n; ++i)
    {
        const Item& item = items[i];
        // Uses the center stored during collection, so moving one item does not disturb the
        // distances of those after it.
        const float distance = step * static_cast<float>(i) + first - Component(item.center, axis);
        // The collector sets either group or object in an item, never both. Groups are moved in
        // world space whatever transformTarget says, which applies to single objects alone.
        Model::Base::Selectable* node = item.group ? static_cast<Model::Base::Selectable*>(item.group) : item.object;
        TransformOperation::ExecuteOn(node, item.group ? Object::TargetWorld : transformTarget,
                                      TranslationAlong(axis, distance), Object::ModeApply,
                                      TransformOperation::KindSelected, true);
    }
}

// One-call operations

void ResetTransformationOperation::VisitObject(Object* object)
{
    object->ResetTransformation(target, true);
}

void TransformMaterialMappingOperation::VisitObject(Object* object)
{
    object->TransformMaterialMapping(matrix, record);
}

void TransformMaterialMappingOperation::Run()
{
    // Stays open for the whole walk, so the mapping edits of all visited objects fall into the
    // same undo group.
    Document::ChangeScope change(&project);
    project.Accept(*this, true);
}

void SetMaterialMappingTransformationOperation::VisitObject(Object* object)
{
    object->SetMaterialMappingTransformation(matrix, true);
}

void ResetMaterialMappingTransformationOperation::VisitObject(Object* object)
{
    object->ResetMaterialMappingTransformation(true);
}

} // namespace Model::Operations
