// The project file reader over arbitrary bytes: every form (block tree, stream, zlib stream) from the leading size
// on. The bytes go into an in-memory file that the reader opens by its path, so the whole file path is exercised.
// A read either gives a project or an error code; nothing may crash, leak or read out of bounds. The read runs
// under a memory budget far below the fuzzer's memory limit, so that a forged count in a compressed body (the
// seeds hold some) must end in an error code long before the fuzzer would count an out-of-memory.

#include "Core/Types/String.h"
#include "Model/Base/Project.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

struct MemoryFile
{
    MemoryFile()
    {
        descriptor = memfd_create("project.k4p", 0);
        if (descriptor < 0)
            std::abort();
        path = "/proc/self/fd/" + std::to_string(descriptor);
    }
    void Fill(const std::uint8_t* data, std::size_t size)
    {
        if (ftruncate(descriptor, 0) != 0)
            std::abort();
        std::size_t written = 0;
        while (written < size)
        {
            const ssize_t got = pwrite(descriptor, data + written, size - written, static_cast<off_t>(written));
            if (got <= 0)
                std::abort();
            written += static_cast<std::size_t>(got);
        }
    }

    int descriptor = -1;
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    file.Fill(data, size);
    Model::Base::ProjectDeserializationContext context;
    context.SetMemoryLimit(std::uint64_t(64) << 20);
    std::int32_t error = 0;
    std::unique_ptr<Model::Base::Project> project =
        Model::Base::Project::ReadFile(context, Core::Types::String::FromUtf8(file.path), &error);
    if (!project)
    {
        switch (error)
        {
        case Model::Base::Project::FileNotFound:
        case Model::Base::Project::CannotOpen:
        case Model::Base::Project::WrongFileSize:
        case Model::Base::Project::ReadFailed:
        case Model::Base::Project::NotAProject:
        case Model::Base::Project::NewerVersion:
            break;
        default:
            // A failed read must say why.
            std::abort();
        }
        return 0;
    }
    // A project that was read is whole: walk what it holds.
    std::uint32_t frames = 0;
    for (const Model::Base::Snapshot* snapshot : project->Snapshots)
        frames += snapshot->GetFrames().Count();
    for (const Model::Base::Universe* universe : project->Universes)
        frames += static_cast<std::uint32_t>(universe->PatchBase.Get());
    for (const Model::Base::FrameList* list : project->FrameLists)
        frames += static_cast<std::uint32_t>(list->Frames.GetCount()) + (list->HasGobo() ? 1u : 0u);
    return frames == 0xFFFFFFFFu ? 1 : 0;
}
