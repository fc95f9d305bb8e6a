/*
 * Checks the sharing of images by identity: a store keeps one entry for each identity with a use
 * count, and a handle (ImageStoredImage) ties an image to a store and gives its use back when it
 * is destroyed. The tests follow images through both written forms, where an image goes out in
 * full once and later as an identity that the reader's store must resolve. The last tests do the
 * same through body models, whose polygon blocks hold handles. A store has to outlive its handles,
 * which is why the stores are declared before them.
 */
#include "Model/Base/BodyModelTesting.h"

#include "Core/Imaging/Image.h"
#include "Model/Base/Library/ImageStore.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Document/ProjectSerializationContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace BodyModelTesting;
using Core::Imaging::Image;
using Core::IO::BlockTree;
using Core::Types::String;
using Core::Types::Uuid;
using Model::Base::ImageStore;
using Model::Base::ImageStoredImage;
using Model::Base::ProjectSerializationContext;

namespace
{

// The two identities differ in their first byte alone (00 and F0), so a key that lost that byte
// would confuse them.
const Uuid IdentityA = Uuid::FromString(u"00112233-4455-6677-8899-aabbccddeeff");
const Uuid IdentityB = Uuid::FromString(u"f0112233-4455-6677-8899-aabbccddeeff");

// The four pixels are colour, colour + 1, colour + 2 and colour + 3, so a test can recognise an
// image by one pixel. The sum is unsigned and wraps: 0xFFFFFFFF is followed by 0.
Ref<Image> MakeImage(const Uuid& identity, std::uint32_t colour)
{
    Ref<Image> image(Image::Create(identity, 2, 2, false));
    for (std::uint32_t i = 0; i < 4; ++i)
        image->GetPixels()[i] = colour + i;
    return image;
}

// Lists the direct children in order. It serves to tell the short form of an image, whose single
// child is I, from the full one.
std::vector<std::string> ChildNames(const BlockTree* node)
{
    std::vector<std::string> names;
    for (const BlockTree* child : node->GetChildren())
        names.push_back(child->GetName().ToUtf8String());
    return names;
}

// A store as an "ImageStore" node gives it: entries without uses.
std::unique_ptr<ImageStore> StoreOf(const std::vector<Ref<Image>>& images)
{
    // The images pass through a node because Add would leave each entry with a use count of 1,
    // while a loaded entry starts at 0. The node is gone on return, and the caller owns the store.
    Core::IO::StreamingContext context;
    std::unique_ptr<BlockTree> node(BlockTree::Create(u"ImageStore", nullptr));
    for (const Ref<Image>& image : images)
        image->WriteToBlockTree(context, node.get(), u"Image");
    return std::unique_ptr<ImageStore>(ImageStore::ReadTree(context, node.get()));
}

} // namespace

TEST(ImageStoreTests, EntriesAreKeyedByIdentityAndCounted)
{
    ImageStore store;
    EXPECT_FALSE(store.Add(nullptr));
    Ref<Image> a = MakeImage(IdentityA, 0xFF000000u);
    EXPECT_TRUE(store.Add(a));
    // The second image has the same identity but other pixels. It is refused, and the count stays
    // at 1, so a refused Add must not be matched by a release.
    EXPECT_FALSE(store.Add(MakeImage(IdentityA, 0xFF00FF00u)));
    EXPECT_EQ(store.GetEntryCount(), 1u);
    EXPECT_EQ(store.GetUseCount(IdentityA), 1);
    // Acquire returns the stored object itself and counts one more use, from 1 to 2.
    EXPECT_EQ(store.Acquire(IdentityA).Get(), a.Get());
    EXPECT_EQ(store.GetUseCount(IdentityA), 2);
    EXPECT_FALSE(store.Acquire(IdentityB));
    // An absent identity reports -1, because 0 is the valid count of an entry that was loaded and
    // has no user yet.
    EXPECT_EQ(store.GetUseCount(IdentityB), -1);
}

TEST(ImageStoreTests, HandlesOfOneImageShareTheEntryUntilTheLastIsGone)
{
    Ref<Image> a = MakeImage(IdentityA, 0xFF102030u);
    std::unique_ptr<ImageStore> store = StoreOf({a});
    ASSERT_TRUE(store);
    // An entry at 0 stays in the store until a first handle has come and gone.
    EXPECT_EQ(store->GetUseCount(IdentityA), 0);
    Ref<ImageStoredImage> first = ImageStoredImage::FromStore(store.get(), IdentityA);
    Ref<ImageStoredImage> second = ImageStoredImage::FromStore(store.get(), IdentityA);
    ASSERT_TRUE(first && second);
    // The handles are compared with each other, since the store was filled by reading a node and
    // not by adding the image a.
    EXPECT_EQ(first->GetImage().Get(), second->GetImage().Get());
    EXPECT_EQ(store->GetUseCount(IdentityA), 2);
    first = nullptr;
    EXPECT_EQ(store->GetUseCount(IdentityA), 1);
    second = nullptr;
    // The count went 0, 2, 1, and the release of the last use removed the entry. The next request
    // for the identity therefore finds nothing.
    EXPECT_EQ(store->GetEntryCount(), 0u);
    EXPECT_FALSE(ImageStoredImage::FromStore(store.get(), IdentityA));
}

TEST(ImageStoreTests, ReadingAnImageTheStoreHoldsGivesTheStoredOne)
{
    ImageStore store;
    Ref<Image> held = MakeImage(IdentityA, 0xFF000000u);
    ASSERT_TRUE(store.Add(held));
    Core::IO::StreamingContext context;
    std::unique_ptr<BlockTree> parent(BlockTree::Create(u"PB", nullptr));
    // The node carries a complete image with the identity of the held one but other pixels, so the
    // check below shows which of the two the handle takes.
    const BlockTree* node = MakeImage(IdentityA, 0xFFFFFFFFu)->WriteToBlockTree(context, parent.get(), u"T");
    ASSERT_NE(node, nullptr);
    Ref<ImageStoredImage> handle = ImageStoredImage::ReadTree(&store, context, node);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetImage().Get(), held.Get());
    EXPECT_EQ(handle->GetStore(), &store);
    // One use comes from Add and one from the handle.
    EXPECT_EQ(store.GetUseCount(IdentityA), 2);

    // An image the store lacks is registered; without a store the handle is unstored.
    const BlockTree* other = MakeImage(IdentityB, 0xFF0000FFu)->WriteToBlockTree(context, parent.get(), u"T2");
    Ref<ImageStoredImage> added = ImageStoredImage::ReadTree(&store, context, other);
    ASSERT_TRUE(added);
    // This has to stand before the next check, whose Acquire raises the count of the same entry to
    // 2.
    EXPECT_EQ(store.GetUseCount(IdentityB), 1);
    EXPECT_EQ(store.Acquire(IdentityB).Get(), added->GetImage().Get());
    Ref<ImageStoredImage> loose = ImageStoredImage::ReadTree(nullptr, context, other);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->GetStore(), nullptr);
    // Pixel 3 shows that the image was read from the node in full, as no store could have supplied
    // it.
    EXPECT_EQ(loose->GetImage()->GetPixels()[3], 0xFF0000FFu + 3);
    EXPECT_FALSE(context.HasFailed());
}

TEST(ImageStoreTests, IdentityOnlyReferenceResolvesThroughTheStore)
{
    ImageStore store;
    Ref<Image> held = MakeImage(IdentityA, 0xFF000000u);
    store.Add(held);
    const struct
    {
        const char* name;
        ImageStore* store;
        Uuid identity;
        bool resolves;
    } cases[] = {
        {"held", &store, IdentityA, true},
        {"not held", &store, IdentityB, false},
        {"no store", nullptr, IdentityA, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestFiles::TreeNode node("T");
        const Uuid::Bytes canonical = c.identity.ToBytes();
        // A node whose one child is I, with the 16 identity bytes, is the same short form that the
        // tree writer uses for a repeated image.
        node.Data("I", TestFiles::Bytes(canonical.begin(), canonical.end()));
        auto tree = Parse(node);
        Core::IO::StreamingContext context;
        Ref<ImageStoredImage> handle = ImageStoredImage::ReadTree(c.store, context, tree.get());
        EXPECT_EQ(bool(handle), c.resolves);
        if (handle)
        {
            EXPECT_EQ(handle->GetImage().Get(), held.Get());
        }
        EXPECT_FALSE(context.HasFailed());
    }
}

TEST(ImageStoreTests, CopyToStoreRegistersTheSameImageObject)
{
    ImageStore source;
    ImageStore target;
    Ref<Image> a = MakeImage(IdentityA, 0xFF000000u);
    source.Add(a);
    Ref<ImageStoredImage> handle(new ImageStoredImage(&source, a));

    // Copying into the store a handle already belongs to returns that same handle, and a null
    // handle gives null.
    EXPECT_EQ(ImageStoredImage::CopyToStore(handle, &source).Get(), handle.Get());
    EXPECT_FALSE(ImageStoredImage::CopyToStore(nullptr, &target));

    Ref<ImageStoredImage> copy = ImageStoredImage::CopyToStore(handle, &target);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetStore(), &target);
    EXPECT_EQ(copy->GetImage().Get(), a.Get());
    // The target had no entry, so the copy registered the image there with a count of 1. The
    // pixels are not duplicated, as both handles point to a.
    EXPECT_EQ(target.GetUseCount(IdentityA), 1);
    // A second copy counts the entry the target now holds.
    Ref<ImageStoredImage> again = ImageStoredImage::CopyToStore(handle, &target);
    EXPECT_EQ(target.GetUseCount(IdentityA), 2);

    Ref<ImageStoredImage> loose = ImageStoredImage::CopyToStore(handle, nullptr);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->GetStore(), nullptr);
    EXPECT_EQ(loose->GetImage().Get(), a.Get());
    copy = nullptr;
    again = nullptr;
    // The handle loose is still alive here but belongs to no store, so it does not keep the entry
    // in the target.
    EXPECT_EQ(target.GetEntryCount(), 0u);
}

TEST(ImageStoreTests, TreeWriterWritesAStoredImageOnceInFull)
{
    ImageStore store;
    Ref<Image> a = MakeImage(IdentityA, 0xFF000000u);
    store.Add(a);
    Ref<ImageStoredImage> stored(new ImageStoredImage(&store, a));
    Ref<ImageStoredImage> loose(new ImageStoredImage(nullptr, a));
    // This context remembers which stored images it has written, so all writes of one document
    // have to share it.
    ProjectSerializationContext context;
    std::unique_ptr<BlockTree> parent(BlockTree::Create(u"Parent", nullptr));

    // The order matters: the first write through the store is full, and the second finds the image
    // already written and leaves just its identity. The unstored handle writes in full both times,
    // since a reader without a store could not resolve a reference.
    const BlockTree* first = stored->WriteTree(context, parent.get(), u"T");
    const BlockTree* second = stored->WriteTree(context, parent.get(), u"T");
    const BlockTree* unstored = loose->WriteTree(context, parent.get(), u"T");
    ASSERT_TRUE(first && second && unstored);
    EXPECT_GT(first->GetChildCount(), 1u);
    EXPECT_EQ(ChildNames(second), std::vector<std::string>{"I"});
    EXPECT_GT(unstored->GetChildCount(), 1u);
    EXPECT_GT(loose->WriteTree(context, parent.get(), u"T")->GetChildCount(), 1u);
    EXPECT_FALSE(context.HasFailed());
    // A handle without an image writes no element and returns null.
    EXPECT_FALSE(Ref<ImageStoredImage>(new ImageStoredImage(&store, nullptr))->WriteTree(context, parent.get(), u"T"));
}

TEST(ImageStoreTests, StreamFormWritesAnImageOnceWhicheverHandleWroteItFirst)
{
    ImageStore store;
    Ref<Image> a = MakeImage(IdentityA, 0xFF405060u);
    store.Add(a);
    Ref<ImageStoredImage> loose(new ImageStoredImage(nullptr, a));
    Ref<ImageStoredImage> stored(new ImageStoredImage(&store, a));

    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    ProjectSerializationContext context;
    // In the stream form even the unstored handle marks the image as written, so the stored handle
    // after it writes a reference. The tree form differs here, as there an unstored handle neither
    // uses nor avoids references.
    loose->WriteStream(context, writer);
    const std::uint32_t fullEnd = bytes.Count();
    stored->WriteStream(context, writer);
    ASSERT_FALSE(context.HasFailed());
    EXPECT_EQ(bytes[0], 0);
    // A reference takes 17 bytes: the leading 1 and the 16 bytes of the identity. The full form
    // starts with 0 instead.
    ASSERT_EQ(bytes.Count() - fullEnd, 17u);
    EXPECT_EQ(bytes[fullEnd], 1);
    const auto canonical = IdentityA.ToBytes();
    EXPECT_TRUE(std::equal(canonical.begin(), canonical.end(), bytes.Data() + fullEnd + 1));

    // Read into another store: the full form registers the image, the reference then finds it.
    ImageStore target;
    Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
    Core::IO::StreamingContext readContext;
    // The two reads have to run in the order written, because the reference can be resolved only
    // after the full image has entered the target.
    Ref<ImageStoredImage> full = ImageStoredImage::ReadStream(&target, readContext, reader);
    Ref<ImageStoredImage> reference = ImageStoredImage::ReadStream(&target, readContext, reader);
    ASSERT_TRUE(full && reference);
    EXPECT_EQ(full->GetImage().Get(), reference->GetImage().Get());
    EXPECT_EQ(full->GetImage()->GetPixels()[2], 0xFF405060u + 2);
    // Registering the image counted one use, and resolving the reference counted the second.
    EXPECT_EQ(target.GetUseCount(IdentityA), 2);

    // Without a store a reference resolves to nothing.
    Core::IO::MemoryStreamReader again(bytes.Data() + fullEnd, 17);
    EXPECT_FALSE(ImageStoredImage::ReadStream(nullptr, readContext, again));
    EXPECT_FALSE(readContext.HasFailed());
}

TEST(ImageStoreTests, StoreNodeReadsItsImagesAndRejectsDamage)
{
    Core::IO::StreamingContext context;
    std::unique_ptr<BlockTree> node(BlockTree::Create(u"ImageStore", nullptr));
    MakeImage(IdentityA, 0xFF000000u)->WriteToBlockTree(context, node.get(), u"Image");
    // A child of another name between the two images is skipped and not treated as damage.
    BlockTree::Create(u"Other", node.get());
    MakeImage(IdentityB, 0xFF000000u)->WriteToBlockTree(context, node.get(), u"Image");
    std::unique_ptr<ImageStore> store(ImageStore::ReadTree(context, node.get()));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetEntryCount(), 2u);
    EXPECT_EQ(store->GetUseCount(IdentityB), 0);

    std::unique_ptr<BlockTree> renamed(BlockTree::Create(u"Images", nullptr));
    // A node of another name gives no store but leaves the context usable, so a caller can tell a
    // wrong node from a damaged one.
    EXPECT_EQ(ImageStore::ReadTree(context, renamed.get()), nullptr);
    EXPECT_FALSE(context.HasFailed());

    // Raw pixels that do not fill the stated size.
    TestFiles::TreeNode damaged("ImageStore");
    // A 2 × 2 image with four bytes a pixel needs 16 bytes, and this one has 15. One bad image
    // makes the whole store fail.
    damaged.Child("Image").Dword("W", 2).Dword("H", 2).Data("RGBA", TestFiles::Bytes(15, 0));
    auto tree = Parse(damaged);
    EXPECT_EQ(ImageStore::ReadTree(context, tree.get()), nullptr);
    EXPECT_TRUE(context.HasFailed());
}

TEST(ImageStoreTests, HandlesReleasedOnManyThreadsKeepTheCountRight)
{
    ImageStore store;
    // The use counted by Add keeps the entry alive. Without it, the release of a last handle on
    // one thread could remove the entry while another asks for it, and that thread would get null.
    store.Add(MakeImage(IdentityA, 0xFF000000u));
    auto work = std::async(std::launch::async, [&store] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back([&store] {
                for (int i = 0; i < 500; ++i)
                {
                    // Each pass takes a use and gives it back at the end of the scope, so 4 × 500
                    // passes must leave the count where it started. A lost update on either side
                    // would show in the final count.
                    Ref<ImageStoredImage> handle = ImageStoredImage::FromStore(&store, IdentityA);
                    if (!handle)
                        std::abort();
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    });
    // The task is ready once it has joined its four threads, so nothing changes the count while it
    // is checked.
    ASSERT_EQ(work.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(store.GetUseCount(IdentityA), 1);
}

TEST(ImageStoreTests, TexturedBlocksShareImagesAndMergeByImage)
{
    std::unique_ptr<ImageStore> store = StoreOf({MakeImage(IdentityA, 0xFF000000u), MakeImage(IdentityB, 0xFF0000FFu)});
    ASSERT_TRUE(store);
    const std::string a = "00112233-4455-6677-8899-AABBCCDDEEFF";
    const std::string b = "F0112233-4455-6677-8899-AABBCCDDEEFF";
    TestFiles::TreeNode node("BodyModel");
    // Four triangles with the images A, A, B, A arrive as three runs. Merging by image moves the
    // last one up to the first two, which gives A with three triangles and B with one.
    node.Dword("VNTMCPolygonCount", 4)
        .Data("VNTMCPolygons",
              TestFiles::Concatenate({TestFiles::ImagePolygonRecord(Tri0, a), TestFiles::ImagePolygonRecord(Tri1, a),
                                      TestFiles::ImagePolygonRecord(Tri2, b), TestFiles::ImagePolygonRecord(Tri0, a)}));
    auto tree = Parse(node);
    Core::IO::StreamingContext context;
    Ref<BodyModel> model = BodyModel::ReadTree(context, tree.get(), store.get());
    ASSERT_TRUE(model);
    EXPECT_FALSE(context.HasFailed());
    // Values from BodyModelHashes.py: the hash as read (blocks A, B, A) and after the merge (A with three
    // triangles in the order read, then B).
    EXPECT_EQ(model->GetContentHash(), 0x604E6382u);
    EXPECT_EQ(model->GetCurrentContentHash(), 0xF49BE446u);
    const auto& blocks = model->GetPolygonBlocks();
    ASSERT_EQ(blocks.Count(), 2u);
    EXPECT_EQ(blocks[0].Image->GetIdentity(), IdentityA);
    EXPECT_EQ(blocks[0].PolygonCount, 3u);
    EXPECT_EQ(blocks[1].Image->GetIdentity(), IdentityB);
    // Position 9 is the first corner of the fourth triangle, as each has three. After the merge
    // that is Tri2, which was read third.
    EXPECT_EQ(model->GetPositions()[9], V(Tri2.Positions[0]));
    // One entry per image, counted once for each block that holds it.
    EXPECT_EQ(store->GetUseCount(IdentityA), 1);
    EXPECT_EQ(store->GetUseCount(IdentityB), 1);

    // Written with the images in full and read into another project's store.
    ProjectSerializationContext writing;
    std::unique_ptr<BlockTree> root(BlockTree::Create(u"Root", nullptr));
    ASSERT_TRUE(model->WriteTree(writing, root.get(), u"BodyModel"));
    // An empty store can end up with two entries only if the written form holds both images in
    // full.
    ImageStore other;
    Ref<BodyModel> back = BodyModel::ReadTree(context, root->FindChild(u"BodyModel"), &other);
    ASSERT_TRUE(back);
    // Writing uses the merged blocks, so the hash as read of the new model equals the current hash
    // of the old one, not the hash of its first reading.
    EXPECT_EQ(back->GetContentHash(), model->GetCurrentContentHash());
    EXPECT_EQ(other.GetEntryCount(), 2u);
    EXPECT_EQ(back->GetPolygonBlocks()[1].Image->GetImage()->GetPixels()[1], 0xFF0000FFu + 1);

    // The stream form carries the same.
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    ProjectSerializationContext streaming;
    model->WriteStream(streaming, writer);
    Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
    // Declared before the model that uses it, because locals are destroyed in reverse order and
    // the handles of the model return their uses to this store.
    ImageStore third;
    Core::IO::StreamingContext streamContext(2021000000u);
    Ref<BodyModel> streamed = BodyModel::ReadStream(streamContext, reader, &third);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->GetContentHash(), model->GetCurrentContentHash());
    EXPECT_EQ(third.GetEntryCount(), 2u);

    model = nullptr;
    back = nullptr;
    // The blocks held the last uses, so releasing a model empties the store it was read with.
    EXPECT_EQ(store->GetEntryCount(), 0u);
    EXPECT_EQ(other.GetEntryCount(), 0u);
}

TEST(ImageStoreTests, StreamBlockReferencesResolveOnlyThroughTheStore)
{
    // One block whose image is a reference to identity A, then one triangle.
    TestFiles::ByteWriter out;
    // The last 1 and the identity are the 17 bytes of a stored reference, with no full image
    // anywhere before them in this stream.
    out.U32(1).U8(200).U8(200).U8(200).U8(255).U8(1).U8(1).Guid("00112233-4455-6677-8899-AABBCCDDEEFF");
    out.F32(0.2f).F32(0).U32(1);
    // A model without blocks starts with a block count of four bytes. Skipping them leaves the
    // arrays, which can then follow the block written by hand.
    const TestFiles::Bytes corners = TestFiles::BodyModelStream(
        TestFiles::StreamModel{{}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {}, {}, {}});
    // The arrays of a model without blocks: everything after its block count.
    out.Raw(TestFiles::Bytes(corners.begin() + 4, corners.end()));

    ImageStore holding;
    Ref<Image> a = MakeImage(IdentityA, 0xFF000000u);
    holding.Add(a);
    ImageStore lacking;
    const struct
    {
        const char* name;
        ImageStore* store;
        bool hasImage;
    } cases[] = {{"held", &holding, true}, {"not held", &lacking, false}, {"no store", nullptr, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs a new reader, as the one before has been read to the end of the model.
        Core::IO::MemoryStreamReader reader(out.Data().data(), std::uint32_t(out.Size()));
        Core::IO::StreamingContext context(2021000000u);
        Ref<BodyModel> model = BodyModel::ReadStream(context, reader, c.store);
        ASSERT_TRUE(model);
        // A reference that cannot be resolved costs the block its image and nothing else: the
        // model is still read and the block remains.
        EXPECT_FALSE(context.HasFailed());
        ASSERT_EQ(model->GetPolygonBlocks().Count(), 1u);
        EXPECT_EQ(bool(model->GetPolygonBlocks()[0].Image), c.hasImage);
        if (c.hasImage)
        {
            EXPECT_EQ(model->GetPolygonBlocks()[0].Image->GetImage().Get(), a.Get());
        }
    }
    // The model of the first case was destroyed at the end of its pass and gave its use back, so
    // the one from Add is left.
    EXPECT_EQ(holding.GetUseCount(IdentityA), 1);
}
