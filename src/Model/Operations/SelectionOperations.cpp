/*
 * Grows or replaces the project's selection by a criterion taken from what is selected now. Most
 * operations first walk the project to collect the criterion and then walk it again to select what
 * matches, with the phase field telling the visit methods which walk is running. Both walks share
 * one operation object and one change scope, and the collected lists carry the data between them.
 * The truss search adds a step between the walks, the nearest-truss operation needs a single walk,
 * and the annotation operation selects in its first walk and deselects in its second.
 */
#include "Model/Operations/SelectionOperations.h"

#include "Model/Base/Objects/Annotation.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Fixtures/MotionFixture.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Static.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Operations/ExtentOperations.h"
#include "Model/Operations/ObjectLocator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Model::Operations
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Base::Document;
using Model::Base::Object;
using Model::Base::Truss;

namespace
{

template <typename T> bool Contains(const std::vector<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

template <typename T> void AddOnce(std::vector<T>& list, const T& value)
{
    if (!Contains(list, value))
        list.push_back(value);
}

// A truss's connection points in the world.
struct WorldPoint
{
    Vector3f position;
    Vector3f direction;
};

// A truss without a model gives an empty list, and an empty list meets nothing in PointSetsMeet.
std::vector<WorldPoint> WorldConnectionPoints(const Truss& truss)
{
    std::vector<WorldPoint> points;
    const Model::Base::BodyModel* model = GetTrussModel(truss);
    if (!model)
        return points;
    const Matrix4f& world = truss.Transformation.Get();
    for (const Model::Base::BodyModel::AssemblyPoint& point : model->GetAssemblyPoints())
        points.push_back(
            {Matrix4f::TransformPoint(world, point.Position), Matrix4f::TransformDirection(world, point.Direction)});
    return points;
}

bool PointsMeet(const WorldPoint& a, const WorldPoint& b)
{
    const Vector3f apart = a.position - b.position;
    constexpr float reach = SelectAdjacentTrussOperation::ConnectionDistance;
    // Squares are compared to spare a root: points 0.0005 apart give 0.00000025, below the limit
    // of 0.000001. Written as a negated "less than" so that a NaN distance counts as too far.
    if (!(apart.Dot(apart) < reach * reach))
        return false;
    const double la = a.direction.Length();
    const double lb = b.direction.Length();
    // A zero length would divide by zero below; the negated form turns NaN lengths away as well.
    if (!(la > 0.0) || !(lb > 0.0))
        return false;
    // The directions need not have unit length, as the lengths are divided out. Rounding can push
    // the quotient just past -1, where acos gives NaN and two exactly opposed points would fail
    // the test; the clamp prevents that.
    const double cosine = std::clamp(double(a.direction.Dot(b.direction)) / (la * lb), -1.0, 1.0);
    // Opposed directions have cosine -1 and acos pi, so the difference is 0 and they connect;
    // parallel ones have acos 0 and miss by pi. A cosine of -0.9999 is about 0.014 off and fails
    // too.
    return std::numbers::pi - std::acos(cosine) < SelectAdjacentTrussOperation::ConnectionAngle;
}

bool PointSetsMeet(const std::vector<WorldPoint>& a, const std::vector<WorldPoint>& b)
{
    for (const WorldPoint& p : a)
    {
        for (const WorldPoint& q : b)
        {
            if (PointsMeet(p, q))
                return true;
        }
    }
    return false;
}

} // namespace

// Base

void SynchronizedGroupSelectionOperationBase::LeaveGroup(Model::Base::Group* group)
{
    // The collecting walk must leave the selection as it found it, so groups are settled in the
    // selecting walk alone.
    if (phase != PhaseSelect)
        return;
    bool all = true;
    bool none = true;
    for (Model::Base::Selectable* member : group->Members)
    {
        if (member->IsSelected())
            none = false;
        else
            all = false;
    }
    // With two of three members selected both flags are false and the group keeps its state. The
    // IsSelected tests avoid setting a state the group already has, which would renew its
    // selection number.
    if (all && !group->IsSelected())
        group->SetSelected(true);
    else if (none && group->IsSelected())
        group->SetSelected(false);
}

void SynchronizedGroupSelectionOperationBase::RunTwoPasses(Model::Base::Project& project,
                                                           SynchronizedGroupSelectionOperationBase& operation)
{
    Document::ChangeScope change(&project);
    // The filter decides whom the walk visits, so it is set before each Accept: collecting from
    // all nodes would make every node's value a criterion, and selecting among selected nodes
    // alone would add nothing.
    operation.filter = FilterSelected;
    operation.phase = PhaseCollect;
    project.Accept(operation, true);
    operation.filter = FilterAll;
    operation.phase = PhaseSelect;
    project.Accept(operation, true);
}

// By layer

void SelectByLayerOperation::VisitObject(Object* object)
{
    Model::Base::Layer* layer = object->Layer.Get();
    if (!layer)
        return;
    // Objects already selected match their own layer and are set again in the second walk.
    if (phase == PhaseCollect)
        AddOnce(layers, layer);
    else if (Contains(layers, layer))
        object->SetSelected(true);
}

void SelectByLayerOperation::Execute(Model::Base::Project& project)
{
    SelectByLayerOperation operation;
    RunTwoPasses(project, operation);
}

// By fixture type

void SelectByFixtureTypeOperation::VisitFixture(Model::Base::Fixture* fixture)
{
    const Core::Types::Uuid& identifier = fixture->LibraryIdentifier;
    // Without this test, one selected fixture with a nil identifier would pull in all other
    // fixtures that have none.
    if (identifier.IsNil())
        return;
    if (phase == PhaseCollect)
        AddOnce(identifiers, identifier);
    else if (Contains(identifiers, identifier))
        fixture->SetSelected(true);
}

void SelectByFixtureTypeOperation::Execute(Model::Base::Project& project)
{
    SelectByFixtureTypeOperation operation;
    RunTwoPasses(project, operation);
}

// By drawing block

void SelectByDrawingBlockNameOperation::VisitStatic(Model::Base::Static* drawing)
{
    const Core::Types::String& name = drawing->DrawingBlock.Get();
    if (name.IsEmpty())
        return;
    if (phase == PhaseCollect)
    {
        blockNames.push_back(name);
        return;
    }
    // Leaves the selection number of an already selected drawing alone and saves the comparisons.
    if (drawing->IsSelected())
        return;
    const Core::Types::String::Comparer ignoringCase(false);
    for (const Core::Types::String& collected : blockNames)
    {
        // A collected "Chair" also matches "CHAIR". The first match ends the search, so repeated
        // names in the list do no harm beyond the extra comparisons.
        if (ignoringCase.Compare(collected, name) == 0)
        {
            drawing->SetSelected(true);
            return;
        }
    }
}

void SelectByDrawingBlockNameOperation::Execute(Model::Base::Project& project)
{
    SelectByDrawingBlockNameOperation operation;
    RunTwoPasses(project, operation);
}

// Motion controlled

void SelectMotionControlledOperation::VisitMotionFixture(Model::Base::MotionFixture* fixture)
{
    // In the selecting walk a motion fixture is treated like other objects, since it can itself be
    // moved by a selected one.
    if (phase == PhaseCollect)
        AddOnce(motionFixtures, static_cast<const Object*>(fixture));
    else
        VisitObject(fixture);
}

void SelectMotionControlledOperation::VisitObject(Object* object)
{
    // The list is complete before selecting starts, so the effect goes one step deep: if selected
    // A moves motion fixture B and B moves C, then B is selected but C is not.
    const Object* source = object->MotionFixture.Get();
    if (phase == PhaseSelect && source && Contains(motionFixtures, source))
        object->SetSelected(true);
}

void SelectMotionControlledOperation::Execute(Model::Base::Project& project)
{
    SelectMotionControlledOperation operation;
    RunTwoPasses(project, operation);
}

// Adjacent trusses

void SelectAdjacentTrussOperation::VisitTruss(Truss* truss)
{
    if (phase == PhaseCollect)
    {
        (truss->IsSelected() ? selected : unselected).push_back(truss);
        return;
    }
    // The binary search relies on Execute having sorted reached by pointer after the search.
    if (!truss->IsSelected() && std::binary_search(reached.begin(), reached.end(), truss))
        truss->SetSelected(true);
}

bool SelectAdjacentTrussOperation::AreConnected(const Truss& a, const Truss& b)
{
    return PointSetsMeet(WorldConnectionPoints(a), WorldConnectionPoints(b));
}

// Spreads outward in rounds from the selected trusses. If B meets selected A and C meets only B,
// the first round reaches B and the second C. Each truss leaves rest when reached, so it is
// reached at most once and the loop ends even when trusses form a ring.
void SelectAdjacentTrussOperation::Search()
{
    // Each truss's points are taken into the world once, with a sphere around them: the rounds compare the points
    // of two trusses only when their spheres come within reach of each other.
    struct Candidate
    {
        Truss* truss;
        std::vector<WorldPoint> points;
        Vector3f center;
        float radius = 0.0f;
    };
    auto candidate = [](Truss* truss) {
        Candidate c{truss, WorldConnectionPoints(*truss), {}, 0.0f};
        // Leaves before the division by the number of points; mayMeet rejects such a candidate
        // before looking at its sphere.
        if (c.points.empty())
            return c;
        for (const WorldPoint& p : c.points)
            c.center = c.center + p.position;
        c.center = c.center * (1.0f / static_cast<float>(c.points.size()));
        for (const WorldPoint& p : c.points)
            c.radius = std::max(c.radius, (p.position - c.center).Length());
        return c;
    };
    auto mayMeet = [](const Candidate& a, const Candidate& b) {
        if (a.points.empty() || b.points.empty())
            return false;
        const Vector3f apart = a.center - b.center;
        // The margin is twice the connection distance, so rounding in the centers and radii does
        // not drop a real pair. Radii 1.5 and 1.0 give a reach of 2.502: centers 2.5 apart go on
        // to the point test, centers 3 apart do not.
        const float reach = a.radius + b.radius + 2.0f * ConnectionDistance;
        return !(apart.Dot(apart) > reach * reach) && PointSetsMeet(a.points, b.points);
    };
    std::vector<Candidate> frontier;
    for (Truss* truss : selected)
        frontier.push_back(candidate(truss));
    std::vector<Candidate> rest;
    for (Truss* truss : unselected)
        rest.push_back(candidate(truss));
    while (!frontier.empty())
    {
        std::vector<Candidate> next;
        for (const Candidate& a : frontier)
        {
            for (auto it = rest.begin(); it != rest.end();)
            {
                if (mayMeet(a, *it))
                {
                    reached.push_back(it->truss);
                    // Moved into a separate list, because frontier is still being iterated; the
                    // pointer is saved in reached before the entry is moved and erased.
                    next.push_back(std::move(*it));
                    it = rest.erase(it);
                }
                else
                {
                    ++it;
                }
            }
        }
        frontier = std::move(next);
    }
}

void SelectAdjacentTrussOperation::Execute(Model::Base::Project& project)
{
    SelectAdjacentTrussOperation operation;
    Document::ChangeScope change(&project);
    // Both walks take all nodes, unlike in RunTwoPasses, because the search needs the unselected
    // trusses as well.
    operation.filter = FilterAll;
    operation.phase = PhaseCollect;
    project.Accept(operation, true);
    operation.Search();
    // Sorted, so that the selecting walk finds a truss in the result by halving.
    std::sort(operation.reached.begin(), operation.reached.end());
    operation.phase = PhaseSelect;
    project.Accept(operation, true);
}

// By nearest truss

void SelectByTrussOperation::VisitLightingFixture(Model::Base::LightingFixture* fixture)
{
    if (fixture->IsSelected())
        return;
    // The walk changes lighting fixtures and groups but no truss, so the answer does not depend on
    // the visiting order.
    const Truss* truss = locator->FindNearestTruss(fixture, false);
    if (truss && truss->IsSelected())
        fixture->SetSelected(true);
}

void SelectByTrussOperation::Execute(Model::Base::Project& project)
{
    Document::ChangeScope change(&project);
    // The operation keeps a plain pointer to the locator, so this reference has to live until the
    // walk is over.
    Core::Types::Ref<ObjectLocator> locator = ObjectLocator::Create(project);
    SelectByTrussOperation operation(locator.Get());
    operation.filter = FilterAll;
    // Set although nothing is collected, since LeaveGroup brings groups in line in this phase
    // alone.
    operation.phase = PhaseSelect;
    project.Accept(operation, true);
}

// Only annotations

void SelectOnlyAnnotationsOperation::VisitAnnotation(Model::Base::Annotation* annotation)
{
    if (phase != 0)
    {
        VisitObject(annotation);
        return;
    }
    const Object* host = annotation->GetHostObject();
    if (!annotation->IsSelected() && host && host->IsSelected())
        annotation->SetSelected(true);
}

void SelectOnlyAnnotationsOperation::VisitObject(Object* object)
{
    if (phase == 1 && object->IsSelected() && !IsLabel(*object))
        object->SetSelected(false);
}

void SelectOnlyAnnotationsOperation::Execute(Model::Base::Project& project)
{
    SelectOnlyAnnotationsOperation operation;
    Document::ChangeScope change(&project);
    // Labels come first because they are found through their selected hosts. With the walks
    // swapped, the hosts would already be deselected and no further label would be selected.
    operation.phase = 0;
    project.Accept(operation, true);
    operation.phase = 1;
    project.Accept(operation, true);
}

} // namespace Model::Operations
