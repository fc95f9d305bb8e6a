/*
 * Stores a numbered, named list of references to fixtures as a compact stream record and rebuilds
 * it by looking each identifier up in the project's object list. Reading therefore depends on the
 * objects being loaded, while writing counts only the entries that still refer to a fixture.
 * Between the two, change notifications from the entries keep the list free of those whose
 * reference was emptied by a recorded change.
 */
#include "Model/Base/Fixtures/FixtureGroup.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/Log.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Document/ProjectServices.h"

#include <memory>

namespace Model::Base
{

using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::Types::String;
using Core::Types::Uuid;

FixtureGroup::FixtureEntry::FixtureEntry(Document* document) : ProjectItem(document, TypeId) {}

FixtureGroup::FixtureEntry::~FixtureEntry() = default;

FixtureGroup::FixtureGroup(Document* document) : ProjectItem(document, TypeId) {}

FixtureGroup::~FixtureGroup()
{
    // Runs before the members and the base are destroyed, so the entries go while the group is
    // still whole.
    Fixtures.Clear();
}

void FixtureGroup::NotifyParent(DocumentNode* child, const Change& change)
{
    ProjectItem::NotifyParent(child, change);
    if (!IsAttached() || change.code != FixtureEntry::ReferencedFixtureId || !change.IsRecorded())
        return;
    auto* entry = dynamic_cast<FixtureEntry*>(child);
    // A reference that was changed to another fixture is not empty, so its entry keeps its place.
    if (!entry || entry->ReferencedFixture.Get())
        return;
    if (const std::ptrdiff_t index = Fixtures.IndexOf(entry); index >= 0)
        Fixtures.RemoveAt(static_cast<std::size_t>(index));
}

FixtureGroup* FixtureGroup::ReadStream(StreamingContext& context, StreamReader& reader, Document* project)
{
    ProjectServices* services = ProjectServices::OfDocument(project);
    DocumentNodeList<Selectable>* objects = services ? services->GetObjectList() : nullptr;
    auto group = std::make_unique<FixtureGroup>(project);
    group->SetIdentifier(reader.ReadGuid());
    *group->Number.GetValuePointer() = reader.ReadInt32();
    const String name = reader.ReadString();
    *group->Name.GetValuePointer() = name.IsNotNull() ? name : String(u"");
    const std::uint32_t count = reader.ReadUInt32();
    // An entry takes 16 bytes, the size of one identifier, and the count is checked against that
    // before the loop.
    if (reader.HasFailed() || context.HasFailed() || !context.CountFits(reader, count, 16, u"fixture group entries"))
        return FinishStreamRead(std::move(group), context, reader);
    std::uint32_t skipped = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // The identifier is consumed before the lookup, so leaving an entry out keeps the stream
        // in step. Without an object list each entry is skipped.
        const Uuid identifier = reader.ReadGuid();
        if (reader.HasFailed() || context.HasFailed())
            break;
        Fixture* fixture = objects ? dynamic_cast<Fixture*>(objects->FindNode(identifier)) : nullptr;
        if (!fixture)
        {
            ++skipped;
            continue;
        }
        auto* entry = new FixtureEntry(project);
        entry->ReferencedFixture.Set(fixture, false);
        group->Fixtures.AddWithoutUndo(entry);
    }
    if (skipped != 0 && !reader.HasFailed() && !context.HasFailed())
    {
        String message(u"fixture group {0} (\"{1}\"): {2} of its {3} entries named no fixture of the project and "
                       u"were left out");
        Core::Log(Core::LogInformation, String(u"Model::Base::FixtureGroup::ReadStream"),
                  message.Format(group->Number.Get()).Format(group->Name.Get()).Format(skipped).Format(count));
    }
    return FinishStreamRead(std::move(group), context, reader);
}

bool FixtureGroup::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    writer.WriteGuid(GetIdentifier());
    writer.WriteInt32(Number.Get());
    writer.WriteString(Name.Get());
    // Must count exactly what the loop below writes: of five entries with two empty, 3 is stored
    // and three identifiers follow.
    const std::uint32_t stored =
        static_cast<std::uint32_t>(Fixtures.Count([](const FixtureEntry* e) { return e->ReferencedFixture.Get(); }));
    writer.WriteUInt32(stored);
    for (const FixtureEntry* entry : Fixtures)
    {
        if (const Fixture* fixture = entry->ReferencedFixture.Get())
            writer.WriteGuid(fixture->GetIdentifier());
    }
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Base
