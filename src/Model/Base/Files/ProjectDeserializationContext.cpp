/*
 * Converts settings met while a project is read into plot styles and materials, and reuses earlier
 * results for equal settings. A plot style is looked up in the project's own list and shared from
 * there. A material is looked up among convertedMaterials: a hit returns a clone of the kept
 * original, a miss builds a material and passes it to Record, which keeps an original, lists a
 * clone in the project and returns the built material.
 */
#include "Model/Base/Files/ProjectDeserializationContext.h"

#include "Core/IO/ReadBudget.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Plots/PlotStyle.h"

namespace Model::Base
{

// Returns the first style whose eight switches all agree, whether it was converted earlier or was
// in the list already. The result is the listed style itself, not a copy. Null means that the
// document is no project or has no style list.
Model::Plots::PlotStyle* ProjectDeserializationContext::ConvertPlotStyle(Document& project,
                                                                         const std::array<bool, 8>& switches)
{
    ProjectServices* services = ProjectServices::OfDocument(&project);
    DocumentNodeList<Model::Plots::PlotStyle>* styles = services ? services->GetPlotStyleList() : nullptr;
    if (!styles)
        return nullptr;
    for (Model::Plots::PlotStyle* style : *styles)
    {
        if (style->GetViewSwitches() == switches)
            return style;
    }
    auto* style = new Model::Plots::PlotStyle(&project);
    Core::Types::String name(u"{0} ({1})");
    name.Format(TranslatePhrase(u"PlotStylesToolPane", u"NewPlotStyleName"))
        .Format(TranslatePhrase(u"Common", u"Converted"));
    style->Name.Set(name, false);
    style->SetViewSwitches(switches);
    // Added last, so that the style enters the list with its name and switches already set.
    styles->AddWithoutUndo(style);
    return style;
}

namespace
{

bool SameColour(const Core::Types::Color& a, const Core::Types::Color& b)
{
    return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

// Handles are made for each read of a reference; the store holds one image for each identity, so two references
// to one stored image share that image.
bool SameImage(const Core::Types::Ref<ImageStoredImage>& a, const Core::Types::Ref<ImageStoredImage>& b)
{
    const Core::Imaging::Image* first = a ? a->GetImage().Get() : nullptr;
    const Core::Imaging::Image* second = b ? b->GetImage().Get() : nullptr;
    return first == second;
}

// Model 0 from the colour's red, green and blue; its alpha is only compared.
MaterialColor BaseColourOf(const Core::Types::Color& colour)
{
    return MaterialColor::FromRgb8(colour.red, colour.green, colour.blue);
}

} // namespace

ProjectDeserializationContext::ConvertedMaterial::ConvertedMaterial() = default;

// Defined where Material is a complete type, which destroying the kept original needs.
ProjectDeserializationContext::ConvertedMaterial::~ConvertedMaterial() = default;

// Where the phrase reads Converted, Oak becomes Oak (Converted). A null name counts as empty and
// leaves only the suffix.
Core::Types::String ProjectDeserializationContext::ConvertedName(const Core::Types::String& first) const
{
    // Put together rather than formatted, so that braces in a material's name stay as they are.
    Core::Types::String name(first.IsNotNull() ? first : Core::Types::String(u""));
    name += u" (";
    name += TranslatePhrase(u"Common", u"Converted");
    name += u")";
    return name;
}

Material* ProjectDeserializationContext::NewMaterial(Document* project) const
{
    auto* material = new Material(project);
    material->Name.Set(ConvertedName(TranslatePhrase(u"MaterialsToolPane", u"NewMaterialName")), false);
    return material;
}

// Takes over the conversion and the new material it points to. On success the caller gets that
// material; on failure it is deleted, the context is failed and the result is null.
Material* ProjectDeserializationContext::Record(std::unique_ptr<ConvertedMaterial> conversion, Document* project)
{
    // Charged before any clone is made, so a refusal leaves only the one material to delete. The
    // conversion holds it by plain pointer, hence the explicit delete.
    if (!Core::IO::ReadBudget::Charge(sizeof(ConvertedMaterial)))
    {
        Fail(u"", u"memory ran out");
        delete conversion->material;
        return nullptr;
    }
    // Read out first, because the conversion has been moved away by the time of the return.
    Material* material = conversion->material;
    // Later hits clone this private copy, not the material handed out, which its holder may since
    // have changed or deleted.
    conversion->original.reset(material->Clone(project, false));
    ProjectServices* services = ProjectServices::OfDocument(project);
    // Without a material list this step is skipped, and the conversion is still kept for reuse.
    if (DocumentNodeList<Material>* materials = services ? services->GetMaterialList() : nullptr)
        materials->AddWithoutUndo(material->Clone(project, true));
    convertedMaterials.push_back(std::move(conversion));
    return material;
}

Material* ProjectDeserializationContext::ConvertMaterialByReference(Document* project,
                                                                    const Core::Types::Ref<ImageStoredImage>& image,
                                                                    Core::Types::Color colour, float smoothness,
                                                                    float metallic)
{
    for (const auto& conversion : convertedMaterials)
    {
        // All inputs must agree exactly, with no tolerance for the floats. Alpha counts as well:
        // two colours that differ only in alpha give two conversions, although their base colours
        // are equal.
        if (conversion->kind == ConvertedMaterial::FromImage && SameImage(conversion->image, image) &&
            SameColour(conversion->colour, colour) && conversion->smoothness == smoothness &&
            conversion->metallic == metallic)
            return conversion->original->Clone(project, true);
    }
    Material* material = NewMaterial(project);
    material->Image.Set(image, false);
    material->BaseColor.Set(BaseColourOf(colour), false);
    material->Smoothness.Set(smoothness, false);
    material->Metallic.Set(metallic, false);
    auto conversion = std::make_unique<ConvertedMaterial>();
    conversion->kind = ConvertedMaterial::FromImage;
    conversion->image = image;
    conversion->colour = colour;
    conversion->smoothness = smoothness;
    conversion->metallic = metallic;
    conversion->material = material;
    return Record(std::move(conversion), project);
}

// The key is the source's identifier, the colour and the transparency. For one source and colour,
// transparencies 0.5, 0.5 and 0.25 make two conversions, the second call being served by a clone
// of the first's original.
Material* ProjectDeserializationContext::ConvertMaterialByIdentifier(Document* project, const Material* source,
                                                                     Core::Types::Color colour, float transparency)
{
    // References without a source all get the default identifier, so they share a conversion when
    // colour and transparency agree.
    const Core::Types::Uuid identifier = source ? source->GetIdentifier() : Core::Types::Uuid();
    for (const auto& conversion : convertedMaterials)
    {
        if (conversion->kind == ConvertedMaterial::FromIdentifier && conversion->identifier == identifier &&
            SameColour(conversion->colour, colour) && conversion->transparency == transparency)
            return conversion->original->Clone(project, true);
    }
    Material* material = nullptr;
    if (source)
    {
        // Works on a clone, so the source keeps its own name, colour and transparency. What is not
        // overwritten below comes from the source.
        material = source->Clone(project, false);
        material->Name.Set(ConvertedName(source->Name.Get()), false);
    }
    else
    {
        material = NewMaterial(project);
    }
    material->BaseColor.Set(BaseColourOf(colour), false);
    material->Transparency.Set(transparency, false);
    auto conversion = std::make_unique<ConvertedMaterial>();
    conversion->kind = ConvertedMaterial::FromIdentifier;
    conversion->identifier = identifier;
    conversion->colour = colour;
    conversion->transparency = transparency;
    conversion->material = material;
    return Record(std::move(conversion), project);
}

} // namespace Model::Base
