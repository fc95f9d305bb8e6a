/*
 * Exercises gobos in three areas: the facet tables of the prism kinds, the way copies in one
 * project follow each other's changes, and cloning, reading and writing. The synchronization tests
 * start from a list holding three clones with one identifier, set a field on one and inspect the
 * rest. The reading tests turn a test record into a tree or byte stream, read a gobo from it and,
 * where that succeeds, may write it back to compare. Project state ties these together: the gobo
 * list, which a gobo must be in before its changes spread, the undo history and the counted image
 * store.
 */
#include "Model/Base/Library/Gobo.h"
#include "Model/Base/Project/Project.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/LibraryTesting.h"
#include "Model/Base/ProjectTesting.h"
#include "testfiles/LibraryRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::Ref;
using Core::Types::String;
using Core::Types::Uuid;
using LibraryTesting::ChildNames;
using LibraryTesting::ToBytes;
using TestFiles::Bytes;

// Used both to build records and to check what was read, so the identity expected in the tree test
// follows any change made here.
const char* const ImageIdentity = "C0FFEE00-1234-4567-89AB-CDEF01234567";

TestFiles::ImageRecord SmallImage(const char* identity = ImageIdentity)
{
    TestFiles::ImageRecord image;
    image.identity = identity;
    image.width = 3;
    image.height = 2;
    // Six pixels for 3 x 2, row by row, so index 4 is the middle of the second row. Its three
    // colour channels all differ, which lets a swapped channel order show up in the tree test.
    image.pixels = {{255, 0, 0, 255},  {0, 255, 0, 255},     {0, 0, 255, 255},
                    {10, 20, 30, 255}, {200, 150, 100, 255}, {255, 255, 255, 255}};
    return image;
}

// The tests repeat these values as literals, and the stream test even counts the characters of the
// tags, so a change here has to be carried into them. Without an image the record's image stays
// unset.
TestFiles::GoboRecord FullRecord(bool withImage)
{
    TestFiles::GoboRecord record;
    record.head = LibraryTesting::FullHead(1, 1);
    record.head.code = "G-77";
    record.head.name = "Breakup";
    record.head.origin = "DE";
    record.type = 14;
    record.tags = "leaves;nature";
    if (withImage)
        record.image = SmallImage();
    return record;
}

Bytes WriteStream(const Gobo& gobo)
{
    return LibraryTesting::StreamBytes(gobo);
}

// The returned pointer is owned by the caller and is empty when the read gives no gobo. Whether
// that was a failure is told by the context, which the caller passes in so that it can look at it
// afterwards.
std::unique_ptr<Gobo> ReadStream(const Bytes& bytes, Document* document, StreamingContext& context)
{
    // The reader works on the caller's bytes and is local to this call, so the bytes need to live
    // no longer than the read itself.
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return std::unique_ptr<Gobo>(Gobo::ReadStream(context, reader, document));
}

// A stored handle on a new image in the project's store.
Ref<ImageStoredImage> StoredImage(Project& project, std::uint32_t colour)
{
    // Four pixels for the 2 x 2 image, each one higher than the last: 0xFF102030 gives 0xFF102030
    // to 0xFF102033.
    Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(2, 2, false));
    for (std::uint32_t i = 0; i < 4; ++i)
        image->GetPixels()[i] = colour + i;
    // The first handle is made with no store; CopyToStore then yields the one tied to the
    // project's store, and that is what a gobo's image field is given.
    return ImageStoredImage::CopyToStore(Ref<ImageStoredImage>(new ImageStoredImage(nullptr, image)),
                                         &project.GetImageStore());
}

// Three copies of one gobo in the project's list and one unrelated gobo after them.
struct Copies
{
    // Every gobo below is created for this project, so it has to be initialized before the
    // constructor body runs. The plain pointers are for looking at the gobos; nothing here deletes
    // them.
    std::unique_ptr<Project> project = Project::Create(nullptr);
    Gobo* copies[3] = {};
    Gobo* other = nullptr;
    Uuid shared;

    Copies()
    {
        // Values are written straight through the value pointer while the gobo is in no list, so
        // setting up starts no synchronization. They must be in place before the cloning, which
        // carries them and the identifier over.
        auto* first = new Gobo(project.get());
        *first->Name.GetValuePointer() = u"Breakup";
        *first->Make.GetValuePointer() = u"Maker";
        *first->Tags.GetValuePointer() = u"tag";
        copies[0] = first;
        copies[1] = first->Clone(project.get());
        copies[2] = first->Clone(project.get());
        // Adding without undo keeps the history empty. The undo test depends on it, since it
        // expects exactly one group after its one rename.
        for (Gobo* gobo : copies)
            project->Gobos.AddWithoutUndo(gobo);
        // Same name as the copies but created afresh, so its own identifier sets it apart. It
        // shows that copies are matched by identifier and not by name.
        other = new Gobo(project.get());
        *other->Name.GetValuePointer() = u"Breakup";
        project->Gobos.AddWithoutUndo(other);
        shared = first->GetIdentifier();
    }
};

} // namespace

TEST(GoboPrismTest, EveryPrismKindHasItsTable)
{
    // Indexed by kind - 12: kind 12 has 2 facets, kind 19 has 9, and kind 20 starts again at 5.
    // The loop bounds and the length of this array have to change together.
    const std::uint32_t counts[] = {2, 3, 4, 5, 6, 7, 8, 9, 5, 6, 5, 6};
    for (std::int32_t kind = 12; kind <= 23; ++kind)
    {
        // Start values that no valid table gives, so a call that returned a table but left the
        // outputs alone would fail the checks below.
        float spread = -1.0f;
        std::uint32_t count = 0;
        const Gobo::PrismFacet* facets = Gobo::GetPrismFacets(kind, spread, count);
        ASSERT_NE(facets, nullptr) << kind;
        EXPECT_EQ(count, counts[kind - 12]) << kind;
        // The same shared table every time.
        float again = 0;
        std::uint32_t againCount = 0;
        // Compares addresses, not contents: a second call must hand out the same table and not a
        // new one.
        EXPECT_EQ(Gobo::GetPrismFacets(kind, again, againCount), facets);

        float largest = 0;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // Collects the largest offset for the spread formula. For kind 20 that is 2.0, and 1 +
            // 2 * 2.0 gives the spread of 5 that the next test expects.
            largest = std::max(largest, facets[i].offset);
            EXPECT_GE(facets[i].angle, 0.0f) << kind;
            EXPECT_LT(facets[i].angle, 2.0f * 3.14159265f) << kind;
        }
        // Each prism widens the beam by the reach of its outermost facet on both sides, but for the three round
        // prisms with a centre facet, which widen by 5/3.
        const bool roundWithCentre = kind == 16 || kind == 17 || kind == 19;
        // The tolerance absorbs rounding in the computed formula; the fixed value of the round
        // prisms is compared exactly just below.
        EXPECT_NEAR(spread, roundWithCentre ? 5.0f / 3.0f : 1.0f + 2.0f * largest, 1e-6f) << kind;
        if (roundWithCentre)
        {
            EXPECT_EQ(spread, 1.6666666f);
            EXPECT_EQ(facets[0].offset, 0.0f) << "the centre facet comes first";
        }
    }
}

TEST(GoboPrismTest, LinearPrismTwentyHasFiveFacetsOnOneLine)
{
    float spread = 0;
    std::uint32_t count = 0;
    const Gobo::PrismFacet* facets = Gobo::GetPrismFacets(20, spread, count);
    ASSERT_NE(facets, nullptr);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(spread, 5.0f);
    const float half = static_cast<float>(3.14159265358979323846);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Offsets run 0, 0.5, 1, 1.5, 2 while the angle stays the same, which puts the facets on
        // one line going out from the centre. Halves are exact in a float, so plain equality is
        // fine.
        EXPECT_EQ(facets[i].offset, 0.5f * float(i));
        EXPECT_EQ(facets[i].angle, half) << "180 degrees as the nearest float";
    }
    // The facet angles of the other linear prisms point both ways along the line.
    const Gobo::PrismFacet* twentyTwo = Gobo::GetPrismFacets(22, spread, count);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(twentyTwo[0].offset, 1.4f);
    EXPECT_EQ(twentyTwo[0].angle, 0.0f);
    EXPECT_EQ(twentyTwo[4].angle, half);
    const Gobo::PrismFacet* thirteen = Gobo::GetPrismFacets(13, spread, count);
    // A third of a full turn, 120 degrees, for the second of the three facets.
    EXPECT_FLOAT_EQ(thirteen[1].angle, 2.0943951f);
}

TEST(GoboPrismTest, OtherKindsHaveNoTableAndLeaveTheOutputs)
{
    // 11 and 24 sit directly outside the valid range 12 to 23, and -12 is a valid kind with its
    // sign turned.
    for (std::int32_t kind : {0, 1, 2, 11, 24, 25, -1, -12, 1000})
    {
        // Arbitrary marks that must survive the call: a caller may keep defaults in its variables
        // and test just the returned pointer.
        float spread = 42.5f;
        std::uint32_t count = 77;
        EXPECT_EQ(Gobo::GetPrismFacets(kind, spread, count), nullptr) << kind;
        EXPECT_EQ(spread, 42.5f) << kind;
        EXPECT_EQ(count, 77u) << kind;
    }
}

TEST(GoboSynchronizationTest, RenamingOneOfThreeCopiesRenamesAll)
{
    Copies copies;
    // The second argument asks for an undo step. The middle copy is changed so that both an
    // earlier and a later one in the list have to follow.
    copies.copies[1]->Name.Set(String(u"Leaves"), true);
    // The rename gives the whole group a new identifier, which is read from a copy that was not
    // itself changed.
    const Uuid renamed = copies.copies[0]->GetIdentifier();
    EXPECT_FALSE(renamed == copies.shared);
    for (Gobo* gobo : copies.copies)
    {
        EXPECT_EQ(gobo->Name.Get().ToUtf8String(), "Leaves");
        EXPECT_TRUE(gobo->GetIdentifier() == renamed);
    }
    // A gobo of the same name but another identifier is no copy.
    EXPECT_EQ(copies.other->Name.Get().ToUtf8String(), "Breakup");
    EXPECT_FALSE(copies.other->GetIdentifier() == renamed);
}

TEST(GoboSynchronizationTest, OnlyMakeNameTypeAndImageTravel)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture; gobo and project
        // come in as arguments instead.
        void (*change)(Gobo&, Project&);
        bool travels;
    };
    const Case cases[] = {
        {"Make", [](Gobo& g, Project&) { g.Make.Set(String(u"Other maker"), true); }, true},
        {"Name", [](Gobo& g, Project&) { g.Name.Set(String(u"Other"), true); }, true},
        {"Type", [](Gobo& g, Project&) { g.Type.Set(Gobo::Types(15), true); }, true},
        {"Image", [](Gobo& g, Project& p) { g.Image.Set(StoredImage(p, 0xFF102030u), true); }, true},
        {"Code", [](Gobo& g, Project&) { g.Code.Set(String(u"C"), true); }, false},
        {"PartNo", [](Gobo& g, Project&) { g.PartNo.Set(String(u"P"), true); }, false},
        {"Origin", [](Gobo& g, Project&) { g.Origin.Set(String(u"O"), true); }, false},
        {"Tags", [](Gobo& g, Project&) { g.Tags.Set(String(u"new tags"), true); }, false},
    };
    for (const Case& c : cases)
    {
        // A new set for each case, since a travelling change replaces the shared identifier and
        // would spoil the comparison for the next one.
        Copies copies;
        Gobo& changed = *copies.copies[2];
        c.change(changed, *copies.project);
        // A travelling field gives a new identifier and the others keep the old one, so equality
        // with the shared identifier is the opposite of travels.
        EXPECT_EQ(changed.GetIdentifier() == copies.shared, !c.travels) << c.what;
        for (Gobo* gobo : {copies.copies[0], copies.copies[1]})
        {
            EXPECT_TRUE(gobo->GetIdentifier() == changed.GetIdentifier()) << c.what << ": copies keep one identifier";
            EXPECT_EQ(gobo->GetIdentifier() == copies.shared, !c.travels) << c.what;
            // The travelling fields are equal on all copies afterwards; the others differ only where changed.
            const std::string what = c.what;
            EXPECT_TRUE(gobo->Make.Get() == changed.Make.Get()) << what;
            EXPECT_TRUE(gobo->Name.Get() == changed.Name.Get()) << what;
            EXPECT_EQ(gobo->Type.Get(), changed.Type.Get()) << what;
            // Copies share the very same stored image.
            EXPECT_EQ(gobo->Image.Get().Get(), changed.Image.Get().Get()) << what;
            // Equality is expected unless this is the field that was changed: in the Code case the
            // codes differ while PartNo, Origin and Tags still match. Holding the name in a
            // std::string makes these comparisons go by text and not by address.
            EXPECT_EQ(gobo->Code.Get() == changed.Code.Get(), what != "Code") << what;
            EXPECT_EQ(gobo->PartNo.Get() == changed.PartNo.Get(), what != "PartNo") << what;
            EXPECT_EQ(gobo->Origin.Get() == changed.Origin.Get(), what != "Origin") << what;
            EXPECT_EQ(gobo->Tags.Get() == changed.Tags.Get(), what != "Tags") << what;
        }
    }
}

TEST(GoboSynchronizationTest, UndoRestoresEachCopyAndStartsNothing)
{
    Copies copies;
    copies.copies[0]->Name.Set(String(u"Leaves"), true);
    const Uuid renamed = copies.copies[0]->GetIdentifier();
    // One group has to cover all three copies, otherwise the single undo below would bring back
    // some names and leave the rest.
    ASSERT_EQ(copies.project->GetUndo().GetUndoGroupCount(), 1u) << "the copies change in the same change";
    copies.project->GetUndo().Undo();
    for (Gobo* gobo : copies.copies)
    {
        EXPECT_EQ(gobo->Name.Get().ToUtf8String(), "Breakup");
        // Undo restores the name but not the old identifier. All copies still share the renamed
        // one, so they remain a group that later changes can reach.
        EXPECT_TRUE(gobo->GetIdentifier() == renamed) << "undo gives no new identifier";
    }
    copies.project->GetUndo().Redo();
    for (Gobo* gobo : copies.copies)
    {
        EXPECT_EQ(gobo->Name.Get().ToUtf8String(), "Leaves");
        EXPECT_TRUE(gobo->GetIdentifier() == renamed);
    }

    // A change without an undo step gives the copies none either, so an undo cannot split them.
    Copies quiet;
    quiet.copies[1]->Name.Set(String(u"Quiet"), false);
    EXPECT_EQ(quiet.project->GetUndo().GetUndoStepCount(), 0u);
    for (Gobo* gobo : quiet.copies)
        EXPECT_EQ(gobo->Name.Get().ToUtf8String(), "Quiet");
}

TEST(GoboSynchronizationTest, DetachedGobosAndOtherDocumentsStartNothing)
{
    Copies copies;
    // Not in any list: not attached.
    std::unique_ptr<Gobo> loose(copies.copies[0]->Clone(copies.project.get()));
    loose->Name.Set(String(u"Loose"), true);
    // The clone starts with the shared identifier and keeps it after the rename, because a gobo
    // outside the list neither gets a new one nor touches the copies.
    EXPECT_TRUE(loose->GetIdentifier() == copies.shared);
    for (Gobo* gobo : copies.copies)
        EXPECT_EQ(gobo->Name.Get().ToUtf8String(), "Breakup");

    // A gobo of no document.
    Gobo orphan(nullptr);
    // With a null document there is no list to search and no undo history, yet setting a field
    // must still work.
    const Uuid before = orphan.GetIdentifier();
    orphan.Name.Set(String(u"Orphan"), true);
    EXPECT_TRUE(orphan.GetIdentifier() == before);
}

TEST(GoboTest, CloneIntoAnotherProjectKeepsIdentityAndHoldsItsImageThere)
{
    std::unique_ptr<Project> source = Project::Create(nullptr);
    std::unique_ptr<Project> target = Project::Create(nullptr);
    Gobo gobo(source.get());
    gobo.LibraryIdentifier = Uuid::Create();
    gobo.LibraryRevision = 3;
    gobo.LibrarySchemeRevision = 1;
    *gobo.Code.GetValuePointer() = u"G1";
    *gobo.Origin.GetValuePointer() = u"NL";
    *gobo.Type.GetValuePointer() = Gobo::Types(21);
    *gobo.Tags.GetValuePointer() = u"stars";
    *gobo.Image.GetValuePointer() = StoredImage(*source, 0xFF405060u);
    const Uuid identity = gobo.Image.Get()->GetIdentity();
    // The gobo's handle is the one user left; the temporary used to create it is gone by now.
    ASSERT_EQ(source->GetImageStore().GetUseCount(identity), 1);

    std::unique_ptr<Gobo> copy(gobo.Clone(target.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetDocument(), target.get());
    EXPECT_TRUE(copy->GetIdentifier() == gobo.GetIdentifier());
    EXPECT_TRUE(copy->LibraryIdentifier == gobo.LibraryIdentifier);
    EXPECT_EQ(copy->LibraryRevision, 3u);
    EXPECT_EQ(copy->Code.Get().ToUtf8String(), "G1");
    EXPECT_EQ(copy->Origin.Get().ToUtf8String(), "NL");
    EXPECT_EQ(copy->Type.Get(), 21);
    EXPECT_EQ(copy->Tags.Get().ToUtf8String(), "stars");
    ASSERT_TRUE(copy->Image.Get());
    // The copy can't keep a handle on the source's store. It gets one in the target's store under
    // the same identity, and each store counts its own users, so both counts are 1.
    EXPECT_EQ(copy->Image.Get()->GetStore(), &target->GetImageStore());
    EXPECT_TRUE(copy->Image.Get()->GetIdentity() == identity);
    EXPECT_EQ(target->GetImageStore().GetUseCount(identity), 1);
    EXPECT_EQ(source->GetImageStore().GetUseCount(identity), 1);
    // Cloning into a project is not an edit there, so it must not add anything to undo.
    EXPECT_EQ(target->GetUndo().GetUndoStepCount(), 0u);

    // Within the same project the copy shares the stored image; without an image it stays without.
    std::unique_ptr<Gobo> sibling(gobo.Clone(source.get()));
    EXPECT_EQ(sibling->Image.Get().Get(), gobo.Image.Get().Get());
    Gobo plain(source.get());
    std::unique_ptr<Gobo> plainCopy(plain.Clone(target.get()));
    EXPECT_FALSE(plainCopy->Image.Get());
    copy.reset();
    // The count goes from 1 straight to -1, which stands for no entry, and not to 0.
    EXPECT_EQ(target->GetImageStore().GetUseCount(identity), -1) << "the last handle gives the entry back";
}

TEST(GoboTreeTest, RoundTripWithAndWithoutImage)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    for (bool withImage : {false, true})
    {
        ProjectTesting::Tree tree = ProjectTesting::ParseTree(TestFiles::GoboTree(FullRecord(withImage)));
        StreamingContext context;
        std::unique_ptr<Gobo> gobo(Gobo::ReadTree(context, tree.get(), project.get()));
        ASSERT_TRUE(gobo) << withImage;
        EXPECT_FALSE(context.HasFailed());
        EXPECT_TRUE(gobo->GetIdentifier() == Uuid::FromString(String::FromUtf8(LibraryTesting::ItemIdentifier)));
        EXPECT_EQ(gobo->LibraryRevision, 12u);
        EXPECT_EQ(gobo->Make.Get().ToUtf8String(), "Maker");
        EXPECT_EQ(gobo->Name.Get().ToUtf8String(), "Breakup");
        // The display name is the code, although the gobo also has the name Breakup.
        EXPECT_EQ(gobo->GetDisplayName().ToUtf8String(), "G-77");
        EXPECT_EQ(gobo->Type.Get(), 14);
        EXPECT_EQ(gobo->Tags.Get().ToUtf8String(), "leaves;nature");
        ASSERT_EQ(bool(gobo->Image.Get()), withImage);
        if (withImage)
        {
            const Ref<ImageStoredImage>& image = gobo->Image.Get();
            EXPECT_EQ(image->GetStore(), &project->GetImageStore());
            EXPECT_TRUE(image->GetIdentity() == Uuid::FromString(String::FromUtf8(ImageIdentity)));
            ASSERT_EQ(image->GetImage()->GetWidth(), 3u);
            // The mask drops the top byte and leaves red, green and blue: 200, 150, 100 are C8,
            // 96, 64 in hex.
            EXPECT_EQ(image->GetImage()->GetPixels()[4] & 0xFFFFFFu, 0xC89664u);
        }

        // The written element hangs under this parent, which therefore has to stay alive until the
        // element has been read back.
        std::unique_ptr<BlockTree> parent(BlockTree::Create(u"Project", nullptr));
        BlockTree* element = gobo->WriteTree(context, parent.get());
        ASSERT_NE(element, nullptr);
        // The order of the children is part of the check: head keys first, then Type, Image where
        // there is one, and Tags last.
        std::vector<std::string> expected = LibraryTesting::HeadKeys();
        expected.push_back("Type");
        if (withImage)
            expected.push_back("Image");
        expected.push_back("Tags");
        EXPECT_EQ(ChildNames(element), expected);
        std::unique_ptr<Gobo> back(Gobo::ReadTree(context, element, project.get()));
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->GetIdentifier() == gobo->GetIdentifier());
        EXPECT_EQ(back->Type.Get(), 14);
        EXPECT_EQ(back->LibrarySchemeRevisionRecognizedAtSave, 1u);
        EXPECT_EQ(back->Image.Get().Get() == nullptr, !withImage);
        if (withImage)
        {
            // Both gobos are alive and carry the same image identity, so the second read must find
            // the existing entry and not add a second image.
            EXPECT_EQ(back->Image.Get()->GetImage().Get(), gobo->Image.Get()->GetImage().Get())
                << "the store's entry is shared";
        }
    }
}

TEST(GoboTreeTest, BadElementsFailOrAreLeftAlone)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    struct Case
    {
        const char* key;
        Bytes data;
    };
    // Parentheses give count and value, so Bytes(3, 1) is three bytes of 1, while braces list the
    // bytes themselves. An identifier needs 16 bytes and gets 4; the single byte for Tags is less
    // than one text unit.
    const Case cases[] = {
        {"Identifier", Bytes(4, 1)}, {"LibraryRevision", Bytes(3, 1)},
        {"Type", Bytes(2, 1)},       {"Make", Bytes{0x41, 0x00}}, // a text without its terminating unit
        {"Tags", Bytes(1, 0)},
    };
    for (const Case& c : cases)
    {
        TestFiles::GoboRecord record = FullRecord(false);
        record.head.rawChildren = {{c.key, c.data}};
        ProjectTesting::Tree tree = ProjectTesting::ParseTree(TestFiles::GoboTree(record));
        StreamingContext context;
        // A refused child must give both signs, a null result and a failed context, since null
        // alone can also mean an element of another kind.
        EXPECT_EQ(Gobo::ReadTree(context, tree.get(), project.get()), nullptr) << c.key;
        EXPECT_TRUE(context.HasFailed()) << c.key;
    }
    // A damaged image fails the read; an image reference the store cannot resolve leaves the gobo without one.
    TestFiles::GoboRecord damaged = FullRecord(false);
    TestFiles::TreeNode element = TestFiles::GoboTree(damaged);
    // Identity and size are those of the small test image, so it is the data, forty bytes of 7,
    // that the read has to refuse.
    element.Child("Image").Guid("I", ImageIdentity).Dword("W", 3).Dword("H", 2).Data("SD", Bytes(40, 7));
    ProjectTesting::Tree tree = ProjectTesting::ParseTree(element);
    StreamingContext context;
    EXPECT_EQ(Gobo::ReadTree(context, tree.get(), project.get()), nullptr);
    EXPECT_TRUE(context.HasFailed());

    TestFiles::GoboRecord reference = FullRecord(true);
    // The damaged image above had the same identity in the same project. Finding no image here
    // therefore also depends on that failed read leaving nothing in the store.
    reference.image->referenceOnly = true;
    ProjectTesting::Tree referenceTree = ProjectTesting::ParseTree(TestFiles::GoboTree(reference));
    StreamingContext referenceContext;
    std::unique_ptr<Gobo> gobo(Gobo::ReadTree(referenceContext, referenceTree.get(), project.get()));
    ASSERT_TRUE(gobo);
    EXPECT_FALSE(gobo->Image.Get());

    ProjectTesting::Tree filter = ProjectTesting::ParseTree(TestFiles::TreeNode("Filter"));
    StreamingContext untouched;
    // An element with another name is not an error: the result is null but the context stays
    // unfailed, so the caller can go on.
    EXPECT_EQ(Gobo::ReadTree(untouched, filter.get(), project.get()), nullptr);
    EXPECT_FALSE(untouched.HasFailed());
}

TEST(GoboStreamTest, ProgramAndTestFileWriterAgreeByteForByte)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    for (bool withImage : {false, true})
    {
        const Bytes bytes = TestFiles::GoboStream(FullRecord(withImage));
        StreamingContext context;
        std::unique_ptr<Gobo> gobo = ReadStream(bytes, project.get(), context);
        ASSERT_TRUE(gobo) << withImage;
        EXPECT_FALSE(context.HasFailed());
        EXPECT_EQ(gobo->Origin.Get().ToUtf8String(), "DE");
        EXPECT_EQ(gobo->Type.Get(), 14);
        EXPECT_EQ(bool(gobo->Image.Get()), withImage);
        if (withImage)
        {
            EXPECT_EQ(gobo->Image.Get()->GetStore(), &project->GetImageStore());
            EXPECT_EQ(gobo->Image.Get()->GetImage()->GetPixels()[0] & 0xFFFFFFu, 0xFF0000u);
        }
        // The image keeps its encoding, so the whole record comes back as it was.
        EXPECT_EQ(WriteStream(*gobo), bytes) << withImage;
    }
    // Without an image the has-image byte is 0 and the tags follow at once.
    const Bytes plain = TestFiles::GoboStream(FullRecord(false));
    // The tags end the record and take 17 bytes, 4 plus the 13 characters, so the byte right
    // before them is the has-image byte.
    const std::size_t tags = plain.size() - (4 + std::string("leaves;nature").size());
    EXPECT_EQ(plain[tags - 1], 0);
}

TEST(GoboStreamTest, CutStreamsFailWithoutAGobo)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    const Bytes bytes = TestFiles::GoboStream(FullRecord(true));
    // Tries every length up to 120, then every seventh to save time. The full length is never
    // reached, so each stream really is cut.
    for (std::size_t cut = 0; cut < bytes.size(); cut += (cut < 120 ? 1 : 7))
    {
        const Bytes shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        StreamingContext context;
        EXPECT_FALSE(ReadStream(shorter, project.get(), context)) << cut;
        EXPECT_TRUE(context.HasFailed()) << cut;
    }
    // The closing tags take 17 bytes and the step is at most 7, so some cuts come after the image
    // has been read completely. Its store entry has to go again in those cases too.
    EXPECT_EQ(project->GetImageStore().GetEntryCount(), 0u) << "nothing of a failed read stays in the store";
}

TEST(GoboTreeTest, AFailingImageWriteFailsTheElement)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    Gobo gobo(project.get());
    // A handle that holds no image cannot be written.
    *gobo.Image.GetValuePointer() = Ref<ImageStoredImage>(new ImageStoredImage(nullptr, nullptr));
    std::unique_ptr<BlockTree> parent(BlockTree::Create(u"Project", nullptr));
    StreamingContext context;
    // An empty image field is simply left out of the tree, but a handle without an image makes the
    // whole write fail. The parent must then be as it was before the call.
    EXPECT_EQ(gobo.WriteTree(context, parent.get()), nullptr);
    EXPECT_TRUE(context.HasFailed());
    EXPECT_EQ(parent->GetChildCount(), 0u) << "no element is left behind";
}
