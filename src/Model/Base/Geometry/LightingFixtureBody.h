#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Model/Base/Geometry/Body.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

class Project;

// The housing of one part of a lighting fixture: a shape number (FixtureBodyShapes), a colour and four sizes
// from which the mesh is built, unless the project supplies the mesh. Built meshes go to the project's
// body-model store under a geometry key of the values, so equal housings of many fixtures hold one mesh and a
// mesh that the file already stores under that key is taken instead of being built.
//
// Every field is fixed when the body is made; nothing edits a body afterwards. Create is how readers, copies
// and the conversion of old fixtures make one.
//
// Geometry key: a 32-bit state from 0x0BE80795 through one 4-byte SuperFastHash step (with its final mixing)
// per value: the origin x, y, z; the shape; the colour bytes r, g, b, a as one little-endian word; the origin
// x, y, z again; width, height, length, aperture width; the power-connector location. Floats go in by their bit
// patterns. The origin goes in twice, and that stays: meshes stored in projects are found by this exact key.
//
// Block tree, under a name the owner gives: "BodyModel", "BodyColor" (red, green, blue, alpha), "BodyWidth",
// "BodyHeight", "BodyLength", "BodyApertureWidth", then, for a body with a mesh from the project, the mesh
// reference under "BodyGeometry" (the model) or "BodyGeometryHash" (the key of a model the file holds already).
// Missing keys read as shape 0, colour (48, 48, 48, 0), 0.3 x 0.3 x 0.5 and aperture width 0.25. Stream
// record, without version gate: i32 shape, u32 colour 0xAARRGGBB (bytes b, g, r, a), four floats, u8 flag of a
// stored mesh, then the mesh reference's stream form when the flag is 1.
class LightingFixtureBody : public Body
{
public:
    static constexpr std::uint32_t GeometryKeySeed = 0x0BE80795u;

    // The values a body is made of, as readers and copies hand them on.
    struct Values
    {
        std::int32_t Shape = 0;
        Core::Types::Color Color{48, 48, 48, 0};
        float Width = 0.3f;
        float Height = 0.3f;
        float Length = 0.5f;
        float ApertureWidth = 0.25f;
    };

    // Stores the fields; the reference points start at (0, 0, 0) and there is no mesh yet.
    LightingFixtureBody(Document* document, bool hasStoredGeometry, const Core::Types::Composite::Vector3f& origin,
                        std::int32_t powerConnectorLocation, const Values& values);
    ~LightingFixtureBody() override;

    // A body with the project's mesh when `stored` is not null (then it is not built and its writers write the
    // reference), else with a built one; its reference points set either way. Null when memory runs out.
    static LightingFixtureBody* Create(Document* document, Core::Types::Ref<StoredBodyModel> stored,
                                       const Core::Types::Composite::Vector3f& origin,
                                       std::int32_t powerConnectorLocation, const Values& values);

    // The element `name`. Null without touching the context for an element of another name; null with the
    // context failed when a child does not fit its field or a stored mesh is damaged.
    static LightingFixtureBody* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                         const Core::Types::String& name, Document* document,
                                         const Core::Types::Composite::Vector3f& origin,
                                         std::int32_t powerConnectorLocation);
    // The stream record; null with the context failed when the reader or the context fails.
    static LightingFixtureBody* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                           Document* document, const Core::Types::Composite::Vector3f& origin,
                                           std::int32_t powerConnectorLocation);
    // The element `name` added to parent; null (no element left, the context failed) when writing fails.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, const Core::Types::String& name,
                                   Core::IO::BlockTree* parent) const;
    void WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // A detached body in the target document with every field and both reference points equal, holding the
    // same mesh registered in the target's project (StoredBodyModel::CopyToProject); nothing is built. Null when
    // memory runs out.
    LightingFixtureBody* Clone(Document* target) const;

    static std::uint32_t ComputeGeometryKey(const Core::Types::Composite::Vector3f& origin,
                                            std::int32_t powerConnectorLocation, const Values& values);
    std::uint32_t GetGeometryKey() const { return ComputeGeometryKey(origin, powerConnectorLocation, values); }

    // The model from the store when it holds the key, else a built one registered under the key (unstored
    // without a project); set without undo.
    void BuildGeometry();
    // Front and rear point from the shape: where beams start, accessories sit and hosted fixtures attach.
    void UpdateReferencePoints();

    bool HasStoredGeometry() const { return storedGeometry; }
    const Core::Types::Composite::Vector3f& GetOrigin() const { return origin; }
    std::int32_t GetPowerConnectorLocation() const { return powerConnectorLocation; }
    const Values& GetValues() const { return values; }
    std::int32_t GetShape() const { return values.Shape; }
    Core::Types::Color GetColor() const { return values.Color; }
    float GetWidth() const { return values.Width; }
    float GetHeight() const { return values.Height; }
    float GetLength() const { return values.Length; }
    float GetApertureWidth() const { return values.ApertureWidth; }
    const Core::Types::Composite::Vector3f& GetFrontPoint() const { return frontPoint; }
    const Core::Types::Composite::Vector3f& GetRearPoint() const { return rearPoint; }

private:
    const bool storedGeometry;
    const Core::Types::Composite::Vector3f origin;
    const std::int32_t powerConnectorLocation;
    const Values values;
    Core::Types::Composite::Vector3f frontPoint;
    Core::Types::Composite::Vector3f rearPoint;
};

} // namespace Model::Base
