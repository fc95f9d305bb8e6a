/*
 * Holds the drawing settings of a plot style, reports changes to them and stores them in two
 * forms, a tree of named values and a binary stream. One table of switches drives the reading and
 * writing of both forms, and a second, shorter one maps the switches a view can carry to positions
 * in an array. The stream has no names, so its reader and writer must take the same fields in the
 * same order under the same file version tests. The readers fill a new style's values directly and
 * give it to the caller only when the whole read succeeded.
 */
#include "Model/Plots/PlotStyle.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"

#include <memory>

namespace Model::Plots
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::String;

// The order is part of the stream format: ReadStream and WriteStream handle one byte per entry, 11
// in all, without a key. Moving, inserting or removing an entry would shift the meaning of bytes
// in existing files. In the tree form the key identifies the value, so there the spelling matters
// and the order does not.
const std::array<PlotStyle::StoredSwitch, 11> PlotStyle::StoredSwitches = {{
    {u"SymbolAnnotations", &PlotStyle::SymbolAnnotations},
    {u"TrussAnnotations", &PlotStyle::TrussAnnotations},
    {u"LightingFixtureFocus", &PlotStyle::LightingFixtureFocus},
    {u"LightingFixtureSlotFrames", &PlotStyle::LightingFixtureSlotFrames},
    {u"LightingFixtureOptics", &PlotStyle::LightingFixtureOptics},
    {u"LightingFixtureUnit", &PlotStyle::LightingFixtureUnit},
    {u"LightingFixturePowerLocation", &PlotStyle::LightingFixturePowerLocation},
    {u"LightingFixtureWattage", &PlotStyle::LightingFixtureWattage},
    {u"LightingFixtureChannel", &PlotStyle::LightingFixtureChannel},
    {u"LightingFixturePatch", &PlotStyle::LightingFixturePatch},
    {u"LightingFixtureCircuit", &PlotStyle::LightingFixtureCircuit},
}};

// The position here is the index in ViewSwitches, for reading and setting alike. The symbol and
// truss annotation switches and the power location switch are stored but are not part of a view's
// set.
const std::array<PlotStyle::Switch, 8> PlotStyle::ViewSwitchProperties = {
    &PlotStyle::LightingFixtureFocus, &PlotStyle::LightingFixtureSlotFrames, &PlotStyle::LightingFixtureOptics,
    &PlotStyle::LightingFixtureUnit,  &PlotStyle::LightingFixtureWattage,    &PlotStyle::LightingFixtureChannel,
    &PlotStyle::LightingFixturePatch, &PlotStyle::LightingFixtureCircuit,
};

PlotStyle::PlotStyle(Model::Base::Document* document) : ProjectItem(document, TypeId) {}

PlotStyle::~PlotStyle() = default;

bool PlotStyle::IsDrawingSetting(std::uint32_t code)
{
    // The ranges include both ends and rest on the numbering of the ids, so an id added between
    // two bounds counts as a drawing setting without a change here.
    return (code >= FixtureTextSizeId && code <= SmallTextSizeId) ||
           (code >= ObjectAnnotationsId && code <= TrussAnnotationsId) ||
           (code >= LightingFixtureFocusId && code <= LightingFixtureCircuitId);
}

void PlotStyle::Notify(const Model::Base::Change& change)
{
    ProjectItem::Notify(change);
    // Follows the single change with a general one that listeners can watch instead of each
    // setting. The second call passes through this method again, so PlotStyleChangedCode must lie
    // outside the ranges of IsDrawingSetting, or the calls would not end.
    if (IsAttached() && IsDrawingSetting(change.code))
        Notify(change.WithCode(PlotStyleChangedCode));
}

PlotStyle::ViewSwitches PlotStyle::GetViewSwitches() const
{
    ViewSwitches switches{};
    for (std::size_t i = 0; i < switches.size(); ++i)
        switches[i] = (this->*ViewSwitchProperties[i]).Get();
    return switches;
}

void PlotStyle::SetViewSwitches(const ViewSwitches& switches)
{
    // Goes through Set, unlike the readers, which write into the stored values of a style nobody
    // else holds yet.
    for (std::size_t i = 0; i < switches.size(); ++i)
        (this->*ViewSwitchProperties[i]).Set(switches[i], false);
}

PlotStyle* PlotStyle::ReadTree(StreamingContext& context, const BlockTree* element, Model::Base::Document* document)
{
    // A missing element and one of another name both give null without marking the context as
    // failed.
    if (!element || !(element->GetName() == u"PlotStyle"))
        return nullptr;
    auto style = std::make_unique<PlotStyle>(document);
    Core::Types::Uuid identifier = style->GetIdentifier();
    element->GetGuid(context, u"Identifier", identifier);
    style->SetIdentifier(identifier);
    element->GetString(context, u"Name", *style->Name.GetValuePointer());
    element->GetDword(context, u"RegularTextSize", *style->RegularTextSize.GetValuePointer());
    element->GetDword(context, u"SmallTextSize", *style->SmallTextSize.GetValuePointer());
    // The tree form has one text size for every label.
    const float regular = style->RegularTextSize.Get();
    *style->FixtureTextSize.GetValuePointer() = regular;
    *style->ObjectTextSize.GetValuePointer() = regular;
    *style->MeasureTextSize.GetValuePointer() = regular;
    // The tree has no value of its own for the labels, so they follow the annotations switch.
    element->GetBool(context, u"ObjectAnnotations", *style->ObjectAnnotations.GetValuePointer());
    *style->ObjectLabels.GetValuePointer() = style->ObjectAnnotations.Get();
    for (const StoredSwitch& entry : StoredSwitches)
        element->GetBool(context, entry.key, *((*style).*entry.property).GetValuePointer());
    // Checked once for all reads above; on failure the unique_ptr frees the half-filled style.
    if (context.HasFailed())
        return nullptr;
    return style.release();
}

// The fixture, object and measure text sizes, the symbol scale and the label switch are not
// written. A fixture size of 5 with a regular size of 3 therefore comes back from ReadTree as 3.
// On failure the new element is deleted and the context marked as failed.
BlockTree* PlotStyle::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* element = BlockTree::Create(u"PlotStyle", parent);
    if (!element)
    {
        context.SetFailed();
        return nullptr;
    }
    // The chain stops at the first value that cannot be added, and the loop below then adds
    // nothing more. A null name is stored as an empty one.
    bool written = element->AddGuid(context, u"Identifier", GetIdentifier()) &&
                   element->AddString(context, u"Name", Name.Get().IsNotNull() ? Name.Get() : String(u"")) &&
                   element->AddFloat(context, u"RegularTextSize", RegularTextSize.Get()) &&
                   element->AddFloat(context, u"SmallTextSize", SmallTextSize.Get()) &&
                   element->AddBool(context, u"ObjectAnnotations", ObjectAnnotations.Get());
    for (const StoredSwitch& entry : StoredSwitches)
        written = written && element->AddBool(context, entry.key, (this->*entry.property).Get());
    if (!written || context.HasFailed())
    {
        context.SetFailed();
        delete element;
        return nullptr;
    }
    return element;
}

PlotStyle* PlotStyle::ReadStream(StreamingContext& context, Core::IO::StreamReader& reader,
                                 Model::Base::Document* document)
{
    const std::uint32_t version = context.GetFileVersion();
    auto style = std::make_unique<PlotStyle>(document);
    style->SetIdentifier(reader.ReadGuid());
    const String name = reader.ReadString();
    *style->Name.GetValuePointer() = name.IsNotNull() ? name : String(u"");
    // Older files hold two sizes, regular then small, and the regular one also serves fixtures,
    // objects and measures. Newer files put the fixture and object sizes first, then the measure
    // size if the version has it, then regular and small.
    if (version < VersionObjectTextSizes)
    {
        const float regular = reader.ReadFloat();
        *style->RegularTextSize.GetValuePointer() = regular;
        *style->SmallTextSize.GetValuePointer() = reader.ReadFloat();
        *style->FixtureTextSize.GetValuePointer() = regular;
        *style->ObjectTextSize.GetValuePointer() = regular;
        *style->MeasureTextSize.GetValuePointer() = regular;
    }
    else
    {
        *style->FixtureTextSize.GetValuePointer() = reader.ReadFloat();
        // Kept in a variable because it stands in for the measure size in files that lack one.
        const float object = reader.ReadFloat();
        *style->ObjectTextSize.GetValuePointer() = object;
        *style->MeasureTextSize.GetValuePointer() = version >= VersionMeasureTextSize ? reader.ReadFloat() : object;
        *style->RegularTextSize.GetValuePointer() = reader.ReadFloat();
        *style->SmallTextSize.GetValuePointer() = reader.ReadFloat();
    }
    // Strictly greater, unlike the other version tests: a file of exactly this version has no
    // scale, and the style keeps the value it was built with.
    if (version > VersionSymbolScaleAfter)
        *style->SymbolScale.GetValuePointer() = reader.ReadFloat();
    // Read into a variable first, since files without a label byte use the same value for the
    // labels. Any byte other than 0 counts as on.
    const bool objectAnnotations = reader.ReadUInt8() != 0;
    *style->ObjectAnnotations.GetValuePointer() = objectAnnotations;
    *style->ObjectLabels.GetValuePointer() =
        version >= VersionObjectLabels ? reader.ReadUInt8() != 0 : objectAnnotations;
    for (const StoredSwitch& entry : StoredSwitches)
        *((*style).*entry.property).GetValuePointer() = reader.ReadUInt8() != 0;
    // A stream that ends early is noticed here, after all fields, and the context is marked so
    // that the caller's read fails as well.
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    return style.release();
}

// Mirrors ReadStream field by field; a change to the order or to a version test in one has to be
// made in the other.
bool PlotStyle::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    const std::uint32_t version = context.GetFileVersion();
    writer.WriteGuid(GetIdentifier());
    writer.WriteString(Name.Get());
    // Writing for an older version drops the separate fixture, object and measure sizes, which
    // read back as the regular size.
    if (version < VersionObjectTextSizes)
    {
        writer.WriteFloat(RegularTextSize.Get());
        writer.WriteFloat(SmallTextSize.Get());
    }
    else
    {
        writer.WriteFloat(FixtureTextSize.Get());
        writer.WriteFloat(ObjectTextSize.Get());
        if (version >= VersionMeasureTextSize)
            writer.WriteFloat(MeasureTextSize.Get());
        writer.WriteFloat(RegularTextSize.Get());
        writer.WriteFloat(SmallTextSize.Get());
    }
    if (version > VersionSymbolScaleAfter)
        writer.WriteFloat(SymbolScale.Get());
    writer.WriteUInt8(ObjectAnnotations.Get() ? 1 : 0);
    if (version >= VersionObjectLabels)
        writer.WriteUInt8(ObjectLabels.Get() ? 1 : 0);
    for (const StoredSwitch& entry : StoredSwitches)
        writer.WriteUInt8((this->*entry.property).Get() ? 1 : 0);
    if (writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Plots
