#pragma once

// Shared by the body and body-model store tests: small models made with the builder or read from the test-file
// writer's records, and a test object with a shape whose element and record carry a body-model reference under
// "Body" and "BodyModelHash" (TestFiles::TestObjectRecord::body).

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "ObjectTesting.h"
#include "ProjectTesting.h"

#include <memory>

namespace BodyTesting
{

using namespace Model::Base;
using Core::Types::Ref;
using Core::Types::Composite::Vector3f;

// A finished box of the given size about the origin.
inline Ref<BodyModel> BoxModel(float width, float height = 1.0f, float depth = 1.0f)
{
    BodyModelBuilder builder(nullptr);
    builder.AddBox(Vector3f(width, height, depth));
    return builder.Build();
}

inline std::int32_t KeyOf(const Ref<BodyModel>& model)
{
    return static_cast<std::int32_t>(model->GetContentHash());
}

// A test object with a shape: its Body child holds what the reference in its element or record names. With
// `retain` the reader also hands each handle to the reading context (as the readers of old drawings do).
class ShapedObject : public ObjectTesting::TestObject
{
public:
    static constexpr std::uint32_t ShapeId = Type + 2;

    explicit ShapedObject(Document* document, Kind kind = Kind::Static) : TestObject(document, kind)
    {
        Shape.Set(new Body(document), false);
    }

    static Object* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element, Document* document)
    {
        if (!element || !(element->GetName() == u"TestObject"))
            return nullptr;
        auto object = std::make_unique<ShapedObject>(document);
        ReadTreeFields(*object, context, element, nullptr);
        element->GetDword(context, u"Marker", object->marker);
        Ref<StoredBodyModel> handle =
            StoredBodyModel::ReadTree(context, element, dynamic_cast<Project*>(document), Core::Types::String(u"Body"),
                                      Core::Types::String(u"BodyModelHash"));
        Retain(context, handle);
        *object->Shape.Get()->BodyModel.GetValuePointer() = handle;
        return context.HasFailed() ? nullptr : object.release();
    }
    static Object* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document)
    {
        auto object = std::make_unique<ShapedObject>(document);
        ReadStreamFields(*object, context, reader, nullptr);
        object->marker = reader.ReadUInt32();
        Ref<StoredBodyModel> handle = StoredBodyModel::ReadStream(context, reader, dynamic_cast<Project*>(document));
        Retain(context, handle);
        *object->Shape.Get()->BodyModel.GetValuePointer() = handle;
        return FinishStreamRead(std::move(object), context, reader);
    }

    const Ref<StoredBodyModel>& Handle() const { return Shape.Get()->BodyModel.Get(); }

    DocumentNodeProperty<Body> Shape{this, ShapeId};
    static inline bool retain = false;

private:
    static void Retain(Core::IO::StreamingContext& context, const Ref<StoredBodyModel>& handle)
    {
        if (auto* loading = dynamic_cast<ProjectDeserializationContext*>(&context); loading && retain)
            loading->RegisterStoredBodyModel(handle);
    }
};

// The program's readers with shaped objects at the static slot and at stream kind 4.
inline ObjectReaders ShapedReaders()
{
    ObjectReaders readers = ObjectTesting::TestReaders();
    readers.tree[ObjectReaders::StaticSlot] = &ShapedObject::ReadTree;
    readers.stream[4] = &ShapedObject::ReadStream;
    return readers;
}

class ShapedReadersScope
{
public:
    ShapedReadersScope() : readers(ShapedReaders()), scope(readers) {}

private:
    ObjectReaders readers;
    ObjectReaders::Scope scope;
};

} // namespace BodyTesting
