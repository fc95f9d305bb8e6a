// Highlight queries and clearing over a whole project (view cameras included), and marks turned into the
// selection.

#include "Model/Base/Objects/Group.h"
#include "Model/Base/Project/HighlightMarking.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/ObjectTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;
using ObjectTesting::TestObject;
using Kind = Object::Kind;

// Each test starts from a new project that already holds the default simulator views. The add
// helpers put objects in without undo and return raw pointers that stay usable while the project
// lives. Tests must not delete them, nor keep them across a second SetUp, which replaces the
// project.
class HighlightTest : public testing::Test
{
public:
    void SetUp() override
    {
        project = Project::Create(nullptr);
        ASSERT_TRUE(project);
        // ViewCamera indexes the views made here. Without this call SimulatorViews has nothing to
        // index, and the tests reach up to index 2.
        project->AddDefaultSimulatorViews();
    }

    TestObject* Add(Kind kind, Group* group = nullptr)
    {
        auto* object = new TestObject(project.get(), kind);
        if (group)
            group->Members.AddWithoutUndo(object);
        else
            project->Objects.AddWithoutUndo(object);
        return object;
    }
    Group* AddGroup()
    {
        auto* group = new Group(project.get());
        project->Objects.AddWithoutUndo(group);
        return group;
    }
    Camera* ViewCamera(std::size_t index) { return project->SimulatorViews[index]->ViewCamera.Get(); }

    std::unique_ptr<Project> project;
};

TEST_F(HighlightTest, WhatIsHighlightedAndWhetherSeveralObjectsAre)
{
    struct Case
    {
        const char* name;
        // Highlights what the case needs among the project's selectables.
        std::function<void(HighlightTest&)> highlight;
        // Counts highlighted selectables of any kind, while highlightedObjects leaves registrants
        // out. A truss and its label therefore give 2 and 1, and a group with two trusses gives 3
        // and 3 because the group itself counts.
        std::uint32_t highlighted;
        std::uint32_t highlightedObjects;
    };
    const Case cases[] = {
        {"nothing", [](HighlightTest&) {}, 0, 0},
        {"only an annotation", [](HighlightTest& t) { t.Add(Kind::Registrant)->Highlighted.Set(true, false); }, 1, 0},
        {"a group holding two trusses, all highlighted",
         [](HighlightTest& t) {
             Group* group = t.AddGroup();
             group->Highlighted.Set(true, false);
             t.Add(Kind::Truss, group)->Highlighted.Set(true, false);
             t.Add(Kind::Truss, group)->Highlighted.Set(true, false);
         },
         3, 3},
        {"one truss highlighted among others",
         [](HighlightTest& t) {
             t.Add(Kind::Truss);
             t.Add(Kind::Truss)->Highlighted.Set(true, false);
             t.Add(Kind::Static);
         },
         1, 1},
        {"a truss and its label",
         [](HighlightTest& t) {
             t.Add(Kind::Truss)->Highlighted.Set(true, false);
             t.Add(Kind::Registrant)->Highlighted.Set(true, false);
         },
         2, 1},
        {"a view camera and a static",
         [](HighlightTest& t) {
             t.ViewCamera(1)->Highlighted.Set(true, false);
             t.Add(Kind::Static)->Highlighted.Set(true, false);
         },
         2, 2},
    };
    for (const Case& c : cases)
    {
        // SetUp is run again by hand so that each case has its own project. Otherwise highlights
        // of earlier cases would add to the counts.
        SetUp();
        c.highlight(*this);
        Highlight::GetVisitor counts;
        project->Accept(counts, false);
        EXPECT_EQ(counts.highlighted, c.highlighted) << c.name;
        EXPECT_EQ(counts.highlightedObjects, c.highlightedObjects) << c.name;
        EXPECT_EQ(Highlight::HasAny(*project), c.highlighted != 0) << c.name;
        // The two queries follow different counts. The truss with its label has 2 highlighted
        // selectables but just 1 object, so HasAny is true and HasSeveralObjects is false.
        EXPECT_EQ(Highlight::HasSeveralObjects(*project), c.highlightedObjects > 1) << c.name;
    }
}

TEST_F(HighlightTest, ClearAllClearsEverySelectableAndEveryViewCameraWithoutUndo)
{
    Group* group = AddGroup();
    // Braced initialisers run from left to right, so the order of the list is fixed and all[1] is
    // the truss inside the group, which the end of the test uses again.
    std::vector<Selectable*> all = {group, Add(Kind::Truss, group), Add(Kind::Registrant), ViewCamera(0),
                                    ViewCamera(2)};
    for (Selectable* selectable : all)
        selectable->Highlighted.Set(true, false);
    // Taken after the highlights are set, so the later comparison measures ClearAll alone.
    const std::uint32_t groups = project->GetUndo().GetUndoGroupCount();
    Highlight::ClearAll(*project);
    for (Selectable* selectable : all)
        EXPECT_FALSE(selectable->IsHighlighted());
    EXPECT_FALSE(Highlight::HasAny(*project));
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), groups);

    // Inside a change of the caller it joins that change.
    Document::ChangeScope change(project.get());
    all[1]->Highlighted.Set(true, false);
    Highlight::ClearAll(*project);
    EXPECT_FALSE(all[1]->IsHighlighted());
}

TEST_F(HighlightTest, AMarkMissesTheKindsOutsideTheRigUnlessEveryKindIsAsked)
{
    struct Case
    {
        Kind kind;
        // Expected result when the visitor is not asked for every kind; with everyKind set, all
        // the members are expected to be marked.
        bool marked;
    };
    const Case cases[] = {
        {Kind::Camera, false},          {Kind::Fixture, true},     {Kind::Measure, true},     {Kind::Registrant, true},
        {Kind::Static, true},           {Kind::Symbol, true},      {Kind::Truss, true},       {Kind::Wizard, true},
        {Kind::Smoke, false},           {Kind::ReportItem, false}, {Kind::FocusPlane, false}, {Kind::Snapper, true},
        {Kind::ReflectionPlane, false},
    };
    for (const bool everyKind : {false, true})
    {
        // A new project for each round, so marks of the first round cannot satisfy the second.
        SetUp();
        // A copy is marked through its top-level node: the group and everything in it.
        Group* copy = AddGroup();
        std::vector<TestObject*> members;
        for (const Case& c : cases)
            members.push_back(Add(c.kind, copy));
        Marking::SetVisitor mark(true, everyKind);
        copy->Traverse(mark);
        EXPECT_TRUE(copy->IsMarked());
        // In the first round a Smoke member stays unmarked although the group around it is marked;
        // in the second it is marked too.
        for (std::size_t i = 0; i < members.size(); ++i)
            EXPECT_EQ(members[i]->IsMarked(), everyKind || cases[i].marked) << static_cast<int>(cases[i].kind);
        EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u);
    }
}

TEST_F(HighlightTest, SelectMarkedMakesTheMarksTheSelectionAndClearsThem)
{
    TestObject* markedOnly = Add(Kind::Static);
    TestObject* selectedOnly = Add(Kind::Truss);
    TestObject* both = Add(Kind::Symbol);
    TestObject* neither = Add(Kind::Measure);
    selectedOnly->SetSelected(true);
    both->SetSelected(true);
    // The number from the first selection. A larger one afterwards shows that an object already
    // selected is selected anew and not left alone.
    const std::int32_t earlier = both->GetSelectionOrder();
    markedOnly->Marked.Set(true, false);
    both->Marked.Set(true, false);
    ViewCamera(0)->Marked.Set(true, false);

    Document::ChangeScope change(project.get());
    // SelectMarked is applied to what the project's walk reaches, view cameras included. It must
    // also visit unmarked objects, since selectedOnly has to lose its selection.
    Marking::AllVisitor visitor(&Marking::SelectMarked);
    project->Accept(visitor, false);
    EXPECT_TRUE(markedOnly->IsSelected());
    EXPECT_FALSE(selectedOnly->IsSelected());
    EXPECT_TRUE(both->IsSelected());
    EXPECT_FALSE(neither->IsSelected());
    EXPECT_TRUE(ViewCamera(0)->IsSelected());
    // Selecting stamps a new selection number, in the order of the walk.
    EXPECT_GT(both->GetSelectionOrder(), earlier);
    // markedOnly was added to the project before both, so the walk reaches it first and gives it
    // the lower number.
    EXPECT_GT(both->GetSelectionOrder(), markedOnly->GetSelectionOrder());
    for (const Selectable* selectable : std::vector<const Selectable*>{markedOnly, both, ViewCamera(0)})
        EXPECT_FALSE(selectable->IsMarked());
}

} // namespace
