#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Document/DocumentTrigger.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace Model::Base
{
class BodyModel;
class Object;
class Project;
class Truss;
} // namespace Model::Base

namespace Model::Operations
{

class ObjectLocator;

// Hears that a locator's truss cache went out of date.
class ObjectLocatorHandler
{
public:
    virtual void HandleObjectLocatorInvalidated(ObjectLocator* locator) = 0;

protected:
    ~ObjectLocatorHandler() = default;
};

// Finds the truss an object hangs on: the truss with a segment nearest to the object's position within a radius
// that grows with the object's size. It keeps the project's trusses in a cache, which a trigger marks out of
// date whenever a truss is attached or detached, moved or renamed (its Unit text); the next search fills it
// again. A deferral predicate, when given, may hold such a trigger back (the locator then only notes that one is
// pending).
//
// Held by references (Create gives the caller one); it must go before its project. The handler list is walked
// under the locator's own lock; the trigger fires on the thread that ends the change.
class ObjectLocator : public Core::ReferenceCounted,
                      public Model::Base::DocumentTriggerHandler,
                      public Model::Base::ProjectVisitor
{
public:
    using DeferralPredicate = std::function<bool(const Model::Base::DocumentTrigger* trigger, bool undoRedo)>;

    // A locator over the project with its trigger attached and its cache filled.
    static Core::Types::Ref<ObjectLocator> Create(Model::Base::Project& project, DeferralPredicate predicate = nullptr);
    ~ObjectLocator() override;

    // The truss whose nearest segment lies closest to the object's position, within the larger of the diagonal
    // of the object's box in the world and 0.5 (0.5 for an object without a box); with namedOnly only trusses
    // with a Unit text count. On equal distances the truss met later wins. Null when none lies within reach.
    Model::Base::Truss* FindNearestTruss(const Model::Base::Object* object, bool namedOnly);

    void HandleTrigger(const Model::Base::DocumentTrigger* trigger, bool undoRedo) override;
    // Marks the cache out of date and tells the handlers.
    void Invalidate();
    bool IsPending() const { return pending.load(); }
    bool IsCacheValid() const { return cacheValid.load(); }

    void AddHandler(ObjectLocatorHandler* handler);
    void RemoveHandler(ObjectLocatorHandler* handler);

    // The cache's fill: every truss the walk reaches.
    void VisitTruss(Model::Base::Truss* truss) override;

private:
    ObjectLocator(Model::Base::Project& project, DeferralPredicate predicate);
    void FillCache();

    Model::Base::Project& project;
    DeferralPredicate predicate;
    std::atomic<bool> pending{false};
    std::atomic<bool> cacheValid{false};
    std::vector<Model::Base::Truss*> trusses;
    std::mutex section;
    std::vector<ObjectLocatorHandler*> handlers;
    Core::Types::Ref<Model::Base::DocumentTrigger> trussChangeTrigger;
};

// The model a truss was built with; null before it has one.
const Model::Base::BodyModel* GetTrussModel(const Model::Base::Truss& truss);

} // namespace Model::Operations
