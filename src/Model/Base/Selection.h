#pragma once

#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/ProjectVisitor.h"
#include "Model/Base/Selectable.h"

#include <cstdint>
#include <vector>

namespace Model::Base
{

class Group;
class Object;
class Project;

// The selection operations of a project: clearing, selecting a node with its members, and applying a pick made
// in a view with replace, add and toggle semantics. Each runs inside one change (continuing the calling thread's
// change, else one of its own); selection flags record no undo steps, so an operation adds to the change's undo
// group only what other code records meanwhile.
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

    // Whether an object of this kind is left out of selections that do not ask for every kind.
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
