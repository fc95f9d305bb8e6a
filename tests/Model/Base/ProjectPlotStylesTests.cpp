// The project's plot styles in the three file forms, and the views that label with them.

#include "Model/Base/Project.h"
#include "Model/Base/ProjectDeserializationContext.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Model::Plots::PlotStyle;
using TestFiles::Bytes;
using TestFiles::ProjectFileRecord;

// The styles' identifiers are written here in upper case, while Describe prints them in lower
// case, so the comparison goes through parsed identifiers and not through the file's text.
constexpr const char* StyleA = "A1A1A1A1-0000-4000-8000-000000000001";
constexpr const char* StyleB = "B2B2B2B2-0000-4000-8000-000000000002";
// Only a view refers to this one. StylesRecord gives it to no style, so the reference cannot be
// resolved.
constexpr const char* Unknown = "C3C3C3C3-0000-4000-8000-000000000003";

// Project::ReadFile takes a path, so the bytes go through a file on disk. The error is cleared
// first, so a code left by an earlier read cannot pass for this one's. A failed write is reported
// but does not stop the read.
std::unique_ptr<Project> ReadBytes(const Bytes& bytes, std::int32_t& error)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "show.k4p";
    EXPECT_TRUE(TestFiles::WriteFile(path, bytes));
    ProjectDeserializationContext context;
    error = 0;
    return Project::ReadFile(context, String::FromUtf8(path), &error);
}

// Two styles that every form stores alike (one text size for all labels, scale 1, labels as annotations) and
// three views: on the second style, on none, and on a style the file does not hold.
ProjectFileRecord StylesRecord(std::uint32_t version, bool tree)
{
    ProjectFileRecord record;
    record.version = version;
    record.treeForm = tree;
    // Apart from its identifier and name this style keeps the record's defaults, which show in the
    // expected text as sizes 0.086 and 0.056 and thirteen switches on.
    TestFiles::PlotStyleRecord a;
    a.identifier = StyleA;
    a.name = "Stage plot";
    TestFiles::PlotStyleRecord b;
    b.identifier = StyleB;
    b.name = "Rig plot";
    // The four sizes must be equal here, because a form that stores one text size could not give
    // back different ones. The small text size is set apart from them.
    b.fixtureTextSize = b.objectTextSize = b.measureTextSize = b.regularTextSize = 0.125f;
    b.smallTextSize = 0.0625f;
    b.objectAnnotations = b.objectLabels = false;
    // With the two flags above these make the thirteen digits Describe prints: 00 followed by
    // 10110110110 gives 0010110110110. The mixed pattern shows up switches that are read in the
    // wrong order.
    b.switches = {true, false, true, true, false, true, true, false, true, true, false};
    record.plotStyles = {a, b};
    TestFiles::SimulatorViewRecord onB;
    onB.number = 1;
    onB.plotStyle = StyleB;
    TestFiles::SimulatorViewRecord onNone;
    onNone.number = 2;
    TestFiles::SimulatorViewRecord onUnknown;
    onUnknown.number = 3;
    onUnknown.plotStyle = Unknown;
    record.simulatorViews = {onB, onNone, onUnknown};
    return record;
}

// Puts all that the forms must agree on into one text, so that a single comparison covers it. The
// order of the fields is that of the expected string in the test below, and the two must be
// changed together.
std::string Describe(const Project& project)
{
    std::ostringstream out;
    for (const PlotStyle* style : project.PlotStyles)
    {
        out << style->GetIdentifier().ToString().ToUtf8String() << " '" << style->Name.Get().ToUtf8String() << "' "
            << style->FixtureTextSize.Get() << " " << style->ObjectTextSize.Get() << " " << style->MeasureTextSize.Get()
            << " " << style->SymbolScale.Get() << " " << style->RegularTextSize.Get() << " "
            << style->SmallTextSize.Get() << " " << style->ObjectAnnotations.Get() << style->ObjectLabels.Get()
            << style->SymbolAnnotations.Get() << style->TrussAnnotations.Get() << style->LightingFixtureFocus.Get()
            << style->LightingFixtureSlotFrames.Get() << style->LightingFixtureOptics.Get()
            << style->LightingFixtureUnit.Get() << style->LightingFixturePowerLocation.Get()
            << style->LightingFixtureWattage.Get() << style->LightingFixtureChannel.Get()
            << style->LightingFixturePatch.Get() << style->LightingFixtureCircuit.Get() << "\n";
    }
    for (const SimulatorView* view : project.SimulatorViews)
    {
        // The style comes from the view's setup as a pointer, so a view without a style and one
        // whose reference found nothing both print "no style".
        SimulatorView::ViewSetup setup;
        view->GetViewSetup(setup);
        out << "view " << view->GetViewNumber() << " "
            << (setup.plotStyle ? setup.plotStyle->Name.Get().ToUtf8String() : std::string("no style")) << "\n";
    }
    return out.str();
}

TEST(ProjectPlotStyles, TheSameStylesAndViewsFromTheTreeTheStreamAndTheZlibStream)
{
    const std::string expected = "a1a1a1a1-0000-4000-8000-000000000001 'Stage plot' 0.086 0.086 0.086 1 0.086 0.056 "
                                 "1111111111111\n"
                                 "b2b2b2b2-0000-4000-8000-000000000002 'Rig plot' 0.125 0.125 0.125 1 0.125 0.0625 "
                                 "0010110110110\n"
                                 "view 1 Rig plot\nview 2 no style\nview 3 no style\n";
    // Each form is chosen by a version together with the tree flag, and all must give the same
    // text.
    for (const auto& [version, tree] :
         {std::pair{1090000u, true}, std::pair{2019000002u, false}, std::pair{2020000021u, false}})
    {
        std::int32_t error = 0;
        std::unique_ptr<Project> project = ReadBytes(TestFiles::ProjectFile(StylesRecord(version, tree)), error);
        // This must stop the test, since the project is dereferenced from here on.
        ASSERT_TRUE(project) << version << " error " << error;
        EXPECT_EQ(Describe(*project), expected) << version;
        ASSERT_EQ(project->PlotStyles.GetCount(), 2u);
        // The view must point at the very object in the project's list; a copy with the same name
        // would pass the text comparison.
        EXPECT_EQ(project->SimulatorViews[0]->PlotStyle.Get(), project->PlotStyles[1]) << version;
        for (const PlotStyle* style : project->PlotStyles)
        {
            EXPECT_TRUE(style->IsAttached());
            EXPECT_EQ(style->GetParent(), project.get());
        }
    }
}

TEST(ProjectPlotStyles, ABadStyleFailsTheWholeRead)
{
    // Only the stream forms are spoiled through the record; the tree form gets its own damaged
    // file below.
    for (std::uint32_t version : {2019000002u, 2020000021u})
    {
        // One style more than the file holds.
        ProjectFileRecord record = StylesRecord(version, false);
        record.filledListIndex = 1;
        std::int32_t error = 0;
        EXPECT_FALSE(ReadBytes(TestFiles::ProjectFile(record), error)) << version;
        EXPECT_EQ(error, Project::ReadFailed) << version;
    }
    // A tree style whose key does not fit.
    TestFiles::TreeNode root("Project");
    root.Dword("SoftwareVersion", 1090000);
    // Two bytes are too few for the float that a text size is.
    root.Child("PlotStyle").Data("RegularTextSize", {0, 0});
    TestFiles::ByteWriter file;
    const Bytes tree = root.Serialise();
    // The length in front counts its own four bytes: a tree of 100 bytes is preceded by 104.
    file.U32(static_cast<std::uint32_t>(tree.size() + 4)).Raw(tree);
    std::int32_t error = 0;
    EXPECT_FALSE(ReadBytes(file.Data(), error));
    EXPECT_EQ(error, Project::ReadFailed);
}

} // namespace
