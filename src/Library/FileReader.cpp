#include "Library/FileReader.h"

#include "Core/IO/File.h"
#include "Core/IO/FileStreamReader.h"
#include "Core/IO/InflateStreamReader.h"

#include <limits>

namespace Library
{

FileReader::FileReader(const Core::Types::String& path, std::uint32_t offset, std::uint32_t size, bool inflate)
    : size(size)
{
    file = new Core::IO::File(path);
    fileReader = new Core::IO::FileStreamReader(file.Get());
    stream = fileReader;
    // Stream positions are signed 32-bit: data beyond 2 GiB cannot be reached, so such a reader does not open.
    if (offset <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) && file->OpenForReading())
    {
        fileReader->Seek(static_cast<std::int32_t>(offset), true);
        opened = !fileReader->HasFailed();
    }
    if (inflate)
    {
        inflater = new Core::IO::InflateStreamReader(fileReader);
        stream = inflater;
        inflating = true;
    }
}

FileReader::~FileReader()
{
    delete inflater;
    delete fileReader;
    if (file)
        file->Close();
}

} // namespace Library
