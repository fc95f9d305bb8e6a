#pragma once

// Whole project files written from the file format for tests and the demo: the u32 file size, the block-tree
// root "Project" and, in the stream form, the versioned stream after it (zlib-compressed from 2019000003 on).

#include "testfiles/FixtureRecords.h"
#include "testfiles/FrameListRecords.h"
#include "testfiles/LibraryRecords.h"
#include "testfiles/LightingFixtureRecords.h"
#include "testfiles/MeasureRecords.h"
#include "testfiles/MaterialRecords.h"
#include "testfiles/ObjectRecords.h"
#include "testfiles/PlotRecords.h"
#include "testfiles/ProjectRecords.h"
#include "testfiles/SceneRecords.h"
#include "testfiles/ScreenRecords.h"
#include "testfiles/WizardRecords.h"
#include "testfiles/SnapshotRecords.h"
#include "testfiles/StaticRecords.h"
#include "testfiles/SymbolRecords.h"
#include "testfiles/TrussRecords.h"
#include "testfiles/VideoPlayerRecords.h"
#include "testfiles/ViewRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestFiles
{

struct SequentialRecord
{
    std::string prefix;
    std::string postfix;
    std::uint32_t start = 1;
    std::uint32_t overlap = 1;
    std::uint32_t gap = 0;
};

// The lists of the stream body that tests can forge (ForgedListRecord).
enum class BodyList
{
    UiSettings,
    Layers,
    LayerSets,
    Universes,
    PlotStyles,
    SimulatorViews,
    CameraPositions,
    MappingRegions,
    Scenes,
    Objects,
    Filters,
    Gobos,
    FrameLists,
    Snapshots,
};

// Damage for tests: in place of one list of the stream body, `head` (the list's count, or for a list inside the
// list's first element the bytes up to and with that inner count) and then `copies` times `element`. The body
// ends there, as it does for a reader that believes a forged count.
struct ForgedListRecord
{
    BodyList list = BodyList::Objects;
    Bytes head;
    Bytes element;
    std::size_t copies = 0;
};

struct ProjectFileRecord
{
    std::uint32_t version = 2020000021; // the stream version, or the tree form's "SoftwareVersion"
    bool treeForm = false;

    std::string projectName = "Project";
    std::string projectLocation;
    std::string projectDate;
    std::string clientName;
    std::string drawingAuthor;
    std::string drawingVersion;
    RenderingSettingsRecord rendering;
    std::vector<UiSettingRecord> uiSettings;
    std::vector<UniverseRecord> universes;
    std::vector<SnapshotRecord> snapshots;
    std::vector<VideoPlayerRecord> videoPlayers; // tree form only: there is no stream record of a video player
    std::vector<VideoCaptureRecord> videoCaptures; // stream form from 230000001 only
    std::vector<SceneRecord> scenes;
    std::vector<LayerRecord> layers;
    std::vector<GroupRecord> groups;       // the object list: the groups first,
    std::vector<TestObjectRecord> objects; // then the test objects,
    std::vector<CameraRecord> cameras;     // then cameras ("Selectable" elements holding "Camera" in a tree)
    std::vector<TestFixtureRecord> fixtures; // then test fixtures,
    std::vector<WaterJetRecord> waterJets;   // then water jets,
    std::vector<MotionFixtureRecord> motionFixtures; // then motion fixtures,
    std::vector<LightingFixtureRecord> lightingFixtures; // then lighting fixtures,
    std::vector<LightingShapeRecord> lightingShapes;     // then lighting shapes,
    std::vector<SymbolRecord> symbols;     // then symbols ("Selectable" elements holding "Symbol" in a tree)
    std::vector<TrussRecord> trusses;      // then trusses ("Selectable" elements holding "Truss" in a tree)
    std::vector<SetPieceRecord> setPieces; // then set pieces ("Selectable" elements holding the kind's element)
    // then flat screens, LED panels and actors, the same way
    std::vector<FlatScreenRecord> flatScreens;
    std::vector<PanelRecord> panels;
    std::vector<ActorRecord> actors;
    std::vector<StaticRecord> statics;     // then statics ("Selectable" elements holding "Static" in a tree)
    std::vector<MeasureRecord> measures;   // then measures ("Selectable" elements holding "Measure" in a tree)
    // then object records as written (stream form only: SmokeStream and its neighbours)
    std::vector<Bytes> objectRecords;
    std::vector<FixtureGroupRecord> fixtureGroups; // stream form from 2020000001 only
    std::vector<LayerSetRecord> layerSets; // the tree form writes them before the universes
    // The tree form writes the plot styles before the simulator views.
    std::vector<PlotStyleRecord> plotStyles;
    std::vector<SimulatorViewRecord> simulatorViews;
    std::vector<CameraPositionRecord> cameraPositions; // stream form from 220000004 only
    std::vector<MappingRegionRecord> mappingRegions;   // stream form from 2020000014 only
    std::vector<TextureGeneratorRecord> textureGenerators; // stream form from 230000014 only
    std::vector<MaterialRecord> materials;                 // the tree writes them before the objects
    std::vector<FilterRecord> filters;
    std::vector<GoboRecord> gobos;
    // The tree writes them after the gobos.
    std::vector<FrameListRecord> frameLists;
    std::vector<ImageRecord> imageStore; // tree form only: the root's "ImageStore" element, when not empty
    // Tree form only: "BodyModelStore" elements, before the object list (after it when storesAfterObjects).
    std::vector<std::vector<BodyModelStoreEntry>> bodyModelStores;
    bool storesAfterObjects = false;
    // The values the drawing tools remember: insertion point, transform kind, transform offsets and angles,
    // clone offsets and angles, clone count, and the sequential numbering of units, circuits and channels.
    std::array<float, 3> insertionPoint{1.5f, 2.5f, 3.5f};
    std::uint32_t transformKind = 2;
    std::array<float, 12> transformAndClone{-0.25f, -0.5f, -0.75f, -1.0f, -1.25f, -1.5f,
                                            -1.75f, -2.0f, -2.25f, -2.5f, -2.75f, -3.0f};
    std::uint32_t cloneCount = 3;
    SequentialRecord units{"U", "-", 1, 0, 1};
    SequentialRecord circuits{"C", "-", 1, 0, 1};
    std::array<std::uint32_t, 3> channels{1, 0, 1}; // start, overlap, gap
    // The old tree keys of the drawing author and version ("AuthorName", "VersionName"), written before the new
    // ones when given.
    std::optional<std::string> oldAuthorName;
    std::optional<std::string> oldVersionName;
    std::uint32_t resolutionWidth = 0;
    std::uint32_t resolutionHeight = 0;
    std::uint16_t patchChannel = 0;
    std::string patchUniverse = "00000000-0000-0000-0000-000000000000";
    std::uint32_t patchFixtureOverlap = 0;
    std::uint32_t patchChannelGap = 0;
    std::string currentScene = "00000000-0000-0000-0000-000000000000";
    std::string currentLayer = "00000000-0000-0000-0000-000000000000";

    // Stream header text (when the version has one).
    std::string headerText = "Showdeck test file";
    // Damage for tests: the n-th list of the stream rows counted from the filter sets on, leaving out the lists of
    // layers, universes, scenes, objects and snapshots (so filter sets, plot styles, simulator views, camera
    // positions, ..., fixture groups, filters, gobos, frame lists, plots, reports), gets a count one larger than
    // the elements written; bytes after the last field; a stated file
    // size other than the real one; a root of another name.
    std::optional<int> filledListIndex;
    Bytes trailingBytes;
    std::optional<std::uint32_t> statedSize;
    std::string rootName = "Project";
    std::optional<ForgedListRecord> forgedList;
};

// The body of the stream (after the header), uncompressed.
Bytes ProjectStreamBody(const ProjectFileRecord& record);
// The whole file.
Bytes ProjectFile(const ProjectFileRecord& record);

} // namespace TestFiles
