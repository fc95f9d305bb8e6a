/*
 * Finds the truss nearest to an object by measuring from the object's position to the line
 * segments of each truss's model. The trusses come from a list that a walk over the project
 * gathers. A trigger on truss changes clears the list's valid flag and tells the handlers, and the
 * next search walks the project again. The list holds plain pointers and owns no truss; the mutex
 * guards the handler list alone.
 */
#include "Model/Operations/ObjectLocator.h"

#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Truss.h"

#include <algorithm>

namespace Model::Operations
{

using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

namespace
{

using Model::Base::Object;
using Model::Base::Truss;

// The notifications of truss nodes that make the cache out of date: attached or detached, moved, renamed.
constexpr std::int32_t TrussTypes[] = {Truss::TypeId, Truss::TypeId, Truss::TypeId};
constexpr std::uint32_t TrussCodes[] = {Model::Base::NotifyCode::AttachedOrDetached, Object::TransformationId,
                                        Object::UnitId};

constexpr float MinimumRadius = 0.5f;

} // namespace

const Model::Base::BodyModel* GetTrussModel(const Model::Base::Truss& truss)
{
    const Model::Base::Body* body = truss.Body.Get();
    if (!body)
        return nullptr;
    // A body may exist before its model is stored, so each step can end in null. The result is
    // borrowed from the stored model, and the caller does not own it.
    const Core::Types::Ref<Model::Base::StoredBodyModel>& stored = body->BodyModel.Get();
    return stored ? stored->GetModel().Get() : nullptr;
}

ObjectLocator::ObjectLocator(Model::Base::Project& project, DeferralPredicate predicate)
    : ProjectVisitor(FilterAll, ScopeObjectsAndViews), project(project), predicate(std::move(predicate))
{
}

Core::Types::Ref<ObjectLocator> ObjectLocator::Create(Model::Base::Project& project, DeferralPredicate predicate)
{
    Core::Types::Ref<ObjectLocator> locator(new ObjectLocator(project, std::move(predicate)));
    // The trigger needs a pointer to the finished locator, so it is made here and not in the
    // constructor. It is attached before the first fill.
    locator->trussChangeTrigger = new Model::Base::DocumentPropertiesTrigger(locator.Get(), TrussTypes, TrussCodes);
    locator->trussChangeTrigger->Attach(&project);
    locator->FillCache();
    return locator;
}

ObjectLocator::~ObjectLocator()
{
    if (trussChangeTrigger && trussChangeTrigger->IsAttachedTo(&project))
        trussChangeTrigger->Detach(&project);
}

void ObjectLocator::VisitTruss(Model::Base::Truss* truss)
{
    trusses.push_back(truss);
}

void ObjectLocator::FillCache()
{
    trusses.clear();
    project.Accept(*this, true);
    cacheValid = true;
}

void ObjectLocator::HandleTrigger(const Model::Base::DocumentTrigger* trigger, bool undoRedo)
{
    if (predicate && predicate(trigger, undoRedo))
    {
        // The valid flag stays as it is and no handler is told.
        pending = true;
        return;
    }
    Invalidate();
}

void ObjectLocator::Invalidate()
{
    // Cleared before the handlers run, so a handler that searches at once gets a fresh list.
    // Handlers run with the lock held and the mutex is not recursive: they must not add or remove
    // handlers or call Invalidate from the callback.
    cacheValid = false;
    std::lock_guard<std::mutex> lock(section);
    for (ObjectLocatorHandler* handler : handlers)
        handler->HandleObjectLocatorInvalidated(this);
}

void ObjectLocator::AddHandler(ObjectLocatorHandler* handler)
{
    if (!handler)
        return;
    std::lock_guard<std::mutex> lock(section);
    handlers.push_back(handler);
}

void ObjectLocator::RemoveHandler(ObjectLocatorHandler* handler)
{
    std::lock_guard<std::mutex> lock(section);
    // Takes out every entry of a handler that was added more than once. Because of the lock, this
    // waits for a notification under way on another thread.
    handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
}

Model::Base::Truss* ObjectLocator::FindNearestTruss(const Model::Base::Object* object, bool namedOnly)
{
    if (!object)
        return nullptr;
    if (!cacheValid)
        FillCache();
    const Matrix4f& placement = object->Transformation.Get();
    const Vector3f position(placement[12], placement[13], placement[14]);
    const Extent extent = object->GetExtent(4, Matrix4f::Identity, 0, 0, nullptr, nullptr);
    // The starting reach: a box of 3 by 4 by 0 gives 5, a box with a diagonal of 0.2 gives 0.5.
    float best = extent.Valid ? std::max((extent.Max - extent.Min).Length(), MinimumRadius) : MinimumRadius;
    Model::Base::Truss* nearest = nullptr;
    for (Model::Base::Truss* truss : trusses)
    {
        if (namedOnly && truss->Unit.Get().Length() == 0)
            continue;
        const Model::Base::BodyModel* model = GetTrussModel(*truss);
        if (!model)
            continue;
        const Matrix4f& world = truss->Transformation.Get();
        for (const Model::Base::BodyModel::AssemblyLine& line : model->GetAssemblyLines())
        {
            const Vector3f a = Matrix4f::TransformPoint(world, line.Start);
            const Vector3f b = Matrix4f::TransformPoint(world, line.End);
            const Vector3f ab = b - a;
            // This is the squared length, which the projection below divides by. A segment of no
            // length keeps t at 0 and is measured as the point a.
            const float length = ab.Dot(ab);
            float t = length > 0.0f ? (position - a).Dot(ab) / length : 0.0f;
            // Keeps the nearest point on the segment: from (0,0,0) to (4,0,0) with the position at
            // (5,1,0), t is 20/16 = 1.25, becomes 1, and the distance is about 1.41 from the end.
            t = std::clamp(t, 0.0f, 1.0f);
            const float distance = (position - (a + ab * t)).Length();
            if (distance <= best)
            {
                best = distance;
                nearest = truss;
            }
        }
    }
    return nearest;
}

} // namespace Model::Operations
