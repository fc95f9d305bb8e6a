// The stored forms of a truss: its "Truss" element and its stream record, and the legacy form of junction
// pieces (a length and an asymmetric flag in place of the six arm lengths).
#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Objects/Truss.h"

#include <initializer_list>
#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::NonNull;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;

namespace
{

// Inclusive ranges of type values.
struct Range
{
    std::int32_t from, to;
};

bool In(std::int32_t type, std::initializer_list<Range> ranges)
{
    for (const Range& range : ranges)
    {
        if (type >= range.from && type <= range.to)
            return true;
    }
    return false;
}

// How DeriveCornerLengths sets one arm: L / 2 for the plain types; L / 2 and, when asymmetric, half the section
// width (or height, for the down arm) more for the widened types.
struct ArmRule
{
    DocumentProperty<float> Truss::* arm;
    std::initializer_list<Range> plain;
    std::initializer_list<Range> widened;
    bool byHeight;
};

const ArmRule ArmRules[] = {
    {&Truss::CornerNorthLength,
     {{301, 301}, {303, 308}, {351, 351}, {353, 353}, {401, 401}, {403, 404}, {406, 407}, {502, 507}, {510, 511}},
     {{302, 302}, {352, 352}, {402, 402}, {405, 405}, {508, 509}},
     false},
    {&Truss::CornerEastLength, {{301, 303}, {306, 307}, {351, 353}, {401, 407}, {504, 511}}, {{308, 308}}, false},
    {&Truss::CornerSouthLength,
     {{303, 303}, {305, 305}, {308, 308}, {353, 353}, {403, 403}, {406, 407}, {503, 503}, {510, 511}},
     {},
     false},
    {&Truss::CornerWestLength, {{302, 303}, {352, 353}, {402, 403}, {405, 407}, {508, 511}}, {}, false},
    {&Truss::CornerDownLength,
     {{304, 304}, {306, 307}, {404, 404}, {407, 407}, {502, 502}, {504, 505}},
     {{305, 305}, {308, 308}, {405, 406}, {503, 503}},
     true},
    {&Truss::CornerUpLength, {{407, 407}}, {}, false},
};

// The junction pieces whose legacy form keeps no length of its own.
constexpr std::initializer_list<Range> LengthlessTypes = {{301, 308}, {351, 353}, {401, 407}, {502, 511}};

const String& LabelPrefix()
{
    static const String prefix(u"UnitAnnotation");
    return prefix;
}

bool IsGeneric(const String& make)
{
    return make.IsNotNull() && make == u"Generic";
}

// Colours are stored as the bytes red, green, blue, alpha.
Core::Types::Color ReadColorBytes(StreamReader& reader)
{
    std::uint8_t rgba[4] = {};
    reader.ReadExactly(rgba, 4);
    return Core::Types::Color(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void WriteColorBytes(StreamWriter& writer, const Core::Types::Color& color)
{
    const std::uint8_t rgba[4] = {color.red, color.green, color.blue, color.alpha};
    writer.Write(rgba, 4);
}

} // namespace

Truss::LegacyLayout Truss::ComputeLegacyLayout() const
{
    const std::int32_t type = Type.Get();
    const float north = CornerNorthLength.Get(), east = CornerEastLength.Get(), west = CornerWestLength.Get(),
                down = CornerDownLength.Get();
    LegacyLayout layout;
    if (In(type, {{301, 301}, {303, 308}, {502, 505}}))
        layout.length = 2 * north;
    else if (In(type, {{302, 302}, {351, 353}, {401, 407}, {506, 511}}))
        layout.length = 2 * east;
    else
        layout.length = SectionLength.Get();
    if (In(type, {{302, 302}, {352, 352}, {402, 402}, {508, 509}}))
        layout.asymmetric = north > west;
    else if (In(type, {{305, 305}, {406, 406}, {503, 503}}))
        layout.asymmetric = down > north;
    else if (type == 308)
        layout.asymmetric = down > north || east > north;
    else if (type == 405)
        layout.asymmetric = down > west || north > west;
    return layout;
}

void Truss::DeriveCornerLengths(bool asymmetric)
{
    const std::int32_t type = Type.Get();
    const float half = SectionLength.Get() / 2;
    for (const ArmRule& rule : ArmRules)
    {
        DocumentProperty<float>& arm = this->*rule.arm;
        if (In(type, rule.plain))
            arm.Set(half, false);
        else if (In(type, rule.widened))
            arm.Set(asymmetric ? half + (rule.byHeight ? SectionHeight.Get() : SectionWidth.Get()) / 2 : half, false);
    }
    if (In(type, LengthlessTypes))
        SectionLength.Set(0.0f, false);
}

Truss* Truss::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"Truss"))
        return nullptr;
    std::unique_ptr<Truss> truss(Create(document));
    Object::ReadTreeFields(*truss, context, element, nullptr);
    element->GetGuid(context, u"LibraryIdentifier", truss->LibraryIdentifier);
    element->GetDword(context, u"LibraryRevision", truss->LibraryRevision);
    element->GetDword(context, u"LibrarySchemeRevision", truss->LibrarySchemeRevision);
    element->GetDword(context, u"LibrarySchemeRevisionRecognizedAtSave", truss->LibrarySchemeRevisionRecognizedAtSave);
    element->GetString(context, u"Make", *truss->Make.GetValuePointer());
    element->GetString(context, u"Name", *truss->Name.GetValuePointer());
    element->GetString(context, u"Part", *truss->Part.GetValuePointer());
    element->GetString(context, u"ShortName", *truss->ShortName.GetValuePointer());
    if (!element->GetBool(context, u"Editable", truss->Editable) && !context.HasFailed())
        truss->Editable = IsGeneric(truss->Make.Get());
    element->GetDword(context, u"Type", *truss->Type.GetValuePointer());
    std::int32_t asymmetric = 0;
    element->GetDword(context, u"Asymmetric", asymmetric);
    element->GetDword(context, u"Endings", *truss->Endings.GetValuePointer());
    element->GetDword(context, u"VerticalBracings", *truss->VerticalBracings.GetValuePointer());
    element->GetDword(context, u"TopBracings", *truss->TopBracings.GetValuePointer());
    element->GetDword(context, u"BottomBracings", *truss->BottomBracings.GetValuePointer());
    element->GetDword(context, u"Weight", *truss->Weight.GetValuePointer());
    element->GetColor(context, u"Color", *truss->Color.GetValuePointer());
    element->GetDword(context, u"TubeDiameter", *truss->TubeDiameter.GetValuePointer());
    element->GetDword(context, u"BraceDiameter", *truss->BraceDiameter.GetValuePointer());
    element->GetDword(context, u"SectionWidth", *truss->SectionWidth.GetValuePointer());
    element->GetDword(context, u"SectionHeight", *truss->SectionHeight.GetValuePointer());
    element->GetDword(context, u"SectionLength", *truss->SectionLength.GetValuePointer());
    element->GetDword(context, u"CircleAngle", *truss->CircleAngle.GetValuePointer());
    element->GetDword(context, u"CircleDiameter", *truss->CircleDiameter.GetValuePointer());
    truss->DeriveCornerLengths(asymmetric != 0);
    // The tree form stores the centre line's diameter.
    if (context.GetFileVersion() != 0)
        *truss->CircleDiameter.GetValuePointer() += truss->GetCircleDiameterCorrection();
    element->GetString(context, u"Annotation", *truss->Annotation.GetValuePointer());
    element->GetBoolFromDword(context, u"ShowDimensions", *truss->ShowDimensions.GetValuePointer());
    if (TrussAnnotation* label = truss->GetAnnotation())
        label->ReadPlotTransformationsTree(context, element, LabelPrefix());
    if (context.HasFailed())
        return nullptr;
    return truss.release();
}

Truss* Truss::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    std::unique_ptr<Truss> truss(Create(document));
    const std::uint32_t version = context.GetFileVersion();
    if (!Object::ReadStreamFields(*truss, context, reader, nullptr))
    {
        context.SetFailed();
        return nullptr;
    }
    const bool editableStored = version >= VersionEditableAndBracings;
    if (editableStored)
        truss->Editable = reader.ReadUInt8() != 0;
    truss->LibraryIdentifier = reader.ReadGuid();
    truss->LibraryRevision = reader.ReadUInt32();
    truss->LibrarySchemeRevision = reader.ReadUInt32();
    truss->LibrarySchemeRevisionRecognizedAtSave = reader.ReadUInt32();
    *truss->Make.GetValuePointer() = NonNull(reader.ReadString());
    *truss->Name.GetValuePointer() = NonNull(reader.ReadString());
    *truss->Part.GetValuePointer() = NonNull(reader.ReadString());
    *truss->ShortName.GetValuePointer() = NonNull(reader.ReadString());
    if (!editableStored)
        truss->Editable = IsGeneric(truss->Make.Get());
    *truss->Type.GetValuePointer() = static_cast<ModelTypes>(reader.ReadInt32());
    const bool legacy = version < VersionCornerLengths;
    const bool asymmetric = legacy && reader.ReadUInt8() != 0;
    if (version >= VersionEditableAndBracings)
    {
        *truss->Endings.GetValuePointer() = reader.ReadInt32();
        *truss->VerticalBracings.GetValuePointer() = reader.ReadInt32();
        *truss->TopBracings.GetValuePointer() = reader.ReadInt32();
        *truss->BottomBracings.GetValuePointer() = reader.ReadInt32();
    }
    *truss->Weight.GetValuePointer() = reader.ReadFloat();
    *truss->Color.GetValuePointer() = ReadColorBytes(reader);
    for (DocumentProperty<float> Truss::* value :
         {&Truss::TubeDiameter, &Truss::BraceDiameter, &Truss::SectionWidth, &Truss::SectionHeight,
          &Truss::SectionLength, &Truss::CircleAngle, &Truss::CircleDiameter})
        *((*truss).*value).GetValuePointer() = reader.ReadFloat();
    if (legacy)
        truss->DeriveCornerLengths(asymmetric);
    else
    {
        for (DocumentProperty<float> Truss::* value :
             {&Truss::CornerNorthLength, &Truss::CornerEastLength, &Truss::CornerSouthLength, &Truss::CornerWestLength,
              &Truss::CornerDownLength, &Truss::CornerUpLength})
            *((*truss).*value).GetValuePointer() = reader.ReadFloat();
    }
    if (version < VersionCentreLineDiameterBelow)
        *truss->CircleDiameter.GetValuePointer() += truss->GetCircleDiameterCorrection();
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    if (version > VersionMaterialAfter && !truss->Material.ReadStream(context, reader))
    {
        context.SetFailed();
        return nullptr;
    }
    *truss->Annotation.GetValuePointer() = NonNull(reader.ReadString());
    if (version >= VersionShowType)
        *truss->ShowType.GetValuePointer() = reader.ReadUInt8() != 0;
    *truss->ShowDimensions.GetValuePointer() = reader.ReadUInt8() != 0;
    if (version > VersionShowTrimHeightAfter)
        *truss->ShowTrimHeight.GetValuePointer() = reader.ReadUInt8() != 0;
    if (version >= VersionTrimHeightPrecision)
        *truss->TrimHeightPrecision.GetValuePointer() = static_cast<Precisions>(reader.ReadInt32());
    if (TrussAnnotation* label = truss->GetAnnotation())
        Annotation::ReadStreamFields(*label, context, reader);
    return FinishStreamRead(std::move(truss), context, reader);
}

bool Truss::WriteTreeContent(StreamingContext& context, BlockTree* element) const
{
    return WriteClassElement(context, element, String(u"Truss"), [&](BlockTree* own) {
        const LegacyLayout legacy = ComputeLegacyLayout();
        bool written = own->AddGuid(context, u"LibraryIdentifier", LibraryIdentifier) &&
                       own->AddDword(context, u"LibraryRevision", LibraryRevision) &&
                       own->AddDword(context, u"LibrarySchemeRevision", LibrarySchemeRevision) &&
                       own->AddDword(context, u"LibrarySchemeRevisionRecognizedAtSave", RecognizedSchemeRevision) &&
                       own->AddString(context, u"Make", NonNull(Make.Get())) &&
                       own->AddString(context, u"Name", NonNull(Name.Get())) &&
                       own->AddString(context, u"Part", NonNull(Part.Get())) &&
                       own->AddString(context, u"ShortName", NonNull(ShortName.Get())) &&
                       own->AddInt(context, u"Type", Type.Get()) &&
                       own->AddInt(context, u"Asymmetric", legacy.asymmetric ? 1 : 0) &&
                       own->AddFloat(context, u"Weight", Weight.Get()) &&
                       own->AddColor(context, u"Color", Color.Get()) &&
                       own->AddFloat(context, u"TubeDiameter", TubeDiameter.Get()) &&
                       own->AddFloat(context, u"BraceDiameter", BraceDiameter.Get()) &&
                       own->AddFloat(context, u"SectionWidth", SectionWidth.Get()) &&
                       own->AddFloat(context, u"SectionHeight", SectionHeight.Get()) &&
                       own->AddFloat(context, u"SectionLength", legacy.length) &&
                       own->AddFloat(context, u"CircleAngle", CircleAngle.Get()) &&
                       own->AddFloat(context, u"CircleDiameter", CircleDiameter.Get() - GetCircleDiameterCorrection()) &&
                       own->AddString(context, u"Annotation", NonNull(Annotation.Get())) &&
                       own->AddInt(context, u"ShowDimensions", ShowDimensions.Get() ? 1 : 0);
        const TrussAnnotation* label = GetAnnotation();
        return written && (!label || label->WritePlotTransformationsTree(context, own, LabelPrefix()));
    });
}

bool Truss::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    const TrussAnnotation* label = GetAnnotation();
    if (!label)
    {
        context.SetFailed();
        return false;
    }
    const std::uint32_t version = context.GetFileVersion();
    WriteStreamHeader(*this, writer);
    if (!WriteStreamFields(*this, context, writer))
        return false;
    if (version >= VersionEditableAndBracings)
        writer.WriteUInt8(Editable ? 1 : 0);
    writer.WriteGuid(LibraryIdentifier);
    writer.WriteUInt32(LibraryRevision);
    writer.WriteUInt32(LibrarySchemeRevision);
    writer.WriteUInt32(RecognizedSchemeRevision);
    writer.WriteString(NonNull(Make.Get()));
    writer.WriteString(NonNull(Name.Get()));
    writer.WriteString(NonNull(Part.Get()));
    writer.WriteString(NonNull(ShortName.Get()));
    writer.WriteInt32(Type.Get());
    const bool legacy = version < VersionCornerLengths;
    const LegacyLayout layout = ComputeLegacyLayout();
    if (legacy)
        writer.WriteUInt8(layout.asymmetric ? 1 : 0);
    if (version >= VersionEditableAndBracings)
    {
        writer.WriteInt32(Endings.Get());
        writer.WriteInt32(VerticalBracings.Get());
        writer.WriteInt32(TopBracings.Get());
        writer.WriteInt32(BottomBracings.Get());
    }
    writer.WriteFloat(Weight.Get());
    WriteColorBytes(writer, Color.Get());
    writer.WriteFloat(TubeDiameter.Get());
    writer.WriteFloat(BraceDiameter.Get());
    writer.WriteFloat(SectionWidth.Get());
    writer.WriteFloat(SectionHeight.Get());
    writer.WriteFloat(legacy ? layout.length : SectionLength.Get());
    writer.WriteFloat(CircleAngle.Get());
    writer.WriteFloat(version < VersionCentreLineDiameterBelow ? CircleDiameter.Get() - GetCircleDiameterCorrection()
                                                               : CircleDiameter.Get());
    if (!legacy)
    {
        for (const float value : {CornerNorthLength.Get(), CornerEastLength.Get(), CornerSouthLength.Get(),
                                  CornerWestLength.Get(), CornerDownLength.Get(), CornerUpLength.Get()})
            writer.WriteFloat(value);
    }
    if (version > VersionMaterialAfter)
        Material.WriteStream(context, writer);
    writer.WriteString(NonNull(Annotation.Get()));
    if (version >= VersionShowType)
        writer.WriteUInt8(ShowType.Get() ? 1 : 0);
    writer.WriteUInt8(ShowDimensions.Get() ? 1 : 0);
    if (version > VersionShowTrimHeightAfter)
        writer.WriteUInt8(ShowTrimHeight.Get() ? 1 : 0);
    if (version >= VersionTrimHeightPrecision)
        writer.WriteInt32(TrimHeightPrecision.Get());
    if (!label->WriteStream(context, writer) || writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Base
