#pragma once

#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Library/BodyShadingTextureStore.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/Wizard.h"

namespace Model::Wizards
{

// One LED video-wall tile, a library item, centred on its origin and facing +z: a display face 2 mm in front of a
// box-shaped housing of Width x Height x Depth, which may be reduced to a frame of side bars (FrameWidth), top and
// bottom bars (FrameHeight) and centre ribs (RibWidth, RibHeight); with none of those four positive but some not
// 0 the housing is empty. The face takes the user's material; the housing is always drawn in its fixed metal.
//
// The face is drawn as a grid of lit pixels through two mask images of one pixel cell, shared by every panel of
// the project with the same proportions (PanelMaskTextureCache): the pixel mask of the lit area and, when a strip
// gap is set, the gap mask. Across, the panel has countX = Width / PixelPitch pixels (truncated), each cell
// Width / countX wide; down alike with Height. PixelPitch, the pixel sizes and the gaps change only the masks and
// the fill factor, never the bodies' keys.
//
// Pixel counts. A pitch of 0 or less, a length below 0 and either of them no number give 0 pixels, and so a cell
// of infinite size and fractions of 0; a quotient at or above 2^32 (also one too large for a float) gives the
// largest count, 4294967295. Truncating such quotients to an unsigned count would be undefined.
//
// A panel builds nothing while it is read or cloned: its bodies and masks are made when it is attached (and
// detached) and whenever Width to PixelStripGapHeight changes while it is attached. It writes no tree element.
// Stream: the library entry (editable byte from 220000002 on, identifier, three revisions, make, name), Width,
// FrameWidth and RibWidth (from 220000002 on), Height, FrameHeight and RibHeight (from 220000002 on), Depth, the
// pitch and pixel sizes, both gaps (from 220000002 on), Luminance, Intensity, Weight, Rating, then the face's
// material record.
class Panel : public Wizard
{
public:
    static constexpr std::int32_t TypeId = 0x270000;
    static constexpr std::uint32_t FaceId = TypeId + 1;
    static constexpr std::uint32_t HousingId = TypeId + 2;
    static constexpr std::uint32_t MakeId = TypeId + 3;
    static constexpr std::uint32_t NameId = TypeId + 4;
    static constexpr std::uint32_t WidthId = TypeId + 5;
    static constexpr std::uint32_t FrameWidthId = TypeId + 6;
    static constexpr std::uint32_t RibWidthId = TypeId + 7;
    static constexpr std::uint32_t HeightId = TypeId + 8;
    static constexpr std::uint32_t FrameHeightId = TypeId + 9;
    static constexpr std::uint32_t RibHeightId = TypeId + 10;
    static constexpr std::uint32_t DepthId = TypeId + 11;
    static constexpr std::uint32_t PixelPitchId = TypeId + 12;
    static constexpr std::uint32_t PixelWidthId = TypeId + 13;
    static constexpr std::uint32_t PixelHeightId = TypeId + 14;
    static constexpr std::uint32_t PixelStripGapWidthId = TypeId + 15;
    static constexpr std::uint32_t PixelStripGapHeightId = TypeId + 16;
    static constexpr std::uint32_t LuminanceId = TypeId + 17;
    static constexpr std::uint32_t IntensityId = TypeId + 18;
    static constexpr std::uint32_t RatingId = TypeId + 19;
    static constexpr std::uint32_t WeightId = TypeId + 20;
    static constexpr std::int32_t FacePart = 0x270001;
    static constexpr std::int32_t HousingPart = 0x270002;
    // Streams after this version store the editable flag, the frame, the ribs and the strip gaps.
    static constexpr std::uint32_t VersionFrames = 220000001;
    // The smallest fill factor: 2^-14.
    static constexpr float MinimumFillFactor = 1.0f / 16384.0f;

    // Hands one mask image to the renderer.
    class ImageTextureStore : public Model::Base::BodyShadingTextureStore
    {
    public:
        Core::Types::Ref<Core::Imaging::Image> GetShadingTexture() const override { return image; }
        bool HasGeneratedTexture() const override { return false; }
        const Core::Imaging::Image* GetImage() const { return image.Get(); }
        void SetImage(Core::Types::Ref<Core::Imaging::Image> next) { image = std::move(next); }

    private:
        Core::Types::Ref<Core::Imaging::Image> image;
    };

    explicit Panel(Model::Base::Document* document);
    ~Panel() override;

    // Pixels along a length at a pitch (see the class comment for quotients that are no count).
    static std::uint32_t PixelCount(float length, float pitch);
    std::uint32_t GetPixelCountX() const { return PixelCount(Width.Get(), PixelPitch.Get()); }
    std::uint32_t GetPixelCountY() const { return PixelCount(Height.Get(), PixelPitch.Get()); }
    // The size of one pixel cell: the length over the count (infinite for 0 pixels).
    float GetPitchX() const { return Width.Get() / float(GetPixelCountX()); }
    float GetPitchY() const { return Height.Get() / float(GetPixelCountY()); }

    // The masks first (in a project), then per part the hash over the type id, Width, FrameWidth, RibWidth,
    // Height, FrameHeight, RibHeight, Depth and the part identifier, each refined at 0.1 degree.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;
    // A panel keeps no tree element.
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    // The material starts at the face's lower-left corner and repeats every material width and height.
    Core::Types::Composite::Matrix4f GetDefaultMaterialMapping(const Model::Base::Material& material) const override;
    // The gap mask: what the face lets through between the pixel strips; null without strip gaps.
    const Core::Imaging::Image* GetTransparencyImage() const override { return GapMaskStore.GetImage(); }
    // The face's size, pitch, intensity, luminance, fill factor and pixel mask, for the renderer.
    bool GetPanelScreen(Model::Base::BodyPartSource::PanelScreen& out) const override;

    // The lit fraction of one pixel cell, at least 2^-14; 1 until the masks are made.
    float GetFillFactor() const { return fillFactor; }
    // The emission the face is drawn with: Intensity x Luminance / fill factor.
    float GetEmission() const { return Intensity.Get() * Luminance.Get() / fillFactor; }

    Model::Base::DocumentNodeProperty<WizardPart> Face{this, FaceId};
    Model::Base::DocumentNodeProperty<WizardPart> Housing{this, HousingId};
    Model::Base::DocumentProperty<Core::Types::String> Make{this, MakeId};
    Model::Base::DocumentProperty<Core::Types::String> Name{this, NameId};
    Model::Base::DocumentProperty<float> Width{this, WidthId, 0.4f};
    Model::Base::DocumentProperty<float> FrameWidth{this, FrameWidthId, 0.0f};
    Model::Base::DocumentProperty<float> RibWidth{this, RibWidthId, 0.0f};
    Model::Base::DocumentProperty<float> Height{this, HeightId, 0.4f};
    Model::Base::DocumentProperty<float> FrameHeight{this, FrameHeightId, 0.0f};
    Model::Base::DocumentProperty<float> RibHeight{this, RibHeightId, 0.0f};
    Model::Base::DocumentProperty<float> Depth{this, DepthId, 0.08f};
    Model::Base::DocumentProperty<float> PixelPitch{this, PixelPitchId, 0.0111f};
    Model::Base::DocumentProperty<float> PixelWidth{this, PixelWidthId, 0.005f};
    Model::Base::DocumentProperty<float> PixelHeight{this, PixelHeightId, 0.0025f};
    Model::Base::DocumentProperty<float> PixelStripGapWidth{this, PixelStripGapWidthId, 0.0f};
    Model::Base::DocumentProperty<float> PixelStripGapHeight{this, PixelStripGapHeightId, 0.0f};
    Model::Base::DocumentProperty<float> Luminance{this, LuminanceId, 5000.0f};
    Model::Base::DocumentProperty<float> Intensity{this, IntensityId, 1.0f};
    Model::Base::DocumentProperty<float> Rating{this, RatingId, 400.0f};
    Model::Base::DocumentProperty<float> Weight{this, WeightId, 10.0f};

    // The library entry the panel came from (plain values: no undo, no notification).
    bool Editable = false;
    Core::Types::Uuid LibraryIdentifier;
    std::int32_t LibraryRevision = 0;
    std::int32_t LibrarySchemeRevision = 0;
    std::int32_t LibrarySchemeRevisionRecognizedAtSave = 0;

    ImageTextureStore PixelMaskStore;
    ImageTextureStore GapMaskStore;

protected:
    bool IsParameter(std::uint32_t code) const override { return code >= WidthId && code <= PixelStripGapHeightId; }
    bool BuildsWhenAttached() const override { return true; }
    MaterialForm GetMaterialForm() const override { return MaterialForm::InValues; }
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new Panel(document); }
    void ReadStreamValues(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader) override;
    void WriteStreamValues(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    void ReadTreeValues(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element) override;
    void CopyParameters(const Wizard& other) override;

private:
    void UpdatePixelMask();
    void UpdateGapMask();

    float fillFactor = 1.0f;
};

} // namespace Model::Wizards
