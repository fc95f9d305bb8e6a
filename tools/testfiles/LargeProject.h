#pragma once

// A show of about 20 MB in the zlib stream form, as benchmarks read it: many universes and snapshots with many
// frames of DMX levels and camera records, levels moving a little from frame to frame as a recorded show does.

#include "testfiles/ProjectFileWriter.h"

#include <cstddef>

namespace TestFiles
{

struct LargeProjectShape
{
    std::size_t universes = 2000;
    std::size_t snapshots = 40;
    std::size_t framesPerSnapshot = 250;
    std::size_t fixturesPerFrame = 4;
};

ProjectFileRecord LargeProject(const LargeProjectShape& shape = LargeProjectShape());

} // namespace TestFiles
