// Body resources: a block tree "BodyResource" with a "BodyModel" child, loaded by its exact embedded name; every
// other file gives null without a word in the log.

#include "Support/EmbeddedTable.h"
#include "Support/LogRecorder.h"

#include "Model/Wizards/Assets/BodyResource.h"
#include "testfiles/BlockTreeWriter.h"
#include "testfiles/BodyModelRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Core::Types::Ref;
using Core::Types::String;
using Model::Wizards::BodyResource;
using TestFiles::Bytes;
using TestFiles::TreeNode;

// The corners are (x, 0, 0), (x + 1, 0, 0) and (x, 1, 0), with all normals along +z, so the x of
// the first corner alone tells which triangle a loaded position came from.
TestFiles::TriangleRecord Triangle(float x)
{
    TestFiles::TriangleRecord t;
    t.Positions = {{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}};
    t.Normals = {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
    t.EdgeBits = 7;
    return t;
}

// The defaults describe a model that loads. A claimed count is written in place of the real one
// while the records stay as they are, so one field at a time can be made to disagree. The tests
// fill this with designated initialisers, so it has to stay an aggregate, and the names must be
// given in declaration order.
struct ModelForm
{
    int triangles = 2;
    int claimedInBlock = -1; // the block's "P" (-1: the real count)
    int claimedInCount = -1; // "VNTEPolygonCount" (-1: the real count)
    int colorBytes = 4;      // the size of the block's "C"
};

// Builds the model under the parent and returns a reference into that tree, valid only as long as
// the tree is. One test calls this twice with the same name and relies on getting two children,
// not one overwritten.
TreeNode& AddModel(TreeNode& parent, const std::string& name, const ModelForm& form = {})
{
    TreeNode& model = parent.Child(name);
    std::vector<Bytes> records;
    // Triangle i starts at x = 10 * i, so three triangles start at 0, 10 and 20 and their order
    // can be checked after loading.
    for (int i = 0; i < form.triangles; ++i)
        records.push_back(TestFiles::TexturedPolygonRecord(Triangle(float(10 * i))));
    TreeNode& block = model.Child("PB");
    block.Data("C", Bytes(std::size_t(form.colorBytes), 200));
    // Only a negative claim falls back to the real count; a claim of 0 would be written as 0.
    block.Dword("P", std::uint32_t(form.claimedInBlock < 0 ? form.triangles : form.claimedInBlock));
    model.Dword("VNTEPolygonCount", std::uint32_t(form.claimedInCount < 0 ? form.triangles : form.claimedInCount));
    model.Data("VNTEPolygons", TestFiles::Concatenate(records));
    return model;
}

Bytes ResourceFile(const std::string& root = "BodyResource", const ModelForm& form = {})
{
    TreeNode node(root);
    AddModel(node, "BodyModel", form);
    return node.Serialise();
}

Bytes Joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const char* const Name = "Models/Test.k4r";

// The file must be in the table before Load looks it up. The table is local and gone on return, so
// whatever a caller reads from the resource afterwards has to hold without it.
Ref<BodyResource> LoadFile(const Bytes& bytes)
{
    TestSupport::EmbeddedTable table(false);
    table.Put(Name, bytes);
    return BodyResource::Load(String::FromUtf8(Name));
}

TEST(BodyResource, ReadsTheModelOfTheFirstTopLevelNode)
{
    // The models here have 3, 5 and 4 triangles and the plain file has 2, so the count alone shows
    // which one was read.
    TreeNode withOthers("BodyResource");
    withOthers.Child("Note").String("Text", "ignored");
    AddModel(withOthers, "BodyModel", {.triangles = 3});
    AddModel(withOthers, "BodyModel", {.triangles = 5}); // only the first "BodyModel" counts
    TreeNode second("BodyResource");
    AddModel(second, "BodyModel", {.triangles = 4});
    const struct
    {
        const char* what;
        Bytes file;
        std::uint32_t triangles;
    } cases[] = {
        {"one resource", ResourceFile(), 2},
        {"other children before and after the model", withOthers.Serialise(), 3},
        // Whatever follows the first node is no part of the resource, however broken.
        {"a second resource after it", Joined(ResourceFile(), second.Serialise()), 2},
        {"bytes that are no node after it", Joined(ResourceFile(), Bytes{0xFF, 0xFF, 0xFF}), 2},
    };
    for (const auto& c : cases)
    {
        const Ref<BodyResource> resource = LoadFile(c.file);
        ASSERT_TRUE(resource) << c.what;
        // With three positions to a triangle, index 3 is the first corner of the second triangle,
        // which starts at x = 10.
        EXPECT_EQ(resource->GetModel().TriangleCount(), c.triangles) << c.what;
        // The triangles are those of the file, in order.
        EXPECT_EQ(resource->GetModel().GetPositions()[3].x, c.triangles > 1 ? 10.0f : 0.0f) << c.what;
    }
}

TEST(BodyResource, AnyOtherFileGivesNullAndNoLogLine)
{
    TreeNode withoutModel("BodyResource");
    AddModel(withoutModel, "Bodymodel");
    // This root has a proper "BodyModel" child, so only the root's own name can make the load
    // fail.
    TreeNode modelAsRoot("BodyModel");
    AddModel(modelAsRoot, "BodyModel");
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"the root name in other letter case", ResourceFile("bodyresource")},
        {"the root name with one letter more", ResourceFile("BodyResources")},
        {"the root name with one letter less", ResourceFile("BodyResourc")},
        {"a body model as the root", modelAsRoot.Serialise()},
        {"no \"BodyModel\" child", withoutModel.Serialise()},
        {"a block claiming more triangles than there are", ResourceFile("BodyResource", {.claimedInBlock = 3})},
        {"a block claiming a huge count", ResourceFile("BodyResource", {.claimedInBlock = 0x7FFFFFFF})},
        {"a triangle count beyond the records", ResourceFile("BodyResource", {.claimedInCount = 1000000})},
        {"a colour of the wrong size (the context fails)", ResourceFile("BodyResource", {.colorBytes = 3})},
        {"an empty file", Bytes()},
    };
    // Made before the first load and asked after the last, so it covers both the listed files and
    // all the cuts.
    TestSupport::LogRecorder log;
    for (const auto& c : cases)
        EXPECT_FALSE(LoadFile(c.file)) << c.what;
    // Cut anywhere, the file is no resource.
    const Bytes whole = ResourceFile();
    // The loop stops one byte short of the whole file, because the full length is the one that
    // loads.
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(LoadFile(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size)))) << "cut to " << size;
    EXPECT_TRUE(log.Lines().empty());
}

TEST(BodyResource, FindsTheFileByItsExactName)
{
    TestSupport::EmbeddedTable table(false);
    table.Put(Name, ResourceFile());
    EXPECT_TRUE(BodyResource::Load(String(u"Models/Test.k4r")));
    // The table holds a good file, so a null here comes from the name: other letter case, a
    // trailing space, a missing extension, another file.
    for (const char16_t* name : {u"models/test.k4r", u"Models/Test.k4r ", u"Models/Test", u"Models/Other.k4r"})
        EXPECT_FALSE(BodyResource::Load(String(name))) << String(name).ToUtf8String();
    EXPECT_FALSE(BodyResource::Load(String()));
}

} // namespace
