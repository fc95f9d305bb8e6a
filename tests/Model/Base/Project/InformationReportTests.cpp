/*
 * Checks the text that Information::ToText makes from fixtures, channels, patches, filters, layers
 * and totals. Each test fills an Information through its Add methods or its public fields, renders
 * it with a phrase callback, and compares either the whole text or the one line that Line cuts
 * out. English serves as the callback and gives an empty string for phrases it does not know.
 * Filters and layers are held by Items, which the tests declare before the Information that points
 * to them, so that they go after it.
 */
#include "Model/Base/Project/InformationReport.h"

#include "Model/Base/Library/Filter.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Project/Project.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;

// The phrases of the built-in English language file.
String English(const char16_t* section, const char16_t* phrase)
{
    // Built on the first call and kept for later ones. The key is section and phrase together, so
    // the same phrase in another section is not found.
    static const std::map<std::pair<std::u16string, std::u16string>, const char16_t*> phrases = {
        {{u"Selection", u"Fixtures"}, u"Fixtures"},        {{u"Selection", u"ChannelsUsed"}, u"Channels used"},
        {{u"Selection", u"PatchUsed"}, u"Patch used"},     {{u"Selection", u"LayersUsed"}, u"Layers used"},
        {{u"Selection", u"FiltersUsed"}, u"Filters used"}, {{u"Selection", u"TotalWeight"}, u"Total weight"},
        {{u"Selection", u"TotalRating"}, u"Total rating"}, {{u"Common", u"No"}, u"No"},
    };
    const auto found = phrases.find({section, phrase});
    return found == phrases.end() ? String() : String(found->second);
}

const Information::Translate Translate = &English;

// The report's line that starts with the label, without its line feed; empty when there is none.
std::string Line(const std::string& text, const std::string& label)
{
    // Finds the first place where the label is followed by a colon and a space, so the label
    // passed in must not also end an earlier line's label.
    const std::size_t start = text.find(label + ": ");
    if (start == std::string::npos)
        return "";
    const std::size_t end = text.find('\n', start);
    // The 2 skips the colon and the space. For "Layers used: Rig" at the start of the text, the
    // label has 11 characters and the line feed is at 16, so 16 - 0 - 11 - 2 = 3 characters are
    // taken: "Rig". The last line of a report has no line feed and is taken to the end of the
    // text.
    return text.substr(start + label.size() + 2, end == std::string::npos ? std::string::npos : end - start - label.size() - 2);
}

// Filters and layers of a project, owned by the test.
struct Items
{
    // Declared first and so destroyed last: the filters and layers below are constructed with a
    // pointer to this project.
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr);
    std::vector<std::unique_ptr<Filter>> filters;
    std::vector<std::unique_ptr<Layer>> layers;

    const Filter* AddFilter(const char* code, const char* name = "", const char* origin = "", const char* partNo = "")
    {
        auto filter = std::make_unique<Filter>(project.get());
        *filter->Code.GetValuePointer() = String::FromUtf8(code);
        *filter->Name.GetValuePointer() = String::FromUtf8(name);
        *filter->Origin.GetValuePointer() = String::FromUtf8(origin);
        *filter->PartNo.GetValuePointer() = String::FromUtf8(partNo);
        filters.push_back(std::move(filter));
        // The vector holds pointers, so the address handed out stays valid when later calls make
        // the vector grow.
        return filters.back().get();
    }
    Layer* AddLayer(const char* name)
    {
        auto layer = std::make_unique<Layer>(project.get());
        *layer->Name.GetValuePointer() = String::FromUtf8(name);
        layers.push_back(std::move(layer));
        return layers.back().get();
    }
};

TEST(InformationReportTest, NothingSelectedSaysNoForLayersWeightAndRating)
{
    Information information;
    EXPECT_EQ(information.ToText(Translate).ToUtf8String(), "Layers used: No\nTotal weight: No\nTotal rating: No");
}

TEST(InformationReportTest, ChannelsAreWrittenAsRuns)
{
    struct Case
    {
        // Order of adding, which the report must not depend on: the second case is the first one
        // shuffled and gives the same text. The last case ends a run at 65535, where a 16-bit
        // "next channel" would wrap to 0.
        std::vector<std::uint16_t> channels;
        const char* text;
    };
    const Case cases[] = {
        {{1, 2, 3, 5, 7, 8}, "1-3, 5, 7-8"},
        {{8, 1, 3, 2, 7, 5}, "1-3, 5, 7-8"},
        {{5, 6}, "5-6"},
        {{12}, "12"},
        // A channel met twice is listed once.
        {{4, 4, 9}, "4, 9"},
        {{65535, 65534, 1}, "1, 65534-65535"},
    };
    for (const Case& c : cases)
    {
        Information information;
        for (const std::uint16_t channel : c.channels)
            ASSERT_TRUE(information.AddChannel(channel));
        EXPECT_EQ(Line(information.ToText(Translate).ToUtf8String(), "Channels used"), c.text) << c.text;
    }
}

TEST(InformationReportTest, PatchesAreSortedAndCountedFromOne)
{
    struct Case
    {
        // Universe and stored channel. The stored channel counts from 0 and is written plus one
        // when the universe is not 0, so {1, 5} becomes 1.6. Sorting goes by universe first, then
        // by channel, and a patch added twice is written once.
        std::vector<std::pair<std::int32_t, std::uint16_t>> patches;
        const char* text;
    };
    const Case cases[] = {
        {{{2, 0}, {1, 5}, {1, 3}}, "1.4, 1.6, 2.1"},
        // Universe 0 writes the stored channel alone.
        {{{0, 9}}, "9"},
        {{{1, 0}, {0, 9}}, "9, 1.1"},
        // Universe numbers are compared and written unsigned.
        {{{-1, 0}, {2, 0}}, "2.1, 4294967295.1"},
        {{{3, 511}, {3, 511}}, "3.512"},
    };
    for (const Case& c : cases)
    {
        Information information;
        for (const auto& [universe, channel] : c.patches)
            ASSERT_TRUE(information.AddPatch(universe, channel));
        EXPECT_EQ(Line(information.ToText(Translate).ToUtf8String(), "Patch used"), c.text) << c.text;
    }
}

TEST(InformationReportTest, FiltersShareAnEntryByTheirExactDisplayName)
{
    Items project;
    Information information;
    const Filter* first = project.AddFilter("R02");
    ASSERT_TRUE(information.AddFilter(first));
    // The code wins over the name for display, so this filter joins the R02 entry although its
    // name differs.
    ASSERT_TRUE(information.AddFilter(project.AddFilter("R02", "Bastard Amber")));
    ASSERT_TRUE(information.AddFilter(project.AddFilter("R02")));
    // Display names fall back to the name, the origin and the part number; case counts.
    ASSERT_TRUE(information.AddFilter(project.AddFilter("", "", "Lee")));
    ASSERT_TRUE(information.AddFilter(project.AddFilter("", "", "", "106")));
    ASSERT_TRUE(information.AddFilter(project.AddFilter("r02")));
    ASSERT_TRUE(information.AddFilter(project.AddFilter("R10")));
    ASSERT_TRUE(information.AddFilter(project.AddFilter("{0}")));
    ASSERT_TRUE(information.AddFilter(project.AddFilter("{0}")));
    // Nine filters make six entries: R02, Lee, 106, r02, R10 and {0}. An entry keeps the filter
    // that opened it and counts the later ones.
    ASSERT_EQ(information.Filters.Count(), 6u);
    EXPECT_EQ(information.Filters.Head()->Item()->filter, first);
    EXPECT_EQ(information.Filters.Head()->Item()->count, 3u);
    // Natural order: letters without regard to case (so R02 and r02 come in either order), digit runs by value
    // and after other text.
    const std::string line = Line(information.ToText(Translate).ToUtf8String(), "Filters used");
    // A count is written only above one, and the braces of {0} are plain text, not a placeholder.
    EXPECT_TRUE(line == "Lee, R02 x 3, r02, R10, {0} x 2, 106" || line == "Lee, r02, R02 x 3, R10, {0} x 2, 106")
        << line;
}

TEST(InformationReportTest, LayersAreSortedByName)
{
    Items project;
    Information information;
    Layer* truss = project.AddLayer("Truss 10");
    ASSERT_TRUE(information.AddLayer(truss));
    ASSERT_TRUE(information.AddLayer(project.AddLayer("Truss 2")));
    // The same layer again opens no second entry.
    ASSERT_TRUE(information.AddLayer(truss));
    // A layer without a name adds nothing: it sorts first, before anything is written.
    ASSERT_TRUE(information.AddLayer(project.AddLayer("")));
    // Truss 10, Truss 2 and the nameless layer. In the report 2 comes before 10 because digits
    // compare by value; plain text order would put Truss 10 first.
    EXPECT_EQ(information.Layers.Count(), 3u);
    EXPECT_EQ(Line(information.ToText(Translate).ToUtf8String(), "Layers used"), "Truss 2, Truss 10");
}

TEST(InformationReportTest, TheWholeReportInItsOrder)
{
    Items project;
    Information information;
    information.FixtureCount = 3;
    for (const std::uint16_t channel : {7, 1, 2, 3, 5, 8})
        information.AddChannel(channel);
    information.AddPatch(2, 0);
    information.AddPatch(1, 5);
    information.AddPatch(1, 3);
    information.AddLayer(project.AddLayer("Rig"));
    // Three separate filter objects with one display name, which the report joins as "R02 x 3".
    for (int i = 0; i < 3; ++i)
        information.AddFilter(project.AddFilter("R02"));
    information.TotalWeight = 12.5f;
    // Written in thousands: 2000 comes out as 2kW, while the weight of 12.5 keeps its unit and its
    // fraction.
    information.TotalRating = 2000.0f;
    EXPECT_EQ(information.ToText(Translate).ToUtf8String(),
              "Fixtures: 3\nChannels used: 1-3, 5, 7-8\nPatch used: 1.4, 1.6, 2.1\nLayers used: Rig\n"
              "Filters used: R02 x 3\nTotal weight: 12.5kg\nTotal rating: 2kW");
}

TEST(InformationReportTest, ZeroTotalsSayNoEvenWithFixtures)
{
    Information information;
    // A fixture count adds its own line but does not turn zero totals into "0kg" or "0kW".
    information.FixtureCount = 2;
    information.TotalWeight = 0.0f;
    information.TotalRating = 0.0f;
    EXPECT_EQ(information.ToText(Translate).ToUtf8String(),
              "Fixtures: 2\nLayers used: No\nTotal weight: No\nTotal rating: No");
}

TEST(InformationReportTest, PhrasesComeFromTheCallerAsTheyAre)
{
    Information information;
    information.FixtureCount = 1;
    information.AddChannel(4);
    // A phrase that holds a placeholder is written as it is; a missing phrase is its key.
    const Information::Translate odd = [](const char16_t* section, const char16_t* phrase) {
        const std::u16string key(phrase);
        if (key == u"Fixtures")
            return String(u"Units {0}");
        if (key == u"TotalRating")
            return String();
        return English(section, phrase);
    };
    EXPECT_EQ(information.ToText(odd).ToUtf8String(),
              "Units {0}: 1\nChannels used: 4\nLayers used: No\nTotal weight: No\nTotalRating: No");
    // With no callback each phrase falls back to its key, which is why the labels lose their
    // spaces while "No" looks the same.
    EXPECT_EQ(information.ToText(nullptr).ToUtf8String(),
              "Fixtures: 1\nChannelsUsed: 4\nLayersUsed: No\nTotalWeight: No\nTotalRating: No");
}

} // namespace
