#include "Model/Base/ProjectFile.h"

#include "Core/IO/File.h"
#include "Core/IO/FileStreamReader.h"
#include "Core/IO/InflateStreamReader.h"
#include "Core/IO/StreamReader.h"
#include "Model/Base/ImageStoredImage.h"

#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamReader;
using Core::Types::String;

namespace
{

std::unique_ptr<ProjectFile::Contents> Fail(std::int32_t code, std::int32_t* error)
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

void ReadString(StreamReader& reader, String& out)
{
    String text = reader.ReadString();
    if (!reader.HasFailed())
        out = text.IsNotNull() ? text : String(u"");
}

std::unique_ptr<ProjectFile::Contents> MakeContents(std::uint32_t version)
{
    auto contents = std::unique_ptr<ProjectFile::Contents>(new (std::nothrow) ProjectFile::Contents());
    if (!contents)
        return nullptr;
    contents->Version = version;
    contents->Images.reset(new (std::nothrow) ImageStore());
    contents->Rendering.reset(new (std::nothrow) RenderingSettings(nullptr));
    if (!contents->Images || !contents->Rendering)
        return nullptr;
    return contents;
}

template <typename T> bool Append(std::vector<std::unique_ptr<T>>& list, T* node)
{
    try
    {
        list.emplace_back(node);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        delete node;
        return false;
    }
}

void ReadBody(ProjectDeserializationContext& context, StreamReader& reader, ProjectFile::Contents& contents)
{
    const std::uint32_t version = contents.Version;

    ReadString(reader, contents.ProjectName);
    ReadString(reader, contents.ProjectLocation);
    ReadString(reader, contents.ProjectDate);
    ReadString(reader, contents.ClientName);
    if (reader.ReadUInt8() != 0 && !Failed(context, reader))
        contents.DrawingLogo = ImageStoredImage::ReadStream(contents.Images.get(), context, reader);
    ReadString(reader, contents.DrawingAuthor);
    ReadString(reader, contents.DrawingVersion);
    if (Failed(context, reader))
        return;
    RenderingSettings::ReadStream(*contents.Rendering, context, reader);

    // Insertion point, transform and clone values (floats and u32 values), then the sequential numbering of
    // units, circuits and channels. They belong to the drawing tools and are skipped here.
    reader.ReadExactly(nullptr, 3 * 4 + 4 + 12 * 4 + 4);
    for (int i = 0; i < 2; ++i)
    {
        reader.ReadString();
        reader.ReadString();
        reader.ReadExactly(nullptr, 3 * 4);
    }
    reader.ReadExactly(nullptr, 3 * 4);
    if (version >= 240000004)
    {
        contents.ResolutionWidth = reader.ReadUInt32();
        contents.ResolutionHeight = reader.ReadUInt32();
    }
    if (Failed(context, reader))
        return;
    contents.Settings.ReadStream(context, reader);

    ReadEmptyList(context, reader); // layers
    ReadEmptyList(context, reader); // filter sets

    std::uint32_t count = Failed(context, reader) ? 0 : reader.ReadUInt32();
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        Universe* universe = Universe::ReadStream(context, reader, nullptr);
        if (universe && !Append(contents.Universes, universe))
            context.SetFailed();
    }

    ReadEmptyList(context, reader); // plot styles
    ReadEmptyList(context, reader); // simulator views
    if (version >= 220000004)
        ReadEmptyList(context, reader); // camera positions
    if (version >= 2020000014)
        ReadEmptyList(context, reader); // mapping regions
    ReadEmptyList(context, reader);     // scenes
    if (version >= 230000001)
        ReadEmptyList(context, reader); // video captures
    // Video players: read by the registered reader, else the list must be empty.
    if (VideoPlayerReaders::StreamReader readVideoPlayer = VideoPlayerReaders::GetStreamReader())
    {
        count = Failed(context, reader) ? 0 : reader.ReadUInt32();
        for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
        {
            DocumentNode* player = readVideoPlayer(context, reader, nullptr);
            if (player && !Append(contents.VideoPlayers, player))
                context.SetFailed();
        }
    }
    else
    {
        ReadEmptyList(context, reader);
    }
    if (version >= 230000014)
        ReadEmptyList(context, reader); // texture generators
    ReadEmptyList(context, reader);     // materials
    ReadEmptyList(context, reader);     // objects
    if (version >= 2020000001)
        ReadEmptyList(context, reader); // fixture groups
    ReadEmptyList(context, reader);     // filters
    ReadEmptyList(context, reader);     // gobos
    ReadEmptyList(context, reader);     // frame lists

    count = Failed(context, reader) ? 0 : reader.ReadUInt32();
    for (std::uint32_t i = 0; i < count && !Failed(context, reader); ++i)
    {
        Snapshot* snapshot = Snapshot::ReadStream(context, reader, nullptr);
        if (snapshot && !Append(contents.Snapshots, snapshot))
            context.SetFailed();
    }

    ReadEmptyList(context, reader); // plots
    ReadEmptyList(context, reader); // reports
    if (Failed(context, reader))
        return;

    contents.PatchStartChannel = reader.ReadUInt16();
    contents.PatchStartUniverse = reader.ReadGuid();
    contents.PatchFixtureOverlap = reader.ReadUInt32();
    const std::uint32_t channelGap = reader.ReadUInt32();
    if (version >= 2019000008)
        contents.PatchChannelGap = channelGap;
    contents.CurrentSceneIdentifier = reader.ReadGuid();
    contents.CurrentDrawingLayerIdentifier = reader.ReadGuid();
}

} // namespace

String ProjectFile::GetBackupPath(const String& path)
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

std::unique_ptr<ProjectFile::Contents> ProjectFile::Load(ProjectDeserializationContext& context, const String& path,
                                                         const AskRecover& askRecover, std::int32_t* error)
{
    std::int32_t code = NoError;
    std::unique_ptr<Contents> contents = ReadFile(context, path, &code);
    if (contents)
        return contents;
    // The backup file is the editing program's crash backup: this program offers it, but never restores or
    // removes it, so a user's only copy of unsaved work is never lost by opening a project here.
    const bool offersBackup = code == FileNotFound || code == CannotOpen || code == WrongFileSize || code == ReadFailed;
    if (offersBackup && askRecover && Core::IO::File::Exists(GetBackupPath(path)))
        askRecover();
    return Fail(code, error);
}

std::unique_ptr<ProjectFile::Contents> ProjectFile::ReadFile(ProjectDeserializationContext& context, const String& path,
                                                             std::int32_t* error)
{
    if (!Core::IO::File::Exists(path))
        return Fail(FileNotFound, error);
    Core::Types::Ref<Core::IO::File> file(new (std::nothrow) Core::IO::File(path));
    if (!file || !file->OpenForReading())
        return Fail(CannotOpen, error);
    std::uint32_t size = 0;
    if (!file->GetOpenFileSize(size))
        return Fail(CannotOpen, error);

    Core::IO::FileStreamReader reader(file.Get());
    const std::uint32_t stated = reader.ReadUInt32();
    if (reader.HasFailed() || stated != size)
    {
        file->Close();
        return Fail(WrongFileSize, error);
    }
    std::unique_ptr<BlockTree> root(BlockTree::Read(nullptr, 1, reader));
    if (!root)
    {
        // A root that cannot be parsed is a failed read, offered the backup like any other.
        file->Close();
        return Fail(ReadFailed, error);
    }

    const int length = path.Length();
    const bool libraryObject = length >= 3 && path.Substring(length - 3, length - 1) == String(u"k4o");
    std::int32_t code = NoError;
    std::unique_ptr<Contents> contents = ReadTree(context, root.get(), libraryObject, &code);
    if (!contents && code == NewerVersion)
        contents = ReadStream(context, reader, &code);
    root.reset();
    file->Close();
    if (!contents)
        return Fail(code, error);
    contents->LibraryObject = libraryObject;
    return contents;
}

std::unique_ptr<ProjectFile::Contents> ProjectFile::ReadTree(ProjectDeserializationContext& context,
                                                             const BlockTree* root, bool libraryObject,
                                                             std::int32_t* error)
{
    if (!root || root->GetName() != String(u"Project"))
        return Fail(NotAProject, error);
    // A root without a version is read as the old form of version 0.
    std::uint32_t version = 0;
    root->GetDword(context, u"SoftwareVersion", version);
    if (version >= FirstStreamVersion)
        return Fail(NewerVersion, error);
    context.SetFileVersion(version);
    std::unique_ptr<Contents> contents = MakeContents(version);
    if (!contents)
        return Fail(ReadFailed, error);
    contents->FileForm = Form::Tree;
    contents->LibraryObject = libraryObject;

    for (const BlockTree* child : root->GetChildren())
    {
        if (ImageStore* store = ImageStore::ReadTree(context, child))
            contents->Images.reset(store);
    }
    root->GetString(context, u"ProjectName", contents->ProjectName);
    root->GetString(context, u"ProjectLocation", contents->ProjectLocation);
    root->GetString(context, u"ProjectDate", contents->ProjectDate);
    root->GetString(context, u"ClientName", contents->ClientName);
    if (const BlockTree* logo = root->FindChild(u"DrawingLogo"))
        contents->DrawingLogo = ImageStoredImage::ReadTree(contents->Images.get(), context, logo);
    root->GetString(context, u"AuthorName", contents->DrawingAuthor);
    root->GetString(context, u"DrawingAuthor", contents->DrawingAuthor);
    root->GetString(context, u"VersionName", contents->DrawingVersion);
    root->GetString(context, u"DrawingVersion", contents->DrawingVersion);
    if (BlockTree* settings = root->FindChild(u"UISettings"))
    {
        if (!contents->Settings.Load(context, settings))
            context.SetFailed();
    }

    for (const BlockTree* child : root->GetChildren())
    {
        if (context.HasFailed())
            break;
        if (Universe* universe = Universe::ReadTree(context, child, nullptr))
        {
            if (!Append(contents->Universes, universe))
                context.SetFailed();
        }
        else if (Snapshot* snapshot = Snapshot::ReadTree(context, child, nullptr))
        {
            if (!Append(contents->Snapshots, snapshot))
                context.SetFailed();
        }
        else if (VideoPlayerReaders::TreeReader readVideoPlayer = VideoPlayerReaders::GetTreeReader())
        {
            if (DocumentNode* player = readVideoPlayer(context, child, nullptr))
            {
                if (!Append(contents->VideoPlayers, player))
                    context.SetFailed();
            }
        }
    }

    if (const BlockTree* patch = root->FindChild(u"PatchStartAddress"))
    {
        patch->GetUInt16(context, u"Channel", contents->PatchStartChannel);
        patch->GetGuid(context, u"Universe", contents->PatchStartUniverse);
    }
    root->GetDword(context, u"PatchFixtureOverlap", contents->PatchFixtureOverlap);
    root->GetGuid(context, u"CurrentSceneIdentifier", contents->CurrentSceneIdentifier);
    root->GetGuid(context, u"CurrentDrawingLayerIdentifier", contents->CurrentDrawingLayerIdentifier);
    if (context.HasFailed())
        return Fail(ReadFailed, error);
    return contents;
}

std::unique_ptr<ProjectFile::Contents> ProjectFile::ReadStream(ProjectDeserializationContext& context,
                                                               StreamReader& reader, std::int32_t* error)
{
    reader.ReadUInt8();
    const std::uint32_t version = reader.ReadUInt32();
    if (reader.HasFailed())
        return Fail(ReadFailed, error);
    if (version > NewestStreamVersion)
        return Fail(NewerVersion, error);
    if ((version >= 2019002000 && version <= 2019999999) || version >= 2020000006)
    {
        reader.ReadString();
        reader.ReadUInt8();
    }
    context.SetFileVersion(version);
    std::unique_ptr<Contents> contents = MakeContents(version);
    if (!contents)
        return Fail(ReadFailed, error);

    if (version >= FirstCompressedVersion)
    {
        contents->FileForm = Form::CompressedStream;
        Core::IO::InflateStreamReader inflate(&reader);
        ReadBody(context, inflate, *contents);
        // Inflated bytes after the last field, or a zlib stream cut before its end marker and checksum, fail.
        if (!Failed(context, inflate) && (inflate.GetRemaining() != 0 || !inflate.HasEnded()))
            context.SetFailed();
        if (Failed(context, inflate))
            return Fail(ReadFailed, error);
    }
    else
    {
        contents->FileForm = Form::Stream;
        ReadBody(context, reader, *contents);
        // Bytes left after the last field mean the file is not what its version says.
        if (!Failed(context, reader) && reader.GetRemaining() != 0)
            context.SetFailed();
    }
    if (Failed(context, reader))
        return Fail(ReadFailed, error);
    return contents;
}

} // namespace Model::Base
