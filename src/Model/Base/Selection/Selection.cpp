/*
 * Keeps a project's selection and carries out the commands that work on it: picking, grouping,
 * ungrouping, numbering, duplicating and deleting. The selection itself lives in the selectables,
 * as a flag and an order number, and this class holds only a reference to the project. Flags are
 * set and counted by visitors walking the node tree, while the commands that restructure the
 * project edit its object list directly. Those commands first gather the nodes they will handle,
 * because the list changes under them. Each operation that changes the project opens a ChangeScope
 * before it touches anything.
 */
#include "Model/Base/Selection/Selection.h"

#include "Model/Base/Document/Document.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Operations/GeometricOperations.h"
#include "Model/Operations/OperationsMaskOperation.h"
#include "Model/Operations/QueryOperations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Model::Base
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

bool IsCamera(const Selectable* node)
{
    // A null node or one that is not an Object, such as a group, gives null here and so counts as
    // no camera.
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
    // Null when there is no such ancestor or it is not selectable; the node then stands for
    // itself.
    auto* holder = dynamic_cast<Selectable*>(ancestor);
    return holder ? holder : node;
}

void SortByPickedDepth(std::vector<Selection::PickedNode>& picked)
{
    // Smallest depth first; the stable sort leaves hits of equal depth in the order they came in.
    std::stable_sort(picked.begin(), picked.end(),
                     [](const Selection::PickedNode& a, const Selection::PickedNode& b) { return a.depth < b.depth; });
}

} // namespace

// Visitors

bool Selection::SetVisitor::EnterSelectable(Selectable* selectable)
{
    const auto* object = dynamic_cast<const Object*>(selectable);
    // The whole && chain is the condition of the ?:, so a special object is actively deselected,
    // even if it was selected before the walk, and everything else takes the value of select.
    const bool value = object && !includeSpecial && IsSpecialKind(*object) ? false : select;
    selectable->SetSelected(value);
    return true;
}

bool Selection::ExistsVisitor::EnterSelectable(Selectable* selectable)
{
    if (selectable->IsSelected())
    {
        ++selectedCount;
        // The depth is raised only after these tests, so a top-level node is seen at 0. A selected
        // group with two selected members adds 3 to selectedCount but 1 to selectedTopLevelCount.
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
    // Undoes the increment in EnterSelectable; the two must stay paired or later siblings would be
    // taken for members.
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
    // Counts on the group's own EnterSelectable having run already: a root group is then at depth
    // 1, a group inside it at 2 and passed over.
    if (depth == 1)
        groups.push_back(group);
}

// Detaches selected accessories from the fixture that carries them, looking at both of its
// mounting slots. Unselected accessories stay mounted.
void Selection::DeleteHostedLightingFixturesVisitor::VisitLightingFixture(LightingFixture* fixture)
{
    for (DocumentNodeProperty<LightingFixture>* slot : {&fixture->FrontMount, &fixture->Yoke})
    {
        LightingFixture* accessory = slot->Get();
        if (!accessory || !accessory->IsSelected())
            continue;
        // Both directions of the link are cleared, the accessory's side first, so the accessory is
        // not used again after its slot has let go of it.
        accessory->HostFixture.Set(nullptr, true);
        slot->Set(nullptr, true);
    }
}

// Selection

Selection::Selection(Project& project) : project(project) {}

bool Selection::IsSpecialKind(const Object& object)
{
    return object.IsSpecialKind();
}

Vector3f Selection::GetPosition(const Selectable* node)
{
    const auto* object = dynamic_cast<const Object*>(node);
    if (!object)
        return Vector3f();
    const Matrix4f& placement = object->Transformation.Get();
    // Elements 12 to 14 hold the translation, the same layout that GetViewDepth reads.
    return Vector3f(placement.m[12], placement.m[13], placement.m[14]);
}

float Selection::GetViewDepth(const Vector3f& p, const Matrix4f& view, std::int32_t projectionKind)
{
    const float* m = view.m;
    // With an identity view the position (3, 5, 0) has depth 3 for ProjectionKindX and -5 for any
    // other kind, so in the latter case higher positions sort first.
    if (projectionKind == ProjectionKindX)
        return p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    return -(p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]);
}

void Selection::Clear()
{
    Document::ChangeScope scope(&project);
    SetVisitor visitor(false, true);
    // Clear must reach every node whatever its state, hence the unrestricted filter and the scope
    // that takes in the views as well.
    visitor.filter = ProjectVisitor::FilterAll;
    visitor.scope = ProjectVisitor::ScopeObjectsAndViews;
    project.Accept(visitor, false);
}

void Selection::SelectNode(Selectable* node, bool select)
{
    // Null is accepted here but not in Invert, which reads the node's flag before calling this.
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
    // This scope spans the whole pick, so the Clear and SelectNode calls below belong to one
    // change instead of opening a change each.
    Document::ChangeScope scope(&project);
    // Null nodes go first, since everything below dereferences the entries without a check.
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
            // Sorting by address puts hits on one node side by side, nearest first, and unique
            // then keeps the first of each run: (A, 5), (B, 2), (A, 1) is reduced to (A, 1) and
            // (B, 2). std::less orders unrelated pointers reliably, which a plain < does not
            // promise.
            return a.node != b.node ? std::less<Selectable*>()(a.node, b.node) : a.depth < b.depth;
        });
        picked.erase(std::unique(picked.begin(), picked.end(),
                                 [](const PickedNode& a, const PickedNode& b) { return a.node == b.node; }),
                     picked.end());
    }

    if (picked.empty())
    {
        // A pick that hits nothing clears the selection in replace mode only; the other modes
        // leave it as it is.
        if (mode != ModeReplace)
            return false;
        Clear();
        return true;
    }

    if (picked.size() == 1 || nearestOnly)
    {
        // Needed even if the caller sorted the hits, because the grouping step above leaves them
        // in address order.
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
            // Sets the flag directly, since SelectNode would take the members along.
            node->SetSelected(true);
            return true;
        case ModeAdd:
            // Goes from near to far and adds the first node not yet selected, so repeated picks at
            // one spot work their way through overlapping nodes. With hits at depths 1, 2 and 3
            // and the first already selected, the second is added.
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

    // The depth of the hit is replaced by that of the node's own position, so the order in which
    // nodes are selected follows their arrangement in the view and not where they were struck.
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
            // Nodes already selected are skipped, so they are not passed to SelectNode a second
            // time.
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
    // ModeReplaceWithNode means one node, so with several it ends up here and changes nothing.
    default:
        return false;
    }
}

} // namespace Model::Base

namespace Model::Base
{

namespace
{

// The selected selectables of the object list itself, in list order.
std::vector<Selectable*> SelectedTopLevel(const Project& project)
{
    // Returns a copy, so callers may add to and remove from project.Objects while they go through
    // it. Selected members of groups are not included.
    std::vector<Selectable*> selected;
    for (Selectable* node : project.Objects)
    {
        if (node->IsSelected())
            selected.push_back(node);
    }
    return selected;
}

// Does nothing when the node is not in the project's own list. The moving flag is passed on to
// RemoveAt: true when the node is about to enter another list, false when it is being deleted.
void RemoveFromObjects(Project& project, Selectable* node, bool moving)
{
    const std::ptrdiff_t index = project.Objects.IndexOf(node);
    if (index >= 0)
        project.Objects.RemoveAt(static_cast<std::size_t>(index), moving);
}

// A matrix from its entries [row][column], the row being four consecutive elements.
Matrix4f FromEntries(std::initializer_list<std::pair<int, float>> entries)
{
    // Entries not listed keep their default value. The rotations in DuplicateMatrix list just four
    // entries each and so depend on the default being the identity.
    Matrix4f m;
    for (const auto& [index, value] : entries)
        m[index] = value;
    return m;
}

constexpr int Entry(int row, int column)
{
    // Entry(1, 2) is element 6, and the translation read by GetPosition sits in Entry(3, 0) to
    // Entry(3, 2).
    return row * 4 + column;
}

} // namespace

void Selection::GetOperationsMask(std::int32_t filter, OperationsMask& mask, std::int32_t viewKind,
                                  std::uint64_t argument0, std::uint64_t argument1)
{
    // The reset has to come first, or it would wipe the context and view kind filled in below.
    mask = OperationsMask();
    mask.context[0] = argument0;
    mask.context[1] = argument1;
    mask.viewKind = viewKind;
    mask.orientation = Matrix4f::Identity;
    Model::Operations::GetSelectionOperationsMaskOperation operation(mask, filter);
    project.Accept(operation, true);
    // The count is known only once the walk is over, so this flag is set last.
    if (operation.count > 1)
        mask.Set(OperationsMask::GroupSelection);
}

Group* Selection::GroupSelected()
{
    Document::ChangeScope scope(&project);
    const std::vector<Selectable*> selected = SelectedTopLevel(project);
    // Leaves before a group is made, so an empty selection does not put an empty group in the
    // project.
    if (selected.empty())
        return nullptr;
    auto* group = new Group(&project);
    project.Objects.Add(group);
    for (Selectable* node : selected)
    {
        // Each node leaves the project's list before it enters the group, so it is never in both.
        // Members keep the order they had in the list.
        RemoveFromObjects(project, node, true);
        group->Members.Add(node, true, true);
    }
    // Starting afresh leaves the new group and its members as the whole selection.
    Clear();
    SelectNode(group, true);
    return group;
}

void Selection::UngroupSelected()
{
    Document::ChangeScope scope(&project);
    // The groups are collected before any is taken apart, because the loop below changes the list
    // that the walk visits. Only root groups are dissolved: a group inside one moves up to the
    // project's list intact.
    RootGroupsCollector collector(ProjectVisitor::FilterSelected, ProjectVisitor::ScopeObjects);
    project.Accept(collector, true);
    for (Group* group : collector.groups)
    {
        // Takes the first member until none is left, which keeps their order; the loop ends when
        // Get(0) gives null for the emptied list.
        while (Selectable* member = group->Members.Get(0))
        {
            group->Members.RemoveAt(0, true);
            project.Objects.Add(member, true, true);
            SelectNode(member, true);
        }
        // By now the group is empty, so removing it for good takes no member with it.
        RemoveFromObjects(project, group, false);
    }
}

// Gives the selected objects or fixtures running numbers and stores where the next call is to go
// on. Overlap is how many successive entries share a number, and gap is how many numbers are left
// out after each such run.
void Selection::NumberSelected(NumberTarget target)
{
    Document::ChangeScope scope(&project);
    std::vector<Selectable*> entries;
    if (target == NumberUnit)
    {
        Model::Operations::GetSelectionObjectsOperation objects;
        objects.Execute(project);
        entries.assign(objects.objects.begin(), objects.objects.end());
    }
    else
    {
        Model::Operations::GetSelectionFixturesOperation fixtures;
        fixtures.Execute(project);
        entries.assign(fixtures.fixtures.begin(), fixtures.fixtures.end());
    }
    // Returns before the start number is written back, so a call with nothing selected uses up no
    // numbers.
    if (entries.empty())
        return;

    // Held by reference because the next start is stored in the same property at the end; overlap
    // and gap are only read.
    DocumentProperty<std::int32_t>& start = target == NumberUnit      ? project.SequentialUnitStart
                                            : target == NumberCircuit ? project.SequentialCircuitStart
                                                                      : project.SequentialChannelStart;
    const std::int32_t overlap = (target == NumberUnit      ? project.SequentialUnitOverlap
                                  : target == NumberCircuit ? project.SequentialCircuitOverlap
                                                            : project.SequentialChannelOverlap)
                                     .Get();
    const std::int32_t gap = (target == NumberUnit      ? project.SequentialUnitGap
                              : target == NumberCircuit ? project.SequentialCircuitGap
                                                        : project.SequentialChannelGap)
                                 .Get();
    // A null text (a file may store one) fills its place with nothing.
    const auto orEmpty = [](const Core::Types::String& text) {
        return text.IsNotNull() ? text : Core::Types::String(u"");
    };
    const Core::Types::String prefix =
        orEmpty(target == NumberUnit ? project.SequentialUnitPrefix.Get() : project.SequentialCircuitPrefix.Get());
    const Core::Types::String postfix =
        orEmpty(target == NumberUnit ? project.SequentialUnitPostfix.Get() : project.SequentialCircuitPostfix.Get());

    std::int32_t number = start.Get();
    std::int32_t counter = 0;
    // Counts one more entry of the run; a completed run moves the number on by step.
    auto advance = [&](std::int32_t step) {
        // An overlap of 0 or less acts like 1, as the counter is at least 1 when compared.
        if (++counter >= overlap)
        {
            counter = 0;
            number += step;
        }
    };
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        // Neighbouring entries with the same selection order share a number and are not counted.
        // With start 1, overlap 2 and gap 1, four entries of different order get 1, 1, 3, 3.
        if (i > 0 && entries[i]->GetSelectionOrder() != entries[i - 1]->GetSelectionOrder())
            advance(gap + 1);
        if (target == NumberChannel)
        {
            // The cast holds because any target other than NumberUnit filled entries from the
            // fixtures operation. Channels take the bare number, without prefix or postfix.
            static_cast<Fixture*>(entries[i])->Channel.Set(number, true);
            continue;
        }
        const Core::Types::String text =
            Core::Types::String(u"{0}{1}{2}").Format(prefix).Format(number).Format(postfix);
        if (target == NumberUnit)
            static_cast<Object*>(entries[i])->Unit.Set(text, true);
        else
            static_cast<Fixture*>(entries[i])->Circuit.Set(text, true);
    }
    // Closes the last entry's run with gap alone, since the next line adds the remaining 1. In the
    // example above the number goes from 3 to 4 and the stored start becomes 5; a run left
    // incomplete would store 4.
    advance(gap);
    start.Set(number + 1, true);
}

Matrix4f Selection::DuplicateMatrix(std::int32_t k, const Vector3f& offset, const Vector3f& angles,
                                    const Vector3f& pivot)
{
    const float copies = static_cast<float>(k);
    // The offset grows with the copy's number: for k = 3 an offset of (2, 0, 0) becomes (6, 0, 0).
    Matrix4f m = Matrix4f::Translation(offset * copies);
    // Without a turn the pivot has no influence, and the plain translation is returned free of
    // rounding from sines and cosines.
    if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f)
        return m;
    const float toRadians = std::numbers::pi_v<float> / 180.0f;
    // Degrees times k, in radians: 45 degrees for k = 2 gives a quarter turn. Only y and z are
    // negated, so equal angles turn about those axes in the opposite sense to x.
    const float a = copies * angles.x * toRadians;
    const float b = -copies * angles.y * toRadians;
    const float c = -copies * angles.z * toRadians;
    const Matrix4f rx = FromEntries({{Entry(1, 1), std::cos(a)},
                                     {Entry(2, 2), std::cos(a)},
                                     {Entry(1, 2), std::sin(a)},
                                     {Entry(2, 1), -std::sin(a)}});
    const Matrix4f ry = FromEntries({{Entry(0, 0), std::cos(b)},
                                     {Entry(2, 2), std::cos(b)},
                                     {Entry(2, 0), std::sin(b)},
                                     {Entry(0, 2), -std::sin(b)}});
    const Matrix4f rz = FromEntries({{Entry(0, 0), std::cos(c)},
                                     {Entry(1, 1), std::cos(c)},
                                     {Entry(0, 1), std::sin(c)},
                                     {Entry(1, 0), -std::sin(c)}});
    // The rotations stand between a shift by the pivot and its opposite, so they turn about the
    // pivot and not the origin. Matrix products do not commute, so the order of these lines is
    // part of the result.
    m *= Matrix4f::Translation(pivot);
    m *= rx;
    m *= ry;
    m *= rz;
    m *= Matrix4f::Translation(-pivot);
    return m;
}

void Selection::DuplicateSelected(const Vector3f& offset, const Vector3f& angles, const Vector3f& pivot,
                                  std::int32_t copies)
{
    Document::ChangeScope scope(&project);
    // Taken once before any copy is added, so copies never become sources themselves.
    const std::vector<Selectable*> sources = SelectedTopLevel(project);
    // Counting starts at 1 because 0 would put a copy exactly on its source; zero or fewer copies
    // leave everything alone, the selection included.
    for (std::int32_t k = 1; k <= copies; ++k)
    {
        for (Selectable* source : sources)
        {
            SelectNode(source, false);
            // Each copy is made from the source and not from the previous copy, which is why the
            // matrix carries the full k-fold offset and angle.
            Selectable* clone = source->Clone(&project);
            if (!clone)
                continue;
            // The copy is not in the document yet: its own insertion is the undo step that takes it away again.
            Model::Operations::TransformOperation::ExecuteOn(
                clone, Object::TargetWorld, DuplicateMatrix(k, offset, angles, pivot), Object::ModeApply, 0, false);
            project.Objects.Add(clone);
            // With the sources deselected above, the copies of all rounds end up as the selection.
            SelectNode(clone, true);
        }
    }
}

void Selection::DeleteSelected()
{
    Document::ChangeScope scope(&project);
    // Walks the copy made by SelectedTopLevel, so removing nodes does not disturb the loop.
    for (Selectable* node : SelectedTopLevel(project))
        RemoveFromObjects(project, node, false);
    // Accessories hang in a slot of their host fixture, so removal from the project's list does
    // not reach them there. The walk comes after that removal and so deals with the hosts that
    // remain.
    DeleteHostedLightingFixturesVisitor visitor;
    project.Accept(visitor, true);
}

} // namespace Model::Base
