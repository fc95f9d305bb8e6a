/*
 * Creates, copies, compares, reads and writes colour filters. Both readers build the filter in a
 * unique_ptr, read its head first, write the values straight into the property storage, and hand
 * the filter to the caller only on success. The tree form chooses how the colour is held by the
 * filter's own scheme revision, while the stream form goes by the file version of the context.
 * Each writer makes the same choice as its reader, so the two must change together. Creation,
 * destruction and every notified change advance one shared beam content revision.
 */
#include "Model/Base/Library/Filter.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Library/BeamContentRevision.h"

#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;

namespace
{

constexpr CatalogueItem::TextIds FilterTexts{Filter::MakeId, Filter::CodeId, Filter::NameId, Filter::PartNoId,
                                             Filter::OriginId};

// Tags old 8-bit colours with the fixed reference temperature, since neither old form stores one.
FilterColor FromBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return FilterColor::FromSRGBBytes(red, green, blue, Filter::SRGBReferenceTemperature);
}

} // namespace

Filter::Filter(Document* document) : CatalogueItem(document, TypeId, FilterTexts)
{
    // Even a filter that a reader drops after a failure moves the revision, once here and once in
    // the destructor.
    BeamContentRevision::Advance();
}

Filter::~Filter()
{
    BeamContentRevision::Advance();
}

void Filter::Notify(const Change& change)
{
    // Advanced first, so whatever the base class reaches while passing the change on already sees
    // the new revision.
    BeamContentRevision::Advance();
    CatalogueItem::Notify(change);
}

Filter* Filter::Clone(Document* target) const
{
    auto copy = std::make_unique<Filter>(target);
    CopyCatalogueFields(*copy);
    copy->Color.Set(Color.Get(), false);
    copy->HorizontalFrost.Set(HorizontalFrost.Get(), false);
    copy->VerticalFrost.Set(VerticalFrost.Get(), false);
    return copy.release();
}

bool Filter::Equals(const Filter& other) const
{
    const FilterColor& a = Color.Get();
    const FilterColor& b = other.Color.Get();
    return HasSameTexts(other) && a.x == b.x && a.y == b.y && a.Y == b.Y &&
           HorizontalFrost.Get() == other.HorizontalFrost.Get() && VerticalFrost.Get() == other.VerticalFrost.Get();
}

Core::Types::Color Filter::GetDisplayColor() const
{
    return Color.Get().ToDisplayColor();
}

Core::Types::AcesCgColor Filter::GetAcesColor(float lampKelvin) const
{
    return Color.Get().ToAcesColor(lampKelvin);
}

Filter* Filter::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"Filter"))
        return nullptr;
    auto filter = std::make_unique<Filter>(document);
    // Must come before the colour: the branch below tests LibrarySchemeRevision, which belongs to
    // the head.
    filter->ReadHeadTree(context, element);
    FilterColor& colour = *filter->Color.GetValuePointer();
    if (filter->LibrarySchemeRevision < XyySchemeRevision)
    {
        Core::Types::Color bytes;
        // If no colour is delivered, the filter keeps the D65 white with Y = 1 from its
        // constructor.
        if (element->GetColor(context, u"Color", bytes))
            colour = FromBytes(bytes.red, bytes.green, bytes.blue);
    }
    else
    {
        // The cast passes only the x, y and Y part of the colour; the reference temperature is a
        // separate value, read next.
        element->GetColor3f(context, u"XyyColor", static_cast<Core::Types::XyyColor&>(colour));
        element->GetDword(context, u"XyyColorRefTemp", colour.ReferenceTemperature);
    }
    element->GetDword(context, u"HorizontalFrost", *filter->HorizontalFrost.GetValuePointer());
    element->GetDword(context, u"VerticalFrost", *filter->VerticalFrost.GetValuePointer());
    // One test at the end covers the head and all values, because the single reads above do not
    // stop on failure.
    if (context.HasFailed())
        return nullptr;
    return filter.release();
}

Filter* Filter::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader, Document* document)
{
    auto filter = std::make_unique<Filter>(document);
    filter->ReadHeadStream(reader);
    FilterColor& colour = *filter->Color.GetValuePointer();
    if (context.GetFileVersion() < VersionXyyColor)
    {
        const std::uint32_t packed = reader.ReadUInt32();
        // Red is the lowest byte and the top byte is ignored: 0xFF0080FF gives red 255, green 128,
        // blue 0.
        colour = FromBytes(std::uint8_t(packed), std::uint8_t(packed >> 8), std::uint8_t(packed >> 16));
    }
    else
    {
        colour.ReadStream(reader);
    }
    *filter->HorizontalFrost.GetValuePointer() = reader.ReadFloat();
    *filter->VerticalFrost.GetValuePointer() = reader.ReadFloat();
    return FinishStreamRead(std::move(filter), context, reader);
}

BlockTree* Filter::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    // The lambda's result tells WriteElement whether all children were added; after the first
    // failure the && chain adds no more.
    return WriteElement(context, parent, u"Filter", RecognizedSchemeRevision, [&](BlockTree* element) {
        const FilterColor& colour = Color.Get();
        bool written = element->AddColor(context, u"Color", GetDisplayColor());
        // The readers take the colour of these filters from here only; "Color" alone would lose it.
        if (written && LibrarySchemeRevision >= XyySchemeRevision)
        {
            written = element->AddVector3f(context, u"XyyColor",
                                           Core::Types::Composite::Vector3f(colour.x, colour.y, colour.Y)) &&
                      element->AddFloat(context, u"XyyColorRefTemp", colour.ReferenceTemperature);
        }
        return written && element->AddFloat(context, u"HorizontalFrost", HorizontalFrost.Get()) &&
               element->AddFloat(context, u"VerticalFrost", VerticalFrost.Get());
    });
}

void Filter::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    WriteHeadStream(writer, RecognizedSchemeRevision);
    const FilterColor& colour = Color.Get();
    // Stream fields carry no names, so their order and the version test here must match ReadStream
    // exactly.
    if (context.GetFileVersion() < VersionXyyColor)
        writer.WriteUInt32(colour.ToPackedSRGB());
    else
        colour.WriteStream(writer);
    writer.WriteFloat(HorizontalFrost.Get());
    writer.WriteFloat(VerticalFrost.Get());
    // The method returns nothing, so a writer failure reaches the caller only through the context.
    if (writer.HasFailed())
        context.SetFailed();
}

} // namespace Model::Base
