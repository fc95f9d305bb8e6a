/*
 * Checks reading, writing, changing, copying and shading of materials, and the property that holds
 * a material inside an object. Records from the test-file builders are turned into stream bytes or
 * element trees, read back, and compared with the record's values or with what the writer produces
 * again. References to a generator are stored as identifiers, so tests that expect one start from
 * a project whose list already holds a generator with the identity named in the record. The change
 * tests attach several materials with one identifier to a project and check that a change to one
 * reaches the others.
 */
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Project/Project.h"
#include "Support/EveryCut.h"
#include "testfiles/MaterialRecords.h"

#include "Model/Base/LibraryTesting.h"
#include "Model/Base/MaterialTesting.h"
#include "Model/Base/ProjectTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Uuid;
using MaterialTesting::MaterialObject;

// The generator in the test project and the reference in the full record both use this identity;
// the resolving tests depend on the two being equal.
constexpr const char* GeneratorIdentity = "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9";
constexpr const char* LibraryIdentityText = "11112222-3333-4444-8555-666677778888";
constexpr const char* FamilyIdentity = "99990000-AAAA-4BBB-8CCC-DDDDEEEEFFFF";

Uuid Id(const char* text)
{
    return Uuid::FromString(String::FromUtf8(text));
}

MediaStreamBinding StreamBinding(const char16_t* path)
{
    MediaStreamBinding binding;
    binding.path = String(path);
    return binding;
}

// Records the codes a node notifies.
class CodeRecorder : public DocumentNodeHandler
{
public:
    // Members are set up in declaration order, so the node is bound before the slot. The slot
    // returned by AddHandler is kept because the destructor needs it to remove this handler again.
    explicit CodeRecorder(DocumentNode& node) : node(node), slot(node.AddHandler(this)) {}
    ~CodeRecorder() { node.RemoveHandler(slot); }
    void OnNodeNotified(DocumentNode*, const Change& change) override { codes.push_back(change.code); }
    void EnumerateLinks(const std::function<void(DocumentNode*, std::uint32_t)>&) override {}
    void OnNodeReplaced(DocumentNode*, DocumentNode*, bool) override {}
    void OnNodeDetached(DocumentNode*, bool) override {}
    void OnNodeDestroyed(DocumentNode*) override {}
    // Asks whether a code arrived at least once. Order and repeats do not matter, so a change may
    // notify further codes without failing a test.
    bool Heard(std::uint32_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

    std::vector<std::uint32_t> codes;

private:
    // Held by reference and used again in the destructor, so the node must outlive its recorder.
    DocumentNode& node;
    std::int32_t slot;
};

// A project with a generator of a known identity in its list.
std::unique_ptr<Project> ProjectWithGenerator()
{
    // Builds the project in the order a lookup needs: the generator gets its fixed identity first
    // and is then listed, so a material read afterwards can find it at index 0.
    auto project = Project::Create(nullptr);
    auto* generator = new TextureGenerator(project.get());
    generator->SetIdentifier(Id(GeneratorIdentity));
    project->TextureGenerators.AddWithoutUndo(generator);
    return project;
}

// Fills the record with values that differ from one another, so a reader that swaps two fields is
// caught. The numbers are exact binary fractions such as 0.125, which lets the tests compare
// floats with plain equality.
TestFiles::MaterialRecord FullRecord()
{
    TestFiles::MaterialRecord record;
    record.identifier = FamilyIdentity;
    record.customProperties = {{"00000000-0000-0000-0000-00000000000A", {1, 2, 3}}};
    record.libraryIdentifier = LibraryIdentityText;
    record.libraryRevision = 7;
    record.schemeRevision = 3;
    record.recognizedAtSave = 1;
    // The three escaped bytes are one non-ASCII character in UTF-8, so the name also tests the
    // conversion between UTF-8 and the string type. The space after the last escape matters: a hex
    // digit there would be taken into the escape.
    record.name = "Brushed steel \xE2\x80\x94 warm";
    // Holds two colours that do not agree: the model's components and the packed bytes 10, 20, 30,
    // 255. The result therefore shows which of the two a reader took.
    record.colour = {1, std::string("Lab"), {50000, 20000, -30000}, {10, 20, 30, 255}};
    record.textureGenerator = GeneratorIdentity;
    record.videoStream = "CITP/Server/Stream";
    // In order: width, height, smoothness, metallic, luminance, transparency and the two auxiliary
    // shading values. Tests reach into this by index, for example 4 for the luminance.
    record.values = {2.5f, 0.5f, 0.75f, 0.25f, 12.0f, 0.125f, 0.875f, 0.0625f};
    return record;
}

// Reads one material from the bytes as a file of the given version. The caller owns the result,
// which is null when reading fails. If asked for, the count of unread bytes is stored on success
// and failure alike, and the caller keeps the context so that it can look for a failure
// afterwards.
Material* ReadStream(const TestFiles::Bytes& bytes, std::uint32_t version, Document* document,
                     Core::IO::StreamingContext& context, std::uint32_t* left = nullptr)
{
    // The version has to be in place before the read, since it decides which fields the reader
    // expects. It replaces the value the context was made with.
    context.SetFileVersion(version);
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Material* material = Material::ReadStream(context, reader, document);
    if (left)
        *left = reader.GetRemaining();
    return material;
}

} // namespace

TEST(Material, StreamFormsOnEachSideOfTheVersionGates)
{
    struct Case
    {
        std::uint32_t version;
        bool libraryIdentity;
        bool generator;
        // 0 packed bytes, 1 model without name, 2 model with name.
        int colourForm;
    };
    // Each gate is tested on its last version before and its first version after: 220000020/21 for
    // the library identity, 230000013/14 for the generator, 2019000003/4 for the colour model and
    // 2019000010/11 for the colour's name. A gate moved by one fails exactly at its row.
    const Case cases[] = {
        {220000020, false, false, 0}, {220000021, true, false, 0},  {230000013, true, false, 0},
        {230000014, true, true, 0},   {2019000003, true, true, 0},  {2019000004, true, true, 1},
        {2019000010, true, true, 1},  {2019000011, true, true, 2},  {2020000021, true, true, 2},
    };
    const auto project = ProjectWithGenerator();
    for (const Case& c : cases)
    {
        // Starts afresh for each version and then fits the colour to what that version can hold.
        // Without this, the comparison with the rewritten bytes could not be made from the same
        // colour.
        TestFiles::MaterialRecord record = FullRecord();
        if (c.colourForm == 0)
            record.colour = {0, std::string(), {10000, 20000, 30000}, {10, 20, 30, 255}};
        else if (c.colourForm == 1)
            record.colour.name = std::string();
        const TestFiles::Bytes bytes = TestFiles::MaterialStream(record, c.version);
        Core::IO::StreamingContext context(0);
        // Starts at one, so the zero expected below has to come from the reader.
        std::uint32_t left = 1;
        std::unique_ptr<Material> material(ReadStream(bytes, c.version, project.get(), context, &left));
        // Stops the test here, because the lines below dereference the material.
        ASSERT_TRUE(material) << c.version;
        EXPECT_EQ(left, 0u) << c.version;
        EXPECT_TRUE(material->GetIdentifier() == Id(FamilyIdentity)) << c.version;
        EXPECT_EQ(material->GetCustomProperties().Count(), 1u) << c.version;
        // Compares two truths, so the row fails both when the identity is missing above the gate
        // and when it turns up below it.
        EXPECT_EQ(material->LibraryIdentifier == Id(LibraryIdentityText), c.libraryIdentity) << c.version;
        EXPECT_EQ(material->LibraryRevision, c.libraryIdentity ? 7u : 0u) << c.version;
        EXPECT_EQ(material->LibrarySchemeRevision, c.libraryIdentity ? 3u : 0u) << c.version;
        EXPECT_EQ(material->Name.Get().ToUtf8String(), *record.name) << c.version;
        const MaterialColor& colour = material->BaseColor.Get();
        // For the packed form the byte 30 comes back as component 30000 under model 0. For the two
        // model forms the component stays -30000 under model 1, a value no packed byte could give.
        EXPECT_EQ(colour.Model, c.colourForm == 0 ? 0 : 1) << c.version;
        EXPECT_EQ(colour.Name.ToUtf8String(), c.colourForm == 2 ? "Lab" : "") << c.version;
        EXPECT_EQ(colour.Components[2], c.colourForm == 0 ? 30000 : -30000) << c.version;
        // Compares pointers: the reader has to hand out the project's own generator, not an equal
        // one.
        EXPECT_EQ(material->Generator.Get(), c.generator ? project->TextureGenerators[0] : nullptr) << c.version;
        EXPECT_EQ(material->VideoStream.Get().path.ToUtf8String(), "CITP/Server/Stream") << c.version;
        EXPECT_EQ(material->Width.Get(), 2.5f);
        EXPECT_EQ(material->Smoothness.Get(), 0.75f);
        EXPECT_EQ(material->Transparency.Get(), 0.125f);
        EXPECT_EQ(material->AuxiliaryShading2.Get(), 0.0625f);
        // The writer gives the reader of each version exactly the fields it expects (the library identity only
        // above 220000020, so that the reader of 220000020 does not misread the name).
        EXPECT_EQ(LibraryTesting::StreamBytes(*material, c.version), bytes) << c.version;
    }
}

TEST(Material, BrokenStreamsFailAndLeaveNothing)
{
    const auto project = ProjectWithGenerator();
    // An image is added to the full record so that the cuts also fall inside the nested image
    // data.
    TestFiles::MaterialRecord record = FullRecord();
    TestFiles::ImageRecord image;
    image.identity = "00000000-0000-0000-0000-0000000000AB";
    image.width = 1;
    image.height = 1;
    image.pixels = {{1, 2, 3, 255}};
    record.image = image;
    const TestFiles::Bytes bytes = TestFiles::MaterialStream(record, 2020000021);
    {
        // The whole stream is read first. Otherwise a record that could not be read at all would
        // let every cut fail and the test would pass for the wrong reason.
        Core::IO::StreamingContext context(0);
        std::unique_ptr<Material> whole(ReadStream(bytes, 2020000021, project.get(), context));
        ASSERT_TRUE(whole);
        ASSERT_TRUE(whole->Image.Get());
        // The pixel bytes 1, 2, 3, 255 become one word with the fourth byte on top and the first
        // three below it in order, hence 0xFF010203.
        EXPECT_EQ(whole->Image.Get()->GetImage()->GetPixels()[0], 0xFF010203u);
    }
    // The lambda reads with the context it is given rather than one of its own, so the helper
    // holds the same context the reader reported to.
    TestSupport::ExpectEveryCutFails(bytes, 0, [&](const TestFiles::Bytes& cut, Core::IO::StreamingContext& context) {
        return ReadStream(cut, 2020000021, project.get(), context);
    });
}

TEST(Material, AGeneratorIdentifierResolvesOnlyToAGeneratorOfTheProject)
{
    struct Case
    {
        const char* identifier;
        bool project;
        bool found;
    };
    // The rows are a match, an identifier that differs in the last digit, the nil identifier, and
    // the right identifier with no project to search. In the last three the generator stays null,
    // but the material is still read: a reference that leads nowhere is not a failure.
    const Case cases[] = {
        {GeneratorIdentity, true, true},
        {"0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8FA", true, false},
        {TestFiles::NilGuid, true, false},
        {GeneratorIdentity, false, false},
    };
    const auto project = ProjectWithGenerator();
    for (const Case& c : cases)
    {
        TestFiles::MaterialRecord record;
        record.textureGenerator = c.identifier;
        Core::IO::StreamingContext context(0);
        // The byte buffer is a temporary, which lives until the whole expression ends and so
        // covers the read.
        std::unique_ptr<Material> material(ReadStream(TestFiles::MaterialStream(record, 2020000021), 2020000021,
                                                      c.project ? project.get() : nullptr, context));
        ASSERT_TRUE(material) << c.identifier;
        EXPECT_EQ(material->Generator.Get() != nullptr, c.found) << c.identifier;
    }
}

TEST(Material, TreeElementsReadTheirKeysAndTheOldSelfIlluminatedFlag)
{
    struct Case
    {
        // No value means that the element has no such key, which is a different case from a key
        // holding zero.
        std::optional<std::uint32_t> selfIlluminated;
        bool luminanceKey;
        float luminance;
    };
    // A luminance key wins over the flag: flag 1 with the key gives 5, without it 3000. Flag 0
    // without the key gives 0, and the 9 shows that any value other than zero counts as set, not
    // just 1.
    const Case cases[] = {
        {1u, false, 3000.0f}, {1u, true, 5.0f}, {0u, false, 0.0f}, {std::nullopt, true, 5.0f}, {9u, false, 3000.0f},
    };
    const auto project = Project::Create(nullptr);
    for (const Case& c : cases)
    {
        TestFiles::MaterialRecord record = FullRecord();
        // Index 4 is the luminance. Five differs from both 3000 and 0, so the result tells whether
        // the key or the flag was used.
        record.values[4] = 5.0f;
        record.selfIlluminated = c.selfIlluminated;
        record.luminanceKey = c.luminanceKey;
        const auto tree = ProjectTesting::ParseTree(TestFiles::MaterialTree(record));
        Core::IO::StreamingContext context(1090000);
        std::unique_ptr<Material> material(Material::ReadTree(context, tree.get(), project.get()));
        ASSERT_TRUE(material);
        EXPECT_FALSE(context.HasFailed());
        EXPECT_EQ(material->Luminance.Get(), c.luminance);
        EXPECT_TRUE(material->GetIdentifier() == Id(FamilyIdentity));
        EXPECT_TRUE(material->LibraryIdentifier == Id(LibraryIdentityText));
        EXPECT_EQ(material->Name.Get().ToUtf8String(), *record.name);
        // The tree's colour is the packed bytes.
        EXPECT_TRUE(material->BaseColor.Get() == MaterialColor::FromRgb8(10, 20, 30));
        EXPECT_EQ(material->VideoStream.Get().path.ToUtf8String(), "CITP/Server/Stream");
        EXPECT_EQ(material->Height.Get(), 0.5f);
        EXPECT_EQ(material->Metallic.Get(), 0.25f);
        EXPECT_EQ(material->Transparency.Get(), 0.125f);
        // No keys: the defaults.
        EXPECT_EQ(material->AuxiliaryShading1.Get(), 1.0f);
    }
    // A foreign element is left alone; a block of the wrong size fails.
    Core::IO::StreamingContext context(1090000);
    // Null with no failure means "not a material", while null with a failure means "a damaged
    // one". Both reads share this context, so the clean state has to be checked before the damaged
    // element is read.
    EXPECT_EQ(Material::ReadTree(context, ProjectTesting::ParseTree(TestFiles::TreeNode("Gobo")).get(), nullptr),
              nullptr);
    EXPECT_FALSE(context.HasFailed());
    TestFiles::TreeNode broken = TestFiles::MaterialTree(TestFiles::MaterialRecord{});
    TestFiles::TreeNode damaged("Material");
    // Two bytes cannot fill a float of four.
    damaged.Data("Width", TestFiles::Bytes{1, 2});
    EXPECT_EQ(Material::ReadTree(context, ProjectTesting::ParseTree(damaged).get(), nullptr), nullptr);
    EXPECT_TRUE(context.HasFailed());
}

TEST(Material, TreeWriterKeepsEveryValueItsReaderTakes)
{
    const auto project = ProjectWithGenerator();
    Core::IO::StreamingContext context(0);
    // The material to be written comes from a full stream, so each of its fields has a known value
    // that is not left to a default.
    std::unique_ptr<Material> material(
        ReadStream(TestFiles::MaterialStream(FullRecord(), 2020000021), 2020000021, project.get(), context));
    ASSERT_TRUE(material);
    // The tree holds the colour as packed bytes, so the record's Lab colour with its negative
    // component could not come back equal. An 8-bit colour survives the trip.
    material->BaseColor.Set(MaterialColor::FromRgb8(40, 50, 60), false);
    Core::IO::StreamingContext writing(1090000);
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Create(String(u"Root"), nullptr));
    // The element is used again as the reader's input, so the root it was written under is kept
    // until the end of the test.
    Core::IO::BlockTree* element = material->WriteTree(writing, root.get());
    ASSERT_NE(element, nullptr);
    std::unique_ptr<Material> read(Material::ReadTree(writing, element, project.get()));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->GetIdentifier() == material->GetIdentifier());
    EXPECT_TRUE(read->LibraryIdentifier == material->LibraryIdentifier);
    // Checked against the record's number rather than against the source material, so a field lost
    // before writing is noticed too.
    EXPECT_EQ(read->LibrarySchemeRevisionRecognizedAtSave, 1u);
    EXPECT_TRUE(read->Name.Get() == material->Name.Get());
    EXPECT_TRUE(read->BaseColor.Get() == MaterialColor::FromRgb8(40, 50, 60));
    EXPECT_TRUE(read->VideoStream.Get() == material->VideoStream.Get());
    // The entries pair up by index with those below. The auxiliary shading values are not part of
    // this comparison.
    const float expected[] = {2.5f, 0.5f, 0.75f, 0.25f, 12.0f, 0.125f};
    const float got[] = {read->Width.Get(),    read->Height.Get(),    read->Smoothness.Get(),
                         read->Metallic.Get(), read->Luminance.Get(), read->Transparency.Get()};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i], expected[i]) << i;
}

TEST(Material, EveryChangeButTheNameIsAnAppearanceChange)
{
    const auto project = Project::Create(nullptr);
    // The recorder and the lambdas below use this pointer after the list has taken the material,
    // so it must stay listed throughout.
    auto* material = new Material(project.get());
    project->Materials.AddWithoutUndo(material);
    auto* generator = new TextureGenerator(project.get());
    project->TextureGenerators.AddWithoutUndo(generator);
    struct Case
    {
        std::uint32_t property;
        std::function<void()> change;
    };
    // The rows run in order on one material, and each change stays in place for the next. The
    // image row sets an empty reference on a material that was given no image, so there the notice
    // has to come from the setting itself and not from a different value.
    const Case cases[] = {
        {Material::NameId, [&] { material->Name.Set(String(u"Steel"), true); }},
        {Material::BaseColorId, [&] { material->BaseColor.Set(MaterialColor::FromRgb8(1, 2, 3), true); }},
        {Material::ImageId, [&] { material->Image.Set(Core::Types::Ref<ImageStoredImage>(), true); }},
        {Material::TextureGeneratorId, [&] { material->Generator.Set(generator, true); }},
        {Material::VideoStreamId, [&] { material->VideoStream.Set(StreamBinding(u"VideoPlayers/A"), true); }},
        {Material::WidthId, [&] { material->Width.Set(2.0f, true); }},
        {Material::HeightId, [&] { material->Height.Set(2.0f, true); }},
        {Material::SmoothnessId, [&] { material->Smoothness.Set(0.5f, true); }},
        {Material::MetallicId, [&] { material->Metallic.Set(1.0f, true); }},
        {Material::LuminanceId, [&] { material->Luminance.Set(8.0f, true); }},
        {Material::TransparencyId, [&] { material->Transparency.Set(0.5f, true); }},
        {Material::AuxiliaryShading1Id, [&] { material->AuxiliaryShading1.Set(0.5f, true); }},
        {Material::AuxiliaryShading2Id, [&] { material->AuxiliaryShading2.Set(0.5f, true); }},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each row, made before the change: codes from earlier rows would
        // otherwise satisfy the checks below.
        CodeRecorder recorder(*material);
        // Has to be a copy, since the change renews the identifier in the material itself.
        const Uuid before = material->GetIdentifier();
        c.change();
        EXPECT_TRUE(recorder.Heard(c.property)) << std::hex << c.property;
        // Checks both directions: a rename must not send the appearance code, and each of the
        // other changes must.
        EXPECT_EQ(recorder.Heard(Material::AppearanceChangedCode), c.property != Material::NameId)
            << std::hex << c.property;
        // Every user change makes the material a family of its own.
        EXPECT_FALSE(material->GetIdentifier() == before) << std::hex << c.property;
    }
}

TEST(Material, ThreeCopiesStayInStepThroughUndoAndRedo)
{
    // Declared first, so it is destroyed last, after the project and the materials in it.
    MaterialTesting::ReadersScope readers;
    const auto project = Project::Create(nullptr);
    // Gives each material the same identifier, which is what ties separate objects into one
    // family. The library fields get values other than zero so that their clearing can be seen
    // later.
    auto makeCopy = [&] {
        auto* material = new Material(project.get());
        material->SetIdentifier(Id(FamilyIdentity));
        material->LibraryIdentifier = Id(LibraryIdentityText);
        material->LibraryRevision = 4;
        material->LibrarySchemeRevision = 2;
        material->LibrarySchemeRevisionRecognizedAtSave = 1;
        return material;
    };
    project->Materials.AddWithoutUndo(makeCopy());
    auto* first = new MaterialObject(project.get());
    // The material is embedded in the object here and not in the project's list, so the family
    // spans both kinds of place.
    first->Assignment.SetMaterial(makeCopy(), false);
    auto* second = new MaterialObject(project.get());
    second->Assignment.SetMaterial(makeCopy(), false);
    project->Objects.AddWithoutUndo(first);
    project->Objects.AddWithoutUndo(second);
    // A material of another family is not touched.
    auto* other = new Material(project.get());
    project->Materials.AddWithoutUndo(other);
    // Taken by value now, to be compared after the family has changed.
    const Uuid otherIdentifier = other->GetIdentifier();
    // Index 0 is the listed material, 1 and 2 are the embedded ones. The pointers are collected
    // once and used through undo and redo, which change the materials in place.
    const std::vector<Material*> copies = {project->Materials[0], first->Assignment.GetMaterial(),
                                           second->Assignment.GetMaterial()};

    DocumentUndo& undo = project->GetUndo();
    // Starts from an embedded copy, so the change has to travel to the list as well as to the
    // other object.
    copies[1]->Width.Set(3.5f, true);
    // With one group, a single undo takes back all three copies; separate groups would let them
    // drift apart halfway.
    ASSERT_EQ(undo.GetUndoGroupCount(), 1u) << "the copies change inside the one change";
    EXPECT_EQ(undo.GetUndoStepCount(), 3u) << "each copy records its own step";
    // The family gets one new identifier that all copies share. Had each copy drawn its own, the
    // comparison in the loop would fail and the next change would no longer find the others.
    const Uuid family = copies[1]->GetIdentifier();
    EXPECT_FALSE(family == Id(FamilyIdentity));
    for (Material* copy : copies)
    {
        EXPECT_TRUE(copy->GetIdentifier() == family);
        // A changed material drops its link to the library: the identity becomes nil and the
        // revisions 4 and 2 become 0. The revision recognized at save is kept at 1.
        EXPECT_TRUE(copy->LibraryIdentifier.IsNil());
        EXPECT_EQ(copy->LibraryRevision, 0u);
        EXPECT_EQ(copy->LibrarySchemeRevision, 0u);
        EXPECT_EQ(copy->LibrarySchemeRevisionRecognizedAtSave, 1u);
        EXPECT_EQ(copy->Width.Get(), 3.5f);
    }
    EXPECT_TRUE(other->GetIdentifier() == otherIdentifier);
    // A width of 1.0 is what a new material starts with.
    EXPECT_EQ(other->Width.Get(), 1.0f);

    undo.Undo();
    for (Material* copy : copies)
    {
        EXPECT_EQ(copy->Width.Get(), 1.0f);
        EXPECT_TRUE(copy->GetIdentifier() == family) << "undo restores the values, not the identifiers";
    }
    undo.Redo();
    for (Material* copy : copies)
    {
        EXPECT_EQ(copy->Width.Get(), 3.5f);
        // If redo started the spreading again, the copies would be given yet another identifier
        // here.
        EXPECT_TRUE(copy->GetIdentifier() == family) << "redo starts no synchronisation";
    }
    // A second change of another copy carries on from the new family.
    copies[0]->Name.Set(String(u"Floor"), false);
    for (Material* copy : copies)
    {
        EXPECT_TRUE(copy->GetIdentifier() == copies[0]->GetIdentifier());
        EXPECT_EQ(copy->Name.Get().ToUtf8String(), "Floor");
    }
    EXPECT_FALSE(copies[0]->GetIdentifier() == family);
}

// A material's identifier also depends on some properties of the generator it points to. Two
// materials of one family share the generator, and after the change they must still agree with
// each other, whether or not the identifier was renewed.
TEST(Material, AGeneratorSizeOrModeChangeRenewsTheFamily)
{
    struct Case
    {
        const char* what;
        std::function<void(TextureGenerator&)> change;
        bool renews;
    };
    // Columns, rows and mode renew the identifier; moving the patch to channel 20 leaves it as it
    // was.
    const Case cases[] = {
        {"columns", [](TextureGenerator& g) { g.MatrixColumns.Set(4, true); }, true},
        {"rows", [](TextureGenerator& g) { g.MatrixRows.Set(4, true); }, true},
        {"mode", [](TextureGenerator& g) { g.PatchMode.Set(TextureGenerator::IRGB, true); }, true},
        {"patch", [](TextureGenerator& g) { g.Patch.channel.Set(20, true); }, false},
    };
    for (const Case& c : cases)
    {
        // A new project for each row, so the family starts from the known identifier again.
        const auto project = ProjectWithGenerator();
        TextureGenerator* generator = project->TextureGenerators[0];
        for (int i = 0; i < 2; ++i)
        {
            auto* material = new Material(project.get());
            material->SetIdentifier(Id(FamilyIdentity));
            // Set before the material is listed. The patch row expects the identifier to be still
            // the one given above, so this step must not renew it, as a change to a listed
            // material would.
            material->Generator.Set(generator, false);
            project->Materials.AddWithoutUndo(material);
        }
        c.change(*generator);
        Material* a = project->Materials[0];
        Material* b = project->Materials[1];
        // Equality alone would also hold if nothing had happened, so the next check compares with
        // the starting identifier.
        EXPECT_TRUE(a->GetIdentifier() == b->GetIdentifier()) << c.what;
        EXPECT_EQ(!(a->GetIdentifier() == Id(FamilyIdentity)), c.renews) << c.what;
        EXPECT_EQ(a->Generator.Get(), generator) << c.what;
        EXPECT_EQ(b->Generator.Get(), generator) << c.what;
    }
}

TEST(Material, ClonesKeepTheGeneratorOnlyWhereItIsTheSameOne)
{
    const auto home = ProjectWithGenerator();
    const auto twin = ProjectWithGenerator(); // a generator with the same identifier
    const auto stranger = Project::Create(nullptr);
    auto* material = new Material(home.get());
    // Set so that the rows can show whether a clone keeps the library link.
    material->LibraryIdentifier = Id(LibraryIdentityText);
    material->Generator.Set(home->TextureGenerators[0], false);
    material->Name.Set(String(u"Wall"), false);
    material->Luminance.Set(40.0f, false);
    home->Materials.AddWithoutUndo(material);
    struct Case
    {
        Project* target;
        bool newIdentity;
        TextureGenerator* generator;
    };
    // The generator is looked up by identifier in the target: the home project gives the same
    // object, the twin gives its own, the stranger and no project give none. A new identity drops
    // the generator even at home.
    const Case cases[] = {
        {home.get(), false, home->TextureGenerators[0]},
        {twin.get(), false, twin->TextureGenerators[0]},
        {stranger.get(), false, nullptr},
        {home.get(), true, nullptr},
        {nullptr, false, nullptr},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Material> copy(material->Clone(c.target, c.newIdentity));
        EXPECT_EQ(copy->GetDocument(), c.target);
        EXPECT_EQ(copy->Generator.Get(), c.generator);
        // A clone with a new identity loses the library link together with the identifier; the
        // plain values, such as the name and the luminance, are copied in both cases.
        EXPECT_EQ(copy->GetIdentifier() == material->GetIdentifier(), !c.newIdentity);
        EXPECT_EQ(copy->LibraryIdentifier == material->LibraryIdentifier, !c.newIdentity);
        EXPECT_EQ(copy->Name.Get().ToUtf8String(), "Wall");
        EXPECT_EQ(copy->Luminance.Get(), 40.0f);
    }
}

TEST(Material, TheShadingTextureTakesTheStreamThenTheGeneratorThenTheImage)
{
    const auto project = ProjectWithGenerator();
    TextureGenerator* generator = project->TextureGenerators[0];
    Core::Types::Ref<Core::Imaging::Image> picture(Core::Imaging::Image::Create(3, 3, false));
    Core::Types::Ref<ImageStoredImage> stored(new ImageStoredImage(nullptr, picture));
    struct Case
    {
        const char16_t* stream;
        bool image;
        bool generator;
        // A raw pointer used for comparison. The picture is kept alive by the reference held in
        // this test.
        const Core::Imaging::Image* shown;
        bool generated;
    };
    // With stream, generator and image all possible, the first one present wins: generator over
    // image in the first row, image alone in the second. In the last row the named stream wins
    // although it has no frame, so the result is null and not the generator's image.
    const Case cases[] = {
        {u"", true, true, generator->GetImage().Get(), true},
        {u"", true, false, picture.Get(), false},
        {u"", false, true, generator->GetImage().Get(), true},
        {u"", false, false, nullptr, false},
        // A named stream shows its frame, which a stream that sends none leaves empty.
        {u"VideoPlayers/Backdrop", true, true, nullptr, false},
    };
    // A null image here would make the generator rows look the same as the empty one.
    ASSERT_TRUE(generator->GetImage());
    for (const Case& c : cases)
    {
        // Made anew for each row and never listed, so nothing carries over between the rows.
        Material material(project.get());
        material.VideoStream.Set(StreamBinding(c.stream), false);
        material.Image.Set(c.image ? stored : Core::Types::Ref<ImageStoredImage>(), false);
        material.Generator.Set(c.generator ? generator : nullptr, false);
        EXPECT_EQ(material.GetShadingTexture().Get(), c.shown);
        EXPECT_EQ(material.HasGeneratedTexture(), c.generated);
    }
}

TEST(MaterialProperty, BothFormsCarryTheMaterialAndItsMapping)
{
    const auto project = ProjectWithGenerator();
    MaterialObject owner(project.get());
    auto* material = new Material(project.get());
    material->Name.Set(String(u"Gloss"), false);
    material->Generator.Set(project->TextureGenerators[0], false);
    owner.Assignment.SetMaterial(material, false);
    owner.Assignment.MappingStyle.Set(MaterialProperty::Explicit, false);
    Core::Types::Composite::Matrix4f mapping = Core::Types::Composite::Matrix4f::Identity;
    // One element away from the identity, so a mapping that was not read and stayed at its default
    // is noticed.
    mapping.m[12] = 4.0f;
    owner.Assignment.MappingTransformation.Set(mapping, false);

    // Stream.
    const TestFiles::Bytes bytes = LibraryTesting::StreamBytes(owner.Assignment);
    MaterialObject streamed(project.get());
    Core::IO::StreamingContext context(2020000021);
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ASSERT_TRUE(streamed.Assignment.ReadStream(context, reader));
    // The property has to consume exactly its own bytes, or whatever follows it in a stream would
    // be read from the wrong place.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    // Tree.
    std::unique_ptr<Core::IO::BlockTree> root(Core::IO::BlockTree::Create(String(u"MaterialObject"), nullptr));
    ASSERT_TRUE(owner.Assignment.Save(context, root.get()));
    MaterialObject loaded(project.get());
    // At this version Load leaves the project's material list alone; the next test shows where
    // that changes.
    Core::IO::StreamingContext treeContext(230000000);
    ASSERT_TRUE(loaded.Assignment.Load(treeContext, root.get()));
    for (MaterialObject* read : {&streamed, &loaded})
    {
        ASSERT_NE(read->Assignment.GetMaterial(), nullptr);
        EXPECT_TRUE(read->Assignment.GetMaterial()->GetIdentifier() == material->GetIdentifier());
        EXPECT_EQ(read->Assignment.GetMaterial()->Name.Get().ToUtf8String(), "Gloss");
        EXPECT_EQ(read->Assignment.MappingStyle.Get(), MaterialProperty::Explicit);
        EXPECT_EQ(read->Assignment.MappingTransformation.Get().m[12], 4.0f);
    }
    EXPECT_EQ(streamed.Assignment.GetMaterial()->Generator.Get(), project->TextureGenerators[0]);

    // Without a material: one zero byte, and no element content at all.
    MaterialObject empty(project.get());
    EXPECT_EQ(LibraryTesting::StreamBytes(empty.Assignment), TestFiles::Bytes{0});
    std::unique_ptr<Core::IO::BlockTree> bare(Core::IO::BlockTree::Create(String(u"MaterialObject"), nullptr));
    ASSERT_TRUE(empty.Assignment.Save(context, bare.get()));
    EXPECT_EQ(bare->GetChildren().Count(), 0u);
    // A material that cannot be read stops the property.
    const TestFiles::Bytes cut(bytes.begin(), bytes.begin() + 40);
    // A context of its own, so the failure checked below can only come from this read.
    Core::IO::StreamingContext failing(2020000021);
    Core::IO::MemoryStreamReader shortReader(cut.data(), static_cast<std::uint32_t>(cut.size()));
    // This object already holds a material from the tree, so the shortened stream is read over an
    // assignment that is in use.
    EXPECT_FALSE(loaded.Assignment.ReadStream(failing, shortReader));
    EXPECT_TRUE(failing.HasFailed());
}

TEST(MaterialProperty, OldFilesBringEachObjectMaterialIntoTheProjectListOnce)
{
    struct Case
    {
        // The listing stops at 220000000, so 219999999 still gives one entry and 220000000 none.
        std::uint32_t version;
        std::size_t listed;
    };
    // Block-tree files held materials only in their objects; later ones list them themselves.
    const Case cases[] = {{1090000, 1}, {219999999, 1}, {220000000, 0}};
    for (const Case& c : cases)
    {
        const auto project = Project::Create(nullptr);
        TestFiles::TreeNode element("MaterialObject");
        TestFiles::MaterialRecord record = FullRecord();
        record.name = "Stage floor";
        element.Adopt(TestFiles::MaterialTree(record));
        // The stored number 1 is read as the Explicit style.
        element.Int("MappingStyle", 1);
        const auto tree = ProjectTesting::ParseTree(element);
        Core::IO::StreamingContext context(c.version);
        // Two objects load the same element. The second brings a material with an identifier that
        // is already listed, so the count stays at one.
        for (int i = 0; i < 2; ++i)
        {
            // The object ends with each pass, while the listed material is still examined after
            // the loop, so the list cannot depend on the object's own material.
            MaterialObject object(project.get());
            ASSERT_TRUE(object.Assignment.Load(context, tree.get()));
            ASSERT_NE(object.Assignment.GetMaterial(), nullptr);
            EXPECT_EQ(object.Assignment.MappingStyle.Get(), MaterialProperty::Explicit);
        }
        ASSERT_EQ(project->Materials.GetCount(), c.listed) << c.version;
        if (c.listed)
        {
            EXPECT_TRUE(project->Materials[0]->GetIdentifier() == Id(FamilyIdentity));
            EXPECT_EQ(project->Materials[0]->Name.Get().ToUtf8String(), "Stage floor");
        }
    }
}
