#pragma once

#include "Model/Base/Document/ProjectVisitor.h"

#include <cstdint>

namespace Model::Base
{
class Project;
class Static;
} // namespace Model::Base

namespace Model::Operations
{

// The operations that rebuild the meshes of imported drawings (statics). Each visited static gets a new model
// made from its own, obtained from the project's body-model store under its content hash (so statics that end up
// alike share one entry), and set on its body with an undo step. Statics without a model are left alone; the
// other objects are not visited. The callers build the operation with the filter they want and walk it with Run
// (one change: a run on a thread that has the project's change open joins it, else it is one undo group).

// Decides anew which edges of each mesh are drawn as outlines: everything of the model is kept, then the edges
// where the surface folds by more than CreaseDegrees (or ends) are shown and the others hidden.
class EdgeRefineOperation : public Model::Base::ProjectVisitor
{
public:
    static constexpr float CreaseDegrees = 0.1f;

    explicit EdgeRefineOperation(Model::Base::Project& project, std::int32_t filter = FilterSelected)
        : ProjectVisitor(filter, ScopeObjectsAndViews), project(project)
    {
    }
    void VisitStatic(Model::Base::Static* drawing) override;
    void Run();

    Model::Base::Project& project;
};

// Turns the free lines of each mesh into thin tubes: the triangles are kept (the lines, the anchor and the
// assembly data are not), and every line becomes an open tube of 8 sides from its start to its end, 0.05 m across
// (the model is in drawing units, so the diameter is 0.05 divided by the static's DrawingUnit). A line of length
// 0 gives no tube. A static whose DrawingUnit is not a positive number is left alone: no diameter fits it.
class ConvertLinesToPipesOperation : public Model::Base::ProjectVisitor
{
public:
    static constexpr float PipeDiameter = 0.05f;
    static constexpr std::uint32_t PipeSegments = 8;

    explicit ConvertLinesToPipesOperation(Model::Base::Project& project, std::int32_t filter = FilterSelected)
        : ProjectVisitor(filter, ScopeObjectsAndViews), project(project)
    {
    }
    void VisitStatic(Model::Base::Static* drawing) override;
    void Run();

    Model::Base::Project& project;
};

} // namespace Model::Operations
