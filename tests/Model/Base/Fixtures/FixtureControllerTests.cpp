// DMX controllers: universe levels through the active mode into the fixture's mechanics (16-bit values, the forced
// second pass, latches, absent channels, bad modes) and control values back out as levels (into the universe, a
// bound universe or a console's feedback buffer), with the mode tables and patch copies.

#include "Model/Base/FixtureTesting.h"

#include "Communication/Base/CommunicationFakes.h"
#include "Model/Base/Project/Project.h"
#include "Model/RealTime/Manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace FixtureTesting;
using Core::Types::String;
using Core::Types::Uuid;
using Model::RealTime::MechanicalComponents;

namespace
{

using Applied = TestFixture::Applied;

// Gives each test its own manager, project and universe, and drives them the way a console would:
// Levels sets live levels, the active mode turns them into commands, and TakeApplied on the
// fixture returns and clears what arrived. Level reads the other direction, the levels that a
// control value wrote back.
class Controllers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(project, nullptr);
        universe = new Universe(project.get());
        // The identifier is set before the universe joins the project, so it is known there under
        // its final identity.
        universe->SetIdentifier(Uuid::Create());
        *universe->Name.GetValuePointer() = String(u"1");
        *universe->PatchBase.GetValuePointer() = 1;
        project->Universes.AddWithoutUndo(universe);
    }

    // An attached fixture whose first controller has the mode, patched at the start channel.
    TestFixture* Patch(FixtureControllerMode* mode, std::uint16_t start = 0)
    {
        // The controller is added before the fixture joins the project, so that attaching the
        // fixture finds the patch in place. Attaching can itself apply the current levels; that
        // record is thrown away, and a test sees just what its own levels cause.
        fixture = new TestFixture(project.get());
        controller = AddController(*fixture, {mode}, 0, universe, start);
        project->Objects.AddWithoutUndo(fixture);
        fixture->TakeApplied();
        return fixture;
    }
    // The first argument is an index from 0, so 10 is DMX channel 11. The levels go through the
    // same live input that a received frame would use.
    void Levels(std::uint16_t first, std::initializer_list<std::uint8_t> levels)
    {
        const std::vector<std::uint8_t> bytes(levels);
        universe->SetLiveLevels(first, static_cast<std::uint16_t>(bytes.size()), bytes.data());
    }
    std::uint8_t Level(std::uint32_t channel) const { return universe->GetOutputLevel(channel); }

    // The manager is declared before the project, which is given its address, so the project is
    // destroyed first and does not outlive it.
    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    Universe* universe = nullptr;
    // These two point at the fixture and controller patched last. The test does not own them; the
    // project takes the fixture over when it is added.
    TestFixture* fixture = nullptr;
    FixtureController* controller = nullptr;
};

} // namespace

// The fine channel is given as an index within the mode, not as a distance from the coarse one.
// With the mode at index 10, fine index 2 is level 12, which is channel 13.
TEST_F(Controllers, SixteenBitValuesJoinTheCoarseAndTheFineChannel)
{
    // Pan on channels 11 (coarse) and 13 (fine), tilt 8-bit on 12.
    Patch(Mode({Parameter(FixtureControllerParameter::Width16, 2, {Command(10, 0, 65535, 0.0f, 1.0f)}),
                Channel8({Command(11, 0, 255, 0.0f, 1.0f)}), Channel8({})}),
          10);
    // Coarse 0x12 and fine 0x34 join to 0x1234, with the tilt level 0x80 lying between them.
    Levels(10, {0x12, 0x80, 0x34});
    const std::vector<Applied> applied = fixture->TakeApplied();
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.front(), (Applied{10, 0x1234, 0}));
    Levels(10, {0xC0, 0x80, 0x00});
    // 0xC000 of 0xFFFF is three quarters of the travel: pan 0.5 on its -1..1 scale.
    float pan = 0;
    ASSERT_TRUE(fixture->GetControlValue(Fixture::Pan, 0, pan));
    EXPECT_NEAR(pan, 2.0f * 0xC000 / 65535.0f - 1.0f, 1e-6);
    float tilt = 0;
    ASSERT_TRUE(fixture->GetControlValue(Fixture::Tilt, 0, tilt));
    // Level 0x80 is 128, and 2 * 128 / 255 - 1 is about 0.004: an 8-bit axis has no level that
    // gives exactly the middle.
    EXPECT_NEAR(tilt, 2.0f * 0x80 / 255.0f - 1.0f, 1e-6);
}

TEST_F(Controllers, BadParametersAndModesApplyNothing)
{
    struct Case
    {
        const char* name;
        FixtureControllerParameter* parameter;
    };
    // The mode has three channels with indexes 0 to 2, so fine index 3 is the first one outside
    // it. A parameter that cannot form its whole value applies nothing, not even its coarse byte.
    const Case cases[] = {
        {"fine byte past the mode", Parameter(FixtureControllerParameter::Width16, 3, {Command(10, 0, 65535, 0, 1)})},
        {"no fine byte", Parameter(FixtureControllerParameter::Width16, -1, {Command(10, 0, 65535, 0, 1)})},
        {"width 2", Parameter(2, -1, {Command(10, 0, 65535, 0, 1)})},
    };
    for (const Case& c : cases)
    {
        Patch(Mode({c.parameter, Channel8({}), Channel8({})}));
        Levels(0, {200, 100, 50});
        EXPECT_TRUE(fixture->TakeApplied().empty()) << c.name;
        // Takes the fixture out before the next case, so that one fixture at a time listens on
        // these channels and index 0 is the next one again.
        project->Objects.RemoveAt(0);
    }
    // An active index past the modes, or none: nothing reaches the mechanics, nothing counts as channels.
    for (std::int32_t active : {1, -1, 7})
    {
        Patch(Mode({Channel8({Command(1, 0, 255, 0, 1)})}));
        controller->ActiveMode.Set(active, false);
        // Clears whatever the change of mode itself applied, so that the check below sees the new
        // level's effect alone.
        fixture->TakeApplied();
        Levels(0, {90});
        EXPECT_TRUE(fixture->TakeApplied().empty()) << active;
        // The queries for count, name and command meet the same missing mode and have to answer
        // with nothing instead of reaching into the list.
        EXPECT_EQ(controller->GetChannelCount(), 0u);
        EXPECT_TRUE(controller->GetChannelName(0).IsEmpty());
        EXPECT_FALSE(controller->HasCommand(1, MechanicalCommand::None, 0, 0));
        EXPECT_FALSE(fixture->ApplyCommand(Query(1), 0.5f, nullptr));
        project->Objects.RemoveAt(0);
    }
}

// A frame takes two passes. The first applies the parameters whose DMX value changed; if there was
// one, the second applies the whole mode again. On the first frame both values are new, so each
// command appears twice.
TEST_F(Controllers, AnyChangeReappliesTheWholeModeOnceMore)
{
    Patch(Mode({Channel8({Command(1, 0, 255, 0, 1)}), Channel8({Command(4, 0, 255, 0, 1)})}));
    Levels(0, {10, 20});
    EXPECT_EQ(fixture->TakeApplied(), (std::vector<Applied>{{1, 10}, {4, 20}, {1, 10}, {4, 20}}));
    // Only the first changes: it is applied, then both again.
    Levels(0, {11});
    const std::vector<Applied> applied = fixture->TakeApplied();
    EXPECT_EQ(applied, (std::vector<Applied>{{1, 11}, {1, 11}, {4, 20}}));
    ASSERT_EQ(applied.size(), 3u);
    // The two passes can be told apart by their results: the first moved the mechanics to a new
    // value, the repeat found them there already.
    EXPECT_EQ(applied[0].result, MechanicalComponents::Changed);
    EXPECT_EQ(applied[1].result, MechanicalComponents::Applied);
    // The same frame again applies nothing.
    universe->UpdateOutput(0);
    EXPECT_TRUE(fixture->TakeApplied().empty());
    // A change elsewhere in the universe leaves the fixture's values as they were.
    Levels(300, {1});
    EXPECT_TRUE(fixture->TakeApplied().empty());
}

TEST_F(Controllers, AFrameRaisesTheWorkFlagOnceTheMechanicalLockIsLeft)
{
    Patch(Mode({Channel8({Command(1, 0, 255, 0, 1)})}));
    // Works off what patching the fixture raised, so that the flag is known to be down before the
    // level is sent.
    manager.ProcessMechanics();
    ASSERT_EQ(manager.GetMechanicalWorkFlag().load(), 0);
    Levels(0, {30});
    EXPECT_EQ(manager.GetMechanicalWorkFlag().load(), 1);
    // The pass reports that it had work, and the fixture's update count shows that the work
    // reached it.
    EXPECT_TRUE(manager.ProcessMechanics());
    EXPECT_GE(fixture->updates.load(), 1);
    // A frame that changes nothing leaves the flag down.
    Levels(1, {30});
    EXPECT_EQ(manager.GetMechanicalWorkFlag().load(), 0);
}

// The latch shares the range 100 to 150 with the kind 1 command. While it holds, values within
// that range release nothing. The first value outside releases the commands whose range is the
// same as the latch's, so kind 4 with 100 to 200 is not touched.
TEST_F(Controllers, ALatchHoldsUntilAValueLeavesItsRangeAndThenReleasesExactlyThatRange)
{
    Patch(
        Mode({Channel8({Command(FixtureControllerCommand::LatchKind, 100, 150, 0, 0), Command(1, 100, 150, 0.5f, 0.5f),
                        Command(4, 100, 200, 0.25f, 0.25f), Command(2, 151, 255, 0.75f, 0.75f)})}));
    // Level 120 lies in the ranges of the latch, kind 1 and kind 4, but below the 151 at which
    // kind 2 starts.
    Levels(0, {120});
    EXPECT_FLOAT_EQ(fixture->Value(1), 0.5f);
    EXPECT_FLOAT_EQ(fixture->Value(4), 0.25f);
    EXPECT_EQ(fixture->Value(2), 0.0f);
    // Inside the range nothing is released.
    Levels(0, {130});
    EXPECT_FLOAT_EQ(fixture->Value(1), 0.5f);
    // Drops the records of levels 120 and 130, so that the list compared below belongs to 160
    // alone.
    fixture->TakeApplied();

    // 160 leaves it: the dimmer of range 100-150 goes back, the iris of 100-200 stays, then 160's commands fire.
    Levels(0, {160});
    EXPECT_EQ(fixture->Value(1), 0.0f);
    EXPECT_FLOAT_EQ(fixture->Value(4), 0.25f);
    EXPECT_FLOAT_EQ(fixture->Value(2), 0.75f);
    // Two commands in two passes. The release of kind 1 does not appear among the applied
    // commands, since it comes from the latch and not from a command that 160 matches.
    EXPECT_EQ(fixture->TakeApplied(), (std::vector<Applied>{{4, 160}, {2, 160}, {4, 160}, {2, 160}}));
    EXPECT_FALSE(controller->GetActiveMode()->Parameters[0]->IsLatched());
    // Latched again, a value below the range releases it too.
    Levels(0, {120});
    EXPECT_TRUE(controller->GetActiveMode()->Parameters[0]->IsLatched());
    EXPECT_FLOAT_EQ(fixture->Value(1), 0.5f);
    // Level 10 matches no command at all, so the value of kind 1 goes back through the release and
    // not because something else replaced it.
    Levels(0, {10});
    EXPECT_FALSE(controller->GetActiveMode()->Parameters[0]->IsLatched());
    EXPECT_EQ(fixture->Value(1), 0.0f);
}

TEST_F(Controllers, AModeReachingPastTheLastChannelReadsOnlyThePresentOnes)
{
    // Four channels from channel 510 (index 509): indexes 509, 510, 511 are present, the fourth is not.
    Patch(Mode({Channel8({Command(1, 0, 255, 0, 1)}), Channel8({Command(4, 0, 255, 0, 1)}),
                Parameter(FixtureControllerParameter::Width16, 3, {Command(10, 0, 65535, 0, 1)}),
                Channel8({Command(2, 0, 255, 0, 1)})}),
          509);
    // The three levels are the last of the universe: 51 / 255 is 0.2 and 102 / 255 is 0.4. The 204
    // would be the coarse byte of the 16-bit value, but without its fine byte at index 512 it is
    // not used.
    Levels(509, {51, 102, 204});
    EXPECT_NEAR(fixture->Value(1), 0.2f, 1e-6);
    EXPECT_NEAR(fixture->Value(4), 0.4f, 1e-6);
    // The 16-bit value whose fine byte would lie past the universe, and the fourth channel, are not read.
    for (const Applied& applied : fixture->TakeApplied())
        EXPECT_TRUE(applied.kind == 1 || applied.kind == 4) << applied;
    // A patch that starts past the universe reads nothing.
    controller->Patch.channel.Set(600, false);
    EXPECT_TRUE(fixture->TakeApplied().empty());
}

// A parameter remembers its last DMX value in order to skip unchanged ones. The tests here show
// the moments at which that memory has to be cleared, or a level that is already standing would
// not be applied.
TEST_F(Controllers, ResettingForgetsTheLastValuesAndAppliesTheLevelsAgain)
{
    Patch(Mode({Channel8({Command(1, 0, 255, 0, 1)})}, u"A"));
    controller->Modes.AddOwned(Mode({Channel8({Command(4, 0, 255, 0, 1)})}, u"B"));
    Levels(0, {255});
    fixture->TakeApplied();
    // Puts the mechanics back to rest. The parameter still remembers 255, so this step alone does
    // not bring the value back.
    fixture->ResetRealTimeState();
    EXPECT_EQ(fixture->Value(1), 0.0f);
    // Forgetting the remembered value makes the standing level 255 count as new, and it is applied
    // at once without another frame.
    fixture->ResetControllerValues();
    EXPECT_FLOAT_EQ(fixture->Value(1), 1.0f);
    EXPECT_EQ(controller->GetActiveMode()->Parameters[0]->GetLastDmxValue(), 255);

    // A new active mode resets the live state and drives the channel through the new mode.
    const int resets = fixture->resets;
    // Watches the universe for its patch announcement, which has to follow when a controller's
    // channels on it change.
    CodeRecorder onUniverse(*universe);
    // Mode B puts kind 4 on the channel that drove kind 1. The reset must come before the new mode
    // is applied, or kind 1 would keep the 1.0 that no channel drives any more.
    controller->ActiveMode.Set(1, false);
    EXPECT_EQ(fixture->resets, resets + 1);
    EXPECT_EQ(fixture->Value(1), 0.0f);
    EXPECT_FLOAT_EQ(fixture->Value(4), 1.0f);
    EXPECT_EQ(onUniverse.TakeCount(Universe::PatchChangedCode), 1);

    // A new patch takes the new universe's levels at once.
    auto* other = new Universe(project.get());
    other->SetIdentifier(Uuid::Create());
    project->Universes.AddWithoutUndo(other);
    const std::uint8_t level = 51;
    // The level is set before the controller is patched here, so the value checked below can come
    // from the change of patch alone: 51 / 255 is 0.2.
    other->SetLiveLevels(7, 1, &level);
    controller->Patch.channel.Set(7, false);
    controller->Patch.universe.Set(other, false);
    EXPECT_NEAR(fixture->Value(4), 0.2f, 1e-6);
    // The old universe announces both steps: the move to another channel while it is still patched
    // there, and then the departure to the other universe.
    EXPECT_EQ(onUniverse.TakeCount(Universe::PatchChangedCode), 2);
}

// Level 200 arrives while the fixture is out of the project, and it must not react. Undo puts it
// back, and attaching reads the levels standing in the universe, so 200 / 255 shows up without a
// new frame.
TEST_F(Controllers, ADetachedFixtureHearsItsUniverseNoMore)
{
    Patch(Mode({Channel8({Command(1, 0, 255, 0, 1)})}));
    project->Objects.RemoveAt(0);
    fixture->TakeApplied();
    Levels(0, {200});
    EXPECT_TRUE(fixture->TakeApplied().empty());
    project->GetUndo().Undo();
    EXPECT_FLOAT_EQ(fixture->Value(1), 200.0f / 255.0f);
}

TEST_F(Controllers, ReverseWritesChooseTheLevelsThatGiveTheValue)
{
    struct Case
    {
        const char* name;
        FixtureControllerParameter* parameter;
        // A query picks its command by kind, mode and cells. Among the two shutter commands the
        // mode ShutterOpen selects the one at 10 to 19, and its lowest value 10 is written. A
        // bypassed command, or one for cells 3 to 4 when cell 1 is asked for, does not match.
        FixtureControllerCommand query;
        float value;
        // When false, the channels must keep their zeros: a refused value may not leave half of a
        // 16-bit pair behind.
        bool written;
        std::vector<std::uint8_t> levels; // channels 20, 21, 22
    };
    using P = FixtureControllerParameter;
    // The level is found by reversing the command's line and dropping the fraction. 0.5 * 255 is
    // 127.5 and gives 127; 0.5 * 65535 gives 0x7fff, split over channels 20 and 22. On the falling
    // range 0.25 lies at (0.25 - 1) / (0 - 1) = 0.75, so 191. On 100 to 200 the middle is 150. A
    // range with equal ends has no slope and gives its low end, 9. A slot of 2.25 is near enough
    // to 2, while 4.0 is not.
    const Case cases[] = {
        {"pan 8-bit", Parameter(P::Width8, -1, {Command(10, 0, 255, 0, 1)}), Query(10), 0.5f, true, {127, 0, 0}},
        {"pan 16-bit", Parameter(P::Width16, 2, {Command(10, 0, 65535, 0, 1)}), Query(10), 0.5f, true, {0x7f, 0, 0xff}},
        {"falling range", Parameter(P::Width8, -1, {Command(1, 0, 255, 1, 0)}), Query(1), 0.25f, true, {191, 0, 0}},
        {"range of a part", Parameter(P::Width8, -1, {Command(4, 100, 200, 0, 1)}), Query(4), 0.5f, true, {150, 0, 0}},
        {"single value", Parameter(P::Width8, -1, {Command(4, 9, 99, 0.3f, 0.3f)}), Query(4), 0.3f, true, {9, 0, 0}},
        {"nearest end", Parameter(P::Width8, -1, {Command(4, 10, 20, 0.2f, 0.4f)}), Query(4), 0.9f, true, {20, 0, 0}},
        {"shutter by mode",
         Parameter(P::Width8, -1,
                   {Command(3, 0, 9, 0, 0, 1, 1, MechanicalCommand::ShutterClose),
                    Command(3, 10, 19, 0, 0, 1, 1, MechanicalCommand::ShutterOpen)}),
         Query(3, 1, 1, MechanicalCommand::ShutterOpen),
         0.0f,
         true,
         {10, 0, 0}},
        {"slot by mode and wheel",
         Parameter(P::Width8, -1, {Command(30, 40, 49, 0, 0, 1, 1, MechanicalCommand::Position)}),
         Query(30, 1, 1, MechanicalCommand::Position),
         0.0f,
         true,
         {40, 0, 0}},
        {"slot far from any", Parameter(P::Width8, -1, {Command(31, 0, 99, 1, 2, 1, 1)}), Query(31), 4.0f, false, {}},
        {"slot near one",
         Parameter(P::Width8, -1, {Command(31, 0, 100, 1, 2, 1, 1)}),
         Query(31),
         2.25f,
         true,
         {100, 0, 0}},
        {"other cells", Parameter(P::Width8, -1, {Command(1, 0, 255, 0, 1, 3, 4)}), Query(1, 1, 1), 0.5f, false, {}},
        {"bypassed",
         Parameter(P::Width8, -1, {Command(1, 0, 255, 0, 1, 1, 1, MechanicalCommand::None, 0, true)}),
         Query(1),
         0.5f,
         false,
         {}},
        {"fine byte outside", Parameter(P::Width16, 5, {Command(10, 0, 65535, 0, 1)}), Query(10), 0.5f, false, {}},
        {"width 2", Parameter(2, -1, {Command(10, 0, 65535, 0, 1)}), Query(10), 0.5f, false, {}},
        {"channel by element",
         Parameter(P::Width8, -1, {Command(200, 0, 255, 0, 1, 2, 2)}),
         Query(200, 2, 2),
         1.0f,
         true,
         {255, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Patch(Mode({c.parameter, Channel8({}), Channel8({})}), 20);
        // The universe is shared by all cases, so the levels that the case before wrote have to be
        // cleared.
        Levels(20, {0, 0, 0});
        EXPECT_EQ(controller->ApplyCommand(c.query, c.value, nullptr), c.written) << c.name;
        const std::vector<std::uint8_t> expected = c.written ? c.levels : std::vector<std::uint8_t>{0, 0, 0};
        EXPECT_EQ((std::vector<std::uint8_t>{Level(20), Level(21), Level(22)}), expected) << c.name;
        project->Objects.RemoveAt(0);
    }
}

// A controller whose mode has a command of the kind and elements, but that cannot give the value, does not take
// it: nothing is written, and a control value goes to the mechanics instead of being lost.
TEST_F(Controllers, AValueTheMatchingControllerCannotGiveIsNotTaken)
{
    struct Case
    {
        const char* name;
        FixtureControllerParameter* parameter;
        std::uint32_t kind;
        // Element 0 asks for the fixture as a whole.
        std::uint16_t element;
        float value;
        bool taken;
        // Whether the component takes a value at once (a wheel travels to its slot).
        bool instant;
    };
    using P = FixtureControllerParameter;
    // The first and the last case ask the same thing. A command on cell 1 does not answer for the
    // whole fixture, while a command with cells 0 to 0 does.
    const Case cases[] = {
        {"fixture-wide on a command of cell 1", Parameter(P::Width8, -1, {Command(5, 0, 255, 0, 1)}), 5, 0, 0.4f,
         false, true},
        {"a slot too far from any", Parameter(P::Width8, -1, {Command(31, 0, 99, 1, 2, 1, 1)}), 31, 1, 4.0f, false,
         false},
        {"16 bits without the fine byte", Parameter(P::Width16, 5, {Command(4, 0, 65535, 0, 1)}), 4, 1, 0.75f, false,
         true},
        {"a channel of width 2", Parameter(2, -1, {Command(8, 0, 255, 0, 1)}), 8, 1, 0.3f, false, true},
        {"fixture-wide on a fixture-wide command", Parameter(P::Width8, -1, {Command(5, 0, 255, 0, 1, 0, 0)}), 5, 0,
         0.4f, true, true},
    };
    for (const Case& c : cases)
    {
        Patch(Mode({c.parameter, Channel8({}), Channel8({})}), 20);
        Levels(20, {0, 0, 0});
        const FixtureControllerCommand query = Query(c.kind, c.element, c.element);
        // Makes sure that a refusal below is due to the value and not to a missing command. The
        // two questions have different answers on purpose: HasCommand matches kind and elements,
        // ApplyCommand also needs a level to write.
        ASSERT_TRUE(controller->HasCommand(c.kind, MechanicalCommand::None, c.element, c.element)) << c.name;
        EXPECT_EQ(fixture->ApplyCommand(query, c.value, nullptr), c.taken) << c.name;
        if (c.taken)
        {
            EXPECT_NE(Level(20), 0) << c.name;
        }
        else
        {
            EXPECT_EQ((std::vector<std::uint8_t>{Level(20), Level(21), Level(22)}), (std::vector<std::uint8_t>{0, 0, 0}))
                << c.name;
        }
        // The control route: a value not taken goes to the mechanics directly.
        const float before = fixture->Value(c.kind);
        fixture->ApplyControl(c.kind, MechanicalCommand::None, c.element, c.value, nullptr);
        if (!c.taken && c.instant)
        {
            EXPECT_NEAR(fixture->Value(c.kind), c.value, 1e-6f) << c.name;
        }
        else if (!c.taken)
        {
            EXPECT_NE(fixture->Value(c.kind), before) << c.name << ": on its way";
        }
        project->Objects.RemoveAt(0);
    }
}

// 0.2 * 255 is 51. No value is set directly on the mechanics: the written level comes in again
// like any other live level, so the fixture and the universe agree.
TEST_F(Controllers, ReverseWritesFollowTheLocalPathIntoTheFixtureAgain)
{
    Patch(Mode({Channel8({Command(1, 0, 255, 0, 1)})}), 4);
    ASSERT_TRUE(fixture->ApplyCommand(Query(1), 0.2f, nullptr));
    EXPECT_EQ(Level(4), 51);
    // The universe's announcement brought the written level back through the mode.
    EXPECT_NEAR(fixture->Value(1), 0.2f, 1e-6);
}

TEST_F(Controllers, ReverseWritesIntoAFeedbackBufferLeaveTheUniverseAlone)
{
    Patch(Mode({Channel8({}), Parameter(FixtureControllerParameter::Width16, 2, {Command(11, 0, 65535, 0, 1)}),
                Channel8({}), Channel8({Command(1, 0, 255, 0, 1)})}),
          100);
    UniverseFeedbackBuffer buffer;
    // 0.75 * 65535 is 49151.25 and is cut to 49151, or 0xBFFF. The coarse byte 0xBF goes to index
    // 101 and the fine byte 0xFF to index 102, the mode's start plus its channel indexes 1 and 2.
    ASSERT_TRUE(fixture->ApplyCommand(Query(11), 0.75f, &buffer));
    ASSERT_TRUE(fixture->ApplyCommand(Query(1), 1.0f, &buffer));
    const auto& levels = buffer.GetDmxLevels();
    // One 16-bit value takes two entries, coarse before fine, and the 8-bit value takes one.
    ASSERT_EQ(levels.Count(), 3u);
    const std::uint16_t tilt = static_cast<std::uint16_t>(0.75f * 65535.0f);
    const std::uint64_t key = UniverseFeedbackBuffer::KeyOf(*universe);
    EXPECT_EQ(levels[0].key, key);
    EXPECT_EQ(levels[0].channel, 101);
    EXPECT_EQ(levels[0].level, tilt >> 8);
    EXPECT_EQ(levels[1].channel, 102);
    EXPECT_EQ(levels[1].level, tilt & 0xff);
    EXPECT_EQ(levels[2].channel, 103);
    EXPECT_EQ(levels[2].level, 255);
    for (std::uint32_t channel = 100; channel < 104; ++channel)
        EXPECT_EQ(Level(channel), 0) << channel;
}

// A write that fits in part is still taken: the coarse byte lands on the last channel and the fine
// byte is dropped.
TEST_F(Controllers, ReverseWritesPastTheUniverseAreDropped)
{
    // The coarse byte on channel 512 (index 511), the fine byte one past it.
    Patch(Mode({Channel8({}), Channel8({}),
                Parameter(FixtureControllerParameter::Width16, 3, {Command(10, 0, 65535, 0, 1)}), Channel8({})}),
          509);
    EXPECT_TRUE(fixture->ApplyCommand(Query(10), 1.0f, nullptr));
    EXPECT_EQ(Level(511), 255);
    // The index one past the end must not wrap round to the first channel.
    EXPECT_EQ(Level(0), 0);
}

TEST_F(Controllers, ABoundUniverseTakesNoReverseWriteButReportsIt)
{
    std::unique_ptr<Communication::Base::Manager> communication(Communication::Base::Manager::Create(nullptr, 0));
    ASSERT_NE(communication, nullptr);
    // The external universe exists and is announced before the project is made, and outlives it
    // through the inner block. With patch base 1 the project's universe binds to it.
    CommunicationFakes::FakeUniverse external(*communication, u"1", u"Fake/1");
    external.Announce();
    {
        std::unique_ptr<Project> bound = Project::Create(communication.get(), &manager);
        auto* target = new Universe(bound.get());
        target->SetIdentifier(Uuid::Create());
        *target->PatchBase.GetValuePointer() = 1;
        bound->Universes.AddWithoutUndo(target);
        // Without the binding the zeros checked below would test nothing, so the test stops here
        // if it is missing.
        ASSERT_FALSE(target->GetExternalUniverse().IsNil());
        auto* patched = new TestFixture(bound.get());
        FixtureController* own = AddController(
            *patched,
            {Mode({Channel8({Command(1, 0, 255, 0, 1)}),
                   Parameter(FixtureControllerParameter::Width16, 2, {Command(10, 0, 65535, 0, 1)}), Channel8({})})},
            0, target, 3);
        bound->Objects.AddWithoutUndo(patched);
        // The controller still says that it took the value, so the fixture does not send it to the
        // mechanics as well. The levels stay as they are because a bound universe gets them from
        // outside.
        EXPECT_TRUE(own->ApplyCommand(Query(1), 1.0f, nullptr));
        EXPECT_TRUE(own->ApplyCommand(Query(10), 1.0f, nullptr));
        for (std::uint32_t channel = 3; channel < 6; ++channel)
            EXPECT_EQ(target->GetOutputLevel(channel), 0) << channel;
        // A console buffer is still filled.
        UniverseFeedbackBuffer buffer;
        EXPECT_TRUE(patched->ApplyCommand(Query(1), 1.0f, &buffer));
        EXPECT_EQ(buffer.GetDmxLevels().Count(), 1u);
    }
}

// The value has to be held to the range before it becomes an integer, since in C++ converting a
// float that is NaN or too large for the integer type is undefined. NaN has no nearest end and
// gives 0.
TEST_F(Controllers, FullScaleValuesOutsideTheUnitRangeAreHeldToTheEnds)
{
    using P = FixtureControllerParameter;
    struct Case
    {
        std::int32_t width;
        float value;
        std::uint16_t dmx;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case c :
         {Case{P::Width8, 1.5f, 255}, Case{P::Width8, -0.5f, 0}, Case{P::Width8, nan, 0}, Case{P::Width16, 2.0f, 65535},
          Case{P::Width16, -1e9f, 0}, Case{P::Width16, 1.0f, 65535}, Case{P::Width8, 1.0f, 255}})
    {
        // The command spans 0 to 65535 in all the cases, yet an 8-bit parameter has to answer with
        // 255 at most.
        std::unique_ptr<P> parameter(Parameter(c.width, 1, {Command(11, 0, 65535, 0, 1, 1, 1)}));
        // Starts at a value that no case expects, so an output left unwritten would be noticed.
        std::uint16_t dmx = 7;
        ASSERT_TRUE(parameter->GetDmxForValue(Query(11), c.value, dmx)) << c.value;
        EXPECT_EQ(dmx, c.dmx) << c.width << " " << c.value;
    }
}

TEST_F(Controllers, AValueNearMinusOneStillFindsItsNearestCommand)
{
    // A blade angle range of 0..1: asking for -0.95 gives the range's end 0, not "none".
    std::unique_ptr<FixtureControllerParameter> parameter(Channel8({Command(51, 0, 255, 0, 1, 1, 1)}));
    // The result is an optional because no float is free to mean "none". The value -0.95 is close
    // to -1, and -1 itself can be a proper answer, as the wider range below shows.
    const std::optional<float> nearest = parameter->ClosestValue(Query(51), -0.95f);
    ASSERT_TRUE(nearest.has_value());
    EXPECT_EQ(*nearest, 0.0f);
    // A real -1 is a value like any other.
    std::unique_ptr<FixtureControllerParameter> wide(Channel8({Command(51, 0, 255, -1, 1, 1, 1)}));
    EXPECT_EQ(wide->ClosestValue(Query(51), -1.0f), std::optional<float>(-1.0f));
    // The kind does not match here, which is the case that really gives no value.
    EXPECT_FALSE(wide->ClosestValue(Query(50), -1.0f).has_value());

    Patch(Mode({Channel8({Command(51, 0, 255, 0, 1, 1, 1)})}), 30);
    EXPECT_TRUE(controller->ApplyCommand(Query(51), -0.95f, nullptr));
    EXPECT_EQ(Level(30), 0);
    // Of two parameters the one whose value lies nearer wins.
    Patch(Mode({Channel8({Command(4, 0, 255, 0.0f, 0.4f)}), Channel8({Command(4, 10, 255, 0.6f, 1.0f)})}), 40);
    // The first parameter can come as near as 0.4, which is 0.15 away, the second as near as 0.6,
    // which is 0.05 away. The second wins and is written with its low end, 10, while the first
    // keeps its level.
    EXPECT_TRUE(controller->ApplyCommand(Query(4), 0.55f, nullptr));
    EXPECT_EQ(Level(40), 0);
    EXPECT_EQ(Level(41), 10);
}

TEST_F(Controllers, HasCommandMatchesKindModeAndContainedElements)
{
    Patch(Mode({Channel8({Command(100, 0, 255, 0, 1, 2, 5, MechanicalCommand::EmitterMix)}),
                Channel8({Command(1, 0, 255, 0, 1, 1, 1, MechanicalCommand::None, 0, true)})}));
    struct Case
    {
        std::uint32_t kind;
        MechanicalCommand::Mode mode;
        std::uint16_t first, last;
        bool expected;
    };
    // Elements 0 to 0 match a command on any cells, and mode None matches any mode. Otherwise the
    // asked range must lie wholly within the command's 2 to 5: 3 to 4 does, 1 to 3 and 5 to 6
    // stick out on one side. A bypassed command does not count, even with the right kind.
    for (const Case c :
         {Case{100, MechanicalCommand::None, 0, 0, true}, Case{100, MechanicalCommand::None, 2, 5, true},
          Case{100, MechanicalCommand::None, 3, 4, true}, Case{100, MechanicalCommand::None, 1, 3, false},
          Case{100, MechanicalCommand::None, 5, 6, false}, Case{100, MechanicalCommand::EmitterMix, 2, 2, true},
          Case{100, MechanicalCommand::Subtractive, 2, 2, false}, Case{101, MechanicalCommand::None, 0, 0, false},
          Case{1, MechanicalCommand::None, 0, 0, false}})
        EXPECT_EQ(controller->HasCommand(c.kind, c.mode, c.first, c.last), c.expected)
            << c.kind << " " << c.mode << " " << c.first << "-" << c.last;
    // The fixture hands a command to the first controller that has it.
    AddController(*fixture, {Mode({Channel8({Command(101, 0, 255, 0, 1, 1, 1)})})}, 0, universe, 50);
    // The first controller has no kind 101, so the command passes on to the second, which is
    // patched at 50.
    EXPECT_TRUE(fixture->ApplyCommand(Query(101), 1.0f, nullptr));
    EXPECT_EQ(Level(50), 255);
    EXPECT_FALSE(fixture->ApplyCommand(Query(102), 1.0f, nullptr));
}

// Each emitter has its own table of cells, filled in the order of the commands. Kind 1 claims
// cells 1 and 2 and ignores its cell 0, so the subtractive command for 2 to 4 gets just 3 and 4.
// The bypassed command leaves cell 5 empty, and Position does not count as a colour mode, so cell
// 6 does not lengthen the table.
TEST_F(Controllers, CellModesTakeTheFirstCommandOfEachCell)
{
    std::unique_ptr<FixtureControllerMode> mode(
        Mode({Channel8({Command(1, 0, 255, 0, 1, 0, 2, MechanicalCommand::EmitterMix)}),
              Channel8({Command(114, 0, 255, 0, 1, 2, 4, MechanicalCommand::Subtractive),
                        Command(120, 0, 255, 0, 1, 5, 5, MechanicalCommand::HueSaturation, 0, true),
                        Command(120, 0, 255, 0, 1, 3, 3, MechanicalCommand::HueSaturation, 1),
                        Command(10, 0, 255, 0, 1, 6, 6, MechanicalCommand::Position),
                        Command(113, 0, 255, 0, 1, 1, 1, MechanicalCommand::ColorTemperature, 2)})}));
    const std::vector<MechanicalCommand::Mode> emitter0 = {MechanicalCommand::EmitterMix, MechanicalCommand::EmitterMix,
                                                           MechanicalCommand::Subtractive,
                                                           MechanicalCommand::Subtractive};
    ASSERT_EQ(mode->GetCellModes(0).Count(), emitter0.size());
    for (std::uint32_t cell = 1; cell <= emitter0.size(); ++cell)
        EXPECT_EQ(mode->GetCellMode(0, cell), emitter0[cell - 1]) << cell;
    // Cell 5 lies past the end of the four entries; asking for it gives None and does not read
    // outside the table.
    EXPECT_EQ(mode->GetCellMode(0, 5), MechanicalCommand::None);
    EXPECT_EQ(mode->GetCellMode(1, 3), MechanicalCommand::HueSaturation);
    EXPECT_EQ(mode->GetCellMode(1, 2), MechanicalCommand::None);
    // Emitter 1 has a command on cell 3 alone. The table still reaches from cell 1, with None in
    // the gaps, so that a cell can be looked up by its number.
    EXPECT_EQ(mode->GetCellModes(1).Count(), 3u);
    // Pan is on an 8-bit channel here.
    EXPECT_TRUE(mode->HasCoarseAxes());
    std::unique_ptr<FixtureControllerMode> coarse(Mode({Channel8({Command(11, 0, 255, 0, 1)})}));
    EXPECT_TRUE(coarse->HasCoarseAxes());
    std::unique_ptr<FixtureControllerMode> fine(
        Mode({Parameter(FixtureControllerParameter::Width16, 1, {Command(11, 0, 65535, 0, 1)}), Channel8({})}));
    EXPECT_FALSE(fine->HasCoarseAxes());

    // The copy must have its own cell tables as well as its commands, since lookups on it go
    // through the tables.
    std::unique_ptr<FixtureControllerMode> copy(FixtureControllerMode::Clone(*mode));
    EXPECT_EQ(copy->GetCellMode(1, 3), MechanicalCommand::HueSaturation);
    ASSERT_EQ(copy->GetChannelCount(), 2u);
    EXPECT_EQ(copy->Parameters[1]->Commands.Count(), 5u);
    EXPECT_TRUE(copy->Parameters[1]->Commands[4] == mode->Parameters[1]->Commands[4]);
}

// The plural starts at two channels; zero takes the singular form like one.
TEST_F(Controllers, DescriptionsCountTheChannels)
{
    std::unique_ptr<FixtureControllerMode> one(Mode({Channel8({})}, u"Basic"));
    EXPECT_EQ(one->GetDescription(), String(u"Basic, 1 ch"));
    std::unique_ptr<FixtureControllerMode> none(Mode({}, u"Empty"));
    EXPECT_EQ(none->GetDescription(), String(u"Empty, 0 ch"));
    std::unique_ptr<FixtureControllerMode> many(Mode({}, u"Extended"));
    // The parameters are added after the mode was made, so the count in the text has to follow the
    // list as it is now.
    for (int i = 0; i < 16; ++i)
        many->Parameters.AddOwned(Channel8({}));
    EXPECT_EQ(many->GetDescription(), String(u"Extended, 16 chs"));
}

TEST_F(Controllers, PatchCopiesPickTheMatchingMode)
{
    const Uuid shared = Uuid::Create();
    // Builds new modes on each call, because a controller takes over the modes it is given and two
    // destinations cannot share them.
    auto modes = [&] {
        return std::vector<FixtureControllerMode*>{
            Mode({Channel8({})}, u"Basic"), Mode({Channel8({}), Channel8({})}, u"Standard"),
            Mode({Channel8({}), Channel8({}), Channel8({})}, u"Extended", shared)};
    };
    struct Case
    {
        const char* name;
        FixtureControllerMode* other;
        bool keep;
        std::int32_t expected;
    };
    // The match is tried from the surest sign to the weakest: identifier, then description, then
    // channel count, and if none fits the first mode is taken. The first case has a different name
    // and no channels, so its identifier alone leads to index 2. When the mode is not to be kept,
    // even an exact description match is passed over.
    const Case cases[] = {
        {"by identifier", Mode({}, u"Anything", shared), true, 2},
        {"by description", Mode({Channel8({}), Channel8({})}, u"Standard"), true, 1},
        {"by channel count", Mode({Channel8({}), Channel8({}), Channel8({})}, u"Other"), true, 2},
        {"none fits", Mode({Channel8({}), Channel8({}), Channel8({}), Channel8({})}, u"Other"), true, 0},
        {"not kept", Mode({Channel8({}), Channel8({})}, u"Standard"), false, 0},
    };
    Universe* target = universe;
    for (const Case& c : cases)
    {
        TestFixture source(project.get());
        // The mode to be matched is the source's second and active one; the mode in front of it is
        // there to fill index 0.
        FixtureController* from = AddController(source, {Mode({}, u"X"), c.other}, 1, target, 33);
        TestFixture destination(project.get());
        auto list = modes();
        // The destination starts without an active mode, so the expected index can only come from
        // the copy.
        FixtureController* to = AddController(destination, {list[0], list[1], list[2]}, FixtureController::NoMode);
        to->CopyPatchFrom(*from, c.keep);
        EXPECT_EQ(to->ActiveMode.Get(), c.expected) << c.name;
        EXPECT_EQ(to->Patch.universe.Get(), target) << c.name;
        EXPECT_EQ(to->Patch.channel.Get(), 33) << c.name;
    }
    // An active index past this controller's modes takes the first.
    TestFixture source(project.get());
    // Index 3 exists in the source, but the destination has indexes 0 to 2. The number must not be
    // carried over as it stands.
    FixtureController* from = AddController(source, {Mode({}), Mode({}), Mode({}), Mode({})}, 3);
    TestFixture destination(project.get());
    auto list = modes();
    FixtureController* to = AddController(destination, {list[0], list[1], list[2]}, 2);
    to->CopyPatchFrom(*from, true);
    EXPECT_EQ(to->ActiveMode.Get(), 0);

    EXPECT_TRUE(to->SelectModeByIdentifier(shared));
    EXPECT_EQ(to->ActiveMode.Get(), 2);
    // An unknown identifier reports failure and leaves the selection alone, where copying a patch
    // would fall back to the first mode.
    EXPECT_FALSE(to->SelectModeByIdentifier(Uuid::Create()));
    EXPECT_EQ(to->ActiveMode.Get(), 2);
}

// The controller stands in for its fixture towards the patch: identifier, make and model are the
// fixture's own, with the fixture's name serving as the model. Channel count and names come from
// the active mode, whose parameters need no commands for that.
TEST_F(Controllers, ThePatchableInterfaceSpeaksForTheFixture)
{
    Patch(Mode({Parameter(FixtureControllerParameter::Width8, -1, {}, u"Dimmer"),
                Parameter(FixtureControllerParameter::Width8, -1, {}, u"Pan")}));
    fixture->Make.Set(String(u"Acme"), false);
    fixture->Name.Set(String(u"Wash"), false);
    UniversePatchable& patchable = *controller;
    EXPECT_EQ(patchable.GetIdentifier(), fixture->DocumentNode::GetIdentifier());
    EXPECT_EQ(patchable.GetMake(), String(u"Acme"));
    EXPECT_EQ(patchable.GetModel(), String(u"Wash"));
    EXPECT_EQ(patchable.GetChannelCount(), 2u);
    EXPECT_EQ(patchable.GetChannelName(1), String(u"Pan"));
    EXPECT_TRUE(patchable.GetChannelName(2).IsEmpty());
    // Compares addresses: the interface must give out the controller's patch itself, so that a
    // change made through it takes effect.
    EXPECT_EQ(&patchable.GetPatch(), &controller->Patch);
    EXPECT_EQ(patchable.GetAnnouncedUniverse(), universe);
}

// Both references to the universe have to go, the one in the patch and the one the controller has
// announced itself to, or the controller would keep pointing at a universe that has left the
// project.
TEST_F(Controllers, RemovingTheUniverseLeavesTheControllerUnpatched)
{
    Patch(Mode({Channel8({Command(1, 0, 255, 0, 1)})}), 4);
    ASSERT_EQ(controller->GetAnnouncedUniverse(), universe);
    project->Universes.RemoveAt(0);
    EXPECT_EQ(controller->Patch.universe.Get(), nullptr);
    EXPECT_EQ(controller->GetAnnouncedUniverse(), nullptr);
    EXPECT_TRUE(fixture->GetPatchText(false, String(u"Unpatched")).IsEmpty());
}
