#pragma once

#include "Core/IO/StreamingContext.h"
#include "Core/Types/String.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentNodeReferenceProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

class Project;

// A numbered, named list of fixtures of the project, in a fixed order. It does not own its fixtures: each entry
// refers to a fixture that lives in the object list (or a group of it). An entry follows its fixture when the
// fixture is replaced; deleting the fixture removes the entry in the same undoable change, and undoing the
// deletion brings the entry back. Fixture groups exist only in stream files and nothing in the program reads
// them but the project reader.
class FixtureGroup : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x490000;
    static constexpr std::uint32_t NumberId = TypeId + 1;
    static constexpr std::uint32_t NameId = TypeId + 2;
    static constexpr std::uint32_t FixturesId = TypeId + 3;

    class FixtureEntry : public ProjectItem
    {
    public:
        static constexpr std::int32_t TypeId = 0x4A0000;
        static constexpr std::uint32_t ReferencedFixtureId = TypeId + 1;

        explicit FixtureEntry(Document* document);
        ~FixtureEntry() override;

        DocumentNodeReferenceProperty<Fixture> ReferencedFixture{this, ReferencedFixtureId};
    };

    // An empty group with a new identifier.
    explicit FixtureGroup(Document* document);
    // Empties the entries, then the rest goes.
    ~FixtureGroup() override;

    // After passing the notification on: an entry whose fixture reference was emptied by a recorded change (the
    // fixture left the project) leaves the list with an undo step. An entry emptied without a record (its fixture
    // was destroyed) stays; undo and redo restore the list through their own steps.
    void NotifyParent(DocumentNode* child, const Change& change) override;

    // Identifier, number (i32), name, u32 entry count and one fixture identifier (16 bytes) per entry, looked up
    // at every depth of the project's object list, so the objects must have been read. An identifier that names
    // no node of the list, or a node that is not a fixture, leaves its entry out with a log line: one stale
    // entry does not cost the whole project. Null with the context failed when the record cannot be read.
    static FixtureGroup* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                    Document* project);
    // The same record; entries without a fixture have no stored form and are left out.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    DocumentProperty<std::int32_t> Number{this, NumberId, 0};
    DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    DocumentNodeList<FixtureEntry> Fixtures{this, FixturesId};
};

} // namespace Model::Base
