#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Document/Document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace Model::Base
{

class Fixture;
class Object;
class Selectable;

// The class readers of objects, by which both project readers (and the library-object read) dispatch.
//
// Block trees: a "Selectable" element that is not a group holds the object's class element as its first child.
// That element is offered to the tree readers in the order of TreeSlot; the first that returns an object has
// read it. A reader returns null without touching the context for an element of another name, and null with the
// context failed when the element is its own but broken (the dispatch then stops). An element that no reader
// takes is left out of the project.
//
// Streams: an object record is the int32 object kind followed by the kind's fields, read by the stream reader of
// that kind. A reader reads exactly one record; on a read error it deletes what it made, fails the context and
// returns null. A kind without a reader fails the context: records carry no length, so a record that cannot be
// read cannot be skipped either.
//
// The classes of this program come from the rows of StoredClasses.inc: a class element is offered to the tree
// readers in the order of the rows, a stream record goes to the reader of its kind.
struct ObjectReaders
{
    using TreeReader = Object* (*)(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                   Document* document);
    using RecordReader = Object* (*)(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                     Document* document);

    // The order in which a class element is offered: one slot per object class with a tree form (FixtureSlot,
    // StaticSlot, ...). The fixture reader tries the fixture classes in turn; the set-piece reader the set-piece
    // kinds. Classes read from streams only have no slot (cameras of old files come with their simulator views).
    enum TreeSlot : std::uint32_t
    {
#define SHOWDECK_STORED_OBJECT(Namespace, Name, Code, Words, Title, Forms) SHOWDECK_TREE_SLOT_##Forms(Name)
#define SHOWDECK_TREE_SLOT_TreeAndStream(Name) Name##Slot,
#define SHOWDECK_TREE_SLOT_StreamOnly(Name)
#include "Model/Base/Document/StoredClasses.inc"
#undef SHOWDECK_TREE_SLOT_TreeAndStream
#undef SHOWDECK_TREE_SLOT_StreamOnly
        TreeSlotCount
    };
    // Every object kind up to the highest of the rows has a stream slot; kind 3 (annotations and measure
    // handles, stored inside their host) never gets a reader.
    static constexpr std::uint32_t KindCount = [] {
        std::uint32_t count = 0;
#define SHOWDECK_STORED_OBJECT(Namespace, Name, Code, Words, Title, Forms) count = std::max(count, Code + 1u);
#include "Model/Base/Document/StoredClasses.inc"
        return count;
    }();

    std::array<TreeReader, TreeSlotCount> tree{};
    std::array<RecordReader, KindCount> stream{};

    // The fixture classes, which the fixture slot and kind 1 dispatch to (Fixture::ReadTree, Fixture::ReadStream):
    // tree readers in the order of the fixture rows (LightingFixtureClass, ...), stream readers by the fixture
    // kind byte. A water-jet record is read by the fixture base itself, into the fixture that the water-jet class
    // makes and fills (waterJet).
    using FixtureTreeReader = Fixture* (*)(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                           Document* document);
    using FixtureRecordReader = Fixture* (*)(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                             Document* document);
    enum FixtureClass : std::uint32_t
    {
#define SHOWDECK_STORED_FIXTURE(Name, Code, Words, Counted, StreamForm) Name##Class,
#include "Model/Base/Document/StoredClasses.inc"
        FixtureClassCount
    };
    // Every fixture kind byte up to the highest of the rows.
    static constexpr std::uint32_t FixtureKindCount = [] {
        std::uint32_t count = 0;
#define SHOWDECK_STORED_FIXTURE(Name, Code, Words, Counted, StreamForm) count = std::max(count, Code + 1u);
#include "Model/Base/Document/StoredClasses.inc"
        return count;
    }();
    // The values of a water-jet record after the shared fixture fields; the floor offset only in files after 230000017.
    struct WaterJetValues
    {
        float verticalHeight = 0.0f;
        float diameter = 0.0f;
        std::optional<float> floorOffset;
        float panRange = 0.0f;
        float tiltRange = 0.0f;
    };
    struct WaterJetClass
    {
        Fixture* (*make)(Document* document) = nullptr;
        void (*store)(Fixture& fixture, const WaterJetValues& values) = nullptr;
    };
    std::array<FixtureTreeReader, FixtureClassCount> fixtureTree{};
    std::array<FixtureRecordReader, FixtureKindCount> fixtureStream{};
    WaterJetClass waterJet{};

    // The readers of the classes of this program.
    static const ObjectReaders& Standard();
    // The readers in use: Standard() unless a Scope has put others in place.
    static const ObjectReaders& Current();

    // Puts other readers in place for as long as it lives (tests of the dispatch and of a test object class);
    // scopes nest, the innermost wins. Made and ended on one thread while no project is being read elsewhere.
    class Scope
    {
    public:
        explicit Scope(const ObjectReaders& readers);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const ObjectReaders* previous;
    };

    // The dispatch over these readers: the object of a class element, or null (see the class comment), finished
    // by the object's FinishLoad (which may give a group in its place).
    Selectable* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                         Document* document) const;
    // The record of an object kind whose int32 has just been read, finished likewise.
    Selectable* ReadStream(std::int32_t kind, Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                           Document* document) const;
    // What stands for an object just read (Object::FinishLoad): the object, or what replaces it (the object
    // deleted); null with the context failed (nothing kept) when the read or the conversions failed.
    static Selectable* FinishLoad(Object* read, Core::IO::StreamingContext& context);
};

} // namespace Model::Base
