/*
 * Moves the shared head of a catalogue item between memory, a keyed block tree and a sequential
 * stream, and compares, copies and names items by their texts. The head methods handle the node
 * identifier, hand the library part to LibraryIdentity, then loop or chain over the five texts.
 * Tree entries are found by key, while stream values are known only by position, so each stream
 * reader must mirror its writer. Both writers take the caller's scheme revision instead of the
 * stored one.
 */
#include "Model/Base/Library/CatalogueItem.h"

#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::NonNull;
using Core::IO::StreamingContext;
using Core::Types::String;

namespace
{

bool SameText(const String& a, const String& b)
{
    // Copies share their texts' buffers, which is answered here without a call (a frame list's copies compare
    // their frames' filters text by text on every synchronisation).
    const char16_t* x = a.Text();
    // The null test keeps two null buffers from matching by pointer; they fall through to the
    // later tests, where the last one makes a null text equal to an empty one.
    return (x != nullptr && x == b.Text()) || a == b || (a.IsEmpty() && b.IsEmpty());
}

} // namespace

void LibraryIdentity::ReadLibraryTree(StreamingContext& context, const BlockTree* element)
{
    element->GetGuid(context, u"LibraryIdentifier", LibraryIdentifier);
    element->GetDword(context, u"LibraryRevision", LibraryRevision);
    element->GetDword(context, u"LibrarySchemeRevision", LibrarySchemeRevision);
    element->GetDword(context, u"LibrarySchemeRevisionRecognizedAtSave", LibrarySchemeRevisionRecognizedAtSave);
}

bool LibraryIdentity::WriteLibraryTree(StreamingContext& context, BlockTree* element, std::uint32_t recognized) const
{
    // The chain stops at the first key that fails, so a false result can leave the element partly
    // filled.
    return element->AddGuid(context, u"LibraryIdentifier", LibraryIdentifier) &&
           element->AddDword(context, u"LibraryRevision", LibraryRevision) &&
           element->AddDword(context, u"LibrarySchemeRevision", LibrarySchemeRevision) &&
           element->AddDword(context, u"LibrarySchemeRevisionRecognizedAtSave", recognized);
}

void LibraryIdentity::ReadLibraryStream(Core::IO::StreamReader& reader)
{
    LibraryIdentifier = reader.ReadGuid();
    LibraryRevision = reader.ReadUInt32();
    LibrarySchemeRevision = reader.ReadUInt32();
    LibrarySchemeRevisionRecognizedAtSave = reader.ReadUInt32();
}

void LibraryIdentity::WriteLibraryStream(Core::IO::StreamWriter& writer, std::uint32_t recognized) const
{
    writer.WriteGuid(LibraryIdentifier);
    writer.WriteUInt32(LibraryRevision);
    writer.WriteUInt32(LibrarySchemeRevision);
    // The member itself is left alone: an item read with 3 here and saved with recognized 5 stores
    // 5 but still holds 3 in memory.
    writer.WriteUInt32(recognized);
}

CatalogueItem::CatalogueItem(Document* document, std::int32_t typeId, const TextIds& ids)
    : ProjectItem(document, typeId), Make(this, ids.make, String(u"")), Code(this, ids.code, String(u"")),
      Name(this, ids.name, String(u"")), PartNo(this, ids.partNo, String(u"")), Origin(this, ids.origin, String(u""))
{
}

CatalogueItem::~CatalogueItem() = default;

String CatalogueItem::GetDisplayName() const
{
    for (const DocumentProperty<String>* text : {&Code, &Name, &Origin})
    {
        if (!text->Get().IsEmpty())
            return text->Get();
    }
    // Reached only when the other three are empty; NonNull turns a null part number into an empty
    // text for the caller.
    return NonNull(PartNo.Get());
}

bool CatalogueItem::HasSameTexts(const CatalogueItem& other) const
{
    // Only texts count: items that differ in identifier or library revision still compare as the
    // same.
    return SameText(Make.Get(), other.Make.Get()) && SameText(Code.Get(), other.Code.Get()) &&
           SameText(Name.Get(), other.Name.Get()) && SameText(PartNo.Get(), other.PartNo.Get()) &&
           SameText(Origin.Get(), other.Origin.Get());
}

void CatalogueItem::CopyCatalogueFields(CatalogueItem& copy) const
{
    // The cast limits the assignment to the four library members, so the copy keeps its own node
    // identifier.
    static_cast<LibraryIdentity&>(copy) = *this;
    copy.Make.Set(Make.Get(), false);
    copy.Code.Set(Code.Get(), false);
    copy.Name.Set(Name.Get(), false);
    copy.PartNo.Set(PartNo.Get(), false);
    copy.Origin.Set(Origin.Get(), false);
}

void CatalogueItem::ReadHeadTree(StreamingContext& context, const BlockTree* element)
{
    // Starting from the present identifier means a missing key sets the same value again.
    Core::Types::Uuid identifier = GetIdentifier();
    element->GetGuid(context, u"Identifier", identifier);
    SetIdentifier(identifier);
    ReadLibraryTree(context, element);
    const struct
    {
        const char16_t* key;
        DocumentProperty<String>* text;
    } texts[] = {{u"Make", &Make}, {u"Code", &Code}, {u"Name", &Name}, {u"PartNo", &PartNo}, {u"Origin", &Origin}};
    for (const auto& entry : texts)
    {
        String value;
        // A text that cannot be read leaves its property as it was, unlike the stream reader,
        // which assigns all five.
        if (element->GetString(context, entry.key, value))
            *entry.text->GetValuePointer() = NonNull(value);
    }
}

bool CatalogueItem::WriteHeadTree(StreamingContext& context, BlockTree* element, std::uint32_t recognized) const
{
    return element->AddGuid(context, u"Identifier", GetIdentifier()) &&
           WriteLibraryTree(context, element, recognized) &&
           element->AddString(context, u"Make", NonNull(Make.Get())) &&
           element->AddString(context, u"Code", NonNull(Code.Get())) &&
           element->AddString(context, u"Name", NonNull(Name.Get())) &&
           element->AddString(context, u"PartNo", NonNull(PartNo.Get())) &&
           element->AddString(context, u"Origin", NonNull(Origin.Get()));
}

void CatalogueItem::ReadHeadStream(Core::IO::StreamReader& reader)
{
    SetIdentifier(reader.ReadGuid());
    ReadLibraryStream(reader);
    // This order is the stored format and must match the list in WriteHeadStream; swapping two
    // entries in one place would exchange those texts on loading.
    for (DocumentProperty<String>* text : {&Make, &Code, &Name, &PartNo, &Origin})
        *text->GetValuePointer() = NonNull(reader.ReadString());
}

void CatalogueItem::WriteHeadStream(Core::IO::StreamWriter& writer, std::uint32_t recognized) const
{
    writer.WriteGuid(GetIdentifier());
    WriteLibraryStream(writer, recognized);
    for (const DocumentProperty<String>* text : {&Make, &Code, &Name, &PartNo, &Origin})
        writer.WriteString(NonNull(text->Get()));
}

} // namespace Model::Base
