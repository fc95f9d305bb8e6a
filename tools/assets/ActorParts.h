#pragma once

// The actor's fourteen body resources, our own low-poly designs, each in the frame the actor places it in:
// - head parts in metres around the head origin of a 1.75 m figure (y up, the face towards +z);
// - hands in metres with the wrist at the origin, hanging down, the palm towards +x (the body) for the right hand;
// - shoes and feet in units of the figure's height (1 unit tall) with the ankle at the origin, toes towards +z,
//   the floor at y = -0.077 (plain shoes) or -0.101 (high heels, which lift the figure by 0.024).
// Right parts have their inner (medial) side towards +x; the closed hand is a left hand (palm towards -x).

#include "testfiles/BlockTreeWriter.h"
#include "testfiles/BodyModelRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Assets
{

struct ActorPart
{
    std::string File; // the embedded name, "Models/....k4r"
    std::vector<TestFiles::TriangleRecord> Triangles;
};

// In the order the built-in resources load them.
std::vector<ActorPart> ActorParts();

// The resource file: a block tree "BodyResource" with one child "BodyModel" holding the triangles in one polygon
// block of the default colour (200, 200, 200).
TestFiles::Bytes BodyResourceFile(const std::vector<TestFiles::TriangleRecord>& triangles);

// FNV-1a (64 bits) over the 100-byte records of the triangles in order.
std::uint64_t TriangleHash(const std::vector<TestFiles::TriangleRecord>& triangles);

} // namespace Assets
