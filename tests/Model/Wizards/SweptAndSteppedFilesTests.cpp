// The stored forms of the swept and stepped set pieces where they differ from the others: the staircase's flag
// and colour, the stage deck's support colour, late values and old deck colour, a cut cylinder, and hostile
// counts and angles read from files.

#include "Model/Base/Library/Material.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/ProjectTesting.h"
#include "WizardFileTesting.h"
#include "WizardTesting.h"
#include "testfiles/ProjectFileWriter.h"
#include "testfiles/WizardRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace
{

using namespace Model::Base;
using namespace WizardTesting;
using namespace WizardFileTesting;
using Core::Types::Color;
using TestFiles::SetPieceRecord;

// The fallback is a colour that no test here expects, so a part without a material fails its
// comparison and is not dereferenced.
Color ColourOf(const WizardPart* part)
{
    const Material* material = part->GetMaterial();
    return material ? material->BaseColor.Get().ToRgba8() : Color(1, 1, 1, 1);
}

// 220000009 is the gate: Sides takes four bytes before it and one from it on, hence the 3 bytes of
// difference. Writer and reader must switch at the same version, or whatever is stored after the
// flag shifts.
TEST(StaircaseFilesTest, SidesAreAByteFromTheirGateAndAWordBefore)
{
    auto project = Project::Create(nullptr);
    Staircase staircase(project.get());
    staircase.Sides.Set(false, false);
    // The writer writes what each version's reader reads.
    EXPECT_EQ(Written(staircase, 220000008).size(), Written(staircase, 220000009).size() + 3);
    for (const std::uint32_t version : {220000008u, 220000009u, 2020000021u})
    {
        ProjectDeserializationContext context;
        auto read = ReadStream<Staircase>(Written(staircase, version), version, project.get(), context);
        ASSERT_NE(read, nullptr) << version;
        EXPECT_FALSE(read->Sides.Get()) << version;
        EXPECT_EQ(read->Sections.Get(), 15) << version;
        // Without sides a section has two triangles: 15 * 2 = 30.
        EXPECT_EQ(TriangleCount(ModelOf(*read, 0)), 30u) << version;
    }
    // An old word that is not 0 is set.
    SetPieceRecord record = TestFiles::StaircaseSetPiece();
    TestFiles::ValueOf(record, "Sides")->whole = 2;
    ProjectDeserializationContext context;
    auto read = ReadStream<Staircase>(TestFiles::SetPieceStream(record, 220000008), 220000008, project.get(), context);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Sides.Get());
}

// The byte form belongs to the streams alone: the tree still holds Sides as a word at 2020000021,
// far past the streams' gate.
TEST(StaircaseFilesTest, TheTreeKeepsAColourAndAWordForTheSides)
{
    auto project = Project::Create(nullptr);
    struct Row
    {
        std::optional<TestFiles::Rgba> colour;
        std::int32_t sides;
        Color material;
    };
    // A missing colour reads as 0, 0, 0, 0.
    for (const Row& row :
         {Row{TestFiles::Rgba{10, 20, 30, 255}, 0, Color(10, 20, 30)}, Row{std::nullopt, 1, Color(0, 0, 0)}})
    {
        SetPieceRecord record = TestFiles::StaircaseSetPiece(4);
        record.colours = {row.colour};
        TestFiles::ValueOf(record, "Sides")->whole = row.sides;
        ProjectDeserializationContext context;
        auto read = ReadTree<Staircase>(TestFiles::SetPieceTree(record), 2020000021, project.get(), context);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Sides.Get(), row.sides != 0);
        EXPECT_EQ(read->Sections.Get(), 4);
        EXPECT_EQ(ColourOf(read->Part.Get()), row.material);
        // Four sections give 4 * 10 + 2 = 42 triangles with sides and 4 * 2 = 8 without, so the
        // count also shows that the flag reached the geometry.
        EXPECT_EQ(TriangleCount(ModelOf(*read, 0)), row.sides ? 4u * 10 + 2 : 4u * 2);
    }
}

// Two gates meet here. The weight is stored from 230000003 on, four bytes more, and an older
// stream leaves the default of 30 although the deck written had 12.5. The support's colour word is
// stored up to 240000017, and reading it makes a material even for a deck that had none; from
// 240000018 on the support stays without one.
TEST(StageDeckFilesTest, TheSupportColourAndTheWeightFollowTheirGates)
{
    auto project = Project::Create(nullptr);
    StageDeck deck(project.get());
    deck.Weight.Set(12.5f, false);
    EXPECT_EQ(Written(deck, 230000003).size(), Written(deck, 230000002).size() + 4);
    struct Row
    {
        std::uint32_t version;
        float weight;
        bool supportMaterial;
    };
    for (const Row& row : {Row{230000002, 30.0f, true}, Row{230000003, 12.5f, true}, Row{240000018, 12.5f, false},
                           Row{2020000021, 12.5f, false}})
    {
        ProjectDeserializationContext context;
        auto read = ReadStream<StageDeck>(Written(deck, row.version), row.version, project.get(), context);
        ASSERT_NE(read, nullptr) << row.version;
        EXPECT_EQ(read->Weight.Get(), row.weight) << row.version;
        EXPECT_EQ(read->Support.Get()->GetMaterial() != nullptr, row.supportMaterial) << row.version;
        EXPECT_EQ(read->Deck.Get()->GetMaterial(), nullptr) << row.version;
    }
    // A red support colour word before the gate.
    SetPieceRecord record = TestFiles::StageDeckSetPiece(3.0f, 2.0f, 0.2f, 0.8f);
    record.colours = {TestFiles::Rgba{255, 0, 0, 255}};
    ProjectDeserializationContext context;
    // 240000017 is the last version with the colour word, so the red has to arrive as the
    // support's material.
    auto read = ReadStream<StageDeck>(TestFiles::SetPieceStream(record, 240000017), 240000017, project.get(), context);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ColourOf(read->Support.Get()), Color(255, 0, 0));
    EXPECT_EQ(read->TotalHeight.Get(), 0.8f);
    // Half of the width 3.0 is 1.5, and part 1 ends 0.01 below the total height of 0.8.
    EXPECT_NEAR(BoundsOf(ModelOf(*read, 0)).Max.x, 1.5f, 1e-6f);
    EXPECT_NEAR(BoundsOf(ModelOf(*read, 1)).Max.y, 0.79f, 1e-6f);
}

TEST(StageDeckFilesTest, OldTreesConvertTheDeckColourWithItsOwnDefault)
{
    auto project = Project::Create(nullptr);
    struct Row
    {
        std::uint32_t version;
        std::optional<TestFiles::Rgba> deckColour;
        std::optional<float> transparency;
        bool deckMaterial;
        Color colour;
        float expectedTransparency;
    };
    // The old deck colour counts only below version 200000000. There a missing colour still makes
    // a material, grey 127 and opaque, while a stored one keeps its colour and its transparency of
    // 0.5. At 200000000 the same two keys are in the tree but make no material, so the last two
    // columns of that row are not compared.
    const Row rows[] = {
        {199999999, std::nullopt, std::nullopt, true, Color(127, 127, 127), 0.0f},
        {199999999, TestFiles::Rgba{10, 20, 30, 255}, 0.5f, true, Color(10, 20, 30), 0.5f},
        {200000000, TestFiles::Rgba{10, 20, 30, 255}, 0.5f, false, Color(), 0.0f},
    };
    for (const Row& row : rows)
    {
        SetPieceRecord record = TestFiles::StageDeckSetPiece();
        record.colours = {TestFiles::Rgba{1, 2, 3, 255}};
        record.oldColor = row.deckColour;
        record.oldTransparency = row.transparency;
        ProjectDeserializationContext context;
        auto read = ReadTree<StageDeck>(TestFiles::SetPieceTree(record), row.version, project.get(), context);
        ASSERT_NE(read, nullptr) << row.version;
        EXPECT_EQ(ColourOf(read->Support.Get()), Color(1, 2, 3)) << row.version;
        const Material* material = read->Deck.Get()->GetMaterial();
        // The presence of the material is checked first, because the last row has none to read a
        // colour from.
        ASSERT_EQ(material != nullptr, row.deckMaterial) << row.version;
        if (material)
        {
            EXPECT_EQ(material->BaseColor.Get().ToRgba8(), row.colour) << row.version;
            EXPECT_EQ(material->Transparency.Get(), row.expectedTransparency) << row.version;
        }
        EXPECT_EQ(TriangleCount(ModelOf(*read, 1)), 132u);
    }
}

TEST(CylinderFilesTest, ACutCylinderRecordFailsTheRead)
{
    auto project = Project::Create(nullptr);
    const TestFiles::Bytes whole = TestFiles::SetPieceStream(TestFiles::CylinderSetPiece(), 2020000021);
    // Cut in the values, in the sections count and in the material record.
    for (const std::size_t missing : {1u, 5u, 20u, 30u})
    {
        // Takes the bytes off the end, so the start of the record stays valid and the read fails
        // only on reaching the cut.
        TestFiles::Bytes cut(whole.begin(), whole.end() - std::ptrdiff_t(missing));
        ProjectDeserializationContext context;
        EXPECT_EQ(ReadStream<Cylinder>(cut, 2020000021, project.get(), context), nullptr) << missing;
        EXPECT_TRUE(context.HasFailed()) << missing;

        // The same cut bytes as an object in a project file: one bad record fails the whole read,
        // and the caller gets an error and no project with the object left out.
        TestFiles::ProjectFileRecord file;
        file.version = 2020000021;
        file.objectRecords = {cut};
        ProjectTesting::ReadResult result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(file));
        EXPECT_FALSE(result.project) << missing;
        EXPECT_EQ(result.error, Project::ReadFailed) << missing;
    }
}

TEST(HostileValuesTest, CountsAndAnglesFromAFileStayBounded)
{
    TestFiles::ProjectFileRecord file;
    file.version = 2020000021;
    file.setPieces.push_back(TestFiles::CylinderHullSetPiece(1000000000));
    file.setPieces.push_back(TestFiles::StaircaseSetPiece(-7));
    file.setPieces.push_back(TestFiles::SphereHullSetPiece(15, 0));
    SetPieceRecord arch = TestFiles::ArchSetPiece();
    arch.values[4] = NAN;
    file.setPieces.push_back(arch);
    file.setPieces.push_back(TestFiles::CurtainSetPiece(4.0f, 2.5f, -0.3f));
    SetPieceRecord cylinder = TestFiles::CylinderSetPiece(1000000000);
    TestFiles::ValueOf(cylinder, "CutAway")->number = INFINITY;
    file.setPieces.push_back(cylinder);
    ProjectTesting::ReadResult result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(file));
    ASSERT_TRUE(result.project) << result.error;
    ASSERT_EQ(result.project->Objects.GetCount(), file.setPieces.size());
    // One entry for each set piece, in the order they were added; a new piece needs its entry
    // here, or the loop reads past the end. The hull's 1000000000 sections are limited to 4096,
    // giving 4096 * 8 + 4 = 32772 triangles, where the full number would need more than 32 bits
    // can count. A negative count, a NAN, a negative curtain value and an infinite cut give no
    // triangles.
    const std::uint32_t expected[] = {4096 * 8 + 4, 0, 30, 0, 0, 0};
    for (std::size_t i = 0; i < file.setPieces.size(); ++i)
    {
        auto* wizard = dynamic_cast<Wizard*>(result.project->Objects.Get(i));
        ASSERT_NE(wizard, nullptr) << i;
        // A piece with nothing to draw still has to have a model, so 0 triangles is told apart
        // from a piece that was never built.
        ASSERT_NE(ModelOf(*wizard, 0), nullptr) << i;
        EXPECT_EQ(TriangleCount(ModelOf(*wizard, 0)), expected[i]) << i;
        EXPECT_TRUE(AllFinite(ModelOf(*wizard, 0))) << i;
    }
}

} // namespace
