#include "Model/Base/Selection.h"

#include "Model/Base/Document.h"
#include "Model/Base/Group.h"
#include "Model/Base/Object.h"
#include "Model/Base/Project.h"

#include <algorithm>

namespace Model::Base
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

bool IsCamera(const Selectable* node)
{
    const auto* object = dynamic_cast<const Object*>(node);
    return object && object->GetKind() == Object::Kind::Camera;
}

bool IsFocusPlane(const Selectable* node)
{
    const auto* object = dynamic_cast<const Object*>(node);
    return object && object->GetKind() == Object::Kind::FocusPlane;
}

// The outermost node above this one that is not the document itself (a node in a group of groups gives the
// outer group); the node itself when it stands directly in the document's list.
Selectable* OutermostHolder(Selectable* node)
{
    DocumentNode* ancestor =
        node->FindAncestor([](const DocumentNode* candidate) { return candidate->GetTypeId() != Document::TypeId; });
    auto* holder = dynamic_cast<Selectable*>(ancestor);
    return holder ? holder : node;
}

void SortByPickedDepth(std::vector<Selection::PickedNode>& picked)
{
    std::stable_sort(picked.begin(), picked.end(),
                     [](const Selection::PickedNode& a, const Selection::PickedNode& b) { return a.depth < b.depth; });
}

} // namespace

// Visitors

bool Selection::SetVisitor::EnterSelectable(Selectable* selectable)
{
    const auto* object = dynamic_cast<const Object*>(selectable);
    const bool value = object && !includeSpecial && IsSpecialKind(*object) ? false : select;
    selectable->SetSelected(value);
    return true;
}

bool Selection::ExistsVisitor::EnterSelectable(Selectable* selectable)
{
    if (selectable->IsSelected())
    {
        ++selectedCount;
        if (depth == 0)
            ++selectedTopLevelCount;
        if (IsFocusPlane(selectable))
            ++selectedFocusPlaneCount;
    }
    if (IsFocusPlane(selectable))
        ++focusPlaneCount;
    ++depth;
    return true;
}

void Selection::ExistsVisitor::LeaveSelectable(Selectable*)
{
    --depth;
}

bool Selection::CopyToHighlightVisitor::EnterSelectable(Selectable* selectable)
{
    selectable->Highlighted.Set(selectable->IsSelected(), false);
    return true;
}

bool Selection::RootGroupsCollector::EnterSelectable(Selectable*)
{
    ++depth;
    return true;
}

void Selection::RootGroupsCollector::LeaveSelectable(Selectable*)
{
    --depth;
}

void Selection::RootGroupsCollector::VisitGroup(Group* group)
{
    if (depth == 1)
        groups.push_back(group);
}

// Selection

Selection::Selection(Project& project) : project(project) {}

bool Selection::IsSpecialKind(const Object& object)
{
    switch (object.GetKind())
    {
    case Object::Kind::Camera:
    case Object::Kind::Smoke:
    case Object::Kind::ReportItem:
    case Object::Kind::FocusPlane:
    case Object::Kind::ReflectionPlane:
        return true;
    default:
        return false;
    }
}

Vector3f Selection::GetPosition(const Selectable* node)
{
    const auto* object = dynamic_cast<const Object*>(node);
    if (!object)
        return Vector3f();
    const Matrix4f& placement = object->Transformation.Get();
    return Vector3f(placement.m[12], placement.m[13], placement.m[14]);
}

float Selection::GetViewDepth(const Vector3f& p, const Matrix4f& view, std::int32_t projectionKind)
{
    const float* m = view.m;
    if (projectionKind == ProjectionKindX)
        return p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    return -(p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]);
}

void Selection::Clear()
{
    Document::ChangeScope scope(&project);
    SetVisitor visitor(false, true);
    visitor.filter = ProjectVisitor::FilterAll;
    visitor.scope = ProjectVisitor::ScopeObjectsAndViews;
    project.Accept(visitor, false);
}

void Selection::SelectNode(Selectable* node, bool select)
{
    if (!node)
        return;
    Document::ChangeScope scope(&project);
    SetVisitor visitor(select, true);
    node->Traverse(visitor);
}

void Selection::Invert(Selectable* node)
{
    // The node's members follow it, as they do when it is selected: a group toggled off does not leave its
    // members selected.
    SelectNode(node, !node->IsSelected());
}

// Modes: 0 replace (a click on a node that is already selected keeps the selection), 1 replace with exactly the
// node (its members are not selected with it), 2 add, 3 toggle. With selectGroups every picked node but a camera
// stands for its outermost group. One node, or several with nearestOnly (the nearest by the picked depth), is
// treated alone; several without nearestOnly are taken in the order of their positions' depth in the view.
bool Selection::ApplyPick(std::vector<PickedNode> picked, const Matrix4f& view, std::int32_t mode,
                          std::int32_t projectionKind, bool nearestOnly, bool selectGroups)
{
    Document::ChangeScope scope(&project);
    picked.erase(std::remove_if(picked.begin(), picked.end(), [](const PickedNode& p) { return !p.node; }),
                 picked.end());

    if (selectGroups)
    {
        for (PickedNode& entry : picked)
        {
            if (!IsCamera(entry.node))
                entry.node = OutermostHolder(entry.node);
        }
        // One entry per node; of several hits on the same node the nearest is kept.
        std::stable_sort(picked.begin(), picked.end(), [](const PickedNode& a, const PickedNode& b) {
            return a.node != b.node ? std::less<Selectable*>()(a.node, b.node) : a.depth < b.depth;
        });
        picked.erase(std::unique(picked.begin(), picked.end(),
                                 [](const PickedNode& a, const PickedNode& b) { return a.node == b.node; }),
                     picked.end());
    }

    if (picked.empty())
    {
        if (mode != ModeReplace)
            return false;
        Clear();
        return true;
    }

    if (picked.size() == 1 || nearestOnly)
    {
        SortByPickedDepth(picked);
        Selectable* node = picked.front().node;
        switch (mode)
        {
        case ModeReplace:
            if (node->IsSelected())
                return false;
            Clear();
            SelectNode(node, true);
            return true;
        case ModeReplaceWithNode:
            Clear();
            node->SetSelected(true);
            return true;
        case ModeAdd:
            for (const PickedNode& entry : picked)
            {
                if (!entry.node->IsSelected())
                {
                    SelectNode(entry.node, true);
                    return true;
                }
            }
            return false;
        case ModeToggle:
            Invert(node);
            return true;
        default:
            return false;
        }
    }

    for (PickedNode& entry : picked)
        entry.depth = GetViewDepth(GetPosition(entry.node), view, projectionKind);
    SortByPickedDepth(picked);
    switch (mode)
    {
    case ModeReplace:
        Clear();
        for (const PickedNode& entry : picked)
            SelectNode(entry.node, true);
        return true;
    case ModeAdd: {
        bool changed = false;
        for (const PickedNode& entry : picked)
        {
            if (!entry.node->IsSelected())
            {
                SelectNode(entry.node, true);
                changed = true;
            }
        }
        return changed;
    }
    case ModeToggle:
        for (const PickedNode& entry : picked)
            Invert(entry.node);
        return true;
    default:
        return false;
    }
}

} // namespace Model::Base
