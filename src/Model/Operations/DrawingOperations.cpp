/*
 * Rebuilds the meshes of statics during a walk over the project. Run opens a change and starts the
 * walk; for each static, VisitStatic fetches the current model through ModelOf, feeds it to a
 * BodyModelBuilder and lets SetBuilt put the finished model on the body. Every check that fails
 * returns before the body is touched, so such a static keeps the model it had.
 */
#include "Model/Operations/DrawingOperations.h"

#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Static.h"

#include <cmath>

namespace Model::Operations
{

using Core::Types::Ref;
using Model::Base::BodyModel;
using Model::Base::BodyModelBuilder;
using Model::Base::StoredBodyModel;

namespace
{

// The static's model, held for the time of the rebuild; null when it has none.
Ref<BodyModel> ModelOf(const Model::Base::Static& drawing)
{
    const Model::Base::Body* body = drawing.Body.Get();
    // The body or its stored model may be missing; both cases end in null, which the visitors take
    // as a reason to leave the static alone.
    const StoredBodyModel* handle = body ? body->BodyModel.Get().Get() : nullptr;
    return handle ? handle->GetModel() : nullptr;
}

// Finishes the builder's model and puts it on the static's body, shared through the project's store.
void SetBuilt(Model::Base::Project& project, Model::Base::Static& drawing, BodyModelBuilder& builder)
{
    const Ref<BodyModel> built = builder.Build();
    if (!built)
        return;
    Ref<StoredBodyModel> stored = StoredBodyModel::Obtain(static_cast<std::int32_t>(built->GetContentHash()), built,
                                                          &project.GetBodyModelStore());
    // The body is used without a null check because both visitors come here only after ModelOf
    // found a model, and that needs a body.
    if (stored)
        drawing.Body.Get()->BodyModel.Set(std::move(stored), true);
}

} // namespace

void EdgeRefineOperation::VisitStatic(Model::Base::Static* drawing)
{
    const Ref<BodyModel> model = ModelOf(*drawing);
    if (!model)
        return;
    BodyModelBuilder builder(&project.GetImageStore(), model, true);
    if (!builder.GetModel())
        return;
    BodyModelBuilder::RefineEdges(builder.GetModel(), CreaseDegrees, false);
    SetBuilt(project, *drawing, builder);
}

void EdgeRefineOperation::Run()
{
    Model::Base::Document::ChangeScope change(&project);
    project.Accept(*this, true);
}

void ConvertLinesToPipesOperation::VisitStatic(Model::Base::Static* drawing)
{
    const Ref<BodyModel> model = ModelOf(*drawing);
    const float unit = drawing->DrawingUnit.Get();
    // Written as !(unit > 0) so that NaN is refused together with zero and negative units;
    // infinity passes that comparison and needs the second test.
    if (!model || !(unit > 0.0f) || !std::isfinite(unit))
        return;
    // A DrawingUnit of 0.001 gives 0.05 / 0.001 = 50 drawing units. A unit close to zero can
    // overflow the division to infinity, which the next test refuses.
    const float diameter = PipeDiameter / unit;
    if (!std::isfinite(diameter))
        return;
    BodyModelBuilder builder(&project.GetImageStore(), model, false);
    BodyModelBuilder::PipeOptions options;
    options.NoStartCap = true;
    options.NoEndCap = true;
    options.Segments = PipeSegments;
    options.CloseCut = true;
    // The lines come from the old model because the builder does not take them over; the Ref keeps
    // that model alive during the loop.
    for (const Model::Base::Line& line : model->GetLines())
        builder.AddPipe(line.Start, line.End, diameter, diameter, options);
    SetBuilt(project, *drawing, builder);
}

void ConvertLinesToPipesOperation::Run()
{
    Model::Base::Document::ChangeScope change(&project);
    project.Accept(*this, true);
}

} // namespace Model::Operations
