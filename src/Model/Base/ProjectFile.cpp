#include "Model/Base/Project.h"

#include "Core/IO/File.h"
#include "Core/IO/FileStreamReader.h"
#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/ReadBudget.h"
#include "Core/IO/StreamReader.h"
#include "Model/Base/ImageStoredImage.h"
#include "Model/Base/VideoPlayerReaders.h"

#include <cstdint>
#include <new>
#include <set>
#include <vector>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamReader;
using Core::Types::String;

namespace
{

std::unique_ptr<Project> Fail(std::int32_t code, std::int32_t* error)
{
    if (error)
        *error = code;
    return nullptr;
}

bool Failed(ProjectDeserializationContext& context, StreamReader& reader)
{
    return context.HasFailed() || reader.HasFailed();
}

// A list of a node class this program does not read yet: only an empty one can be read without misreading the
// rest of the file, so any element fails the read.
void ReadEmptyList(ProjectDeserializationContext& context, StreamReader& reader)
{
    if (Failed(context, reader))
        return;
    if (reader.ReadUInt32() != 0)
        context.SetFailed();
}

// Stored straight into the property: the project is not handed out before the read has succeeded.
void ReadString(StreamReader& reader, DocumentProperty<String>& property)
{
    String text = reader.ReadString();
    if (!reader.HasFailed())
        *property.GetValuePointer() = text.IsNotNull() ? text : String(u"");
}

void ReadFloat(StreamReader& reader, DocumentProperty<float>& property)
{
    const float value = reader.ReadFloat();
    if (!reader.HasFailed())
        *property.GetValuePointer() = value;
}

template <typename T> void ReadDword(StreamReader& reader, DocumentProperty<T>& property)
{
    static_assert(sizeof(T) == 4);
    const std::uint32_t value = reader.ReadUInt32();
    if (!reader.HasFailed())
        *property.GetValuePointer() = static_cast<T>(value);
}

// Appends a node read from the file without an undo step; when the list cannot grow the node goes (the list
// deletes it) and the read fails.
template <typename T> void Append(ProjectDeserializationContext& context, DocumentNodeList<T>& list, T* node)
{
    if (!node)
        return;
    try
    {
        list.AddWithoutUndo(node);
    }
    catch (const std::bad_alloc&)
    {
        context.SetFailed();
    }
}

// count x element: the loop stops as soon as the context or the reader has failed.
template <typename T, typename ReadOne>
void ReadList(ProjectDeserializationContext& context, StreamReader& reader, DocumentNodeList<T>& list, ReadOne read)
{
    if (Failed(context, reader))
        return;
    const std::uint32_t count = reader.ReadUInt32();
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
        Append(context, list, read());
}

// Gives every layer set read so far a record of each universe read that it does not list yet: files older than
// universes in layer sets show every universe in every set. What each set lists is kept in an ordered set for
// the read, so a file of many sets and universes takes n log n steps instead of a scan of each set for each
// universe (and no identifiers chosen to collide can slow it down).
class LayerSetFixUp
{
public:
    LayerSetFixUp(ProjectDeserializationContext& context, Project& project) : context(context), project(project) {}

    void Add(const Universe& universe)
    {
        // Sets read since the last universe join with what they list.
        while (listed.size() < project.FilterSets.GetCount())
        {
            const FilterSet& set = *project.FilterSets[listed.size()];
            Items items;
            for (std::size_t i = 0; i < set.Items.GetCount(); ++i)
                items.insert(set.Items[i]->GetItem());
            listed.push_back(std::move(items));
        }
        const Core::Types::Uuid& identifier = universe.GetIdentifier();
        for (std::size_t i = 0; i < listed.size() && !context.HasFailed(); ++i)
        {
            if (listed[i].insert(identifier).second)
                Append(context, project.FilterSets[i]->Items, new FilterSet::ItemRecord(&project, identifier));
        }
    }

private:
    struct Before
    {
        bool operator()(const Core::Types::Uuid& a, const Core::Types::Uuid& b) const
        {
            return Core::Types::Uuid::Compare(a, b) < 0;
        }
    };
    using Items = std::set<Core::Types::Uuid, Before>;

    ProjectDeserializationContext& context;
    Project& project;
    std::vector<Items> listed; // by the index of the set in the project's list
};

} // namespace

// Fills a new project from a file; a friend of the project for the fields that only a read sets.
class ProjectFileReader
{
public:
    static std::unique_ptr<Project> MakeProject(ProjectDeserializationContext& context, std::uint32_t version)
    {
        context.SetFileVersion(version);
        std::unique_ptr<Project> project =
            Project::Create(context.GetCommunicationManager(), context.GetRealTimeManager());
        if (project)
        {
            project->fileVersion = version;
            project->reading = true;
        }
        return project;
    }

    // The end of a successful read: list positions, then the two binding passes.
    static void Finish(Project& project)
    {
        project.reading = false;
        project.NumberListPositions();
        project.ResolveUniverseBindings();
        project.BindUniversesByNumber();
    }

    static void ReadBody(ProjectDeserializationContext& context, StreamReader& reader, Project& project)
    {
        const std::uint32_t version = project.fileVersion;

        ReadString(reader, project.ProjectName);
        ReadString(reader, project.ProjectLocation);
        ReadString(reader, project.ProjectDate);
        ReadString(reader, project.ClientName);
        if (reader.ReadUInt8() != 0 && !Failed(context, reader))
            *project.DrawingLogo.GetValuePointer() =
                ImageStoredImage::ReadStream(project.imageStore.get(), context, reader);
        ReadString(reader, project.DrawingAuthor);
        ReadString(reader, project.DrawingVersion);
        if (Failed(context, reader))
            return;
        RenderingSettings::ReadStream(*project.Rendering.Get(), context, reader);

        ReadFloat(reader, project.InsertionPointOffsetX);
        ReadFloat(reader, project.InsertionPointOffsetY);
        ReadFloat(reader, project.InsertionPointOffsetZ);
        ReadDword(reader, project.TransformKind);
        for (DocumentProperty<float>* value :
             {&project.TransformOffsetX, &project.TransformOffsetY, &project.TransformOffsetZ, &project.TransformAngleX,
              &project.TransformAngleY, &project.TransformAngleZ, &project.CloneOffsetX, &project.CloneOffsetY,
              &project.CloneOffsetZ, &project.CloneAngleX, &project.CloneAngleY, &project.CloneAngleZ})
            ReadFloat(reader, *value);
        ReadDword(reader, project.CloneCount);
        ReadString(reader, project.SequentialUnitPrefix);
        ReadString(reader, project.SequentialUnitPostfix);
        ReadDword(reader, project.SequentialUnitStart);
        ReadDword(reader, project.SequentialUnitOverlap);
        ReadDword(reader, project.SequentialUnitGap);
        ReadString(reader, project.SequentialCircuitPrefix);
        ReadString(reader, project.SequentialCircuitPostfix);
        ReadDword(reader, project.SequentialCircuitStart);
        ReadDword(reader, project.SequentialCircuitOverlap);
        ReadDword(reader, project.SequentialCircuitGap);
        ReadDword(reader, project.SequentialChannelStart);
        ReadDword(reader, project.SequentialChannelOverlap);
        ReadDword(reader, project.SequentialChannelGap);
        if (version >= 240000004)
        {
            ReadDword(reader, project.ResolutionWidth);
            ReadDword(reader, project.ResolutionHeight);
        }
        if (Failed(context, reader))
            return;
        project.uiSettings.ReadStream(context, reader);

        ReadList(context, reader, project.Layers, [&] { return Layer::ReadStream(context, reader, &project); });
        ReadList(context, reader, project.FilterSets, [&] { return FilterSet::ReadStream(context, reader, &project); });
        ReadList(context, reader, project.Universes, [&] { return Universe::ReadStream(context, reader, &project); });
        // Layer sets of files older than universes in sets show every universe.
        if (version < 240000000 && !Failed(context, reader))
        {
            LayerSetFixUp fixUp(context, project);
            for (std::size_t i = 0; i < project.Universes.GetCount() && !Failed(context, reader); ++i)
                fixUp.Add(*project.Universes[i]);
        }
        if (version < 240000003 && !Failed(context, reader))
            project.NumberUnnumberedUniverses();

        ReadList(context, reader, project.PlotStyles,
                 [&] { return Model::Plots::PlotStyle::ReadStream(context, reader, &project); });
        ReadList(context, reader, project.SimulatorViews,
                 [&] { return SimulatorView::ReadStream(context, reader, &project); });
        if (version >= 220000004)
        {
            ReadList(context, reader, project.CameraPositions,
                     [&] { return CameraPosition::ReadStream(context, reader, &project); });
        }
        if (version >= 2020000014)
        {
            ReadList(context, reader, project.MappingRegions,
                     [&] { return MappingRegion::ReadStream(context, reader, &project); });
        }
        ReadList(context, reader, project.Scenes, [&] { return Scene::ReadStream(context, reader, &project); });
        if (version >= 230000001)
            ReadEmptyList(context, reader); // video captures
        // Video players: read by the registered reader, else the list must be empty.
        if (VideoPlayerReaders::StreamReader readVideoPlayer = VideoPlayerReaders::GetStreamReader())
            ReadList(context, reader, project.VideoPlayers, [&] { return readVideoPlayer(context, reader, &project); });
        else
            ReadEmptyList(context, reader);
        if (version >= 230000014)
            ReadEmptyList(context, reader); // texture generators
        ReadEmptyList(context, reader);     // materials
        // The objects are read inside one change of the project.
        if (!Failed(context, reader))
        {
            Document::ChangeScope change(&project);
            ReadList(context, reader, project.Objects,
                     [&] { return Selectable::ReadStream(context, reader, &project); });
        }
        if (version >= 2020000001)
            ReadEmptyList(context, reader); // fixture groups
        ReadList(context, reader, project.Filters, [&] { return Filter::ReadStream(context, reader, &project); });
        ReadList(context, reader, project.Gobos, [&] { return Gobo::ReadStream(context, reader, &project); });
        ReadList(context, reader, project.FrameLists,
                 [&] { return FrameList::ReadStream(context, reader, &project, false); });
        ReadList(context, reader, project.Snapshots, [&] { return Snapshot::ReadStream(context, reader, &project); });
        ReadEmptyList(context, reader); // plots
        ReadEmptyList(context, reader); // reports
        if (Failed(context, reader))
            return;
        // Every object is there now: the motion-fixture references can be bound.
        project.ResolveUnresolvedReferences();

        project.PatchStartAddress.ReadStream(context, reader);
        ReadDword(reader, project.PatchFixtureOverlap);
        const std::uint32_t channelGap = reader.ReadUInt32();
        if (version >= 2019000008 && !reader.HasFailed())
            *project.PatchChannelGap.GetValuePointer() = static_cast<std::int32_t>(channelGap);
        // A current scene or drawing layer that names no node of its list leaves none.
        const Core::Types::Uuid scene = reader.ReadGuid();
        if (!reader.HasFailed() && !scene.IsNil())
            project.CurrentScene.Set(project.Scenes.FindByIdentifier(scene), false);
        const Core::Types::Uuid layer = reader.ReadGuid();
        if (!reader.HasFailed() && !layer.IsNil())
            project.CurrentDrawingLayer.Set(project.Layers.FindByIdentifier(layer), false);
    }

    static std::unique_ptr<Project> ReadTree(ProjectDeserializationContext& context, const BlockTree* root,
                                             bool libraryObject, std::int32_t* error)
    {
        if (!root || root->GetName() != String(u"Project"))
            return Fail(Project::NotAProject, error);
        // A root without a version is read as the old form of version 0.
        std::uint32_t version = 0;
        root->GetDword(context, u"SoftwareVersion", version);
        if (version >= Project::FirstStreamVersion)
            return Fail(Project::NewerVersion, error);
        std::unique_ptr<Project> project = MakeProject(context, version);
        if (!project)
            return Fail(Project::ReadFailed, error);
        Project& p = *project;
        p.libraryObject = libraryObject;

        for (const BlockTree* child : root->GetChildren())
        {
            if (ImageStore* store = ImageStore::ReadTree(context, child))
                p.imageStore.reset(store);
        }
        root->GetString(context, u"ProjectName", *p.ProjectName.GetValuePointer());
        root->GetString(context, u"ProjectLocation", *p.ProjectLocation.GetValuePointer());
        root->GetString(context, u"ProjectDate", *p.ProjectDate.GetValuePointer());
        root->GetString(context, u"ClientName", *p.ClientName.GetValuePointer());
        if (const BlockTree* logo = root->FindChild(u"DrawingLogo"))
            *p.DrawingLogo.GetValuePointer() = ImageStoredImage::ReadTree(p.imageStore.get(), context, logo);
        root->GetString(context, u"AuthorName", *p.DrawingAuthor.GetValuePointer());
        root->GetString(context, u"DrawingAuthor", *p.DrawingAuthor.GetValuePointer());
        root->GetString(context, u"VersionName", *p.DrawingVersion.GetValuePointer());
        root->GetString(context, u"DrawingVersion", *p.DrawingVersion.GetValuePointer());
        const struct
        {
            const char16_t* key;
            DocumentProperty<float>* value;
        } floats[] = {
            {u"InsertionPointOffsetX", &p.InsertionPointOffsetX},
            {u"InsertionPointOffsetY", &p.InsertionPointOffsetY},
            {u"InsertionPointOffsetZ", &p.InsertionPointOffsetZ},
            {u"TransformOffsetX", &p.TransformOffsetX},
            {u"TransformOffsetY", &p.TransformOffsetY},
            {u"TransformOffsetZ", &p.TransformOffsetZ},
            {u"TransformAngleX", &p.TransformAngleX},
            {u"TransformAngleY", &p.TransformAngleY},
            {u"TransformAngleZ", &p.TransformAngleZ},
            {u"CloneOffsetX", &p.CloneOffsetX},
            {u"CloneOffsetY", &p.CloneOffsetY},
            {u"CloneOffsetZ", &p.CloneOffsetZ},
            {u"CloneAngleX", &p.CloneAngleX},
            {u"CloneAngleY", &p.CloneAngleY},
            {u"CloneAngleZ", &p.CloneAngleZ},
        };
        for (const auto& entry : floats)
            root->GetDword(context, entry.key, *entry.value->GetValuePointer());
        root->GetDword(context, u"TransformKind", *p.TransformKind.GetValuePointer());
        const struct
        {
            const char16_t* key;
            DocumentProperty<std::int32_t>* value;
        } values[] = {
            {u"CloneCount", &p.CloneCount},
            {u"SequentialUnitStart", &p.SequentialUnitStart},
            {u"SequentialUnitOverlap", &p.SequentialUnitOverlap},
            {u"SequentialUnitGap", &p.SequentialUnitGap},
            {u"SequentialCircuitStart", &p.SequentialCircuitStart},
            {u"SequentialCircuitOverlap", &p.SequentialCircuitOverlap},
            {u"SequentialCircuitGap", &p.SequentialCircuitGap},
            {u"SequentialChannelStart", &p.SequentialChannelStart},
            {u"SequentialChannelOverlap", &p.SequentialChannelOverlap},
            {u"SequentialChannelGap", &p.SequentialChannelGap},
        };
        for (const auto& entry : values)
            root->GetDword(context, entry.key, *entry.value->GetValuePointer());
        const struct
        {
            const char16_t* key;
            DocumentProperty<String>* value;
        } texts[] = {
            {u"SequentialUnitPrefix", &p.SequentialUnitPrefix},
            {u"SequentialUnitPostfix", &p.SequentialUnitPostfix},
            {u"SequentialCircuitPrefix", &p.SequentialCircuitPrefix},
            {u"SequentialCircuitPostfix", &p.SequentialCircuitPostfix},
        };
        for (const auto& entry : texts)
            root->GetString(context, entry.key, *entry.value->GetValuePointer());
        if (BlockTree* settings = root->FindChild(u"UISettings"))
        {
            if (!p.uiSettings.Load(context, settings))
                context.SetFailed();
        }

        // Each element goes to the first class reader that takes it; an element no reader takes is skipped.
        const VideoPlayerReaders::TreeReader readVideoPlayer = VideoPlayerReaders::GetTreeReader();
        LayerSetFixUp fixUp(context, p);
        for (const BlockTree* child : root->GetChildren())
        {
            if (context.HasFailed())
                break;
            if (SimulatorView* view = SimulatorView::ReadTree(context, child, &p))
                Append(context, p.SimulatorViews, view);
            else if (context.HasFailed())
                break;
            else if (Layer* layer = Layer::ReadTree(context, child, &p))
                Append(context, p.Layers, layer);
            else if (FilterSet* set = FilterSet::ReadTree(context, child, &p))
                Append(context, p.FilterSets, set);
            else if (Universe* universe = Universe::ReadTree(context, child, &p))
            {
                Append(context, p.Universes, universe);
                if (!context.HasFailed())
                    fixUp.Add(*universe);
            }
            else if (Snapshot* snapshot = Snapshot::ReadTree(context, child, &p))
                Append(context, p.Snapshots, snapshot);
            else if (VideoPlayer* player = readVideoPlayer ? readVideoPlayer(context, child, &p) : nullptr)
                Append(context, p.VideoPlayers, player);
            else if (Scene* scene = Scene::ReadTree(context, child, &p))
                Append(context, p.Scenes, scene);
            else if (Selectable* selectable = Selectable::ReadTree(context, child, &p))
                Append(context, p.Objects, selectable);
            else if (Filter* filter = Filter::ReadTree(context, child, &p))
                Append(context, p.Filters, filter);
            else if (Gobo* gobo = Gobo::ReadTree(context, child, &p))
                Append(context, p.Gobos, gobo);
            else if (Model::Plots::PlotStyle* style = Model::Plots::PlotStyle::ReadTree(context, child, &p))
                Append(context, p.PlotStyles, style);
            else if (FrameList* list = version >= Project::FirstFrameListTreeVersion
                                           ? FrameList::ReadTree(context, child, &p, false)
                                           : nullptr)
                Append(context, p.FrameLists, list);
        }
        if (!context.HasFailed())
        {
            p.NumberUnnumberedUniverses();
            p.ResolveUnresolvedReferences();
        }

        if (BlockTree* patch = root->FindChild(u"PatchStartAddress"))
            p.PatchStartAddress.Load(context, patch);
        root->GetDword(context, u"PatchFixtureOverlap", *p.PatchFixtureOverlap.GetValuePointer());
        Core::Types::Uuid scene;
        if (root->GetGuid(context, u"CurrentSceneIdentifier", scene) && !scene.IsNil())
            p.CurrentScene.Set(p.Scenes.FindByIdentifier(scene), false);
        Core::Types::Uuid layer;
        if (root->GetGuid(context, u"CurrentDrawingLayerIdentifier", layer) && !layer.IsNil())
            p.CurrentDrawingLayer.Set(p.Layers.FindByIdentifier(layer), false);
        if (context.HasFailed())
            return Fail(Project::ReadFailed, error);
        // A library object brings no views of its own; it is shown through three new ones.
        if (libraryObject && p.SimulatorViews.GetCount() == 0)
            p.AddDefaultSimulatorViews();
        Finish(p);
        return project;
    }

    static std::unique_ptr<Project> ReadStream(ProjectDeserializationContext& context, StreamReader& reader,
                                               std::int32_t* error)
    {
        reader.ReadUInt8();
        const std::uint32_t version = reader.ReadUInt32();
        if (reader.HasFailed())
            return Fail(Project::ReadFailed, error);
        if (version > Project::NewestStreamVersion)
            return Fail(Project::NewerVersion, error);
        if ((version >= 2019002000 && version <= 2019999999) || version >= 2020000006)
        {
            reader.ReadString();
            reader.ReadUInt8();
        }
        std::unique_ptr<Project> project = MakeProject(context, version);
        if (!project)
            return Fail(Project::ReadFailed, error);

        if (version >= Project::FirstCompressedVersion)
        {
            Core::IO::InflateStreamReader inflate(&reader);
            // Nearly every byte of a body is kept in the project it makes, so a body beyond the memory budget
            // cannot become a project within it; the bound also ends a forged body in bounded time.
            inflate.SetOutputLimit(context.GetMemoryLimit());
            ReadBody(context, inflate, *project);
            // Inflated bytes after the last field, or a zlib stream cut before its end marker and checksum, fail.
            if (!Failed(context, inflate) && (inflate.GetRemaining() != 0 || !inflate.HasEnded()))
                context.SetFailed();
            if (Failed(context, inflate))
                return Fail(Project::ReadFailed, error);
        }
        else
        {
            ReadBody(context, reader, *project);
            // Bytes left after the last field mean the file is not what its version says.
            if (!Failed(context, reader) && reader.GetRemaining() != 0)
                context.SetFailed();
        }
        if (Failed(context, reader))
            return Fail(Project::ReadFailed, error);
        Finish(*project);
        return project;
    }

    // The whole file: its size, the root and then the tree or the stream reader.
    static std::unique_ptr<Project> ReadFile(ProjectDeserializationContext& context, const String& path,
                                             std::int32_t* error);
};

namespace
{

// Runs one read under the context's memory budget. An allocation that fails anywhere in it (std::bad_alloc, or a
// charge the budget refuses) ends the read with code 5: the project made so far goes, nothing of it stays.
template <typename Read>
std::unique_ptr<Project> ReadUnderBudget(ProjectDeserializationContext& context, std::int32_t* error, Read read)
{
    Core::IO::ReadBudget budget(context.GetMemoryLimit());
    Core::IO::ReadBudget::Scope scope(budget);
    context.SetBudget(&budget);
    std::int32_t code = Project::NoError;
    std::unique_ptr<Project> project;
    try
    {
        project = read(&code);
    }
    catch (const std::bad_alloc&)
    {
        context.SetFailed();
        code = Project::ReadFailed;
    }
    if (budget.IsExceeded())
    {
        // Whatever was refused was left out: a project read this way is not whole.
        context.SetFailed();
        project.reset();
        code = Project::ReadFailed;
    }
    context.SetBudget(nullptr);
    if (!project)
        return Fail(code, error);
    return project;
}

} // namespace

String Project::GetBackupPath(const String& path)
{
    const String name = Core::IO::File::GetFileNamePart(path);
    const int length = name.Length();
    const String stem = length < 5 ? name.Substring(0, 0) : name.Substring(0, length - 5);
    String file(u"~");
    file += stem.IsNotNull() ? stem : String(u"");
    file += u".tmp";
    const String folder = Core::IO::File::GetDirectoryPart(path);
    return folder.IsNotNull() ? Core::IO::File::CombinePath(folder, file) : file;
}

std::unique_ptr<Project> Project::Load(ProjectDeserializationContext& context, const String& path,
                                       const AskRecover& askRecover, std::int32_t* error)
{
    std::int32_t code = NoError;
    std::unique_ptr<Project> project = ReadFile(context, path, &code);
    if (project)
        return project;
    // The backup file is the editing program's crash backup: this program offers it, but never restores or
    // removes it, so a user's only copy of unsaved work is never lost by opening a project here.
    const bool offersBackup = code == FileNotFound || code == CannotOpen || code == WrongFileSize || code == ReadFailed;
    if (offersBackup && askRecover && Core::IO::File::Exists(GetBackupPath(path)))
        askRecover();
    return Fail(code, error);
}

std::unique_ptr<Project> Project::ReadFile(ProjectDeserializationContext& context, const String& path,
                                           std::int32_t* error)
{
    return ReadUnderBudget(context, error, [&](std::int32_t* code) { return ProjectFileReader::ReadFile(context, path, code); });
}

std::unique_ptr<Project> ProjectFileReader::ReadFile(ProjectDeserializationContext& context, const String& path,
                                                     std::int32_t* error)
{
    if (!Core::IO::File::Exists(path))
        return Fail(Project::FileNotFound, error);
    Core::Types::Ref<Core::IO::File> file(new (std::nothrow) Core::IO::File(path));
    if (!file || !file->OpenForReading())
        return Fail(Project::CannotOpen, error);
    std::uint64_t size = 0;
    if (!file->GetOpenFileSize(size))
        return Fail(Project::CannotOpen, error);

    // The leading u32 states the whole size, so a file too large for it cannot be one of ours (taken to 32 bits,
    // its size could match a small file's).
    Core::IO::FileStreamReader reader(file.Get());
    const std::uint32_t stated = size > UINT32_MAX ? 0 : reader.ReadUInt32();
    if (size > UINT32_MAX || reader.HasFailed() || stated != size)
    {
        file->Close();
        return Fail(Project::WrongFileSize, error);
    }
    std::unique_ptr<BlockTree> root(BlockTree::Read(nullptr, 1, reader));
    if (!root)
    {
        // A root that cannot be parsed is a failed read, offered the backup like any other.
        file->Close();
        return Fail(Project::ReadFailed, error);
    }

    const int length = path.Length();
    const bool libraryObject = length >= 3 && path.Substring(length - 3, length - 1) == String(u"k4o");
    std::int32_t code = Project::NoError;
    std::unique_ptr<Project> project = ReadTree(context, root.get(), libraryObject, &code);
    if (!project && code == Project::NewerVersion)
        project = ReadStream(context, reader, &code);
    root.reset();
    file->Close();
    if (!project)
        return Fail(code, error);
    project->file = std::move(file);
    return project;
}

std::unique_ptr<Project> Project::ReadTree(ProjectDeserializationContext& context, const BlockTree* root,
                                           bool libraryObject, std::int32_t* error)
{
    return ReadUnderBudget(context, error, [&](std::int32_t* code) {
        return ProjectFileReader::ReadTree(context, root, libraryObject, code);
    });
}

std::unique_ptr<Project> Project::ReadStream(ProjectDeserializationContext& context, StreamReader& reader,
                                             std::int32_t* error)
{
    return ReadUnderBudget(context, error,
                           [&](std::int32_t* code) { return ProjectFileReader::ReadStream(context, reader, code); });
}

} // namespace Model::Base
