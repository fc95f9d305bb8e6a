#pragma once

#include "Core/Comparer.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Operations/ExtentOperations.h"

#include <cstdint>
#include <vector>

namespace Model::Base
{
class Group;
class Project;
} // namespace Model::Base

namespace Model::Operations
{

// Moves or turns the selection (or the marked items, or everything) by a matrix, through each object's
// Object::Transform. The target is the world placement (0) or the adjustment of a plot view (2, 3, 4); the
// pivot mode applies the matrix as it is (0), about the item's own position (1), or only as the displacement
// it gives that position (2). The record flag goes to each object's Transform unchanged.
//
// A group moves as one item: when the walk enters a group at the top level the matrix its members get is
// worked out once, about the mean of all its members' positions (GetCenterOperation; the origin for a group
// without objects), not about the centre of their box, and every member inside applies that matrix as it is.
// A label inside a group whose own object does not take part (is not selected, or not marked, by the selection
// kind) moves like a top-level item instead.
class TransformOperation : public Model::Base::ProjectVisitor
{
public:
    // Selection kinds.
    static constexpr std::int32_t KindSelected = 1;
    static constexpr std::int32_t KindMarked = 2;

    TransformOperation(std::int32_t target, const Core::Types::Composite::Matrix4f& matrix, std::int32_t pivotMode,
                       std::int32_t selectionKind, bool record);

    bool EnterGroup(Model::Base::Group* group) override;
    void LeaveGroup(Model::Base::Group* group) override;
    void VisitAnnotation(Model::Base::Annotation* annotation) override;
    void VisitObject(Model::Base::Object* object) override;

    // Over the project in one change.
    static void Execute(Model::Base::Project& project, std::int32_t target,
                        const Core::Types::Composite::Matrix4f& matrix, std::int32_t pivotMode,
                        std::int32_t selectionKind, bool record);
    // Over one selectable (and what it holds) in one change of its document.
    static void ExecuteOn(Model::Base::Selectable* selectable, std::int32_t target,
                          const Core::Types::Composite::Matrix4f& matrix, std::int32_t pivotMode,
                          std::int32_t selectionKind, bool record);

    std::int32_t target;
    Core::Types::Composite::Matrix4f matrix;
    std::int32_t pivotMode;
    std::int32_t selectionKind;
    bool record;
    std::int32_t depth = 0;
    // What the members of the top-level group being walked apply.
    Core::Types::Composite::Matrix4f groupMatrix;

private:
    void TransformAtTopLevel(Model::Base::Object* object);
};

// Moves every item along one axis so that one side of its box (minimum, centre or maximum) lies on a target
// coordinate. Every group the walk enters is measured and moved as a whole (its selected objects), so the
// members of a nested group move with the outer group first and then again with their own group; top-level
// objects other than labels are measured and moved one by one, hosted accessories not at all (their host
// carries them). Boxes are measured with the view arguments (GetExtentOperation::ExecuteOnSelectable); an item
// without a box stays where it is.
class AlignOperation : public Model::Base::ProjectVisitor
{
public:
    enum Side : std::int32_t
    {
        Minimum = 0,
        Centre = 1,
        Maximum = 2,
    };

    AlignOperation(std::int32_t filter, const GetExtentOperation::ViewArguments& arguments, std::int32_t side,
                   std::int32_t axis, std::int32_t transformTarget, float targetCoordinate);

    bool EnterGroup(Model::Base::Group* group) override;
    void LeaveGroup(Model::Base::Group* group) override;
    void VisitLightingFixture(Model::Base::LightingFixture* fixture) override;
    void VisitObject(Model::Base::Object* object) override;

    // Walks the operation over the project in one change.
    void Run(Model::Base::Project& project);

    GetExtentOperation::ViewArguments arguments;
    std::int32_t side;
    std::int32_t axis;
    // The target of the objects' own moves; groups always move their world placement.
    std::int32_t transformTarget;
    float targetCoordinate;
    std::int32_t depth = 0;

private:
    void Align(Model::Base::Selectable* item, std::int32_t target);
};

// Spreads the selected items evenly along an axis between the two outermost ones, which stay where they are:
// the items (selected top-level groups, and selected top-level objects but labels and hosted accessories) are
// ordered by the centre of their boxes on the axis and each inner item is moved so that the centres stand at
// equal distances. Two items or fewer move nothing; an item without a box is left out.
class SpreadEvenOperation
{
public:
    struct Item
    {
        Model::Base::Object* object = nullptr;
        Model::Base::Group* group = nullptr;
        Core::Types::Composite::Vector3f center;
    };

    // Orders items by the centre's coordinate on the axis; axes other than 0, 1 and 2 compare everything equal.
    class ItemSortComparer : public Core::Comparer<Item>
    {
    public:
        explicit ItemSortComparer(std::int32_t axis) : axis(axis) {}
        int Compare(const Item& a, const Item& b) const override;

    private:
        std::int32_t axis;
    };

    // Gathers the items of the selection (filter 1).
    class ItemCollectionVisitor : public Model::Base::ProjectVisitor
    {
    public:
        explicit ItemCollectionVisitor(const GetExtentOperation::ViewArguments& arguments)
            : ProjectVisitor(FilterSelected, ScopeObjectsAndViews), arguments(arguments)
        {
        }
        bool EnterGroup(Model::Base::Group* group) override;
        void LeaveGroup(Model::Base::Group* group) override;
        void VisitLightingFixture(Model::Base::LightingFixture* fixture) override;
        void VisitObject(Model::Base::Object* object) override;

        GetExtentOperation::ViewArguments arguments;
        std::int32_t depth = 0;
        std::vector<Item> items;
    };

    // In one change: the boxes measured with the view, the identity, the mode and the two label pointers; the
    // objects move their transformTarget, groups their world placement.
    static void Execute(Model::Base::Project& project, std::int32_t view, std::int32_t mode,
                        const Model::Plots::PlotStyle* plotStyle, const Model::Base::TextMetrics* textMetrics,
                        std::int32_t axis, std::int32_t transformTarget);
};

// One-call operations over the visited objects: each forwards to the object operation of the same name (undo
// recorded where the object takes a flag).
class ResetTransformationOperation : public Model::Base::ProjectVisitor
{
public:
    ResetTransformationOperation(std::int32_t filter, std::int32_t target)
        : ProjectVisitor(filter, ScopeObjectsAndViews), target(target)
    {
    }
    void VisitObject(Model::Base::Object* object) override;
    std::int32_t target;
};

class TransformMaterialMappingOperation : public Model::Base::ProjectVisitor
{
public:
    TransformMaterialMappingOperation(Model::Base::Project& project, std::int32_t filter,
                                      const Core::Types::Composite::Matrix4f& matrix, bool record)
        : ProjectVisitor(filter, ScopeObjectsAndViews), project(project), matrix(matrix), record(record)
    {
    }
    void VisitObject(Model::Base::Object* object) override;
    // Over the operation's project in one change.
    void Run();

    Model::Base::Project& project;
    Core::Types::Composite::Matrix4f matrix;
    bool record;
};

class SetMaterialMappingTransformationOperation : public Model::Base::ProjectVisitor
{
public:
    SetMaterialMappingTransformationOperation(std::int32_t filter, const Core::Types::Composite::Matrix4f& matrix)
        : ProjectVisitor(filter, ScopeObjectsAndViews), matrix(matrix)
    {
    }
    void VisitObject(Model::Base::Object* object) override;
    Core::Types::Composite::Matrix4f matrix;
};

class ResetMaterialMappingTransformationOperation : public Model::Base::ProjectVisitor
{
public:
    explicit ResetMaterialMappingTransformationOperation(std::int32_t filter)
        : ProjectVisitor(filter, ScopeObjectsAndViews)
    {
    }
    void VisitObject(Model::Base::Object* object) override;
};

} // namespace Model::Operations
