/*
 * Models a pixel panel as a flat image face in front of a housing that is either a solid box or an
 * open frame with ribs. Build first refreshes the two mask images from the pixel sizes, gaps and
 * pitch, then obtains both bodies from the outer measures. GetPanelScreen hands out the pixel mask
 * and fill factor left by that refresh, so they are as recent as the last Build that had a mask
 * cache. The stream form depends on the file version, and its reader and writer must branch alike.
 */
#include "Model/Wizards/Panel.h"

#include "Core/IO/StreamWriter.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Wizards/Assets/PanelMaskTexture.h"

#include <cmath>

namespace Model::Wizards
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Color;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Model::Base::BodyModelBuilder;

Panel::Panel(Model::Base::Document* document) : Wizard(document, TypeId, PanelKind)
{
    // Bit 0x10 of the face's flags is stored with the parts and not read.
    Face.Set(new WizardPart(document, FacePart, 0x10 | WizardPart::MaterialAssignable | WizardPart::MappingAdjustable),
             false);
    // The housing has a fixed dark colour and, unlike the face, no flag that lets it take a
    // material.
    Housing.Set(new WizardPart(document, HousingPart, 0, Color(21, 21, 21, 255), 0.65f, 0.95f), false);
    AddPart(Face.Get());
    AddPart(Housing.Get());
    // In the order of the tree keys.
    AddParameter(u"Width", Width);
    AddParameter(u"FrameWidth", FrameWidth);
    AddParameter(u"RibWidth", RibWidth);
    AddParameter(u"Height", Height);
    AddParameter(u"FrameHeight", FrameHeight);
    AddParameter(u"RibHeight", RibHeight);
    AddParameter(u"Depth", Depth);
    AddParameter(u"PixelPitch", PixelPitch);
    AddParameter(u"PixelWidth", PixelWidth);
    AddParameter(u"PixelHeight", PixelHeight);
    AddParameter(u"PixelStripGapWidth", PixelStripGapWidth);
    AddParameter(u"PixelStripGapHeight", PixelStripGapHeight);
    AddParameter(u"Luminance", Luminance);
    AddParameter(u"Intensity", Intensity);
    AddParameter(u"Weight", Weight);
    AddParameter(u"Rating", Rating);
}

Panel::~Panel() = default;

// Counts whole pixels and drops a partial one: a length of 1 at a pitch of 0.375 gives 2.67 and so
// 2.
std::uint32_t Panel::PixelCount(float length, float pitch)
{
    // Written as negated comparisons so that a NaN also ends here with 0, along with a zero or
    // negative pitch and a negative length.
    if (!(pitch > 0.0f) || !(length >= 0.0f))
        return 0;
    const float quotient = length / pitch;
    // Converting a float beyond the 32-bit range is undefined in C++, so quotients from 2 to the
    // power of 32 on are held to the largest count.
    return quotient >= 4294967296.0f ? 0xFFFFFFFFu : std::uint32_t(quotient);
}

// Takes the share of the pitch that a pixel covers in each direction. A pixel half as wide and
// half as high as its pitch gives 0.5 and 0.5, so a quarter of the area is lit.
void Panel::UpdatePixelMask()
{
    const float fx = PixelWidth.Get() / GetPitchX();
    const float fy = PixelHeight.Get() / GetPitchY();
    PanelMaskTextureCache* masks = Model::Base::ProjectServices::PanelMaskTextureCacheOf(GetDocument());
    // Without a cache the mask is cleared, not kept from an earlier call.
    PixelMaskStore.SetImage(masks ? masks->Get(PanelMaskTexture::PixelMask, fx, fy) : nullptr);
    const float product = fx * fy;
    // Keeps the factor from falling below the minimum; a NaN product fails the comparison and
    // takes the minimum too.
    fillFactor = product > MinimumFillFactor ? product : MinimumFillFactor;
}

void Panel::UpdateGapMask()
{
    // A gap in one direction is enough to need a mask. With none, the image is cleared so that a
    // mask from earlier settings does not remain.
    if (!(PixelStripGapHeight.Get() > 0.0f || PixelStripGapWidth.Get() > 0.0f))
    {
        GapMaskStore.SetImage(nullptr);
        return;
    }
    const float gx = PixelStripGapWidth.Get() / GetPitchX();
    const float gy = PixelStripGapHeight.Get() / GetPitchY();
    PanelMaskTextureCache* masks = Model::Base::ProjectServices::PanelMaskTextureCacheOf(GetDocument());
    GapMaskStore.SetImage(masks ? masks->Get(PanelMaskTexture::GapMask, gx, gy) : nullptr);
}

void Panel::Build()
{
    // Without a cache both masks and the fill factor stay as they are. The masks are refreshed
    // apart from the bodies, because pixel and gap sizes do not enter the body hash.
    if (Model::Base::ProjectServices::PanelMaskTextureCacheOf(GetDocument()))
    {
        UpdatePixelMask();
        UpdateGapMask();
    }
    const float w = Width.Get(), fw = FrameWidth.Get(), rw = RibWidth.Get(), h = Height.Get(), fh = FrameHeight.Get(),
                rh = RibHeight.Get(), d = Depth.Get();
    const auto hash = [&](std::int32_t part) {
        return BodyHash(TypeId).Add(w).Add(fw).Add(rw).Add(h).Add(fh).Add(rh).Add(d).Add(part);
    };
    if (WizardPart* face = Face.Get())
        ObtainBody(*face, hash(FacePart), true, [&](BodyModelBuilder& builder) {
            // The face stands 0.002 in front of the housing, whose front lies at d / 2, so the two
            // surfaces do not coincide.
            const float z = d / 2 + 0.002f;
            // The corners run anticlockwise seen from +z. The texture coordinates are lengths from
            // the lower-left corner, up to w and h, and not fractions from 0 to 1.
            builder.AddQuad({{-w / 2, -h / 2, z}, {w / 2, -h / 2, z}, {w / 2, h / 2, z}, {-w / 2, h / 2, z}},
                            {Vector2f(0, 0), Vector2f(w, 0), Vector2f(w, h), Vector2f(0, h)});
        });
    if (WizardPart* housing = Housing.Get())
        ObtainBody(*housing, hash(HousingPart), true, [&](BodyModelBuilder& builder) {
            // Places a box of the full depth and then restores the identity, so no shift carries
            // over to the next one.
            const auto box = [&](float x, float y, float sizeX, float sizeY) {
                builder.Transformation = Matrix4f::Translation(x, y, 0.0f);
                builder.AddBox({sizeX, sizeY, d});
                builder.Transformation = Matrix4f::Identity;
            };
            // With no frame and no ribs the housing is one solid box; a single measure other than
            // zero turns it into separate bars.
            if (fw == 0.0f && fh == 0.0f && rw == 0.0f && rh == 0.0f)
            {
                builder.AddBox({w, h, d});
                return;
            }
            if (fh > 0.0f)
            {
                // The upper and lower bars take the full width and own the corners. With h = 0.5
                // and fh = 0.05 they are centred at 0.225 and -0.225 and end at the outer edges.
                box(0, (h - fh) / 2, w, fh);
                box(0, -(h - fh) / 2, w, fh);
            }
            if (fw > 0.0f)
            {
                // The side bars fill only the height between the upper and lower ones, 0.4 in that
                // example, so they do not overlap them.
                box(-(w - fw) / 2, 0, fw, h - 2 * fh);
                box((w - fw) / 2, 0, fw, h - 2 * fh);
            }
            // The upright rib stands in the middle and ends at the inner edges of the upper and
            // lower bars.
            if (rw > 0.0f)
                box(0, 0, rw, h - 2 * fh);
            if (rh > 0.0f)
            {
                // With no upright rib in the way, one bar spans the whole inner width.
                if (rw == 0.0f)
                    box(0, 0, w - 2 * fw, rh);
                else
                {
                    // The level rib is split into two pieces beside the upright one. With w = 1,
                    // fw = 0.05 and rw = 0.1, k is 0.4 and the right piece is centred at 0.05 +
                    // 0.2 = 0.25, reaching from 0.05 to the frame's inner edge at 0.45.
                    const float k = (w - 2 * fw - rw) / 2;
                    box(rw / 2 + k / 2, 0, k, rh);
                    box(-(rw / 2 + k / 2), 0, k, rh);
                }
            }
        });
}

bool Panel::Accept(Model::Base::ProjectVisitor& visitor)
{
    return AcceptAs(visitor, &Model::Base::ProjectVisitor::VisitPanel);
}

// Sizes and brightness come straight from the properties, but the fill ratio and mask are results
// of UpdatePixelMask and do not follow a changed pixel size until it runs again.
bool Panel::GetPanelScreen(Model::Base::BodyPartSource::PanelScreen& out) const
{
    out.width = Width.Get();
    out.height = Height.Get();
    out.pixelPitch = PixelPitch.Get();
    out.intensity = Intensity.Get();
    out.luminance = Luminance.Get();
    out.fillRatio = fillFactor;
    out.pixelMask = PixelMaskStore.GetImage();
    return true;
}

// Adds nothing and reports success, so the panel's values are written by WriteStreamValues only.
bool Panel::WriteTreeContent(StreamingContext&, BlockTree*) const
{
    return true;
}

// Puts the picture's origin at the lower-left corner of the face, at -0.25 for a width of 0.5, and
// scales one repeat to the material's own size.
Matrix4f Panel::GetDefaultMaterialMapping(const Model::Base::Material& material) const
{
    return Matrix4f::Translation(-Width.Get() / 2, -Height.Get() / 2, 0.0f) *
           Matrix4f::Scale(material.Width.Get(), material.Height.Get(), 1.0f);
}

void Panel::ReadStreamValues(StreamingContext& context, StreamReader& reader)
{
    // Streams up to VersionFrames lack the editable flag and the frame, rib and gap sizes: they
    // hold 10 floats where newer ones hold 16. The properties left out keep their present values.
    const bool frames = context.GetFileVersion() > VersionFrames;
    const auto read = [&](Model::Base::DocumentProperty<float>& property) {
        *property.GetValuePointer() = reader.ReadFloat();
    };
    if (frames)
        Editable = reader.ReadUInt8() != 0;
    LibraryIdentifier = reader.ReadGuid();
    LibraryRevision = reader.ReadInt32();
    LibrarySchemeRevision = reader.ReadInt32();
    // Kept for the loaded panel only; WriteStreamValues stores its own number in this place.
    LibrarySchemeRevisionRecognizedAtSave = reader.ReadInt32();
    *Make.GetValuePointer() = reader.ReadString();
    *Name.GetValuePointer() = reader.ReadString();
    read(Width);
    // The frame and rib sizes stand between width and height, not at the end, so the version has
    // to be tested at each of these places.
    if (frames)
    {
        read(FrameWidth);
        read(RibWidth);
    }
    read(Height);
    if (frames)
    {
        read(FrameHeight);
        read(RibHeight);
    }
    for (auto* property : {&Depth, &PixelPitch, &PixelWidth, &PixelHeight})
        read(*property);
    if (frames)
    {
        read(PixelStripGapWidth);
        read(PixelStripGapHeight);
    }
    for (auto* property : {&Luminance, &Intensity, &Weight, &Rating})
        read(*property);
    // After a failed read the position is unknown, so the material is left as it was.
    if (!reader.HasFailed())
        Face.Get()->Material.ReadStream(context, reader);
}

void Panel::WriteStreamValues(StreamingContext& context, StreamWriter& writer) const
{
    // The same test as in ReadStreamValues; both have to change together.
    const bool frames = context.GetFileVersion() > VersionFrames;
    if (frames)
        writer.WriteUInt8(Editable ? 1 : 0);
    writer.WriteGuid(LibraryIdentifier);
    writer.WriteInt32(LibraryRevision);
    writer.WriteInt32(LibrarySchemeRevision);
    // The scheme revision this program understands.
    writer.WriteInt32(1);
    writer.WriteString(Make.Get());
    writer.WriteString(Name.Get());
    writer.WriteFloat(Width.Get());
    if (frames)
    {
        writer.WriteFloat(FrameWidth.Get());
        writer.WriteFloat(RibWidth.Get());
    }
    writer.WriteFloat(Height.Get());
    if (frames)
    {
        writer.WriteFloat(FrameHeight.Get());
        writer.WriteFloat(RibHeight.Get());
    }
    for (const auto* property : {&Depth, &PixelPitch, &PixelWidth, &PixelHeight})
        writer.WriteFloat(property->Get());
    if (frames)
    {
        writer.WriteFloat(PixelStripGapWidth.Get());
        writer.WriteFloat(PixelStripGapHeight.Get());
    }
    for (const auto* property : {&Luminance, &Intensity, &Weight, &Rating})
        writer.WriteFloat(property->Get());
    Face.Get()->Material.WriteStream(context, writer);
}

void Panel::ReadTreeValues(StreamingContext& context, const BlockTree* element)
{
    element->GetBool(context, String(u"Editable", String::Constant), Editable);
    element->GetGuid(context, String(u"LibraryIdentifier", String::Constant), LibraryIdentifier);
    element->GetDword(context, String(u"LibraryRevision", String::Constant), LibraryRevision);
    element->GetDword(context, String(u"LibrarySchemeRevision", String::Constant), LibrarySchemeRevision);
    element->GetDword(context, String(u"LibrarySchemeRevisionRecognizedAtSave", String::Constant),
                      LibrarySchemeRevisionRecognizedAtSave);
    element->GetString(context, String(u"Make", String::Constant), *Make.GetValuePointer());
    element->GetString(context, String(u"Name", String::Constant), *Name.GetValuePointer());
    // The base reads the floats by the keys registered in the constructor; the lines around it
    // cover the flag, the library data, the texts and the material.
    Wizard::ReadTreeValues(context, element);
    element->GetObject(context, String(u"Material", String::Constant), Face.Get()->Material);
}

// A source of another kind leaves the panel wholly unchanged, as the return comes before the
// base's copy as well. The face's material is not copied here.
void Panel::CopyParameters(const Wizard& other)
{
    const auto* panel = dynamic_cast<const Panel*>(&other);
    if (!panel)
        return;
    Editable = panel->Editable;
    LibraryIdentifier = panel->LibraryIdentifier;
    LibraryRevision = panel->LibraryRevision;
    LibrarySchemeRevision = panel->LibrarySchemeRevision;
    LibrarySchemeRevisionRecognizedAtSave = panel->LibrarySchemeRevisionRecognizedAtSave;
    Make.Set(panel->Make.Get(), false);
    Name.Set(panel->Name.Get(), false);
    Wizard::CopyParameters(other);
}

} // namespace Model::Wizards

// Treats a panel like any other wizard.
void Model::Base::ProjectVisitor::VisitPanel(Model::Wizards::Panel* panel)
{
    VisitWizard(panel);
}
