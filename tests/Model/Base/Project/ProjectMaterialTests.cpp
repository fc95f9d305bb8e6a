/*
 * Checks that reading a project file brings in its texture generators and materials, from the
 * stream form and the tree form, and that old objects which kept their own look are converted to
 * materials. A test fills a file record, Read writes it to disk and loads it through
 * Project::ReadFile, and the test then inspects the project or the error code. In the conversion
 * tests each object ends up with a material of its own, while the project's list gains one entry
 * per distinct description. The expected material names are built from the phrases Read's context
 * supplies, so that callback and the expected strings must change together.
 */
#include "Model/Base/Library/Material.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Library/TextureGenerator.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/ProjectFileWriter.h"

#include "Model/Base/MaterialTesting.h"
#include "Model/Base/ProjectTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Uuid;
using MaterialTesting::MaterialObject;

constexpr const char* UniverseIdentity = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
// The two generator identifiers differ only in their last digit, so a material linked by anything
// less than the full identifier could end up with the wrong one.
constexpr const char* FirstGenerator = "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9";
constexpr const char* SecondGenerator = "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8FA";
// Ties the "Texture" key that Textured writes to the one image OldProject puts in the store; both
// must use the same identity for the texture to resolve.
constexpr const char* ImageIdentity = "00000000-0000-0000-0000-0000000000AB";
constexpr const char* SourceIdentity = "99990000-AAAA-4BBB-8CCC-DDDDEEEEFFFF";

Uuid Id(const char* text)
{
    return Uuid::FromString(String::FromUtf8(text));
}

// The file read with a context that names what it converts in English.
ProjectTesting::ReadResult Read(const TestFiles::ProjectFileRecord& record)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "show.k4p";
    // EXPECT rather than ASSERT, because a fatal GoogleTest assertion can only stand in a function
    // that returns void. A failed write is reported here, and the read below still runs.
    EXPECT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
    ProjectDeserializationContext context;
    // The converter asks for its words by section and phrase. The two known answers combine to
    // "New material (Converted)" or "Oak (Converted)"; a lookup of any other phrase yields "?",
    // which would show up in a material's name and fail the comparison.
    context.SetTranslate([](const char16_t* section, const char16_t* phrase) {
        const std::u16string key = std::u16string(section) + u"/" + phrase;
        if (key == u"MaterialsToolPane/NewMaterialName")
            return String(u"New material");
        if (key == u"Common/Converted")
            return String(u"Converted");
        return String(u"?");
    });
    ProjectTesting::ReadResult result;
    // On failure the project is null and the code is left in result.error, so tests assert on the
    // project before they dereference it and print the code when that fails.
    result.project = Project::ReadFile(context, String::FromUtf8(path), &result.error);
    return result;
}

// Two generators and two materials, written in the form the version calls for. Only the first
// generator is patched and sized; the second has nothing but its identifier set, as it serves as
// the target of a material's reference.
TestFiles::ProjectFileRecord WithGenerators(std::uint32_t version)
{
    TestFiles::ProjectFileRecord record;
    record.version = version;
    TestFiles::UniverseRecord universe;
    universe.identifier = UniverseIdentity;
    universe.name = "U1";
    record.universes = {universe};
    TestFiles::TextureGeneratorRecord first;
    first.identifier = FirstGenerator;
    first.columns = 4;
    first.rows = 2;
    first.startChannel = 10;
    first.universe = UniverseIdentity;
    first.patchMode = 4;
    TestFiles::TextureGeneratorRecord second;
    second.identifier = SecondGenerator;
    record.textureGenerators = {first, second};
    TestFiles::MaterialRecord shown;
    shown.name = "LED wall";
    // Names the second generator on purpose: a reader that linked every material to the first
    // generator of the list would otherwise pass.
    shown.textureGenerator = SecondGenerator;
    TestFiles::MaterialRecord plain;
    plain.name = "Plain";
    record.materials = {shown, plain};
    return record;
}

// A "MaterialObject" whose element holds the keys the function adds.
TestFiles::TestObjectRecord Inline(std::function<void(TestFiles::TreeNode&)> keys)
{
    TestFiles::TestObjectRecord object;
    object.className = "MaterialObject";
    object.extraKeys = std::move(keys);
    return object;
}

// The old keys of an object that kept its colour, texture and shading itself.
TestFiles::TestObjectRecord Textured(std::array<std::uint8_t, 4> rgba, float smoothness, float metallic)
{
    // The captures are copies because the function is stored in the record and runs when the file
    // is written, after the parameters of this call are gone.
    return Inline([=](TestFiles::TreeNode& element) {
        element.Color("Color", rgba[0], rgba[1], rgba[2], rgba[3]);
        element.Child("Texture").Guid("I", ImageIdentity);
        element.Float("Smoothness", smoothness);
        element.Float("Metallic", metallic);
    });
}

// The old keys of an object that named a material and kept its own colour and transparency.
TestFiles::TestObjectRecord Referring(const char* identifier, std::array<std::uint8_t, 4> rgba, float transparency)
{
    // The identifier is captured as a bare pointer, so its text must outlive the record. Callers
    // pass string literals or constants, which do.
    return Inline([=](TestFiles::TreeNode& element) {
        element.Color("Color", rgba[0], rgba[1], rgba[2], rgba[3]);
        element.Guid("MaterialIdentifier", identifier);
        element.Float("Transparency", transparency);
    });
}

// A tree-form project of version 1090000 around the given objects. Its store holds a single
// one-pixel image; the pixel {9, 8, 7, 255} reads back as 0xFF090807, alpha in the top byte.
TestFiles::ProjectFileRecord OldProject(std::vector<TestFiles::TestObjectRecord> objects)
{
    TestFiles::ProjectFileRecord record;
    record.treeForm = true;
    record.version = 1090000;
    TestFiles::ImageRecord image;
    image.identity = ImageIdentity;
    image.width = 1;
    image.height = 1;
    image.pixels = {{9, 8, 7, 255}};
    record.imageStore = {image};
    record.objects = std::move(objects);
    return record;
}

// Null both for an object that is no MaterialObject and for one without a material, so callers
// check the result before using it. The index must be within the project's objects.
Material* MaterialOf(const Project& project, std::size_t index)
{
    auto* object = dynamic_cast<MaterialObject*>(project.Objects[index]);
    return object ? object->Assignment.GetMaterial() : nullptr;
}

} // namespace

// Runs the same record through versions on both sides of the limit, then through later ones, to
// show that the links between materials, generators and universes resolve to the project's own
// objects.
TEST(ProjectMaterials, StreamsReadTheGeneratorsBeforeTheMaterialsThatShowThem)
{
    struct Case
    {
        std::uint32_t version;
        std::size_t generators;
    };
    // Generators are stored from 230000014 on, and so is a material's reference to one.
    const Case cases[] = {{230000013, 0}, {230000014, 2}, {2019000002, 2}, {2020000021, 2}};
    for (const Case& c : cases)
    {
        const auto result = Read(WithGenerators(c.version));
        ASSERT_TRUE(result.project) << c.version << " code " << result.error;
        const Project& project = *result.project;
        ASSERT_EQ(project.TextureGenerators.GetCount(), c.generators) << c.version;
        ASSERT_EQ(project.Materials.GetCount(), 2u) << c.version;
        EXPECT_EQ(project.Materials[0]->Name.Get().ToUtf8String(), "LED wall");
        // Below the limit the material itself must still load, only without a generator. The round
        // ends here because the checks that follow index a generator list that is empty in this
        // case.
        if (c.generators == 0)
        {
            EXPECT_EQ(project.Materials[0]->Generator.Get(), nullptr);
            continue;
        }
        const TextureGenerator* first = project.TextureGenerators[0];
        EXPECT_TRUE(first->GetIdentifier() == Id(FirstGenerator));
        EXPECT_EQ(first->MatrixColumns.Get(), 4);
        EXPECT_EQ(first->MatrixRows.Get(), 2);
        EXPECT_EQ(first->PatchMode.Get(), TextureGenerator::IRGB);
        EXPECT_EQ(first->Patch.universe.Get(), project.Universes[0]);
        EXPECT_EQ(first->Patch.channel.Get(), 10);
        // 4 columns by 2 rows make 8 cells, and IRGB takes 4 channels for each: 8 * 4 = 32.
        EXPECT_EQ(first->GetChannelCount(), 32u);
        // Attached with the project: its image is there, of its size.
        ASSERT_TRUE(first->GetImage());
        EXPECT_EQ(first->GetImage()->GetWidth(), 8u);
        // Compares pointers: the material has to refer to the very generator in the project's
        // list, not to an equal copy.
        EXPECT_EQ(project.Materials[0]->Generator.Get(), project.TextureGenerators[1]) << c.version;
        EXPECT_TRUE(project.Materials[0]->HasGeneratedTexture());
        EXPECT_EQ(project.Materials[1]->Generator.Get(), nullptr);
    }
}

TEST(ProjectMaterials, RecordsThatCannotBeReadFailTheReadWithCodeFive)
{
    struct Case
    {
        const char* what;
        std::function<void(TestFiles::ProjectFileRecord&)> damage;
    };
    const Case cases[] = {
        // The counts of the generator and material lists claim one element more than there is.
        {"generator count", [](TestFiles::ProjectFileRecord& r) { r.filledListIndex = 7; }},
        {"material count", [](TestFiles::ProjectFileRecord& r) { r.filledListIndex = 8; }},
    };
    // The same record at this version loads undamaged in the test above, so a failure here comes
    // from the raised count alone. The read must give no project at all rather than a partly
    // filled one.
    for (const Case& c : cases)
    {
        TestFiles::ProjectFileRecord record = WithGenerators(2020000021);
        c.damage(record);
        const auto result = Read(record);
        EXPECT_FALSE(result.project) << c.what;
        EXPECT_EQ(result.error, Project::ReadFailed) << c.what;
    }
}

TEST(ProjectMaterials, TreeProjectsListTheirMaterialElements)
{
    TestFiles::ProjectFileRecord record;
    record.treeForm = true;
    record.version = 1090000;
    TestFiles::MaterialRecord wood;
    wood.identifier = SourceIdentity;
    wood.name = "Wood";
    wood.selfIlluminated = 1;
    // Leaves the luminance key out of the element, so the 3000 expected below cannot have been
    // read from it; the element still carries the self-illuminated setting.
    wood.luminanceKey = false;
    record.materials = {wood, TestFiles::MaterialRecord{}};
    const auto result = Read(record);
    ASSERT_TRUE(result.project) << result.error;
    ASSERT_EQ(result.project->Materials.GetCount(), 2u);
    EXPECT_EQ(result.project->Materials[0]->Name.Get().ToUtf8String(), "Wood");
    EXPECT_EQ(result.project->Materials[0]->Luminance.Get(), 3000.0f);
    EXPECT_TRUE(result.project->Materials[0]->IsAttached());
}

TEST(ProjectMaterials, OldInlineTexturesConvertOncePerDescription)
{
    // Declared ahead of the loop so that it stands during each read and outlives each project,
    // which is destroyed at the end of its round.
    MaterialTesting::ReadersScope readers;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<TestFiles::TestObjectRecord> objects;
        std::size_t listed;
    };
    // Each pair differs from the first case's in one value at most, so a count of 2 proves that
    // this value takes part in the match. NaN compares unequal even to itself, hence two list
    // entries for two objects written alike.
    const Case cases[] = {
        {"the same description twice", {Textured({10, 20, 30, 255}, 0.5f, 0.25f), Textured({10, 20, 30, 255}, 0.5f, 0.25f)}, 1},
        {"another alpha", {Textured({10, 20, 30, 255}, 0.5f, 0.25f), Textured({10, 20, 30, 128}, 0.5f, 0.25f)}, 2},
        {"another smoothness", {Textured({10, 20, 30, 255}, 0.5f, 0.25f), Textured({10, 20, 30, 255}, 0.6f, 0.25f)}, 2},
        {"another metallic", {Textured({10, 20, 30, 255}, 0.5f, 0.25f), Textured({10, 20, 30, 255}, 0.5f, 1.0f)}, 2},
        {"not a number never matches", {Textured({10, 20, 30, 255}, nan, 0.0f), Textured({10, 20, 30, 255}, nan, 0.0f)}, 2},
    };
    for (const Case& c : cases)
    {
        const auto result = Read(OldProject(c.objects));
        ASSERT_TRUE(result.project) << c.what << " code " << result.error;
        const Project& project = *result.project;
        EXPECT_EQ(project.Materials.GetCount(), c.listed) << c.what;
        // The two objects, then the haze volume every tree project gains.
        ASSERT_EQ(project.Objects.GetCount(), 3u);
        Material* first = MaterialOf(project, 0);
        Material* second = MaterialOf(project, 1);
        ASSERT_TRUE(first && second) << c.what;
        for (const Material* material : {first, second})
        {
            EXPECT_EQ(material->Name.Get().ToUtf8String(), "New material (Converted)") << c.what;
            // An 8-bit step becomes 1000 in the material's colour: red 10 gives 10000 and blue 30
            // gives 30000. The alpha differs in one case, so it is not compared here.
            EXPECT_EQ(material->BaseColor.Get().Components[0], 10000) << c.what;
            EXPECT_EQ(material->BaseColor.Get().Components[2], 30000) << c.what;
            ASSERT_TRUE(material->Image.Get()) << c.what;
            EXPECT_EQ(material->Image.Get()->GetImage()->GetPixels()[0], 0xFF090807u) << c.what;
        }
        // The object's copies and the list's are families of their own.
        EXPECT_FALSE(first->GetIdentifier() == second->GetIdentifier()) << c.what;
        for (const Material* listed : project.Materials)
        {
            EXPECT_FALSE(listed->GetIdentifier() == first->GetIdentifier()) << c.what;
            EXPECT_EQ(listed->Name.Get().ToUtf8String(), "New material (Converted)") << c.what;
        }
    }
}

// The file lists "Oak" and "Other". A source that an object names is replaced by converted
// entries, one per distinct result, while a material nobody names stays where it was.
TEST(ProjectMaterials, OldMaterialReferencesConvertAndTheirSourcesLeaveTheList)
{
    MaterialTesting::ReadersScope readers;
    struct Case
    {
        const char* what;
        std::vector<TestFiles::TestObjectRecord> objects;
        // The materials of the list after the read, by name.
        std::vector<std::string> listed;
        // The objects' materials: name and transparency.
        std::vector<std::pair<std::string, float>> shown;
    };
    // Colours are alike throughout, so only the transparency can split entries: 0.5 twice gives
    // one "Oak (Converted)", 0.5 and 0.75 give two, appended after "Other". A nil identifier and
    // one the file lacks come out the same way: nothing leaves the list and a "New material
    // (Converted)" is added.
    const Case cases[] = {
        {"a source named twice alike",
         {Referring(SourceIdentity, {1, 2, 3, 255}, 0.5f), Referring(SourceIdentity, {1, 2, 3, 255}, 0.5f)},
         {"Other", "Oak (Converted)"},
         {{"Oak (Converted)", 0.5f}, {"Oak (Converted)", 0.5f}}},
        {"a source named with two transparencies",
         {Referring(SourceIdentity, {1, 2, 3, 255}, 0.5f), Referring(SourceIdentity, {1, 2, 3, 255}, 0.75f)},
         {"Other", "Oak (Converted)", "Oak (Converted)"},
         {{"Oak (Converted)", 0.5f}, {"Oak (Converted)", 0.75f}}},
        {"no material, twice alike",
         {Referring(TestFiles::NilGuid, {1, 2, 3, 255}, 0.5f), Referring(TestFiles::NilGuid, {1, 2, 3, 255}, 0.5f)},
         {"Oak", "Other", "New material (Converted)"},
         {{"New material (Converted)", 0.5f}, {"New material (Converted)", 0.5f}}},
        {"a material the file does not hold",
         {Referring("99990000-AAAA-4BBB-8CCC-DDDDEEEEFFF0", {1, 2, 3, 255}, 0.5f)},
         {"Oak", "Other", "New material (Converted)"},
         {{"New material (Converted)", 0.5f}}},
    };
    for (const Case& c : cases)
    {
        TestFiles::ProjectFileRecord record = OldProject(c.objects);
        TestFiles::MaterialRecord oak;
        oak.identifier = SourceIdentity;
        // Set so that the check at the end can tell that the object's copy took over the source's
        // library identifier.
        oak.libraryIdentifier = "11112222-3333-4444-8555-666677778888";
        oak.name = "Oak";
        TestFiles::MaterialRecord other;
        other.identifier = "12345678-0000-4000-8000-000000000001";
        other.name = "Other";
        record.materials = {oak, other};
        const auto result = Read(record);
        ASSERT_TRUE(result.project) << c.what << " code " << result.error;
        const Project& project = *result.project;
        std::vector<std::string> listed;
        for (const Material* material : project.Materials)
            listed.push_back(material->Name.Get().ToUtf8String());
        // Compares whole vectors, so the order and the number of entries count as well as the
        // names.
        EXPECT_EQ(listed, c.listed) << c.what;
        for (std::size_t i = 0; i < c.shown.size(); ++i)
        {
            const Material* shown = MaterialOf(project, i);
            ASSERT_TRUE(shown) << c.what;
            EXPECT_EQ(shown->Name.Get().ToUtf8String(), c.shown[i].first) << c.what;
            // The colour comes from the object's own key, also where the rest of the material is
            // copied from the source.
            EXPECT_TRUE(shown->BaseColor.Get() == MaterialColor::FromRgb8(1, 2, 3)) << c.what;
            EXPECT_EQ(shown->Transparency.Get(), c.shown[i].second) << c.what;
        }
        // Applies to the cases whose source was found. It reads shown[0], so each case needs at
        // least one expected material; the loop above has already asserted that object 0 has one.
        if (c.shown[0].first == "Oak (Converted)")
        {
            // The first object's material is the source's copy, its identity kept; the list's is a family of its own.
            EXPECT_TRUE(MaterialOf(project, 0)->GetIdentifier() == Id(SourceIdentity)) << c.what;
            EXPECT_FALSE(MaterialOf(project, 0)->LibraryIdentifier.IsNil()) << c.what;
            for (const Material* material : project.Materials)
                EXPECT_FALSE(material->GetIdentifier() == Id(SourceIdentity)) << c.what;
        }
    }
}
