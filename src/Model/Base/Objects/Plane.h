#pragma once

#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Objects/Object.h"

#include <cstdint>
#include <memory>

namespace Model::Base
{

// A flat rectangle placed in the venue (focus planes, reflection planes): width along the local x axis, depth
// along z, in the local x-z plane and centred on its origin, drawn by a generated two-triangle body. The mesh is
// keyed by the width and depth from the class's own seed, so planes of one class and size share the project's
// stored model. Its stream record (no block-tree form) is the object part, width and depth, then the class's own
// fields; files older than the class leave it out.
class Plane : public Object
{
public:
    // What tells the classes apart.
    struct Class
    {
        Kind kind;
        std::int32_t typeId;
        // The seed of the mesh key.
        std::uint32_t bodyKeySeed;
        // Streams after this version hold the class.
        std::uint32_t versionSupportedAfter;
        // The index of the body's property id.
        std::uint32_t bodyIndex;
        // The property ids typeId + 1 (width) to typeId + this notify GeometryChanged.
        std::uint32_t geometryIndices;
    };

    // Gives the body the mesh of the current size, from the project's store when it holds one. Without undo.
    void BuildBody();
    // A change of width or depth builds the mesh again; those and the class's other geometry properties then
    // notify GeometryChanged.
    void Notify(const Change& change) override;
    // The body's box under matrix x Transformation; the other arguments do not matter.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const TextMetrics* textMetrics) const override;
    bool IsSupportedByVersion(const Core::IO::StreamingContext& context) const override;
    // Nothing for a version before the class; else the record with its two kinds.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;

    std::uint32_t GetBodyKeySeed() const { return planeClass.bodyKeySeed; }

    DocumentProperty<float> Width;
    DocumentProperty<float> Depth;
    DocumentNodeProperty<Model::Base::Body> Body;

protected:
    Plane(const Class& planeClass, Document* document);

    // The class's fields after width and depth, read straight into the values, written, and copied without undo;
    // base: none.
    virtual void ReadClassFields(Core::IO::StreamReader& reader);
    virtual void WriteClassFields(Core::IO::StreamWriter& writer) const;
    virtual void CopyClassFields(const Plane& other);

    // A new plane of the class (T::Create) with its body and mesh.
    template <typename T> static T* CreatePlane(Document* document)
    {
        auto plane = std::make_unique<T>(document);
        plane->Body.Set(new Model::Base::Body(document), false);
        plane->BuildBody();
        return plane.release();
    }
    // A plane record after its two kinds into a new plane of the class; null with the context failed when it
    // cannot be read. The mesh is built again after reading.
    template <typename T>
    static T* ReadPlaneStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document)
    {
        return static_cast<T*>(ReadStreamContent(std::unique_ptr<Plane>(T::Create(document)), context, reader));
    }
    // The copy's object properties, size, class fields and a clone of the body, then its mesh.
    Selectable* CloneInto(std::unique_ptr<Plane> copy) const;

private:
    static Plane* ReadStreamContent(std::unique_ptr<Plane> plane, Core::IO::StreamingContext& context,
                                    Core::IO::StreamReader& reader);

    const Class& planeClass;
};

} // namespace Model::Base
