/*
 * Checks what reading a project file yields for views, layer sets, camera positions and plot
 * styles, in the tree form and in several stream versions. A record function fills a
 * ProjectFileRecord, TestFiles::ProjectFile turns it into bytes, and ReadBytes writes them to a
 * temporary file and reads that as a project. The layer-set readers are also called directly on
 * parsed trees and memory streams, including cut and forged ones. Visiting by scope and membership
 * in a filter set are tested on projects made in memory.
 */
#include "Core/IO/MemoryStreamReader.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::IO::MemoryStreamReader;
using Core::Types::String;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;
using ProjectTesting::ParseTree;
using TestFiles::Bytes;
using TestFiles::ProjectFileRecord;

// Fixed identifiers let the parts of a record refer to one another, as a set does to its layer and
// universe, and let the assertions look up the nodes that were read.
constexpr const char* LayerId = "01010101-0101-4101-8101-010101010101";
constexpr const char* UniverseA = "0A0A0A0A-0A0A-4A0A-8A0A-0A0A0A0A0A0A";
constexpr const char* UniverseB = "0B0B0B0B-0B0B-4B0B-8B0B-0B0B0B0B0B0B";
constexpr const char* SetId = "05050505-0505-4505-8505-050505050505";
constexpr const char* PositionId = "06060606-0606-4606-8606-060606060606";

Uuid UuidOf(const char* text)
{
    return Uuid::FromString(String::FromUtf8(text));
}

// Reads the bytes the way a file on disk is read. The name matters, since its extension decides
// whether a project counts as a library object. The error is reset so that a variable used for
// several reads does not keep an earlier code. A failed write is reported with EXPECT, because the
// fatal ASSERT form cannot be used in a function that returns a value. The temporary folder lasts
// until the read is done.
std::unique_ptr<Project> ReadBytes(const Bytes& bytes, std::int32_t& error, const std::string& name = "show.k4p")
{
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / name;
    EXPECT_TRUE(TestFiles::WriteFile(path, bytes));
    ProjectDeserializationContext context;
    error = 0;
    return Project::ReadFile(context, String::FromUtf8(path), &error);
}

// Builds the content that the version tests share, with values that tell the two views apart: view
// 1 has type 0, the layer set and a field of view of 41, and view 2 has type 2, no set and 42.
ProjectFileRecord ViewsRecord(std::uint32_t version, bool tree)
{
    ProjectFileRecord record;
    record.version = version;
    record.treeForm = tree;
    TestFiles::LayerRecord layer;
    layer.identifier = LayerId;
    record.layers = {layer};
    TestFiles::LayerSetRecord set;
    set.identifier = SetId;
    set.name = "Rig only";
    set.dmxControlSlot = 3;
    // Lists the first universe but not the second. Reading can then show both that a missing
    // universe is added and that a listed one is not doubled.
    set.items = {LayerId, UniverseA};
    record.layerSets = {set};
    TestFiles::UniverseRecord a;
    a.identifier = UniverseA;
    a.name = "A";
    a.patchBase = 1;
    TestFiles::UniverseRecord b;
    b.identifier = UniverseB;
    b.name = "B";
    b.patchBase = 2;
    record.universes = {a, b};
    for (std::int32_t number : {1, 2})
    {
        TestFiles::SimulatorViewRecord view;
        view.number = number;
        view.type = number == 2 ? 2 : 0;
        view.treeMode = number == 2 ? 2 : 0;
        view.layerSet = number == 1 ? SetId : TestFiles::NilGuid;
        view.cameras.front().verticalFieldOfView = 40.0f + static_cast<float>(number);
        record.simulatorViews.push_back(view);
    }
    TestFiles::CameraPositionRecord position;
    position.identifier = PositionId;
    position.transformation = TestFiles::TranslationMatrix(5, 6, 7);
    position.focalDistance = 8.0f;
    // The second position keeps the record's default values; the version test expects its
    // transformation to be a translation by (0, 0, 20).
    record.cameraPositions = {position, TestFiles::CameraPositionRecord{}};
    return record;
}

// Reads the same content written for different versions and checks what each can carry. Whatever a
// version does not store must come out as a default or be filled in, without failing the read.
TEST(ProjectViewsTest, ViewsLayerSetsAndPositionsFromEveryForm)
{
    struct Case
    {
        std::uint32_t version;
        bool tree;
        bool positions;
        bool universesAddedToSets;
    };
    // The versions stand on both sides of two limits. Camera positions and the view type are read
    // from streams of 220000004 on, so 220000003 is the last without them. Up to 239999999 a set
    // is given the universes of the project, and from 240000000 it holds just what the file lists.
    const Case cases[] = {
        {1090000, true, false, true},     {220000003, false, false, true}, {220000004, false, true, true},
        {239999999, false, true, true},   {240000000, false, true, false}, {2019000002, false, true, false},
        {2020000021, false, true, false},
    };
    for (const Case& c : cases)
    {
        std::int32_t error = 0;
        std::unique_ptr<Project> project = ReadBytes(TestFiles::ProjectFile(ViewsRecord(c.version, c.tree)), error);
        ASSERT_TRUE(project) << c.version << " error " << error;
        ASSERT_EQ(project->FilterSets.GetCount(), 1u);
        const FilterSet& set = *project->FilterSets[0];
        EXPECT_EQ(set.Name.Get().ToUtf8String(), "Rig only");
        EXPECT_EQ(set.DMXControlSlot.Get(), 3);
        EXPECT_TRUE(set.ContainsItem(*project->Layers[0]));
        EXPECT_TRUE(set.ContainsItem(UuidOf(UniverseA)));
        // Sets of files older than universes in sets take every universe, without doubling one they list.
        EXPECT_EQ(set.ContainsItem(UuidOf(UniverseB)), c.universesAddedToSets) << c.version;
        // Three items are the layer, the listed universe A and the added universe B; A listed in
        // the file and added again would make four. In the newer versions the two listed items
        // remain.
        EXPECT_EQ(set.Items.GetCount(), c.universesAddedToSets ? 3u : 2u) << c.version;

        ASSERT_EQ(project->SimulatorViews.GetCount(), 2u) << c.version;
        const SimulatorView& first = *project->SimulatorViews[0];
        const SimulatorView& second = *project->SimulatorViews[1];
        EXPECT_EQ(first.GetViewNumber(), 1);
        EXPECT_EQ(second.GetViewNumber(), 2);
        // The file names the set by its identifier, and after reading the view points to the very
        // node in the project's list. The nil identifier of the second view becomes a null
        // pointer.
        EXPECT_EQ(first.LayerSet.Get(), project->FilterSets[0]);
        EXPECT_EQ(second.LayerSet.Get(), nullptr);
        EXPECT_EQ(first.Type.Get(), 0);
        // The whole condition is evaluated before the choice between 2 and 0. The tree case has to
        // be named, because its version 1090000 is below the limit although its views do carry a
        // type.
        EXPECT_EQ(second.Type.Get(), c.version >= 220000004 || c.tree ? 2 : 0) << c.version;
        ASSERT_TRUE(first.ViewCamera.Get());
        ASSERT_TRUE(second.ViewCamera.Get());
        EXPECT_EQ(first.ViewCamera.Get()->VerticalFieldOfView.Get(), 41.0f);
        EXPECT_EQ(second.ViewCamera.Get()->VerticalFieldOfView.Get(), 42.0f);
        EXPECT_TRUE(first.ViewCamera.Get()->IsAttached());

        ASSERT_EQ(project->CameraPositions.GetCount(), c.positions ? 2u : 0u) << c.version;
        if (c.positions)
        {
            const CameraPosition& position = *project->CameraPositions[0];
            EXPECT_TRUE(position.GetIdentifier() == UuidOf(PositionId));
            EXPECT_TRUE(position.Transformation.Get() == Matrix4f::Translation(5, 6, 7));
            EXPECT_EQ(position.FocalDistance.Get(), 8.0f);
            EXPECT_TRUE(project->CameraPositions[1]->Transformation.Get() == Matrix4f::Translation(0, 0, 20));
        }
    }
}

// A list that claims more than the file holds must not give a shortened project: the read returns
// null and reports ReadFailed. Both stream versions are tried, since the content is stored
// differently in them.
TEST(ProjectViewsTest, ADamagedListFailsTheRead)
{
    // One element more than the file holds, in the layer-set, view and position lists (damage indices 0, 2, 3).
    for (int list : {0, 2, 3})
    {
        for (std::uint32_t version : {2019000002u, 2020000021u})
        {
            ProjectFileRecord record = ViewsRecord(version, false);
            record.filledListIndex = list;
            std::int32_t error = 0;
            EXPECT_FALSE(ReadBytes(TestFiles::ProjectFile(record), error)) << list << " " << version;
            EXPECT_EQ(error, Project::ReadFailed) << list << " " << version;
        }
    }
    // A view without its camera in the tree form fails the file.
    ProjectFileRecord record = ViewsRecord(1090000, true);
    record.simulatorViews.front().cameras.clear();
    std::int32_t error = 0;
    EXPECT_FALSE(ReadBytes(TestFiles::ProjectFile(record), error));
    EXPECT_EQ(error, Project::ReadFailed);
}

// A library object, known by its .k4o name, is given views when its file has none, so that it can
// be looked at from the top, the front and the side. Whether this happens depends on the file name
// and on the number of views read.
TEST(ProjectViewsTest, LibraryObjectsWithoutViewsGetThreeViews)
{
    ProjectFileRecord record;
    record.version = 1090000;
    record.treeForm = true;
    const Bytes bytes = TestFiles::ProjectFile(record);
    std::int32_t error = 0;
    std::unique_ptr<Project> library = ReadBytes(bytes, error, "chair.k4o");
    ASSERT_TRUE(library) << error;
    ASSERT_EQ(library->SimulatorViews.GetCount(), 3u);
    // The rows give the expected answer by list position: the top view is number 1, the front view
    // 2 and the side view 3. Each view must answer to one of the three tests and deny the other
    // two.
    const bool top[] = {true, false, false};
    const bool front[] = {false, true, false};
    const bool side[] = {false, false, true};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const SimulatorView& view = *library->SimulatorViews[i];
        EXPECT_EQ(view.GetViewNumber(), static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(view.IsTopView(), top[i]) << i;
        EXPECT_EQ(view.IsFrontView(), front[i]) << i;
        EXPECT_EQ(view.IsSideView(), side[i]) << i;
        EXPECT_EQ(view.ViewCamera.Get()->GetFocalDistance(), 20.0f);
    }
    // The same file under another name, and a library object that has views, get none.
    std::unique_ptr<Project> show = ReadBytes(bytes, error, "chair.k4p");
    ASSERT_TRUE(show);
    EXPECT_EQ(show->SimulatorViews.GetCount(), 0u);
    std::unique_ptr<Project> withViews = ReadBytes(TestFiles::ProjectFile(ViewsRecord(1090000, true)), error, "a.k4o");
    ASSERT_TRUE(withViews);
    EXPECT_EQ(withViews->SimulatorViews.GetCount(), 2u);
}

// The scope decides how far a visit goes. The visitor logs the calls in order, so one comparison
// shows what was visited, in which sequence, and that a camera is announced through
// EnterSelectable before it is visited.
TEST(ProjectViewsTest, AcceptVisitsViewsAndTheirCamerasByScope)
{
    struct Visitor : ProjectVisitor
    {
        void VisitSimulatorView(SimulatorView* view) override
        {
            log.push_back("view " + std::to_string(view->GetViewNumber()));
        }
        void VisitCamera(Camera* camera) override { log.push_back(camera->IsViewCamera() ? "view camera" : "camera"); }
        // Returning true lets the visit go on into the selectable. The views themselves do not
        // pass through here, only the cameras do, which is why the expected log has "view 1"
        // before "enter".
        bool EnterSelectable(Selectable*) override
        {
            log.push_back("enter");
            return true;
        }
        std::vector<std::string> log;
    };
    auto project = Project::Create(nullptr);
    project->Objects.AddWithoutUndo(Camera::Create(project.get()));
    for (std::int32_t number : {1, 2})
    {
        project->SimulatorViews.AddWithoutUndo(SimulatorView::CreateSimulatorView(
            project.get(), number, Core::Types::Composite::Vector3f(0, 0, 20), Core::Types::Composite::Vector3f()));
    }
    // Objects come first, then the views in list order, each followed by its own camera. The first
    // camera is the one in the object list, and IsViewCamera tells it from the other two.
    const std::vector<std::string> all = {"enter",       "camera", "view 1", "enter",
                                          "view camera", "view 2", "enter",  "view camera"};
    for (std::int32_t scope : {ProjectVisitor::ScopeProject, ProjectVisitor::ScopeObjectsAndViews})
    {
        Visitor visitor;
        visitor.scope = scope;
        project->Accept(visitor, false);
        EXPECT_EQ(visitor.log, all) << scope;
    }
    // With this scope the visit ends after the object list: neither the views nor their cameras
    // appear.
    Visitor objects;
    objects.scope = ProjectVisitor::ScopeObjects;
    project->Accept(objects, false);
    EXPECT_EQ(objects.log, (std::vector<std::string>{"enter", "camera"}));
}

// Feeds one record to the tree reader and to the stream reader and holds both results to the same
// expectations. The second half covers tree input that is incomplete, foreign or malformed.
TEST(FilterSetTest, ReadersAndMembership)
{
    auto project = Project::Create(nullptr);
    TestFiles::LayerSetRecord r;
    r.identifier = SetId;
    r.name = "Front";
    r.dmxControlSlot = 64;
    // The nil identifier is kept as an item like the others, so the set has three.
    r.items = {LayerId, UniverseA, TestFiles::NilGuid};
    ProjectDeserializationContext treeContext;
    auto tree = ParseTree(TestFiles::LayerSetTree(r));
    std::unique_ptr<FilterSet> fromTree(FilterSet::ReadTree(treeContext, tree.get(), project.get()));
    const Bytes bytes = TestFiles::LayerSetStream(r);
    ProjectDeserializationContext streamContext;
    MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<FilterSet> fromStream(FilterSet::ReadStream(streamContext, reader, project.get()));
    for (const FilterSet* set : {fromTree.get(), fromStream.get()})
    {
        ASSERT_TRUE(set);
        EXPECT_EQ(set->GetTypeId(), 0x140000);
        EXPECT_TRUE(set->GetIdentifier() == UuidOf(SetId));
        EXPECT_EQ(set->Name.Get().ToUtf8String(), "Front");
        EXPECT_EQ(set->DMXControlSlot.Get(), 64);
        ASSERT_EQ(set->Items.GetCount(), 3u);
        EXPECT_EQ(set->Items[0]->GetTypeId(), 0x370000);
        EXPECT_TRUE(set->ContainsItem(UuidOf(LayerId)));
        EXPECT_TRUE(set->ContainsItem(UuidOf(UniverseA)));
        EXPECT_FALSE(set->ContainsItem(UuidOf(UniverseB)));
    }
    // The stream reader has to consume exactly its own record; otherwise whatever follows a layer
    // set in a file would be read from the wrong position.
    EXPECT_EQ(reader.GetRemaining(), 0u);

    // A record without an identifier holds the nil one; other children are skipped.
    TestFiles::TreeNode element = TestFiles::LayerSetTree(TestFiles::LayerSetRecord{});
    element.Child("LayerRecord");
    element.Child("Unknown").Int("X", 1);
    ProjectDeserializationContext context;
    auto partial = ParseTree(element);
    std::unique_ptr<FilterSet> set(FilterSet::ReadTree(context, partial.get(), project.get()));
    ASSERT_TRUE(set);
    // The LayerRecord child counts although it has no identifier, and the Unknown child does not.
    ASSERT_EQ(set->Items.GetCount(), 1u);
    EXPECT_TRUE(set->Items[0]->GetItem() == Uuid());

    // Another name is no layer set; a wrong-sized block fails.
    TestFiles::TreeNode other("Layer");
    ProjectDeserializationContext otherContext;
    auto otherTree = ParseTree(other);
    EXPECT_EQ(FilterSet::ReadTree(otherContext, otherTree.get(), project.get()), nullptr);
    // A null result has two meanings, and the context tells them apart: an element with another
    // name is simply not a layer set, while a malformed one also marks the context as failed.
    EXPECT_FALSE(otherContext.HasFailed());
    TestFiles::TreeNode bad("LayerSet");
    // Three bytes cannot make an identifier, which takes 16.
    bad.Child("LayerRecord").Data("Identifier", {1, 2, 3});
    ProjectDeserializationContext badContext;
    auto badTree = ParseTree(bad);
    EXPECT_EQ(FilterSet::ReadTree(badContext, badTree.get(), project.get()), nullptr);
    EXPECT_TRUE(badContext.HasFailed());
}

TEST(FilterSetTest, StreamCutsAndForgedCountsFail)
{
    auto project = Project::Create(nullptr);
    TestFiles::LayerSetRecord r;
    r.items = {LayerId, UniverseA};
    const Bytes bytes = TestFiles::LayerSetStream(r);
    // The complete record is cut short at its different lengths, and the lambda is the read that
    // has to fail for them.
    TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
        bytes, 0, [&](ProjectDeserializationContext& context, Core::IO::MemoryStreamReader& reader) {
            return FilterSet::ReadStream(context, reader, project.get());
        });
    TestFiles::ByteWriter forged;
    // Follows the stream layout of identifier, name, slot, item count and items. The count claims
    // 0x10000000 items, but one follows. At 16 bytes each they would need 0x100000000 bytes, which
    // is 0 in 32 bits, so a length test done in 32 bits would let this count through. The reader
    // must refuse it and mark the context as failed.
    forged.Guid(SetId).CountedString("X").I32(0).U32(0x10000000).Guid(LayerId);
    ProjectDeserializationContext context;
    MemoryStreamReader reader(forged.Data().data(), static_cast<std::uint32_t>(forged.Size()));
    EXPECT_EQ(FilterSet::ReadStream(context, reader, project.get()), nullptr);
    EXPECT_TRUE(context.HasFailed());
}

} // namespace

namespace
{

// A set filters by layer, so an object without a layer is never hidden by it. An object on a layer
// belongs to the set only when the set lists that layer, and an empty set lists none.
TEST(FilterSetTest, AnEmptySetHidesObjectsOnLayersOnly)
{
    auto project = Project::Create(nullptr);
    auto* layer = new Layer(project.get());
    layer->SetIdentifier(UuidOf(LayerId));
    project->Layers.AddWithoutUndo(layer);
    std::unique_ptr<Camera> onLayer(Camera::Create(project.get()));
    onLayer->Layer.Set(layer, false);
    std::unique_ptr<Camera> withoutLayer(Camera::Create(project.get()));
    FilterSet set(project.get());
    // The object hands its layer to this function and leaves the decision to the set; an object
    // without a layer passes whatever the function would say.
    const auto contains = [&set](const Layer& l) { return set.ContainsItem(l); };
    EXPECT_FALSE(onLayer->IsInFilterSet(contains));
    EXPECT_TRUE(withoutLayer->IsInFilterSet(contains));
    // A record follows the identifier, not the node: a layer made again with it is in the set again.
    set.Items.AddWithoutUndo(new FilterSet::ItemRecord(project.get(), UuidOf(LayerId)));
    EXPECT_TRUE(onLayer->IsInFilterSet(contains));
    // A second node with the same identifier, never added to the project. It is found because the
    // set compares identifiers and holds no pointer to a layer.
    Layer again(project.get());
    again.SetIdentifier(UuidOf(LayerId));
    EXPECT_TRUE(set.ContainsItem(again));
}

// The project's plot styles, which views label with.
constexpr const char* StyleA = "A1A1A1A1-0000-4000-8000-000000000001";
// The identifiers are printed in lower case, so the expected text in the test below spells them
// differently from these constants.
constexpr const char* StyleB = "B2B2B2B2-0000-4000-8000-000000000002";
constexpr const char* Unknown = "C3C3C3C3-0000-4000-8000-000000000003";

// Two styles that every form stores alike (one text size for all labels, scale 1, labels as annotations) and
// three views: on the second style, on none, and on a style the file does not hold.
ProjectFileRecord StylesRecord(std::uint32_t version, bool tree)
{
    ProjectFileRecord record;
    record.version = version;
    record.treeForm = tree;
    TestFiles::PlotStyleRecord a;
    a.identifier = StyleA;
    a.name = "Stage plot";
    TestFiles::PlotStyleRecord b;
    b.identifier = StyleB;
    b.name = "Rig plot";
    // The sizes 0.125 and 0.0625 are exact in binary, so they print as written after being stored
    // as floats.
    b.fixtureTextSize = b.objectTextSize = b.measureTextSize = b.regularTextSize = 0.125f;
    b.smallTextSize = 0.0625f;
    b.objectAnnotations = b.objectLabels = false;
    // In the text made by Describe these eleven follow the two annotation and label flags set to
    // false above: 00, then 10110110110.
    b.switches = {true, false, true, true, false, true, true, false, true, true, false};
    record.plotStyles = {a, b};
    TestFiles::SimulatorViewRecord onB;
    onB.number = 1;
    onB.plotStyle = StyleB;
    TestFiles::SimulatorViewRecord onNone;
    onNone.number = 2;
    TestFiles::SimulatorViewRecord onUnknown;
    onUnknown.number = 3;
    // A reference that cannot be resolved must leave the view without a style and not fail the
    // read.
    onUnknown.plotStyle = Unknown;
    record.simulatorViews = {onB, onNone, onUnknown};
    return record;
}

// Turns the styles and views into text, a line for each, so that projects read from different
// forms can be compared with one string. The thirteen switches are printed as 0 or 1 without gaps
// between them.
std::string Describe(const Project& project)
{
    std::ostringstream out;
    for (const Model::Plots::PlotStyle* style : project.PlotStyles)
    {
        out << style->GetIdentifier().ToString().ToUtf8String() << " '" << style->Name.Get().ToUtf8String() << "' "
            << style->FixtureTextSize.Get() << " " << style->ObjectTextSize.Get() << " " << style->MeasureTextSize.Get()
            << " " << style->SymbolScale.Get() << " " << style->RegularTextSize.Get() << " "
            << style->SmallTextSize.Get() << " " << style->ObjectAnnotations.Get() << style->ObjectLabels.Get()
            << style->SymbolAnnotations.Get() << style->TrussAnnotations.Get() << style->LightingFixtureFocus.Get()
            << style->LightingFixtureSlotFrames.Get() << style->LightingFixtureOptics.Get()
            << style->LightingFixtureUnit.Get() << style->LightingFixturePowerLocation.Get()
            << style->LightingFixtureWattage.Get() << style->LightingFixtureChannel.Get()
            << style->LightingFixturePatch.Get() << style->LightingFixtureCircuit.Get() << "\n";
    }
    for (const SimulatorView* view : project.SimulatorViews)
    {
        SimulatorView::ViewSetup setup;
        // Asks for the view's complete setup instead of reading its style property, so the text
        // shows the style that the view passes on. Without one the pointer is null.
        view->GetViewSetup(setup);
        out << "view " << view->GetViewNumber() << " "
            << (setup.plotStyle ? setup.plotStyle->Name.Get().ToUtf8String() : std::string("no style")) << "\n";
    }
    return out.str();
}

TEST(ProjectPlotStyles, TheSameStylesAndViewsFromTheTreeTheStreamAndTheZlibStream)
{
    // The first style sets just its identifier and name, so its line shows the default sizes and
    // all switches on. The third view names an unknown style and reads like the second, which
    // names none.
    const std::string expected = "a1a1a1a1-0000-4000-8000-000000000001 'Stage plot' 0.086 0.086 0.086 1 0.086 0.056 "
                                 "1111111111111\n"
                                 "b2b2b2b2-0000-4000-8000-000000000002 'Rig plot' 0.125 0.125 0.125 1 0.125 0.0625 "
                                 "0010110110110\n"
                                 "view 1 Rig plot\nview 2 no style\nview 3 no style\n";
    for (const auto& [version, tree] :
         {std::pair{1090000u, true}, std::pair{2019000002u, false}, std::pair{2020000021u, false}})
    {
        std::int32_t error = 0;
        std::unique_ptr<Project> project = ReadBytes(TestFiles::ProjectFile(StylesRecord(version, tree)), error);
        ASSERT_TRUE(project) << version << " error " << error;
        EXPECT_EQ(Describe(*project), expected) << version;
        ASSERT_EQ(project->PlotStyles.GetCount(), 2u);
        // The view must point to the style node in the project's own list, not to another one with
        // equal values.
        EXPECT_EQ(project->SimulatorViews[0]->PlotStyle.Get(), project->PlotStyles[1]) << version;
        for (const Model::Plots::PlotStyle* style : project->PlotStyles)
        {
            EXPECT_TRUE(style->IsAttached());
            EXPECT_EQ(style->GetParent(), project.get());
        }
    }
}

TEST(ProjectPlotStyles, ABadStyleFailsTheWholeRead)
{
    for (std::uint32_t version : {2019000002u, 2020000021u})
    {
        // One style more than the file holds.
        ProjectFileRecord record = StylesRecord(version, false);
        // In the record's numbering of lists, index 1 is the plot styles. One that cannot be read
        // makes the whole project fail, even though two good ones come before it.
        record.filledListIndex = 1;
        std::int32_t error = 0;
        EXPECT_FALSE(ReadBytes(TestFiles::ProjectFile(record), error)) << version;
        EXPECT_EQ(error, Project::ReadFailed) << version;
    }
    // A tree style whose key does not fit.
    TestFiles::TreeNode root("Project");
    // The tree is put together by hand here, because the value inside it has to have a size that
    // does not fit its key.
    root.Dword("SoftwareVersion", 1090000);
    // Two bytes are too few for a text size, which is a float.
    root.Child("PlotStyle").Data("RegularTextSize", {0, 0});
    TestFiles::ByteWriter file;
    const Bytes tree = root.Serialise();
    // The length in front of the tree counts its own four bytes too: a tree of 100 bytes is
    // announced as 104. It has to be right here, so that the read fails because of the style and
    // not because of the length.
    file.U32(static_cast<std::uint32_t>(tree.size() + 4)).Raw(tree);
    std::int32_t error = 0;
    EXPECT_FALSE(ReadBytes(file.Data(), error));
    EXPECT_EQ(error, Project::ReadFailed);
}

} // namespace
