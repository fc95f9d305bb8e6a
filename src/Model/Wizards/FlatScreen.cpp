/*
 * Turns a diagonal, an aspect ratio, a thickness and a border width into a thin display box and a
 * dark frame with a back, and reads, writes and copies those values. DisplayOf gives the display's
 * width and height; Build and the material mapping both start from that result, so picture and
 * body agree. The base looks after the three floats registered in the constructor, while the
 * aspect ratio, the weight and the display's material are handled here. The stream reader and
 * writer have to keep the same field order, as the stream carries no keys.
 */
#include "Model/Wizards/FlatScreen.h"

#include "Core/IO/StreamWriter.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectVisitor.h"

namespace Model::Wizards
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Color;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// AspectRatio is an enumeration and Weight shapes nothing, so neither is registered as a float
// parameter, and CopyParameters has to carry both over itself. The parts are set first because
// AddPart takes them from the properties.
FlatScreen::FlatScreen(Model::Base::Document* document) : Wizard(document, TypeId, FlatScreenKind)
{
    // Bit 0x2 of the flags is stored with the parts and not read.
    Display.Set(
        new WizardPart(document, DisplayPart, 0x2 | WizardPart::MaterialAssignable | WizardPart::MappingAdjustable),
        false);
    Bezel.Set(new WizardPart(document, BezelPart, 0x2, Color(50, 50, 50, 255), 0.2f, 0.0f), false);
    AddPart(Display.Get());
    AddPart(Bezel.Get());
    AddParameter(u"Thickness", Thickness);
    AddParameter(u"DisplaySize", DisplaySize);
    AddParameter(u"BorderWidth", BorderWidth);
}

FlatScreen::~FlatScreen() = default;

FlatScreen::DisplayArea FlatScreen::DisplayOf(float displaySize, std::int32_t aspectRatio)
{
    switch (aspectRatio)
    {
    case Ratio16x10:
        return {displaySize * 0.848f, displaySize * 0.53f};
    case Ratio16x9:
        return {displaySize * 0.872f, displaySize * 0.49f};
    // Also catches numbers outside the enumeration, since ReadStreamValues casts the stored
    // integer without checking it. The default diagonal of 0.4826 gives 0.38608 by 0.28956 here.
    default:
        return {displaySize * 0.8f, displaySize * 0.6f};
    }
}

void FlatScreen::Build()
{
    const DisplayArea display = GetDisplayArea();
    const float w = display.width, h = display.height, t = Thickness.Get(), b = BorderWidth.Get();
    // The part identifier keeps the two bodies apart, as all their other inputs are equal.
    const auto hash = [&](std::int32_t part) { return BodyHash(TypeId).Add(w).Add(h).Add(t).Add(b).Add(part); };
    if (WizardPart* part = Display.Get())
        ObtainBody(*part, hash(DisplayPart), true, [&](Model::Base::BodyModelBuilder& builder) {
            builder.AddBox({w, h, 0.005f});
        });
    if (WizardPart* part = Bezel.Get())
        ObtainBody(*part, hash(BezelPart), true, [&](Model::Base::BodyModelBuilder& builder) {
            const auto box = [&](const Vector3f& at, const Vector3f& size) {
                builder.Transformation = Matrix4f::Translation(at.x, at.y, at.z);
                builder.AddBox(size);
            };
            // The side bars are only as high as the display and touch its edges. With w = 0.38608
            // and b = 0.03 the left bar is centred at -0.20804 and ends at -0.19304, which is -w /
            // 2.
            box({-(b + w) / 2, 0, 0}, {b, h, t / 2});
            box({(b + w) / 2, 0, 0}, {b, h, t / 2});
            // The lower and upper bars run the full outer width, 2 * b + w, and so fill the
            // corners that the side bars leave open.
            box({0, -(b + h) / 2, 0}, {2 * b + w, b, t / 2});
            box({0, (b + h) / 2, 0}, {2 * b + w, b, t / 2});
            // The back is shifted by half the thickness so that it begins where the bars end: with
            // t = 0.04 the bars reach from -0.01 to 0.01 and the back from -0.03 to -0.01.
            box({0, 0, -t / 2}, {w + b, h + b, t / 2});
            builder.Transformation = Matrix4f::Identity;
        });
}

bool FlatScreen::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitFlatScreen);
}

Matrix4f FlatScreen::GetDefaultMaterialMapping(const Model::Base::Material& material) const
{
    const DisplayArea display = GetDisplayArea();
    return Matrix4f::Translation(-display.width / 2, -display.height / 2, 0.0f) *
           Matrix4f::Scale(material.Width.Get(), material.Height.Get(), 1.0f);
}

void FlatScreen::ReadStreamValues(StreamingContext& context, StreamReader& reader)
{
    *Thickness.GetValuePointer() = reader.ReadFloat();
    *AspectRatio.GetValuePointer() = AspectRatios(reader.ReadInt32());
    *DisplaySize.GetValuePointer() = reader.ReadFloat();
    *BorderWidth.GetValuePointer() = reader.ReadFloat();
    // The colour the frame had before it took a fixed one.
    reader.ReadUInt32();
    // An older stream has no weight here, so the property keeps the value it already had.
    if (context.GetFileVersion() > VersionWeight)
        *Weight.GetValuePointer() = reader.ReadFloat();
    // The material record comes last and is not attempted once a value before it could not be
    // read.
    if (!reader.HasFailed())
        Display.Get()->Material.ReadStream(context, reader);
}

void FlatScreen::WriteStreamValues(StreamingContext& context, StreamWriter& writer) const
{
    writer.WriteFloat(Thickness.Get());
    writer.WriteInt32(AspectRatio.Get());
    writer.WriteFloat(DisplaySize.Get());
    writer.WriteFloat(BorderWidth.Get());
    // Fills the four bytes that ReadStreamValues skips; without them the fields that follow would
    // be read from the wrong place.
    writer.WriteUInt32(WordOfColour(Color(100, 100, 100, 255)));
    if (context.GetFileVersion() > VersionWeight)
        writer.WriteFloat(Weight.Get());
    Display.Get()->Material.WriteStream(context, writer);
}

void FlatScreen::ReadTreeValues(StreamingContext& context, const BlockTree* element)
{
    // The base reads the registered floats; only the ratio and the material are fetched here.
    Wizard::ReadTreeValues(context, element);
    element->GetDword(context, String(u"AspectRatio", String::Constant), *AspectRatio.GetValuePointer());
    element->GetObject(context, String(u"DisplayImage", String::Constant), Display.Get()->Material);
}

bool FlatScreen::WriteTreeValues(StreamingContext& context, BlockTree* element) const
{
    // The chain stops at the first value that cannot be added, so a false result can leave a
    // partly filled element.
    return element->AddFloat(context, String(u"Thickness", String::Constant), Thickness.Get()) &&
           element->AddInt(context, String(u"AspectRatio", String::Constant), AspectRatio.Get()) &&
           element->AddFloat(context, String(u"DisplaySize", String::Constant), DisplaySize.Get()) &&
           element->AddObject(context, String(u"DisplayImage", String::Constant), Display.Get()->Material) &&
           element->AddFloat(context, String(u"BorderWidth", String::Constant), BorderWidth.Get()) &&
           !context.HasFailed();
}

void FlatScreen::CopyParameters(const Wizard& other)
{
    Wizard::CopyParameters(other);
    if (const auto* screen = dynamic_cast<const FlatScreen*>(&other))
    {
        // These two are not among the base's parameters and would otherwise keep their defaults in
        // a copy.
        AspectRatio.Set(screen->AspectRatio.Get(), false);
        Weight.Set(screen->Weight.Get(), false);
    }
}

} // namespace Model::Wizards

void Model::Base::ProjectVisitor::VisitFlatScreen(Model::Wizards::FlatScreen* screen)
{
    VisitWizard(screen);
}
