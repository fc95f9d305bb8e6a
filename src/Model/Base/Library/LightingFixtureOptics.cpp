/*
 * Reads, writes, copies and describes the optics of a light source. Both stored forms treat the
 * zoom range as two ends of the same shape: a helper for each form and direction handles one end,
 * and is called for the minimum end first and then for the maximum end. Failures gather in the
 * context, the reader or the writer and are tested after the last field, so a half-read object is
 * dropped instead of returned. The text methods build on each other: the description uses the
 * field text, which shows angles or throw ratios and merges equal ends.
 */
#include "Model/Base/Library/LightingFixtureOptics.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/Expression.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Expression;
using Core::Types::String;

namespace
{

// The keys of one end of the zoom range in the block tree.
struct EndKeys
{
    // Written with the average of the two angles and read into both; the two keys after it are
    // read but not written by this code.
    const char16_t* angle;
    const char16_t* horizontal;
    const char16_t* vertical;
    const char16_t* lumen;
    const char16_t* table;
};
constexpr EndKeys MinimumKeys{u"MinFieldAngle", u"MinFieldHorizontalAngle", u"MinFieldVerticalAngle", u"MinFieldLumen",
                              u"MinFieldIesData"};
constexpr EndKeys MaximumKeys{u"MaxFieldAngle", u"MaxFieldHorizontalAngle", u"MaxFieldVerticalAngle", u"MaxFieldLumen",
                              u"MaxFieldIesData"};

// One end's fields, as the readers and writers see them.
struct End
{
    // References into the optics being read, so an assignment made through this bundle lands in
    // the object itself.
    float& horizontal;
    float& vertical;
    float& lumen;
    Core::Types::Ref<IesData>& table;
};

void ReadTreeEnd(StreamingContext& context, const BlockTree* element, const EndKeys& keys, End end)
{
    // Goes through a local because one stored number fills two fields, which are touched only when
    // the key was read.
    float angle = 0.0f;
    if (element->GetDword(context, keys.angle, angle))
    {
        end.horizontal = angle;
        end.vertical = angle;
    }
    // These come after the combined key so that they can override it: 20 under the combined key
    // and 30 under the vertical one give an end of 20 by 30. A missing key leaves the value set
    // above.
    element->GetDword(context, keys.horizontal, end.horizontal);
    element->GetDword(context, keys.vertical, end.vertical);
    element->GetDword(context, keys.lumen, end.lumen);
    // An end without a table element keeps its null reference. A table that does not read is
    // noticed by the caller through the context.
    if (const BlockTree* table = element->FindChild(keys.table))
        end.table = IesData::ReadTree(context, table);
}

void WriteTreeEnd(StreamingContext& context, BlockTree* element, const EndKeys& keys, float horizontal, float vertical,
                  float lumen, const IesData* table)
{
    // Only the average goes into the tree: an end of 20 by 30 is written as 25 and reads back as
    // 25 by 25.
    element->AddFloat(context, keys.angle, (horizontal + vertical) / 2);
    element->AddFloat(context, keys.lumen, lumen);
    if (table)
        table->WriteTree(context, element, keys.table);
}

void ReadStreamEnd(StreamingContext& context, Core::IO::StreamReader& reader, End end)
{
    // Strictly newer: a file of exactly this version still has the one-angle layout.
    // WriteStreamEnd tests the same condition and the two must stay in step, because the stream
    // has no keys by which a reader could find its place again.
    if (context.GetFileVersion() > LightingFixtureOptics::VersionTwoAngles)
    {
        end.horizontal = reader.ReadFloat();
        end.vertical = reader.ReadFloat();
    }
    else
        end.horizontal = end.vertical = reader.ReadFloat();
    end.lumen = reader.ReadFloat();
    const bool hasTable = reader.ReadUInt8() != 0;
    // The flag byte means nothing once a read has failed, so no table record is started in that
    // case.
    if (hasTable && !reader.HasFailed() && !context.HasFailed())
        end.table = IesData::ReadStream(context, reader);
}

void WriteStreamEnd(StreamingContext& context, Core::IO::StreamWriter& writer, float horizontal, float vertical,
                    float lumen, const IesData* table)
{
    if (context.GetFileVersion() > LightingFixtureOptics::VersionTwoAngles)
    {
        writer.WriteFloat(horizontal);
        writer.WriteFloat(vertical);
    }
    else
        writer.WriteFloat((horizontal + vertical) / 2);
    writer.WriteFloat(lumen);
    // Written for a missing table as well, since the reader consumes this byte before it decides
    // whether a table follows.
    writer.WriteUInt8(table ? 1 : 0);
    if (table)
        table->WriteStream(context, writer);
}

// Keeps the formatting flags in one place, so the numbers in these texts differ only in their
// kind.
String FormatNumber(float value, int kind)
{
    return Expression::FormatValue(value, kind, false, true);
}

// "{0} x {1}" of the two angles when they differ, else the one angle.
String EndAngleText(float horizontal, float vertical)
{
    // The comparison is exact. An end read from a single stored angle has the same float in both
    // fields and so takes the one-angle form below.
    if (horizontal != vertical)
        return String(u"{0} x {1}", String::Constant)
            .Format(FormatNumber(horizontal, Expression::Angle))
            .Format(FormatNumber(vertical, Expression::Angle));
    return FormatNumber(horizontal, Expression::Angle);
}

// Throw ratio of a full field angle in degrees, with the single-precision π.
float ThrowRatio(float angle)
{
    // For 90 degrees the tangent of the half angle is 1 and the ratio is 0.5; for 20 degrees it is
    // about 2.84, so a narrower field gives a larger ratio.
    const float radians = angle * 3.1415927f / 180.0f;
    return 1.0f / (2.0f * std::tan(radians / 2.0f));
}

String Range(const String& minimum, const String& maximum)
{
    return String(u"{0} - {1}", String::Constant).Format(minimum).Format(maximum);
}

// Adds a copy of the text to the list; false when memory ran out.
bool AddText(Core::Types::Collections::PtrList<String>& texts, const String& text)
{
    // The list holds pointers to texts it owns, so it needs a heap copy of its own. A failed
    // allocation gives null here, and the append is then skipped.
    String* copy = new (std::nothrow) String(text);
    return copy && texts.AppendOwned(copy);
}

} // namespace

LightingFixtureOptics::LightingFixtureOptics(Document* document) : ProjectItem(document, TypeId) {}

// Gives up this object's references to the tables; a table that a clone still refers to stays
// alive.
LightingFixtureOptics::~LightingFixtureOptics() = default;

LightingFixtureOptics* LightingFixtureOptics::ReadTree(StreamingContext& context, const BlockTree* element,
                                                       Document* document)
{
    if (!element || !(element->GetName() == u"Optics"))
        return nullptr;
    // Owns the object until the release at the end, so each early return also deletes it.
    std::unique_ptr<LightingFixtureOptics> optics(new (std::nothrow) LightingFixtureOptics(document));
    if (!optics)
    {
        context.SetFailed();
        return nullptr;
    }
    // Single results are not looked at: a missing key keeps the field's initial value, and a value
    // that does not fit shows up in the context check at the end.
    element->GetGuid(context, u"LibraryIdentifier", optics->LibraryIdentifier);
    element->GetString(context, u"Name", optics->Name);
    element->GetDword(context, u"Rating", optics->Rating);
    // The initialisers must follow the member order of End. The first three are all float
    // references, so a swapped pair would still compile.
    ReadTreeEnd(context, element, MinimumKeys,
                End{optics->MinFieldHorizontalAngle, optics->MinFieldVerticalAngle, optics->MinFieldLumen,
                    optics->MinFieldIesData});
    ReadTreeEnd(context, element, MaximumKeys,
                End{optics->MaxFieldHorizontalAngle, optics->MaxFieldVerticalAngle, optics->MaxFieldLumen,
                    optics->MaxFieldIesData});
    if (context.HasFailed())
        return nullptr;
    return optics.release();
}

LightingFixtureOptics* LightingFixtureOptics::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader,
                                                         Document* document)
{
    std::unique_ptr<LightingFixtureOptics> optics(new (std::nothrow) LightingFixtureOptics(document));
    if (!optics)
    {
        context.SetFailed();
        return nullptr;
    }
    // The order of these reads is the record layout and must match WriteStream field for field.
    optics->LibraryIdentifier = reader.ReadGuid();
    optics->Name = reader.ReadString();
    optics->Rating = reader.ReadFloat();
    ReadStreamEnd(context, reader,
                  End{optics->MinFieldHorizontalAngle, optics->MinFieldVerticalAngle, optics->MinFieldLumen,
                      optics->MinFieldIesData});
    ReadStreamEnd(context, reader,
                  End{optics->MaxFieldHorizontalAngle, optics->MaxFieldVerticalAngle, optics->MaxFieldLumen,
                      optics->MaxFieldIesData});
    if (reader.HasFailed() || context.HasFailed())
    {
        // Carries a reader failure over to the context, where the caller looks for it.
        context.SetFailed();
        return nullptr;
    }
    return optics.release();
}

BlockTree* LightingFixtureOptics::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* element = BlockTree::Create(u"Optics", parent);
    if (!element)
    {
        context.SetFailed();
        return nullptr;
    }
    element->AddGuid(context, u"LibraryIdentifier", LibraryIdentifier);
    element->AddString(context, u"Name", Name);
    element->AddFloat(context, u"Rating", Rating);
    WriteTreeEnd(context, element, MinimumKeys, MinFieldHorizontalAngle, MinFieldVerticalAngle, MinFieldLumen,
                 MinFieldIesData.Get());
    WriteTreeEnd(context, element, MaximumKeys, MaxFieldHorizontalAngle, MaxFieldVerticalAngle, MaxFieldLumen,
                 MaxFieldIesData.Get());
    if (context.HasFailed())
    {
        // The element was created under the parent, so deleting it keeps an incomplete node out of
        // the tree.
        delete element;
        return nullptr;
    }
    return element;
}

bool LightingFixtureOptics::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    writer.WriteGuid(LibraryIdentifier);
    writer.WriteString(Name);
    writer.WriteFloat(Rating);
    WriteStreamEnd(context, writer, MinFieldHorizontalAngle, MinFieldVerticalAngle, MinFieldLumen,
                   MinFieldIesData.Get());
    WriteStreamEnd(context, writer, MaxFieldHorizontalAngle, MaxFieldVerticalAngle, MaxFieldLumen,
                   MaxFieldIesData.Get());
    if (writer.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return false;
    }
    return true;
}

LightingFixtureOptics* LightingFixtureOptics::Clone(Document* target) const
{
    auto* copy = new (std::nothrow) LightingFixtureOptics(target);
    if (!copy)
        return nullptr;
    // A field added to the class needs a line here too, or the copy silently keeps that field's
    // initial value.
    copy->LibraryIdentifier = LibraryIdentifier;
    copy->Name = Name;
    copy->HasDistinctName = HasDistinctName;
    copy->Rating = Rating;
    copy->MinFieldHorizontalAngle = MinFieldHorizontalAngle;
    copy->MinFieldVerticalAngle = MinFieldVerticalAngle;
    copy->MinFieldLumen = MinFieldLumen;
    copy->MinFieldIesData = MinFieldIesData;
    copy->MaxFieldHorizontalAngle = MaxFieldHorizontalAngle;
    copy->MaxFieldVerticalAngle = MaxFieldVerticalAngle;
    copy->MaxFieldLumen = MaxFieldLumen;
    copy->MaxFieldIesData = MaxFieldIesData;
    return copy;
}

String LightingFixtureOptics::GetFieldAngleText(bool throwRatio) const
{
    if (throwRatio)
    {
        // Works on the average angles: an end of 20 by 30 counts as 25 degrees, a ratio of about
        // 2.26.
        const float minimum = ThrowRatio(GetAverageMinFieldAngle());
        const float maximum = ThrowRatio(GetAverageMaxFieldAngle());
        if (minimum == maximum)
            return FormatNumber(minimum, Expression::Ratio);
        return Range(FormatNumber(minimum, Expression::Ratio), FormatNumber(maximum, Expression::Ratio));
    }
    const String minimum = EndAngleText(MinFieldHorizontalAngle, MinFieldVerticalAngle);
    const String maximum = EndAngleText(MaxFieldHorizontalAngle, MaxFieldVerticalAngle);
    // Compares the finished texts, so ends whose angles differ but format alike are shown once.
    if (minimum == maximum)
        return minimum;
    return Range(minimum, maximum);
}

String LightingFixtureOptics::GetDescription(bool throwRatio, bool withFlux, String extra) const
{
    Core::Types::Collections::PtrList<String> texts;
    if (!Name.IsEmpty())
        AddText(texts, Name);
    // A sole optics never counts as distinctly named, so its name is followed by the field text,
    // just as for names shared between several optics.
    if (Name.IsEmpty() || !HasDistinctName)
        AddText(texts, GetFieldAngleText(throwRatio));
    // The minimum end may carry the larger flux: 8000 and 6000 give 8000.
    if (withFlux)
        AddText(texts, FormatNumber(std::max(MinFieldLumen, MaxFieldLumen), Expression::LuminousFlux));
    if (!extra.IsEmpty() && HasIesData())
        AddText(texts, extra);
    // The parts appear in the order they were added above.
    return String::Join(texts, String(u", ", String::Constant));
}

} // namespace Model::Base
