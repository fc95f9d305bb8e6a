// The stored forms of set pieces: stream records on both sides of every version gate, tree elements with
// materials or colours (and the colour and transparency of old trees), the kind dispatch, damage, and projects of
// both forms that hold set pieces.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/ProjectTesting.h"
#include "Model/Base/Objects/Smoke.h"
#include "Support/EveryCut.h"
#include "WizardFileTesting.h"
#include "WizardTesting.h"
#include "testfiles/ProjectFileWriter.h"
#include "testfiles/WizardRecords.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using namespace WizardTesting;
using namespace WizardFileTesting;
using Core::IO::MemoryStreamReader;
using Core::Types::Color;
using Core::Types::Composite::Matrix4f;
using TestFiles::SetPieceRecord;

// Looks a reference record up by the names used in the Kinds table. Proscenium has no branch of
// its own: it is what remains when no other name matches. A name that is not listed therefore
// yields a proscenium record and no error, so a new kind needs a branch here before tests can rely
// on it.
SetPieceRecord RecordOf(const std::string& kind)
{
    if (kind == "Box")
        return TestFiles::BoxSetPiece();
    if (kind == "Triangle")
        return TestFiles::TriangleSetPiece();
    if (kind == "BlackBox")
        return TestFiles::BlackBoxSetPiece();
    if (kind == "Speaker")
        return TestFiles::SpeakerSetPiece();
    if (kind == "Arch")
        return TestFiles::ArchSetPiece();
    if (kind == "Curtain")
        return TestFiles::CurtainSetPiece();
    if (kind == "Cylinder")
        return TestFiles::CylinderSetPiece();
    if (kind == "CylinderHull")
        return TestFiles::CylinderHullSetPiece();
    if (kind == "SphereHull")
        return TestFiles::SphereHullSetPiece();
    if (kind == "StageDeck")
        return TestFiles::StageDeckSetPiece();
    if (kind == "Staircase")
        return TestFiles::StaircaseSetPiece();
    return TestFiles::ProsceniumSetPiece();
}

// A set piece of a kind with every value changed from its default, a label adjustment and a textured material
// on its first part.
std::unique_ptr<Wizard> Changed(const KindRow& kind, Project* project)
{
    std::unique_ptr<Wizard> wizard(kind.make(project));
    wizard->SetIdentifier(Core::Types::Uuid());
    float value = 1.25f;
    // The parameters get 1.25, 1.75, 2.25 and so on. No two are alike, so two fields read in the
    // wrong order show up, and quarters and halves are exact in binary, which lets the comparison
    // use plain equality.
    for (const Wizard::FloatParameter& parameter : wizard->GetParameters())
    {
        parameter.property->Set(value, false);
        value += 0.5f;
    }
    // Counts and flags too, and the values that do not rebuild.
    if (auto* mixed = dynamic_cast<MixedWizard*>(wizard.get()))
    {
        std::uint32_t whole = 7;
        // Values of the mixed kinds travel as 32-bit words whatever their type. Flags are
        // inverted, whole numbers count up from 7, and a float that does not rebuild continues the
        // running value and is passed as its bit pattern. A float that does rebuild is left as it
        // is at this point.
        for (const MixedWizard::Value& stored : mixed->GetValues())
        {
            if (stored.type == MixedWizard::Type::Flag)
                stored.put(stored.property, stored.get(stored.property) ? 0 : 1, false);
            else if (stored.type == MixedWizard::Type::Whole)
                stored.put(stored.property, whole++, false);
            else if (!stored.placing.rebuilds)
                stored.put(stored.property, std::bit_cast<std::uint32_t>(value += 0.5f), false);
        }
    }
    wizard->Unit.Set(Core::Types::String(u"7"), false);
    // ExpectSameValues compares against this same translation as a literal, so the two must be
    // changed together.
    wizard->GetAnnotation()->PlotTopTransformation.Set(Matrix4f::Translation(0, 0, 0.5f), false);
    // The colour 90, 60, 30 is what the tests look for after reading. The picture and the explicit
    // mapping style below are the details that a plain colour word cannot carry, which is how the
    // tests tell the two stored forms apart.
    auto* material = new Material(project);
    material->BaseColor.Set(MaterialColor::FromRgb8(90, 60, 30), false);
    material->VideoStream.Set(StreamNamed(u"Grille"), false);
    // Only the first part gets a material. The other parts stay without one on purpose, because
    // the tests also check what such parts turn into after reading.
    wizard->GetParts().front()->Material.SetMaterial(material, false);
    wizard->GetParts().front()->Material.MappingStyle.Set(MaterialProperty::Explicit, false);
    return wizard;
}

// Every value the form holds (a tree, or a stream of that version) comes back.
void ExpectSameValues(const Wizard& read, const Wizard& written, const std::string& what, bool tree = false,
                      std::uint32_t version = 0)
{
    // The loop indexes both lists with one counter, so the lengths must agree first. A failed
    // ASSERT leaves only this helper; the calling test carries on with its next statement.
    ASSERT_EQ(read.GetParameters().size(), written.GetParameters().size()) << what;
    for (std::size_t i = 0; i < read.GetParameters().size(); ++i)
        EXPECT_EQ(read.GetParameters()[i].property->Get(), written.GetParameters()[i].property->Get()) << what << i;
    const auto* mixedRead = dynamic_cast<const MixedWizard*>(&read);
    const auto* mixedWritten = dynamic_cast<const MixedWizard*>(&written);
    // The loop below tests only mixedRead before it uses both pointers, so both pieces must be of
    // a mixed kind or neither. For the other kinds both are null and the loop does not run.
    ASSERT_EQ(mixedRead != nullptr, mixedWritten != nullptr) << what;
    for (std::size_t i = 0; mixedRead && i < mixedRead->GetValues().size(); ++i)
    {
        const MixedWizard::Value& a = mixedRead->GetValues()[i];
        const MixedWizard::Value& b = mixedWritten->GetValues()[i];
        // Versions compare as plain integers, so 2020000021 lies above 240000018. A value with
        // sinceVersion 240000018 would be expected back at 2020000021 and 240000018, but not at
        // 240000017. For a tree the version plays no part and inTree decides.
        const bool stored = tree ? a.placing.inTree : version >= a.placing.sinceVersion;
        // This checks both directions: a stored value must be equal, and one that is not stored
        // must differ. The second half holds only because Changed moved the value away from its
        // default, so a value added to a kind must be changed there as well.
        EXPECT_EQ(a.get(a.property) == b.get(b.property), stored) << what << " value " << i;
    }
    EXPECT_EQ(read.Unit.Get(), written.Unit.Get()) << what;
    EXPECT_EQ(read.GetAnnotation()->PlotTopTransformation.Get(), Matrix4f::Translation(0, 0, 0.5f)) << what;
}

// Whether a part of the kind is stored as a colour (in trees, and in streams before 240000018).
bool IsColourPart(const KindRow& kind, std::size_t part)
{
    // The black box, speaker, proscenium and staircase store colours for all their parts. The
    // stage deck is split: part 0 has a material record and only part 1 has a colour.
    return kind.wizardKind == Wizard::BlackBoxKind || kind.wizardKind == Wizard::SpeakerKind ||
           kind.wizardKind == Wizard::ProsceniumKind || kind.wizardKind == Wizard::StaircaseKind ||
           (kind.wizardKind == Wizard::StageDeckKind && part == 1);
}

// Writes each changed piece with the real writer, reads the bytes back and compares. Versions
// 240000018 and 240000017 sit directly on either side of the material gate, so moving the gate by
// one in either the reader or the writer fails here.
TEST(WizardFilesTest, StreamRecordsReadBackOnBothSidesOfTheMaterialGate)
{
    auto project = Project::Create(nullptr);
    for (const KindRow& kind : Kinds)
    {
        for (const std::uint32_t version : {2020000021u, 240000018u, 240000017u})
        {
            const std::string what = std::string(kind.name) + " " + std::to_string(version);
            std::unique_ptr<Wizard> wizard = Changed(kind, project.get());
            const TestFiles::Bytes bytes = Written(*wizard, version);
            ProjectDeserializationContext context;
            // Starts at 1 so that the check for 0 cannot pass unless ReadStream really reports
            // what is left. Unread bytes would matter in a project, where the next record begins
            // directly after this one.
            std::uint32_t left = 1;
            std::unique_ptr<Wizard> read = ReadStream(bytes, version, project.get(), context, &left);
            ASSERT_NE(read, nullptr) << what << ": "
                                     << std::string(context.GetFailureReason().begin(),
                                                    context.GetFailureReason().end());
            EXPECT_EQ(left, 0u) << what;
            EXPECT_EQ(read->GetTypeId(), kind.typeId);
            ExpectSameValues(*read, *wizard, what, false, version);
            const Material* material = read->GetParts().front()->GetMaterial();
            ASSERT_NE(material, nullptr) << what;
            // The base colour survives in both stored forms, so this check needs no condition.
            // Picture and mapping style depend on the form: a speaker at 240000017 loses both,
            // while a box at the same version keeps them.
            EXPECT_EQ(material->BaseColor.Get().ToRgba8(), Color(90, 60, 30)) << what;
            // Below the gate the colour kinds store a colour word: the picture does not come back.
            const bool colours = IsColourPart(kind, 0) && version < 240000018;
            EXPECT_EQ(material->VideoStream.Get().IsSet(), !colours) << what;
            EXPECT_EQ(read->GetParts().front()->Material.MappingStyle.Get(),
                      colours ? MaterialProperty::Default : MaterialProperty::Explicit)
                << what;
            // Parts without a material: none after a material record, a grey one after a colour word.
            for (std::size_t i = 1; i < read->GetParts().size(); ++i)
            {
                const Material* other = read->GetParts()[i]->GetMaterial();
                // The stage deck shows the rule within one piece: at 240000017 its part 1 comes
                // back with a grey material, at 240000018 with none.
                EXPECT_EQ(other != nullptr, IsColourPart(kind, i) && version < 240000018) << what;
                if (other)
                {
                    EXPECT_EQ(other->BaseColor.Get().ToRgba8(), Color(200, 200, 200)) << what;
                }
            }
            // The body: a box gets it when attached, the others at once.
            EXPECT_EQ(ModelOf(*read, 0) == nullptr, kind.wizardKind == Wizard::BoxKind) << what;
        }
    }
}

// Compares default pieces from the real writer byte for byte with the independent test writer. The
// tests that feed hand-made records to the reader lean on this agreement, so when it breaks, find
// out which of the two moved before trusting their results.
TEST(WizardFilesTest, TheWriterAndTheTestFileWriterAgreeOnEveryRecord)
{
    auto project = Project::Create(nullptr);
    for (const KindRow& kind : Kinds)
    {
        std::unique_ptr<Wizard> wizard(kind.make(project.get()));
        // The comparison covers the whole record, identifier included, so the piece must not keep
        // one that differs from the record's.
        wizard->SetIdentifier(Core::Types::Uuid());
        for (const std::uint32_t version : {2020000021u, 240000017u, 2020000002u, 230000002u, 220000008u})
            EXPECT_EQ(Written(*wizard, version), TestFiles::SetPieceStream(RecordOf(kind.name), version))
                << kind.name << " " << version;
    }
}

TEST(WizardFilesTest, AColourWordStandsBelowTheGateAndAMaterialRecordFromIt)
{
    auto project = Project::Create(nullptr);
    BlackBox blackBox(project.get());
    // One unchanged object is written twice, so the sizes can differ only through the version. The
    // black box has two parts: 2 x 4 bytes of colour against 2 x 1 byte makes the older record 6
    // bytes longer.
    const std::size_t below = Written(blackBox, 240000017).size();
    const std::size_t from = Written(blackBox, 240000018).size();
    // Two colour words, or two has-material bytes of parts without materials.
    EXPECT_EQ(below - from, 8u - 2u);
    SetPieceRecord record = TestFiles::BlackBoxSetPiece();
    // The colours follow the order of the parts, floor then walls. The second has an alpha of 128,
    // yet its base colour is expected to equal the plain three-value blue.
    record.colours = {TestFiles::Rgba{255, 0, 0, 255}, TestFiles::Rgba{0, 0, 255, 128}};
    ProjectDeserializationContext context;
    std::unique_ptr<Wizard> read =
        ReadStream(TestFiles::SetPieceStream(record, 240000017), 240000017, project.get(), context);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetParts()[0]->GetMaterial()->BaseColor.Get().ToRgba8(), Color(255, 0, 0));
    EXPECT_EQ(read->GetParts()[1]->GetMaterial()->BaseColor.Get().ToRgba8(), Color(0, 0, 255));
}

// Reads through Selectable::ReadTree, the general entry, so that finding the kind from the element
// is tested along with the values. This is why the result has to be cast to a Wizard first.
TEST(WizardFilesTest, TreeElementsReadBackWithMaterialsOrColours)
{
    auto project = Project::Create(nullptr);
    for (const KindRow& kind : Kinds)
    {
        std::unique_ptr<Wizard> wizard = Changed(kind, project.get());
        Core::IO::StreamingContext writing(2020000021);
        ProjectTesting::Tree selectable(Core::IO::BlockTree::Create(u"Selectable", nullptr));
        ASSERT_TRUE(wizard->WriteTreeContent(writing, selectable.get())) << kind.name;
        ASSERT_EQ(selectable->GetChildCount(), 1u);
        ProjectDeserializationContext reading;
        // No file header is read here, so the version has to be set by hand, to the one used for
        // writing.
        reading.SetFileVersion(2020000021);
        std::unique_ptr<Selectable> read(Selectable::ReadTree(reading, selectable.get(), project.get()));
        auto* copy = dynamic_cast<Wizard*>(read.get());
        ASSERT_NE(copy, nullptr) << kind.name;
        EXPECT_EQ(copy->GetTypeId(), kind.typeId);
        ExpectSameValues(*copy, *wizard, kind.name, true);
        const Material* material = copy->GetParts().front()->GetMaterial();
        ASSERT_NE(material, nullptr) << kind.name;
        EXPECT_EQ(material->BaseColor.Get().ToRgba8(), Color(90, 60, 30)) << kind.name;
        // The tree keeps colours for the colour kinds: a textured material comes back plain.
        EXPECT_EQ(!material->VideoStream.Get().IsSet(), IsColourPart(kind, 0)) << kind.name;
        // Trees differ from streams here: a part written without a material comes back with a grey
        // one for every kind, not just for the colour kinds.
        for (std::size_t i = 1; i < copy->GetParts().size(); ++i)
        {
            ASSERT_NE(copy->GetParts()[i]->GetMaterial(), nullptr) << kind.name;
            EXPECT_EQ(copy->GetParts()[i]->GetMaterial()->BaseColor.Get().ToRgba8(), Color(200, 200, 200));
        }
    }
}

TEST(WizardFilesTest, ATreeWithoutAColourKeyStillGivesEveryPartAMaterial)
{
    auto project = Project::Create(nullptr);
    // These are the colour kinds with two parts, both stored as colours. The staircase has one
    // part and the stage deck one colour part, so neither could show a missing second colour.
    for (const char* name : {"BlackBox", "Speaker", "Proscenium"})
    {
        SetPieceRecord record = RecordOf(name);
        // The first colour is given and the second key is left out. The part without a key must
        // fall back to grey 200 and not to a null material or to its neighbour's colour.
        record.colours = {TestFiles::Rgba{1, 2, 3, 255}, std::nullopt};
        ProjectDeserializationContext context;
        std::unique_ptr<Wizard> read = ReadTree(TestFiles::SetPieceTree(record), 1090000, project.get(), context);
        ASSERT_NE(read, nullptr) << name;
        EXPECT_EQ(read->GetParts()[0]->GetMaterial()->BaseColor.Get().ToRgba8(), Color(1, 2, 3)) << name;
        ASSERT_NE(read->GetParts()[1]->GetMaterial(), nullptr) << name;
        EXPECT_EQ(read->GetParts()[1]->GetMaterial()->BaseColor.Get().ToRgba8(), Color(200, 200, 200)) << name;
    }
}

// Versions 199999999 and 200000000 sit on either side of the gate for the old colour and
// transparency keys. The last row has both keys and a material, so a reader that still applied the
// keys there would return 10, 20, 30 and 0.5 in place of 90, 60, 30 and 0.
TEST(WizardFilesTest, OldTreesConvertColourAndTransparencyAndNewOnesDoNot)
{
    auto project = Project::Create(nullptr);
    struct Row
    {
        std::uint32_t version;
        bool material;
        bool keys;
        Color colour;
        float transparency;
    };
    const Row rows[] = {
        {199999999, true, true, Color(10, 20, 30), 0.5f},  // the keys replace the material's values
        {199999999, false, true, Color(10, 20, 30), 0.5f}, // a new material of the keys
        {199999999, true, false, Color(90, 60, 30), 0.0f}, // no keys: the material's own values
        {200000000, true, true, Color(90, 60, 30), 0.0f},  // a newer tree keeps its material as stored
    };
    // These are the kinds with a single part that is stored as a material. The staircase also has
    // one part, but a tree stores that as a colour.
    for (const char* name : {"Box", "Triangle", "Arch", "Curtain", "Cylinder", "CylinderHull", "SphereHull"})
    {
        for (const Row& row : rows)
        {
            SetPieceRecord record = RecordOf(name);
            if (row.material)
            {
                TestFiles::MaterialRecord material;
                // Both notations of the colour are filled alike, so the result does not depend on
                // which one the reader takes.
                material.colour.packed = {90, 60, 30, 255};
                material.colour.components = {90, 60, 30};
                record.materials.front().material = material;
            }
            if (row.keys)
            {
                record.oldColor = TestFiles::Rgba{10, 20, 30, 255};
                record.oldTransparency = 0.5f;
            }
            ProjectDeserializationContext context;
            const std::string what = std::string(name) + " " + std::to_string(row.version) + " " +
                                     std::to_string(row.material) + std::to_string(row.keys);
            std::unique_ptr<Wizard> read =
                ReadTree(TestFiles::SetPieceTree(record), row.version, project.get(), context);
            ASSERT_NE(read, nullptr) << what;
            const Material* material = read->GetParts().front()->GetMaterial();
            ASSERT_NE(material, nullptr) << what;
            EXPECT_EQ(material->BaseColor.Get().ToRgba8(), row.colour) << what;
            // Exact equality is fine because 0.5 and 0 have exact float forms.
            EXPECT_EQ(material->Transparency.Get(), row.transparency) << what;
        }
    }
}

TEST(WizardFilesTest, TheSameOldColourOnSeveralSetPiecesIsOneMaterial)
{
    SetPieceRecord first = TestFiles::ProsceniumSetPiece();
    // The two prosceniums carry four colour words but only two different colours. The reader must
    // share materials across objects and not just within one piece, or the project would end up
    // with four.
    first.colours = {TestFiles::Rgba{255, 0, 0, 255}, TestFiles::Rgba{200, 200, 200, 255}};
    SetPieceRecord second = first;
    // Everything but the identifier is equal, so the file still holds two separate objects.
    second.object.identifier = "22222222-2222-4333-8444-555555555555";
    TestFiles::ProjectFileRecord record;
    // The last version below the material gate, where a proscenium still stores colour words.
    record.version = 240000017;
    record.setPieces = {first, second};
    ProjectTesting::ReadResult result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(record));
    ASSERT_TRUE(result.project) << result.error;
    ASSERT_EQ(result.project->Objects.GetCount(), 2u);
    // Red and grey: one material each in the project's list.
    EXPECT_EQ(result.project->Materials.GetCount(), 2u);
    const auto* a = dynamic_cast<Proscenium*>(result.project->Objects.Get(0));
    const auto* b = dynamic_cast<Proscenium*>(result.project->Objects.Get(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Floor.Get()->GetMaterial()->BaseColor.Get().ToRgba8(), Color(255, 0, 0));
    EXPECT_EQ(b->Floor.Get()->GetMaterial()->BaseColor.Get().ToRgba8(), Color(255, 0, 0));
    EXPECT_EQ(b->Wall.Get()->GetMaterial()->BaseColor.Get().ToRgba8(), Color(200, 200, 200));
}

TEST(WizardFilesTest, KindsTheReaderDoesNotKnowAreRefused)
{
    auto project = Project::Create(nullptr);
    struct Row
    {
        const char* what;
        std::int32_t kind;
    };
    // A record carries no length, so an unknown kind ends the read rather than leaving it in the middle of a
    // record.
    for (const Row& row : {Row{"kind 15", 15}, Row{"kind -1", -1}, Row{"the largest code", 0x7FFFFFFF}})
    {
        SetPieceRecord record = TestFiles::BoxSetPiece();
        // Only the kind code is replaced and the rest stays a well-formed box record, so the code
        // alone can be what makes the read fail. 15 is one past the highest code in the Kinds
        // table.
        record.kind = row.kind;
        ProjectDeserializationContext context;
        EXPECT_EQ(ReadStream(TestFiles::SetPieceStream(record, 2020000021), 2020000021, project.get(), context),
                  nullptr)
            << row.what;
        EXPECT_TRUE(context.HasFailed()) << row.what;
        EXPECT_TRUE(context.HasFailureReason()) << row.what;
    }
    ProjectDeserializationContext direct;
    // The number 15 in little-endian order and nothing after it. This calls the dispatch itself,
    // without the ReadStream helper in between.
    const TestFiles::Bytes fifteen{15, 0, 0, 0};
    MemoryStreamReader reader(fifteen.data(), 4);
    EXPECT_EQ(Wizard::ReadStream(direct, reader, project.get()), nullptr);
    EXPECT_TRUE(direct.HasFailed());
    // An element of another name is no set piece: no kind takes it, and nothing fails.
    for (const char* name : {"box", "Boxes", "actor", "FlatScreens"})
    {
        SetPieceRecord record = TestFiles::BoxSetPiece();
        // "box" differs only in case and "Boxes" only begins like a known name, so the match has
        // to be exact and case-sensitive.
        record.className = name;
        ProjectDeserializationContext context;
        EXPECT_EQ(ReadTree(TestFiles::SetPieceTree(record), 1090000, project.get(), context), nullptr) << name;
        // Null alone does not tell the two outcomes apart: an unknown stream kind marks the
        // context as failed, an unknown element does not. A caller has to ask HasFailed.
        EXPECT_FALSE(context.HasFailed()) << name;
    }
}

TEST(WizardFilesTest, EveryCutOfAStreamRecordFailsCleanly)
{
    auto project = Project::Create(nullptr);
    for (const KindRow& kind : Kinds)
    {
        std::unique_ptr<Wizard> wizard = Changed(kind, project.get());
        // One version from each side of the gate, so that cuts fall inside material records as
        // well as colour words. Changed supplies a material with a picture, which makes the nested
        // records longer than those of a default piece.
        for (const std::uint32_t version : {2020000021u, 240000017u})
        {
            const TestFiles::Bytes bytes = Written(*wizard, version);
            SCOPED_TRACE(kind.name);
            TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
                bytes, 0,
                [&](const TestFiles::Bytes& cut, ProjectDeserializationContext& context) {
                    // Reads with the version the bytes were written in, so that missing bytes are
                    // the only possible cause of a failure.
                    return ReadStream(cut, version, project.get(), context);
                },
                TestSupport::Cuts{0, 3});
        }
    }
}

TEST(WizardFilesTest, AValueThatIsNoNumberReadsIntoAnEmptyBody)
{
    auto project = Project::Create(nullptr);
    // The left side is not a number and the bottom side is infinite. The reader accepts such
    // values, and it is the building of the mesh that has to cope with them.
    SetPieceRecord record = TestFiles::TriangleSetPiece(NAN, 2.0f, INFINITY, 1.0f);
    ProjectDeserializationContext context;
    std::unique_ptr<Wizard> read =
        ReadStream(TestFiles::SetPieceStream(record, 2020000021), 2020000021, project.get(), context);
    ASSERT_NE(read, nullptr);
    // TriangleCount also gives 0 for a null model, so the model must be shown to exist before the
    // count proves that it is empty.
    ASSERT_NE(ModelOf(*read, 0), nullptr);
    EXPECT_EQ(TriangleCount(ModelOf(*read, 0)), 0u);
}

// A project file of each form holding a set piece of each kind, read back.
struct Form
{
    std::uint32_t version;
    bool tree;
};
// The tree form, the stream form with colour words and the stream form with material records.
const Form Forms[] = {{1090000, true}, {240000017, false}, {2020000021, false}};

TEST(WizardFilesTest, ProjectsOfBothFormsReadTheirSetPieces)
{
    for (const Form& form : Forms)
    {
        TestFiles::ProjectFileRecord record;
        record.version = form.version;
        record.treeForm = form.tree;
        // The records go in table order, so object i of the project read back is the kind in row
        // i.
        for (const KindRow& kind : Kinds)
            record.setPieces.push_back(RecordOf(kind.name));
        // A further box at index 12, after the twelve kinds, whose first value is then made NaN.
        // One broken piece must neither fail the project nor disturb the others.
        record.setPieces.push_back(TestFiles::BoxSetPiece(1.0f, 2.0f, 3.0f));
        record.setPieces.back().values[0] = NAN;
        ProjectTesting::ReadResult result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(record));
        ASSERT_TRUE(result.project) << form.version << " error " << result.error;
        const std::size_t count = std::size(Kinds) + 1;
        // A tree project gains its default haze volume after its own objects.
        ASSERT_EQ(result.project->Objects.GetCount(), form.tree ? count + 1 : count) << form.version;
        for (std::size_t i = 0; i < std::size(Kinds); ++i)
        {
            auto* wizard = dynamic_cast<Wizard*>(result.project->Objects.Get(i));
            ASSERT_NE(wizard, nullptr) << form.version << " " << i;
            EXPECT_EQ(wizard->GetTypeId(), Kinds[i].typeId);
            EXPECT_TRUE(wizard->IsAttached());
            EXPECT_TRUE(wizard->GetAnnotation()->IsAttached());
            // Nothing calls Build here: reading and attaching through the project must be enough
            // to give each part a mesh with triangles.
            for (std::size_t p = 0; p < wizard->GetParts().size(); ++p)
            {
                // Every kind has its body once in the project, the box from its attachment.
                ASSERT_NE(ModelOf(*wizard, p), nullptr) << Kinds[i].name << " " << form.version;
                EXPECT_GT(TriangleCount(ModelOf(*wizard, p)), 0u) << Kinds[i].name;
            }
        }
        auto* broken = dynamic_cast<Box*>(result.project->Objects.Get(std::size(Kinds)));
        ASSERT_NE(broken, nullptr);
        EXPECT_EQ(TriangleCount(ModelOf(*broken, 0)), 0u) << "a width that is no number";
    }
}

TEST(WizardFilesTest, ACutSetPieceFailsTheProject)
{
    TestFiles::ProjectFileRecord record;
    record.version = 2020000021;
    TestFiles::Bytes cut = TestFiles::SetPieceStream(TestFiles::SpeakerSetPiece(), 2020000021);
    // Drops the last three bytes. The record goes in as raw bytes through objectRecords, because
    // the test writer would produce a complete one from setPieces.
    cut.resize(cut.size() - 3);
    record.objectRecords = {cut};
    ProjectTesting::ReadResult result = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(record));
    // A cut record gives up the whole project; the caller gets no partly filled one.
    EXPECT_FALSE(result.project);
    EXPECT_EQ(result.error, Project::ReadFailed);
}

} // namespace
