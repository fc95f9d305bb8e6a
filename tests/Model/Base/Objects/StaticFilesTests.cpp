/*
 * Builds project files in memory from plain records, reads them and checks the statics that come
 * out, for the tree form and the stream form alike. ProjectWith wraps the given statics in a
 * project with one layer, Read turns that record into bytes and loads them, and FirstStatic picks
 * out the object to examine. A failed load shows as a null project together with
 * Project::ReadFailed. Where the reading context itself matters, a test feeds a static's own
 * stream to it without a project file around it. The last test goes the other way: it writes a
 * static in both forms and reads the results back.
 */
#include "Model/Base/Objects/Static.h"

#include "Model/Base/BodyModelTesting.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Document/ProjectSerializationContext.h"
#include "Model/Base/ProjectTesting.h"
#include "testfiles/ProjectFileWriter.h"
#include "testfiles/StaticRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using TestFiles::StaticRecord;

constexpr const char* LayerIdentifier = "5A5A5A5A-1111-4222-8333-444444444444";

// The form is chosen by tree and not derived from version, so callers must pass a pair that
// belongs together: the tests here use 1090000 to 200000000 with the tree and 230000006 upwards
// with the stream.
TestFiles::ProjectFileRecord ProjectWith(std::uint32_t version, bool tree, const std::vector<StaticRecord>& statics)
{
    TestFiles::ProjectFileRecord record;
    record.version = version;
    record.treeForm = tree;
    TestFiles::LayerRecord layer;
    layer.identifier = LayerIdentifier;
    layer.name = "Set";
    record.layers = {layer};
    record.statics = statics;
    return record;
}

ProjectTesting::ReadResult Read(const TestFiles::ProjectFileRecord& record)
{
    return ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(record));
}

// Gives null for an empty project and also when the first object is of another type, such as the
// group that a model of several blocks turns into. The pointer leads into the project, so the read
// result has to outlive it.
Static* FirstStatic(Project& project)
{
    return project.Objects.GetCount() > 0 ? dynamic_cast<Static*>(project.Objects[0]) : nullptr;
}

// Fills in the triangles alone; blocks and lines keep the record's defaults, and tests that care
// about colours or lines add them afterwards.
TestFiles::BodyModelContent Triangles(std::vector<TestFiles::TriangleRecord> triangles)
{
    return TestFiles::BodyModelContent{std::move(triangles)};
}

// Three blocks of one triangle each, of distinct colours and shading values.
TestFiles::BodyModelContent ThreeBlocks()
{
    TestFiles::BodyModelContent content = Triangles({BodyModelTesting::Tri0, BodyModelTesting::Tri1, BodyModelTesting::Tri2});
    // The first three numbers of a block come back as the base colour of a material, and the two
    // fractions as its smoothness and metallic: the first block gives 250, 10, 20 with 0.3 and
    // 0.1.
    content.blocks = {{250, 10, 20, 255, 0.3f, 0.1f, 1}, {30, 240, 40, 255, 0.4f, 0.2f, 1}, {50, 60, 230, 255, 0.5f, 0.3f, 1}};
    return content;
}

// Each case pairs the models stored in the project with what the static's own element offers: a
// key, a model or polygons. If none of these leads to a mesh, the whole project fails to load, not
// just the one static.
TEST(StaticFilesTest, TheFourWaysATreeElementGivesItsMesh)
{
    const TestFiles::BodyModelContent two = Triangles({BodyModelTesting::Tri0, BodyModelTesting::Tri1});
    const TestFiles::BodyModelContent one = Triangles({BodyModelTesting::Tri2});
    // One triangle serves all three polygons of a case, as that case counts triangles and does not
    // look at their shape.
    std::array<float, 9> corners{0, 0, 0, 2, 0, 0, 0, 0, -2};
    struct Case
    {
        const char* name;
        std::vector<TestFiles::BodyModelStoreEntry> store;
        TestFiles::BodyModelReferenceRecord body;
        std::vector<TestFiles::PolygonRecord> polygons;
        bool read;
        std::uint32_t triangles;
    };
    const Case cases[] = {
        {"a key the store holds", {{42, two}}, {42, std::nullopt}, {}, true, 2},
        {"an unknown key with the model", {}, {99, one}, {}, true, 1},
        {"polygons only", {}, {}, {{1, corners}, {2, corners}, {4, corners}}, true, 3},
        {"nothing", {}, {}, {}, false, 0},
        {"an unknown key only", {{42, two}}, {99, std::nullopt}, {}, false, 0},
    };
    for (const Case& c : cases)
    {
        StaticRecord drawing;
        drawing.body = c.body;
        drawing.polygons = c.polygons;
        TestFiles::ProjectFileRecord record = ProjectWith(1090000, true, {drawing});
        // A case without stored models leaves the record with no store at all, rather than with an
        // empty one.
        if (!c.store.empty())
            record.bodyModelStores = {c.store};
        ProjectTesting::ReadResult result = Read(record);
        if (!c.read)
        {
            EXPECT_EQ(result.project, nullptr) << c.name;
            // There is no project to look into after a failed read, so the case ends here.
            EXPECT_EQ(result.error, Project::ReadFailed) << c.name;
            continue;
        }
        ASSERT_NE(result.project, nullptr) << c.name << " error " << result.error;
        Static* read = FirstStatic(*result.project);
        ASSERT_NE(read, nullptr) << c.name;
        const BodyModel* model = read->GetModel();
        ASSERT_NE(model, nullptr) << c.name;
        EXPECT_EQ(model->TriangleCount(), c.triangles) << c.name;
        const StoredBodyModel* handle = read->Body.Get()->BodyModel.Get().Get();
        // Wherever the mesh came from, its handle must belong to the store of the project just
        // read.
        EXPECT_EQ(handle->GetStore(), &result.project->GetBodyModelStore()) << c.name;
        // A key found in the store stays the handle's key. In the other cases the mesh is filed
        // under the hash of its content, so the model that arrived with the unknown key 99 does
        // not keep 99.
        if (c.body.hash == 42)
            EXPECT_EQ(handle->GetHash(), 42) << "the stored model is shared";
        else
            EXPECT_EQ(static_cast<std::uint32_t>(handle->GetHash()), model->GetContentHash()) << c.name;
        EXPECT_TRUE(read->DrawingName.Get().IsEmpty()) << "the tree form has no drawing name";
    }
}

TEST(StaticFilesTest, PolygonsGiveFlatNormalsAndTheirEdgeBits)
{
    StaticRecord drawing;
    // The lowest bit belongs to the first corner: 0b001 gives true, false, false and 0b110 gives
    // false, true, true.
    drawing.polygons = {{0b001, std::array<float, 9>{0, 0, 0, 1, 0, 0, 0, 1, 0}},
                        {0b110, std::array<float, 9>{0, 0, 0, 0, 0, 1, 1, 0, 0}}};
    ProjectTesting::ReadResult result = Read(ProjectWith(1090000, true, {drawing}));
    ASSERT_NE(result.project, nullptr) << result.error;
    const BodyModel* model = FirstStatic(*result.project)->GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->TriangleCount(), 2u);
    // (p1 - p0) x (p2 - p0): +z for the first, +y for the second.
    const bool firstEdges[] = {true, false, false, false, true, true};
    // Normals and edge flags hold one entry per corner, three to a triangle. Corners 0 to 2 are
    // the first polygon's and must all point along z; corners 3 to 5 are the second's and point
    // along y.
    for (std::uint32_t corner = 0; corner < 6; ++corner)
    {
        const auto normal = model->GetNormals()[corner];
        EXPECT_FLOAT_EQ(corner < 3 ? normal.z : normal.y, 1.0f) << corner;
        EXPECT_EQ(model->GetEdgeFlags()[corner], firstEdges[corner]) << corner;
    }
    // A polygon whose corners block has the wrong size breaks the read.
    drawing.polygons[1].cornerBytes = 30;
    // Nine floats take 36 bytes, while the second polygon's block is now set to 30. The first
    // polygon is still well formed, yet the whole read fails.
    EXPECT_EQ(Read(ProjectWith(1090000, true, {drawing})).error, Project::ReadFailed);
}

// The cut lies between 199999999 and 200000000: up to the first the static's transparency goes
// into its material, and from the second on the same 0.5 is ignored and the material stays at 0.
TEST(StaticFilesTest, TransparencyOfTheOldestFilesBecomesAMaterial)
{
    struct Case
    {
        std::uint32_t version;
        // Empty leaves the value out of the record, which must give the same opaque material as a
        // stored 0.
        std::optional<float> transparency;
        float expected;
    };
    const Case cases[] = {
        {199999999, 0.5f, 0.5f},
        {200000000, 0.5f, 0.0f},
        {199999999, 0.0f, 0.0f},
        {199999999, std::nullopt, 0.0f},
    };
    for (const Case& c : cases)
    {
        StaticRecord drawing;
        // No block is set here, yet the model counts as having one, so the static gets a material
        // whose transparency can be checked.
        drawing.body.model = Triangles({BodyModelTesting::Tri0});
        drawing.transparency = c.transparency;
        ProjectTesting::ReadResult result = Read(ProjectWith(c.version, true, {drawing}));
        ASSERT_NE(result.project, nullptr) << c.version << " error " << result.error;
        const Material* material = FirstStatic(*result.project)->Material.GetMaterial();
        ASSERT_NE(material, nullptr) << "every one-block static gets a material";
        EXPECT_FLOAT_EQ(material->Transparency.Get(), c.expected) << c.version;
    }
}

// A static has one material, so a model with several coloured blocks is read as a group with one
// static per block. Each part must carry the placement, layer, unit and drawing fields of the
// static that was read.
TEST(StaticFilesTest, AModelOfThreeBlocksBecomesAGroupOfThreeStatics)
{
    for (const bool tree : {false, true})
    {
        SCOPED_TRACE(tree ? "tree" : "stream");
        StaticRecord drawing;
        drawing.object.transformation = TestFiles::TranslationMatrix(1, 2, 3);
        drawing.object.layer = LayerIdentifier;
        drawing.object.unit = "S1";
        drawing.drawingUnit = 0.01f;
        drawing.drawingName = "Hall";
        drawing.drawingBlock = "Rows";
        drawing.drawingBlockRotation = TestFiles::TranslationMatrix(0, 0, 0);
        // A zero translation is the identity, so flipping its first element yields a matrix that
        // differs from the default and shows whether the value was really read.
        drawing.drawingBlockRotation[0] = -1.0f;
        drawing.body.model = ThreeBlocks();
        // The version goes with the form, since one number would not suit both readers.
        ProjectTesting::ReadResult result = Read(ProjectWith(tree ? 1090000 : 2020000021, tree, {drawing}));
        ASSERT_NE(result.project, nullptr) << result.error;
        Project& project = *result.project;
        // (Tree projects also hold the haze volume of their old rendering settings.)
        Group* group = nullptr;
        // The group is searched for instead of taken from index 0, because the project may hold
        // other objects too.
        for (std::size_t k = 0; k < project.Objects.GetCount(); ++k)
        {
            EXPECT_EQ(dynamic_cast<Static*>(project.Objects[k]), nullptr) << "the static read is not in the project";
            if (auto* found = dynamic_cast<Group*>(project.Objects[k]))
            {
                EXPECT_EQ(group, nullptr) << "one group";
                group = found;
            }
        }
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->Members.GetCount(), 3u);
        const std::uint8_t colours[3][3] = {{250, 10, 20}, {30, 240, 40}, {50, 60, 230}};
        // The tree form keeps no shading values: the blocks read from it have the defaults.
        const float smoothness[3] = {tree ? 0.2f : 0.3f, tree ? 0.2f : 0.4f, tree ? 0.2f : 0.5f};
        const float metallic[3] = {tree ? 0.0f : 0.1f, tree ? 0.0f : 0.2f, tree ? 0.0f : 0.3f};
        // Members follow the order of the blocks, so index i selects the expected colour, shading
        // values and source triangle alike.
        for (std::uint32_t i = 0; i < 3; ++i)
        {
            auto* part = dynamic_cast<Static*>(group->Members[i]);
            ASSERT_NE(part, nullptr) << i;
            EXPECT_TRUE(part->Transformation.Get() == Matrix4f::Translation(1, 2, 3)) << i;
            ASSERT_NE(part->Layer.Get(), nullptr) << i;
            // The file holds just the layer's identifier; the name shows that it was resolved to
            // the project's layer.
            EXPECT_TRUE(part->Layer.Get()->Name.Get() == u"Set") << i;
            EXPECT_TRUE(part->Unit.Get() == u"S1") << i;
            EXPECT_FLOAT_EQ(part->DrawingUnit.Get(), 0.01f) << i;
            EXPECT_TRUE(part->DrawingName.Get() == (tree ? u"" : u"Hall")) << i;
            EXPECT_TRUE(part->DrawingBlock.Get() == u"Rows") << i;
            EXPECT_FLOAT_EQ(part->DrawingBlockRotation.Get()[0], -1.0f) << i;
            // The body's scale is not in the record: it follows from the drawing unit of 0.01.
            EXPECT_FLOAT_EQ(part->Body.Get()->Scale.Get(), 0.01f) << i;
            const BodyModel* model = part->GetModel();
            ASSERT_NE(model, nullptr) << i;
            ASSERT_EQ(model->TriangleCount(), 1u) << i;
            ASSERT_EQ(model->GetPolygonBlocks().Count(), 1u) << i;
            // The block's colour has moved into the part's material, which is checked below, and
            // the block itself goes back to the default.
            EXPECT_TRUE(model->GetPolygonBlocks()[0].Color == BodyModel::DefaultColor) << i;
            const TestFiles::TriangleRecord& source =
                i == 0 ? BodyModelTesting::Tri0 : i == 1 ? BodyModelTesting::Tri1 : BodyModelTesting::Tri2;
            // Coordinates stay as they were in the file. Neither the scale of 0.01 nor the
            // placement at (1, 2, 3) is worked into the mesh.
            EXPECT_FLOAT_EQ(model->GetPositions()[1].x, source.Positions[1][0]) << i;
            EXPECT_FLOAT_EQ(model->GetPositions()[1].y, source.Positions[1][1]) << i;
            const Material* material = part->Material.GetMaterial();
            ASSERT_NE(material, nullptr) << i;
            // Converting to bytes allows an exact comparison with the numbers in the file.
            const Core::Types::Color colour = material->BaseColor.Get().ToRgba8();
            EXPECT_EQ(colour.red, colours[i][0]) << i;
            EXPECT_EQ(colour.green, colours[i][1]) << i;
            EXPECT_EQ(colour.blue, colours[i][2]) << i;
            EXPECT_FLOAT_EQ(material->Smoothness.Get(), smoothness[i]) << i;
            EXPECT_FLOAT_EQ(material->Metallic.Get(), metallic[i]) << i;
            EXPECT_EQ(part->Material.MappingStyle.Get(), MaterialProperty::Default) << i;
            EXPECT_TRUE(part->Material.MappingTransformation.Get() == Matrix4f::Identity) << i;
        }
    }
}

// With a material of its own, the static hands that material and its mapping to each part, and the
// block colours are not turned into materials.
TEST(StaticFilesTest, TheSplitKeepsTheMaterialAndTheReadKeepsTheWholeModelUntilItEnds)
{
    auto project = Project::Create(nullptr);
    StaticRecord drawing;
    TestFiles::BodyModelContent content = ThreeBlocks();
    // Block and triangle are dropped together, so that the two blocks left still match the two
    // triangles left.
    content.blocks.pop_back();
    content.triangles.pop_back();
    drawing.body.model = content;
    drawing.material = TestFiles::MaterialRecord{};
    drawing.material->name = "Velvet";
    // The 1 in the file reads back as MaterialProperty::Explicit.
    drawing.mappingStyle = 1;
    drawing.mappingTransformation = TestFiles::TranslationMatrix(0.5f, 0, 0);
    const std::uint32_t version = 2020000021;
    std::int32_t whole = 0;
    {
        // The context sits in an inner scope because its end is part of the test: until then it
        // holds on to the model as it was read, before the split.
        ProjectDeserializationContext context;
        context.SetFileVersion(version);
        std::unique_ptr<Selectable> read = ProjectTesting::ReadSelectableStreamAs<Selectable>(
            context, TestFiles::StaticStream(drawing, version), project.get());
        auto* group = dynamic_cast<Group*>(read.get());
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->Members.GetCount(), 2u);
        for (std::uint32_t i = 0; i < 2; ++i)
        {
            const auto* part = dynamic_cast<const Static*>(group->Members[i]);
            ASSERT_NE(part->Material.GetMaterial(), nullptr);
            EXPECT_TRUE(part->Material.GetMaterial()->Name.Get() == u"Velvet") << i;
            EXPECT_EQ(part->Material.MappingStyle.Get(), MaterialProperty::Explicit) << i;
            EXPECT_TRUE(part->Material.MappingTransformation.Get() == Matrix4f::Translation(0.5f, 0, 0)) << i;
        }
        EXPECT_EQ(project->Materials.GetCount(), 0u) << "nothing was converted";
        ASSERT_EQ(context.GetBodyModels().Count(), 1u);
        // The key is kept outside the scope, since the context that can name the model is gone by
        // the time of the last check.
        whole = context.GetBodyModels().Head()->Item()->GetHash();
        // The parts use models of their own with one block each. If one of them still held the
        // whole model, the count would be above 1.
        EXPECT_EQ(project->GetBodyModelStore().GetUseCount(whole), 1) << "held by the reading context alone";
        EXPECT_EQ(context.GetBodyModels().Head()->Item()->GetModel()->GetPolygonBlocks().Count(), 2u);
    }
    // The store answers -1 for this key once the last holder is gone, which differs from a use
    // count of 0.
    EXPECT_EQ(project->GetBodyModelStore().GetUseCount(whole), -1) << "given back when the read ends";
}

// The block's colour and shading values matter only when the static brings no material; one that
// was read takes precedence over them.
TEST(StaticFilesTest, OneBlockKeepsItsMaterialOrGetsOneFromTheBlock)
{
    for (const bool withMaterial : {false, true})
    {
        StaticRecord drawing;
        TestFiles::BodyModelContent content = Triangles({BodyModelTesting::Tri0});
        content.blocks = {{12, 34, 56, 255, 0.6f, 0.7f, 1}};
        drawing.body.model = content;
        if (withMaterial)
        {
            drawing.material = TestFiles::MaterialRecord{};
            drawing.material->name = "Steel";
        }
        ProjectTesting::ReadResult result = Read(ProjectWith(2020000021, false, {drawing}));
        ASSERT_NE(result.project, nullptr) << result.error;
        const Material* material = FirstStatic(*result.project)->Material.GetMaterial();
        ASSERT_NE(material, nullptr) << withMaterial;
        if (withMaterial)
        {
            EXPECT_TRUE(material->Name.Get() == u"Steel");
            // The numbers below come from the block, so they do not apply to a static that kept
            // its own material.
            continue;
        }
        const Core::Types::Color colour = material->BaseColor.Get().ToRgba8();
        EXPECT_EQ(colour.red, 12);
        EXPECT_EQ(colour.green, 34);
        EXPECT_EQ(colour.blue, 56);
        EXPECT_FLOAT_EQ(material->Smoothness.Get(), 0.6f);
        EXPECT_FLOAT_EQ(material->Metallic.Get(), 0.7f);
        EXPECT_EQ(result.project->Materials.GetCount(), 1u) << "the conversion joins the project's materials";
    }
}

// The cases stand on both sides of two limits: the drawing name is read from 230000007 on, and the
// label's settings from 2020000016 on. The block name is read in all four.
TEST(StaticFilesTest, StreamFieldsByVersion)
{
    struct Case
    {
        std::uint32_t version;
        bool name, label;
    };
    const Case cases[] = {
        {230000006, false, false},
        {230000007, true, false},
        {2020000015, true, false},
        {2020000016, true, true},
    };
    for (const Case& c : cases)
    {
        StaticRecord drawing;
        drawing.body.model = Triangles({BodyModelTesting::Tri0});
        // Each case fills in the same record, so a value missing from the result is due to the
        // version alone.
        drawing.drawingName = "Hall";
        drawing.drawingBlock = "Block";
        drawing.labelVisible = 0;
        drawing.labelPlotTop = TestFiles::TranslationMatrix(0, 0, 4);
        ProjectTesting::ReadResult result = Read(ProjectWith(c.version, false, {drawing}));
        ASSERT_NE(result.project, nullptr) << c.version << " error " << result.error;
        const Static* read = FirstStatic(*result.project);
        EXPECT_TRUE(read->DrawingName.Get() == (c.name ? u"Hall" : u"")) << c.version;
        EXPECT_TRUE(read->DrawingBlock.Get() == u"Block") << c.version;
        // The record hides the label, whose default is visible, so Visible is false exactly when
        // the label was read.
        EXPECT_EQ(read->GetAnnotation()->Visible.Get(), !c.label) << c.version;
        // Element 14 is the z part of the translation: 4 from the record, or 0 if the matrix kept
        // its default.
        EXPECT_EQ(read->GetAnnotation()->PlotTopTransformation.Get()[14], c.label ? 4.0f : 0.0f) << c.version;
    }
}

TEST(StaticFilesTest, AStreamRecordWithoutAModelFailsTheRead)
{
    StaticRecord drawing;
    // A key with no model beside it and no store in the file leads nowhere, so the read fails as
    // it does for a tree element with an unknown key.
    drawing.body.hash = 1234;
    ProjectTesting::ReadResult result = Read(ProjectWith(2020000021, false, {drawing}));
    EXPECT_EQ(result.project, nullptr);
    EXPECT_EQ(result.error, Project::ReadFailed);
    // Cut inside the body model.
    auto project = Project::Create(nullptr);
    // Assigning the whole body also clears the key 1234 set above, leaving just the model.
    drawing.body = {std::nullopt, Triangles({BodyModelTesting::Tri0})};
    TestFiles::Bytes bytes = TestFiles::StaticStream(drawing, 2020000021);
    bytes.resize(bytes.size() - 300);
    ProjectDeserializationContext context;
    context.SetFileVersion(2020000021);
    EXPECT_EQ(ProjectTesting::ReadSelectableStreamAs<Selectable>(context, bytes, project.get()), nullptr);
    // No project file is being read here, so the failure shows as a null result and in the
    // context, not as an error code.
    EXPECT_TRUE(context.HasFailed());
}

TEST(StaticFilesTest, WrittenFormsReadBackAndAStaticWithoutAModelCannotBeWritten)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Static> drawing(Static::Create(project.get()));
    drawing->DrawingUnit.Set(0.5f, false);
    drawing->DrawingName.Set(String(u"Hall"), false);
    drawing->DrawingBlock.Set(String(u"Door"), false);
    drawing->DrawingBlockRotation.Set(Matrix4f::RotationX(0.25f), false);
    drawing->Material.SetMaterial(new Model::Base::Material(project.get()), false);
    drawing->Material.MappingStyle.Set(MaterialProperty::Explicit, false);
    {
        // The static has no model yet, so both writers must refuse. Each form gets a context of
        // its own, so that a failure noted by the first cannot pass for one of the second.
        ProjectSerializationContext writing(2020000021);
        Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
        Core::IO::MemoryStreamWriter writer(&bytes);
        EXPECT_FALSE(drawing->WriteStream(writing, writer));
        EXPECT_TRUE(writing.HasFailed());
        ProjectSerializationContext tree(1090000);
        auto root = std::unique_ptr<Core::IO::BlockTree>(Core::IO::BlockTree::Create(String(u"Project"), nullptr));
        EXPECT_EQ(drawing->WriteTree(tree, root.get()), nullptr);
        EXPECT_TRUE(tree.HasFailed());
    }
    bool failed = false;
    // The model is read from a stream of one triangle and put in the project's store under key 7.
    // The flag is filled in during this statement and so can be checked only after it.
    drawing->Body.Get()->BodyModel.Set(
        StoredBodyModel::Insert(7, BodyModelTesting::ReadStream(TestFiles::BodyModelStream(TestFiles::BodyModelStreamOf(
                                                                    Triangles({BodyModelTesting::Tri0}))),
                                                                2020000021, failed),
                                &project->GetBodyModelStore()),
        false);
    ASSERT_FALSE(failed);
    // Shared by both forms. A failed ASSERT inside the lambda leaves the lambda alone, and the
    // test goes on with the next form.
    const auto check = [&](const Selectable* read, bool tree) {
        const auto* copy = dynamic_cast<const Static*>(read);
        ASSERT_NE(copy, nullptr) << tree;
        EXPECT_FLOAT_EQ(copy->DrawingUnit.Get(), 0.5f) << tree;
        // The tree form does not carry the drawing name, so it comes back empty there.
        EXPECT_TRUE(copy->DrawingName.Get() == (tree ? u"" : u"Hall")) << tree;
        EXPECT_TRUE(copy->DrawingBlock.Get() == u"Door") << tree;
        EXPECT_TRUE(copy->DrawingBlockRotation.Get() == Matrix4f::RotationX(0.25f)) << tree;
        ASSERT_NE(copy->Material.GetMaterial(), nullptr) << tree;
        EXPECT_EQ(copy->Material.MappingStyle.Get(), MaterialProperty::Explicit) << tree;
        EXPECT_EQ(copy->GetModel()->TriangleCount(), 1u) << tree;
        // Nothing in this test sets a scale: the read must derive 0.5 from the drawing unit.
        EXPECT_FLOAT_EQ(copy->Body.Get()->Scale.Get(), 0.5f) << tree;
    };
    {
        ProjectSerializationContext writing(2020000021);
        Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
        Core::IO::MemoryStreamWriter writer(&bytes);
        ASSERT_TRUE(drawing->WriteStream(writing, writer));
        // The target is a new project whose store does not know key 7, so the mesh has to come
        // with the written data.
        auto target = Project::Create(nullptr);
        ProjectDeserializationContext reading;
        reading.SetFileVersion(2020000021);
        // Starts at 1 so that the 0 expected below must come from the read, which has then used up
        // every byte written.
        std::uint32_t left = 1;
        std::unique_ptr<Selectable> read = ProjectTesting::ReadSelectableStreamAs<Selectable>(
            reading, TestFiles::Bytes(bytes.Data(), bytes.Data() + bytes.Count()), target.get(), &left);
        check(read.get(), false);
        EXPECT_EQ(left, 0u);
    }
    {
        ProjectSerializationContext writing(1090000);
        auto root = std::unique_ptr<Core::IO::BlockTree>(Core::IO::BlockTree::Create(String(u"Project"), nullptr));
        // The element goes straight to the reader without passing through bytes, so root has to
        // stay alive until the read is done.
        Core::IO::BlockTree* element = drawing->WriteTree(writing, root.get());
        ASSERT_NE(element, nullptr);
        auto target = Project::Create(nullptr);
        ProjectDeserializationContext reading;
        reading.SetFileVersion(1090000);
        std::unique_ptr<Selectable> read(Selectable::ReadTree(reading, element, target.get()));
        check(read.get(), true);
    }
}

} // namespace
