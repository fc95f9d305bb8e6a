#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Smoke.h"

#include "Core/Thread.h"
#include "Model/Base/Objects/Group.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using TestFiles::Bytes;
using TestFiles::ProjectFileRecord;

const char* const Universe1 = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
const char* const Universe2 = "11111111-2222-4333-8444-555555555555";
const char* const Camera = "22222222-3333-4444-8555-666666666666";
const char* const Fixture = "33333333-4444-4555-8666-777777777777";
const char* const Mode = "44444444-5555-4666-8777-888888888888";
const char* const Layer1 = "88888888-9999-4AAA-8BBB-CCCCCCCCCCCC";
const char* const Layer2 = "99999999-AAAA-4BBB-8CCC-DDDDDDDDDDDD";
const char* const Scene1 = "66666666-7777-4888-8999-AAAAAAAAAAAA";
const char* const Scene2 = "77777777-8888-4999-8AAA-BBBBBBBBBBBB";

// One show with a value in every field the three forms share.
ProjectFileRecord Show(std::uint32_t version, bool tree)
{
    ProjectFileRecord record;
    record.version = version;
    record.treeForm = tree;
    record.projectName = "Arena Tour";
    record.projectLocation = "Hall 3";
    record.projectDate = "2026-12-27";
    record.clientName = "Client";
    record.drawingAuthor = "Author";
    record.drawingVersion = "v7";
    record.insertionPoint = {10.5f, -2.0f, 0.25f};
    record.transformKind = 1;
    for (std::size_t i = 0; i < record.transformAndClone.size(); ++i)
        record.transformAndClone[i] = 0.5f * static_cast<float>(i) - 1.0f;
    record.cloneCount = 6;
    record.units = {"Unit ", " A", 101, 2, 3};
    record.circuits = {"C", "", 7, 1, 0};
    record.channels = {201, 4, 5};
    record.uiSettings = {{"Window", Bytes{1, 2, 3}}, {"Pane", Bytes{}}, {"Table", Bytes{9, 8}}};
    record.rendering.value3 = 0.75f;
    record.rendering.volumeSerial = Core::GetSystemVolumeSerialNumber();
    record.rendering.quality = 4;
    record.rendering.value2 = 1;
    record.rendering.value4 = 12.5f;
    record.rendering.value5 = 1500.0f;

    TestFiles::UniverseRecord first;
    first.identifier = Universe1;
    first.name = "Stage";
    first.patchBase = 3;
    // Files without a stored style give numbered universes the contiguous style.
    first.patchStyle = Universe::Contiguous;
    first.showLevelsInDmx = true;
    first.recreationData = "ArtNet/0:0:2";
    for (std::size_t i = 0; i < first.liveLevels.size(); ++i)
        first.liveLevels[i] = static_cast<std::uint8_t>(i * 3);
    TestFiles::UniverseRecord second;
    second.identifier = Universe2;
    second.name = "Front of house";
    second.patchBase = 1;
    second.patchStyle = Universe::Contiguous;
    second.blockAutoConnection = true;
    record.universes = {first, second};

    TestFiles::SnapshotRecord snapshot;
    snapshot.name = "Opening";
    snapshot.duration = 4000;
    TestFiles::SnapshotFrameRecord frame;
    frame.timeOffset = 40;
    TestFiles::SnapshotCameraRecord camera;
    camera.camera = Camera;
    camera.transformation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    frame.cameras = {camera};
    frame.levels = {{Fixture, Mode, Bytes{255, 128, 0, 17}}};
    frame.media = {{"Media 1", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, Bytes{}}, {"Laser", Bytes{}, Bytes{1, 2, 3, 4, 5}}};
    TestFiles::SnapshotFrameRecord later;
    later.timeOffset = 2000;
    later.levels = {{Fixture, Mode, Bytes{1, 2, 3, 4}}};
    snapshot.frames = {frame, later};
    TestFiles::SnapshotRecord empty;
    empty.name = "Blackout";
    empty.duration = 0;
    record.snapshots = {snapshot, empty};

    TestFiles::SceneRecord act1;
    act1.identifier = Scene1;
    act1.name = "Act 1";
    act1.dmxControlSlot = 2;
    act1.records = {{Camera, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}, true}, {Fixture, {}, false}};
    act1.records[1].transformation[0] = 2;
    TestFiles::SceneRecord act2;
    act2.identifier = Scene2;
    act2.name = "Act 2";
    record.scenes = {act1, act2};
    record.currentScene = Scene2;

    TestFiles::LayerRecord base;
    base.identifier = Layer1;
    base.name = "Base";
    TestFiles::LayerRecord rig;
    rig.identifier = Layer2;
    rig.name = "Rig";
    rig.screenColor = {10, 20, 30, 40};
    rig.paperWeight = 1.5f;
    rig.paperColor = {1, 2, 3, 4};
    rig.paperTextColor = rig.paperColor; // the tree form takes the paper colour for it
    rig.paperPriority = 2;
    rig.locked = true;
    rig.fixtureSimulation = false;
    record.layers = {base, rig};
    record.currentLayer = Layer2;
    TestFiles::GroupRecord group;
    group.members = {TestFiles::GroupRecord{{TestFiles::GroupRecord{}}}, TestFiles::GroupRecord{}};
    record.groups = {group, TestFiles::GroupRecord{}};

    record.patchChannel = 12;
    record.patchUniverse = Universe1;
    record.patchFixtureOverlap = 2;
    record.patchChannelGap = 3;
    return record;
}

std::string Hex(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    char digits[4];
    for (std::size_t i = 0; i < size; ++i)
    {
        std::snprintf(digits, sizeof digits, "%02X", data[i]);
        text += digits;
    }
    return text;
}

template <typename Buffer> std::string Hex(const Buffer& bytes)
{
    return Hex(bytes.begin(), bytes.Count());
}

// Everything the three forms carry alike, as text, so that two projects compare in one assertion and a
// difference shows where it is.
std::string Describe(const Project& project)
{
    std::ostringstream out;
    out << "name " << project.ProjectName.Get().ToUtf8String() << "\nlocation "
        << project.ProjectLocation.Get().ToUtf8String() << "\ndate " << project.ProjectDate.Get().ToUtf8String()
        << "\nclient " << project.ClientName.Get().ToUtf8String() << "\nauthor "
        << project.DrawingAuthor.Get().ToUtf8String() << "\nversion " << project.DrawingVersion.Get().ToUtf8String()
        << "\n";
    out << "insertion " << project.InsertionPointOffsetX.Get() << " " << project.InsertionPointOffsetY.Get() << " "
        << project.InsertionPointOffsetZ.Get() << "\ntransform " << project.TransformKind.Get();
    for (const DocumentProperty<float>* value :
         {&project.TransformOffsetX, &project.TransformOffsetY, &project.TransformOffsetZ, &project.TransformAngleX,
          &project.TransformAngleY, &project.TransformAngleZ, &project.CloneOffsetX, &project.CloneOffsetY,
          &project.CloneOffsetZ, &project.CloneAngleX, &project.CloneAngleY, &project.CloneAngleZ})
        out << " " << value->Get();
    out << "\nclones " << project.CloneCount.Get() << "\nunits '" << project.SequentialUnitPrefix.Get().ToUtf8String()
        << "' '" << project.SequentialUnitPostfix.Get().ToUtf8String() << "' " << project.SequentialUnitStart.Get()
        << " " << project.SequentialUnitOverlap.Get() << " " << project.SequentialUnitGap.Get() << "\ncircuits '"
        << project.SequentialCircuitPrefix.Get().ToUtf8String() << "' '"
        << project.SequentialCircuitPostfix.Get().ToUtf8String() << "' " << project.SequentialCircuitStart.Get() << " "
        << project.SequentialCircuitOverlap.Get() << " " << project.SequentialCircuitGap.Get() << "\nchannels "
        << project.SequentialChannelStart.Get() << " " << project.SequentialChannelOverlap.Get() << " "
        << project.SequentialChannelGap.Get() << "\n";
    out << "ui settings " << project.GetUISettings().GetCount();
    for (const char16_t* key : {u"Window", u"Pane", u"Table"})
    {
        UISettings::ByteBuffer value;
        out << " " << (project.GetUISettings().GetValue(key, value) ? Hex(value) : std::string("absent"));
    }
    out << "\n";
    for (const Universe* universe : project.Universes)
    {
        Universe::Levels live{};
        universe->GetLiveLevels(live);
        out << "universe " << universe->GetIdentifier().ToString().ToUtf8String() << " '"
            << universe->Name.Get().ToUtf8String() << "' " << universe->PatchBase.Get() << " "
            << universe->PatchStyle.Get() << " " << universe->BlockAutoConnection.Get() << " "
            << universe->ShowLevelsInDMX.Get() << " '" << universe->GetRecreationData().ToUtf8String() << "' "
            << universe->GetListPosition() << " " << Hex(live.data(), live.size()) << "\n";
    }
    for (const Snapshot* snapshot : project.Snapshots)
    {
        out << "snapshot '" << snapshot->Name.Get().ToUtf8String() << "' " << snapshot->GetDuration() << "\n";
        for (const Snapshot::Frame* frame : snapshot->GetFrames())
        {
            out << " frame " << frame->TimeOffset << "\n";
            for (const Snapshot::CameraRecord* camera : frame->GetCameraRecords())
            {
                out << "  camera " << camera->CameraIdentifier.ToString().ToUtf8String();
                for (int i = 0; i < 16; ++i)
                    out << " " << camera->Transformation[i];
                out << "\n";
            }
            for (const Snapshot::DmxLevelsRecord* levels : frame->GetDmxLevelsRecords())
                out << "  levels " << levels->FixtureIdentifier.ToString().ToUtf8String() << " "
                    << levels->ActiveModeLibraryIdentifier.ToString().ToUtf8String() << " " << Hex(levels->Levels)
                    << "\n";
            for (const Snapshot::MediaStreamRecord* media : frame->GetMediaStreamRecords())
                out << "  media '" << media->Name.ToUtf8String() << "' " << Hex(media->VideoFrameData) << " "
                    << Hex(media->LaserFrameData) << "\n";
        }
    }
    for (const Scene* scene : project.Scenes)
    {
        out << "scene " << scene->GetIdentifier().ToString().ToUtf8String() << " '" << scene->Name.Get().ToUtf8String()
            << "' " << scene->DMXControlSlot.Get() << "\n";
        for (const Scene::ObjectRecord* record : scene->ObjectRecords)
        {
            out << " record " << record->ObjectIdentifier.ToString().ToUtf8String() << " " << record->Hidden;
            for (int i = 0; i < 16; ++i)
                out << " " << record->Transformation[i];
            out << "\n";
        }
    }
    for (const Layer* layer : project.Layers)
    {
        const auto colour = [&out](const Core::Types::Color& c) {
            out << " " << int(c.red) << "," << int(c.green) << "," << int(c.blue) << "," << int(c.alpha);
        };
        out << "layer " << layer->GetIdentifier().ToString().ToUtf8String() << " '" << layer->Name.Get().ToUtf8String()
            << "' " << layer->GetListIndex() << " " << layer->PaperWeight.Get() << " " << layer->PaperPriority.Get()
            << " " << layer->Locked.Get() << layer->Unselectable.Get() << layer->IncludeInReports.Get()
            << layer->FixtureInformation.Get() << layer->FixtureSimulation.Get();
        colour(layer->ScreenColor.Get());
        colour(layer->PaperColor.Get());
        colour(layer->PaperSolidColor.Get());
        colour(layer->PaperTextColor.Get());
        out << "\n";
    }
    const Layer* drawing = project.CurrentDrawingLayer.Get();
    out << "drawing layer " << (drawing ? drawing->Name.Get().ToUtf8String() : std::string("none")) << "\n";
    // The groups as nested brackets.
    const std::function<void(const DocumentNodeList<Selectable>&)> groups =
        [&](const DocumentNodeList<Selectable>& list) {
            for (const Selectable* selectable : list)
            {
                out << "(";
                if (const auto* group = dynamic_cast<const Group*>(selectable))
                    groups(group->Members);
                out << ")";
            }
        };
    out << "objects ";
    groups(project.Objects);
    out << "\n";
    const Scene* current = project.CurrentScene.Get();
    out << "current scene " << (current ? current->Name.Get().ToUtf8String() : std::string("none")) << "\n";
    const Universe* patched = project.PatchStartAddress.universe.Get();
    out << "patch " << (patched ? patched->Name.Get().ToUtf8String() : std::string("none")) << " "
        << project.PatchStartAddress.channel.Get() << " overlap " << project.PatchFixtureOverlap.Get() << "\n";
    return out.str();
}

std::unique_ptr<Project> Read(const ProjectFileRecord& record)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "show.k4p";
    EXPECT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
    ProjectDeserializationContext context;
    std::int32_t error = 0;
    std::unique_ptr<Project> project = Project::Load(context, String::FromUtf8(path), nullptr, &error);
    EXPECT_TRUE(project) << record.version << " error " << error;
    return project;
}

TEST(ProjectForms, TheSameShowReadsBackEqualFromTheTreeTheStreamAndTheZlibStream)
{
    std::unique_ptr<Project> tree = Read(Show(1090000, true));
    std::unique_ptr<Project> stream = Read(Show(2019000002, false));
    std::unique_ptr<Project> zlib = Read(Show(2020000021, false));
    ASSERT_TRUE(tree && stream && zlib);
    // The tree form alone gains the default haze volume, after the file's objects.
    const std::size_t count = tree->Objects.GetCount();
    ASSERT_GT(count, 0u);
    ASSERT_NE(dynamic_cast<Smoke*>(tree->Objects[count - 1]), nullptr);
    ASSERT_FALSE(tree->GetUndo().CanUndo()) << "reading makes no undo step";
    tree->Objects.RemoveAt(count - 1);
    const std::string treeDescribed = Describe(*tree);
    tree->GetUndo().Undo();
    const std::string described = Describe(*zlib);
    EXPECT_EQ(treeDescribed, described);
    EXPECT_EQ(Describe(*stream), described);

    // What they agree on is the show itself.
    EXPECT_EQ(zlib->ProjectLocation.Get().ToUtf8String(), "Hall 3");
    EXPECT_EQ(zlib->InsertionPointOffsetX.Get(), 10.5f);
    EXPECT_EQ(zlib->TransformKind.Get(), 1);
    EXPECT_EQ(zlib->CloneAngleZ.Get(), 4.5f);
    EXPECT_EQ(zlib->CloneCount.Get(), 6);
    EXPECT_EQ(zlib->SequentialUnitPrefix.Get().ToUtf8String(), "Unit ");
    EXPECT_EQ(zlib->SequentialCircuitStart.Get(), 7);
    EXPECT_EQ(zlib->SequentialChannelGap.Get(), 5);
    EXPECT_EQ(zlib->GetUISettings().GetCount(), 3u);
    ASSERT_EQ(zlib->Universes.GetCount(), 2u);
    EXPECT_EQ(zlib->Universes[1]->Name.Get().ToUtf8String(), "Front of house");
    EXPECT_EQ(zlib->Universes[1]->GetListPosition(), 1);
    EXPECT_TRUE(zlib->Universes[1]->BlockAutoConnection.Get());
    EXPECT_EQ(zlib->Universes[0]->GetRecreationData().ToUtf8String(), "ArtNet/0:0:2");
    ASSERT_EQ(zlib->Snapshots.GetCount(), 2u);
    const Snapshot::Frame& frame = *zlib->Snapshots[0]->GetFrames()[0];
    ASSERT_EQ(frame.GetCameraRecords().Count(), 1u);
    EXPECT_EQ(frame.GetCameraRecords()[0]->Transformation[13], 6.0f);
    ASSERT_EQ(frame.GetMediaStreamRecords().Count(), 2u);
    EXPECT_EQ(frame.GetMediaStreamRecords()[1]->LaserFrameData.Count(), 5u);
    ASSERT_EQ(zlib->Scenes.GetCount(), 2u);
    EXPECT_EQ(zlib->CurrentScene.Get(), zlib->Scenes[1]);
    const Scene& act1 = *zlib->Scenes[0];
    EXPECT_EQ(act1.DMXControlSlot.Get(), 2);
    ASSERT_EQ(act1.ObjectRecords.GetCount(), 2u);
    EXPECT_TRUE(act1.ObjectRecords[0]->Hidden);
    EXPECT_EQ(act1.ObjectRecords[0]->Transformation[14], 6.0f);
    EXPECT_EQ(act1.ObjectRecords[1]->Transformation[0], 2.0f);
    EXPECT_EQ(zlib->PatchStartAddress.universe.Get(), zlib->Universes[0]);
    EXPECT_EQ(zlib->PatchStartAddress.channel.Get(), 12u);
    ASSERT_EQ(zlib->Layers.GetCount(), 2u);
    EXPECT_EQ(zlib->CurrentDrawingLayer.Get(), zlib->Layers[1]);
    EXPECT_EQ(zlib->GetCurrentDrawingLayer(), zlib->Layers[1]);
    EXPECT_EQ(zlib->FindLayer(zlib->Layers[0]->GetIdentifier()), zlib->Layers[0]);
    EXPECT_EQ(zlib->Layers[1]->GetListIndex(), 1u);
    EXPECT_TRUE(zlib->Layers[1]->Locked.Get());
    EXPECT_EQ(zlib->Layers[1]->ScreenColor.Get(), Core::Types::Color(10, 20, 30, 40));
    EXPECT_NE(described.find("objects ((())())()\n"), std::string::npos);
    for (const Selectable* selectable : zlib->Objects)
        EXPECT_EQ(selectable->GetParent(), zlib.get());
    for (const Project* project : {tree.get(), stream.get(), zlib.get()})
    {
        for (const Universe* universe : project->Universes)
        {
            EXPECT_TRUE(universe->IsAttached());
            EXPECT_EQ(universe->GetParent(), project);
        }
        EXPECT_FALSE(project->GetUndo().CanUndo()) << project->GetFileVersion();
    }

    // Only the stream form carries rendering settings; each stream version the fields it has. The tree keeps the
    // initial ones.
    const RenderingSettings& initial = *tree->Rendering.Get();
    EXPECT_EQ(initial.Value3.Get(), 0.25f);
    EXPECT_EQ(initial.Quality.Get(), RenderingSettings::DefaultQuality);
    EXPECT_EQ(stream->Rendering.Get()->Value3.Get(), 0.75f);
    EXPECT_EQ(stream->Rendering.Get()->Quality.Get(), RenderingSettings::DefaultQuality);
    const RenderingSettings& full = *zlib->Rendering.Get();
    EXPECT_EQ(full.Value3.Get(), 0.75f);
    EXPECT_EQ(full.Quality.Get(), 4);
    EXPECT_TRUE(full.Value2.Get());
    EXPECT_EQ(full.Value4.Get(), 12.5f);
    EXPECT_EQ(full.Value5.Get(), 1500.0f);
    EXPECT_EQ(full.GetParent(), zlib.get());
    // The patch channel gap is stored from 2019000008 on; the resolution only in streams from 240000004 on.
    EXPECT_EQ(zlib->PatchChannelGap.Get(), 3);
    EXPECT_EQ(stream->PatchChannelGap.Get(), 0);
    EXPECT_EQ(tree->PatchChannelGap.Get(), 0);
}

TEST(ProjectForms, TheNewerTreeKeysOfAuthorAndVersionWin)
{
    struct Case
    {
        std::optional<std::string> oldName;
        std::string newName;
        std::string expected;
    };
    for (const Case& c : {Case{"Old", "New", "New"}, Case{"Old", "", ""}, Case{std::nullopt, "New", "New"}})
    {
        ProjectFileRecord record = Show(1090000, true);
        record.oldAuthorName = c.oldName;
        record.drawingAuthor = c.newName;
        record.oldVersionName = c.oldName;
        record.drawingVersion = c.newName;
        std::unique_ptr<Project> project = Read(record);
        ASSERT_TRUE(project);
        EXPECT_EQ(project->DrawingAuthor.Get().ToUtf8String(), c.expected);
        EXPECT_EQ(project->DrawingVersion.Get().ToUtf8String(), c.expected);
    }
    // Without the new keys the old ones are read.
    TestFiles::TreeNode root("Project");
    root.Dword("SoftwareVersion", 1090000);
    root.String("AuthorName", "Old author");
    root.String("VersionName", "Old version");
    TestSupport::TemporaryFolder folder;
    TestFiles::ByteWriter file;
    const Bytes tree = root.Serialise();
    file.U32(static_cast<std::uint32_t>(tree.size() + 4));
    file.Raw(tree);
    ASSERT_TRUE(TestFiles::WriteFile(folder / "old.k4p", file.Data()));
    ProjectDeserializationContext context;
    std::int32_t error = 0;
    std::unique_ptr<Project> project = Project::ReadFile(context, String::FromUtf8(folder / "old.k4p"), &error);
    ASSERT_TRUE(project) << error;
    EXPECT_EQ(project->DrawingAuthor.Get().ToUtf8String(), "Old author");
    EXPECT_EQ(project->DrawingVersion.Get().ToUtf8String(), "Old version");
    // Keys that are missing keep the initial values.
    EXPECT_EQ(project->CloneCount.Get(), 1);
    EXPECT_EQ(project->SequentialUnitOverlap.Get(), 1);
}

TEST(ProjectForms, OldFilesNumberTheirUnnumberedUniversesAndNewerStreamsDoNot)
{
    // Up to stream version 240000002 (and in every tree) universes without a number are numbered after reading.
    struct Case
    {
        std::uint32_t version;
        bool tree;
        bool numbered;
    };
    for (const Case& c : {Case{1090000, true, true}, Case{239999999, false, true}, Case{240000002, false, true},
                          Case{240000003, false, false}, Case{2020000021, false, false}})
    {
        ProjectFileRecord record = Show(c.version, c.tree);
        record.universes[0].name = "U10";
        record.universes[0].patchBase = 0;
        record.universes[1].name = "U2";
        record.universes[1].patchBase = 0;
        TestFiles::UniverseRecord numbered;
        numbered.identifier = "55555555-6666-4777-8888-999999999999";
        numbered.name = "Numbered";
        numbered.patchBase = 1;
        record.universes.push_back(numbered);
        std::unique_ptr<Project> project = Read(record);
        ASSERT_TRUE(project) << c.version;
        EXPECT_EQ(project->Universes[0]->PatchBase.Get(), c.numbered ? 3 : 0) << c.version;
        EXPECT_EQ(project->Universes[1]->PatchBase.Get(), c.numbered ? 2 : 0) << c.version;
        EXPECT_EQ(project->Universes[2]->PatchBase.Get(), 1) << c.version;
    }
}

} // namespace

namespace
{

TEST(ProjectForms, ACurrentSceneIdentifierThatNamesNoSceneLeavesNone)
{
    struct Case
    {
        std::uint32_t version;
        bool tree;
    };
    for (const Case& c : {Case{1090000, true}, Case{2019000002, false}, Case{2020000021, false}})
    {
        for (const char* current : {Scene1, Universe1, "00000000-0000-0000-0000-000000000000"})
        {
            ProjectFileRecord record = Show(c.version, c.tree);
            record.currentScene = current;
            std::unique_ptr<Project> project = Read(record);
            ASSERT_TRUE(project);
            EXPECT_EQ(project->CurrentScene.Get(), current == Scene1 ? project->Scenes[0] : nullptr)
                << c.version << " " << current;
        }
    }
    // Removing the current scene clears the reference, and undo brings both back.
    std::unique_ptr<Project> project = Read(Show(2020000021, false));
    ASSERT_TRUE(project);
    Scene* current = project->CurrentScene.Get();
    ASSERT_NE(current, nullptr);
    project->Scenes.RemoveAt(1);
    EXPECT_EQ(project->CurrentScene.Get(), nullptr);
    project->GetUndo().Undo();
    EXPECT_EQ(project->CurrentScene.Get(), current);
}

} // namespace
