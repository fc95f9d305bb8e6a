#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Mesh.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Geometry/BodyModel.h"

#include <cstdint>

namespace Model::Base
{

class ImageStore;

// Makes one body model at run time: add operations generate triangles in a local frame and hand each one through
// the current Transformation to the model; Build finishes the model and hands it over. After Build the add
// operations do nothing.
class BodyModelBuilder : public Core::ReferenceCounted
{
public:
    // Edge bits of a triangle: bit k shows the edge from corner k to corner (k + 1) mod 3.
    static constexpr std::uint8_t AllEdges = 7;

    // A new empty model for the project whose image store is given (may be null).
    explicit BodyModelBuilder(ImageStore* images);
    // Starts from a copy of a model: all of it (copyAll), or only its blocks and triangles.
    BodyModelBuilder(ImageStore* images, Core::Types::Ref<BodyModel> model, bool copyAll);
    ~BodyModelBuilder() override = default;
    BodyModelBuilder(const BodyModelBuilder&) = delete;
    BodyModelBuilder& operator=(const BodyModelBuilder&) = delete;

    // Applied to every triangle added from now on; identity at construction.
    Core::Types::Composite::Matrix4f Transformation;

    void AddTriangle(const BodyModel::TexturedPolygon& polygon);
    // Triangles (p0, p1, p2) and (p2, p3, p0); quad bit 0 shows p0-p1, bit 1 p1-p2, bit 2 p2-p3, bit 3 p3-p0.
    void AddQuad(const Core::Types::Composite::Vector3f& p0, const Core::Types::Composite::Vector3f& p1,
                 const Core::Types::Composite::Vector3f& p2, const Core::Types::Composite::Vector3f& p3,
                 const Core::Types::Composite::Vector2f& t0, const Core::Types::Composite::Vector2f& t1,
                 const Core::Types::Composite::Vector2f& t2, const Core::Types::Composite::Vector2f& t3,
                 std::uint8_t edgeBits);
    // The same with all four outline edges visible.
    void AddQuad(const Core::Types::Composite::Vector3f (&positions)[4],
                 const Core::Types::Composite::Vector2f (&coordinates)[4]);
    // The parallelogram origin + a x [0, 1] + b x [0, 1] in countA rows along a and countB columns along b; every
    // grid line visible once.
    void AddGrid(const Core::Types::Composite::Vector3f& origin, const Core::Types::Composite::Vector3f& a,
                 const Core::Types::Composite::Vector3f& b, std::uint32_t countB, std::uint32_t countA);
    // A box of size (width, height, depth) centred on the local origin; a size of exactly 0 makes one face only.
    void AddBox(const Core::Types::Composite::Vector3f& size);

    struct PipeOptions
    {
        float OpenFraction = 0.0f;
        float Flattening = 0.0f;
        bool NoStartCap = false;
        bool NoEndCap = false;
        bool HideStartRim = false;
        bool HideEndRim = false;
        std::uint32_t Segments = 8;
        float StartCutDegrees = 0.0f;
        float EndCutDegrees = 0.0f;
        float RollDegrees = 0.0f;
        bool CloseCut = false;
    };
    // A tube, cone or sector from start to end. Nothing is added for 0 segments or a pipe of length 0.
    void AddPipe(const Core::Types::Composite::Vector3f& start, const Core::Types::Composite::Vector3f& end,
                 float startDiameter, float endDiameter, float openFraction, float flattening, bool noStartCap,
                 bool noEndCap, bool hideStartRim, bool hideEndRim, std::uint32_t segments, float startCutDegrees,
                 float endCutDegrees, float rollDegrees, bool closeCut);
    void AddPipe(const Core::Types::Composite::Vector3f& start, const Core::Types::Composite::Vector3f& end,
                 float startDiameter, float endDiameter, const PipeOptions& options);
    // The triangles AddPipe adds for a pipe of length with these options.
    static std::uint64_t CountPipeTriangles(std::uint32_t segments, float openFraction, bool noStartCap, bool noEndCap,
                                            bool closeCut);
    // Makes room for this many triangles more, so that adding them grows the model's storage once; adding more
    // still works. Nothing when the storage cannot grow (adding then grows as it goes).
    void ReserveTriangles(std::uint64_t count);
    // Every triangle of the model with its edge flags; its blocks, images, lines and assembly data are not taken.
    void AddModel(const BodyModel& model);
    // Every triangle of the mesh with texture coordinates (0, 0) and all edges visible.
    void AddMesh(Core::Types::Ref<Core::Types::Composite::Mesh> mesh);

    // Stored as given: the transformation does not apply.
    void SetAnchor(const Core::Types::Composite::Vector3f& anchor);
    // The index of the new point; 0 after Build.
    std::uint32_t AddAssemblyPoint(const Core::Types::Composite::Vector3f& position,
                                   const Core::Types::Composite::Vector3f& direction);
    void AddAssemblyLine(const Core::Types::Composite::Vector3f& start, const Core::Types::Composite::Vector3f& end);

    // Finishes the model (hashes, block merge, bounds, edge indices) and hands it over; null when called again.
    Core::Types::Ref<BodyModel> Build();

    // The model under construction (null after Build), for the edge refinement.
    const Core::Types::Ref<BodyModel>& GetModel() const { return model; }

    // What one edge refinement did: how many triangle sides took the tolerant search, which only sides at corners
    // within the tolerance of other corners need (the others are matched by their exact endpoints), and which is
    // given up for matching by exact endpoints where there would be too many of them.
    struct EdgeRefinement
    {
        std::uint32_t TolerantSearches = 0;
    };

    // Rewrites the model's edge flags: an edge is visible (on the first triangle side that has it) where the
    // surface ends, folds by more than the crease angle, or where a face normal crosses into another octant.
    // Corners within 0.001 of each other count as one where few sides meet such corners. With refineOnly the flags
    // are only ever cleared. A model without one flag per corner is left as it is.
    static void RefineEdges(Core::Types::Ref<BodyModel> model, float creaseDegrees, bool refineOnly,
                            EdgeRefinement* refinement = nullptr);

    class EdgeRefiner;

private:
    ImageStore* images;
    Core::Types::Ref<BodyModel> model;
    // The cosine and sine of k x ringStep for the ring corners k of the last pipes: pipes of one step (the tubes of
    // a truss) share them.
    float ringStep = 0.0f;
    Core::Types::Collections::ValBuffer<Core::Types::Composite::Vector2f> ringTurns;
    // The ring corners of a pipe (AddPipe), made before its triangles: the turn, the local and placed corners at
    // both ends, the turned side normal and the length of the side to the next corner at the start.
    struct PipeRing
    {
        float c, s, side;
        Core::Types::Composite::Vector3f start, end, placedStart, placedEnd, normal;
    };
    Core::Types::Collections::ValBuffer<PipeRing> pipeRings;
    // The turns of the last few pipe directions and rolls (the tubes of a truss run in a few directions), and
    // whether the last transformation seen mirrors.
    struct PipeOrientation
    {
        Core::Types::Composite::Vector3f direction;
        float roll = 0.0f;
        Core::Types::Composite::Matrix4f orientation;
    };
    static constexpr std::uint32_t KeptOrientations = 4;
    PipeOrientation orientations[KeptOrientations];
    std::uint32_t orientationCount = 0;
    std::uint32_t nextOrientation = 0;
    Core::Types::Composite::Matrix4f mirrorTested;
    bool mirroring = false;
    bool mirrorKnown = false;
    const Core::Types::Composite::Matrix4f& PipeOrientationOf(const Core::Types::Composite::Vector3f& direction,
                                                              float rollDegrees);
    bool Mirrors();
};

} // namespace Model::Base
