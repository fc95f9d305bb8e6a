#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Document/Document.h"

namespace Model::Base
{

class VideoPlayer;

// The readers the project reader hands "VideoPlayer" elements and the video player records of a stream to. Both
// follow the class-reader contract: the tree reader returns a new node or null for an element of another name;
// the stream reader reads exactly one record; on a read error either marks the context failed. Without a tree
// reader the project reader skips "VideoPlayer" elements; without a stream reader it accepts only an empty video
// player list in a stream.
//
// By default the tree reader is VideoPlayer::ReadTree and there is no stream reader: the stream record of a video
// player is not known, so a stream that lists video players fails to read.
class VideoPlayerReaders
{
public:
    using TreeReader = VideoPlayer* (*)(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                        Document* document);
    using StreamReader = VideoPlayer* (*)(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                          Document* document);

    // Replaces the readers; null readers unregister. Registration happens before any read.
    static void Register(TreeReader tree, StreamReader stream);
    // Back to the default readers.
    static void RegisterDefaults();
    static TreeReader GetTreeReader();
    static StreamReader GetStreamReader();
};

} // namespace Model::Base
