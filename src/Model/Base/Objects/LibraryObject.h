#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Objects/Selectable.h"

#include <memory>

namespace Library
{
class Archive;
class TableEntry;
} // namespace Library

namespace Model::Base
{

// An object of the fixture library (a catalogue item of kind 2): a selectable read from the item's file without a
// document, kept with the item as a template that views clone into projects and that the console link reads a
// fixture type's definition from. It belongs to no document and is never changed.
class LibraryObject : public Core::ReferenceCounted
{
public:
    explicit LibraryObject(std::unique_ptr<Selectable> selectable) : selectable(std::move(selectable)) {}
    ~LibraryObject() override;
    LibraryObject(const LibraryObject&) = delete;
    LibraryObject& operator=(const LibraryObject&) = delete;

    const Selectable& GetSelectable() const { return *selectable; }

    // The object of a library-object item: the one kept with the item, else read from the item's file (u32 total
    // size, which must equal the file's size, u32 file version, then one selectable record of that version read
    // by the class readers) and kept, so that every later call shares it. Null, with nothing kept, for an item of
    // another kind and when the file cannot be opened or read; the next call tries again. The first form asks the
    // application's archive.
    static Core::Types::Ref<LibraryObject> Get(const Library::TableEntry& item);
    static Core::Types::Ref<LibraryObject> Get(const Library::Archive& archive, const Library::TableEntry& item);

private:
    const std::unique_ptr<Selectable> selectable;
};

} // namespace Model::Base
