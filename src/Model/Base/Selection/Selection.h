#pragma once

#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Document/OperationsMask.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Objects/Selectable.h"

#include <cstdint>
#include <vector>

namespace Model::Base
{

class Group;
class Object;
class Project;

// The selection operations of a project: clearing, selecting a node with its members, and applying a pick made
// in a view with replace, add and toggle semantics; and the commands on the whole selection: the operations mask
// that tells the user interface what applies, grouping and ungrouping, numbering units, circuits and channels in
// selection order, duplicating and deleting. Each runs inside one change (continuing the calling thread's
// change, else one of its own), so a command is one undo group with the steps it records; selection flags
// record no undo steps.
//
// Selecting a node stamps it with the project's next selection number (Selectable::SetSelected); a group's
// members get consecutive numbers in visiting order.
class Selection
{
public:
    // Pick modes of ApplyPick.
    static constexpr std::int32_t ModeReplace = 0;
    static constexpr std::int32_t ModeReplaceWithNode = 1;
    static constexpr std::int32_t ModeAdd = 2;
    static constexpr std::int32_t ModeToggle = 3;

    // Projection kinds of ApplyPick's depth: 1 takes the view's x row, any other its negated y row.
    static constexpr std::int32_t ProjectionKindX = 1;

    // One node hit by a pick and the depth at which the view hit it.
    struct PickedNode
    {
        Selectable* node = nullptr;
        float depth = 0.0f;
    };

    // The selection of the project's venue (its objects and groups).
    explicit Selection(Project& project);

    // Deselects every selectable, cameras and focus planes included.
    void Clear();
    // Sets Selected on the node and on every member below it.
    void SelectNode(Selectable* node, bool select);
    // Applies a pick; true when the selection changed. See the source for the rules of each mode.
    bool ApplyPick(std::vector<PickedNode> picked, const Core::Types::Composite::Matrix4f& view, std::int32_t mode,
                   std::int32_t projectionKind, bool nearestOnly, bool selectGroups);

    // What NumberSelected numbers: the objects' Unit text, the fixtures' Circuit text or their Channel.
    enum NumberTarget : std::int32_t
    {
        NumberUnit = 0,
        NumberCircuit = 1,
        NumberChannel = 2,
    };

    // Fills the mask afresh from the objects that pass the filter: the flags cleared, the view kind and the two
    // caller words stored, the orientation the identity; byte 16 when more than one top-level item counts.
    void GetOperationsMask(std::int32_t filter, OperationsMask& mask, std::int32_t viewKind,
                           std::uint64_t argument0 = 0, std::uint64_t argument1 = 0);
    // Moves the selected selectables of the object list (top level, list order) into a new group at the end of
    // the list and selects the group (with its members). Null, and nothing changed, when nothing is selected.
    Group* GroupSelected();
    // Moves the members of each selected top-level group to the end of the object list, in order, selecting
    // each, and removes the emptied group.
    void UngroupSelected();
    // Numbers the selection in selection order from the target's start setting: entries of equal selection
    // numbers share a number; runs of Overlap consecutive entries share one (an Overlap below 1 acts as 1), and
    // the next run starts Gap + 1 higher. Texts are Prefix, number and Postfix joined. The start setting becomes
    // the number after the last run. All with undo steps; nothing without a selection.
    void NumberSelected(NumberTarget target);
    // Copies the selected top-level selectables copies times: copy k is the source's clone moved by
    // DuplicateMatrix (k, ...), added at the end of the object list and selected; the sources are deselected.
    void DuplicateSelected(const Core::Types::Composite::Vector3f& offset,
                           const Core::Types::Composite::Vector3f& anglesInDegrees,
                           const Core::Types::Composite::Vector3f& pivot, std::int32_t copies);
    // Removes the selected top-level selectables from the object list (detached; references to them clear with
    // undo steps), then the selected accessories from their hosts (DeleteHostedLightingFixturesVisitor).
    void DeleteSelected();

    // The placement change of duplicate k: Tr(k x offset), and when an angle is not 0, then x Tr(pivot) x Rx x Ry
    // x Rz x Tr(-pivot) (the last factor applied first). The turns, written as [row][column] of the stored
    // matrix with the row being four consecutive elements (so [3][0..2] is the translation):
    // Rx(a): [1][1] = [2][2] = cos a, [1][2] = sin a, [2][1] = -sin a, with a = k x angles.x;
    // Ry(b): [0][0] = [2][2] = cos b, [2][0] = sin b, [0][2] = -sin b, with b = -k x angles.y;
    // Rz(c): [0][0] = [1][1] = cos c, [0][1] = sin c, [1][0] = -sin c, with c = -k x angles.z.
    // Read that way, Rx is Matrix4f::RotationX(a), Ry is RotationY(b) and Rz is RotationZ(c): a positive x angle
    // turns y towards z, a positive y angle x towards z and a positive z angle x towards -y.
    static Core::Types::Composite::Matrix4f DuplicateMatrix(std::int32_t k,
                                                            const Core::Types::Composite::Vector3f& offset,
                                                            const Core::Types::Composite::Vector3f& anglesInDegrees,
                                                            const Core::Types::Composite::Vector3f& pivot);

    // Sets Selected on every visited selectable. Without includeSpecial, cameras, smoke, report items, focus
    // planes and reflection planes are deselected instead. Goes on into members.
    class SetVisitor : public ProjectVisitor
    {
    public:
        SetVisitor(bool select, bool includeSpecial) : select(select), includeSpecial(includeSpecial) {}
        bool EnterSelectable(Selectable* selectable) override;

        bool select;
        bool includeSpecial;
    };

    // Counts, over one walk: selected selectables, those among them at the top level, selected focus planes
    // and all focus planes.
    class ExistsVisitor : public ProjectVisitor
    {
    public:
        using ProjectVisitor::ProjectVisitor;
        bool EnterSelectable(Selectable* selectable) override;
        void LeaveSelectable(Selectable* selectable) override;

        std::int32_t depth = 0;
        std::int32_t selectedCount = 0;
        std::int32_t selectedTopLevelCount = 0;
        std::int32_t selectedFocusPlaneCount = 0;
        std::int32_t focusPlaneCount = 0;
    };

    // Highlighted = Selected on every visited selectable, without undo.
    class CopyToHighlightVisitor : public ProjectVisitor
    {
    public:
        using ProjectVisitor::ProjectVisitor;
        bool EnterSelectable(Selectable* selectable) override;
    };

    // Collects the groups that stand at the top level of the walk (and pass the filter), in visiting order.
    class RootGroupsCollector : public ProjectVisitor
    {
    public:
        using ProjectVisitor::ProjectVisitor;
        bool EnterSelectable(Selectable* selectable) override;
        void LeaveSelectable(Selectable* selectable) override;
        void VisitGroup(Group* group) override;

        std::int32_t depth = 0;
        std::vector<Group*> groups;
    };

    // For every lighting fixture, each selected accessory in slot order (front mount, then yoke): its host
    // reference is cleared, then the host's slot emptied, both with undo steps.
    class DeleteHostedLightingFixturesVisitor : public ProjectVisitor
    {
    public:
        DeleteHostedLightingFixturesVisitor() : ProjectVisitor(FilterAll, ScopeObjectsAndViews) {}
        void VisitLightingFixture(LightingFixture* fixture) override;
    };

    // Whether an object of this kind is left out of selections that do not ask for every kind
    // (Object::IsSpecialKind).
    static bool IsSpecialKind(const Object& object);
    // The node's position for depth sorting: an object's translation, the origin for anything else.
    static Core::Types::Composite::Vector3f GetPosition(const Selectable* node);
    // The depth of a position in the view: with projection kind 1 the x row of the matrix, otherwise the
    // negated y row (the matrix's elements in memory order, the row index first).
    static float GetViewDepth(const Core::Types::Composite::Vector3f& position,
                              const Core::Types::Composite::Matrix4f& view, std::int32_t projectionKind);

private:
    void Invert(Selectable* node);

    Project& project;
};

} // namespace Model::Base
