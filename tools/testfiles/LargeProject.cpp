/*
 * Builds a project record in memory whose contents depend on nothing but the shape passed in.
 * Universes come first, then snapshots, each filled with frames that hold one camera and the
 * levels of every fixture. The generator behind the levels starts from a fixed state, so equal
 * shapes give equal records.
 */
#include "testfiles/LargeProject.h"

#include <cstdio>
#include <string>

namespace TestFiles
{

namespace
{
std::string Identifier(std::uint32_t n)
{
    // The text takes 36 characters and a terminator. For n = 1 it is
    // 00000001-0000-4000-8000-000000000007.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-0000-4000-8000-%012X", n, n * 7u);
    return text;
}
} // namespace

ProjectFileRecord LargeProject(const LargeProjectShape& shape)
{
    ProjectFileRecord record;
    record.projectName = "Benchmark";
    for (std::size_t i = 0; i < shape.universes; ++i)
    {
        UniverseRecord universe;
        universe.identifier = Identifier(static_cast<std::uint32_t>(i + 1));
        universe.name = "Universe " + std::to_string(i + 1);
        universe.patchBase = static_cast<std::int32_t>(i + 1);
        for (std::size_t c = 0; c < universe.liveLevels.size(); ++c)
            universe.liveLevels[c] = static_cast<std::uint8_t>((c * 7 + i) & 0xFF);
        record.universes.push_back(universe);
    }
    // Declared outside the loops, so the sequence runs on through all snapshots instead of
    // repeating in each one.
    std::uint32_t state = 1;
    for (std::size_t s = 0; s < shape.snapshots; ++s)
    {
        SnapshotRecord snapshot;
        snapshot.name = "Cue " + std::to_string(s + 1);
        snapshot.duration = 10000;
        for (std::size_t f = 0; f < shape.framesPerSnapshot; ++f)
        {
            SnapshotFrameRecord frame;
            // With 250 frames the last offset is 9960, just under the duration of 10000, which
            // does not follow the shape.
            frame.timeOffset = static_cast<std::uint32_t>(f * 40);
            SnapshotCameraRecord camera;
            camera.camera = Identifier(900000);
            camera.transformation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(f), 2, 3, 1};
            frame.cameras.push_back(camera);
            for (std::size_t x = 0; x < shape.fixturesPerFrame; ++x)
            {
                SnapshotLevelsRecord levels;
                levels.fixture = Identifier(static_cast<std::uint32_t>(100000 + x));
                levels.activeMode = Identifier(200000);
                levels.levels.resize(512);
                for (std::uint8_t& level : levels.levels)
                {
                    state = state * 1664525u + 1013904223u;
                    // The top three bits add 0 to 7 to a base that rises by 3 per frame: frame 10
                    // gives levels from 30 to 37. The mask wraps sums above 255.
                    level = static_cast<std::uint8_t>((f * 3 + (state >> 29)) & 0xFF);
                }
                frame.levels.push_back(levels);
            }
            snapshot.frames.push_back(frame);
        }
        record.snapshots.push_back(snapshot);
    }
    return record;
}

} // namespace TestFiles
