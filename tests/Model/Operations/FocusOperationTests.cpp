// The focus operation: only the fixtures its filter passes are aimed, all inside one change.

#include "Model/Base/LightingFixtureTesting.h"
#include "Model/Operations/FocusOperation.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace LightingFixtureTesting;

// Places the fixture and finishes it before the project receives it, then sets the selection and
// makes one pass, so that the operation meets a fixture that is already set up.
LightingFixture* Placed(Project& project, LightingFixture* fixture, const Matrix4f& placement, bool selected)
{
    fixture->Transformation.Set(placement, false);
    Finish(*fixture);
    project.Objects.AddWithoutUndo(fixture);
    fixture->Selected.Set(selected, false);
    Pass(*fixture);
    return fixture;
}

TEST(FocusOperationTest, TheSelectedFixturesAreAimedInOneChangeThatUndoes)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    const Matrix4f hung = Matrix4f::Translation(0, 6, 0);
    LightingFixture* chosen = Placed(*project, MovingHead(project.get()), hung, true);
    // Hangs at the same place as the chosen head, so the selection is all that sets them apart.
    LightingFixture* other = Placed(*project, MovingHead(project.get()), hung, false);
    LightingFixture* fixed = Placed(*project, FixedFixture(project.get()), Matrix4f::Translation(2, 6, 0), true);

    Model::Operations::FocusOperation::Execute(*project, {4, 0, 3}, nullptr, true);
    float pan = 0;
    ASSERT_TRUE(chosen->GetControlValue(Fixture::Pan, 0, pan));
    EXPECT_NE(pan, 0.0f) << "the selected head turned";
    ASSERT_TRUE(other->GetControlValue(Fixture::Pan, 0, pan));
    EXPECT_EQ(pan, 0.0f) << "the other one did not";
    // From (2,6,0) to the target (4,0,3) is (2,-6,3), whose length is 7. Dividing by 7 gives the
    // point one unit ahead of the fixture, where its local (0,-1,0) has to land.
    ExpectPoint(fixed->Transformation.Get(), {0, -1, 0}, Vector3f(2, 6, 0) + Vector3f(2, -6, 3) / 7.0f,
                "the fixed fixture's front faces the point");
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 1u);

    project->GetUndo().Undo();
    EXPECT_EQ(fixed->Transformation.Get(), Matrix4f::Translation(2, 6, 0));
}

} // namespace
