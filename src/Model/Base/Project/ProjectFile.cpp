#include "Core/IO/ReadSupport.h"
#include "Model/Base/Project/Project.h"

#include "Core/IO/File.h"
#include "Core/IO/FileStreamReader.h"
#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/InflatedBlockReader.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/ReadBudget.h"
#include "Core/IO/StreamReader.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Library/TextureGenerator.h"
#include "Model/Base/Library/VideoPlayer.h"
#include "Model/Base/Library/VideoPlayerReaders.h"

#include <cstdint>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::Failed;
using Core::IO::StreamReader;
using Core::Types::String;

namespace
{

// The words of a failure other than ReadFailed go straight to the caller; those of ReadFailed are the context's.
std::unique_ptr<Project> Fail(std::int32_t code, Project::ReadError* error, const String& reason = String())
{
    if (error)
    {
        error->code = code;
        error->reason = reason;
    }
    return nullptr;
}

String Words(const std::string& utf8)
{
    return String::FromUtf8(utf8);
}

// Positions in a compressed body count inflated bytes.
const char16_t* BodyPart(StreamReader& reader)
{
    return dynamic_cast<Core::IO::InflateStreamReader*>(&reader) || dynamic_cast<Core::IO::InflatedBlockReader*>(&reader)
               ? u" of the inflated body"
               : u"";
}

// Why a read failed that no reader has explained: the budget, or the data.
void Explain(ProjectDeserializationContext& context, StreamReader& reader)
{
    if (context.HasFailureReason())
        return;
    if (const Core::IO::ReadBudget* budget = Core::IO::ReadBudget::Current(); budget && budget->IsExceeded())
        context.Explain(u"", u"the read needs more memory than the {0} bytes it may take", budget->GetLimit());
    else if (auto* inflate = dynamic_cast<Core::IO::InflateStreamReader*>(&reader); inflate && reader.HasFailed())
    {
        switch (inflate->GetFault())
        {
        case Core::IO::InflateStreamReader::Fault::Cut:
            context.Explain(u"", u"the compressed body ends early");
            break;
        case Core::IO::InflateStreamReader::Fault::Damaged:
            context.Explain(u"", u"the compressed body is damaged");
            break;
        case Core::IO::InflateStreamReader::Fault::BeyondLimit:
            context.Explain(u"", u"the body inflates to more than the {0} bytes a read may take",
                            context.GetMemoryLimit());
            break;
        case Core::IO::InflateStreamReader::Fault::None:
            context.Explain(u"", u"the body ends early");
            break;
        }
    }
    else if (dynamic_cast<Core::IO::InflatedBlockReader*>(&reader) && reader.HasFailed())
        context.Explain(u"", u"the body ends early");
    else if (reader.HasFailed())
        context.Explain(u"", u"the file ends early");
    else
        context.Explain(u"", u"it could not be read");
}

// Says why and where a read failed: in which list or row it was, and at which byte it stopped. The last two
// placeholders of where take the reader's position and the part of the file it counts in.
template <typename... Values>
void Place(ProjectDeserializationContext& context, StreamReader& reader, std::u16string_view where,
           const Values&... values)
{
    Explain(context, reader);
    context.Locate(where, values..., reader.GetPosition(), BodyPart(reader));
}

// The words for the lists of the body, by their property.
const char16_t* ListName(std::uint32_t propertyId)
{
    static const struct
    {
        std::uint32_t id;
        const char16_t* name;
    } names[] = {
#define SHOWDECK_STORED_LIST(Member, Namespace, Name, Words, Since) {Project::Member##Id, Words},
#include "Model/Base/Document/StoredClasses.inc"
    };
    for (const auto& entry : names)
    {
        if (entry.id == propertyId)
            return entry.name;
    }
    return u"a list";
}

// A list of a node class this program does not read yet: only an empty one can be read without misreading the
// rest of the file, so any element fails the read.
void ReadEmptyList(ProjectDeserializationContext& context, StreamReader& reader, const char16_t* name)
{
    if (Failed(context, reader))
        return;
    if (const std::uint32_t count = reader.ReadUInt32(); count != 0)
        context.Fail(name, u"{0} in the file (counted at byte {1}{2}), and this version cannot read them yet", count,
                     reader.GetPosition() - 4, BodyPart(reader));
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
        context.Fail(u"", u"memory ran out");
    }
}

// count x element: the loop stops as soon as the context or the reader has failed. Every element takes at least
// a byte, so a count beyond the bytes left is forged. Memory that runs out in an element (the budget refuses, or
// an allocation fails) ends the read here, so that the reason says where.
template <typename T, typename ReadOne>
void ReadList(ProjectDeserializationContext& context, StreamReader& reader, DocumentNodeList<T>& list, ReadOne read)
{
    if (Failed(context, reader))
        return;
    const char16_t* name = ListName(list.GetPropertyId());
    const std::uint32_t count = reader.ReadUInt32();
    if (reader.HasFailed())
        return Place(context, reader, u"{0}, its count, stopped at byte {1}{2}", name);
    if (!context.CountFits(reader, count, 1, name))
        return;
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        try
        {
            Append(context, list, read());
        }
        catch (const std::bad_alloc&)
        {
            context.Fail(u"", u"memory ran out");
        }
        if (Failed(context, reader))
            Place(context, reader, u"{0}, element {1} of {2}, stopped at byte {3}{4}", name, i + 1, count);
    }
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

// Whether a stream of the version holds a list stored since the other.
constexpr bool Holds(std::uint32_t version, std::uint32_t since)
{
    return version >= since;
}

// How the body reads a list of the stream form: each element by its class's stream reader. The lists below are
// read their own way.
template <typename T> struct StoredList
{
    static void Read(ProjectDeserializationContext& context, StreamReader& reader, Project& project,
                     DocumentNodeList<T>& list)
    {
        ReadList(context, reader, list, [&] { return T::ReadStream(context, reader, &project); });
    }
};

// Layer sets of files older than universes in sets show every universe; old files number their universes here.
template <> struct StoredList<Universe>
{
    static void Read(ProjectDeserializationContext& context, StreamReader& reader, Project& project,
                     DocumentNodeList<Universe>& list)
    {
        ReadList(context, reader, list, [&] { return Universe::ReadStream(context, reader, &project); });
        const std::uint32_t version = context.GetFileVersion();
        if (version < 240000000 && !Failed(context, reader))
        {
            LayerSetFixUp fixUp(context, project);
            for (std::size_t i = 0; i < list.GetCount() && !Failed(context, reader); ++i)
                fixUp.Add(*list[i]);
        }
        if (version < 240000003 && !Failed(context, reader))
            project.NumberUnnumberedUniverses();
    }
};

// Video players: read by the registered reader, else the list must be empty.
template <> struct StoredList<VideoPlayer>
{
    static void Read(ProjectDeserializationContext& context, StreamReader& reader, Project& project,
                     DocumentNodeList<VideoPlayer>& list)
    {
        if (VideoPlayerReaders::StreamReader readVideoPlayer = VideoPlayerReaders::GetStreamReader())
            ReadList(context, reader, list, [&] { return readVideoPlayer(context, reader, &project); });
        else
            ReadEmptyList(context, reader, u"video players");
    }
};

// The objects are read inside one change of the project.
template <> struct StoredList<Selectable>
{
    static void Read(ProjectDeserializationContext& context, StreamReader& reader, Project& project,
                     DocumentNodeList<Selectable>& list)
    {
        if (Failed(context, reader))
            return;
        Document::ChangeScope change(&project);
        ReadList(context, reader, list, [&] { return Selectable::ReadStream(context, reader, &project); });
    }
};

// The project's frame lists are library copies, not the slot frames of a wheel.
template <> struct StoredList<FrameList>
{
    static void Read(ProjectDeserializationContext& context, StreamReader& reader, Project& project,
                     DocumentNodeList<FrameList>& list)
    {
        ReadList(context, reader, list, [&] { return FrameList::ReadStream(context, reader, &project, false); });
    }
};

// The conversions of old objects into materials hold images and materials of the project being read: they go at
// the end of the tree read, before a project that failed goes.
class ConversionRecords
{
public:
    explicit ConversionRecords(ProjectDeserializationContext& context) : context(context) {}
    ~ConversionRecords() { context.ReleaseConvertedMaterials(); }
    ConversionRecords(const ConversionRecords&) = delete;
    ConversionRecords& operator=(const ConversionRecords&) = delete;

private:
    ProjectDeserializationContext& context;
};

// The body-model handles that readers register with the context point into the store of the project being
// read. Made right after the project, this gives them back when the read does not hand the project over (a
// failure or an exception), before the project and its store go.
class RegisteredHandles
{
public:
    explicit RegisteredHandles(ProjectDeserializationContext& context)
        : context(context), kept(context.GetBodyModels().Count())
    {
    }
    ~RegisteredHandles()
    {
        if (!handedOver)
            context.ReleaseStoredBodyModels(kept);
    }
    RegisteredHandles(const RegisteredHandles&) = delete;
    RegisteredHandles& operator=(const RegisteredHandles&) = delete;

    void HandOver() { handedOver = true; }

private:
    ProjectDeserializationContext& context;
    const std::uint32_t kept;
    bool handedOver = false;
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

    // A store node's store takes the place of the project's. Objects read before the node may hold handles on
    // the store it replaces, so that one stays with the project unless it holds nothing (a store without entries
    // has no handles).
    static void ReplaceBodyModelStore(Project& project, std::unique_ptr<BodyModelStore> store)
    {
        if (project.bodyModelStore->GetEntryCount() != 0)
            project.replacedBodyModelStores.push_back(std::move(project.bodyModelStore));
        project.bodyModelStore = std::move(store);
    }

    // The project's materials that old objects were converted from go: the list keeps the converted copies.
    static void RemoveConvertedMaterials(ProjectDeserializationContext& context, Project& project)
    {
        for (const auto& conversion : context.GetConvertedMaterials())
        {
            if (conversion->identifier.IsNil())
                continue;
            for (std::size_t i = 0; i < project.Materials.GetCount(); ++i)
            {
                if (project.Materials[i]->GetIdentifier() == conversion->identifier)
                {
                    project.Materials.DeleteAt(i);
                    break;
                }
            }
        }
    }

    // The end of a successful read: list positions, then the two binding passes.
    static void Finish(Project& project)
    {
        project.reading = false;
        project.NumberListPositions();
        project.ResolveUniverseBindings();
        project.BindUniversesByNumber();
        // Last: the brokers of the objects read connect to the streams there are (the video input nodes' too).
        project.RecreateVideoStreams();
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

        // The lists, in the order of the rows; the generators come before the materials that show them, the
        // fixture groups after the objects whose fixtures they name.
#define SHOWDECK_STORED_LIST(Member, Namespace, Name, Words, Since)                                                \
    if (Holds(version, Since))                                                                                     \
        StoredList<Namespace::Name>::Read(context, reader, project, project.Member);
#define SHOWDECK_STORED_LIST_TO_COME(Words) ReadEmptyList(context, reader, Words);
#include "Model/Base/Document/StoredClasses.inc"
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
                                             bool libraryObject, Project::ReadError* error)
    {
        if (!root)
            return Fail(Project::NotAProject, error, String(u"the file holds no root element"));
        if (root->GetName() != String(u"Project"))
            return Fail(Project::NotAProject, error,
                        String(u"the root element is \"{0}\", not \"Project\"").Format(root->GetName()));
        // A root without a version is read as the old form of version 0.
        std::uint32_t version = 0;
        root->GetDword(context, u"SoftwareVersion", version);
        if (version >= Project::FirstStreamVersion)
            return Fail(Project::NewerVersion, error, String(u"the root is of the stream form"));
        std::unique_ptr<Project> project = MakeProject(context, version);
        if (!project)
        {
            context.Explain(u"", u"no project could be made: memory ran out");
            return Fail(Project::ReadFailed, error);
        }
        RegisteredHandles handles(context);
        ConversionRecords conversions(context);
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
                context.Fail(u"UISettings", u"the settings could not be read");
        }

        // Each element goes to the first class reader that takes it; an element no reader takes is skipped.
        const VideoPlayerReaders::TreeReader readVideoPlayer = VideoPlayerReaders::GetTreeReader();
        LayerSetFixUp fixUp(context, p);
        std::uint32_t index = 0;
        const BlockTree* reading = nullptr;
        for (const BlockTree* child : root->GetChildren())
        {
            if (context.HasFailed())
                break;
            ++index;
            reading = child;
            if (BodyModelStore* store = BodyModelStore::ReadTree(context, child, p.imageStore.get()))
                ReplaceBodyModelStore(p, std::unique_ptr<BodyModelStore>(store));
            else if (context.HasFailed())
                break;
            else if (SimulatorView* view = SimulatorView::ReadTree(context, child, &p))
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
            else if (Material* material = Material::ReadTree(context, child, &p))
                Append(context, p.Materials, material);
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
        if (context.HasFailed() && reading)
        {
            context.Explain(u"", u"it could not be read");
            context.Locate(u"element {0} of the root (\"{1}\")", index, reading->GetName());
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
        {
            context.Explain(u"", u"the root element could not be read");
            return Fail(Project::ReadFailed, error);
        }
        // A library object brings no views of its own; it is shown through three new ones.
        if (libraryObject && p.SimulatorViews.GetCount() == 0)
            p.AddDefaultSimulatorViews();
        else
            p.AddDefaultSmoke();
        RemoveConvertedMaterials(context, p);
        Finish(p);
        handles.HandOver();
        return project;
    }

    // The body as one zlib stream through a streaming inflater. Nearly every byte of a body is kept in the
    // project it makes, so a body beyond the memory budget cannot become a project within it; the bound also ends
    // a forged body in bounded time. False when the read failed.
    static bool ReadInflating(ProjectDeserializationContext& context, StreamReader& source, Project& project)
    {
        Core::IO::InflateStreamReader inflate(&source);
        inflate.SetOutputLimit(context.GetMemoryLimit());
        ReadBody(context, inflate, project);
        // Inflated bytes after the last field, or a zlib stream cut before its end marker and checksum, fail.
        if (!Failed(context, inflate))
            FailOnRest(context, inflate, inflate.HasEnded());
        return !PlaceBodyFailure(context, inflate);
    }

    // The rest of the reader as one zlib stream. When the reader can tell how much is left (a file, a block of
    // memory), those bytes are taken into memory and inflated in one pass, under the same bound as the streaming
    // inflater and with the same results for every stream; the compressed copy goes before the body is read.
    // A reader that cannot tell, or a body that cannot be held whole, is inflated as it streams.
    static bool ReadCompressedBody(ProjectDeserializationContext& context, StreamReader& reader, Project& project)
    {
        const std::uint32_t left = reader.GetRemaining();
        std::unique_ptr<std::uint8_t[]> compressed;
        if (left != StreamReader::UnknownRemaining)
            compressed.reset(new (std::nothrow) std::uint8_t[std::max<std::uint32_t>(left, 1)]);
        if (!compressed)
            return ReadInflating(context, reader, project);
        reader.ReadExactly(compressed.get(), left);
        if (reader.HasFailed())
            return !PlaceBodyFailure(context, reader);
        Core::IO::InflatedBlockReader body;
        if (body.Inflate(compressed.get(), left, context.GetMemoryLimit()) !=
            Core::IO::InflatedBlockReader::Status::Inflated)
        {
            // No room to hold the output, a broken stream or one beyond the bound: the streaming inflater reads it,
            // and says where a broken one is cut or damaged, or which part of the body went past the bound.
            Core::IO::MemoryStreamReader source(compressed.get(), left);
            return ReadInflating(context, source, project);
        }
        compressed.reset();
        ReadBody(context, body, project);
        // Inflated bytes after the last field fail, as they do when streaming.
        if (!Failed(context, body))
            FailOnRest(context, body, true);
        return !PlaceBodyFailure(context, body);
    }

    static std::unique_ptr<Project> ReadStream(ProjectDeserializationContext& context, StreamReader& reader,
                                               Project::ReadError* error)
    {
        reader.ReadUInt8();
        const std::uint32_t version = reader.ReadUInt32();
        if (reader.HasFailed())
        {
            context.Explain(u"stream header", u"the file ends at byte {0}, before the stream version",
                            reader.GetPosition());
            return Fail(Project::ReadFailed, error);
        }
        if (version > Project::NewestStreamVersion)
            return Fail(Project::NewerVersion, error,
                        Words("stream version " + std::to_string(version) + ", and this version reads up to " +
                              std::to_string(Project::NewestStreamVersion)));
        if ((version >= 2019002000 && version <= 2019999999) || version >= 2020000006)
        {
            reader.ReadString();
            reader.ReadUInt8();
        }
        std::unique_ptr<Project> project = MakeProject(context, version);
        if (!project)
        {
            context.Explain(u"", u"no project could be made: memory ran out");
            return Fail(Project::ReadFailed, error);
        }
        RegisteredHandles handles(context);

        if (version >= Project::FirstCompressedVersion)
        {
            if (!ReadCompressedBody(context, reader, *project))
                return Fail(Project::ReadFailed, error);
        }
        else
        {
            ReadBody(context, reader, *project);
            // Bytes left after the last field mean the file is not what its version says.
            if (!Failed(context, reader))
                FailOnRest(context, reader, true);
        }
        if (Failed(context, reader))
            return FailBody(context, reader, error);
        Finish(*project);
        handles.HandOver();
        return project;
    }

    // The end of a body: bytes left after the last field, or a compressed body that has not ended, fail.
    static void FailOnRest(ProjectDeserializationContext& context, StreamReader& reader, bool ended)
    {
        const std::uint32_t rest = reader.GetRemaining();
        if (rest == StreamReader::UnknownRemaining)
            context.Fail(u"", u"more data follows the last field, at byte {0}{1}", reader.GetPosition(),
                         BodyPart(reader));
        else if (rest != 0)
            context.Fail(u"", u"{0} bytes follow the last field, from byte {1}{2}", rest, reader.GetPosition(),
                         BodyPart(reader));
        else if (!ended)
            context.Fail(u"", u"the compressed body ends without its end marker and checksum");
    }

    // A body that failed where no reader said why (a row outside the lists) is placed by the byte it stopped at.
    static std::unique_ptr<Project> FailBody(ProjectDeserializationContext& context, StreamReader& reader,
                                             Project::ReadError* error)
    {
        PlaceBodyFailure(context, reader);
        return Fail(Project::ReadFailed, error);
    }

    // Whether the body's read failed; a failure no reader explained is placed by the byte it stopped at.
    static bool PlaceBodyFailure(ProjectDeserializationContext& context, StreamReader& reader)
    {
        if (!Failed(context, reader))
            return false;
        if (!context.HasFailureReason())
            Place(context, reader, u"the body, stopped at byte {0}{1}");
        return true;
    }

    // The whole file: its size, the root and then the tree or the stream reader.
    static std::unique_ptr<Project> ReadFile(ProjectDeserializationContext& context, const String& path,
                                             Project::ReadError* error);
};

namespace
{

// Runs one read under the context's memory budget. An allocation that fails anywhere in it (std::bad_alloc, or a
// charge the budget refuses) ends the read with code 5: the project made so far goes, nothing of it stays. The
// reason of a code 5 is the context's.
template <typename Read>
std::unique_ptr<Project> ReadUnderBudget(ProjectDeserializationContext& context, Project::ReadError* error, Read read)
{
    Core::IO::ReadBudget budget(context.GetMemoryLimit());
    Core::IO::ReadBudget::Scope scope(budget);
    context.SetBudget(&budget);
    Project::ReadError failure;
    const std::uint32_t keptHandles = context.GetBodyModels().Count();
    std::unique_ptr<Project> project;
    try
    {
        project = read(&failure);
    }
    catch (const std::bad_alloc&)
    {
        if (!budget.IsExceeded())
            context.Explain(u"", u"memory ran out");
        failure.code = Project::ReadFailed;
    }
    if (budget.IsExceeded())
    {
        // Whatever was refused was left out: a project read this way is not whole.
        context.Explain(u"", u"the read needs more memory than the {0} bytes it may take", budget.GetLimit());
        context.ReleaseStoredBodyModels(keptHandles);
        project.reset();
        failure.code = Project::ReadFailed;
    }
    context.SetBudget(nullptr);
    if (project)
        return project;
    if (failure.code == Project::ReadFailed)
    {
        const std::u16string_view reason = context.GetFailureReason();
        failure.reason = String(reason.data(), static_cast<int>(reason.size()), String::Unchanged);
    }
    if (error)
        *error = failure;
    return nullptr;
}

// The entry points that give the code alone.
std::unique_ptr<Project> CodeOnly(std::unique_ptr<Project> project, const Project::ReadError& failure,
                                  std::int32_t* error)
{
    if (!project && error)
        *error = failure.code;
    return project;
}

} // namespace

const char16_t* Project::GetErrorMeaning(std::int32_t code)
{
    switch (code)
    {
    case NoError:
        return u"no error";
    case FileNotFound:
        return u"the file does not exist";
    case CannotOpen:
        return u"the file cannot be opened";
    case WrongFileSize:
        return u"wrong size";
    case ReadFailed:
        return u"not readable";
    case NotAProject:
        return u"not a project";
    case NewerVersion:
        return u"newer than this version";
    default:
        return u"unknown error";
    }
}

String Project::ReadError::Describe() const
{
    String text(GetErrorMeaning(code));
    if (!reason.IsEmpty())
    {
        text += u": ";
        text += reason;
    }
    return text;
}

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
                                       const AskRecover& askRecover, ReadError* error)
{
    ReadError failure;
    std::unique_ptr<Project> project = ReadFile(context, path, &failure);
    if (project)
        return project;
    // The backup file is the editing program's crash backup: this program offers it, but never restores or
    // removes it, so a user's only copy of unsaved work is never lost by opening a project here.
    const std::int32_t code = failure.code;
    const bool offersBackup = code == FileNotFound || code == CannotOpen || code == WrongFileSize || code == ReadFailed;
    if (offersBackup && askRecover && Core::IO::File::Exists(GetBackupPath(path)))
        askRecover();
    if (error)
        *error = failure;
    return nullptr;
}

std::unique_ptr<Project> Project::Load(ProjectDeserializationContext& context, const String& path,
                                       const AskRecover& askRecover, std::int32_t* error)
{
    ReadError failure;
    return CodeOnly(Load(context, path, askRecover, &failure), failure, error);
}

std::unique_ptr<Project> Project::ReadFile(ProjectDeserializationContext& context, const String& path, ReadError* error)
{
    return ReadUnderBudget(context, error,
                           [&](ReadError* failure) { return ProjectFileReader::ReadFile(context, path, failure); });
}

std::unique_ptr<Project> Project::ReadFile(ProjectDeserializationContext& context, const String& path,
                                           std::int32_t* error)
{
    ReadError failure;
    return CodeOnly(ReadFile(context, path, &failure), failure, error);
}

std::unique_ptr<Project> ProjectFileReader::ReadFile(ProjectDeserializationContext& context, const String& path,
                                                     Project::ReadError* error)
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
        const std::string held = std::to_string(size);
        if (size > UINT32_MAX)
            return Fail(Project::WrongFileSize, error,
                        Words("the file holds " + held + " bytes, more than a project file can state"));
        if (reader.HasFailed())
            return Fail(Project::WrongFileSize, error,
                        Words("the file holds " + held + " bytes, too few to state its size"));
        return Fail(Project::WrongFileSize, error,
                    Words("the file states " + std::to_string(stated) + " bytes, but it holds " + held));
    }
    std::unique_ptr<BlockTree> root(BlockTree::Read(nullptr, 1, reader));
    if (!root)
    {
        // A root that cannot be parsed is a failed read, offered the backup like any other.
        file->Close();
        context.Explain(u"", u"the block tree at the start of the file breaks off at byte {0}", reader.GetPosition());
        return Fail(Project::ReadFailed, error);
    }

    const int length = path.Length();
    const bool libraryObject = length >= 3 && path.Substring(length - 3, length - 1) == String(u"k4o");
    Project::ReadError failure;
    std::unique_ptr<Project> project = ReadTree(context, root.get(), libraryObject, &failure);
    if (!project && failure.code == Project::NewerVersion)
        project = ReadStream(context, reader, &failure);
    root.reset();
    file->Close();
    if (!project)
        return Fail(failure.code, error, failure.reason);
    project->file = std::move(file);
    // Media files are looked for beside the project file as well, which is known only now.
    for (VideoPlayer* player : project->VideoPlayers)
        player->UpdateFiles();
    return project;
}

std::unique_ptr<Project> Project::ReadTree(ProjectDeserializationContext& context, const BlockTree* root,
                                           bool libraryObject, std::int32_t* error)
{
    ReadError failure;
    return CodeOnly(ReadUnderBudget(context, &failure,
                                    [&](ReadError* inner) {
                                        return ProjectFileReader::ReadTree(context, root, libraryObject, inner);
                                    }),
                    failure, error);
}

std::unique_ptr<Project> Project::ReadStream(ProjectDeserializationContext& context, StreamReader& reader,
                                             std::int32_t* error)
{
    ReadError failure;
    return CodeOnly(
        ReadUnderBudget(context, &failure,
                        [&](ReadError* inner) { return ProjectFileReader::ReadStream(context, reader, inner); }),
        failure, error);
}

} // namespace Model::Base
