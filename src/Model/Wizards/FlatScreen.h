#pragma once

#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/Wizard.h"

namespace Model::Wizards
{

// A flat television or monitor, centred on its origin and facing +z: a display box of the diagonal and aspect
// ratio chosen, 5 mm deep, with the user's picture as its material, framed by a bezel of BorderWidth around it
// (half the Thickness deep, from -T/4 to T/4) and a back housing of the display's size plus one border (from
// -3T/4 to -T/4). The bezel is always drawn in its fixed dark grey.
//
// Tree keys "Thickness", "AspectRatio", "DisplaySize", "DisplayImage" (the display's material), "BorderWidth";
// the weight is not kept there. Stream: Thickness, AspectRatio, DisplaySize, BorderWidth, four bytes of a
// former frame colour (skipped; written as 100, 100, 100, 255), the weight from 230000003 on, then the display's
// material record.
class FlatScreen : public Wizard
{
public:
    static constexpr std::int32_t TypeId = 0x260000;
    static constexpr std::uint32_t DisplayId = TypeId + 1;
    static constexpr std::uint32_t BezelId = TypeId + 2;
    static constexpr std::uint32_t ThicknessId = TypeId + 3;
    static constexpr std::uint32_t AspectRatioId = TypeId + 4;
    static constexpr std::uint32_t DisplaySizeId = TypeId + 5;
    static constexpr std::uint32_t BorderWidthId = TypeId + 6;
    static constexpr std::uint32_t WeightId = TypeId + 7;
    static constexpr std::int32_t DisplayPart = WizardPart::CommonPart;
    static constexpr std::int32_t BezelPart = 0x260002;
    // Streams after this version store the weight.
    static constexpr std::uint32_t VersionWeight = 230000002;

    // Any other value acts as 4:3.
    enum AspectRatios : std::int32_t
    {
        Ratio4x3 = 0,
        Ratio16x10 = 1,
        Ratio16x9 = 2,
    };

    struct DisplayArea
    {
        float width, height;
    };

    explicit FlatScreen(Model::Base::Document* document);
    ~FlatScreen() override;

    // The display area of a diagonal: 0.8 x 0.6 of it for 4:3, 0.848 x 0.53 for 16:10, 0.872 x 0.49 for 16:9.
    static DisplayArea DisplayOf(float displaySize, std::int32_t aspectRatio);
    DisplayArea GetDisplayArea() const { return DisplayOf(DisplaySize.Get(), AspectRatio.Get()); }

    // Per part, the hash over the type id, display width and height, thickness, border width and the part
    // identifier (so aspect ratios that act alike share their bodies); both parts refined at 0.1 degree.
    void Build() override;
    bool Accept(Model::Base::ProjectVisitor& visitor) override;
    // The picture starts at the display's lower-left corner and repeats every material width and height.
    Core::Types::Composite::Matrix4f GetDefaultMaterialMapping(const Model::Base::Material& material) const override;

    Model::Base::DocumentNodeProperty<WizardPart> Display{this, DisplayId};
    Model::Base::DocumentNodeProperty<WizardPart> Bezel{this, BezelId};
    Model::Base::DocumentProperty<float> Thickness{this, ThicknessId, 0.04f};
    Model::Base::DocumentProperty<AspectRatios> AspectRatio{this, AspectRatioId, Ratio4x3};
    Model::Base::DocumentProperty<float> DisplaySize{this, DisplaySizeId, 0.4826f};
    Model::Base::DocumentProperty<float> BorderWidth{this, BorderWidthId, 0.03f};
    // Added to the selection's total weight; it shapes nothing.
    Model::Base::DocumentProperty<float> Weight{this, WeightId, 3.0f};

protected:
    // Thickness to BorderWidth; not the weight.
    bool IsParameter(std::uint32_t code) const override { return code >= ThicknessId && code <= BorderWidthId; }
    MaterialForm GetMaterialForm() const override { return MaterialForm::InValues; }
    Wizard* MakeEmpty(Model::Base::Document* document) const override { return new FlatScreen(document); }
    void ReadStreamValues(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader) override;
    void WriteStreamValues(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    void ReadTreeValues(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element) override;
    bool WriteTreeValues(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    void CopyParameters(const Wizard& other) override;
};

} // namespace Model::Wizards
