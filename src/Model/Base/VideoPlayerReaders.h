#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Document.h"
#include "Model/Base/DocumentNode.h"

namespace Model::Base
{

// The readers of video player nodes, registered by the video player class so that the project reader can hand
// it "VideoPlayer" elements and stream records without depending on it. Both follow the class-reader contract:
// the tree reader returns a new node or null for an element of another name; the stream reader reads exactly one
// record; on a read error either marks the context failed. Without registered readers the project reader skips
// "VideoPlayer" elements and accepts only an empty video player list in a stream.
class VideoPlayerReaders
{
public:
    using TreeReader = DocumentNode* (*)(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                         Document* document);
    using StreamReader = DocumentNode* (*)(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                           Document* document);

    // Replaces the registered readers; null readers unregister. Registration happens at start-up, before any read.
    static void Register(TreeReader tree, StreamReader stream);
    static TreeReader GetTreeReader();
    static StreamReader GetStreamReader();
};

} // namespace Model::Base
