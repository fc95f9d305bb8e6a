/*
 * Builds, clones, stores and reads gobos, keeps their copies within a project in step, and serves
 * the facets of the prism kinds from a constant table. Setting one of the synchronized fields
 * arrives in Notify, which renews the identifier and sends a SynchronizationVisitor over the
 * project. The visitor gives gobos with the old identifier the new value and identifier, with
 * their synchronizing flag raised meanwhile. Cloning and reading place images in the image store
 * of the receiving document. The stream reader and writer share one field order and must change
 * together.
 */
#include "Model/Base/Library/Gobo.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Library/BeamContentRevision.h"
#include "Model/Base/Document/ProjectServices.h"

#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Ref;
using Core::Types::String;

namespace
{

constexpr CatalogueItem::TextIds GoboTexts{Gobo::MakeId, Gobo::CodeId, Gobo::NameId, Gobo::PartNoId, Gobo::OriginId};

// The float nearest to the angle in radians.
constexpr float Degrees(double degrees)
{
    // The product is formed in double and rounded to float once, at the end: 180 gives 3.1415927.
    return static_cast<float>(degrees * 3.14159265358979323846 / 180.0);
}

using Facet = Gobo::PrismFacet;

// Each facet is an offset followed by an angle. The spread in Prisms is a separate literal, so
// changing an offset means changing it there too: here 1 + 2 x 0.35 = 1.7.
constexpr Facet Prism12[] = {{0.35f, Degrees(0)}, {0.35f, Degrees(180)}};
constexpr Facet Prism13[] = {{0.25f, Degrees(0)}, {0.25f, Degrees(120)}, {0.25f, Degrees(240)}};
constexpr Facet Prism14[] = {{0.32f, Degrees(0)}, {0.32f, Degrees(90)}, {0.32f, Degrees(180)}, {0.32f, Degrees(270)}};
// The first facet sits in the centre; with offset 0 its angle has no effect. The outer four give 1
// + 2 x 0.33 = 1.66.
constexpr Facet Prism15[] = {
    {0.0f, Degrees(0)}, {0.33f, Degrees(0)}, {0.33f, Degrees(90)}, {0.33f, Degrees(180)}, {0.33f, Degrees(270)}};
constexpr Facet Prism16[] = {{0.0f, Degrees(0)},   {0.3f, Degrees(0)},   {0.3f, Degrees(72)},
                             {0.3f, Degrees(144)}, {0.3f, Degrees(216)}, {0.3f, Degrees(288)}};
constexpr Facet Prism17[] = {{0.0f, Degrees(0)},   {0.3f, Degrees(0)},   {0.3f, Degrees(60)}, {0.3f, Degrees(120)},
                             {0.3f, Degrees(180)}, {0.3f, Degrees(240)}, {0.3f, Degrees(300)}};
// A ring without a centre facet: eight facets 45 degrees apart, with a spread of 1 + 2 x 0.55 =
// 2.1.
constexpr Facet Prism18[] = {{0.55f, Degrees(0)},   {0.55f, Degrees(45)},  {0.55f, Degrees(90)},
                             {0.55f, Degrees(135)}, {0.55f, Degrees(180)}, {0.55f, Degrees(225)},
                             {0.55f, Degrees(270)}, {0.55f, Degrees(315)}};
constexpr Facet Prism19[] = {{0.0f, Degrees(0)},   {0.3f, Degrees(0)},   {0.3f, Degrees(45)},
                             {0.3f, Degrees(90)},  {0.3f, Degrees(135)}, {0.3f, Degrees(180)},
                             {0.3f, Degrees(225)}, {0.3f, Degrees(270)}, {0.3f, Degrees(315)}};
// A row to one side: the angle is the same throughout and the offset grows by 0.5 to 2.0, giving 1
// + 2 x 2.0 = 5.
constexpr Facet Prism20[] = {
    {0.0f, Degrees(180)}, {0.5f, Degrees(180)}, {1.0f, Degrees(180)}, {1.5f, Degrees(180)}, {2.0f, Degrees(180)}};
constexpr Facet Prism21[] = {{0.45f, Degrees(0)},   {0.45f, Degrees(60)},  {0.45f, Degrees(120)},
                             {0.45f, Degrees(180)}, {0.45f, Degrees(240)}, {0.45f, Degrees(300)}};
// A straight row through the centre in steps of 0.7, running from 1.4 on one side to 1.4 on the
// other; the spread is 1 + 2 x 1.4 = 3.8.
constexpr Facet Prism22[] = {
    {1.4f, Degrees(0)}, {0.7f, Degrees(0)}, {0.0f, Degrees(0)}, {0.7f, Degrees(180)}, {1.4f, Degrees(180)}};
// Also a row in steps of 0.7, but without a centre facet: the inner two lie 0.35 to either side,
// again 0.7 apart.
constexpr Facet Prism23[] = {{1.75f, Degrees(0)},   {1.05f, Degrees(0)},   {0.35f, Degrees(0)},
                             {0.35f, Degrees(180)}, {1.05f, Degrees(180)}, {1.75f, Degrees(180)}};

struct Prism
{
    // Points into the constant arrays above, which live as long as the program, so callers can
    // keep it and must not free it.
    const Facet* facets;
    std::uint32_t count;
    float spread;
};

// The count is deduced from the array itself and so cannot disagree with it.
template <std::size_t N> constexpr Prism Entry(const Facet (&facets)[N], float spread)
{
    return Prism{facets, static_cast<std::uint32_t>(N), spread};
}

// Kinds 12 to 23 in order. The spread factor is 1 + 2 x the largest offset, except for the three round prisms
// with a centre facet and offsets of 0.3, which widen by 5/3.
constexpr Prism Prisms[] = {
    Entry(Prism12, 1.7f),        Entry(Prism13, 1.5f),        Entry(Prism14, 1.64f), Entry(Prism15, 1.66f),
    Entry(Prism16, 5.0f / 3.0f), Entry(Prism17, 5.0f / 3.0f), Entry(Prism18, 2.1f),  Entry(Prism19, 5.0f / 3.0f),
    Entry(Prism20, 5.0f),        Entry(Prism21, 1.9f),        Entry(Prism22, 3.8f),  Entry(Prism23, 4.5f),
};
// A kind added to the range without an entry, or the reverse, stops the build: 23 - 12 + 1 = 12
// entries. The order of the entries is not checked.
static_assert(std::size(Prisms) == Gobo::LastPrism - Gobo::FirstPrism + 1);

// Keep in step with the switch in VisitGobo: a code accepted here without a case there would give
// the copies the new identifier but not the new value. Tags and the code text are not carried.
bool IsSynchronizedCode(std::uint32_t code)
{
    return code == Gobo::MakeId || code == Gobo::NameId || code == Gobo::GoboTypeId || code == Gobo::ImageId;
}

} // namespace

Gobo::Gobo(Document* document) : CatalogueItem(document, TypeId, GoboTexts)
{
    BeamContentRevision::Advance();
}

Gobo::~Gobo()
{
    BeamContentRevision::Advance();
}

void Gobo::Notify(const Change& change)
{
    BeamContentRevision::Advance();
    // A detached gobo, as in Clone, carries nothing, nor does a copy that a visitor is changing,
    // nor an undo or redo.
    if (IsAttached() && IsSynchronizedCode(change.code) && !synchronizing && !change.IsUndoRedo())
    {
        if (ProjectServices* project = ProjectServices::Of(this))
        {
            // Taken before the new identifier is set, because the visitor finds the copies by it.
            const Core::Types::Uuid oldIdentifier = GetIdentifier();
            SetIdentifier(Core::Types::Uuid::Create());
            SynchronizationVisitor visitor(*this, oldIdentifier, change.code, change.IsRecorded());
            project->Accept(visitor, false);
        }
    }
    CatalogueItem::Notify(change);
}

// Unlike the frame list visitors this one leaves frameContents alone, since FrameList::Accept
// reaches the gobos of a wheel only while it is set.
Gobo::SynchronizationVisitor::SynchronizationVisitor(const Gobo& source, const Core::Types::Uuid& oldIdentifier,
                                                     std::uint32_t code, bool recorded)
    : ProjectVisitor(FilterAll, ScopeProject), source(source), oldIdentifier(oldIdentifier), code(code),
      recorded(recorded)
{
}

void Gobo::SynchronizationVisitor::VisitGobo(Gobo* gobo, std::uint32_t)
{
    if (gobo == &source || !(gobo->GetIdentifier() == oldIdentifier))
        return;
    // Raised before the Set calls below, each of which would otherwise let the copy's Notify start
    // a round of its own.
    gobo->synchronizing = true;
    gobo->SetIdentifier(source.GetIdentifier());
    switch (code)
    {
    case MakeId:
        gobo->Make.Set(source.Make.Get(), recorded);
        break;
    case NameId:
        gobo->Name.Set(source.Name.Get(), recorded);
        break;
    case GoboTypeId:
        gobo->Type.Set(source.Type.Get(), recorded);
        break;
    case ImageId:
        // The copy shares the source's image reference; Clone, which may cross into another
        // document, goes through CopyToStore instead.
        gobo->Image.Set(source.Image.Get(), recorded);
        break;
    default:
        break;
    }
    gobo->synchronizing = false;
}

Gobo* Gobo::Clone(Document* target) const
{
    auto copy = std::make_unique<Gobo>(target);
    // Keeping the identifier is what makes the clone a copy that later synchronisations find.
    copy->SetIdentifier(GetIdentifier());
    CopyCatalogueFields(*copy);
    copy->Type.Set(Type.Get(), false);
    copy->Tags.Set(Tags.Get(), false);
    copy->Image.Set(ImageStoredImage::CopyToStore(Image.Get(), ProjectServices::ImageStoreOf(target)), false);
    return copy.release();
}

const Gobo::PrismFacet* Gobo::GetPrismFacets(std::int32_t kind, float& spread, std::uint32_t& count)
{
    // Outside the range neither spread nor count is written, so callers must test the result
    // before using them.
    if (kind < FirstPrism || kind > LastPrism)
        return nullptr;
    // Kind 14 gives index 2: four facets and a spread of 1.64.
    const Prism& prism = Prisms[kind - FirstPrism];
    spread = prism.spread;
    count = prism.count;
    return prism.facets;
}

Gobo* Gobo::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"Gobo"))
        return nullptr;
    auto gobo = std::make_unique<Gobo>(document);
    gobo->ReadHeadTree(context, element);
    element->GetDword(context, u"Type", *gobo->Type.GetValuePointer());
    if (const BlockTree* image = element->FindChild(u"Image"))
    {
        // An image that does not read leaves the property as constructed; whether the gobo is kept
        // is decided by the context test below.
        if (Ref<ImageStoredImage> read = ImageStoredImage::ReadTree(ProjectServices::ImageStoreOf(document), context, image))
            *gobo->Image.GetValuePointer() = std::move(read);
    }
    String tags;
    if (element->GetString(context, u"Tags", tags) && tags.IsNotNull())
        *gobo->Tags.GetValuePointer() = tags;
    if (context.HasFailed())
        return nullptr;
    return gobo.release();
}

Gobo* Gobo::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader, Document* document)
{
    auto gobo = std::make_unique<Gobo>(document);
    // The head, type, image mark, image and tags follow the order of WriteStream.
    gobo->ReadHeadStream(reader);
    *gobo->Type.GetValuePointer() = static_cast<Types>(reader.ReadInt32());
    // The mark says whether image data follows. The reader is tested after it, so a failed read
    // does not go on into an image.
    if (reader.ReadUInt8() != 0 && !reader.HasFailed())
        *gobo->Image.GetValuePointer() = ImageStoredImage::ReadStream(ProjectServices::ImageStoreOf(document), context, reader);
    const String tags = reader.ReadString();
    if (tags.IsNotNull())
        *gobo->Tags.GetValuePointer() = tags;
    return FinishStreamRead(std::move(gobo), context, reader);
}

BlockTree* Gobo::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    return WriteElement(context, parent, u"Gobo", RecognizedSchemeRevision, [&](BlockTree* element) {
        bool written = element->AddDword(context, u"Type", Type.Get());
        // A failing image write fails the element.
        if (written && Image.Get())
            written = Image.Get()->WriteTree(context, element, String(u"Image")) != nullptr;
        const String& tags = Tags.Get();
        // Null tags are stored as an empty text, so the key is written either way.
        return written && element->AddString(context, u"Tags", tags.IsNotNull() ? tags : String(u""));
    });
}

void Gobo::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    WriteHeadStream(writer, RecognizedSchemeRevision);
    writer.WriteInt32(Type.Get());
    const Ref<ImageStoredImage>& image = Image.Get();
    // The mark must be written without an image too, or the reader would take the start of the
    // tags for it.
    writer.WriteUInt8(image ? 1 : 0);
    if (image)
        image->WriteStream(context, writer);
    writer.WriteString(Tags.Get().IsNotNull() ? Tags.Get() : String(u""));
    // Write failures are collected by the writer and reach the context only here.
    if (writer.HasFailed())
        context.SetFailed();
}

} // namespace Model::Base
