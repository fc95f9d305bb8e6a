/*
 * Checks what the query operations report about a project: the selected objects and fixtures in
 * selection order, the highlighted objects in visiting order, and the totals over a selection.
 * Each test builds a small venue in memory with unrecorded changes, marks the nodes, runs one
 * operation and compares the members it filled. Show adds universes, patches, lamps and filter
 * frames to the shared Venue, so that a total meets duplicates and empty entries as well as plain
 * values.
 */
#include "Core/Types/String.h"
#include "Model/Base/Library/Filter.h"
#include "Model/Base/Fixtures/FixtureController.h"
#include "Model/Base/Library/FrameList.h"
#include "Model/Base/Fixtures/LightingFixtureLightSource.h"
#include "Model/Base/Library/LightingFixtureOptics.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/Operations/QueryOperations.h"
#include "Model/Wizards/Box.h"
#include "Model/Wizards/FlatScreen.h"
#include "Model/Wizards/Panel.h"
#include "Model/Wizards/StageDeck.h"
#include "OperationsTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace OperationsTesting;
using Core::Types::String;
using Model::Operations::GetHighlightedObjectsOperation;
using Model::Operations::GetSelectionFixturesOperation;
using Model::Operations::GetSelectionInformationOperation;
using Model::Operations::GetSelectionObjectsOperation;

TEST(SelectionListTest, ObjectsAndFixturesInSelectionOrderLabelsLeftOut)
{
    Venue venue;
    Group* group = venue.AddGroup();
    Box* inGroup = venue.Add("in group", {}, group);
    auto* fixture = venue.Place(new BoxedFixture(&venue.project, 0.1f));
    auto* sign = venue.Place(new Sign(&venue.project, "sign"));
    Box* last = venue.Add("last");
    // This order differs from the order in which the nodes were added, so a list built by walking
    // the project would not match. The fourth entry is a label of the sign; it turns up in neither
    // result.
    venue.Select({sign, last, fixture, sign->first.Get(), inGroup});

    GetSelectionObjectsOperation objects;
    objects.Execute(venue.project);
    EXPECT_EQ(objects.objects, (std::vector<Object*>{sign, last, fixture, inGroup}));
    GetSelectionFixturesOperation fixtures;
    fixtures.Execute(venue.project);
    EXPECT_EQ(fixtures.fixtures, (std::vector<Fixture*>{fixture}));

    // Highlighted objects in visiting order.
    last->Highlighted.Set(true, false);
    inGroup->Highlighted.Set(true, false);
    sign->second.Get()->Highlighted.Set(true, false);
    // The label of the sign is highlighted too but must not be listed. inGroup comes before last
    // although it was highlighted after it, because its group was added to the venue first.
    GetHighlightedObjectsOperation highlighted;
    venue.project.Accept(highlighted, true);
    EXPECT_EQ(highlighted.objects, (std::vector<Object*>{inGroup, last}));
}

struct Show : Venue
{
    Universe* AddUniverse(std::int32_t number)
    {
        auto* universe = new Universe(&project);
        universe->PatchBase.Set(number, false);
        // Nothing here deletes the node, so the pointer returned relies on the list to keep the
        // universe alive.
        project.Universes.AddWithoutUndo(universe);
        return universe;
    }
    BoxedFixture* AddFixture(std::int32_t channel, float weight)
    {
        auto* fixture = Place(new BoxedFixture(&project, 0.1f));
        fixture->Channel.Set(channel, false);
        fixture->Weight.Set(weight, false);
        return fixture;
    }
    // Each call appends one more controller, so a fixture can hold several patches. The universe
    // may be null, which leaves a channel number that belongs to no universe.
    void Patch(Fixture* fixture, Universe* universe, std::uint16_t channel)
    {
        auto* controller = new FixtureController(fixture, &project);
        fixture->Controllers.AddWithoutUndo(controller);
        controller->Patch.universe.Set(universe, false);
        controller->Patch.channel.Set(channel, false);
    }
    // A light source whose active optics is rated so.
    void AddLamp(LightingFixture* fixture, float rating, std::int32_t active = 0)
    {
        // The rating sits on the optics, not on the light source. One optics is added per source,
        // so index 0 is the only one that exists; a higher value for active leaves the source
        // without active optics.
        LightingFixtureLightSource::Apertures apertures;
        LightingFixtureLightSource* source = LightingFixtureLightSource::CreateConverted(
            &project, 2, apertures, 1, 0, LightingFixtureLightSource::DefaultWhiteColor(), {}, 0);
        auto* optics = new LightingFixtureOptics(&project);
        optics->Rating = rating;
        source->Optics.AddWithoutUndo(optics);
        source->ActiveOptics.Set(active, false);
        fixture->LightSources.AddWithoutUndo(source);
    }
    void AddFilterFrame(LightingFixture* fixture, const char* code)
    {
        // The slot frames are installed on the first call only; a second call for the same fixture
        // appends to the list already there.
        if (!fixture->SlotFrames.Get())
            fixture->InstallSlotFrames(String(u"SlotFrames"));
        auto* frame = new FrameList::Frame(&project);
        auto* filter = new Filter(&project);
        *filter->Code.GetValuePointer() = String::FromUtf8(code);
        frame->FrameFilter.Set(filter, false);
        fixture->SlotFrames.Get()->Frames.AddWithoutUndo(frame);
    }
};

TEST(SelectionInformationTest, TotalsOfTheSelection)
{
    Show show;
    Universe* one = show.AddUniverse(1);
    Universe* two = show.AddUniverse(2);
    Layer* rig = show.AddLayer();
    Layer* set = show.AddLayer();

    // a and b share channel 12, which counts once, and 0 is not counted, so the selection has one
    // channel.
    BoxedFixture* a = show.AddFixture(12, 20.0f);
    BoxedFixture* b = show.AddFixture(12, 5.5f); // the same channel again
    BoxedFixture* c = show.AddFixture(0, 1.0f);  // no channel
    // Left out of the selection: its channel 40 and its weight of 100 would show up in the totals
    // if the whole project were counted.
    BoxedFixture* unselected = show.AddFixture(40, 100.0f);
    // Patches are counted as pairs of universe and channel: (one, 0) comes twice, (two, 10) once,
    // and the one without a universe is dropped, which makes 2.
    show.Patch(a, one, 0);
    show.Patch(a, two, 10);
    show.Patch(b, one, 0); // the same pair again
    show.Patch(c, nullptr, 3);
    // The ratings of a add up to 750 + 250 = 1000. The 1000 given to b must not count, or the
    // total would be 2000.
    show.AddLamp(a, 750.0f);
    show.AddLamp(a, 250.0f);
    show.AddLamp(b, 1000.0f, 5); // no such optics: no rating
    show.AddFilterFrame(a, "R02");
    show.AddFilterFrame(b, "R02");
    show.AddFilterFrame(b, "L201");
    a->Layer.Set(rig, false);
    b->Layer.Set(rig, false);

    Truss* truss = Truss::Create(&show.project);
    truss->Weight.Set(12.0f, false);
    truss->Layer.Set(set, false);
    show.Place(truss);
    Box* box = show.Add("box");
    show.Select({a, b, c, truss, box});
    (void)unselected;

    Information information;
    GetSelectionInformationOperation::Execute(show.project, information);
    EXPECT_EQ(information.FixtureCount, 3u);
    EXPECT_EQ(information.Channels.Count(), 1u);
    EXPECT_EQ(information.Patches.Count(), 2u);
    // The weights come to 38.5; the box has none to add.
    EXPECT_FLOAT_EQ(information.TotalWeight, 20.0f + 5.5f + 1.0f + 12.0f);
    EXPECT_FLOAT_EQ(information.TotalRating, 1000.0f);
    EXPECT_EQ(information.Layers.Count(), 2u);
    // Stops the test here on a wrong count, because the next lines go through the head of the
    // list. R02 is met on a and on b, so its count is 2, and L201 is the other entry.
    ASSERT_EQ(information.Filters.Count(), 2u);
    EXPECT_EQ(information.Filters.Head()->Item()->count, 2u);
    EXPECT_EQ(information.Filters.Head()->Item()->filter->Code.Get().ToUtf8String(), "R02");
}

TEST(SelectionInformationTest, SetPiecesAddTheirWeightsAndPanelsTheirRatings)
{
    Show show;
    auto* panel = show.Place(new Model::Wizards::Panel(&show.project));
    panel->Weight.Set(11.0f, false);
    panel->Rating.Set(350.0f, false);
    auto* screen = show.Place(new Model::Wizards::FlatScreen(&show.project));
    screen->Weight.Set(4.0f, false);
    auto* deck = show.Place(new Model::Wizards::StageDeck(&show.project));
    deck->Weight.Set(55.0f, false);
    Group* riser = show.AddGroup();
    auto* groupedDeck = show.Place(new Model::Wizards::StageDeck(&show.project), riser);
    groupedDeck->Weight.Set(7.0f, false);
    auto* plain = show.Place(new Model::Wizards::Box(&show.project));
    struct Row
    {
        const char* what;
        std::vector<Selectable*> selected;
        float weight, rating;
    };
    // The weights of the full row are 11 + 4 + 55 + 7 + 0 = 77. A group does not pass on what its
    // members weigh: riser alone gives 0, while the deck in it gives its 7 when it is selected
    // itself.
    const Row rows[] = {
        {"a panel", {panel}, 11.0f, 350.0f},
        {"a screen", {screen}, 4.0f, 0.0f},
        {"a deck", {deck}, 55.0f, 0.0f},
        {"a deck inside a group not selected", {groupedDeck}, 7.0f, 0.0f},
        {"a set piece without a weight", {plain}, 0.0f, 0.0f},
        {"all of them", {panel, screen, deck, groupedDeck, plain}, 77.0f, 350.0f},
        {"the group alone", {riser}, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The rows share one scene, so whatever the row before selected is cleared first. The
        // casts give the braced list a single element type, without which it could not be deduced.
        for (Selectable* node : {static_cast<Selectable*>(panel), static_cast<Selectable*>(screen),
                                 static_cast<Selectable*>(deck), static_cast<Selectable*>(groupedDeck),
                                 static_cast<Selectable*>(plain), static_cast<Selectable*>(riser)})
            node->SetSelected(false);
        for (Selectable* node : row.selected)
            node->SetSelected(true);
        // A new result for each row keeps one row's totals out of the next.
        Information information;
        GetSelectionInformationOperation::Execute(show.project, information);
        EXPECT_FLOAT_EQ(information.TotalWeight, row.weight);
        EXPECT_FLOAT_EQ(information.TotalRating, row.rating);
        EXPECT_EQ(information.FixtureCount, 0u);
    }
}

} // namespace
