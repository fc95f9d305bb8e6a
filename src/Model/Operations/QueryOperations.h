#pragma once

#include "Core/Comparer.h"
#include "Model/Base/Project/InformationReport.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <vector>

namespace Model::Base
{
class Project;
}

namespace Model::Operations
{

// The objects that pass the filter (the caller sets it; labels left out), ordered by their selection numbers,
// earliest first (equal numbers in no defined order). No lock: the caller holds one.
class GetSelectionObjectsOperation : public Model::Base::ProjectVisitor
{
public:
    class Comparer : public Core::Comparer<Model::Base::Object*>
    {
    public:
        int Compare(Model::Base::Object* const& a, Model::Base::Object* const& b) const override;
    };

    explicit GetSelectionObjectsOperation(std::int32_t filter = FilterSelected)
        : ProjectVisitor(filter, ScopeObjectsAndViews)
    {
    }
    void VisitObject(Model::Base::Object* object) override;
    // Walks the project and sorts the list.
    void Execute(Model::Base::Project& project);

    std::vector<Model::Base::Object*> objects;
};

// The fixtures that pass the filter, ordered as above.
class GetSelectionFixturesOperation : public Model::Base::ProjectVisitor
{
public:
    class Comparer : public Core::Comparer<Model::Base::Fixture*>
    {
    public:
        int Compare(Model::Base::Fixture* const& a, Model::Base::Fixture* const& b) const override;
    };

    explicit GetSelectionFixturesOperation(std::int32_t filter = FilterSelected)
        : ProjectVisitor(filter, ScopeObjectsAndViews)
    {
    }
    void VisitFixture(Model::Base::Fixture* fixture) override;
    void Execute(Model::Base::Project& project);

    std::vector<Model::Base::Fixture*> fixtures;
};

// The highlighted objects but labels, in visiting order.
class GetHighlightedObjectsOperation : public Model::Base::ProjectVisitor
{
public:
    GetHighlightedObjectsOperation() : ProjectVisitor(FilterHighlighted, ScopeObjectsAndViews) {}
    void VisitObject(Model::Base::Object* object) override;

    std::vector<Model::Base::Object*> objects;
};

// Sums up the visited objects into an information record: every object's layer; per fixture one more fixture,
// its channel (low 16 bits, when not 0), each patched controller's (universe number, start channel) pair, all
// listed once, and its weight; per lighting fixture the rating of each light source's active optics and the
// filters of its slot frames (counted by name); per truss, flat screen and stage deck its weight, per LED panel its
// weight and power rating.
class GetSelectionInformationOperation : public Model::Base::ProjectVisitor
{
public:
    GetSelectionInformationOperation(Model::Base::Information& information, std::int32_t filter = FilterSelected)
        : ProjectVisitor(filter, ScopeObjectsAndViews), information(information)
    {
    }
    void VisitObject(Model::Base::Object* object) override;
    void VisitFixture(Model::Base::Fixture* fixture) override;
    void VisitLightingFixture(Model::Base::LightingFixture* fixture) override;
    void VisitTruss(Model::Base::Truss* truss) override;
    void VisitFlatScreen(Model::Wizards::FlatScreen* screen) override;
    void VisitPanel(Model::Wizards::Panel* panel) override;
    void VisitStageDeck(Model::Wizards::StageDeck* deck) override;

    // The selection of the project under its read lock.
    static void Execute(Model::Base::Project& project, Model::Base::Information& information);

    Model::Base::Information& information;
};

} // namespace Model::Operations
