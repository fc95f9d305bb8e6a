// project-info FILE: reads a project file and prints its version, form, project name and the counts of its lists,
// or "error: N" with the reader's error code. Exits 0 only when the file was read.

#include "Core/Types/String.h"
#include "Model/Base/ProjectFile.h"

#include <cstdio>
#include <string>

namespace
{

const char* FormName(Model::Base::ProjectFile::Form form)
{
    switch (form)
    {
    case Model::Base::ProjectFile::Form::Tree:
        return "block tree";
    case Model::Base::ProjectFile::Form::Stream:
        return "stream";
    case Model::Base::ProjectFile::Form::CompressedStream:
        return "zlib stream";
    }
    return "unknown";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: project-info FILE\n");
        return 2;
    }
    Model::Base::ProjectDeserializationContext context;
    std::int32_t error = 0;
    auto contents = Model::Base::ProjectFile::ReadFile(context, Core::Types::String::FromUtf8(argv[1]), &error);
    if (!contents)
    {
        std::printf("error: %d\n", static_cast<int>(error));
        return 1;
    }
    std::uint32_t frames = 0;
    for (const auto& snapshot : contents->Snapshots)
        frames += snapshot->GetFrames().Count();
    std::printf("version: %u\n", static_cast<unsigned>(contents->Version));
    std::printf("form: %s\n", FormName(contents->FileForm));
    std::printf("name: %s\n", contents->ProjectName.ToUtf8String().c_str());
    std::printf("library object: %s\n", contents->LibraryObject ? "yes" : "no");
    std::printf("ui settings: %u\n", static_cast<unsigned>(contents->Settings.GetCount()));
    std::printf("universes: %zu\n", contents->Universes.size());
    std::printf("snapshots: %zu\n", contents->Snapshots.size());
    std::printf("snapshot frames: %u\n", static_cast<unsigned>(frames));
    return 0;
}
