/*
 * Turns a catalogue item into one shared template: the form without an archive looks up the
 * application's archive and hands on to the other, which answers from the object kept with the
 * item before it opens any file.
 */
#include "Model/Base/Objects/LibraryObject.h"

#include "Core/IO/StreamReader.h"
#include "Library/Archive.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"

namespace Model::Base
{

using Core::Types::Ref;

LibraryObject::~LibraryObject() = default;

Ref<LibraryObject> LibraryObject::Get(const Library::TableEntry& item)
{
    const Library::Archive* archive = Library::Archive::GetApplicationArchive();
    return archive ? Get(*archive, item) : nullptr;
}

Ref<LibraryObject> LibraryObject::Get(const Library::Archive& archive, const Library::TableEntry& item)
{
    if (item.kind != Library::TableEntry::LibraryObject)
        return nullptr;
    if (const Ref<Core::ReferenceCounted> kept = item.GetKeptItem())
        return Ref<LibraryObject>(dynamic_cast<LibraryObject*>(kept.Get()));
    std::uint32_t version = 0;
    const Ref<Library::FileReader> file = archive.OpenItem(item, version);
    if (!file)
        return nullptr;
    Core::IO::StreamReader& reader = file->GetStream();
    ProjectDeserializationContext context;
    // The version has to be in the context before the record is read, because class readers such
    // as Measure::ReadStream choose their layout by it.
    context.SetFileVersion(version);
    std::unique_ptr<Selectable> selectable(Selectable::ReadStream(context, reader, nullptr));
    // The reader and the context can fail independently, so both are tested before anything is
    // kept; a selectable read only in part is deleted here.
    if (!selectable || reader.HasFailed() || context.HasFailed())
        return nullptr;
    const Ref<LibraryObject> read(new LibraryObject(std::move(selectable)));
    // Another thread may have read the item meanwhile: every caller gets the object kept first.
    const Ref<Core::ReferenceCounted> first = item.KeepItem(Ref<Core::ReferenceCounted>(read));
    return Ref<LibraryObject>(dynamic_cast<LibraryObject*>(first.Get()));
}

} // namespace Model::Base
