/*
 * These tests record object arrangements into scenes, apply them again and follow the effect on
 * objects, records and undo history. A fixture builds a project with two scenes and a few objects;
 * the tests move or hide objects, call Record and Apply, and read the positions back. Recording
 * copies object state into the scene, and applying copies it back to objects matched by
 * identifier. Both take a flag that limits them to selected objects and a flag that puts the
 * change on the undo history. In a scene switch, the scene being left must record before the new
 * one applies.
 */
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;
using Kind = Object::Kind;

// A bare static object, enough to carry the transformation, visibility and identifier that scenes
// work with.
class Scenery : public Object
{
public:
    static constexpr std::int32_t Type = 0x7C0000;
    explicit Scenery(Document* document) : Object(Kind::Static, false, document, Type) {}
};

// Puts x in element 12, the one XOf reads back, so a position can be set and checked as a single
// number. Comparing with At(x) as a whole also checks the other fifteen elements.
Matrix4f At(float x)
{
    Matrix4f m;
    m[12] = x;
    return m;
}

float XOf(const Object* object)
{
    return object->Transformation.Get()[12];
}

// A venue with a chair and a table (in a group) that take part in scenes and a lamp that does not, and two
// scenes of the venue.
class SceneVenue
{
public:
    // The group is made before the table, which is added to its members. Objects get identifiers
    // because scene records refer to objects by identifier, and one without is left out of
    // recording.
    SceneVenue()
    {
        a = new Scene(&project);
        b = new Scene(&project);
        project.Scenes.AddWithoutUndo(a);
        project.Scenes.AddWithoutUndo(b);
        group = new Group(&project);
        group->SetIdentifier(Uuid::Create());
        project.Objects.AddWithoutUndo(group);
        chair = Add(1.0f, true);
        table = Add(1.0f, true, group);
        lamp = Add(1.0f, false);
        a->SetIdentifier(Uuid::Create());
        b->SetIdentifier(Uuid::Create());
    }

    // Values go straight into the properties' storage, before the object joins a list, so setting
    // up leaves no undo steps. Without a group the object goes into the project's top-level list.
    Scenery* Add(float x, bool inScenes, Group* into = nullptr)
    {
        auto* piece = new Scenery(&project);
        piece->SetIdentifier(Uuid::Create());
        *piece->Transformation.GetValuePointer() = At(x);
        *piece->IncludeInScenes.GetValuePointer() = inScenes;
        if (into)
            into->Members.AddWithoutUndo(piece);
        else
            project.Objects.AddWithoutUndo(piece);
        return piece;
    }

    // What changing the current scene does: the scene left stores the arrangement, the new one applies its own.
    void Switch(Scene* from, Scene* to, bool record)
    {
        // Recording has to come first. If the new scene were applied before this, the scene being
        // left would store the new arrangement and lose its own.
        from->Record(false, record);
        to->Apply(false, record);
    }

    // Compares the identifier of the recorded object, not that of the record itself. Null means
    // that the scene has no record of the object. Look the record up again after each Record call,
    // since recording replaces records.
    const Scene::ObjectRecord* RecordOf(const Scene& scene, const Object* object) const
    {
        for (const Scene::ObjectRecord* record : scene.ObjectRecords)
        {
            if (record->ObjectIdentifier == object->GetIdentifier())
                return record;
        }
        return nullptr;
    }

    // Members are initialised in the order of their declaration, so owner must stay above the
    // reference that is bound to what it holds.
    std::unique_ptr<Project> owner = Project::Create(nullptr);
    Project& project = *owner;
    Scene* a;
    Scene* b;
    Group* group;
    Scenery* chair;
    Scenery* table;
    Scenery* lamp;
};

TEST(SceneTests, RecordTakesTheObjectsInScenesAndApplyPutsThemBack)
{
    SceneVenue venue;
    *venue.table->Hidden.GetValuePointer() = true;
    // Taken before recording and compared after both Record and Apply, to show that neither leaves
    // an undo step when its last argument is false.
    const std::size_t steps = venue.project.GetUndo().GetUndoStepCount();
    venue.a->Record(venue.project.Objects, false, false);
    EXPECT_EQ(venue.project.GetUndo().GetUndoStepCount(), steps);
    // The chair and the table make two. The lamp takes no part in scenes, and the group gets no
    // record of its own although its member does.
    ASSERT_EQ(venue.a->ObjectRecords.GetCount(), 2u);
    const Scene::ObjectRecord* table = venue.RecordOf(*venue.a, venue.table);
    ASSERT_NE(table, nullptr) << "objects inside groups are recorded";
    EXPECT_TRUE(table->Hidden);
    EXPECT_EQ(table->Transformation, At(1.0f));
    EXPECT_EQ(venue.RecordOf(*venue.a, venue.lamp), nullptr);

    // Everything is moved away from what was recorded, so the checks after Apply cannot pass on
    // values that were simply left alone.
    venue.chair->Transformation.Set(At(5.0f), false);
    venue.table->Hidden.Set(false, false);
    venue.lamp->Transformation.Set(At(5.0f), false);
    // A record of the lamp (made while it took part in scenes) does not move it now that it takes no part.
    venue.a->ObjectRecords.AddWithoutUndo(
        new Scene::ObjectRecord(&venue.project, venue.lamp->GetIdentifier(), At(9), true));
    // A record of an object that has gone is passed over.
    venue.a->ObjectRecords.AddWithoutUndo(new Scene::ObjectRecord(&venue.project, Uuid::Create(), At(9), true));

    venue.a->Apply(venue.project.Objects, false, false);
    EXPECT_EQ(XOf(venue.chair), 1.0f);
    EXPECT_TRUE(venue.table->Hidden.Get());
    // The lamp keeps the 5 set by hand, and neither the 9 nor the hidden flag of its record
    // reaches it.
    EXPECT_EQ(XOf(venue.lamp), 5.0f);
    EXPECT_FALSE(venue.lamp->Hidden.Get());
    EXPECT_EQ(venue.project.GetUndo().GetUndoStepCount(), steps);
}

TEST(SceneTests, SwitchingAwayAndBackRestoresTheMovesMadeWhileASceneWasCurrent)
{
    SceneVenue venue;
    venue.Switch(venue.a, venue.b, false); // a stores the chair at 1; b is empty and moves nothing
    EXPECT_EQ(XOf(venue.chair), 1.0f);
    venue.chair->Transformation.Set(At(2.0f), false);
    // b now stores the chair at 2, and a puts it back to the 1 it stored in the first switch.
    venue.Switch(venue.b, venue.a, false);
    EXPECT_EQ(XOf(venue.chair), 1.0f);
    venue.chair->Transformation.Set(At(3.0f), false); // moved while a is current
    // a replaces its stored 1 with 3 before b applies its 2. The next switch back therefore gives
    // 3, the last position held under a.
    venue.Switch(venue.a, venue.b, false);
    EXPECT_EQ(XOf(venue.chair), 2.0f);
    venue.Switch(venue.b, venue.a, false);
    EXPECT_EQ(XOf(venue.chair), 3.0f);
    // Switching to the scene that is current re-captures and applies the same arrangement.
    venue.Switch(venue.a, venue.a, false);
    EXPECT_EQ(XOf(venue.chair), 3.0f);
    // Still two records after several recordings, so a full recording replaces the old ones and
    // does not pile up duplicates.
    EXPECT_EQ(venue.a->ObjectRecords.GetCount(), 2u);
}

TEST(SceneTests, RecordingSelectedObjectsReplacesOnlyTheirRecords)
{
    // The arrangement must come out the same with and without undo; the step count is what
    // differs.
    for (bool record : {false, true})
    {
        SceneVenue venue;
        Scenery* gone = venue.Add(1.0f, true);
        venue.a->Record(venue.project.Objects, false, false);
        ASSERT_EQ(venue.a->ObjectRecords.GetCount(), 3u);
        // The record of this object stays in the scene after the object has left the project. The
        // recording below covers selected objects only and must not clear it away.
        venue.project.Objects.RemoveAt(venue.project.Objects.IndexOf(gone));

        venue.chair->SetSelected(true);
        venue.chair->Transformation.Set(At(4.0f), false);
        venue.table->Transformation.Set(At(4.0f), false);
        const std::size_t steps = venue.project.GetUndo().GetUndoStepCount();
        venue.a->Record(venue.project.Objects, true, record);
        // Three records, less the chair's old one, plus its new one, is three again. The new one
        // goes to the end, at index 2.
        ASSERT_EQ(venue.a->ObjectRecords.GetCount(), 3u) << record;
        EXPECT_EQ(venue.RecordOf(*venue.a, venue.chair)->Transformation, At(4.0f)) << record;
        // The table was also moved to 4, but it is not selected, so its record keeps the 1 from
        // the full recording.
        EXPECT_EQ(venue.RecordOf(*venue.a, venue.table)->Transformation, At(1.0f)) << record;
        EXPECT_EQ(venue.a->ObjectRecords[2]->ObjectIdentifier, venue.chair->GetIdentifier()) << "appended";
        // Replacing the single record takes two undo steps, in line with one removal and one
        // addition.
        EXPECT_EQ(venue.project.GetUndo().GetUndoStepCount(), steps + (record ? 2u : 0u)) << record;

        // Applying to the selection alone moves the chair only.
        venue.chair->Transformation.Set(At(7.0f), false);
        venue.table->Transformation.Set(At(7.0f), false);
        venue.a->Apply(venue.project.Objects, true, false);
        EXPECT_EQ(XOf(venue.chair), 4.0f);
        // The scene holds 1 for the table, so staying at 7 shows that the unselected object was
        // passed over.
        EXPECT_EQ(XOf(venue.table), 7.0f);
    }
}

TEST(SceneTests, UndoOfARecordedSceneChangeRestoresTheObjectsAndTheRecords)
{
    SceneVenue venue;
    venue.b->Record(venue.project.Objects, false, false); // b: chair and table at 1
    venue.chair->Transformation.Set(At(6.0f), false);
    venue.table->Hidden.Set(true, false);
    venue.a->Record(venue.project.Objects, false, false); // a: chair at 6, table hidden
    venue.chair->Transformation.Set(At(8.0f), false);     // moved while a is current

    // The group spans the recording into a and the applying of b, so that a single undo takes back
    // both halves of the switch.
    venue.project.BeginChange(Document::BeginNewGroup);
    venue.Switch(venue.a, venue.b, true);
    venue.project.EndChange(Document::EndCommit);
    EXPECT_EQ(XOf(venue.chair), 1.0f);
    EXPECT_FALSE(venue.table->Hidden.Get());
    EXPECT_EQ(venue.RecordOf(*venue.a, venue.chair)->Transformation, At(8.0f));
    // The earlier recordings and moves were made without undo, so the switch is the one group in
    // the history.
    EXPECT_EQ(venue.project.GetUndo().GetUndoGroupCount(), 1u);

    venue.project.GetUndo().Undo();
    // Undo gives the chair the 8 it had just before the switch, while the record in a goes back to
    // the older 6. Using different numbers shows that objects and records are each restored to
    // their own earlier state.
    EXPECT_EQ(XOf(venue.chair), 8.0f);
    EXPECT_TRUE(venue.table->Hidden.Get());
    ASSERT_EQ(venue.a->ObjectRecords.GetCount(), 2u);
    EXPECT_EQ(venue.RecordOf(*venue.a, venue.chair)->Transformation, At(6.0f));

    venue.project.GetUndo().Redo();
    EXPECT_EQ(XOf(venue.chair), 1.0f);
    EXPECT_EQ(venue.RecordOf(*venue.a, venue.chair)->Transformation, At(8.0f));
}

TEST(SceneTests, ASceneOutsideAProjectRecordsAndAppliesNothing)
{
    SceneVenue venue;
    // With no document, the short forms of Record and Apply have no project to take objects from.
    Scene loose(nullptr);
    // The record names a real object at another position, so the chair would move if Apply reached
    // it.
    loose.ObjectRecords.AddWithoutUndo(new Scene::ObjectRecord(nullptr, venue.chair->GetIdentifier(), At(9), true));
    loose.Apply(false, false);
    EXPECT_EQ(XOf(venue.chair), 1.0f);
    loose.Record(false, false);
    // The record that was there survives, so recording without a project does not empty the scene
    // either.
    EXPECT_EQ(loose.ObjectRecords.GetCount(), 1u);
}

// The search goes down into groups and finds the table there, but the group's own identifier gives
// null, just as an unknown one does.
TEST(SceneTests, ObjectsFoundByIdentifierInGroupsOnly)
{
    SceneVenue venue;
    EXPECT_EQ(Scene::FindObject(venue.project.Objects, venue.table->GetIdentifier()), venue.table);
    EXPECT_EQ(Scene::FindObject(venue.project.Objects, venue.group->GetIdentifier()), nullptr)
        << "a group is no object";
    EXPECT_EQ(Scene::FindObject(venue.project.Objects, Uuid::Create()), nullptr);
}

TEST(SceneTests, ObjectsWithoutIdentifiersAreNeitherRecordedNorMoved)
{
    SceneVenue venue;
    Scenery* anonymous = venue.Add(2.0f, true);
    // Takes away the identifier that Add has just given. Nil equals nil, so a plain comparison
    // would match this object with any record that holds the nil identifier.
    anonymous->SetIdentifier(Uuid::Nil());
    venue.a->Record(false, false);
    EXPECT_EQ(venue.a->ObjectRecords.GetCount(), 2u);
    // A record with the nil identifier (from a file) does not move the object that has none.
    venue.a->ObjectRecords.AddWithoutUndo(new Scene::ObjectRecord(&venue.project, Uuid::Nil(), At(9), true));
    venue.a->Apply(false, false);
    EXPECT_EQ(XOf(anonymous), 2.0f);
    EXPECT_FALSE(anonymous->Hidden.Get());
}

TEST(SceneTests, ADmxValueMakesTheSceneOfTheSlotAboveItCurrentWithoutUndo)
{
    SceneVenue venue;
    *venue.a->DMXControlSlot.GetValuePointer() = 1;
    *venue.b->DMXControlSlot.GetValuePointer() = 0;
    venue.b->ObjectRecords.AddWithoutUndo(
        new Scene::ObjectRecord(&venue.project, venue.chair->GetIdentifier(), At(5.0f), false));
    // Compared at the end, to show that two changes of scene driven by DMX leave no group on the
    // undo history.
    const std::uint32_t groups = venue.project.GetUndo().GetUndoGroupCount();

    // The slot sought is the value plus one, so -1 leads to slot 0, which b has at this point. The
    // result is false and no scene becomes current.
    EXPECT_FALSE(Scene::ChooseByDmxValue(venue.project, -1)) << "slot 0 is never chosen by DMX";
    EXPECT_EQ(venue.project.CurrentScene.Get(), nullptr);
    // Value 0 leads to slot 1 and so to a. True reports that the current scene has changed. a has
    // no records yet, so the chair stays where it is.
    EXPECT_TRUE(Scene::ChooseByDmxValue(venue.project, 0));
    EXPECT_EQ(venue.project.CurrentScene.Get(), venue.a);
    // Choosing the current scene again does not re-record it: a move made meanwhile stays.
    venue.chair->Transformation.Set(At(3.0f), false);
    EXPECT_FALSE(Scene::ChooseByDmxValue(venue.project, 0));
    // No record of the chair in a proves that the repeated value did not trigger a recording.
    EXPECT_EQ(venue.RecordOf(*venue.a, venue.chair), nullptr);
    EXPECT_EQ(XOf(venue.chair), 3.0f);

    *venue.b->DMXControlSlot.GetValuePointer() = 2;
    EXPECT_TRUE(Scene::ChooseByDmxValue(venue.project, 1));
    EXPECT_EQ(venue.project.CurrentScene.Get(), venue.b);
    EXPECT_EQ(XOf(venue.chair), 5.0f);
    // a was recorded on being left, with the chair at 3, before b moved it to 5. This is the same
    // order as in Switch.
    EXPECT_EQ(venue.RecordOf(*venue.a, venue.chair)->Transformation, At(3.0f));
    EXPECT_EQ(venue.project.GetUndo().GetUndoGroupCount(), groups);
}

} // namespace
