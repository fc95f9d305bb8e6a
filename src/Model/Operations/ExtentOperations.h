#pragma once

#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <cstdint>
#include <span>

namespace Model::Plots
{
class PlotStyle;
}

namespace Model::Base
{
class Document;
class Object;
class Selectable;
class TextMetrics;
} // namespace Model::Base

namespace Model::Operations
{

// Model operations are visitors built on the caller's stack by a static run function, walked once over the
// project (or over given selectables) and dropped. Those that change the project run inside one change of the
// document (Document::ChangeScope: a run on a thread that is changing joins that change's undo group, any other
// run is one group of its own); the extent queries hold the read lock for the whole walk; the selection-list
// queries take no lock, their callers hold what they need. Nodes that do not fit an operation are skipped: an
// operation never fails.

// The joint box of the visited objects, each asked under the same view arguments (Object::GetExtent): a view,
// a matrix applied last, a mode, the options word and the plot style and text metrics that size labels.
// Unless every kind counts, cameras, haze volumes, report items, focus planes and reflection planes are left
// out: they do not make up the venue.
class GetExtentOperation : public Model::Base::ProjectVisitor
{
public:
    struct ViewArguments
    {
        std::int32_t view = 0;
        Core::Types::Composite::Matrix4f matrix;
        std::int32_t mode = 0;
        std::uint32_t options = 0;
        const Model::Plots::PlotStyle* plotStyle = nullptr;
        const Model::Base::TextMetrics* textMetrics = nullptr;
    };

    GetExtentOperation(std::int32_t filter, const ViewArguments& arguments, bool everyKind);

    void VisitObject(Model::Base::Object* object) override;

    // The whole project under the read lock: with selectedOnly the selected objects of every kind, else every
    // object but the five kinds named above. Invalid when nothing had a box.
    static Core::Types::Composite::Extent Execute(Model::Base::Document& project, const ViewArguments& arguments,
                                                  bool selectedOnly);
    // Each selectable of the list (with everything inside it) under the read lock of the first one's document:
    // every kind, view 4, the identity, mode 0 and options 1.
    static Core::Types::Composite::Extent ExecuteOnList(std::span<Model::Base::Selectable* const> list,
                                                        const Model::Base::TextMetrics* textMetrics = nullptr);
    // The selected objects of one selectable (itself and what it holds) under its document's read lock, every
    // kind, options 0. The align and spread operations measure with it.
    static Core::Types::Composite::Extent ExecuteOnSelectable(Model::Base::Selectable* selectable,
                                                              const ViewArguments& arguments);

    Core::Types::Composite::Extent extent;

private:
    ViewArguments arguments;
    bool everyKind;
};

// The mean position (the translation of Transformation) of every object inside one selectable, the selectable
// included when it is an object.
class GetCenterOperation : public Model::Base::ProjectVisitor
{
public:
    GetCenterOperation() : ProjectVisitor(FilterAll, ScopeProject) {}
    void VisitObject(Model::Base::Object* object) override;

    // True with the mean in center; false, center untouched, when the selectable holds no object. No lock: the
    // caller holds one.
    static bool Execute(Model::Base::Selectable* selectable, Core::Types::Composite::Vector3f& center);

    Core::Types::Composite::Vector3f sum;
    std::uint32_t count = 0;
};

// The joint box of the visited objects' material mappings (Object::GetMaterialMappingExtent under the same view
// arguments).
class GetMaterialMappingExtentOperation : public Model::Base::ProjectVisitor
{
public:
    GetMaterialMappingExtentOperation(std::int32_t filter, const GetExtentOperation::ViewArguments& arguments)
        : ProjectVisitor(filter, ScopeProject), arguments(arguments)
    {
    }
    void VisitObject(Model::Base::Object* object) override;

    Core::Types::Composite::Extent extent;

private:
    GetExtentOperation::ViewArguments arguments;
};

// Whether the object is a label (of kind Registrant: annotations and measure handles), which moves and counts
// with the object it belongs to.
bool IsLabel(const Model::Base::Object& object);
// Whether the selectable is a lighting fixture hosted by another fixture (an accessory).
bool IsHostedLightingFixture(const Model::Base::Selectable* selectable);

} // namespace Model::Operations
