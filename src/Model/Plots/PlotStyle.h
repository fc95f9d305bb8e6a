#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/String.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"

#include <array>
#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Plots
{

// A named set of text sizes and label switches that decides how the 2D drawing of the model labels objects:
// which labels of lighting fixtures appear, whether object, symbol and truss annotations appear, and at which
// text heights (metres on the model). The project keeps a list of styles; views refer to one, and the drawing of
// annotations, plot symbols and objects reads the referenced style (or the initial values when there is none).
//
// While the style is attached, every change of a drawing setting (every property but the name) is followed by
// PlotStyleChangedCode on the style, which the views that refer to it hear through their references.
class PlotStyle : public Model::Base::ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x430000;
    static constexpr std::uint32_t NameId = TypeId + 0x01;
    static constexpr std::uint32_t FixtureTextSizeId = TypeId + 0x02;
    static constexpr std::uint32_t ObjectTextSizeId = TypeId + 0x03;
    static constexpr std::uint32_t MeasureTextSizeId = TypeId + 0x04;
    static constexpr std::uint32_t SymbolScaleId = TypeId + 0x05;
    static constexpr std::uint32_t RegularTextSizeId = TypeId + 0x06;
    static constexpr std::uint32_t SmallTextSizeId = TypeId + 0x07;
    static constexpr std::uint32_t ObjectAnnotationsId = TypeId + 0x10;
    static constexpr std::uint32_t ObjectLabelsId = TypeId + 0x11;
    static constexpr std::uint32_t SymbolAnnotationsId = TypeId + 0x12;
    static constexpr std::uint32_t TrussAnnotationsId = TypeId + 0x13;
    static constexpr std::uint32_t LightingFixtureFocusId = TypeId + 0x20;
    static constexpr std::uint32_t LightingFixtureSlotFramesId = TypeId + 0x21;
    static constexpr std::uint32_t LightingFixtureOpticsId = TypeId + 0x22;
    static constexpr std::uint32_t LightingFixtureUnitId = TypeId + 0x23;
    static constexpr std::uint32_t LightingFixturePowerLocationId = TypeId + 0x24;
    static constexpr std::uint32_t LightingFixtureWattageId = TypeId + 0x25;
    static constexpr std::uint32_t LightingFixtureChannelId = TypeId + 0x26;
    static constexpr std::uint32_t LightingFixturePatchId = TypeId + 0x27;
    static constexpr std::uint32_t LightingFixtureCircuitId = TypeId + 0x28;

    // The drawing settings of the style changed (sent on the style, with the flags of the change).
    static constexpr std::uint32_t PlotStyleChangedCode = TypeId + Model::Base::NotifyCode::EventBase + 1;

    // Stream versions: from the first the three object text sizes are stored, from the second the measure text
    // size; after the third the symbol scale; from the fourth the object label switch.
    static constexpr std::uint32_t VersionObjectTextSizes = 230000012;
    static constexpr std::uint32_t VersionMeasureTextSize = 2019000014;
    static constexpr std::uint32_t VersionSymbolScaleAfter = 240000008;
    static constexpr std::uint32_t VersionObjectLabels = 2019000015;

    // The initial text heights and symbol scale.
    static constexpr float DefaultTextSize = 0.086f;
    static constexpr float DefaultSmallTextSize = 0.056f;
    static constexpr float DefaultSymbolScale = 1.0f;

    // The label switches that old views carried themselves, in their stored order: focus, slot frames, optics,
    // unit, wattage, channel, patch, circuit.
    using ViewSwitches = std::array<bool, 8>;

    // A style with the initial values (every switch on) and a new identifier, detached.
    explicit PlotStyle(Model::Base::Document* document);
    ~PlotStyle() override;

    // The base's dispatch, then PlotStyleChangedCode when the style is attached and the code is a drawing
    // setting.
    void Notify(const Model::Base::Change& change) override;
    // Whether a property id is one of the drawing settings (every property but the name).
    static bool IsDrawingSetting(std::uint32_t code);

    // The eight lighting-fixture switches that old views stored, in the order of ViewSwitches.
    ViewSwitches GetViewSwitches() const;
    // Sets them without undo steps.
    void SetViewSwitches(const ViewSwitches& switches);

    // A "PlotStyle" element. Null without touching the context for an element of another name; null with the
    // context failed when a key does not fit. The tree form stores neither the fixture, object and measure text
    // sizes (they take "RegularTextSize") nor the object label switch (it takes "ObjectAnnotations"), nor the
    // symbol scale (it stays 1).
    static PlotStyle* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                               Model::Base::Document* document);
    // The stream record of the context's file version; null with the context failed when it cannot be read.
    static PlotStyle* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                 Model::Base::Document* document);
    // The "PlotStyle" element added to the parent; null (no element left, context failed) when it cannot be
    // written.
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // The stream record of the context's file version; false (context failed) when the writer failed.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    Model::Base::DocumentProperty<Core::Types::String> Name{this, NameId, Core::Types::String(u"")};
    // Lighting-fixture labels.
    Model::Base::DocumentProperty<float> FixtureTextSize{this, FixtureTextSizeId, DefaultTextSize};
    // Labels of motion fixtures, water jets and other objects.
    Model::Base::DocumentProperty<float> ObjectTextSize{this, ObjectTextSizeId, DefaultTextSize};
    // Measures and snappers.
    Model::Base::DocumentProperty<float> MeasureTextSize{this, MeasureTextSizeId, DefaultTextSize};
    // Factor on plot symbol sizes and label offsets.
    Model::Base::DocumentProperty<float> SymbolScale{this, SymbolScaleId, DefaultSymbolScale};
    // Plot symbol labels.
    Model::Base::DocumentProperty<float> RegularTextSize{this, RegularTextSizeId, DefaultTextSize};
    Model::Base::DocumentProperty<float> SmallTextSize{this, SmallTextSizeId, DefaultSmallTextSize};
    Model::Base::DocumentProperty<bool> ObjectAnnotations{this, ObjectAnnotationsId, true};
    Model::Base::DocumentProperty<bool> ObjectLabels{this, ObjectLabelsId, true};
    Model::Base::DocumentProperty<bool> SymbolAnnotations{this, SymbolAnnotationsId, true};
    Model::Base::DocumentProperty<bool> TrussAnnotations{this, TrussAnnotationsId, true};
    Model::Base::DocumentProperty<bool> LightingFixtureFocus{this, LightingFixtureFocusId, true};
    Model::Base::DocumentProperty<bool> LightingFixtureSlotFrames{this, LightingFixtureSlotFramesId, true};
    Model::Base::DocumentProperty<bool> LightingFixtureOptics{this, LightingFixtureOpticsId, true};
    Model::Base::DocumentProperty<bool> LightingFixtureUnit{this, LightingFixtureUnitId, true};
    Model::Base::DocumentProperty<bool> LightingFixturePowerLocation{this, LightingFixturePowerLocationId, true};
    Model::Base::DocumentProperty<bool> LightingFixtureWattage{this, LightingFixtureWattageId, true};
    Model::Base::DocumentProperty<bool> LightingFixtureChannel{this, LightingFixtureChannelId, true};
    Model::Base::DocumentProperty<bool> LightingFixturePatch{this, LightingFixturePatchId, true};
    Model::Base::DocumentProperty<bool> LightingFixtureCircuit{this, LightingFixtureCircuitId, true};

    using Switch = Model::Base::DocumentProperty<bool> PlotStyle::*;
    // The switches stored after the object annotations, in their stored order, with their tree keys.
    struct StoredSwitch
    {
        const char16_t* key;
        Switch property;
    };
    static const std::array<StoredSwitch, 11> StoredSwitches;
    // The properties of ViewSwitches, in its order.
    static const std::array<Switch, 8> ViewSwitchProperties;
};

} // namespace Model::Plots
