/*
 * Checks the plot style: its initial values, its two stored forms, how it refuses damaged input,
 * what it notifies, and how old view switches are converted into styles. The stored forms are
 * compared with bytes from a separate writer in the test files, so a mistake shared by reader and
 * writer still shows. Describe puts a style into one line of text, and many checks search that
 * line or cut it at fixed positions, so its layout must not change without them. Styles are read
 * and made against a project, which also holds the attached ones in its list.
 */
#include "Model/Plots/PlotStyle.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/PlotRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::String;
using Model::Base::DocumentProperty;
using Model::Base::Project;
using Model::Plots::PlotStyle;
using TestFiles::Bytes;
using TestFiles::PlotStyleRecord;

using ProjectTesting::ParseTree;
using Tree = ProjectTesting::Tree;

const char* const StyleId = "55555555-6666-4777-8888-999999999999";

std::unique_ptr<Project> NewProject()
{
    return Project::Create(nullptr);
}

// Every property of a style, as text.
std::string Describe(const PlotStyle& style)
{
    // The layout is the identifier with its 36 characters, a space, the quoted name, six numbers
    // and the switches. The cuts at 36 and 37 in the tests rest on this. Switches print as 0 or 1:
    // four in the first group (object annotations, object labels, symbol annotations, truss
    // annotations), then nine for the lighting fixtures.
    std::ostringstream out;
    out << style.GetIdentifier().ToString().ToUtf8String() << " '" << style.Name.Get().ToUtf8String() << "' sizes "
        << style.FixtureTextSize.Get() << " " << style.ObjectTextSize.Get() << " " << style.MeasureTextSize.Get() << " "
        << style.SymbolScale.Get() << " " << style.RegularTextSize.Get() << " " << style.SmallTextSize.Get()
        << " switches " << style.ObjectAnnotations.Get() << style.ObjectLabels.Get() << style.SymbolAnnotations.Get()
        << style.TrussAnnotations.Get() << " " << style.LightingFixtureFocus.Get()
        << style.LightingFixtureSlotFrames.Get() << style.LightingFixtureOptics.Get() << style.LightingFixtureUnit.Get()
        << style.LightingFixturePowerLocation.Get() << style.LightingFixtureWattage.Get()
        << style.LightingFixtureChannel.Get() << style.LightingFixturePatch.Get() << style.LightingFixtureCircuit.Get();
    return out.str();
}

// Distinct values in every field, and switches that are not all alike.
PlotStyleRecord FullRecord()
{
    PlotStyleRecord record;
    record.identifier = StyleId;
    record.name = "Lighting plot";
    record.fixtureTextSize = 0.11f;
    record.objectTextSize = 0.12f;
    record.measureTextSize = 0.13f;
    record.symbolScale = 1.5f;
    record.regularTextSize = 0.14f;
    record.smallTextSize = 0.07f;
    record.objectAnnotations = true;
    record.objectLabels = false;
    // The first two are the symbol and truss annotations, the other nine the lighting fixture
    // switches, in the order Describe prints them. They come out as \"01 101101010\", the text the
    // tests look for.
    record.switches = {false, true, true, false, true, true, false, true, false, true, false};
    return record;
}

// Writes the style in the layout of the given version and returns a copy of the bytes. A failed
// write is reported here but does not stop the calling test.
Bytes StreamOf(const PlotStyle& style, std::uint32_t version)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> buffer;
    Core::IO::MemoryStreamWriter writer(&buffer);
    StreamingContext context(version);
    EXPECT_TRUE(style.WriteStream(context, writer));
    return Bytes(buffer.begin(), buffer.end());
}

TEST(PlotStyleValues, ANewStyleHasTheInitialValues)
{
    std::unique_ptr<Project> project = NewProject();
    PlotStyle style(project.get());
    PlotStyle other(project.get());
    EXPECT_EQ(style.GetTypeId(), 0x430000);
    EXPECT_FALSE(style.GetIdentifier() == other.GetIdentifier());
    // The cut drops the identifier and the space after it, because each new style gets an
    // identifier of its own.
    EXPECT_EQ(Describe(style).substr(37), "'' sizes 0.086 0.086 0.086 1 0.086 0.056 switches 1111 111111111");
    // The line above shows that the name has no characters; this adds that it is nonetheless a
    // string and not null.
    EXPECT_TRUE(style.Name.Get().IsNotNull());
}

TEST(PlotStyleForms, StreamRecordsOfEveryVersionGate)
{
    // Which stored values each version has; what it lacks takes the stated stand-in.
    struct Case
    {
        // floats is the number of float values a record of this version stores; sizes is what the
        // style must hold after reading them.
        std::uint32_t version;
        int floats;
        const char* sizes; // fixture object measure scale regular small
    };
    // The versions come mostly in pairs on either side of a change in the layout. With two floats
    // only the regular and small sizes are stored, so the other text sizes become 0.14 and the
    // scale 1. With four the fixture and object sizes are stored, and the measure size follows the
    // object size, 0.12. The fifth float is the scale, 1.5, and the sixth the measure size, 0.13.
    const Case cases[] = {
        {230000011, 2, "0.14 0.14 0.14 1 0.14 0.07"},    {230000012, 4, "0.11 0.12 0.12 1 0.14 0.07"},
        {240000008, 4, "0.11 0.12 0.12 1 0.14 0.07"},    {240000009, 5, "0.11 0.12 0.12 1.5 0.14 0.07"},
        {2019000013, 5, "0.11 0.12 0.12 1.5 0.14 0.07"}, {2019000014, 6, "0.11 0.12 0.13 1.5 0.14 0.07"},
        {2019000015, 6, "0.11 0.12 0.13 1.5 0.14 0.07"}, {2020000021, 6, "0.11 0.12 0.13 1.5 0.14 0.07"},
    };
    std::unique_ptr<Project> project = NewProject();
    for (const Case& c : cases)
    {
        PlotStyleRecord record = FullRecord();
        const Bytes bytes = TestFiles::PlotStyleStream(record, c.version);
        // Identifier, counted name, the floats, the switch bytes (with the object label byte from 2019000015).
        const std::size_t switches = c.version >= 2019000015 ? 13 : 12;
        // The name has 13 characters, one byte each. The oldest version thus takes 16 + 4 + 13 + 8
        // + 12 = 53 bytes, the newest 16 + 4 + 13 + 24 + 13 = 70.
        EXPECT_EQ(bytes.size(), 16 + 4 + record.name->size() + 4 * std::size_t(c.floats) + switches) << c.version;

        Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        StreamingContext context(c.version);
        // The reader returns a plain pointer that the caller has to delete, so it goes straight
        // into a unique_ptr.
        std::unique_ptr<PlotStyle> style(PlotStyle::ReadStream(context, reader, project.get()));
        ASSERT_TRUE(style) << c.version;
        // Nothing may be left over. A value read in the wrong version would shift all that follow
        // and end too early or too late.
        EXPECT_EQ(reader.GetRemaining(), 0u) << c.version;
        std::ostringstream sizes;
        sizes << style->FixtureTextSize.Get() << " " << style->ObjectTextSize.Get() << " "
              << style->MeasureTextSize.Get() << " " << style->SymbolScale.Get() << " " << style->RegularTextSize.Get()
              << " " << style->SmallTextSize.Get();
        EXPECT_EQ(sizes.str(), c.sizes) << c.version;
        // Object labels are stored from 2019000015 on; before, they follow the object annotations.
        const bool labels = c.version >= 2019000015 ? false : true;
        EXPECT_EQ(style->ObjectLabels.Get(), labels) << c.version;
        EXPECT_EQ(Describe(*style).substr(0, 36), "55555555-6666-4777-8888-999999999999");
        EXPECT_NE(Describe(*style).find("switches 1" + std::string(labels ? "1" : "0") + "01 101101010"),
                  std::string::npos)
            << Describe(*style);

        // The writer of the same version gives the same bytes.
        EXPECT_EQ(StreamOf(*style, c.version), bytes) << c.version;
    }
}

TEST(PlotStyleForms, TreeElementsTakeTheStreamOnlyValuesFromTheStoredOnes)
{
    std::unique_ptr<Project> project = NewProject();
    struct Case
    {
        float regular;
        bool objectAnnotations;
    };
    // Two rounds with different values, so that neither a fixed default nor a value left from the
    // first round could pass.
    for (const Case& c : {Case{0.1f, false}, Case{0.2f, true}})
    {
        PlotStyleRecord record = FullRecord();
        record.regularTextSize = c.regular;
        record.objectAnnotations = c.objectAnnotations;
        Tree tree = ParseTree(TestFiles::PlotStyleTree(record));
        StreamingContext context;
        std::unique_ptr<PlotStyle> style(PlotStyle::ReadTree(context, tree.get(), project.get()));
        ASSERT_TRUE(style);
        EXPECT_FALSE(context.HasFailed());
        // The record still carries 0.11, 0.12 and 0.13 for the first three, but the tree form
        // stores only the regular and the small size. The three therefore take the regular one,
        // and the scale falls back to 1 instead of 1.5.
        for (const DocumentProperty<float>* size :
             {&style->FixtureTextSize, &style->ObjectTextSize, &style->MeasureTextSize, &style->RegularTextSize})
            EXPECT_EQ(size->Get(), c.regular);
        EXPECT_EQ(style->SymbolScale.Get(), 1.0f);
        EXPECT_EQ(style->SmallTextSize.Get(), 0.07f);
        EXPECT_EQ(style->ObjectAnnotations.Get(), c.objectAnnotations);
        // The record has the labels off in both rounds. The value read is that of the object
        // annotations, so it is true in the second round.
        EXPECT_EQ(style->ObjectLabels.Get(), c.objectAnnotations);
        EXPECT_NE(Describe(*style).find("01 101101010"), std::string::npos) << Describe(*style);
        EXPECT_EQ(style->Name.Get().ToUtf8String(), "Lighting plot");

        // The writer gives the independent writer's element, byte for byte.
        StreamingContext writing;
        // The element is returned as a plain pointer under this parent, so the parent has to stay
        // alive until the bytes are written.
        Tree parent(BlockTree::Create(u"Project", nullptr));
        BlockTree* element = style->WriteTree(writing, parent.get());
        ASSERT_TRUE(element);
        Core::Types::Collections::ValBuffer<std::uint8_t> buffer;
        Core::IO::MemoryStreamWriter writer(&buffer);
        ASSERT_TRUE(element->Write(writer));
        EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), TestFiles::PlotStyleTree(record).Serialise());
    }
}

TEST(PlotStyleForms, EachSwitchHasItsOwnKeyAndByte)
{
    std::unique_ptr<Project> project = NewProject();
    // One switch is turned off per round. Two entries sharing a key or a byte would then show a
    // second zero or a zero in the wrong place.
    for (std::size_t off = 0; off < 11; ++off)
    {
        PlotStyleRecord record;
        record.switches[off] = false;
        // Called at once, so the vector can be const. The first entry is read from the tree form
        // and the second from the stream form, and both have to give the same text.
        const std::vector<std::unique_ptr<PlotStyle>> styles = [&] {
            std::vector<std::unique_ptr<PlotStyle>> read;
            Tree tree = ParseTree(TestFiles::PlotStyleTree(record));
            StreamingContext context;
            read.emplace_back(PlotStyle::ReadTree(context, tree.get(), project.get()));
            const Bytes bytes = TestFiles::PlotStyleStream(record, 2020000021);
            Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            StreamingContext streaming(2020000021);
            read.emplace_back(PlotStyle::ReadStream(streaming, reader, project.get()));
            return read;
        }();
        std::string expected = "switches 1111 111111111";
        // The word and its space take 9 characters, and the object annotations and labels sit at 9
        // and 10. Switches 0 and 1 therefore land at 11 and 12. The space at 13 moves the rest one
        // further: switch 2 is at 14 and switch 10 at 22, the last character.
        expected[off < 2 ? 11 + off : 12 + off] = '0';
        for (const auto& style : styles)
        {
            ASSERT_TRUE(style) << off;
            EXPECT_NE(Describe(*style).find(expected), std::string::npos) << off << ": " << Describe(*style);
        }
    }
}

TEST(PlotStyleBadInput, CutRecordsAndKeysOfTheWrongSizeFail)
{
    std::unique_ptr<Project> project = NewProject();
    // The shortest and the longest layout of the versions tested above.
    for (std::uint32_t version : {230000011u, 2020000021u})
    {
        const Bytes whole = TestFiles::PlotStyleStream(FullRecord(), version);
        SCOPED_TRACE(version);
        TestSupport::ExpectEveryCutFails<StreamingContext>(
            whole, version, [&](StreamingContext& context, Core::IO::MemoryStreamReader& reader) {
                return PlotStyle::ReadStream(context, reader, project.get());
            });
    }
    // A forged name count.
    Bytes forged = TestFiles::PlotStyleStream(FullRecord(), 2020000021);
    // The name count follows the 16 bytes of the identifier, so it takes bytes 16 to 19. With all
    // bits set it asks for far more than the record holds, and the read has to fail instead of
    // following it.
    forged[16] = forged[17] = forged[18] = forged[19] = 0xFF;
    Core::IO::MemoryStreamReader reader(forged.data(), static_cast<std::uint32_t>(forged.size()));
    StreamingContext context(2020000021);
    EXPECT_FALSE(PlotStyle::ReadStream(context, reader, project.get()));
    EXPECT_TRUE(context.HasFailed());

    // Each entry has a length its key cannot have: 12 bytes for an identifier of 16, an odd number
    // for the name, 2 and 8 for floats of 4, and 4, 0 and 2 for switches of one byte.
    const std::pair<const char*, Bytes> keys[] = {
        {"Identifier", Bytes(12, 1)},        {"Name", {'A', 0, 'B'}},
        {"RegularTextSize", {0, 0}},         {"SmallTextSize", Bytes(8, 0)},
        {"ObjectAnnotations", {1, 0, 0, 0}}, {"TrussAnnotations", {}},
        {"LightingFixtureCircuit", {1, 0}},
    };
    for (const auto& [key, data] : keys)
    {
        TestFiles::TreeNode element("PlotStyle");
        element.Data(key, data);
        Tree tree = ParseTree(element);
        StreamingContext treeContext;
        EXPECT_FALSE(PlotStyle::ReadTree(treeContext, tree.get(), project.get())) << key;
        EXPECT_TRUE(treeContext.HasFailed()) << key;
    }
    // An element of another name is not a style, and no failure.
    Tree other = ParseTree(TestFiles::TreeNode("PlotStyles"));
    StreamingContext untouched;
    // A null result alone does not mean failure. A caller has to look at the context to tell a
    // damaged style from an element that is something else.
    EXPECT_FALSE(PlotStyle::ReadTree(untouched, other.get(), project.get()));
    EXPECT_FALSE(untouched.HasFailed());
}

// A node that refers to a style and records what it hears through the reference.
class StyleUser : public Model::Base::ProjectItem
{
public:
    static constexpr std::int32_t Type = 0x7E0000;
    explicit StyleUser(Model::Base::Document* document) : ProjectItem(document, Type) {}

    void OnNodeNotification(Model::Base::DocumentNode* source, const Model::Base::Change& change) override
    {
        // The tuple is code, recorded, undo or redo, in the order the checks below compare. The
        // entry is made before the base class handles the change.
        heard.emplace_back(change.code, change.IsRecorded(), change.IsUndoRedo());
        ProjectItem::OnNodeNotification(source, change);
    }

    Model::Base::DocumentNodeReferenceProperty<PlotStyle> Style{this, Type + 1};
    std::vector<std::tuple<std::uint32_t, bool, bool>> heard;
};

// A style that records every code it notifies.
class RecordingStyle : public PlotStyle
{
public:
    using PlotStyle::PlotStyle;
    void Notify(const Model::Base::Change& change) override
    {
        // Taken at the source, so the codes can be seen even while the style is in no project and
        // nobody refers to it.
        codes.push_back(change.code);
        PlotStyle::Notify(change);
    }
    std::vector<std::uint32_t> codes;
};

TEST(PlotStyleNotifications, DrawingSettingsAnnounceAChangeWhileAttached)
{
    std::unique_ptr<Project> project = NewProject();
    auto* style = new PlotStyle(project.get());
    project->PlotStyles.AddWithoutUndo(style);
    // Declared after the project, so it is destroyed first and its reference ends while the style
    // still exists.
    StyleUser user(project.get());
    user.Style.Set(style, false);

    const std::uint32_t changed = PlotStyle::PlotStyleChangedCode;
    EXPECT_EQ(changed, 0x43F001u);
    struct Case
    {
        const char* label;
        std::function<void()> change;
        std::uint32_t id;
        bool announces;
    };
    // Each change moves away from the initial value: the switches start as true and the sizes at
    // 0.086 or 0.056. Renaming gives only the code of the name, the others also the common one.
    const Case cases[] = {
        {"rename", [&] { style->Name.Set(String(u"Renamed"), false); }, 0x430001, false},
        {"fixture text", [&] { style->FixtureTextSize.Set(0.2f, false); }, 0x430002, true},
        {"small text", [&] { style->SmallTextSize.Set(0.02f, false); }, 0x430007, true},
        {"object annotations", [&] { style->ObjectAnnotations.Set(false, false); }, 0x430010, true},
        {"truss annotations", [&] { style->TrussAnnotations.Set(false, false); }, 0x430013, true},
        {"focus", [&] { style->LightingFixtureFocus.Set(false, false); }, 0x430020, true},
        {"circuit", [&] { style->LightingFixtureCircuit.Set(false, false); }, 0x430028, true},
    };
    for (const Case& c : cases)
    {
        user.heard.clear();
        c.change();
        std::vector<std::uint32_t> codes;
        for (const auto& entry : user.heard)
            codes.push_back(std::get<0>(entry));
        // The order counts: the property's own code comes first, the common code after it.
        const std::vector<std::uint32_t> expected =
            c.announces ? std::vector<std::uint32_t>{c.id, changed} : std::vector<std::uint32_t>{c.id};
        EXPECT_EQ(codes, expected) << c.label;
    }

    // The announcement carries the flags of the change it follows.
    user.heard.clear();
    // Recorded this time, so that there is a step to undo below. The first entry heard is the
    // property itself, the second the announcement.
    style->LightingFixturePatch.Set(false, true);
    ASSERT_EQ(user.heard.size(), 2u);
    EXPECT_EQ(user.heard[1], std::make_tuple(changed, true, false));
    user.heard.clear();
    project->GetUndo().Undo();
    ASSERT_EQ(user.heard.size(), 2u);
    // Undoing is itself a change, but not a recorded one, so the two flags are the other way round
    // and the switch is true again.
    EXPECT_EQ(user.heard[1], std::make_tuple(changed, false, true));
    EXPECT_TRUE(style->LightingFixturePatch.Get());

    // A detached style announces nothing; attached, the same style does.
    RecordingStyle* recording = new RecordingStyle(project.get());
    recording->LightingFixtureCircuit.Set(false, false);
    EXPECT_EQ(recording->codes, std::vector<std::uint32_t>{0x430028u});
    project->PlotStyles.AddWithoutUndo(recording);
    // Clears the code from the detached change and whatever adding the style to the project may
    // have notified.
    recording->codes.clear();
    // Set to true because the detached change left it false; the value really has to change.
    recording->LightingFixtureCircuit.Set(true, false);
    EXPECT_EQ(recording->codes, (std::vector<std::uint32_t>{0x430028u, changed}));
}

TEST(PlotStyleNotifications, ViewsDropAStyleThatLeavesTheProject)
{
    std::unique_ptr<Project> project = NewProject();
    auto* style = new PlotStyle(project.get());
    project->PlotStyles.AddWithoutUndo(style);
    project->AddDefaultSimulatorViews();
    Model::Base::SimulatorView& view = *project->SimulatorViews[0];
    view.PlotStyle.Set(style, false);
    // One setup is used for both queries. The second therefore has to write null over the pointer
    // from the first, not just leave the member alone.
    Model::Base::SimulatorView::ViewSetup setup;
    view.GetViewSetup(setup);
    EXPECT_EQ(setup.plotStyle, style);
    // The style is the only one in the list, so index 0 is its own. From here on the local pointer
    // must not be followed; the checks only compare with null.
    project->PlotStyles.DeleteAt(0);
    EXPECT_EQ(view.PlotStyle.Get(), nullptr);
    view.GetViewSetup(setup);
    EXPECT_EQ(setup.plotStyle, nullptr);
}

TEST(PlotStyleConversion, EqualSwitchesReuseAStyleAndOthersMakeANewOne)
{
    std::unique_ptr<Project> project = NewProject();
    Model::Base::ProjectDeserializationContext context;
    // Stands in for the translated phrases. Two keys, each made of section, slash and phrase, have
    // a text; anything else gives a default string.
    context.SetTranslate([](const char16_t* section, const char16_t* phrase) {
        const std::u16string key = std::u16string(section) + u"/" + phrase;
        if (key == u"PlotStylesToolPane/NewPlotStyleName")
            return String(u"Plot Style");
        if (key == u"Common/Converted")
            return String(u"converted");
        return String();
    });
    // Its eight view switches keep their initial value true, so it equals the set called all
    // below.
    auto* existing = new PlotStyle(project.get());
    existing->Name.Set(String(u"Everything"), false);
    // Power location and truss annotations are no view switches: they do not take part in the comparison.
    existing->LightingFixturePowerLocation.Set(false, false);
    existing->TrussAnnotations.Set(false, false);
    project->PlotStyles.AddWithoutUndo(existing);
    // Taken before the first conversion; the count at the end has to be the same although styles
    // were added in between.
    const std::size_t steps = project->GetUndo().GetUndoStepCount();

    const PlotStyle::ViewSwitches all{true, true, true, true, true, true, true, true};
    EXPECT_EQ(context.ConvertPlotStyle(*project, all), existing);
    EXPECT_EQ(project->PlotStyles.GetCount(), 1u);

    PlotStyle::ViewSwitches noPatch = all;
    // Index 6 is the patch switch, as the table further down confirms.
    noPatch[6] = false;
    PlotStyle* converted = context.ConvertPlotStyle(*project, noPatch);
    ASSERT_TRUE(converted);
    EXPECT_NE(converted, existing);
    ASSERT_EQ(project->PlotStyles.GetCount(), 2u);
    EXPECT_EQ(project->PlotStyles[1], converted);
    EXPECT_TRUE(converted->IsAttached());
    // The name is a pattern with two places, filled with the phrase for a new style and the word
    // for converted.
    EXPECT_EQ(converted->Name.Get().ToUtf8String(), "Plot Style (converted)");
    // Read back in the same order, the switches are the ones passed in.
    EXPECT_TRUE(converted->GetViewSwitches() == noPatch);
    EXPECT_FALSE(converted->LightingFixturePatch.Get());
    EXPECT_TRUE(converted->LightingFixtureChannel.Get());
    // Every value but the eight switches is initial.
    EXPECT_EQ(Describe(*converted).substr(37), "'Plot Style (converted)' sizes 0.086 0.086 0.086 1 0.086 0.056 "
                                               "switches 1111 111111101");
    // A style made by a conversion is found by the next one with equal switches, so the list grows
    // once per distinct set and not once per call.
    EXPECT_EQ(context.ConvertPlotStyle(*project, noPatch), converted);

    PlotStyle::ViewSwitches noChannel = all;
    noChannel[5] = false;
    PlotStyle* third = context.ConvertPlotStyle(*project, noChannel);
    EXPECT_NE(third, existing);
    EXPECT_NE(third, converted);
    EXPECT_FALSE(third->LightingFixtureChannel.Get());
    EXPECT_EQ(project->PlotStyles.GetCount(), 3u);
    // The switches map in order: focus, slot frames, optics, unit, wattage, channel, patch, circuit.
    const std::pair<std::size_t, DocumentProperty<bool> PlotStyle::*> order[] = {
        {0, &PlotStyle::LightingFixtureFocus},   {1, &PlotStyle::LightingFixtureSlotFrames},
        {2, &PlotStyle::LightingFixtureOptics},  {3, &PlotStyle::LightingFixtureUnit},
        {4, &PlotStyle::LightingFixtureWattage}, {5, &PlotStyle::LightingFixtureChannel},
        {6, &PlotStyle::LightingFixturePatch},   {7, &PlotStyle::LightingFixtureCircuit},
    };
    // Indices 5 and 6 find the two styles made above, and the other six each add one, so the list
    // ends with 9. The power location has no index here, since it is not one of the eight.
    for (const auto& [index, property] : order)
    {
        PlotStyle::ViewSwitches one = all;
        one[index] = false;
        const PlotStyle* style = context.ConvertPlotStyle(*project, one);
        EXPECT_FALSE(((*style).*property).Get()) << index;
    }
    // Nothing of it can be undone.
    EXPECT_EQ(project->GetUndo().GetUndoStepCount(), steps);

    // Without a translation the name keeps its placeholders.
    Model::Base::ProjectDeserializationContext untranslated;
    // All eight are off, which matches none of the styles so far, so a new one has to be made and
    // named.
    PlotStyle::ViewSwitches none{};
    EXPECT_EQ(untranslated.ConvertPlotStyle(*project, none)->Name.Get().ToUtf8String(), "{0} ({1})");
}

} // namespace
