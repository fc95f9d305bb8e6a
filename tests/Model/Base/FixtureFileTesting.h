#pragma once

// The fixture classes of the stored-form tests, plugged into the fixture class readers the way each fixture class
// of the program is: a test fixture that stores the shared fixture fields and nothing more ("TestFixture" elements, the
// records of TestFiles::TestFixtureRecord) and a water jet that keeps the values of its record.

#include "FixtureTesting.h"
#include "ObjectTesting.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Files/ObjectReaders.h"

#include <memory>
#include <optional>
#include <string>

namespace FixtureFileTesting
{

using namespace Model::Base;

// The reason a failed read gave, in UTF-8.
inline std::string Reason(const Core::IO::StreamingContext& context)
{
    const std::u16string_view reason = context.GetFailureReason();
    return Core::Types::String(reason.data(), static_cast<int>(reason.size())).ToUtf8String();
}

class StoredFixture : public FixtureTesting::TestFixture
{
public:
    explicit StoredFixture(Document* document, std::int32_t fixtureKind = LightingShapeKind)
        : TestFixture(document, fixtureKind)
    {
    }

    Selectable* Clone(Document*) const override { return nullptr; }
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override
    {
        return WriteClassElement(context, element, Core::Types::String(u"TestFixture"),
                                 [&](Core::IO::BlockTree* own) { return WriteTreeFields(own, context, withPatch); });
    }
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override
    {
        WriteStreamHeader(writer);
        return WriteStreamFields(writer, context, withPatch);
    }

    // Element "TestFixture": the shared fixture fields.
    static Fixture* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                             Document* document)
    {
        if (!element || !(element->GetName() == u"TestFixture"))
            return nullptr;
        auto fixture = std::make_unique<StoredFixture>(document);
        return fixture->ReadTreeFields(context, element) ? fixture.release() : nullptr;
    }
    // The record of fixture kind K after its kind byte: the shared fixture fields.
    template <std::int32_t K>
    static Fixture* ReadStreamAs(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                 Document* document)
    {
        auto fixture = std::make_unique<StoredFixture>(document, K);
        return fixture->ReadStreamFields(context, reader) ? fixture.release() : nullptr;
    }

    bool withPatch = true;
    // What a water-jet record stored after the shared fixture fields.
    std::optional<ObjectReaders::WaterJetValues> waterJet;
};

// The program's readers with the test fixture classes: "TestFixture" elements at the lighting-shape place, the
// stream kinds 0, 1 and 3 read as test fixtures of their kind, and water jets made as test fixtures of kind 2.
// Test objects beside them: "TestObject" elements and records of kind 4.
inline ObjectReaders FixtureReaders()
{
    ObjectReaders readers = ObjectReaders::Standard();
    readers.tree[ObjectReaders::StaticSlot] = &ObjectTesting::TestObject::ReadTree;
    readers.stream[4] = &ObjectTesting::TestObject::ReadStreamAs<Object::Kind::Static>;
    readers.fixtureTree[ObjectReaders::LightingShapeClass] = &StoredFixture::ReadTree;
    readers.fixtureStream[Fixture::LightingFixtureKind] = &StoredFixture::ReadStreamAs<Fixture::LightingFixtureKind>;
    readers.fixtureStream[Fixture::MotionFixtureKind] = &StoredFixture::ReadStreamAs<Fixture::MotionFixtureKind>;
    readers.fixtureStream[Fixture::LightingShapeKind] = &StoredFixture::ReadStreamAs<Fixture::LightingShapeKind>;
    readers.waterJet.make = [](Document* document) -> Fixture* {
        return new StoredFixture(document, Fixture::WaterJetFixtureKind);
    };
    readers.waterJet.store = [](Fixture& fixture, const ObjectReaders::WaterJetValues& values) {
        static_cast<StoredFixture&>(fixture).waterJet = values;
    };
    return readers;
}

class FixtureReadersScope
{
public:
    FixtureReadersScope() : readers(FixtureReaders()), scope(readers) {}

private:
    ObjectReaders readers;
    ObjectReaders::Scope scope;
};

} // namespace FixtureFileTesting
