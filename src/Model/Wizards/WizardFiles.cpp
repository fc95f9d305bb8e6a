// The stored forms of set pieces: the kind table by which both readers dispatch, the common head, the kinds'
// values and the parts' materials (or colours) in each form.
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Wizards/Actor.h"
#include "Model/Wizards/Arch.h"
#include "Model/Wizards/BlackBox.h"
#include "Model/Wizards/Box.h"
#include "Model/Wizards/Curtain.h"
#include "Model/Wizards/Cylinder.h"
#include "Model/Wizards/CylinderHull.h"
#include "Model/Wizards/FlatScreen.h"
#include "Model/Wizards/Panel.h"
#include "Model/Wizards/Proscenium.h"
#include "Model/Wizards/Speaker.h"
#include "Model/Wizards/SphereHull.h"
#include "Model/Wizards/StageDeck.h"
#include "Model/Wizards/Staircase.h"
#include "Model/Wizards/Triangle.h"
#include "Model/Wizards/Wizard.h"

#include <algorithm>
#include <array>
#include <memory>

namespace Model::Wizards
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Color;
using Core::Types::String;
using Model::Base::Document;
using Model::Base::Material;

namespace
{

// One kind of set piece: its element name and how a new one is made (null: a kind this version cannot read).
struct KindRow
{
    // Compared with the element name in Wizard::ReadTree and written as the element name by
    // WriteTreeContent, so changing one changes the stored form. Null marks a row that the list
    // below did not fill.
    const char16_t* name;
    // The readers treat a null pointer differently: the tree reader passes over the element, while
    // the stream reader fails.
    Wizard* (*make)(Document* document);
};

// Gives the kinds one function signature, so that a plain pointer fits in the table. The new
// object belongs to the caller, and the readers put it in a unique_ptr at once.
template <typename T> Wizard* Make(Document* document)
{
    return new T(document);
}

// By kind code, which is also the reader order of the tree form; each kind's element is named after its class.
constexpr std::array<KindRow, Wizard::KindCount> KindTable = [] {
    // Value-initialised, so a code that the list leaves out keeps a null name and stops the build
    // at the assertion below.
    std::array<KindRow, Wizard::KindCount> table{};
// The empty u"" joined to the stringised name makes it a UTF-16 literal: Box becomes u"Box". The
// table is built at compile time, so a code outside the array does not compile.
#define SHOWDECK_STORED_SET_PIECE(Name, Code) table[Code] = {u"" #Name, &Make<Name>};
#include "Model/Base/Document/StoredClasses.inc"
    return table;
}();

// The kind codes run from 0 without a gap.
static_assert(std::ranges::all_of(KindTable, [](const KindRow& row) { return row.name != nullptr; }));

// One prefix for reading and writing the label's keys, so that the two cannot drift apart. The
// string is made on the first call, which keeps it independent of the order in which globals are
// initialised.
const String& LabelPrefix()
{
    static const String prefix(u"UnitAnnotation");
    return prefix;
}

} // namespace

// Takes the bytes lowest first, the order in which WordOfColour packs red, green, blue and alpha:
// 0x80FF4020 is split into 0x20, 0x40, 0xFF and 0x80.
Color Wizard::ColourOfWord(std::uint32_t word)
{
    return Color(std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16), std::uint8_t(word >> 24));
}

std::uint32_t Wizard::WordOfColour(const Color& colour)
{
    // Each channel is widened before it is shifted, since an alpha of 128 or more shifted by 24
    // would not fit a signed int. Red 32, green 64, blue 255 and alpha 128 give 0x80FF4020.
    return std::uint32_t(colour.red) | std::uint32_t(colour.green) << 8 | std::uint32_t(colour.blue) << 16 |
           std::uint32_t(colour.alpha) << 24;
}

// Makes the material for a stored colour and transparency. While a project is being read, the
// reading context supplies it for the project document; otherwise it is a copy of source, or a new
// material when source is null, with both values set on it. In that second case the caller owns
// the result.
Material* Wizard::ConvertMaterial(StreamingContext& context, Document* document, const Material* source, Color colour,
                                  float transparency)
{
    Document* project = Model::Base::ProjectServices::ProjectDocumentOf(document);
    if (auto* reading = dynamic_cast<Model::Base::ProjectDeserializationContext*>(&context))
        return reading->ConvertMaterialByIdentifier(project, source, colour, transparency);
    // Held by a unique_ptr until both values are set. The alpha of colour is not used on this
    // path; transparency comes only from its own argument.
    auto material = std::unique_ptr<Material>(source ? source->Clone(document, false) : new Material(document));
    *material->BaseColor.GetValuePointer() =
        Model::Base::MaterialColor::FromRgb8(colour.red, colour.green, colour.blue);
    *material->Transparency.GetValuePointer() = transparency;
    return material.release();
}

// The range is tested before the cast, because a negative code would turn into a huge index.
// WriteTreeContent relies on the null result to refuse an unknown kind.
const char16_t* Wizard::GetKindName(std::int32_t wizardKind)
{
    return wizardKind >= 0 && wizardKind < KindCount ? KindTable[static_cast<std::size_t>(wizardKind)].name : nullptr;
}

// What the readers of both forms share.
struct WizardFiles
{
    // The end of either read: null (the set piece deleted, the context failed) when anything failed; else built
    // unless the kind builds when attached.
    static Wizard* Finish(std::unique_ptr<Wizard> wizard, StreamingContext& context, StreamReader* reader)
    {
        // The tree form passes a null reader. A failure of the stream reader is carried over to
        // the context here, so the caller can tell from the context alone.
        if (context.HasFailed() || (reader && reader->HasFailed()))
        {
            context.SetFailed();
            return nullptr;
        }
        // Building comes last, when the fields, values and materials are in place.
        if (!wizard->BuildsWhenAttached())
            wizard->Build();
        return wizard.release();
    }

    // Reads the common fields, then the values, then the materials, and stops at the first
    // failure. The caller has checked that row.make is not null; the unique_ptr deletes the
    // half-read set piece on an early return.
    static Wizard* ReadTree(const KindRow& row, StreamingContext& context, const BlockTree* element, Document* document)
    {
        std::unique_ptr<Wizard> wizard(row.make(document));
        if (!Wizard::ReadTreeFields(*wizard, context, element))
        {
            context.SetFailed();
            return nullptr;
        }
        // Reports failure only through the context, hence the test before the materials.
        wizard->ReadTreeValues(context, element);
        if (!context.HasFailed())
            wizard->ReadTreeMaterials(context, element);
        return Finish(std::move(wizard), context, nullptr);
    }

    // The stream has no keys, so the order of reads must be that of Wizard::WriteStream: fields,
    // label, values, materials. The kind has already been consumed by the caller, who used it to
    // choose the row.
    static Wizard* ReadStream(const KindRow& row, StreamingContext& context, StreamReader& reader, Document* document)
    {
        std::unique_ptr<Wizard> wizard(row.make(document));
        if (!Model::Base::Object::ReadStreamFields(*wizard, context, reader, nullptr))
            return nullptr;
        // WriteStream refuses a set piece without a label, so the label's fields follow the common
        // ones in the records it writes.
        if (WizardAnnotation* label = wizard->GetAnnotation())
            Model::Base::Annotation::ReadStreamFields(*label, context, reader);
        if (!reader.HasFailed() && !context.HasFailed())
            wizard->ReadStreamValues(context, reader);
        // After a failure nothing more is read, and Finish turns the failure into a null result.
        if (!reader.HasFailed() && !context.HasFailed())
            wizard->ReadStreamMaterials(context, reader);
        return Finish(std::move(wizard), context, &reader);
    }
};

// Finds the kind by the element's name. A null result alone does not mean failure: it also stands
// for an element that is no readable set piece, and only the context tells the two apart.
Wizard* Wizard::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || context.HasFailed())
        return nullptr;
    for (const KindRow& row : KindTable)
    {
        if (!(element->GetName() == row.name))
            continue;
        // A kind this version cannot read yet is left out of the project, as an element of no class is.
        return row.make ? WizardFiles::ReadTree(row, context, element, document) : nullptr;
    }
    // A name that is in no row leaves the context as it was, so reading can go on with the next
    // element.
    return nullptr;
}

// Reads the kind code and hands the rest of the record to the reader for that kind. Unlike in the
// tree form, an unknown kind fails the whole read.
Wizard* Wizard::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    // WriteStreamKind puts a header in front of this number; reading starts after that header.
    const std::int32_t kind = reader.ReadInt32();
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    // A record carries no length: one that cannot be read cannot be skipped, so the read ends here.
    if (kind < 0 || kind >= KindCount)
    {
        context.Fail(u"set piece", u"kind {0}, which is no kind of set piece", kind);
        return nullptr;
    }
    const KindRow& row = KindTable[static_cast<std::size_t>(kind)];
    if (!row.make)
    {
        context.Fail(u"set piece", u"kind {0} ({1}), which this version cannot read yet", kind, row.name);
        return nullptr;
    }
    return WizardFiles::ReadStream(row, context, reader, document);
}

// Reads the fields common to the kinds. The label has no element of its own: its plot
// transformations are keys of the set piece's element, told apart by the prefix.
bool Wizard::ReadTreeFields(Wizard& wizard, StreamingContext& context, const BlockTree* element)
{
    if (!Object::ReadTreeFields(wizard, context, element, nullptr))
        return false;
    if (WizardAnnotation* label = wizard.GetAnnotation())
        label->ReadPlotTransformationsTree(context, element, LabelPrefix());
    return !context.HasFailed();
}

bool Wizard::WriteTreeFields(const Wizard& wizard, StreamingContext& context, BlockTree* element)
{
    if (!Object::WriteTreeFields(wizard, context, element))
        return false;
    const WizardAnnotation* label = wizard.GetAnnotation();
    // A missing label is accepted here and its keys are simply not written, whereas WriteStream
    // fails without one.
    return (!label || label->WritePlotTransformationsTree(context, element, LabelPrefix())) && !context.HasFailed();
}

void Wizard::WriteStreamKind(const Wizard& wizard, StreamWriter& writer)
{
    WriteStreamHeader(wizard, writer);
    writer.WriteInt32(wizard.GetWizardKind());
}

// Adds an element named after the kind and fills it in the callback, where && stops at the first
// part that fails. The name alone identifies the kind to ReadTree.
bool Wizard::WriteTreeContent(StreamingContext& context, BlockTree* element) const
{
    const char16_t* name = GetKindName(wizardKind);
    if (!name)
    {
        context.SetFailed();
        return false;
    }
    return WriteNewElement(context, element, String(name), [&](BlockTree* own) {
               return WriteTreeFields(*this, context, own) && WriteTreeValues(context, own) &&
                      WriteTreeMaterials(context, own);
           }) != nullptr;
}

// Writes the record in the order in which WizardFiles::ReadStream takes it apart; a change here
// needs the same change there.
bool Wizard::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    // Tested before the first byte goes out, because the record has no mark for a missing label
    // and the reader would take the following bytes for it.
    const WizardAnnotation* label = GetAnnotation();
    if (!label)
    {
        context.SetFailed();
        return false;
    }
    WriteStreamKind(*this, writer);
    if (!WriteStreamFields(*this, context, writer) || !label->WriteStream(context, writer))
    {
        context.SetFailed();
        return false;
    }
    // These two calls return nothing; a write error shows in the writer and is passed on to the
    // context below.
    WriteStreamValues(context, writer);
    WriteStreamMaterials(context, writer);
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

// Values are matched by position only, so adding, removing or reordering parameters changes the
// stored layout. A failed read is noticed by the caller, not in the loop.
void Wizard::ReadStreamValues(StreamingContext&, StreamReader& reader)
{
    for (const FloatParameter& parameter : parameters)
        *parameter.property->GetValuePointer() = reader.ReadFloat();
}

void Wizard::WriteStreamValues(StreamingContext&, StreamWriter& writer) const
{
    for (const FloatParameter& parameter : parameters)
        writer.WriteFloat(parameter.property->Get());
}

// Here each value has its own key, so the order of the parameters does not matter to the file.
void Wizard::ReadTreeValues(StreamingContext& context, const BlockTree* element)
{
    for (const FloatParameter& parameter : parameters)
        element->GetDword(context, String(parameter.key, String::Constant), *parameter.property->GetValuePointer());
}

bool Wizard::WriteTreeValues(StreamingContext& context, BlockTree* element) const
{
    for (const FloatParameter& parameter : parameters)
        if (!element->AddFloat(context, String(parameter.key, String::Constant), parameter.property->Get()))
            return false;
    return true;
}

// The material form decides what is looked for: nothing for InValues, one colour key per part for
// PartColours, and otherwise a single material that goes to the first part.
void Wizard::ReadTreeMaterials(StreamingContext& context, const BlockTree* element)
{
    Document* document = GetDocument();
    if (GetMaterialForm() == MaterialForm::InValues)
        return;
    if (GetMaterialForm() == MaterialForm::PartColours)
    {
        const std::vector<const char16_t*> keys = GetColourKeys();
        // Stops at the shorter of the two lists, so a part without a key keeps the material it
        // has.
        for (std::size_t i = 0; i < parts.size() && i < keys.size(); ++i)
        {
            // The writer always stores both keys; a file without one gets the colour a part without a material
            // is written with.
            Color colour = GetAbsentColour();
            element->GetColor(context, String(keys[i], String::Constant), colour);
            if (context.HasFailed())
                return;
            parts[i]->Material.SetMaterial(ConvertMaterial(context, document, nullptr, colour, 0.0f), false);
        }
        return;
    }
    if (parts.empty())
        return;
    WizardPart& part = *parts.front();
    element->GetObject(context, u"Material", part.Material);
    if (context.HasFailed())
        return;
    // From this version on the material object holds everything, and the two separate keys below
    // are not looked up.
    if (context.GetFileVersion() >= VersionMaterialKeys)
        return;
    // Old files keep the colour and transparency beside the material; a key that is missing keeps what the
    // material read (or a new material) has.
    const Material* read = part.GetMaterial();
    Color colour = read ? read->BaseColor.Get().ToRgba8() : WizardPart::DefaultFixedColor;
    float transparency = read ? read->Transparency.Get() : 0.0f;
    element->GetColor(context, u"Color", colour);
    element->GetDword(context, u"Transparency", transparency);
    if (context.HasFailed())
        return;
    // The material just read is still held by the part and serves as the source, so the conversion
    // has to finish before SetMaterial replaces it. As arguments are evaluated before the call, it
    // does.
    part.Material.SetMaterial(ConvertMaterial(context, document, read, colour, transparency), false);
}

// Mirrors ReadTreeMaterials: the same forms, the same keys and the same limit on the number of
// parts.
bool Wizard::WriteTreeMaterials(StreamingContext& context, BlockTree* element) const
{
    if (GetMaterialForm() == MaterialForm::InValues)
        return true;
    if (GetMaterialForm() == MaterialForm::PartColours)
    {
        const std::vector<const char16_t*> keys = GetColourKeys();
        for (std::size_t i = 0; i < parts.size() && i < keys.size(); ++i)
            if (!element->AddColor(context, String(keys[i], String::Constant), parts[i]->GetStoredColor()))
                return false;
        return true;
    }
    if (parts.empty())
        return true;
    WizardPart& part = *parts.front();
    return element->AddObject(context, u"Material", part.Material) && !context.HasFailed();
}

// Older files hold one 32-bit colour per part for the PartColours form; otherwise a material
// follows for each part. No count is stored, so the set piece must have the same number of parts
// as when it was written.
void Wizard::ReadStreamMaterials(StreamingContext& context, StreamReader& reader)
{
    Document* document = GetDocument();
    if (GetMaterialForm() == MaterialForm::InValues)
        return;
    if (GetMaterialForm() == MaterialForm::PartColours && context.GetFileVersion() < VersionColourMaterials)
    {
        // The words are all read before the first material is made, so a stream that ends early
        // leaves the parts' materials untouched.
        std::vector<std::uint32_t> words;
        words.reserve(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i)
            words.push_back(reader.ReadUInt32());
        if (reader.HasFailed())
            return;
        for (std::size_t i = 0; i < parts.size(); ++i)
            parts[i]->Material.SetMaterial(ConvertMaterial(context, document, nullptr, ColourOfWord(words[i]), 0.0f),
                                           false);
        return;
    }
    for (WizardPart* part : parts)
        if (!part->Material.ReadStream(context, reader) || reader.HasFailed())
            return;
}

void Wizard::WriteStreamMaterials(StreamingContext& context, StreamWriter& writer) const
{
    if (GetMaterialForm() == MaterialForm::InValues)
        return;
    // The same test as in ReadStreamMaterials. Should the two ever differ, the reader would take
    // colours for materials or the reverse, and lose its place in the stream.
    if (GetMaterialForm() == MaterialForm::PartColours && context.GetFileVersion() < VersionColourMaterials)
    {
        for (const WizardPart* part : parts)
            writer.WriteUInt32(WordOfColour(part->GetStoredColor()));
        return;
    }
    for (const WizardPart* part : parts)
        part->Material.WriteStream(context, writer);
}

} // namespace Model::Wizards
