#pragma once

#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <cstdint>
#include <vector>

namespace Model::Base
{
class Layer;
class Project;
} // namespace Model::Base

namespace Model::Operations
{

class ObjectLocator;

// The base of the selection operations that grow the selection in two walks inside one change: a collecting
// walk over the selected nodes (phase 0) gathers a criterion, a selecting walk over all nodes (phase 1) selects
// what meets it. In the selecting walk every group is brought in line with its direct members on the way out: a
// group all of whose members are selected becomes selected, one with none selected is deselected (an empty
// group meets both tests: it turns selected when it was not, and deselected when it was).
//
// Selecting sets Selected without undo (Selectable::SetSelected), which renews a node's selection number; the
// operations that speak of nodes "not yet selected" leave selected nodes alone instead.
class SynchronizedGroupSelectionOperationBase : public Model::Base::ProjectVisitor
{
public:
    static constexpr std::int32_t PhaseCollect = 0;
    static constexpr std::int32_t PhaseSelect = 1;

    SynchronizedGroupSelectionOperationBase() : ProjectVisitor(FilterSelected, ScopeObjectsAndViews) {}

    void LeaveGroup(Model::Base::Group* group) override;

    std::int32_t phase = PhaseCollect;

protected:
    // One change around the collecting walk (filter 1) and the selecting walk (filter 0).
    static void RunTwoPasses(Model::Base::Project& project, SynchronizedGroupSelectionOperationBase& operation);
};

// Selects every object on a layer that a selected object lies on.
class SelectByLayerOperation : public SynchronizedGroupSelectionOperationBase
{
public:
    void VisitObject(Model::Base::Object* object) override;
    static void Execute(Model::Base::Project& project);

    std::vector<Model::Base::Layer*> layers;
};

// Selects every fixture of a fixture type (library identifier) that a selected fixture has; fixtures without a
// library identifier neither give nor take a type.
class SelectByFixtureTypeOperation : public SynchronizedGroupSelectionOperationBase
{
public:
    void VisitFixture(Model::Base::Fixture* fixture) override;
    static void Execute(Model::Base::Project& project);

    std::vector<Core::Types::Uuid> identifiers;
};

// Selects every static drawing of a block that a selected static belongs to: the block names of the selected
// statics (statics without one give nothing) are compared with those of the statics not yet selected without
// regard to letter case. A static without a block name is never selected by this.
class SelectByDrawingBlockNameOperation : public SynchronizedGroupSelectionOperationBase
{
public:
    void VisitStatic(Model::Base::Static* drawing) override;
    static void Execute(Model::Base::Project& project);

    // The names as collected, one per selected static (a name may occur more than once).
    std::vector<Core::Types::String> blockNames;
};

// Selects every object that a selected motion fixture moves.
class SelectMotionControlledOperation : public SynchronizedGroupSelectionOperationBase
{
public:
    void VisitMotionFixture(Model::Base::MotionFixture* fixture) override;
    void VisitObject(Model::Base::Object* object) override;
    static void Execute(Model::Base::Project& project);

    std::vector<const Model::Base::Object*> motionFixtures;
};

// Selects every truss connected to a selected truss, directly or through a chain of trusses. Two trusses are
// connected when a connection point of one and a connection point of the other (points with a direction, from
// the truss's model, through its placement) lie closer than 0.001 and point against each other (their
// directions' angle is within 0.01 rad of pi); a direction of length 0 connects to nothing. Both walks pass every
// node; only trusses not yet selected are selected.
class SelectAdjacentTrussOperation : public SynchronizedGroupSelectionOperationBase
{
public:
    static constexpr float ConnectionDistance = 0.001f;
    static constexpr double ConnectionAngle = 0.01;

    void VisitTruss(Model::Base::Truss* truss) override;
    static void Execute(Model::Base::Project& project);

    // Whether the two trusses meet at a pair of connection points.
    static bool AreConnected(const Model::Base::Truss& a, const Model::Base::Truss& b);

    std::vector<Model::Base::Truss*> selected;
    std::vector<Model::Base::Truss*> unselected;
    std::vector<Model::Base::Truss*> reached;

private:
    // The connection search from the selected trusses through the unselected ones into reached.
    void Search();
};

// Selects every lighting fixture not yet selected whose nearest truss (ObjectLocator, named or not) is
// selected; one walk over every node.
class SelectByTrussOperation : public SynchronizedGroupSelectionOperationBase
{
public:
    explicit SelectByTrussOperation(ObjectLocator* locator) : locator(locator) {}
    void VisitLightingFixture(Model::Base::LightingFixture* fixture) override;
    static void Execute(Model::Base::Project& project);

    ObjectLocator* locator;
};

// Turns the selection into the labels of what is selected: the labels not yet selected whose object is
// selected are selected, then every selected object that is not a label is deselected. Labels that were
// selected already stay so; groups are left as they are.
class SelectOnlyAnnotationsOperation : public Model::Base::ProjectVisitor
{
public:
    SelectOnlyAnnotationsOperation() : ProjectVisitor(FilterAll, ScopeObjectsAndViews) {}
    void VisitAnnotation(Model::Base::Annotation* annotation) override;
    void VisitObject(Model::Base::Object* object) override;
    static void Execute(Model::Base::Project& project);

    std::int32_t phase = 0;
};

} // namespace Model::Operations
