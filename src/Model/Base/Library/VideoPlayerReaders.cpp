/*
 * Keeps the two reader functions in process-wide atomics, which Register replaces and the getters
 * return.
 */
#include "Model/Base/Library/VideoPlayerReaders.h"

#include "Model/Base/Library/VideoPlayer.h"

#include <atomic>

namespace Model::Base
{

namespace
{

std::atomic<VideoPlayerReaders::TreeReader> treeReader{&VideoPlayer::ReadTree};
std::atomic<VideoPlayerReaders::StreamReader> streamReader{nullptr};

} // namespace

void VideoPlayerReaders::Register(TreeReader tree, StreamReader stream)
{
    // The two stores are separate, not one exchange of a pair, which is why registration has to be
    // finished before a read begins.
    treeReader.store(tree);
    streamReader.store(stream);
}

void VideoPlayerReaders::RegisterDefaults()
{
    Register(&VideoPlayer::ReadTree, nullptr);
}

VideoPlayerReaders::TreeReader VideoPlayerReaders::GetTreeReader()
{
    return treeReader.load();
}

VideoPlayerReaders::StreamReader VideoPlayerReaders::GetStreamReader()
{
    return streamReader.load();
}

} // namespace Model::Base
