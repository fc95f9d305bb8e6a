/*
 * Tests a store that keeps body models under 32-bit keys with a use count per entry, and the
 * handles that share those models. A handle that is stored in a BodyModelStore holds one count of
 * its entry, and the entry goes when the last count is given back; a handle without a store just
 * holds its model. The tests go from bare counting through the handle calls, copying between
 * projects and use from several threads to the written forms. In those, a model appears in full
 * once and later by key, so reading depends on the order of writing. The last tests send the same
 * references through whole project files.
 */
#include "Model/Base/Geometry/BodyModelStore.h"

#include "Model/Base/BodyModelTesting.h"
#include "Model/Base/BodyTesting.h"
#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Model/Base/Document/ProjectSerializationContext.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{

using namespace BodyTesting;
using Core::IO::BlockTree;
using Core::Types::String;

std::unique_ptr<Project> NewProject()
{
    return Project::Create(nullptr);
}

// Store entries and their counts.

TEST(BodyModelStoreTest, EntriesCountTheirUsesAndGoAtZero)
{
    // The counts run 1 after Add, 2 after Acquire, 1 after the first Release, and after the second
    // the entry is gone. GetUseCount then gives -1, not 0, because 0 stands for an entry that
    // exists but has no user yet, as after reading a store node.
    BodyModelStore store;
    const Ref<BodyModel> model = BoxModel(1);
    // A null model is refused without taking the key, otherwise the next Add under 5 would fail as
    // well.
    EXPECT_FALSE(store.Add(5, nullptr));
    ASSERT_TRUE(store.Add(5, model));
    EXPECT_FALSE(store.Add(5, BoxModel(2)));
    EXPECT_EQ(store.GetUseCount(5), 1);
    EXPECT_EQ(store.Acquire(5).Get(), model.Get());
    EXPECT_EQ(store.GetUseCount(5), 2);
    EXPECT_FALSE(store.Acquire(6));
    // Releasing a key the store does not hold must do nothing; the count of key 5 is still 2
    // afterwards and only the next line lowers it.
    store.Release(6);
    store.Release(5);
    EXPECT_EQ(store.GetUseCount(5), 1);
    store.Release(5);
    EXPECT_EQ(store.GetUseCount(5), -1);
    EXPECT_FALSE(store.Acquire(5));
    EXPECT_EQ(store.GetEntryCount(), 0u);
    // The entry let go of its model: only this test holds it now.
    EXPECT_EQ(model->ReferenceCount(), 1u);
}

TEST(BodyModelStoreTest, ObtainAndInsertShareOrKeepApartByTheRules)
{
    const Ref<BodyModel> first = BoxModel(1);
    struct Case
    {
        const char* name;
        // What the second call is given and which kind of call it is.
        Ref<BodyModel> second;
        bool insert;
        // The second handle holds the first model, is stored, and the entry's count after it.
        bool sharesFirst;
        bool stored;
        std::int32_t count;
    };
    // Obtain compares content when the key is taken: an equal model is swapped for the stored one
    // and the count goes to 2, while a different shape keeps its own model in a handle without a
    // store and the count stays 1. Insert never shares, so even an equal model under a held key
    // ends up in an unstored handle.
    const Case cases[] = {
        {"obtain the same model", first, false, true, true, 2},
        {"obtain an equal model read elsewhere", BoxModel(1), false, true, true, 2},
        {"obtain another shape under the key", BoxModel(3), false, false, false, 1},
        {"insert under a key that is held", BoxModel(1), true, false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BodyModelStore store;
        // The first handle always creates the entry, since the store is new for each case; this is
        // the 1 that the expected counts start from.
        const Ref<StoredBodyModel> a = StoredBodyModel::Obtain(9, first, &store);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->GetStore(), &store);
        const Ref<StoredBodyModel> b =
            c.insert ? StoredBodyModel::Insert(9, c.second, &store) : StoredBodyModel::Obtain(9, c.second, &store);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->GetModel().Get() == first.Get(), c.sharesFirst);
        if (!c.sharesFirst)
        {
            EXPECT_EQ(b->GetModel().Get(), c.second.Get());
        }
        EXPECT_EQ(b->GetStore() != nullptr, c.stored);
        // A handle that was kept out of the store still reports the key it was asked for.
        EXPECT_EQ(b->GetHash(), 9);
        EXPECT_EQ(store.GetUseCount(9), c.count);
    }
}

TEST(BodyModelStoreTest, HandlesWithoutModelOrStore)
{
    // A null model gives no handle at all, whichever call is used, and a failed Lookup must not
    // leave an entry behind. A null store is different: Obtain still gives a handle, only one that
    // is not counted anywhere.
    BodyModelStore store;
    EXPECT_FALSE(StoredBodyModel::Insert(1, nullptr, &store));
    EXPECT_FALSE(StoredBodyModel::Obtain(1, nullptr, &store));
    EXPECT_FALSE(StoredBodyModel::Lookup(1, &store));
    EXPECT_FALSE(StoredBodyModel::Lookup(1, nullptr));
    EXPECT_EQ(store.GetEntryCount(), 0u);
    const Ref<StoredBodyModel> loose = StoredBodyModel::Obtain(1, BoxModel(1), nullptr);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->GetStore(), nullptr);
}

TEST(BodyModelStoreTest, TheLastHandleRemovesItsEntry)
{
    BodyModelStore store;
    Ref<StoredBodyModel> a = StoredBodyModel::Insert(3, BoxModel(1), &store);
    Ref<StoredBodyModel> b = StoredBodyModel::Lookup(3, &store);
    ASSERT_TRUE(b);
    EXPECT_EQ(store.GetUseCount(3), 2);
    a.Reset();
    // The temporary handle takes a count and gives it back within this statement, so b is again
    // the only user when it is reset below.
    EXPECT_TRUE(StoredBodyModel::Lookup(3, &store));
    b.Reset();
    EXPECT_FALSE(StoredBodyModel::Lookup(3, &store));
    EXPECT_EQ(store.GetEntryCount(), 0u);
}

TEST(BodyModelStoreTest, CopyToProjectTargets)
{
    // The projects are declared before the handles, so they are destroyed after them and each
    // handle can still give its count back to a living store.
    auto source = NewProject();
    auto holder = NewProject();
    auto empty = NewProject();
    const Ref<BodyModel> model = BoxModel(2);
    const std::int32_t key = KeyOf(model);
    const Ref<StoredBodyModel> handle = StoredBodyModel::Obtain(key, model, &source->GetBodyModelStore());

    // The same project: the very handle.
    EXPECT_EQ(StoredBodyModel::CopyToProject(handle, source.get()).Get(), handle.Get());
    // A project whose store has the key: its model, not a clone.
    const Ref<BodyModel> held = BoxModel(2);
    // The two boxes have equal content but are separate objects, so comparing pointers shows which
    // of them the copy took.
    const Ref<StoredBodyModel> own = StoredBodyModel::Obtain(key, held, &holder->GetBodyModelStore());
    const Ref<StoredBodyModel> shared = StoredBodyModel::CopyToProject(handle, holder.get());
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->GetModel().Get(), held.Get());
    EXPECT_EQ(shared->GetStore(), &holder->GetBodyModelStore());
    EXPECT_EQ(holder->GetBodyModelStore().GetUseCount(key), 2);
    // A project without the key: one clone, which a second copy of the key then shares.
    const Ref<StoredBodyModel> cloned = StoredBodyModel::CopyToProject(handle, empty.get());
    ASSERT_TRUE(cloned);
    EXPECT_NE(cloned->GetModel().Get(), model.Get());
    EXPECT_TRUE(cloned->GetModel()->HasSameContent(*model));
    EXPECT_EQ(cloned->GetHash(), key);
    // The source store already holds an equal model under this key, so this is a second handle on
    // the same entry. Copying it must find the clone made above: the count in the empty project
    // goes from 1 to 2 and no second clone is made.
    const Ref<StoredBodyModel> other = StoredBodyModel::Obtain(key, BoxModel(2), &source->GetBodyModelStore());
    const Ref<StoredBodyModel> again = StoredBodyModel::CopyToProject(other, empty.get());
    EXPECT_EQ(again->GetModel().Get(), cloned->GetModel().Get());
    EXPECT_EQ(empty->GetBodyModelStore().GetUseCount(key), 2);
    // No project: an unstored clone; an unstored handle stays itself.
    const Ref<StoredBodyModel> loose = StoredBodyModel::CopyToProject(handle, nullptr);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->GetStore(), nullptr);
    EXPECT_EQ(StoredBodyModel::CopyToProject(loose, nullptr).Get(), loose.Get());
    EXPECT_FALSE(StoredBodyModel::CopyToProject(nullptr, empty.get()));
}

// Many keys that share home places in the index, dropped in an order that leaves holes in every run of places
// and wraps around the table's end: every key left is still found with its own model, every key dropped is gone,
// and keys added again take the room of the dropped ones.
TEST(BodyModelStoreTest, ManyKeysComeAndGoInAnyOrder)
{
    const Ref<BodyModel> models[] = {BoxModel(1), BoxModel(2), BoxModel(3)};
    struct Case
    {
        const char* name;
        std::int32_t (*key)(std::int32_t i);
    };
    // The key functions must give distinct keys for all i, or Insert would return unstored
    // handles. The largest shifted key is 2999 * 65536 = 196542464, which fits in 32 bits, and the
    // negative keys run from -1 down to -20994. The last one multiplies in unsigned arithmetic,
    // where overflow wraps, and its odd factor keeps different i apart.
    const Case cases[] = {
        {"consecutive keys", [](std::int32_t i) { return i; }},
        {"keys equal in their low 16 bits", [](std::int32_t i) { return i << 16; }},
        {"negative keys", [](std::int32_t i) { return -1 - i * 7; }},
        {"keys spread like content hashes",
         [](std::int32_t i) { return static_cast<std::int32_t>(0x9E3779B9u * static_cast<std::uint32_t>(i + 1)); }},
    };
    constexpr std::int32_t Keys = 3000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BodyModelStore store;
        std::vector<Ref<StoredBodyModel>> handles;
        for (std::int32_t i = 0; i < Keys; ++i)
            handles.push_back(StoredBodyModel::Insert(c.key(i), models[i % 3], &store));
        ASSERT_EQ(store.GetEntryCount(), static_cast<std::uint32_t>(Keys));
        // Every third key from the end down, then every other key from the start up.
        for (std::int32_t i = Keys - 1; i >= 0; i -= 3)
            handles[i].Reset();
        // The first pass dropped the 1000 indices with i % 3 == 2, from 2999 down to 2. This one
        // takes the 1500 even indices, 500 of which are empty already and are reset again without
        // effect. What stays is i % 6 equal to 1 or 3, which is 1000 handles.
        for (std::int32_t i = 0; i < Keys; i += 2)
            handles[i].Reset();
        std::uint32_t left = 0;
        for (std::int32_t i = 0; i < Keys; ++i)
        {
            const std::int32_t key = c.key(i);
            // Looking a key up adds a count for as long as found lives, so a kept key shows 2
            // here: its own handle and this one. For a dropped key the lookup must neither find
            // nor create anything, hence -1.
            const Ref<StoredBodyModel> found = StoredBodyModel::Lookup(key, &store);
            if (handles[i])
            {
                ++left;
                ASSERT_TRUE(found) << i;
                EXPECT_EQ(found->GetModel().Get(), models[i % 3].Get()) << i;
                EXPECT_EQ(found->GetHash(), key);
                EXPECT_EQ(store.GetUseCount(key), 2) << i;
            }
            else
            {
                EXPECT_FALSE(found) << i;
                EXPECT_EQ(store.GetUseCount(key), -1) << i;
            }
        }
        EXPECT_EQ(store.GetEntryCount(), left);
        // The dropped keys again, now with the next model each.
        for (std::int32_t i = 0; i < Keys; ++i)
        {
            // The model differs from the one the key had before; key index 2, for instance, had
            // models[2] and now gets models[0]. Were the old entry still there, Obtain would see
            // other content and return an unstored handle, which the GetStore check below would
            // catch.
            if (!handles[i])
                handles[i] = StoredBodyModel::Obtain(c.key(i), models[(i + 1) % 3], &store);
        }
        EXPECT_EQ(store.GetEntryCount(), static_cast<std::uint32_t>(Keys));
        for (std::int32_t i = 0; i < Keys; ++i)
        {
            ASSERT_EQ(handles[i]->GetStore(), &store) << i;
            const Ref<StoredBodyModel> found = StoredBodyModel::Lookup(c.key(i), &store);
            ASSERT_TRUE(found) << i;
            EXPECT_EQ(found->GetModel().Get(), handles[i]->GetModel().Get()) << i;
        }
        handles.clear();
        EXPECT_EQ(store.GetEntryCount(), 0u);
    }
    // Only the array holds the models now, so a higher count would mean that an entry or handle
    // had kept a reference after its removal.
    for (const Ref<BodyModel>& model : models)
        EXPECT_EQ(model->ReferenceCount(), 1u);
}

// Handles made and dropped on several threads at once: every entry is counted exactly (the last handle of a key
// removes it, none is removed while a handle holds it), also under the thread sanitizer.
TEST(BodyModelStoreConcurrencyTest, HandlesComeAndGoOnSeveralThreads)
{
    BodyModelStore store;
    std::vector<Ref<BodyModel>> models;
    for (int i = 0; i < 4; ++i)
        models.push_back(BoxModel(1.0f + i));
    // One handle per key held throughout: those entries must survive every other release.
    std::vector<Ref<StoredBodyModel>> kept;
    for (int i = 0; i < 2; ++i)
        kept.push_back(StoredBodyModel::Obtain(i, models[i], &store));
    // Each thread writes only its own element, so the counters need no lock, and the expectations
    // on them run on the main thread after the joins.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value because the loop variable changes while the
        // threads run. The rest is captured by reference and outlives the threads, which are
        // joined before the test ends.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round)
            {
                // In the same round the four threads use four different keys, for example 1, 2, 3
                // and 0 in round 5, but they drift apart and so meet on the same key. Keys 0 and 1
                // stay held by the kept handles, while the entries of keys 2 and 3 may vanish and
                // be made again at any moment.
                const int key = (round + t) % 4;
                Ref<StoredBodyModel> a = StoredBodyModel::Obtain(key, models[key], &store);
                Ref<StoredBodyModel> b = StoredBodyModel::Lookup(key, &store);
                // All threads offer the same model object for a key, so Obtain either shares the
                // entry or creates it; a handle without the store, or with another model, means
                // that two threads got in each other's way.
                if (!a || a->GetModel().Get() != models[key].Get() || a->GetStore() != &store ||
                    (b && b->GetModel().Get() != models[key].Get()))
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(wrong[t], 0) << t;
    // Once the threads are done, each kept key has exactly its one kept handle and the other two
    // keys have no entry. A lost or doubled count on any round would show here.
    EXPECT_EQ(store.GetUseCount(0), 1);
    EXPECT_EQ(store.GetUseCount(1), 1);
    EXPECT_EQ(store.GetUseCount(2), -1);
    EXPECT_EQ(store.GetUseCount(3), -1);
    kept.clear();
    EXPECT_EQ(store.GetEntryCount(), 0u);
}

// Threads that each add and drop keys of their own while the others do the same: the index grows and closes its
// holes under every thread's lookups, and no thread ever finds another's model under its keys.
TEST(BodyModelStoreConcurrencyTest, KeysAddedAndDroppedOnSeveralThreads)
{
    BodyModelStore store;
    constexpr int Threads = 4;
    constexpr int KeysPerThread = 200;
    std::vector<Ref<BodyModel>> models;
    for (int t = 0; t < Threads; ++t)
        models.push_back(BoxModel(1.0f + t));
    // One counter per thread, written by that thread alone and read after the joins.
    std::vector<int> wrong(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
    {
        threads.emplace_back([&, t] {
            // This list belongs to one thread. It is emptied at the end of each round, so that
            // held[k] matches key k * Threads + t again in the next one.
            std::vector<Ref<StoredBodyModel>> held;
            for (int round = 0; round < 3; ++round)
            {
                for (int k = 0; k < KeysPerThread; ++k)
                    held.push_back(StoredBodyModel::Obtain(k * Threads + t, models[t], &store));
                // The keys of a thread all have the remainder t when divided by 4, such as 1, 5, 9
                // up to 797 for thread 1, so the threads never share an entry. Up to 800 keys can
                // be in the index at once, and it changes under these lookups.
                for (int k = 0; k < KeysPerThread; ++k)
                {
                    const Ref<StoredBodyModel> found = StoredBodyModel::Lookup(k * Threads + t, &store);
                    if (!found || found->GetModel().Get() != models[t].Get() || held[k]->GetStore() != &store)
                        ++wrong[t];
                }
                // Every other key goes, then the rest.
                for (int k = 0; k < KeysPerThread; k += 2)
                    held[k].Reset();
                // The odd keys must have survived the removal of their even neighbours. Their
                // count is exactly 1, because the lookup handles above are gone and no other
                // thread uses these keys.
                for (int k = 1; k < KeysPerThread; k += 2)
                {
                    if (store.GetUseCount(k * Threads + t) != 1)
                        ++wrong[t];
                }
                held.clear();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(wrong[t], 0) << t;
    EXPECT_EQ(store.GetEntryCount(), 0u);
}

// Reference forms.

TEST(BodyModelReferenceTest, WrittenOnceInFullThenByKeyUnstoredAlwaysInFull)
{
    auto project = NewProject();
    const Ref<BodyModel> model = BoxModel(1);
    const std::int32_t key = KeyOf(model);
    // The two stored handles share one entry, while the loose one has the same model and key but
    // no store. That is the only difference that can decide how it is written.
    const Ref<StoredBodyModel> first = StoredBodyModel::Obtain(key, model, &project->GetBodyModelStore());
    const Ref<StoredBodyModel> second = StoredBodyModel::Lookup(key, &project->GetBodyModelStore());
    const Ref<StoredBodyModel> loose = StoredBodyModel::Insert(key, model, nullptr);
    // One context serves all four writes, since it is what carries the knowledge that a stored
    // model was already written in full.
    ProjectSerializationContext context;
    std::unique_ptr<BlockTree> root(BlockTree::Create(String(u"Objects"), nullptr));
    const String body(u"Body"), hash(u"BodyModelHash");
    struct Written
    {
        const StoredBodyModel* handle;
        bool full;
    };
    const Written order[] = {{first.Get(), true}, {second.Get(), false}, {loose.Get(), true}, {loose.Get(), true}};
    for (const Written& w : order)
    {
        BlockTree* element = BlockTree::Create(String(u"Element"), root.get());
        ASSERT_TRUE(w.handle->WriteTree(context, element, body, hash));
        // Exactly one of the two children is present: the body for a full form, the 4-byte key
        // otherwise.
        EXPECT_EQ(element->FindChild(body) != nullptr, w.full);
        const BlockTree* key4 = element->FindChild(hash);
        ASSERT_EQ(key4 != nullptr, !w.full);
        if (key4)
        {
            std::int32_t value = 0;
            ASSERT_EQ(key4->GetSize(), 4u);
            // The block's data is plain bytes, so the value is copied out instead of being read
            // through a cast pointer.
            std::memcpy(&value, key4->GetData(), 4);
            EXPECT_EQ(value, static_cast<std::int32_t>(model->GetCurrentContentHash()));
        }
    }
    EXPECT_FALSE(context.HasFailed());

    // Read back into another project, in order: the full form registers the model, the key form shares it.
    auto target = NewProject();
    Core::IO::StreamingContext reading;
    std::vector<Ref<StoredBodyModel>> read;
    // The elements must be read in the order they were written, because the second one holds only
    // a key and needs the model that the first has registered. The handles are kept in the list so
    // that the entry stays alive in between.
    for (const BlockTree* element : root->GetChildren())
        read.push_back(StoredBodyModel::ReadTree(reading, element, target.get(), body, hash));
    ASSERT_EQ(read.size(), 4u);
    for (const auto& handle : read)
        ASSERT_TRUE(handle);
    EXPECT_EQ(read[1]->GetModel().Get(), read[0]->GetModel().Get());
    EXPECT_TRUE(read[0]->GetModel()->HasSameContent(*model));
    // All four count, including the two written from the unstored handle: on reading, their full
    // bodies have equal content and join the entry of the first.
    EXPECT_EQ(target->GetBodyModelStore().GetUseCount(key), 4);
}

TEST(BodyModelReferenceTest, StreamFormRoundTripsSharing)
{
    auto project = NewProject();
    const Ref<BodyModel> model = BoxModel(1, 2, 3);
    const std::int32_t key = KeyOf(model);
    const Ref<StoredBodyModel> a = StoredBodyModel::Obtain(key, model, &project->GetBodyModelStore());
    const Ref<StoredBodyModel> b = StoredBodyModel::Lookup(key, &project->GetBodyModelStore());
    Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
    Core::IO::MemoryStreamWriter writer(&bytes);
    ProjectSerializationContext context(Project::NewestStreamVersion);
    a->WriteStream(context, writer);
    const std::uint32_t firstSize = bytes.Count();
    b->WriteStream(context, writer);
    ASSERT_FALSE(context.HasFailed());
    // The short form takes 5 bytes: one leading byte, 1 for a key and 0 for a full model, and the
    // 4 bytes of the key.
    ASSERT_EQ(bytes.Count() - firstSize, 5u);
    EXPECT_EQ(bytes[0], 0u);
    EXPECT_EQ(bytes[firstSize], 1u);

    auto target = NewProject();
    Core::IO::StreamingContext reading(Project::NewestStreamVersion);
    Core::IO::MemoryStreamReader reader(bytes.Data(), bytes.Count());
    // Both reads use the same reader and project. The first leaves the reader at the start of the
    // short form and x holds the entry that the second read then shares; nothing may remain unread
    // after it.
    const Ref<StoredBodyModel> x = StoredBodyModel::ReadStream(reading, reader, target.get());
    const Ref<StoredBodyModel> y = StoredBodyModel::ReadStream(reading, reader, target.get());
    ASSERT_TRUE(x);
    ASSERT_TRUE(y);
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(x->GetModel().Get(), y->GetModel().Get());
    EXPECT_EQ(target->GetBodyModelStore().GetUseCount(key), 2);
}

TEST(BodyModelReferenceTest, KeysTheStoreDoesNotKnow)
{
    // Key 77 is never registered in this project, so it stays unknown through all cases. The found
    // column is for the tree form, which can hold a key and a body side by side.
    auto project = NewProject();
    const TestFiles::BodyModelContent box{{BodyModelTesting::Tri0, BodyModelTesting::Tri1}, {}};
    struct Case
    {
        const char* name;
        TestFiles::BodyModelReferenceRecord reference;
        bool withProject;
        bool found;
    };
    const Case cases[] = {
        {"unknown key, no body", {77, std::nullopt}, true, false},
        {"unknown key, a body to fall back on", {77, box}, true, true},
        {"a key without a project to resolve it", {77, std::nullopt}, false, false},
        {"a body without a project", {std::nullopt, box}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestFiles::TreeNode element("Element");
        TestFiles::AddBodyModelReference(element, "Body", "BodyModelHash", c.reference);
        auto tree = BodyModelTesting::Parse(element);
        Core::IO::StreamingContext context;
        const Ref<StoredBodyModel> handle = StoredBodyModel::ReadTree(
            context, tree.get(), c.withProject ? project.get() : nullptr, String(u"Body"), String(u"BodyModelHash"));
        EXPECT_EQ(static_cast<bool>(handle), c.found);
        // An unresolved key yields an empty handle but does not count as a failed read.
        EXPECT_FALSE(context.HasFailed());

        const TestFiles::Bytes bytes = TestFiles::BodyModelReferenceStream(c.reference);
        Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        Core::IO::StreamingContext streaming(Project::NewestStreamVersion);
        const Ref<StoredBodyModel> streamed =
            StoredBodyModel::ReadStream(streaming, reader, c.withProject ? project.get() : nullptr);
        // The stream holds either the key or the body, never both: a key it does not know gives nothing.
        EXPECT_EQ(static_cast<bool>(streamed), !c.reference.hash.has_value());
    }
}

TEST(BodyModelReferenceTest, ACutStreamGivesNothing)
{
    auto project = NewProject();
    const TestFiles::Bytes whole =
        TestFiles::BodyModelReferenceStream({std::nullopt, TestFiles::BodyModelContent{{BodyModelTesting::Tri0}, {}}});
    // The cuts fall before the leading byte, right after it, in the middle of the model and one
    // byte before its end. The reader is told only the shortened length.
    for (std::size_t length : {std::size_t(0), std::size_t(1), whole.size() / 2, whole.size() - 1})
    {
        SCOPED_TRACE(length);
        Core::IO::MemoryStreamReader reader(whole.data(), static_cast<std::uint32_t>(length));
        Core::IO::StreamingContext context(Project::NewestStreamVersion);
        EXPECT_FALSE(StoredBodyModel::ReadStream(context, reader, project.get()));
    }
    // None of the cut reads may leave a partly read model registered.
    EXPECT_EQ(project->GetBodyModelStore().GetEntryCount(), 0u);
}

// The store node.

TEST(BodyModelStoreNodeTest, EntriesStartUnusedUnderTheStoredKey)
{
    const TestFiles::BodyModelContent a{{BodyModelTesting::Tri0}, {}};
    const TestFiles::BodyModelContent b{{BodyModelTesting::Tri1}, {}};
    // Of the six records only the first and the last become entries, so the expected count is 2.
    const TestFiles::TreeNode node = TestFiles::BodyModelStoreTree({
        {11, a},
        {12, std::nullopt}, // no model: nothing
        {std::nullopt, b},  // no key: nothing
        {13, b, "Other"},   // another name: nothing
        {11, b},            // a key taken already: ignored
        {14, b},
    });
    auto tree = BodyModelTesting::Parse(node);
    Core::IO::StreamingContext context;
    // The result of ReadTree is a raw pointer that the caller owns.
    std::unique_ptr<BodyModelStore> store(BodyModelStore::ReadTree(context, tree.get(), nullptr));
    ASSERT_TRUE(store);
    EXPECT_FALSE(context.HasFailed());
    EXPECT_EQ(store->GetEntryCount(), 2u);
    EXPECT_EQ(store->GetUseCount(11), 0);
    EXPECT_EQ(store->GetUseCount(14), 0);
    EXPECT_EQ(store->GetUseCount(12), -1);
    EXPECT_EQ(store->GetUseCount(13), -1);
    // The first entry of key 11 holds a's triangle.
    Ref<StoredBodyModel> handle = StoredBodyModel::Lookup(11, store.get());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetModel()->GetPositions()[1].x, BodyModelTesting::Tri0.Positions[1][0]);
    EXPECT_EQ(store->GetUseCount(11), 1);
    // The entry was read with count 0 and waited for its first user. Once that user goes it is
    // removed like any other, so the count goes 0, 1, and then -1 instead of back to 0.
    handle.Reset();
    EXPECT_EQ(store->GetUseCount(11), -1);
}

TEST(BodyModelStoreNodeTest, ForeignNodesAndDamage)
{
    Core::IO::StreamingContext context;
    auto other = BodyModelTesting::Parse(TestFiles::TreeNode("ImageStore"));
    // A node of another name gives null without marking the context as failed. This has to be
    // checked first, since the damaged store below marks the same context for good.
    EXPECT_EQ(BodyModelStore::ReadTree(context, other.get(), nullptr), nullptr);
    EXPECT_FALSE(context.HasFailed());

    TestFiles::BodyModelContent damaged{{BodyModelTesting::Tri0}, {}, 5};
    auto broken =
        BodyModelTesting::Parse(TestFiles::BodyModelStoreTree({{1, TestFiles::BodyModelContent{}}, {2, damaged}}));
    // One damaged entry refuses the whole store, even though another record comes before it.
    EXPECT_EQ(BodyModelStore::ReadTree(context, broken.get(), nullptr), nullptr);
    EXPECT_TRUE(context.HasFailed());
}

// Stores in project files.

struct ShapedRead
{
    std::unique_ptr<Project> project;
    std::int32_t error = 0;
    // The number of body models the context held when the read ended, also filled in when the read
    // failed.
    std::uint32_t retained = 0;
};

// Writes the record to a temporary file and reads it back as a project. The retain flag is static
// and seen by the test objects during the read, so it is set before and cleared after it, or the
// next read would inherit it.
ShapedRead ReadShaped(const TestFiles::ProjectFileRecord& record, bool retain)
{
    ShapedReadersScope readers;
    ShapedObject::retain = retain;
    TestSupport::TemporaryFolder folder;
    const std::string path = folder / "show.k4p";
    // An ASSERT would not compile here, as it returns nothing from a function that has a result.
    EXPECT_TRUE(TestFiles::WriteFile(path, TestFiles::ProjectFile(record)));
    ProjectDeserializationContext context;
    ShapedRead result;
    result.project = Project::ReadFile(context, String::FromUtf8(path), &result.error);
    // Has to be taken here, because the context ends with this function while the project is
    // handed to the caller.
    result.retained = context.GetBodyModels().Count();
    ShapedObject::retain = false;
    return result;
}

TestFiles::TestObjectRecord Shaped(std::uint32_t marker, TestFiles::BodyModelReferenceRecord body)
{
    TestFiles::TestObjectRecord object;
    object.marker = marker;
    object.body = std::move(body);
    return object;
}

// Objects of another type stay in the list as null, so positions and size match the project's own
// list. The pointers are borrowed and valid only as long as the project.
std::vector<const ShapedObject*> ShapedObjects(const Project& project)
{
    std::vector<const ShapedObject*> objects;
    for (const Selectable* selectable : project.Objects)
        objects.push_back(dynamic_cast<const ShapedObject*>(selectable));
    return objects;
}

TEST(BodyModelStoreProjectTest, ObjectsShareTheStoredModelsOfTheFile)
{
    const TestFiles::BodyModelContent box{{BodyModelTesting::Tri0, BodyModelTesting::Tri2}, {}};
    for (const bool treeForm : {true, false})
    {
        SCOPED_TRACE(treeForm ? "tree" : "stream");
        TestFiles::ProjectFileRecord record;
        record.treeForm = treeForm;
        record.version = treeForm ? 210000000u : Project::NewestStreamVersion;
        if (treeForm)
        {
            // The shared model lies in the store node; the objects name it by key.
            record.bodyModelStores = {{{41, box}}};
            record.objects = {Shaped(1, {41, std::nullopt}), Shaped(2, {41, std::nullopt})};
        }
        else
        {
            // The first object carries the model; the second names its content key, known by then.
            const ShapedRead probe = ReadShaped(
                [&] {
                    // A copy of the record with the first object alone is read once to learn the
                    // key the reader gives this body. The real file then names that key in its
                    // second object.
                    TestFiles::ProjectFileRecord first = record;
                    first.objects = {Shaped(1, {std::nullopt, box})};
                    return first;
                }(),
                false);
            ASSERT_TRUE(probe.project);
            // Reading the same body again gives the same key, which is why the key from the probe
            // also holds for the file read below.
            const std::int32_t key = ShapedObjects(*probe.project)[0]->Handle()->GetHash();
            record.objects = {Shaped(1, {std::nullopt, box}), Shaped(2, {key, std::nullopt})};
        }
        const ShapedRead read = ReadShaped(record, false);
        ASSERT_TRUE(read.project) << read.error;
        const auto objects = ShapedObjects(*read.project);
        // A project read from a block tree ends with the default haze volume.
        ASSERT_EQ(objects.size(), treeForm ? 3u : 2u);
        ASSERT_TRUE(objects[0] && objects[1]);
        ASSERT_TRUE(objects[0]->Handle());
        ASSERT_TRUE(objects[1]->Handle());
        EXPECT_EQ(objects[0]->Handle()->GetModel().Get(), objects[1]->Handle()->GetModel().Get());
        EXPECT_EQ(objects[0]->Handle()->GetStore(), &read.project->GetBodyModelStore());
        // The key is taken from the handle because it differs between the forms. The count is 2 in
        // both: a store node's entry starts at 0 and gets two users, while in the stream the first
        // object creates the entry and the second joins it.
        EXPECT_EQ(read.project->GetBodyModelStore().GetUseCount(objects[0]->Handle()->GetHash()), 2);
    }
}

TEST(BodyModelStoreProjectTest, AStoreNodeAfterTheObjectsLeavesTheirHandlesValid)
{
    const TestFiles::BodyModelContent box{{BodyModelTesting::Tri0}, {}};
    TestFiles::ProjectFileRecord record;
    record.treeForm = true;
    record.version = 210000000;
    record.objects = {Shaped(1, {std::nullopt, box})};
    record.bodyModelStores = {{{5, TestFiles::BodyModelContent{{BodyModelTesting::Tri1}, {}}}}};
    record.storesAfterObjects = true;
    ShapedRead read = ReadShaped(record, false);
    ASSERT_TRUE(read.project) << read.error;
    const ShapedObject* object = ShapedObjects(*read.project)[0];
    ASSERT_TRUE(object && object->Handle());
    // The object was read before the store node, so its handle was registered in the store the
    // project had at that time. Reading the node then gives the project a different store, whose
    // entry 5 nobody uses, and the earlier one has to live on for the handle.
    BodyModelStore* earlier = object->Handle()->GetStore();
    ASSERT_NE(earlier, nullptr);
    EXPECT_NE(earlier, &read.project->GetBodyModelStore());
    EXPECT_EQ(read.project->GetBodyModelStore().GetUseCount(5), 0);
    // The store the object's handle counts is still there (a freed one would fail under the address sanitizer).
    EXPECT_EQ(earlier->GetUseCount(object->Handle()->GetHash()), 1);
    // Destroys the project inside the test, so that the object's handle gives back its count to
    // the earlier store here. Both object and earlier are invalid from this line on.
    read.project.reset();
}

TEST(BodyModelStoreProjectTest, AFailedReadGivesBackTheHandlesItRegistered)
{
    TestFiles::ProjectFileRecord record;
    record.treeForm = true;
    record.version = 210000000;
    // The first object is sound and registers its handle before the damaged second one makes the
    // read fail, so there is something to give back.
    record.objects = {Shaped(1, {std::nullopt, TestFiles::BodyModelContent{{BodyModelTesting::Tri0}, {}}}),
                      Shaped(2, {std::nullopt, TestFiles::BodyModelContent{{BodyModelTesting::Tri1}, {}, 9}})};
    const ShapedRead failed = ReadShaped(record, true);
    EXPECT_FALSE(failed.project);
    EXPECT_EQ(failed.error, Project::ReadFailed);
    EXPECT_EQ(failed.retained, 0u);

    // Without the damaged object the same file reads well and one model is retained. This shows
    // that the 0 above comes from the cleanup after the failure and not from a file that never
    // retains anything.
    record.objects.pop_back();
    const ShapedRead read = ReadShaped(record, true);
    ASSERT_TRUE(read.project);
    EXPECT_EQ(read.retained, 1u);
}

} // namespace
