#pragma once

// The object classes of the tests, plugged into the class readers the way every object class of the program is:
// a test object of any kind with one field of its own (its marker), whose records the test-file writer writes
// (TestFiles::TestObjectRecord), a motion fixture stand-in that other objects can follow, and text metrics for
// label layout.

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Objects/MotionSource.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Files/ObjectReaders.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Objects/TextMetrics.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace ObjectTesting
{

using namespace Model::Base;

class TestObject : public Object
{
public:
    static constexpr std::int32_t Type = 0x7D0000;
    static constexpr std::uint32_t MarkerId = Type + 1;

    explicit TestObject(Document* document, Kind kind = Kind::Static, std::int32_t typeId = Type)
        : Object(kind, true, document, typeId)
    {
    }

    Selectable* Clone(Document* target) const override
    {
        auto* copy = new TestObject(target, GetKind());
        copy->CopyObjectProperties(*this);
        copy->marker = marker;
        return copy;
    }
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override
    {
        return WriteClassElement(context, element, Core::Types::String(u"TestObject"),
                                 [&](Core::IO::BlockTree* own) { return own->AddDword(context, u"Marker", marker); });
    }
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override
    {
        WriteStreamHeader(*this, writer);
        if (!WriteStreamFields(*this, context, writer))
            return false;
        writer.WriteUInt32(marker);
        return !writer.HasFailed();
    }

    // Element "TestObject": the object keys and "Marker".
    static Object* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element, Document* document)
    {
        return ReadElement(context, element, u"TestObject", std::make_unique<TestObject>(document));
    }
    // The record of an object of kind K after its kind: the object part, then the marker.
    template <Kind K>
    static Object* ReadStreamAs(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document)
    {
        return ReadRecord(context, reader, std::make_unique<TestObject>(document, K));
    }

    // The element of that name read into the object; null for another name or a broken element.
    template <typename T>
    static Object* ReadElement(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                               const char16_t* name, std::unique_ptr<T> object)
    {
        if (!element || !(element->GetName() == name))
            return nullptr;
        ReadTreeFields(*object, context, element, nullptr);
        element->GetDword(context, u"Marker", object->marker);
        return context.HasFailed() ? nullptr : object.release();
    }
    // The object part and the marker read into the object.
    template <typename T>
    static Object* ReadRecord(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                              std::unique_ptr<T> object)
    {
        ReadStreamFields(*object, context, reader, nullptr);
        object->marker = reader.ReadUInt32();
        return FinishStreamRead(std::move(object), context, reader);
    }

    std::uint32_t marker = 0;
};

// A motion fixture as the followers see it: an object of the motion fixture's node type with a live
// transformation that announces its changes.
class TestMotionFixture : public TestObject, public MotionSource
{
public:
    explicit TestMotionFixture(Document* document) : TestObject(document, Kind::Fixture, MotionFixtureTypeId) {}

    const Core::Types::Composite::Matrix4f& GetLiveTransformation() const override { return live; }
    void SetLiveTransformation(const Core::Types::Composite::Matrix4f& value)
    {
        if (std::memcmp(&value, &live, sizeof live) == 0)
            return;
        live = value;
        Notify(Change::Live(LiveTransformationChangedCode));
    }

    // Element "TestMotionFixture" and the record of kind 1, read as a test object's.
    static Object* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element, Document* document)
    {
        return ReadElement(context, element, u"TestMotionFixture", std::make_unique<TestMotionFixture>(document));
    }
    static Object* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader, Document* document)
    {
        return ReadRecord(context, reader, std::make_unique<TestMotionFixture>(document));
    }

private:
    Core::Types::Composite::Matrix4f live;
};

// Every character half a text height wide, one text height high.
class FixedAdvance : public TextMetrics
{
public:
    Core::Types::Composite::Vector2f MeasureText(const Core::Types::String& text) const override
    {
        return Core::Types::Composite::Vector2f(0.5f * static_cast<float>(text.IsNotNull() ? text.Length() : 0),
                                                1.0f);
    }
};

// The program's readers with the test classes added: "TestMotionFixture" elements at the fixture slot and
// "TestObject" elements at the static slot; in streams kind 1 read as a motion fixture and kinds 2 and 4 to 12 as
// test objects of their kind (cameras keep their own reader; kind 3 has none).
inline ObjectReaders TestReaders()
{
    ObjectReaders readers = ObjectReaders::Standard();
    readers.tree[ObjectReaders::FixtureSlot] = &TestMotionFixture::ReadTree;
    readers.tree[ObjectReaders::StaticSlot] = &TestObject::ReadTree;
    readers.stream[1] = &TestMotionFixture::ReadStream;
    readers.stream[2] = &TestObject::ReadStreamAs<Object::Kind::Measure>;
    readers.stream[4] = &TestObject::ReadStreamAs<Object::Kind::Static>;
    readers.stream[5] = &TestObject::ReadStreamAs<Object::Kind::Symbol>;
    readers.stream[6] = &TestObject::ReadStreamAs<Object::Kind::Truss>;
    readers.stream[7] = &TestObject::ReadStreamAs<Object::Kind::Wizard>;
    readers.stream[8] = &TestObject::ReadStreamAs<Object::Kind::Smoke>;
    readers.stream[9] = &TestObject::ReadStreamAs<Object::Kind::ReportItem>;
    readers.stream[10] = &TestObject::ReadStreamAs<Object::Kind::FocusPlane>;
    readers.stream[11] = &TestObject::ReadStreamAs<Object::Kind::Snapper>;
    readers.stream[12] = &TestObject::ReadStreamAs<Object::Kind::ReflectionPlane>;
    return readers;
}

// Puts the test readers in place for the life of a test.
class TestReadersScope
{
public:
    TestReadersScope() : readers(TestReaders()), scope(readers) {}

private:
    ObjectReaders readers;
    ObjectReaders::Scope scope;
};

} // namespace ObjectTesting
