#pragma once

#include "Communication/Base/Manager.h"
#include "Core/IO/BlockTree.h"
#include "Core/IO/File.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Project/CameraPosition.h"
#include "Model/Base/Document/DeferralQueue.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentNodeReferenceProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Library/Filter.h"
#include "Model/Base/Library/FilterSet.h"
#include "Model/Base/Fixtures/FixtureGroup.h"
#include "Model/Base/Library/FrameList.h"
#include "Model/Base/Library/Gobo.h"
#include "Model/Base/Library/ImageStore.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Settings/MappingRegion.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Library/PhotometricDataImage.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Settings/RenderingSettings.h"
#include "Model/Base/Project/Scene.h"
#include "Model/Base/Objects/Selectable.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Model/Base/Project/Snapshot.h"
#include "Model/Base/Library/TextureGenerator.h"
#include "Model/Base/Settings/UISettings.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/Base/Settings/UniversePatchProperty.h"
#include "Model/Base/Library/VideoCapture.h"
#include "Model/Base/Library/VideoPlayer.h"
#include "Model/Plots/PlotStyle.h"
#include "Model/Wizards/Assets/PanelMaskTexture.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Core::IO
{
class StreamReader;
}

namespace Model::RealTime
{
class Manager;
}

namespace Model::Base
{

// The root document of a show: the owner of its nodes, each kind in a list of its own, of the project-wide
// settings (title-block texts, the values the transform, clone, numbering and patch tools remember), the
// rendering settings, the UI settings, the body-model store and the image store. It listens to the communication
// manager: when the external universes change, the project's universes bind again.
//
// A project is made by Create or read from a file by Load; the caller owns it. The communication manager it was
// made with must outlive it (the project and its universes unregister from it when they go), and so must the
// real-time manager: the project is served by it from its making to its end, and its fixtures register there.
class Project : public Document, public Communication::Base::Manager::Handler, public ProjectServices
{
public:
    static constexpr std::uint32_t ProjectNameId = TypeId + 0x01;
    static constexpr std::uint32_t ProjectLocationId = TypeId + 0x02;
    static constexpr std::uint32_t ProjectDateId = TypeId + 0x03;
    static constexpr std::uint32_t ClientNameId = TypeId + 0x04;
    static constexpr std::uint32_t DrawingLogoId = TypeId + 0x05;
    static constexpr std::uint32_t DrawingAuthorId = TypeId + 0x06;
    static constexpr std::uint32_t DrawingVersionId = TypeId + 0x07;
    static constexpr std::uint32_t FiltersId = TypeId + 0x11;
    static constexpr std::uint32_t FrameListsId = TypeId + 0x12;
    static constexpr std::uint32_t GobosId = TypeId + 0x13;
    static constexpr std::uint32_t LayersId = TypeId + 0x14;
    static constexpr std::uint32_t FilterSetsId = TypeId + 0x15;
    static constexpr std::uint32_t MaterialsId = TypeId + 0x16;
    static constexpr std::uint32_t PlotStylesId = TypeId + 0x17;
    static constexpr std::uint32_t ScenesId = TypeId + 0x1A;
    static constexpr std::uint32_t ObjectsId = TypeId + 0x1B;
    static constexpr std::uint32_t SimulatorViewsId = TypeId + 0x1C;
    static constexpr std::uint32_t SnapshotsId = TypeId + 0x1D;
    static constexpr std::uint32_t UniversesId = TypeId + 0x1E;
    static constexpr std::uint32_t VideoPlayersId = TypeId + 0x1F;
    static constexpr std::uint32_t CurrentSceneId = TypeId + 0x20;
    static constexpr std::uint32_t CurrentDrawingLayerId = TypeId + 0x21;
    static constexpr std::uint32_t CameraPositionsId = TypeId + 0x51;
    static constexpr std::uint32_t VideoCapturesId = TypeId + 0x52;
    static constexpr std::uint32_t TextureGeneratorsId = TypeId + 0x53;
    static constexpr std::uint32_t FixtureGroupsId = TypeId + 0x56;
    static constexpr std::uint32_t MappingRegionsId = TypeId + 0x57;
    static constexpr std::uint32_t RenderingSettingsId = TypeId + 0x22;
    static constexpr std::uint32_t InsertionPointOffsetXId = TypeId + 0x30;
    static constexpr std::uint32_t InsertionPointOffsetYId = TypeId + 0x31;
    static constexpr std::uint32_t InsertionPointOffsetZId = TypeId + 0x32;
    static constexpr std::uint32_t TransformOffsetXId = TypeId + 0x33;
    static constexpr std::uint32_t TransformOffsetYId = TypeId + 0x34;
    static constexpr std::uint32_t TransformOffsetZId = TypeId + 0x35;
    static constexpr std::uint32_t TransformAngleXId = TypeId + 0x36;
    static constexpr std::uint32_t TransformAngleYId = TypeId + 0x37;
    static constexpr std::uint32_t TransformAngleZId = TypeId + 0x38;
    static constexpr std::uint32_t CloneOffsetXId = TypeId + 0x39;
    static constexpr std::uint32_t CloneOffsetYId = TypeId + 0x3A;
    static constexpr std::uint32_t CloneOffsetZId = TypeId + 0x3B;
    static constexpr std::uint32_t CloneAngleXId = TypeId + 0x3C;
    static constexpr std::uint32_t CloneAngleYId = TypeId + 0x3D;
    static constexpr std::uint32_t CloneAngleZId = TypeId + 0x3E;
    static constexpr std::uint32_t CloneCountId = TypeId + 0x3F;
    static constexpr std::uint32_t PatchStartAddressId = TypeId + 0x40;
    static constexpr std::uint32_t PatchFixtureOverlapId = TypeId + 0x41;
    static constexpr std::uint32_t PatchChannelGapId = TypeId + 0x42;
    static constexpr std::uint32_t SequentialUnitPrefixId = TypeId + 0x43;
    static constexpr std::uint32_t SequentialUnitPostfixId = TypeId + 0x44;
    static constexpr std::uint32_t SequentialUnitStartId = TypeId + 0x45;
    static constexpr std::uint32_t SequentialUnitOverlapId = TypeId + 0x46;
    static constexpr std::uint32_t SequentialUnitGapId = TypeId + 0x47;
    static constexpr std::uint32_t SequentialCircuitPrefixId = TypeId + 0x48;
    static constexpr std::uint32_t SequentialCircuitPostfixId = TypeId + 0x49;
    static constexpr std::uint32_t SequentialCircuitStartId = TypeId + 0x4A;
    static constexpr std::uint32_t SequentialCircuitOverlapId = TypeId + 0x4B;
    static constexpr std::uint32_t SequentialCircuitGapId = TypeId + 0x4C;
    static constexpr std::uint32_t SequentialChannelStartId = TypeId + 0x4D;
    static constexpr std::uint32_t SequentialChannelOverlapId = TypeId + 0x4E;
    static constexpr std::uint32_t SequentialChannelGapId = TypeId + 0x4F;
    static constexpr std::uint32_t TransformKindId = TypeId + 0x50;
    static constexpr std::uint32_t ResolutionWidthId = TypeId + 0x54;
    static constexpr std::uint32_t ResolutionHeightId = TypeId + 0x55;

    // GeometryChangedCode (ProjectServices) is sent on the project at the end of a change in which the geometry of
    // at least one object changed.
    // Codes of descendants the project acts on: Object::GeometryChanged and Selectable::SelectedId.
    static constexpr std::uint32_t ObjectGeometryChangedCode = 0x4F001;
    static constexpr std::uint32_t SelectedChangedCode = Selectable::SelectedId;
    // Node type ids of the objects whose geometry does not count as a change of the venue's geometry.
    static constexpr std::int32_t CameraTypeId = 0x10000;
    static constexpr std::int32_t FocusPlaneTypeId = 0x4C0000;
    static constexpr std::int32_t ReflectionPlaneTypeId = 0x4F0000;
    static constexpr std::int32_t SmokeTypeId = 0x420000;

    // The remembered kind of the transform tool.
    enum TransformKinds : std::int32_t
    {
    };

    // Error codes of the file reader.
    enum LoadError : std::int32_t
    {
        NoError = 0,
        FileNotFound = 1,
        CannotOpen = 2,
        WrongFileSize = 3,
        ReadFailed = 5,
        NotAProject = 7,
        NewerVersion = 8,
    };

    // What a failed read tells its caller: the code, and in words what went wrong and where the read stopped (for
    // ReadFailed the reading context's own reason, Core::IO::StreamingContext::Fail), empty when the code says
    // it all. The words quote the file (names, keys): print them through Core::Types::PrintableText.
    struct ReadError
    {
        std::int32_t code = NoError;
        Core::Types::String reason;

        // "<meaning>: <reason>", or the meaning alone.
        Core::Types::String Describe() const;
    };
    // What a code means, in a few words ("wrong size", "not readable").
    static const char16_t* GetErrorMeaning(std::int32_t code);

    // Root versions from which a file is of the stream form, the newest stream this program reads, the first
    // stream whose body is compressed, and the first tree version with frame lists.
    static constexpr std::uint32_t FirstStreamVersion = 220000000;
    static constexpr std::uint32_t NewestStreamVersion = 2020000021;
    static constexpr std::uint32_t FirstCompressedVersion = 2019000003;
    static constexpr std::uint32_t FirstFrameListTreeVersion = 1080004;

    // A new empty project, attached as a root and registered with the manager (none: no universe binding) and
    // with the real-time manager (none: nothing is simulated); null when memory runs out.
    static std::unique_ptr<Project> Create(Communication::Base::Manager* manager,
                                           Model::RealTime::Manager* realTimeManager = nullptr);
    ~Project() override;

    DocumentProperty<Core::Types::String> ProjectName{this, ProjectNameId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> ProjectLocation{this, ProjectLocationId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> ProjectDate{this, ProjectDateId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> ClientName{this, ClientNameId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::Ref<ImageStoredImage>> DrawingLogo{this, DrawingLogoId};
    DocumentProperty<Core::Types::String> DrawingAuthor{this, DrawingAuthorId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> DrawingVersion{this, DrawingVersionId, Core::Types::String(u"")};
    DocumentNodeProperty<RenderingSettings> Rendering{this, RenderingSettingsId};

    // The colour filters and gobos of the project (each frame of a fixture owns copies of its own).
    DocumentNodeList<Filter> Filters{this, FiltersId};
    DocumentNodeList<Gobo> Gobos{this, GobosId};
    // The project's library copies of frame lists; the wheels made from one stay in step with it.
    DocumentNodeList<FrameList> FrameLists{this, FrameListsId};
    DocumentNodeList<Layer> Layers{this, LayersId};
    // The layer sets that views show.
    DocumentNodeList<FilterSet> FilterSets{this, FilterSetsId};
    // The DMX-driven pictures, read before the materials that show them.
    DocumentNodeList<TextureGenerator> TextureGenerators{this, TextureGeneratorsId};
    // The project's library copies of materials; objects own copies of their own that stay in step with them.
    DocumentNodeList<Material> Materials{this, MaterialsId};
    // The styles that views label with.
    DocumentNodeList<Model::Plots::PlotStyle> PlotStyles{this, PlotStylesId};
    DocumentNodeList<Scene> Scenes{this, ScenesId};
    // The objects and groups of the venue.
    DocumentNodeList<Selectable> Objects{this, ObjectsId};
    DocumentNodeList<SimulatorView> SimulatorViews{this, SimulatorViewsId};
    // Stored views; a position's number is its index.
    DocumentNodeList<CameraPosition> CameraPositions{this, CameraPositionsId};
    // The parts of video images that surfaces can be mapped to.
    DocumentNodeList<MappingRegion> MappingRegions{this, MappingRegionsId};
    DocumentNodeList<Snapshot> Snapshots{this, SnapshotsId};
    DocumentNodeList<Universe> Universes{this, UniversesId};
    // The video input nodes, each publishing a capture device as a stream while attached.
    DocumentNodeList<VideoCapture> VideoCaptures{this, VideoCapturesId};
    // The media players, read by the registered video player readers (VideoPlayerReaders).
    DocumentNodeList<VideoPlayer> VideoPlayers{this, VideoPlayersId};
    // Numbered lists of fixtures that refer to fixtures of the object list.
    DocumentNodeList<FixtureGroup> FixtureGroups{this, FixtureGroupsId};

    // The scene whose arrangement the venue shows; none when no scene was chosen.
    DocumentNodeReferenceProperty<Scene> CurrentScene{this, CurrentSceneId};
    // The layer that new and copied objects go on; none when no layer was chosen.
    DocumentNodeReferenceProperty<Layer> CurrentDrawingLayer{this, CurrentDrawingLayerId};

    DocumentProperty<float> InsertionPointOffsetX{this, InsertionPointOffsetXId, 0.0f};
    DocumentProperty<float> InsertionPointOffsetY{this, InsertionPointOffsetYId, 0.0f};
    DocumentProperty<float> InsertionPointOffsetZ{this, InsertionPointOffsetZId, 0.0f};
    DocumentProperty<TransformKinds> TransformKind{this, TransformKindId, TransformKinds{}};
    DocumentProperty<float> TransformOffsetX{this, TransformOffsetXId, 0.0f};
    DocumentProperty<float> TransformOffsetY{this, TransformOffsetYId, 0.0f};
    DocumentProperty<float> TransformOffsetZ{this, TransformOffsetZId, 0.0f};
    DocumentProperty<float> TransformAngleX{this, TransformAngleXId, 0.0f};
    DocumentProperty<float> TransformAngleY{this, TransformAngleYId, 0.0f};
    DocumentProperty<float> TransformAngleZ{this, TransformAngleZId, 0.0f};
    DocumentProperty<float> CloneOffsetX{this, CloneOffsetXId, 0.0f};
    DocumentProperty<float> CloneOffsetY{this, CloneOffsetYId, 0.0f};
    DocumentProperty<float> CloneOffsetZ{this, CloneOffsetZId, 0.0f};
    DocumentProperty<float> CloneAngleX{this, CloneAngleXId, 0.0f};
    DocumentProperty<float> CloneAngleY{this, CloneAngleYId, 0.0f};
    DocumentProperty<float> CloneAngleZ{this, CloneAngleZId, 0.0f};
    DocumentProperty<std::int32_t> CloneCount{this, CloneCountId, 1};
    UniversePatchProperty PatchStartAddress{this, PatchStartAddressId, &Universes};
    DocumentProperty<std::int32_t> PatchFixtureOverlap{this, PatchFixtureOverlapId, 1};
    DocumentProperty<std::int32_t> PatchChannelGap{this, PatchChannelGapId, 0};
    DocumentProperty<Core::Types::String> SequentialUnitPrefix{this, SequentialUnitPrefixId, Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> SequentialUnitPostfix{this, SequentialUnitPostfixId,
                                                                Core::Types::String(u"")};
    DocumentProperty<std::int32_t> SequentialUnitStart{this, SequentialUnitStartId, 1};
    DocumentProperty<std::int32_t> SequentialUnitOverlap{this, SequentialUnitOverlapId, 1};
    DocumentProperty<std::int32_t> SequentialUnitGap{this, SequentialUnitGapId, 0};
    DocumentProperty<Core::Types::String> SequentialCircuitPrefix{this, SequentialCircuitPrefixId,
                                                                  Core::Types::String(u"")};
    DocumentProperty<Core::Types::String> SequentialCircuitPostfix{this, SequentialCircuitPostfixId,
                                                                   Core::Types::String(u"")};
    DocumentProperty<std::int32_t> SequentialCircuitStart{this, SequentialCircuitStartId, 1};
    DocumentProperty<std::int32_t> SequentialCircuitOverlap{this, SequentialCircuitOverlapId, 1};
    DocumentProperty<std::int32_t> SequentialCircuitGap{this, SequentialCircuitGapId, 0};
    DocumentProperty<std::int32_t> SequentialChannelStart{this, SequentialChannelStartId, 1};
    DocumentProperty<std::int32_t> SequentialChannelOverlap{this, SequentialChannelOverlapId, 1};
    DocumentProperty<std::int32_t> SequentialChannelGap{this, SequentialChannelGapId, 0};
    DocumentProperty<std::int32_t> ResolutionWidth{this, ResolutionWidthId, 1920};
    DocumentProperty<std::int32_t> ResolutionHeight{this, ResolutionHeightId, 1080};

    // Layer and universe lists keep their members' list positions; a change of a universe's list, name,
    // number or auto-connection binds the universes by number again.
    void Notify(const Change& change) override;
    void NotifyParent(DocumentNode* child, const Change& change) override;
    void OnChangeBegin() override;
    // Announces GeometryChangedCode once when the change moved an object.
    void OnChangeEnd(bool committed, bool undoRedo) override;

    // On the manager's thread: the universes bind again, by path and then by number, under the read lock.
    void HandleUniversesChanged() override;
    // On the manager's thread: the stream list changed, so the brokers that are not connected try again
    // (RecreateVideoStreams). Motion constructs are not re-resolved: a motion fixture binds when it is attached or
    // its binding changes.
    void HandleMediaStreamsChanged() override;
    // Under the read lock, runs RecreateVideoStreamsVisitor over the whole project: connected brokers stay as
    // they are. The readers run it last.
    void RecreateVideoStreams();

    // Gives every universe without a number (patch base 0) the lowest free numbers, in natural order of names.
    void NumberUnnumberedUniverses();
    // The three views of a project that has none: 1 from above, 2 from the front and 3 from the side, each 20 m
    // from the origin and looking at it. Their cameras are named by the translation, when one is given.
    void AddDefaultSimulatorViews(const SimulatorView::Translate& translate = nullptr);
    // A haze volume of 40 x 20 x 30 m standing on the floor at the origin, sized to the rig, without undo: what a
    // project read from a block tree gains.
    void AddDefaultSmoke();
    // The binding passes over the universe list: unbound universes with a remembered path bind by it; every
    // universe that does not block auto-connection follows the manager's universe of its number. Nothing
    // without a manager.
    void ResolveUniverseBindings();
    void BindUniversesByNumber();

    Communication::Base::Manager* GetCommunicationManager() const override { return manager; }
    Model::RealTime::Manager* GetRealTimeManager() const override { return realTimeManager; }
    // Changes heard on other threads, waiting for the document thread (the main window drains it there).
    DeferralQueue* GetDeferralQueue() override { return &deferralQueue; }
    ImageStore& GetImageStore() const { return *imageStore; }
    // The store of the project's shared meshes.
    BodyModelStore& GetBodyModelStore() const { return *bodyModelStore; }
    // The mask images of the project's LED panels, each made once.
    Model::Wizards::PanelMaskTextureCache& GetPanelMaskTextureCache() const { return *panelMaskTextureCache; }
    // The beam images made for this project's light sources (asked only on the mechanical processing thread).
    PhotometricDataImageCache* GetPhotometricDataImageCache() const override
    {
        return photometricDataImageCache.Get();
    }
    UISettings& GetUISettings() { return uiSettings; }
    const UISettings& GetUISettings() const { return uiSettings; }
    // The file the project was read from; null for a project that was not read.
    const Core::Types::Ref<Core::IO::File>& GetFile() const override { return file; }
    // The version of the file the project was read from (0 for a new project).
    std::uint32_t GetFileVersion() const { return fileVersion; }
    // Whether the reader took the file for a library object (its path ends with "k4o").
    bool IsLibraryObject() const { return libraryObject; }

    // The selection order number for a node being selected; the counter then grows by one.
    std::uint32_t TakeNextSelectionOrder() override { return nextSelectionOrder++; }
    Layer* FindLayer(const Core::Types::Uuid& identifier) const override { return Layers.FindByIdentifier(identifier); }
    Layer* GetCurrentDrawingLayer() const override { return CurrentDrawingLayer.Get(); }
    // The first selectable with the identifier in the order a visitor meets them (groups' members and the
    // objects that objects host included); while references are being resolved, from an index made once.
    Selectable* FindSelectable(const Core::Types::Uuid& identifier) const override;

    // The load-time pass over every object (filter 0, scope 0) that binds the motion-fixture identifiers the
    // file stored (Object::ResolveMotionFixtureReference); it counts the references that stayed unresolved.
    class UnresolvedReferencesResolverVisitor : public ProjectVisitor
    {
    public:
        UnresolvedReferencesResolverVisitor() : ProjectVisitor(FilterAll, ScopeProject) {}
        void VisitObject(Object* object) override;
        std::uint32_t GetUnresolvedCount() const { return unresolved; }

    private:
        std::uint32_t unresolved = 0;
    };
    // The stream re-resolution (filter 0, scope 0): every fixture's ResolveMediaStream and every material's
    // ConnectVideoStream, so their brokers that are not connected connect to a stream of their path that has
    // appeared. It runs with communication locks held (the manager's handler lock) under the document's read
    // lock: what it calls must not begin a change.
    class RecreateVideoStreamsVisitor : public ProjectVisitor
    {
    public:
        RecreateVideoStreamsVisitor() : ProjectVisitor(FilterAll, ScopeProject) {}
        void VisitFixture(Fixture* fixture) override;
        void VisitMaterial(Material* material) override;
    };
    // Runs the resolver over the project and logs how many references stayed unresolved; returns that number.
    std::uint32_t ResolveUnresolvedReferences();

    // Changes the current scene in one change: the scene now current stores the present arrangement, the new
    // one (null: none) puts the objects where it says, then the reference follows; each step with undo steps
    // when record is set.
    void SetCurrentScene(Scene* scene, bool record);

    // Runs the visitor over the project: every selectable of the object list in list order (entered, accepted,
    // its children accepted, left), then for scopes 0 and 1 every simulator view and its camera; then, unless
    // objectsOnly is set or the scope is not 0, the video input nodes and the video players (both only with
    // filter 0), the texture generators, the materials, the frame lists (each with its frames' filters and gobos)
    // and the gobos. The project's own filters are not visited (filters are reached through the frames that hold
    // them). The other kinds of node a visitor walks are not held by this project yet.
    void Accept(ProjectVisitor& visitor, bool objectsOnly) override;
    std::uint32_t GetNextSelectionOrder() const { return nextSelectionOrder; }
    // Set by the renderer once it has taken over the selection; cleared by every change of a Selected flag.
    bool IsSelectionSynchronized() const { return selectionSynchronized.load(std::memory_order_acquire); }
    void SetSelectionSynchronized(bool value) { selectionSynchronized.store(value, std::memory_order_release); }
    // Millisecond stamps: of the last attach or detach of a fixture, and of the last local recomputation of a
    // universe's output. Read on any thread without a lock.
    void StampFixtureChange() override;
    bool ChooseSceneByDmxValue(std::int32_t value) override;
    DocumentNodeList<Universe>* GetUniverseList() override { return &Universes; }
    DocumentNodeList<FilterSet>* GetFilterSetList() override { return &FilterSets; }
    DocumentNodeList<Material>* GetMaterialList() override { return &Materials; }
    DocumentNodeList<TextureGenerator>* GetTextureGeneratorList() override { return &TextureGenerators; }
    DocumentNodeList<Model::Plots::PlotStyle>* GetPlotStyleList() override { return &PlotStyles; }
    DocumentNodeList<Selectable>* GetObjectList() override { return &Objects; }
    DocumentNodeList<VideoPlayer>* GetVideoPlayerList() override { return &VideoPlayers; }
    std::uint32_t GetFixtureChangeTime() const { return fixtureChangeTime.load(std::memory_order_relaxed); }
    std::uint32_t GetPatchChangeTime() const { return patchChangeTime.load(std::memory_order_relaxed); }

    // Called when a read failed and a backup file lies beside the project; this program never restores one, so
    // its callers answer false.
    using AskRecover = std::function<bool()>;

    // ReadFile, offering the backup file for codes 1, 2, 3 and 5. The backup belongs to the editing program's
    // crash recovery and is never deleted or moved here. Null with the code in error (when given) on failure.
    // The project follows the context's communication manager.
    static std::unique_ptr<Project> Load(ProjectDeserializationContext& context, const Core::Types::String& path,
                                         const AskRecover& askRecover, std::int32_t* error);
    static std::unique_ptr<Project> ReadFile(ProjectDeserializationContext& context, const Core::Types::String& path,
                                             std::int32_t* error);
    // The same with the reason beside the code.
    static std::unique_ptr<Project> Load(ProjectDeserializationContext& context, const Core::Types::String& path,
                                         const AskRecover& askRecover, ReadError* error);
    static std::unique_ptr<Project> ReadFile(ProjectDeserializationContext& context, const Core::Types::String& path,
                                             ReadError* error);
    // The old form; a root of the stream form answers NewerVersion. libraryObject: the file is a library object.
    // The reason of a failed ReadTree or ReadStream is the context's (GetFailureReason).
    static std::unique_ptr<Project> ReadTree(ProjectDeserializationContext& context, const Core::IO::BlockTree* root,
                                             bool libraryObject, std::int32_t* error);
    // The stream after the root, from its header on.
    static std::unique_ptr<Project> ReadStream(ProjectDeserializationContext& context, Core::IO::StreamReader& reader,
                                               std::int32_t* error);

    // "~{0}.tmp" in the folder of path, {0} being the file name without its last four characters (a name shorter
    // than five characters gives its first character only).
    static Core::Types::String GetBackupPath(const Core::Types::String& path);

protected:
    ImageStore* ProvideImageStore() const override { return imageStore.get(); }
    BodyModelStore* ProvideBodyModelStore() const override { return bodyModelStore.get(); }
    Model::Wizards::PanelMaskTextureCache* ProvidePanelMaskTextureCache() const override
    {
        return panelMaskTextureCache.Get();
    }

private:
    Project(Communication::Base::Manager* manager, Model::RealTime::Manager* realTimeManager);

    friend class ProjectFileReader;

    // Numbers the layers and universes by their list positions.
    void NumberListPositions();

    Communication::Base::Manager* const manager;
    bool registered = false;
    Model::RealTime::Manager* const realTimeManager;
    bool served = false;
    // While a reader fills the project, list positions and bindings by number wait for the end of the read
    // (each append would otherwise walk the whole list again).
    bool reading = false;

    std::uint32_t nextSelectionOrder = 0;
    std::atomic<bool> selectionSynchronized{false};
    std::uint32_t fileVersion = 0;
    bool libraryObject = false;
    bool geometryChanged = false;
    std::atomic<std::uint32_t> fixtureChangeTime{0};
    std::atomic<std::uint32_t> patchChangeTime{0};
    Core::Types::Ref<Core::IO::File> file;
    // While ResolveUnresolvedReferences runs: the selectables by identifier, made on the first lookup (sorted, the
    // first of equal identifiers in visiting order first), so that resolving n references costs n log n.
    bool resolvingReferences = false;
    mutable bool selectableIndexMade = false;
    mutable std::vector<std::pair<Core::Types::Uuid, Selectable*>> selectableIndex;
    // Stands until the destructor has emptied the node lists, whose nodes withdraw their entries as they go.
    DeferralQueue deferralQueue;
    std::unique_ptr<BodyModelStore> bodyModelStore;
    // Stores that a later "BodyModelStore" node of a file replaced: handles made on them before stay valid, so
    // they go only with the project.
    std::vector<std::unique_ptr<BodyModelStore>> replacedBodyModelStores;
    std::unique_ptr<ImageStore> imageStore;
    Core::Types::Ref<PhotometricDataImageCache> photometricDataImageCache;
    Core::Types::Ref<Model::Wizards::PanelMaskTextureCache> panelMaskTextureCache;
    UISettings uiSettings;
};

} // namespace Model::Base
