#pragma once

#include "Core/Types/Color.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Geometry/BodyModel.h"

#include <cstdint>

namespace Model::Base
{

class ImageStore;

// The generator of truss meshes: a truss is stored as a handful of parameters, and its tubes, assembly points,
// assembly lines and label anchor are made from them here, in the truss's own frame (x along the truss, y up, z
// across; lengths in metres, angles in degrees).
//
// Straight and curved lengths (types 100, 200, 300, 350, 400, 512, 513) are chords along the centre line, cut into
// one segment per started 5 degrees of arc when curved, with end frames of braces and web bracing on each face in
// one of four patterns. Junction pieces (301-308, 351-353, 401-407, 501-511) are fixed frameworks between the
// nodes of a grid set by the section and the six arm lengths; angle pieces (309, 408) are two straight arms that
// meet at a mitred hinge.
//
// Decisions of this generator where the rules leave a choice:
// - Types 512 and 513 without a circle (angle or centre-line diameter not above 0), and type 350 with a circle
//   (the folding section has no curved form), build the straight form with the same section positions.
// - An angle piece with an angle outside 1 to 359 degrees (or not a number) builds nothing: the tangent of the
//   mitre grows without bound towards 0 and 360 degrees.
// - Parameters come unchecked from files, so the counts made from them (segments, bays, tubes) are made from
//   finite values only: a truss that would need more than MaxTubes tubes, or whose counts are not finite, builds
//   nothing at all (the caller logs it) instead of converting an unbounded float or allocating without limit.
class TrussGeometry
{
public:
    static constexpr std::uint32_t MaxTubes = 100000;
    // Every tube is a circular pipe of this many sides.
    static constexpr std::uint32_t TubeSides = 10;

    // What the generator reads of a truss. Corner lengths: north (-z), east (+x), south (+z), west (-x), down
    // (-y), up (+y).
    struct Parameters
    {
        std::int32_t type = 0;
        std::int32_t endings = 0;
        std::int32_t verticalBracings = 0;
        std::int32_t topBracings = 0;
        std::int32_t bottomBracings = 0;
        Core::Types::Color color;
        float tubeDiameter = 0.05f;
        float braceDiameter = 0.02f;
        float sectionWidth = 0.34f;
        float sectionHeight = 0.34f;
        float sectionLength = 2.0f;
        float circleAngle = 0.0f;
        float circleDiameter = 6.0f;
        float corners[6] = {};
    };
    enum Corner : int
    {
        North,
        East,
        South,
        West,
        Down,
        Up,
    };

    // One tube: a pipe of one diameter from start to end with its mitre cuts (degrees), its roll about its axis
    // and which ends are open (no cap) and which end rims are hidden edges.
    struct Tube
    {
        Core::Types::Composite::Vector3f start;
        Core::Types::Composite::Vector3f end;
        float diameter = 0.0f;
        float startCut = 0.0f;
        float endCut = 0.0f;
        float roll = 0.0f;
        bool noStartCap = false;
        bool noEndCap = false;
        bool hideStartRim = false;
        bool hideEndRim = false;
    };

    // Receives what the generator makes, in the order it makes it.
    class Sink
    {
    public:
        virtual void AddTube(const Tube& tube) = 0;
        virtual void AddAssemblyLine(const Core::Types::Composite::Vector3f& start,
                                     const Core::Types::Composite::Vector3f& end) = 0;
        virtual void AddAssemblyPoint(const Core::Types::Composite::Vector3f& position,
                                      const Core::Types::Composite::Vector3f& direction) = 0;
        virtual void SetAnchor(const Core::Types::Composite::Vector3f& anchor) = 0;

    protected:
        ~Sink() = default;
    };

    // The content key of the parameters: from 0x5E81C8ED, one round of Paul Hsieh's SuperFastHash over each
    // 32-bit word's two halves followed by its final mixing, over the type, endings, the three bracing patterns,
    // the colour (its bytes b, g, r, a as one little-endian word) and the bit patterns of the thirteen lengths
    // from the tube diameter to the up length.
    static std::uint32_t ComputeHash(const Parameters& parameters);

    // What a curved truss's diameter includes beyond its centre line: 0 without a circle; the tube diameter for
    // type 100, the section width for 200, 300, 400, 512 and 513; 0 for every other type.
    static float GetCircleDiameterCorrection(std::int32_t type, float circleAngle, float tubeDiameter,
                                             float sectionWidth);

    // The tubes the truss needs (0 for a type without geometry); more than MaxTubes when it needs more than that
    // or a count is not finite.
    static std::uint64_t CountTubes(const Parameters& parameters);

    // Hands the truss's pieces to the sink. False, with nothing handed, when the truss needs more than MaxTubes
    // tubes; true (with nothing handed) for a type without geometry.
    static bool Generate(const Parameters& parameters, Sink& sink);

    // The finished body model: Generate through a BodyModelBuilder (pipes of TubeSides sides, close-cut). Its
    // images go to the image store given (may be null). An empty model when Generate refuses the truss.
    static Core::Types::Ref<BodyModel> Build(const Parameters& parameters, ImageStore* images);

    // Whether the type is a junction piece (301-308, 351-353, 401-407, 501-511).
    static bool IsJunctionPiece(std::int32_t type);
};

} // namespace Model::Base
