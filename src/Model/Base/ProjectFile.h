#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/ImageStore.h"
#include "Model/Base/ProjectDeserializationContext.h"
#include "Model/Base/RenderingSettings.h"
#include "Model/Base/Snapshot.h"
#include "Model/Base/UISettings.h"
#include "Model/Base/Universe.h"
#include "Model/Base/VideoPlayerReaders.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Core::IO
{
class StreamReader;
}

namespace Model::Base
{

// Reads project files (k4p), the presentation file (bin) and library objects (k4o). A file is a u32 holding the
// file's size, then a block-tree root "Project". Below 220000000 its "SoftwareVersion" marks the old form, where
// the root holds the whole project; otherwise a versioned stream follows the root (u8 reserved, u32 version, and
// for some versions a text and a flag), whose body is one zlib stream from version 2019000003 on.
//
// Every count and length in the stream is checked against the data before anything is made for it. Lists of
// node classes this program does not read yet must be empty: a file with elements in them is refused (code 5)
// rather than misread.
class ProjectFile
{
public:
    enum ErrorCode : std::int32_t
    {
        NoError = 0,
        FileNotFound = 1,
        CannotOpen = 2,
        WrongFileSize = 3,
        ReadFailed = 5,
        NotAProject = 7,
        NewerVersion = 8,
    };

    enum class Form
    {
        Tree,
        Stream,
        CompressedStream,
    };

    static constexpr std::uint32_t FirstStreamVersion = 220000000;
    static constexpr std::uint32_t NewestStreamVersion = 2020000021;
    static constexpr std::uint32_t FirstCompressedVersion = 2019000003;
    static constexpr std::uint32_t FirstFrameListTreeVersion = 1080004;

    // What a read gives.
    struct Contents
    {
        Form FileForm = Form::Tree;
        std::uint32_t Version = 0;
        bool LibraryObject = false;

        Core::Types::String ProjectName{u""};
        Core::Types::String ProjectLocation{u""};
        Core::Types::String ProjectDate{u""};
        Core::Types::String ClientName{u""};
        Core::Types::String DrawingAuthor{u""};
        Core::Types::String DrawingVersion{u""};
        Core::Types::Ref<ImageStoredImage> DrawingLogo;
        std::unique_ptr<ImageStore> Images;
        std::unique_ptr<RenderingSettings> Rendering;
        UISettings Settings;

        std::vector<std::unique_ptr<Universe>> Universes;
        std::vector<std::unique_ptr<Snapshot>> Snapshots;
        // Nodes of the registered video player readers.
        std::vector<std::unique_ptr<DocumentNode>> VideoPlayers;

        std::uint32_t ResolutionWidth = 0;
        std::uint32_t ResolutionHeight = 0;
        std::uint16_t PatchStartChannel = 0;
        Core::Types::Uuid PatchStartUniverse;
        std::uint32_t PatchFixtureOverlap = 0;
        std::uint32_t PatchChannelGap = 0;
        Core::Types::Uuid CurrentSceneIdentifier;
        Core::Types::Uuid CurrentDrawingLayerIdentifier;
    };

    // Called when a read failed and a backup file lies beside the project; this program never restores one, so
    // its callers answer false.
    using AskRecover = std::function<bool()>;

    // ReadFile, offering the backup file for codes 1, 2, 3 and 5. The backup belongs to the editing program's
    // crash recovery and is never deleted or moved here. Null with the code in error (when given) on failure.
    static std::unique_ptr<Contents> Load(ProjectDeserializationContext& context, const Core::Types::String& path,
                                          const AskRecover& askRecover, std::int32_t* error);
    static std::unique_ptr<Contents> ReadFile(ProjectDeserializationContext& context, const Core::Types::String& path,
                                              std::int32_t* error);
    // The old form; a root of the stream form answers NewerVersion.
    static std::unique_ptr<Contents> ReadTree(ProjectDeserializationContext& context, const Core::IO::BlockTree* root,
                                              bool libraryObject, std::int32_t* error);
    // The stream after the root, from its header on.
    static std::unique_ptr<Contents> ReadStream(ProjectDeserializationContext& context, Core::IO::StreamReader& reader,
                                                std::int32_t* error);

    // "~{0}.tmp" in the folder of path, {0} being the file name without its last four characters (a name shorter
    // than five characters gives its first character only).
    static Core::Types::String GetBackupPath(const Core::Types::String& path);
};

} // namespace Model::Base
