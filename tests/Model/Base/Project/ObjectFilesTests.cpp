// The object part of the stored forms: the writers read back by the readers and checked against the test-file
// writer's bytes, the reading rules, the class-reader dispatch of both forms, the polygon element and library
// objects.

#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Library/Archive.h"
#include "Model/Base/Fixtures/Fixture.h"
#include "Model/Base/Objects/LibraryObject.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/ObjectTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "Model/Base/SelectableTesting.h"
#include "Support/TemporaryFolder.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace SelectableTesting;
using Core::IO::BlockTree;
using Core::IO::MemoryStreamReader;
using Core::IO::StreamingContext;
using Core::Types::String;
using Core::Types::Uuid;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using ObjectTesting::TestMotionFixture;
using ObjectTesting::TestObject;
using ProjectTesting::ParseTree;
using ProjectTesting::Tree;

// Identifiers shared by the cases and the checks. Layers and motion fixtures are stored by
// identifier, so a reader can find the layer again only if the project has one under this same
// value.
constexpr const char* LayerText = "1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9";
constexpr const char* ObjectText = "0F0E0D0C-0B0A-4908-8706-050403020100";
constexpr const char* FixtureText = "3C3C3C3C-0000-4000-8000-000000000001";

Uuid Id(const char* text)
{
    return Uuid::FromString(String::FromUtf8(text));
}

// Copies a writer's buffer into the type of the test-file writer, so that both sides can be
// compared as a whole.
TestFiles::Bytes Written(const Core::Types::Collections::ValBuffer<std::uint8_t>& buffer)
{
    return TestFiles::Bytes(buffer.Data(), buffer.Data() + buffer.Count());
}

// Every field of the object part, compared one by one.
void ExpectSameObjectPart(const Object& read, const Object& written, const std::string& what)
{
    EXPECT_TRUE(read.GetIdentifier() == written.GetIdentifier()) << what;
    // Compares the number of custom properties, not their contents.
    EXPECT_EQ(read.GetCustomProperties().Count(), written.GetCustomProperties().Count()) << what;
    EXPECT_TRUE(read.Transformation.Get() == written.Transformation.Get()) << what;
    EXPECT_TRUE(read.PlotTopTransformation.Get() == written.PlotTopTransformation.Get()) << what;
    EXPECT_TRUE(read.PlotFrontTransformation.Get() == written.PlotFrontTransformation.Get()) << what;
    EXPECT_TRUE(read.PlotSectionTransformation.Get() == written.PlotSectionTransformation.Get()) << what;
    // Compared by address, so both objects must belong to the same project, where the stored
    // identifier leads back to the same layer.
    EXPECT_EQ(read.Layer.Get(), written.Layer.Get()) << what;
    // Reading leaves the motion fixture as a pending identifier and does not set the pointer. The
    // expected value is therefore the identifier of the written object's fixture, or, when it has
    // none, the identifier it was itself still waiting for.
    const Object* fixture = written.MotionFixture.Get();
    const Uuid expectedFixture = fixture ? fixture->GetIdentifier() : written.GetPendingMotionFixtureIdentifier();
    EXPECT_TRUE(read.GetPendingMotionFixtureIdentifier() == expectedFixture) << what;
    EXPECT_EQ(read.IncludeInScenes.Get(), written.IncludeInScenes.Get()) << what;
    EXPECT_EQ(read.Hidden.Get(), written.Hidden.Get()) << what;
    EXPECT_EQ(read.AffectsLight.Get(), written.AffectsLight.Get()) << what;
    EXPECT_EQ(read.Unit.Get().ToUtf8String(), written.Unit.Get().ToUtf8String()) << what;
    EXPECT_EQ(read.Note.Get().ToUtf8String(), written.Note.Get().ToUtf8String()) << what;
}

struct WriterCase
{
    const char* name;
    // Gets the project as well, because a layer or a motion fixture has to be in the project
    // before the object can refer to it.
    std::function<void(TestProject&, TestObject&)> fill;
};

std::vector<WriterCase> WriterCases()
{
    return {
        {"defaults", [](TestProject&, TestObject&) {}},
        {"every field set",
         [](TestProject& project, TestObject& o) {
             o.SetIdentifier(Id(ObjectText));
             const std::uint8_t bytes[] = {1, 2, 3};
             o.AddCustomProperty(Id(LayerText), bytes, 3);
             // A translation times a rotation fills many entries of the matrix with different
             // values, so swapped or lost entries show up in the comparison.
             o.Transformation.Set(Matrix4f::Translation(1, 2, 3) * Matrix4f::RotationY(0.5f), false);
             o.PlotTopTransformation.Set(Matrix4f::Translation(4, 0, 0), false);
             o.PlotFrontTransformation.Set(Matrix4f::RotationX(0.25f), false);
             o.PlotSectionTransformation.Set(Matrix4f::Translation(0, 0, -6), false);
             Layer* layer = project.AddLayer(u"Rig");
             // Set before anything is written, since the writer stores the layer by this
             // identifier.
             layer->SetIdentifier(Id(LayerText));
             o.Layer.Set(layer, false);
             auto* fixture = new TestMotionFixture(&project);
             fixture->SetIdentifier(Id(FixtureText));
             project.objects.AddWithoutUndo(fixture);
             o.MotionFixture.Set(fixture, false);
             o.IncludeInScenes.Set(true, false);
             o.Hidden.Set(true, false);
             o.AffectsLight.Set(true, false);
             // Letters outside ASCII make character count and byte count differ, so a text length
             // taken from the wrong one would break the reading.
             o.Unit.Set(String(u"Ünit 12"), false);
             o.Note.Set(String(u"Über die Bühne"), false);
         }},
        {"a motion fixture still waiting to be resolved",
         [](TestProject&, TestObject& o) {
             // No fixture with this identifier exists in the project. The writer has to store the
             // pending identifier, or saving a project before its references are resolved would
             // lose the link.
             o.SetPendingMotionFixtureIdentifier(Id(FixtureText));
             o.AffectsLight.Set(true, false);
         }},
    };
}

// An object of the project filled by the case.
TestObject* Filled(TestProject& project, const WriterCase& c)
{
    // The object is handed to the project's list, so callers use the pointer without deleting it
    // and only while the project lives.
    auto* object = new TestObject(&project);
    project.objects.AddWithoutUndo(object);
    c.fill(project, *object);
    return object;
}

TEST(ObjectWriterTest, TheStreamFieldsReadBackAndAreTheBytesOfTheFormat)
{
    for (const WriterCase& c : WriterCases())
    {
        TestProject project;
        TestObject* object = Filled(project, c);
        StreamingContext context(2020000021);
        Core::Types::Collections::ValBuffer<std::uint8_t> out;
        Core::IO::MemoryStreamWriter writer(&out);
        ASSERT_TRUE(Object::WriteStreamFields(*object, context, writer)) << c.name;

        // Built on the same project as the written object, so that the layer's identifier can be
        // resolved.
        TestObject read(&project);
        MemoryStreamReader reader(out.Data(), out.Count());
        ASSERT_TRUE(Object::ReadStreamFields(read, context, reader, nullptr)) << c.name;
        // The reader must use up exactly what the writer made. A byte left over would shift
        // whatever follows in a stream.
        EXPECT_EQ(reader.GetRemaining(), 0u) << c.name;
        ExpectSameObjectPart(read, *object, c.name);
    }

    // The bytes are those the test-file writer makes from the format.
    TestProject project;
    // A round trip cannot notice a mistake that reader and writer share. The same values are
    // therefore set on an object and in a record, and the bytes of two separate writers are
    // compared. Fields not named here stay at their defaults on both sides.
    TestObject object(&project);
    object.SetIdentifier(Id(ObjectText));
    object.Transformation.Set(Matrix4f::Translation(1, 2, 3), false);
    // Given as a pending identifier, so no fixture object is needed to get the bytes of the field.
    object.SetPendingMotionFixtureIdentifier(Id(FixtureText));
    object.Hidden.Set(true, false);
    object.Unit.Set(String(u"U"), false);
    TestFiles::ObjectPartRecord record;
    record.identifier = ObjectText;
    record.transformation = TestFiles::TranslationMatrix(1, 2, 3);
    record.motionFixture = FixtureText;
    record.hidden = 1;
    record.unit = "U";
    TestFiles::ByteWriter expected;
    TestFiles::WriteObjectPart(expected, record);
    StreamingContext context;
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    ASSERT_TRUE(Object::WriteStreamFields(object, context, writer));
    EXPECT_EQ(Written(out), expected.Data());
}

TEST(ObjectWriterTest, TheTreeFieldsReadBackInTheOrderOfTheFormat)
{
    for (const WriterCase& c : WriterCases())
    {
        TestProject project;
        TestObject* object = Filled(project, c);
        StreamingContext context;
        // The element's name plays no part in these calls; the fields are its children.
        Tree element(BlockTree::Create(u"TestObject", nullptr));
        ASSERT_TRUE(Object::WriteTreeFields(*object, context, element.get())) << c.name;
        TestObject read(&project);
        ASSERT_TRUE(Object::ReadTreeFields(read, context, element.get(), nullptr)) << c.name;
        ExpectSameObjectPart(read, *object, c.name);
        // Flags go as 4-byte values.
        const BlockTree* hidden = element->FindChild(u"Hidden");
        ASSERT_NE(hidden, nullptr);
        // The reader relies on this size: a "Hidden" key of one byte fails the context, as
        // BrokenObjectPartsFailTheContext checks.
        EXPECT_EQ(hidden->GetSize(), 4u);
    }

    TestProject project;
    TestObject object(&project);
    StreamingContext context;
    Tree element(BlockTree::Create(u"TestObject", nullptr));
    ASSERT_TRUE(Object::WriteTreeFields(object, context, element.get()));
    // An object with nothing set still writes these twelve keys, empty layer and motion fixture
    // included, and their order is part of the check.
    std::vector<std::string> names;
    for (const BlockTree* child : element->GetChildren())
        names.push_back(child->GetName().ToUtf8String());
    const std::vector<std::string> expected = {"Identifier",
                                               "Transformation",
                                               "PlotTopTransformation",
                                               "PlotFrontTransformation",
                                               "PlotSectionTransformation",
                                               "Layer",
                                               "MotionFixture",
                                               "IncludeInScenes",
                                               "Hidden",
                                               "AffectsLight",
                                               "Unit",
                                               "Note"};
    EXPECT_EQ(names, expected);
}

TEST(ObjectWriterTest, WholeObjectsGoThroughTheSelectableReadersOfBothForms)
{
    // While this object lives, records and elements of the test classes can be read. It has to
    // come before the reading calls below.
    ObjectTesting::TestReadersScope readers;
    TestProject project;
    auto* group = new Group(&project);
    auto* truss = new TestObject(&project, Object::Kind::Truss);
    // The marker is a field of the test class and not of the object part. ExpectSameObjectPart
    // does not look at it, so it is checked separately in each form.
    truss->marker = 0x7E55;
    truss->Note.Set(String(u"upstage"), false);
    group->Members.AddWithoutUndo(truss);
    project.objects.AddWithoutUndo(group);

    // The stream: the header, the object part and the class field, inside the group's record.
    StreamingContext context(2020000021);
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    ASSERT_TRUE(group->WriteStream(context, writer));
    // The group's own record takes the first 8 bytes and the member's header follows: the
    // selectable kind at 8 and the object kind at 12, four bytes each. Looking at the low byte is
    // enough for such small values.
    EXPECT_EQ(out.Data()[8], 0u) << "selectable kind of the member";
    EXPECT_EQ(out.Data()[12], static_cast<std::uint8_t>(Object::Kind::Truss)) << "object kind of the member";
    MemoryStreamReader reader(out.Data(), out.Count());
    // The caller owns what ReadStream and ReadTree return, hence the unique_ptr here and below.
    std::unique_ptr<Selectable> fromStream(Selectable::ReadStream(context, reader, &project));
    auto* readGroup = dynamic_cast<Group*>(fromStream.get());
    ASSERT_NE(readGroup, nullptr);
    ASSERT_EQ(readGroup->Members.GetCount(), 1u);
    auto* readTruss = dynamic_cast<TestObject*>(readGroup->Members[0]);
    ASSERT_NE(readTruss, nullptr);
    EXPECT_EQ(readTruss->GetKind(), Object::Kind::Truss);
    EXPECT_EQ(readTruss->marker, 0x7E55u);
    ExpectSameObjectPart(*readTruss, *truss, "stream");

    // The tree: "Selectable" holding the class element.
    Tree root(BlockTree::Create(u"Project", nullptr));
    // The returned element hangs in the root's tree and is not deleted here. The root has to stay
    // alive until the reading below is done.
    BlockTree* element = truss->WriteTree(context, root.get());
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->GetChildCount(), 1u);
    EXPECT_TRUE((*element->GetChildren().begin())->GetName() == u"TestObject");
    std::unique_ptr<Selectable> fromTree(Selectable::ReadTree(context, element, &project));
    auto* treeObject = dynamic_cast<TestObject*>(fromTree.get());
    ASSERT_NE(treeObject, nullptr);
    EXPECT_EQ(treeObject->marker, 0x7E55u);
    ExpectSameObjectPart(*treeObject, *truss, "tree");
    EXPECT_FALSE(context.HasFailed());
}

TEST(ObjectWriterTest, TheStreamHeaderIsTheTwoKinds)
{
    TestProject project;
    TestObject snapper(&project, Object::Kind::Snapper);
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    Object::WriteStreamHeader(snapper, writer);
    // Two 4-byte numbers with the low byte first: selectable kind 0, then 11 for a snapper.
    EXPECT_EQ(Written(out), (TestFiles::Bytes{0, 0, 0, 0, 11, 0, 0, 0}));
}

// Reading the object part.

struct ReadCase
{
    const char* name;
    std::function<void(TestFiles::ObjectPartRecord&)> change;
    std::function<void(const TestObject&)> check;
    // Whether the reader is expected to report, through its last argument, that it replaced the
    // placement by the identity.
    bool reset = false;
};

std::vector<ReadCase> ReadCases()
{
    // The placement cases sit on both sides of a limit: a translation of 100000 is kept and one of
    // 100001 gives the identity and sets reset. A NaN entry, or a zero in entry 10 that flattens
    // the z axis, does the same. The limit holds for the placement alone, so a plot adjustment of
    // 200000 stays. Entry 14 of the matrix is the z translation.
    return {
        {"no object key at all", [](TestFiles::ObjectPartRecord& r) { r.treeKeys = false; },
         [](const TestObject& o) {
             // Missing keys are no error; the fields keep the values of a new object.
             EXPECT_TRUE(o.Transformation.Get() == Matrix4f::Identity);
             EXPECT_EQ(o.Layer.Get(), nullptr);
             EXPECT_TRUE(o.GetPendingMotionFixtureIdentifier().IsNil());
             EXPECT_FALSE(o.Hidden.Get() || o.IncludeInScenes.Get() || o.AffectsLight.Get());
             EXPECT_TRUE(o.Unit.Get().IsEmpty() && o.Note.Get().IsEmpty());
         }},
        {"flags of any value but 0 are set",
         [](TestFiles::ObjectPartRecord& r) {
             // 2 and 0x80 both have the lowest bit clear, so a reader that tested just that bit
             // would take these flags as not set.
             r.hidden = 2;
             r.includeInScenes = 0x80;
         },
         [](const TestObject& o) {
             EXPECT_TRUE(o.Hidden.Get());
             EXPECT_TRUE(o.IncludeInScenes.Get());
             EXPECT_FALSE(o.AffectsLight.Get());
         }},
        {"a layer the project does not have",
         [](TestFiles::ObjectPartRecord& r) { r.layer = "77777777-7777-4777-8777-777777777777"; },
         [](const TestObject& o) { EXPECT_EQ(o.Layer.Get(), nullptr); }},
        {"a layer of the project", [](TestFiles::ObjectPartRecord& r) { r.layer = LayerText; },
         [](const TestObject& o) {
             // Leaves the lambda when there is no layer, so the next line does not follow a null
             // pointer.
             ASSERT_NE(o.Layer.Get(), nullptr);
             EXPECT_TRUE(o.Layer.Get()->GetIdentifier() == Id(LayerText));
         }},
        {"a placement 100000 out stays",
         [](TestFiles::ObjectPartRecord& r) { r.transformation = TestFiles::TranslationMatrix(0, 0, 100000); },
         [](const TestObject& o) { EXPECT_EQ(o.Transformation.Get()[14], 100000.0f); }},
        {"a placement 100001 out becomes the identity",
         [](TestFiles::ObjectPartRecord& r) { r.transformation = TestFiles::TranslationMatrix(0, 0, 100001); },
         [](const TestObject& o) { EXPECT_TRUE(o.Transformation.Get() == Matrix4f::Identity); }, true},
        {"a placement that is not a number becomes the identity",
         [](TestFiles::ObjectPartRecord& r) { r.transformation[5] = std::numeric_limits<float>::quiet_NaN(); },
         [](const TestObject& o) { EXPECT_TRUE(o.Transformation.Get() == Matrix4f::Identity); }, true},
        {"a flattened placement becomes the identity",
         [](TestFiles::ObjectPartRecord& r) { r.transformation[10] = 0.0f; },
         [](const TestObject& o) { EXPECT_TRUE(o.Transformation.Get() == Matrix4f::Identity); }, true},
        {"plot adjustments are taken as they are",
         [](TestFiles::ObjectPartRecord& r) { r.plotFront = TestFiles::TranslationMatrix(0, 0, 200000); },
         [](const TestObject& o) { EXPECT_EQ(o.PlotFrontTransformation.Get()[14], 200000.0f); }},
        {"the motion fixture waits to be resolved",
         [](TestFiles::ObjectPartRecord& r) { r.motionFixture = FixtureText; },
         [](const TestObject& o) {
             // The fixture is not looked up while the object is read. The identifier is kept and
             // the pointer stays null until a later step resolves it.
             EXPECT_TRUE(o.GetPendingMotionFixtureIdentifier() == Id(FixtureText));
             EXPECT_EQ(o.MotionFixture.Get(), nullptr);
         }},
    };
}

TEST(ObjectReaderTest, TheObjectPartOfBothFormsByTheReadingRules)
{
    for (const bool tree : {true, false})
    {
        for (const ReadCase& c : ReadCases())
        {
            // A stream record has no keys that could be left out, so this case exists for the tree
            // alone. The name is turned into a std::string because comparing two char pointers
            // would compare addresses.
            if (!tree && std::string(c.name) == "no object key at all")
                continue;
            const std::string what = std::string(c.name) + (tree ? " (tree)" : " (stream)");
            TestProject project;
            // Present in each run, so that the case with an unknown layer fails to find it by
            // identifier and not because the project has no layers.
            project.AddLayer(u"Rig")->SetIdentifier(Id(LayerText));
            TestFiles::ObjectPartRecord record;
            record.identifier = ObjectText;
            c.change(record);
            TestObject object(&project);
            StreamingContext context;
            // Starts false, so a reader that leaves it alone counts as "not replaced".
            bool reset = false;
            if (tree)
            {
                TestFiles::TreeNode node("TestObject");
                TestFiles::AddObjectPartKeys(node, record);
                Tree element = ParseTree(node);
                ASSERT_TRUE(element);
                EXPECT_TRUE(Object::ReadTreeFields(object, context, element.get(), &reset)) << what;
            }
            else
            {
                TestFiles::ByteWriter bytes;
                TestFiles::WriteObjectPart(bytes, record);
                MemoryStreamReader reader(bytes.Data().data(), static_cast<std::uint32_t>(bytes.Size()));
                EXPECT_TRUE(Object::ReadStreamFields(object, context, reader, &reset)) << what;
                // Replacing a value must not cut the reading short: also in the cases with a bad
                // placement the whole record is consumed.
                EXPECT_EQ(reader.GetRemaining(), 0u) << what;
            }
            // A placement replaced by the identity is a repair and not a failure. The call returns
            // true, the context stays good and reset alone tells of it.
            EXPECT_FALSE(context.HasFailed()) << what;
            EXPECT_TRUE(object.GetIdentifier() == Id(ObjectText)) << what;
            EXPECT_EQ(reset, c.reset) << what;
            // The check lambdas do not know which case or form they serve; the trace adds that to
            // their failure messages.
            SCOPED_TRACE(what);
            c.check(object);
        }
    }
}

TEST(ObjectReaderTest, BrokenObjectPartsFailTheContext)
{
    TestProject project;
    // A tree key of the wrong size.
    TestFiles::TreeNode node("TestObject");
    // One byte where the format has a 4-byte value.
    node.Data("Hidden", TestFiles::Bytes{1});
    Tree element = ParseTree(node);
    TestObject fromTree(&project);
    StreamingContext treeContext;
    EXPECT_FALSE(Object::ReadTreeFields(fromTree, treeContext, element.get(), nullptr));
    EXPECT_TRUE(treeContext.HasFailed());

    // Every cut of a stream record.
    TestFiles::ObjectPartRecord record;
    // Gives the record a text with content, so that some of the cuts fall inside the text.
    record.unit = "12";
    TestFiles::ByteWriter whole;
    TestFiles::WriteObjectPart(whole, record);
    // From an empty record up to one byte short. The full size is left out because that record
    // reads.
    for (std::size_t size = 0; size < whole.Size(); ++size)
    {
        TestObject object(&project);
        // A mark to recognise: if a reader stored fields while still reading, a late cut would
        // replace this text by "12" or by nothing.
        object.Unit.Set(String(u"kept"), false);
        StreamingContext context;
        MemoryStreamReader reader(whole.Data().data(), static_cast<std::uint32_t>(size));
        EXPECT_FALSE(Object::ReadStreamFields(object, context, reader, nullptr)) << size;
        EXPECT_TRUE(context.HasFailed()) << size;
        // Nothing is taken from a record that did not read.
        EXPECT_EQ(object.Unit.Get().ToUtf8String(), "kept") << size;
    }
}

// The dispatch over the class readers.

std::vector<std::string>* dispatchLog = nullptr;

// A fake reader for a slot: it takes elements named after it and fails the context for "Broken<name>".
template <int Slot> Object* FakeTreeReader(StreamingContext& context, const BlockTree* element, Document* document)
{
    // The slot number is a template argument because the reader table holds plain function
    // pointers, which cannot carry data of their own. For the same reason the log is reached
    // through dispatchLog, which must point to a vector before a reader runs.
    static const char* const names[] = {"Fixture", "Static", "Measure", "Symbol", "Truss", "Wizard"};
    dispatchLog->push_back(names[Slot]);
    const std::string name = element->GetName().ToUtf8String();
    if (name == names[Slot])
        return new TestObject(document);
    // Null has two meanings here. With a good context it says "not my element" and the next reader
    // is asked; with a failed context it ends the search.
    if (name == std::string("Broken") + names[Slot])
        context.SetFailed();
    return nullptr;
}

ObjectReaders FakeReaders()
{
    ObjectReaders readers;
    // The place in this list is the slot, so it has to match the order of the names in
    // FakeTreeReader.
    readers.tree = {&FakeTreeReader<0>, &FakeTreeReader<1>, &FakeTreeReader<2>,
                    &FakeTreeReader<3>, &FakeTreeReader<4>, &FakeTreeReader<5>};
    return readers;
}

TEST(ObjectDispatchTest, AClassElementIsOfferedToTheReadersInTheirOrder)
{
    const std::vector<std::string> all = {"Fixture", "Static", "Measure", "Symbol", "Truss", "Wizard"};
    struct Case
    {
        const char* element;
        bool read;
        bool failed;
        // How many readers are called, counting the one that takes the element or fails. "Symbol"
        // is taken by the fourth, "Camera" passes all six without being an error, and
        // "BrokenSymbol" stops at the fourth.
        std::size_t asked;
    };
    const Case cases[] = {
        {"Fixture", true, false, 1}, {"Static", true, false, 2},       {"Measure", true, false, 3},
        {"Symbol", true, false, 4},  {"Truss", true, false, 5},        {"Wizard", true, false, 6},
        {"Camera", false, false, 6}, {"BrokenSymbol", false, true, 4},
    };
    const ObjectReaders readers = FakeReaders();
    // Puts these readers to use for as long as it lives. It is declared after them and so ends
    // before they are destroyed.
    ObjectReaders::Scope scope(readers);
    for (const Case& c : cases)
    {
        // A new log for each case. The pointer is set again because the vector of the previous
        // case is gone.
        std::vector<std::string> log;
        dispatchLog = &log;
        TestProject project;
        Tree element(BlockTree::Create(u"Selectable", nullptr));
        // Giving a parent hangs the new element into that tree, so the result needs no owner here.
        // The second child would be taken by the first reader if it were offered, which would make
        // the "Camera" case return an object.
        BlockTree::Create(String::FromUtf8(c.element), element.get());
        // Later children are never offered.
        BlockTree::Create(u"Fixture", element.get());
        StreamingContext context;
        std::unique_ptr<Selectable> read(Selectable::ReadTree(context, element.get(), &project));
        EXPECT_EQ(read != nullptr, c.read) << c.element;
        EXPECT_EQ(context.HasFailed(), c.failed) << c.element;
        // The readers asked must be exactly the first ones of the full order, for example Fixture,
        // Static and Measure for the element "Measure".
        EXPECT_EQ(log, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.asked)))
            << c.element;
    }
    // The last log was local to the loop, so the pointer must not outlive it.
    dispatchLog = nullptr;
}

TEST(ObjectDispatchTest, EmptySlotsAreSkippedAndAGroupOffersEachMember)
{
    ObjectReaders readers = FakeReaders();
    // An empty slot is a null pointer and has to be passed over, not called.
    readers.tree[ObjectReaders::FixtureSlot] = nullptr;
    readers.tree[ObjectReaders::MeasureSlot] = nullptr;
    ObjectReaders::Scope scope(readers);
    std::vector<std::string> log;
    dispatchLog = &log;
    TestProject project;
    Tree group(BlockTree::Create(u"Selectable", nullptr));
    // Each member is a "Selectable" with one class element inside. An outer element whose children
    // are "Selectable" elements is read as a group.
    for (const char16_t* name : {u"Truss", u"Unknown", u"Static"})
        BlockTree::Create(name, BlockTree::Create(u"Selectable", group.get()));
    StreamingContext context;
    std::unique_ptr<Selectable> read(Selectable::ReadTree(context, group.get(), &project));
    auto* members = dynamic_cast<Group*>(read.get());
    ASSERT_NE(members, nullptr);
    // Truss and Static. The unknown element adds no member and does not stop the ones after it
    // from being read.
    EXPECT_EQ(members->Members.GetCount(), 2u);
    // With Fixture and Measure empty, "Truss" asks Static, Symbol and Truss; "Unknown" asks all
    // four that are left; "Static" is taken by the first. That makes 3 + 4 + 1 = 8 entries.
    EXPECT_EQ(log,
              (std::vector<std::string>{"Static", "Symbol", "Truss", "Static", "Symbol", "Truss", "Wizard", "Static"}));
    dispatchLog = nullptr;
}

TEST(ObjectDispatchTest, StreamKindsWithoutAReaderFailTheRecord)
{
    ObjectTesting::TestReadersScope readers;
    struct Case
    {
        const char* name;
        // A plain number and not an Object::Kind, so that values outside the enumeration can be
        // written.
        std::int32_t kind;
        bool read;
    };
    // 13 is the first number past the table, whose size is 13. Together with -1 and the largest
    // 32-bit value it shows that the kind is checked at both ends before it is used as an index.
    const Case cases[] = {
        {"a kind with a reader", 4, true}, {"a registrant", 3, false},     {"past the kinds", 13, false},
        {"negative", -1, false},           {"far out", 0x7FFFFFFF, false},
    };
    for (const Case& c : cases)
    {
        TestFiles::TestObjectRecord record;
        record.kind = c.kind;
        const TestFiles::Bytes bytes = TestFiles::TestObjectStream(record);
        TestProject project;
        StreamingContext context;
        MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        std::unique_ptr<Selectable> read(Selectable::ReadStream(context, reader, &project));
        EXPECT_EQ(read != nullptr, c.read) << c.name;
        // A stream record that gives no object must also fail the context. This differs from the
        // tree, where an unknown element is passed over.
        EXPECT_EQ(context.HasFailed(), !c.read) << c.name;
    }

    // A reader that gives nothing without saying why has not read its record either.
    ObjectReaders silent = ObjectTesting::TestReaders();
    silent.stream[4] = [](StreamingContext&, Core::IO::StreamReader&, Document*) -> Object* { return nullptr; };
    ObjectReaders::Scope scope(silent);
    const TestFiles::Bytes bytes = TestFiles::TestObjectStream(TestFiles::TestObjectRecord{});
    TestProject project;
    StreamingContext context;
    MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(Selectable::ReadStream(context, reader, &project), nullptr);
    EXPECT_TRUE(context.HasFailed());
}

TEST(ObjectDispatchTest, EveryObjectKindOfTheProgramHasItsReaderAndIsNamedWithoutOne)
{
    const ObjectReaders& standard = ObjectReaders::Standard();
    // Lists twelve of the thirteen kinds; 3, the registrant, is absent because the program gives
    // it no stream reader.
    const struct
    {
        std::int32_t kind;
        const char* words;
    } cases[] = {
        {0, "camera"}, {1, "fixture"}, {2, "measure"},      {4, "static"},      {5, "symbol"},  {6, "truss"},
        {7, "wizard"}, {8, "smoke"},   {9, "report item"}, {10, "focus plane"}, {11, "snapper"}, {12, "reflection plane"},
    };
    // Fails as soon as a kind is added, a reminder to extend the list above.
    ASSERT_EQ(ObjectReaders::KindCount, 13u);
    EXPECT_EQ(standard.stream[3], nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words);
        EXPECT_NE(standard.stream[static_cast<std::size_t>(c.kind)], nullptr);
        // The same readers with this kind's taken out: its record fails under the kind's name.
        ObjectReaders without = standard;
        // Changes the copy alone. The standard table is held by const reference and stays whole
        // for the next round.
        without.stream[static_cast<std::size_t>(c.kind)] = nullptr;
        ObjectReaders::Scope scope(without);
        TestFiles::TestObjectRecord record;
        record.kind = c.kind;
        const TestFiles::Bytes bytes = TestFiles::TestObjectStream(record);
        TestProject project;
        StreamingContext context;
        MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        EXPECT_EQ(Selectable::ReadStream(context, reader, &project), nullptr);
        // A view without ownership, so it is copied into a String right away while the context is
        // alive. The length is passed along because a view need not end in a zero.
        const std::u16string_view reason = context.GetFailureReason();
        const std::string text = String(reason.data(), static_cast<int>(reason.size())).ToUtf8String();
        // For kind 6 the reason has to contain "kind 6 (truss)" followed by the rest of the
        // sentence. The words therefore have to agree with the program's own names for the kinds.
        EXPECT_NE(text.find("kind " + std::to_string(c.kind) + " (" + c.words + "), which this version cannot read yet"),
                  std::string::npos)
            << text;
    }
    // The object classes with a tree form each fill their slot, in the order fixtures, statics, measures,
    // symbols, trusses, set pieces; the fixture classes theirs, and their stream readers by fixture kind, the
    // water jet's record being read by the fixture base into what the class makes.
    EXPECT_EQ(ObjectReaders::TreeSlotCount, 6u);
    EXPECT_LT(ObjectReaders::FixtureSlot, ObjectReaders::StaticSlot);
    EXPECT_LT(ObjectReaders::StaticSlot, ObjectReaders::MeasureSlot);
    EXPECT_LT(ObjectReaders::TrussSlot, ObjectReaders::WizardSlot);
    for (const ObjectReaders::TreeReader read : standard.tree)
        EXPECT_NE(read, nullptr);
    for (const ObjectReaders::FixtureTreeReader read : standard.fixtureTree)
        EXPECT_NE(read, nullptr);
    for (const std::int32_t kind : {Fixture::LightingFixtureKind, Fixture::MotionFixtureKind, Fixture::LightingShapeKind})
        EXPECT_NE(standard.fixtureStream[static_cast<std::size_t>(kind)], nullptr) << kind;
    // The water jet is the exception among the fixture kinds checked here: its stream slot is
    // empty, and the make and store functions below take the place of a reader.
    EXPECT_EQ(standard.fixtureStream[Fixture::WaterJetFixtureKind], nullptr);
    EXPECT_NE(standard.waterJet.make, nullptr);
    EXPECT_NE(standard.waterJet.store, nullptr);
}

// Sends a record the whole way: it is written to a file in a temporary folder, read as a project,
// and the error code is returned. On the way it checks that a project comes back exactly when the
// code is 0.
std::int32_t ReadProjectError(const TestFiles::ProjectFileRecord& record)
{
    // Declared first, so the folder outlives the project that was read from it.
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "objects.k4p";
    EXPECT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
    ProjectDeserializationContext context;
    std::int32_t error = 0;
    std::unique_ptr<Project> project = Project::ReadFile(context, String::FromUtf8(path), &error);
    EXPECT_EQ(project == nullptr, error != 0);
    return error;
}

TEST(ObjectDispatchTest, AnObjectKindWithoutAReaderFailsTheProjectWhileATreeSkipsUnknownElements)
{
    TestFiles::TestObjectRecord object;
    object.kind = 4;
    TestFiles::ProjectFileRecord stream;
    // The first two reads run with the program's own readers, so they must come before the test
    // readers are installed further down.
    stream.objects = {object, object};
    // The program has no static drawing reader yet: the stream cannot be read past the record.
    EXPECT_EQ(ReadProjectError(stream), Project::ReadFailed);
    // The same two objects in tree form. Their class element has a name the program's readers do
    // not take, so they are left out and the project still reads.
    TestFiles::ProjectFileRecord tree = stream;
    tree.version = 1090000;
    tree.treeForm = true;
    EXPECT_EQ(ReadProjectError(tree), Project::NoError);

    // From here on kind 4 has a reader, and the stream that just failed is read without an error.
    ObjectTesting::TestReadersScope readers;
    EXPECT_EQ(ReadProjectError(stream), Project::NoError);
    for (const std::int32_t kind : {3, 13, -2})
    {
        // Changes the second object alone. The first still reads, so a single bad record at the
        // end is enough to lose the whole project.
        stream.objects.back().kind = kind;
        EXPECT_EQ(ReadProjectError(stream), Project::ReadFailed) << kind;
    }
}

// The polygon element of old static drawings.

TEST(PolygonTreeTest, ThePolygonElement)
{
    // Corners (0,0,0), (2,0,0) and (0,3,0). The cross product of the two edges from the first
    // corner is (0,0,6), which gives the unit normal (0,0,1). Swapping the last two corners turns
    // it to (0,0,-1).
    const std::array<float, 9> corners = {0, 0, 0, 2, 0, 0, 0, 3, 0};
    struct Case
    {
        const char* name;
        // Edge bits, corners and the number of bytes written for the corners. Nine floats of 4
        // bytes make 36, the one size of the corner key that is accepted here.
        TestFiles::PolygonRecord record;
        bool read;
        std::uint8_t edgeBits;
        Vector3f normal;
    };
    // A key that is absent is allowed and one of the wrong size is not. Without edge bits the
    // value is 0; without corners there is no area to take a direction from and the normals stay
    // zero. With 35 or 37 bytes the context fails.
    const Case cases[] = {
        {"whole", {5, corners, 36}, true, 5, {0, 0, 1}},
        {"reversed winding", {7, std::array<float, 9>{0, 0, 0, 0, 3, 0, 2, 0, 0}, 36}, true, 7, {0, 0, -1}},
        {"no edge bits", {std::nullopt, corners, 36}, true, 0, {0, 0, 1}},
        {"no corners", {3, std::nullopt, 36}, true, 3, {0, 0, 0}},
        {"35 bytes of corners", {7, corners, 35}, false, 0, {}},
        {"37 bytes of corners", {7, corners, 37}, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        Tree element = ParseTree(TestFiles::PolygonTree(c.record));
        ASSERT_TRUE(element);
        StreamingContext context;
        const auto polygon = Object::ReadPolygonTree(context, element.get());
        EXPECT_EQ(polygon != nullptr, c.read) << c.name;
        EXPECT_EQ(context.HasFailed(), !c.read) << c.name;
        // A failed case has no polygon to look into, and its remaining columns are unused.
        if (!polygon)
            continue;
        EXPECT_EQ(polygon->EdgeBits, c.edgeBits) << c.name;
        for (int i = 0; i < 3; ++i)
        {
            if (c.record.corners)
            {
                // Entry 3 * i + 1 is the y of corner i. For the last corner of the first case that
                // is entry 7, which is 3.
                EXPECT_EQ(polygon->Positions[i].y, (*c.record.corners)[static_cast<std::size_t>(3 * i + 1)]);
            }
            // The polygon is flat, so its three corners share one normal.
            EXPECT_EQ(polygon->Normals[i].x, c.normal.x) << c.name;
            EXPECT_EQ(polygon->Normals[i].y, c.normal.y) << c.name;
            EXPECT_EQ(polygon->Normals[i].z, c.normal.z) << c.name;
            EXPECT_EQ(polygon->TextureCoordinates[i].x, 0.0f) << c.name;
            EXPECT_EQ(polygon->TextureCoordinates[i].y, 0.0f) << c.name;
        }
    }

    // Another element is not a polygon, and a failed context reads none.
    StreamingContext context;
    Tree other(BlockTree::Create(u"Triangle", nullptr));
    // Null with a good context means "not a polygon", so a caller can go on to try the element as
    // something else.
    EXPECT_EQ(Object::ReadPolygonTree(context, other.get()), nullptr);
    EXPECT_FALSE(context.HasFailed());
    Tree polygon = ParseTree(TestFiles::PolygonTree({7, corners, 36}));
    // The element is a valid polygon, so the null result below can come only from the failed
    // context.
    context.SetFailed();
    EXPECT_EQ(Object::ReadPolygonTree(context, polygon.get()), nullptr);
}

// Library objects.

class LibraryObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // No archive file is made at this path; the tests put their items as loose files into the
        // disk folder.
        archive.path = String::FromUtf8(folder / "library.k4z");
        archive.baseFolder = String::FromUtf8(folder / "disk");
        std::filesystem::create_directory(folder / "disk");
    }

    Library::TableEntry* AddItem(const TestFiles::Bytes& file, std::uint32_t kind = Library::TableEntry::LibraryObject)
    {
        // The number of items so far makes the file name unique, which holds because the tests
        // only ever add items.
        const std::string path = folder / ("disk/object-" + std::to_string(archive.catalogue.Count()) + ".k4o");
        EXPECT_TRUE(TestFiles::WriteFile(path, file));
        auto* item = new Library::TableEntry();
        item->kind = kind;
        item->path = String::FromUtf8(path);
        // The catalogue takes ownership of the item. The returned pointer is for use while the
        // archive lives.
        archive.catalogue.AddOwned(item);
        return item;
    }
    // Makes the file of a truss with the given marker, which lets a test tell one file from
    // another. When statedSize is left out the file states a size that the reader accepts; a value
    // given here is written as it is, right or wrong.
    static TestFiles::Bytes ObjectFile(std::uint32_t marker, std::optional<std::uint32_t> statedSize = std::nullopt)
    {
        TestFiles::TestObjectRecord record;
        record.kind = 6;
        record.marker = marker;
        record.object.unit = "T1";
        return TestFiles::LibraryItemFile(TestFiles::TestObjectStream(record), 2020000021, statedSize);
    }

    // Members are destroyed from the last to the first: the archive with the objects it keeps,
    // then the folder, and the readers at the end.
    ObjectTesting::TestReadersScope readers;
    TestSupport::TemporaryFolder folder;
    Library::Archive archive;
};

TEST_F(LibraryObjectTest, TheObjectIsReadOnceAndKeptWithItsItem)
{
    const Library::TableEntry* item = AddItem(ObjectFile(42));
    const Core::Types::Ref<LibraryObject> first = LibraryObject::Get(archive, *item);
    ASSERT_TRUE(first);
    const auto* object = dynamic_cast<const TestObject*>(&first->GetSelectable());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->marker, 42u);
    EXPECT_EQ(object->GetKind(), Object::Kind::Truss);
    EXPECT_EQ(object->Unit.Get().ToUtf8String(), "T1");
    // The kept object is a template that belongs to no project. Objects for a project are made
    // from it by cloning.
    EXPECT_EQ(object->GetDocument(), nullptr);
    // The item holds the very object that was returned and not a second copy.
    EXPECT_EQ(item->GetKeptItem().Get(), first.Get());

    // The second call shares the kept object without reading: the file may be gone.
    std::filesystem::remove(item->path.ToUtf8String());
    EXPECT_EQ(LibraryObject::Get(archive, *item), first);
    // The template clones into a project.
    TestProject project;
    // The clone is a separate object owned by the caller. It takes over the marker and belongs to
    // the project passed in, while the template stays as it is.
    std::unique_ptr<Selectable> copy(first->GetSelectable().Clone(&project));
    auto* cloned = dynamic_cast<TestObject*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->marker, 42u);
    EXPECT_EQ(cloned->GetDocument(), &project);
}

TEST_F(LibraryObjectTest, AFailedReadKeepsNothingAndTheNextCallTriesAgain)
{
    // Measured on a valid file, so that one more and one less are the closest wrong sizes on
    // either side.
    const std::uint32_t rightSize = static_cast<std::uint32_t>(ObjectFile(7).size());
    struct Case
    {
        const char* name;
        TestFiles::Bytes file;
    };
    TestFiles::Bytes cut = ObjectFile(7);
    // The stated size still counts the two bytes that are taken away here.
    cut.resize(cut.size() - 2);
    // The fourth case holds a header alone: selectable kind 0 and object kind 3, for which there
    // is no stream reader.
    const Case cases[] = {
        {"stated size one more", ObjectFile(7, rightSize + 1)},
        {"stated size one less", ObjectFile(7, rightSize - 1)},
        {"cut short", cut},
        {"no reader for the kind", TestFiles::LibraryItemFile(TestFiles::Bytes{0, 0, 0, 0, 3, 0, 0, 0}, 2020000021)},
        {"empty", TestFiles::Bytes{}},
    };
    for (const Case& c : cases)
    {
        Library::TableEntry* item = AddItem(c.file);
        EXPECT_FALSE(LibraryObject::Get(archive, *item)) << c.name;
        // A failure must leave no trace in the item. If an empty result were kept, the repaired
        // file below would never be read.
        EXPECT_FALSE(item->GetKeptItem()) << c.name;
        // Repaired, the item reads.
        ASSERT_TRUE(TestFiles::WriteFile(item->path.ToUtf8String(), ObjectFile(8)));
        const Core::Types::Ref<LibraryObject> object = LibraryObject::Get(archive, *item);
        ASSERT_TRUE(object) << c.name;
        EXPECT_EQ(item->GetKeptItem().Get(), object.Get()) << c.name;
    }

    // Items of other kinds, and items whose file is missing, give nothing.
    const Library::TableEntry* symbol = AddItem(ObjectFile(9), Library::TableEntry::PlotSymbol);
    EXPECT_FALSE(LibraryObject::Get(archive, *symbol));
    EXPECT_FALSE(symbol->GetKeptItem());
    Library::TableEntry* missing = AddItem(ObjectFile(9));
    std::filesystem::remove(missing->path.ToUtf8String());
    EXPECT_FALSE(LibraryObject::Get(archive, *missing));
    // Without an application archive there is no library.
    EXPECT_FALSE(LibraryObject::Get(*missing));
}

} // namespace
