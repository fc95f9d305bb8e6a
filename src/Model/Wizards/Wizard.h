#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Color.h"
#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Model/Wizards/Assets/BodyHash.h"
#include "Model/Base/Objects/Annotation.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Geometry/BodyPartSource.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Document/ProjectItem.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace Core::IO
{
class StreamWriter;
}

namespace Model::Base
{
class BodyModelBuilder;
class MappingRegion;
} // namespace Model::Base

namespace Model::Wizards
{

class Wizard;

// One part of a set piece: its own body (a handle on a mesh of the project's store) and the material it is drawn
// with. A part that does not take a material is drawn in its fixed colour and shading values instead.
class WizardPart : public Model::Base::ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x490000;
    static constexpr std::uint32_t BodyId = TypeId + 1;
    static constexpr std::uint32_t MaterialId = TypeId + 2;

    // Flags.
    static constexpr std::int32_t MaterialAssignable = 0x4;
    static constexpr std::int32_t MappingAdjustable = 0x8;

    // What a part is, across the kinds; material commands select parts by it.
    static constexpr std::int32_t CommonPart = 0x1E0001;

    static constexpr Core::Types::Color DefaultFixedColor{200, 200, 200, 255};

    // A part with a new empty body, no material (style 0, identity mapping), the default fixed colour, smoothness
    // 0.2 and metallic 0.
    WizardPart(Model::Base::Document* document, std::int32_t partIdentifier, std::int32_t flags);
    WizardPart(Model::Base::Document* document, std::int32_t partIdentifier, std::int32_t flags,
               Core::Types::Color fixedColor, float fixedSmoothness, float fixedMetallic);
    ~WizardPart() override;

    std::int32_t GetPartIdentifier() const { return partIdentifier; }
    std::int32_t GetFlags() const { return flags; }
    bool IsMaterialAssignable() const { return (flags & MaterialAssignable) != 0; }
    bool IsMappingAdjustable() const { return (flags & MappingAdjustable) != 0; }
    // Takes a material, may move its mapping, and has one.
    bool IsMappingPart() const;
    Core::Types::Color GetFixedColor() const { return fixedColor; }
    float GetFixedSmoothness() const { return fixedSmoothness; }
    float GetFixedMetallic() const { return fixedMetallic; }

    Model::Base::Body* GetBody() const { return Body.Get(); }
    // The mesh the body holds; null while the part has none.
    const Model::Base::BodyModel* GetModel() const;
    Model::Base::Material* GetMaterial() const { return Material.GetMaterial(); }
    // The base colour of the material as 8-bit red, green, blue with alpha 255; the default fixed colour without
    // a material. What the colour forms of the files store for a part.
    Core::Types::Color GetStoredColor() const;

    // Gives the body the model of that handle without undo. The handle it replaces is kept until the next
    // replacement, so that undoing a parameter change finds the earlier model still in the store.
    void SetModel(Core::Types::Ref<Model::Base::StoredBodyModel> handle);

    Model::Base::DocumentNodeProperty<Model::Base::Body> Body{this, BodyId};
    Model::Base::MaterialProperty Material;

private:
    const std::int32_t partIdentifier;
    const std::int32_t flags;
    const Core::Types::Color fixedColor;
    const float fixedSmoothness;
    const float fixedMetallic;
    Core::Types::Ref<Model::Base::StoredBodyModel> previousModel;
};

// The label of a set piece: a box label of the set piece's "Unit" text, nothing when that text is empty.
class WizardAnnotation : public Model::Base::Annotation
{
public:
    explicit WizardAnnotation(Wizard* wizard);
    ~WizardAnnotation() override;

    // Empty when a plot style switches object labels off, without text metrics and when the unit is empty;
    // else the box around the label's box (MeasureBoxLabel of the unit at the plot style's label size, 0.086
    // without a style) centred on the label's origin, under the label transformation.
    Core::Types::Composite::Extent GetLabelExtent(
        std::int32_t view, const Core::Types::Composite::Matrix4f& matrix, std::int32_t mode, std::uint32_t options,
        const Model::Plots::PlotStyle* plotStyle, const Model::Base::TextMetrics* textMetrics,
        const Core::Types::Composite::Matrix4f& labelTransformation) const override;
};

// A placeable object of the venue whose body meshes are not stored but built from a few parameters (a box, a
// black box, a speaker, ...). Each kind derives from this base, which holds what all kinds share: the ordered
// parts (each with its body and material, owned by a property of the kind), the label, the operations on all
// parts at once, the rule that rebuilds the bodies when a parameter changes, and both stored forms.
//
// Bodies: each part's body is keyed by a BodyHash of the kind's type id, its parameters and (for kinds with
// several parts) the part identifier. The project's store is asked first; only a key it lacks builds a mesh,
// which then joins the store, so equal set pieces share one mesh. Bodies are set without undo steps: a parameter
// change records only its own step. An attached set piece rebuilds inside the change of a parameter; a detached
// one does not. Kinds that build when attached (the box) build nothing when read or cloned; the others build
// right after.
//
// Stored forms. Tree: an element named as the kind inside the "Selectable" element: the object keys, the label's
// plot adjustments under "UnitAnnotation", the kind's values, then its materials or colours. Stream: selectable
// kind 0, object kind 7, the int32 kind code, the object fields, the label, the kind's values, then one material
// record per part (or, for the colour kinds below 240000018, one colour word per part).
//
// A kind enters the readers with one row in the kind table (WizardFiles.cpp): its element name, its kind code
// and how it is made.
//
// The renderer reads the parts through BodyPartSource: one body per part, in part order.
class Wizard : public Model::Base::Object, public Model::Base::BodyPartSource
{
public:
    static constexpr std::int32_t PropertiesTypeId = 0x1E0000;
    static constexpr std::uint32_t AnnotationId = PropertiesTypeId + 4;
    // Files of the tree form older than this store a part's material as a colour and a transparency too.
    static constexpr std::uint32_t VersionMaterialKeys = 200000000;
    // Streams from this version on store materials for the colour kinds; older ones a colour per part.
    static constexpr std::uint32_t VersionColourMaterials = 240000018;

    // The kind codes, in reader order: one per stored set-piece kind (ActorKind, ...).
    enum Kinds : std::int32_t
    {
#define SHOWDECK_STORED_SET_PIECE(Name, Code) Name##Kind = Code,
#include "Model/Base/Document/StoredClasses.inc"
    };
    static constexpr std::int32_t KindCount = 0
#define SHOWDECK_STORED_SET_PIECE(Name, Code) +1
#include "Model/Base/Document/StoredClasses.inc"
        ;

    // How a kind stores its parts' materials: a "Material" element and a material record (with the colour and
    // transparency of old trees), or a colour per part in trees and in streams before 240000018; or, for kinds
    // whose materials sit among their values or belong to only some parts, in the kind's own values.
    enum class MaterialForm
    {
        MaterialElement,
        PartColours,
        InValues,
    };

    // A float parameter: its key in the tree form and its property. Kinds list them in their stored order.
    struct FloatParameter
    {
        const char16_t* key;
        Model::Base::DocumentProperty<float>* property;
    };

    // The base part: the label (created here), no parts yet, AffectsLight on; the kind adds its parts.
    Wizard(Model::Base::Document* document, std::int32_t typeId, std::int32_t wizardKind);
    ~Wizard() override;

    std::int32_t GetWizardKind() const { return wizardKind; }
    const std::vector<WizardPart*>& GetParts() const { return parts; }
    WizardAnnotation* GetAnnotation() const { return Annotation.Get(); }
    const std::vector<FloatParameter>& GetParameters() const { return parameters; }

    // (Re)builds every part's body from the current parameters.
    virtual void Build() = 0;

    // On an attached set piece a parameter change rebuilds first (and, for kinds that build when attached, code
    // 1 too); then the Object's reaction.
    void Notify(const Model::Base::Change& change) override;
    // A part's material or body change of an attached set piece is announced as GeometryChanged (the name of a
    // material excepted), a body change also as LightObstructionChanged when the set piece is shown and affects
    // light.
    void NotifyParent(Model::Base::DocumentNode* child, const Model::Base::Change& change) override;
    // A set piece of the kind in the target with the object properties (and the materials by part position),
    // every parameter copied without undo; built unless the kind builds when attached.
    Model::Base::Selectable* Clone(Model::Base::Document* target) const override;
    // The Object's line, then the label's two blanks deeper.
    void AppendDescription(const Core::Types::String& source, std::int32_t depth) const override;
    using Object::SetSelected;
    // With withAnnotation the label is selected or deselected first; then the set piece.
    void SetSelected(bool selected, bool withAnnotation);
    // The kind's element in the tree form.
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    // The stream record of the context's version.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    // The kind's own visit operation when the filter passes the set piece.
    bool Accept(Model::Base::ProjectVisitor& visitor) override;
    // With the whole project in scope and the set piece passing the filter: each part's material, in part order;
    // then, unless only objects are in scope, the label's walk. Returns whether the filter passes.
    bool AcceptChildren(Model::Base::ProjectVisitor& visitor) override;
    // The Object's copy; from another set piece (of any kind) each material-taking part takes the material
    // (copied for this project), mapping style and mapping of the part at its position; then the label copies
    // the other label. All without undo.
    void CopyObjectProperties(const Model::Base::Object& other) override;
    // The Object's entries; selecting only labels; material assignment for a part that takes a material; the
    // material-mapping commands for a mapping part whose material shows a picture.
    void GetOperationsMask(Model::Base::OperationsMask& mask) const override;
    // The union of the parts' boxes under caller x (motion with mode 2) x the plot view's placement.
    Core::Types::Composite::Extent GetExtent(std::int32_t view, const Core::Types::Composite::Matrix4f& matrix,
                                             std::int32_t mode, std::uint32_t options,
                                             const Model::Plots::PlotStyle* plotStyle,
                                             const Model::Base::TextMetrics* textMetrics) const override;
    // The mapping operations act on the mapping parts, in part order, with W the world placement: the mapping M
    // becomes W^-1 x P x W x M (P moves the texture in world space), or W^-1 x P (P maps texture space to the
    // world); a default style becomes explicit. Nothing changes when W cannot be inverted.
    void TransformMaterialMapping(const Core::Types::Composite::Matrix4f& matrix, bool record) override;
    void SetMaterialMappingTransformation(const Core::Types::Composite::Matrix4f& matrix, bool record) override;
    // The mapping becomes GetDefaultMaterialMapping of the part's material; the style stays.
    void ResetMaterialMappingTransformation(bool record) override;
    // The box around the corners of the unit texture square (or of the region's rectangle) taken through each
    // mapping part's mapping and the world placement; empty without a mapping part. The arguments of the query
    // are not used.
    Core::Types::Composite::Extent GetMaterialMappingExtent(std::int32_t view,
                                                            const Core::Types::Composite::Matrix4f& matrix,
                                                            std::int32_t mode, std::uint32_t options,
                                                            const Model::Plots::PlotStyle* plotStyle,
                                                            const Model::Base::TextMetrics* textMetrics) const override;
    Core::Types::Composite::Extent GetMaterialMappingExtent(const Model::Base::MappingRegion* region) const;
    // The parts for the renderer, in part order: kind, flags, fixed colour and shading, material and body.
    std::uint32_t GetBodyPartCount() const override { return std::uint32_t(parts.size()); }
    bool GetBodyPart(std::uint32_t index, Model::Base::BodyPartSource::Part& out) const override;
    // Every part's edges, with the identity matrix, in part order.
    void EmitEdges(Model::Base::EdgeSink& sink, const Core::Types::Composite::Matrix4f& matrix) const override;
    // Scale (material width, material height, 1).
    virtual Core::Types::Composite::Matrix4f GetDefaultMaterialMapping(const Model::Base::Material& material) const;

    // The set piece a tree element describes: the element is offered to the kinds in reader order by its name
    // (exactly the class name). Null without touching the context for an element no kind takes; null with the
    // context failed for a broken one.
    static Wizard* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                            Model::Base::Document* document);
    // The record after the object kind: the int32 kind code, then that kind's record. Null with the context failed
    // for a code outside the kinds, a kind this version cannot read, and a record that cannot be read.
    static Wizard* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                              Model::Base::Document* document);
    // The common head of the tree form: the object keys, then the label's plot adjustments under
    // "UnitAnnotation".
    static bool ReadTreeFields(Wizard& wizard, Core::IO::StreamingContext& context, const Core::IO::BlockTree* element);
    static bool WriteTreeFields(const Wizard& wizard, Core::IO::StreamingContext& context,
                                Core::IO::BlockTree* element);
    // The three int32 codes that open the stream form: selectable kind, object kind, kind code.
    static void WriteStreamKind(const Wizard& wizard, Core::IO::StreamWriter& writer);

    // The element name of a kind code; null for a code outside the kinds.
    static const char16_t* GetKindName(std::int32_t wizardKind);

    Model::Base::DocumentNodeProperty<WizardAnnotation> Annotation{this, AnnotationId};

protected:
    // The Accept of a kind: its own visit operation when the filter passes it.
    template <typename K>
    bool AcceptAs(Model::Base::ProjectVisitor& visitor, void (Model::Base::ProjectVisitor::*visit)(K*))
    {
        if (!visitor.PassesFilter(this))
            return false;
        (visitor.*visit)(static_cast<K*>(this));
        return true;
    }

    // Called by the kind's constructor, in part order.
    void AddPart(WizardPart* part);
    // A new part of the identifier and flags (default colour and shading), held by the property and appended.
    void AddPart(Model::Base::DocumentNodeProperty<WizardPart>& property, std::int32_t partIdentifier,
                 std::int32_t flags);
    void AddParameter(const char16_t* key, Model::Base::DocumentProperty<float>& property);

    // Whether a notification code is one of the kind's parameters; base: one of the listed float parameters.
    virtual bool IsParameter(std::uint32_t code) const;
    // The box and the LED panel build when attached (and detached), not when read or cloned.
    virtual bool BuildsWhenAttached() const { return false; }
    virtual MaterialForm GetMaterialForm() const { return MaterialForm::MaterialElement; }
    // The tree keys of the part colours (MaterialForm::PartColours), in part order.
    virtual std::vector<const char16_t*> GetColourKeys() const { return {}; }
    // A new set piece of the same kind in the document, its parts empty.
    virtual Wizard* MakeEmpty(Model::Base::Document* document) const = 0;

    // The kind's values in the stream and tree forms; base: the float parameters in their listed order (absent
    // tree keys keep their values).
    virtual void ReadStreamValues(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
    virtual void WriteStreamValues(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;
    virtual void ReadTreeValues(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element);
    virtual bool WriteTreeValues(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const;
    // Copies the kind's values from another set piece of the same kind without undo; base: the float parameters.
    virtual void CopyParameters(const Wizard& other);

    // One quad with all four outline edges marked, each corner's texture coordinate made from the corner.
    using CornerCoordinate = Core::Types::Composite::Vector2f (*)(const Core::Types::Composite::Vector3f& corner);
    static void AddQuad(Model::Base::BodyModelBuilder& builder, const Core::Types::Composite::Vector3f (&corners)[4],
                        CornerCoordinate coordinate);

    // Gives a part the body of that hash: the project's stored model when there is one; else a model made by
    // the geometry (edge refinement with 0.1 degree after it when refine is set), joined to the store. A hash of
    // values that are not all finite, or geometry that comes out with a point that is not finite, gives an empty
    // model.
    // What makes a part's mesh, borrowed for the call: ObtainBody calls it at most once, before it returns, so a
    // lambda can be handed in directly and nothing is allocated for it (every part of every set piece that is
    // attached goes through here, and most of them find their mesh in the store).
    class Geometry
    {
    public:
        template <typename Function>
        requires std::is_invocable_v<const Function&, Model::Base::BodyModelBuilder&> Geometry(
            const Function& function) // NOLINT: made from lambdas where they are handed in
            : function(&function), call([](const void* f, Model::Base::BodyModelBuilder& builder) {
                  (*static_cast<const Function*>(f))(builder);
              })
        {
        }
        void operator()(Model::Base::BodyModelBuilder& builder) const { call(function, builder); }

    private:
        const void* function;
        void (*call)(const void*, Model::Base::BodyModelBuilder&);
    };
    void ObtainBody(WizardPart& part, const BodyHash& hash, bool refine, Geometry geometry) const;

    // The materials (or colours) of the parts in each form, after the kind's values; a kind that stores more
    // after them, or mixes the forms, adds its own.
    virtual void ReadTreeMaterials(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element);
    virtual bool WriteTreeMaterials(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const;
    virtual void ReadStreamMaterials(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
    virtual void WriteStreamMaterials(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;
    // The colour a part gets from a tree of the colour form that lacks its key; base: the default fixed colour.
    virtual Core::Types::Color GetAbsentColour() const { return WizardPart::DefaultFixedColor; }
    // The material that stands for an old colour (and transparency) on top of a material read or none: the
    // reading context's shared conversion, or a new material when the context is not a project's.
    static Model::Base::Material* ConvertMaterial(Core::IO::StreamingContext& context, Model::Base::Document* document,
                                                  const Model::Base::Material* source, Core::Types::Color colour,
                                                  float transparency);
    // A colour word of the old streams: the bytes red, green, blue, alpha, least significant first.
    static Core::Types::Color ColourOfWord(std::uint32_t word);
    static std::uint32_t WordOfColour(const Core::Types::Color& colour);

private:
    friend struct WizardFiles;

    // Where the mapping parts' mappings change.
    void ChangeMappings(const std::function<Core::Types::Composite::Matrix4f(const WizardPart&)>& mapping,
                        bool makeExplicit, bool record);

    const std::int32_t wizardKind;
    std::vector<WizardPart*> parts;
    std::vector<FloatParameter> parameters;
};

} // namespace Model::Wizards
