#pragma once

#include "Core/Types/Color.h"
#include "Core/Types/Composite/Vector.h"

#include <cstdint>
#include <functional>

namespace Model::Base
{

class Body;
class BodyModelBuilder;

// The procedural housings of lighting fixture parts: a shape number and five sizes become a few tubes and boxes,
// placed so that the front of the housing (where light leaves) faces -y, the width runs along x and the height
// along z. Shape numbers are what project files store; a number without a shape of its own is a plain box.
//
// Tubes have 10 side segments, a full circle, square ends and no roll; their cross-section is an ellipse of the
// tube's diameter along x and diameter x (1 - F) along z, with the flattening F = 1 - H/W (0 for W = 0) unless
// a shape asks for a round tube. Each tube is placed by a translation to the origin (its points are relative to
// it), each box by a translation to its centre (absolute centres, written as the origin plus an offset).
namespace FixtureBodyShapes
{

// The values a shape is built from.
struct Dimensions
{
    Core::Types::Composite::Vector3f Origin;
    std::int32_t Shape = 0;
    float Width = 0.0f;
    float Height = 0.0f;
    float Length = 0.0f;
    float ApertureWidth = 0.0f;
    // 0 none, 1 bottom, 2 +x, 3 top, 4 -x face of shape 200; other values add no connector.
    std::int32_t PowerConnectorLocation = 0;
};

// The shape numbers with primitives of their own.
enum Shape : std::int32_t
{
    Can = 1,
    ConicalBackCan = 2,
    BoxBackCan = 20,
    SnoutCan = 21,
    Barrel = 100,
    NarrowBackBarrel = 101,
    TaperedBarrel = 102,
    PlatedBox = 200,
    Yoke = 220,
    RaisedBox = 250,
    HangingCan = 251,
    OpenFrame = 252,
    LyingBox = 300,
    EmitterBoxFirst = 320,
    EmitterBoxLast = 322,
};

// D = max(W, H), the diameter of the tubes.
float TubeDiameter(const Dimensions& dimensions);
// F = 1 - H/W, 0 when W is 0.
float Flattening(const Dimensions& dimensions);

// Mesh keys of fixture bodies and accessories: one 4-byte SuperFastHash step, with its final mixing, per value
// folded into the running state; floats by their bit patterns.
void FoldKey(std::uint32_t& state, std::uint32_t value);
void FoldKey(std::uint32_t& state, float value);
void FoldKey(std::uint32_t& state, const Core::Types::Composite::Vector3f& value);
// The colour bytes r, g, b, a read as one little-endian word.
std::uint32_t ColorWord(const Core::Types::Color& color);

// Gives the body the mesh of the key: the one its project's body-model store holds, else the mesh that `shape`
// adds to a fresh builder, registered under the key (unstored without a project). Set without undo; a body that
// is not attached yet is given it without a change.
void AssignKeyedModel(Body& body, std::int32_t key, const std::function<void(BodyModelBuilder&)>& shape);

// Adds the primitives of the shape to the builder; the builder's matrix is left as the last primitive set it.
void Add(BodyModelBuilder& builder, const Dimensions& dimensions);

} // namespace FixtureBodyShapes

} // namespace Model::Base
