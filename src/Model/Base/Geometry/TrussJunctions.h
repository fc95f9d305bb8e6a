#pragma once

#include "Model/Base/Geometry/TrussGeometry.h"

#include <cstdint>
#include <vector>

// The junction and angle pieces of the truss generator (TrussGeometry): the node grid, the member lists of the 29
// junction pieces and the two angle pieces.
namespace Model::Base::TrussJunctions
{

// Node N(kind, code) of the grid: the kind (0-21) fixes the horizontal place, the code (0-23) the quadrant
// (code mod 4) and the level (code div 4).
struct Node
{
    std::uint8_t kind = 0;
    std::uint8_t code = 0;
};

struct Point
{
    Node a, b;
    Core::Types::Composite::Vector3f direction;
};

struct Member
{
    Node a, b;
    // Chords have the tube diameter, braces the brace diameter (no cuts, no roll, both rims hidden).
    bool chord = false;
    float startCut = 0.0f;
    float endCut = 0.0f;
    float roll = 0.0f;
    bool showStartRim = false;
    bool showEndRim = false;
};

struct JunctionPiece
{
    std::int32_t type = 0;
    std::vector<Point> points;
    std::vector<Member> members;
};

// One list as written: "k.a*m.b ±A" points and "k.a-m.b T a/b r90 vh" or "k.a-m.b B" members, comma-separated.
struct JunctionText
{
    std::int32_t type;
    const char* points;
    const char* members;
};
const std::vector<JunctionText>& GetJunctionTexts();

// A list parsed; false for text that is not of the notation above (or names a node outside the grid).
bool ParseJunction(const JunctionText& text, JunctionPiece& piece);

// The parsed piece of a junction type; null for any other type.
const JunctionPiece* FindJunctionPiece(std::int32_t type);

// Where a node lies for the parameters.
Core::Types::Composite::Vector3f NodePosition(const TrussGeometry::Parameters& parameters, Node node);

// The tubes of a junction piece (its members, and six face braces for 401-407).
std::uint64_t CountJunctionTubes(const JunctionPiece& piece);
void AddJunctionPiece(const TrussGeometry::Parameters& parameters, const JunctionPiece& piece,
                      TrussGeometry::Sink& sink);

bool IsAnglePiece(std::int32_t type);
// 21 tubes for 309, 26 for 408; 0 when the angle is outside 1 to 359 degrees (nothing is built then).
std::uint64_t CountAngleTubes(const TrussGeometry::Parameters& parameters);
void AddAnglePiece(const TrussGeometry::Parameters& parameters, TrussGeometry::Sink& sink);

} // namespace Model::Base::TrussJunctions
