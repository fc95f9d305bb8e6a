/*
 * Checks that a fixture part survives reading, writing and cloning with its joint and housing
 * intact, and that damaged input is refused as a whole. Records from FullRecord are turned into a
 * tree or a byte stream, read back through ReadTree or ReadStream below, and compared field by
 * field in ExpectFullJoint. The reads report through a StreamingContext, so a test looks at both
 * the returned pointer and the context. Tests that pass a project also look at its mesh store, and
 * the matrix test attaches the part to one to hear its notifications.
 */
#include "Model/Base/Fixtures/LightingFixturePart.h"

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Model/Base/DocumentTesting.h"
#include "Model/Base/FixtureBodyTesting.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/PhotometricTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/FixtureBodyRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace FixtureBodyTesting;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::String;
using Core::Types::Composite::Matrix4f;
using Model::Base::Change;
using Model::Base::DocumentNode;
using Model::Base::DocumentNodeExtension;
using Model::Base::LightingFixtureBody;
using Model::Base::LightingFixturePart;
using Model::Base::Project;
using PhotometricTesting::ByteSink;
using PhotometricTesting::Reader;
using ProjectTesting::ParseTree;
using ProjectTesting::Tree;
using TestFiles::FixturePartRecord;

using PartPtr = std::unique_ptr<LightingFixturePart>;

// Every joint field differs from the default checked in MissingJointKeysKeepTheirDefaults, for
// example host 1 against -1 and range 270 against 0. A field that a reader skips therefore shows
// up as a mismatch. Keep this property when changing a value, and change ExpectFullJoint with it.
FixturePartRecord FullRecord()
{
    FixturePartRecord r;
    r.hostPartIndex = 1;
    r.hostAxis = LightingFixturePart::Tilt;
    r.hostAxisIndex = 2;
    r.hostAxisOrigin = {{0.0f, 0.1f, 0.25f}};
    r.hostAxisDirection = {{1.0f, 0.0f, 0.0f}};
    r.hostAxisRange = 270.0f;
    r.hostAxisMinTime = 1.5f;
    TestFiles::FixtureBodyRecord body;
    body.shape = 1;
    body.color = {200, 10, 20, 255};
    body.width = 0.4f;
    body.height = 0.2f;
    body.length = 0.6f;
    body.apertureWidth = 0.15f;
    r.body = body;
    return r;
}

// An empty result stands for a null from the reader, which the failure tests expect. The parsed
// tree ends with this call, so later checks see what the part itself holds.
PartPtr ReadTree(const TestFiles::TreeNode& node, StreamingContext& context, Project* project = nullptr,
                 std::int32_t connector = 0)
{
    const Tree tree = ParseTree(node);
    // ASSERT_TRUE returns void and cannot be used in a function that returns a value, hence
    // EXPECT_TRUE.
    EXPECT_TRUE(tree);
    return PartPtr(LightingFixturePart::ReadTree(context, tree.get(), project, connector));
}

// The reader is local and its final position is lost. A test that needs the position, or reads two
// records in a row, has to make its own reader.
PartPtr ReadStream(const TestFiles::Bytes& bytes, StreamingContext& context, Project* project = nullptr,
                   std::int32_t connector = 0)
{
    auto reader = Reader(bytes);
    return PartPtr(LightingFixturePart::ReadStream(context, reader, project, connector));
}

// Serves the tree, stream and clone tests alike, so it holds what must come out the same by every
// route. The connector is left out because it is an argument of the read and not part of the
// record.
void ExpectFullJoint(const LightingFixturePart& part)
{
    EXPECT_EQ(part.GetHostPartIndex(), 1);
    EXPECT_EQ(part.GetHostAxis(), LightingFixturePart::Tilt);
    EXPECT_EQ(part.GetHostAxisIndex(), 2);
    // A tolerance of zero is right here: the floats are stored and loaded without arithmetic, so
    // they must come back exactly.
    ExpectNear(part.GetHostAxisOrigin(), {0.0f, 0.1f, 0.25f}, 0.0f);
    ExpectNear(part.GetHostAxisDirection(), {1.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(part.GetHostAxisRange(), 270.0f);
    EXPECT_EQ(part.GetHostAxisMinTime(), 1.5f);
    const LightingFixtureBody* body = part.Body.Get();
    // Leaves this helper before the checks below dereference a null body.
    ASSERT_TRUE(body);
    // The housing is built at the joint's origin.
    ExpectNear(body->GetOrigin(), {0.0f, 0.1f, 0.25f}, 0.0f);
    EXPECT_EQ(body->GetShape(), 1);
    EXPECT_EQ(body->GetColor(), Core::Types::Color(200, 10, 20, 255));
    // Width 0.4 gives x from -0.2 to 0.2, and length 0.6 around the origin's y of 0.1 gives -0.2
    // to 0.4. In z the half height of 0.1 is scaled by cos 18 degrees to 0.0951057 around 0.25, so
    // a plain box of the same size would not match.
    ExpectBox(TriangleBounds(ModelOf(body->BodyModel.Get())),
              {{-0.2f, -0.2f, 0.25f - 0.0951057f}, {0.2f, 0.4f, 0.25f + 0.0951057f}});
}

TEST(LightingFixturePartTest, TreeReadsTheJointAndBuildsTheHousingAtItsOrigin)
{
    StreamingContext context;
    // The 3 is the connector argument. It has to reach the housing, as the last check of this test
    // shows.
    PartPtr part = ReadTree(FixturePartTree(FullRecord()), context, nullptr, 3);
    ASSERT_TRUE(part);
    EXPECT_FALSE(context.HasFailed());
    ExpectFullJoint(*part);
    EXPECT_EQ(part->Body.Get()->GetPowerConnectorLocation(), 3);
}

TEST(LightingFixturePartTest, MissingJointKeysKeepTheirDefaults)
{
    FixturePartRecord r;
    StreamingContext context;
    PartPtr part = ReadTree(FixturePartTree(r), context);
    ASSERT_TRUE(part);
    // The default has to be -1 because 0 is a valid index, that of the first part in the list.
    EXPECT_EQ(part->GetHostPartIndex(), -1);
    EXPECT_EQ(part->GetHostAxis(), LightingFixturePart::Rigid);
    EXPECT_EQ(part->GetHostAxisIndex(), 0);
    ExpectNear(part->GetHostAxisOrigin(), {}, 0.0f);
    ExpectNear(part->GetHostAxisDirection(), {}, 0.0f);
    EXPECT_EQ(part->GetHostAxisRange(), 0.0f);
    EXPECT_EQ(part->GetHostAxisMinTime(), 0.0f);
    ASSERT_TRUE(part->Body.Get());
    EXPECT_EQ(part->Body.Get()->GetShape(), 0);
}

// The record has a tilt joint with an origin, yet reading it poses nothing: the matrices wait for
// a later walk over the parts.
TEST(LightingFixturePartTest, ThePartsMatricesStartAsTheIdentity)
{
    StreamingContext context;
    PartPtr part = ReadTree(FixturePartTree(FullRecord()), context);
    ASSERT_TRUE(part);
    for (const auto* matrix : {&part->MountTransformation, &part->RestTransformation, &part->LiveTransformation,
                               &part->PublishedTransformation})
        EXPECT_EQ(matrix->Get(), Matrix4f::Identity);
}

// A null result without a failure means the element is not a fixture part. Damaged elements also
// give null but set the failure, so a caller needs the context to tell the two apart.
TEST(LightingFixturePartTest, AnElementOfAnotherNameIsLeftAlone)
{
    FixturePartRecord r = FullRecord();
    r.name = "LightSource";
    StreamingContext context;
    EXPECT_FALSE(ReadTree(FixturePartTree(r), context));
    EXPECT_FALSE(context.HasFailed());
}

TEST(LightingFixturePartTest, BadElementsFailTheWholeRead)
{
    struct Case
    {
        const char* name;
        TestFiles::TreeNode node;
    };
    FixturePartRecord noBody = FullRecord();
    // The joint stays valid, so the missing housing is the one reason left for the read to fail.
    noBody.body.reset();
    // A housing under another name is no housing.
    TestFiles::TreeNode otherName = FixturePartTree(noBody);
    otherName.Adopt(TestFiles::FixtureBodyTree(*FullRecord().body, "Housing"));
    // Built by hand with a good housing, so that the short index alone can cause the failure: 2
    // bytes where a 32-bit index takes 4.
    TestFiles::TreeNode shortIndex("FixturePart");
    shortIndex.Adopt(TestFiles::FixtureBodyTree(*FullRecord().body));
    shortIndex.Data("HostPartIndex", TestFiles::Bytes(2, 0));
    TestFiles::TreeNode shortOrigin("FixturePart");
    shortOrigin.Adopt(TestFiles::FixtureBodyTree(*FullRecord().body));
    // Two floats make 8 bytes, while an origin of three takes 12.
    shortOrigin.Floats("HostAxisOrigin", {1.0f, 2.0f});
    FixturePartRecord badBody = FullRecord();
    // The joint is intact here and the damage lies inside the housing, which shows that a failure
    // there also fails the part around it.
    badBody.body->colorSize = 5;
    Case cases[] = {
        {"no housing", FixturePartTree(noBody)},          {"housing under another name", std::move(otherName)},
        {"host index of 2 bytes", std::move(shortIndex)}, {"origin of 8 bytes", std::move(shortOrigin)},
        {"damaged housing", FixturePartTree(badBody)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh context for each case keeps one case's failure from answering for the next.
        StreamingContext context;
        EXPECT_FALSE(ReadTree(c.node, context));
        EXPECT_TRUE(context.HasFailed());
    }
    // The user is told what is missing.
    StreamingContext context;
    EXPECT_FALSE(ReadTree(FixturePartTree(noBody), context));
    // The quotes are part of the search, so the reason has to name the key itself and not just
    // contain the word.
    EXPECT_NE(std::u16string(context.GetFailureReason()).find(u"\"Body\""), std::u16string::npos);
}

TEST(LightingFixturePartTest, TreeRoundTrip)
{
    auto project = Project::Create(nullptr);
    StreamingContext context;
    // Both reads use the same project and connector, so that the two housings can be compared and
    // can share a mesh.
    PartPtr part = ReadTree(FixturePartTree(FullRecord()), context, project.get(), 2);
    ASSERT_TRUE(part);
    StreamingContext writing;
    Tree parent(BlockTree::Create(String(u"FixtureParts"), nullptr));
    BlockTree* element = part->WriteTree(writing, parent.get());
    ASSERT_TRUE(element);
    EXPECT_EQ(element->GetName(), String(u"FixturePart"));
    // The housing comes first.
    ASSERT_GT(element->GetChildCount(), 0u);
    EXPECT_EQ((*element->GetChildren().begin())->GetName(), String(u"Body"));
    StreamingContext reading;
    // Reads the element just written, which is still held by the parent tree.
    PartPtr copy(LightingFixturePart::ReadTree(reading, element, project.get(), 2));
    ASSERT_TRUE(copy);
    ExpectFullJoint(*copy);
    // Equal geometry keys go with sharing: the second read finds the mesh of the first, and the
    // store stays at one entry.
    EXPECT_EQ(copy->Body.Get()->GetGeometryKey(), part->Body.Get()->GetGeometryKey());
    // Both housings hold the one stored mesh.
    EXPECT_EQ(copy->Body.Get()->BodyModel.Get()->GetModel(), part->Body.Get()->BodyModel.Get()->GetModel());
    EXPECT_EQ(project->GetBodyModelStore().GetEntryCount(), 1u);
}

// Comparing bytes is stricter than comparing fields, since a change in order, width or padding
// would show too. It also runs without a project, so the housing must be buildable with none.
TEST(LightingFixturePartTest, StreamRoundTripGivesTheSameBytes)
{
    const TestFiles::Bytes bytes = FixturePartStream(FullRecord());
    StreamingContext context;
    PartPtr part = ReadStream(bytes, context);
    ASSERT_TRUE(part);
    ExpectFullJoint(*part);
    ByteSink sink;
    StreamingContext writing;
    part->WriteStream(writing, sink.Writer());
    EXPECT_FALSE(writing.HasFailed());
    EXPECT_EQ(sink.Bytes(), bytes);
}

TEST(LightingFixturePartTest, ARecordIsFollowedByExactlyOneHousing)
{
    // Two records back to back: the first read stops where the second begins.
    FixturePartRecord second = FullRecord();
    // Host 0 and shape 200 differ from the first record's 1 and 1, so reading the first record
    // twice could not pass for reading the second.
    second.hostPartIndex = 0;
    second.body->shape = 200;
    TestFiles::Bytes bytes = FixturePartStream(FullRecord());
    const TestFiles::Bytes more = FixturePartStream(second);
    bytes.insert(bytes.end(), more.begin(), more.end());
    auto reader = Reader(bytes);
    StreamingContext context;
    PartPtr first(LightingFixturePart::ReadStream(context, reader, nullptr, 0));
    PartPtr next(LightingFixturePart::ReadStream(context, reader, nullptr, 0));
    ASSERT_TRUE(first && next);
    EXPECT_EQ(next->GetHostPartIndex(), 0);
    EXPECT_EQ(next->Body.Get()->GetShape(), 200);
    // Both reads together must use up the input. A read that took too little or too much would
    // leave the position elsewhere.
    EXPECT_EQ(reader.GetPosition(), bytes.size());
}

// The cuts fall in the joint fields as well as in the housing after them, and a shortened record
// must not pass as a smaller valid one.
TEST(LightingFixturePartTest, TruncatedRecordsFailAtEveryLength)
{
    const TestFiles::Bytes whole = FixturePartStream(FullRecord());
    TestSupport::ExpectEveryCutFails(
        whole, 0, [](const TestFiles::Bytes& cut, StreamingContext& context) { return ReadStream(cut, context); });
}

// Records what its node hears.
class Listener : public DocumentNodeExtension
{
public:
    Listener() : DocumentNodeExtension(0x7e57) {}
    void OnNodeDetached(DocumentNode*) override {}
    // Keeps the codes in the order heard, so a comparison also catches repeated or extra
    // notifications.
    void OnNodeNotified(DocumentNode*, const Change& change) override { codes.push_back(change.code); }
    void OnChildNotified(DocumentNode*, const Change&) override {}
    std::vector<std::uint32_t> codes;
};

TEST(LightingFixturePartTest, MatricesChangeSilentlyUnlessTheirBytesDiffer)
{
    auto project = Project::Create(nullptr);
    StreamingContext context;
    PartPtr part = ReadTree(FixturePartTree(FullRecord()), context, project.get());
    ASSERT_TRUE(part);
    // Extensions hear a node while it is attached.
    part->Attach(project.get(), false, false);
    Listener listener;
    part->AddExtension(&listener);
    const Matrix4f moved = Matrix4f::Translation(0.0f, 0.5f, 0.0f);
    struct Step
    {
        Model::Base::DocumentProperty<Matrix4f>* property;
        Matrix4f value;
        std::vector<std::uint32_t> heard;
    };
    // The order matters, because each step starts from what the earlier ones stored. Publishing
    // the moved matrix is heard the first time and silent the second, while the live matrix still
    // holds the identity and so is heard for the same value. Setting the identity on a fresh
    // matrix is silent.
    const Step steps[] = {
        {&part->PublishedTransformation, Matrix4f::Identity, {}},
        {&part->PublishedTransformation, moved, {LightingFixturePart::PublishedTransformationId}},
        {&part->PublishedTransformation, moved, {}},
        {&part->LiveTransformation, moved, {LightingFixturePart::LiveTransformationId}},
        {&part->MountTransformation, Matrix4f::Identity, {}},
        {&part->RestTransformation, Matrix4f::RotationX(0.5f), {LightingFixturePart::RestTransformationId}},
    };
    for (const Step& step : steps)
    {
        // Without this, codes from earlier steps would be compared again.
        listener.codes.clear();
        step.property->SetWithoutUndo(step.value);
        EXPECT_EQ(listener.codes, step.heard);
        EXPECT_EQ(step.property->Get(), step.value);
    }
    // Nothing of it is an edit: no undo step, and the project is not changed.
    EXPECT_FALSE(project->GetUndo().CanUndo());
    EXPECT_EQ(project->GetUndo().GetUndoStepCount(), 0u);
    // The listener is a local declared after the part and is destroyed before it, so it has to be
    // removed while both still exist.
    part->RemoveExtension(&listener);
    part->Detach(false);
}

TEST(LightingFixturePartTest, ACloneInAnotherProjectSharesItsMeshThere)
{
    // The projects are declared before the parts and so outlive them, along with the stores that
    // hold their meshes.
    auto source = Project::Create(nullptr);
    auto target = Project::Create(nullptr);
    StreamingContext context;
    PartPtr part = ReadTree(FixturePartTree(FullRecord()), context, source.get());
    ASSERT_TRUE(part);
    // Moves the source's live pose away from the identity, so that the check on the copy can tell
    // a fresh pose from a copied one.
    part->LiveTransformation.SetWithoutUndo(Matrix4f::Translation(1, 2, 3));
    PartPtr copy(part->Clone(target.get()));
    ASSERT_TRUE(copy);
    ExpectFullJoint(*copy);
    EXPECT_EQ(copy->LiveTransformation.Get(), Matrix4f::Identity);
    EXPECT_EQ(copy->Body.Get()->BodyModel.Get()->GetStore(), &target->GetBodyModelStore());
    // The target project starts out new, so its single entry comes from the clone.
    EXPECT_EQ(target->GetBodyModelStore().GetEntryCount(), 1u);
}

} // namespace
