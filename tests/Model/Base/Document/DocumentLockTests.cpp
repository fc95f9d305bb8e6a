/*
 * Threads take, nest and give up reads and changes of a document, and the tests check who gets in,
 * who waits and who goes first. A helper thread reports when it is inside, and the test thread
 * moves on once an atomic flag or the document's count of waiting threads shows the state it
 * needs. A document is declared before the threads that use it, because they have to be joined
 * before it goes. The bodies run inside RunWithTimeout, since a wrong grant order would leave
 * threads waiting for each other forever.
 */
#include "Model/Base/DocumentTesting.h"

#include <gtest/gtest.h>

#include <memory>

using namespace DocumentTesting;

namespace
{

// A thread that takes the document's lock on request and keeps it until told to let go.
class Holder
{
public:
    enum class Kind
    {
        Read,
        Change
    };

    Holder(Document& document, Kind kind) : document(document), kind(kind)
    {
        // The thread starts in the constructor's body, so document, kind and both flags are
        // initialised before it can read them. It captures this, so a holder has to stay at one
        // address until its thread is joined.
        thread = std::thread([this] {
            if (this->kind == Kind::Read)
                this->document.BeginRead();
            else
                this->document.BeginChange(Document::BeginNewGroup);
            // Set after the begin call has returned and cleared before the end call, so true means
            // that the hold is granted and not yet given up. False can also mean that the thread
            // has not reached the lock yet, which is why the tests pair it with the waiting count.
            inside = true;
            while (!release)
                std::this_thread::yield();
            inside = false;
            if (this->kind == Kind::Read)
                this->document.EndRead();
            else
                this->document.EndChange(Document::EndCommit);
        });
    }
    // A std::thread that is still joinable when destroyed ends the program, so the destructor has
    // to join it if the test has not called Release itself.
    ~Holder() { Release(); }
    void Release()
    {
        // The flag has to be set before the join, or the thread would spin on it forever. On
        // return the hold is gone, because the thread calls its end function before it finishes. A
        // second call finds nothing to join and returns.
        release = true;
        if (thread.joinable())
            thread.join();
    }

    Document& document;
    const Kind kind;
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::thread thread;
};

} // namespace

// Two reads need two ends, and IsReading falls only with the second. Reads and changes are tracked
// apart, so one thread can be reading, changing, both or neither.
TEST(DocumentLock, ReadAndChangeNestOnOneThread)
{
    RunWithTimeout([] {
        TestDocument document;
        EXPECT_FALSE(document.IsReading());
        EXPECT_FALSE(document.IsChanging());

        document.BeginRead();
        document.BeginRead();
        EXPECT_TRUE(document.IsReading());
        document.EndRead();
        EXPECT_TRUE(document.IsReading());
        document.EndRead();
        EXPECT_FALSE(document.IsReading());

        document.BeginChange(Document::BeginNewGroup);
        EXPECT_TRUE(document.IsChanging());
        // A read inside the thread's own change is granted at once and counted in its slot.
        document.BeginRead();
        EXPECT_TRUE(document.IsReading());
        // A change inside a change only nests.
        document.BeginChange(Document::BeginNewGroup);
        document.EndChange(Document::EndCommit);
        EXPECT_TRUE(document.IsChanging());
        document.EndRead();
        EXPECT_FALSE(document.IsReading());
        document.EndChange(Document::EndCommit);
        EXPECT_FALSE(document.IsChanging());

        // Unbalanced ends by a thread without a slot do nothing.
        document.EndRead();
        document.EndChange(Document::EndCommit);
        EXPECT_FALSE(document.IsReading());
    });
}

TEST(DocumentLock, ReadsOfSeveralThreadsOverlapAndAChangeWaitsForThem)
{
    RunWithTimeout([] {
        TestDocument document;
        Holder first(document, Holder::Kind::Read);
        Holder second(document, Holder::Kind::Read);
        ASSERT_TRUE(WaitUntil([&] { return first.inside && second.inside; }));

        Holder writer(document, Holder::Kind::Change);
        // The count shows that the writer has asked and been held back. Without it the check of
        // inside below could pass merely because the writer's thread had not started.
        ASSERT_TRUE(WaitUntil([&] { return document.GetWaitingThreadCount() == 1; }));
        EXPECT_FALSE(writer.inside);
        first.Release();
        EXPECT_FALSE(writer.inside) << "one reader is still inside";
        second.Release();
        ASSERT_TRUE(WaitUntil([&] { return writer.inside.load(); }));
    });
}

TEST(DocumentLock, AWaitingWriterGoesBeforeNewReaders)
{
    RunWithTimeout([] {
        TestDocument document;
        std::atomic<bool> reading{false};
        std::atomic<bool> nest{false};
        std::atomic<bool> nested{false};
        std::atomic<bool> release{false};
        // A bare thread instead of a Holder, since this reader has to take a second read on
        // demand. The flags step it through: read, wait for nest, read again, wait for release,
        // then two ends for two reads.
        std::thread reader([&] {
            document.BeginRead();
            reading = true;
            while (!nest)
                std::this_thread::yield();
            // A thread that already holds a slot reads again while the writer waits.
            document.BeginRead();
            nested = true;
            while (!release)
                std::this_thread::yield();
            document.EndRead();
            document.EndRead();
        });
        ASSERT_TRUE(WaitUntil([&] { return reading.load(); }));

        Holder writer(document, Holder::Kind::Change);
        ASSERT_TRUE(WaitUntil([&] { return document.GetWaitingThreadCount() == 1; }));
        // Asked for only once the writer is known to wait. If the nested read were queued behind
        // the writer, the reader would wait for the writer and the writer for the reader's first
        // read, and neither would move.
        nest = true;
        ASSERT_TRUE(WaitUntil([&] { return nested.load(); }));

        Holder lateReader(document, Holder::Kind::Read);
        // The count goes from one to two although the document is only being read, so it is the
        // waiting writer that keeps the late reader out.
        ASSERT_TRUE(WaitUntil([&] { return document.GetWaitingThreadCount() == 2; }));
        EXPECT_FALSE(lateReader.inside) << "a new reader must not pass a waiting writer";
        EXPECT_FALSE(writer.inside);

        release = true;
        reader.join();
        ASSERT_TRUE(WaitUntil([&] { return writer.inside.load(); }));
        EXPECT_FALSE(lateReader.inside) << "the writer is changing";
        writer.Release();
        ASSERT_TRUE(WaitUntil([&] { return lateReader.inside.load(); }));
    });
}

TEST(DocumentLock, ManyReadersDoNotStarveOneWriter)
{
    RunWithTimeout([] {
        TestDocument document;
        constexpr int Readers = 8;
        constexpr int Changes = 200;
        // Written only inside changes, read only inside reads: a torn pair shows a reader that ran with a writer.
        long first = 0;
        long second = 0;
        std::atomic<bool> done{false};
        std::atomic<int> torn{0};
        std::atomic<long> reads{0};
        std::vector<std::thread> readers;
        for (int i = 0; i < Readers; ++i)
        {
            readers.emplace_back([&] {
                while (!done)
                {
                    Document::ReadScope scope(&document);
                    // Nested reads are granted to a thread that holds a slot, even while a writer waits.
                    Document::ReadScope nested(&document);
                    if (first != second)
                        ++torn;
                    ++reads;
                }
            });
        }
        ASSERT_TRUE(WaitUntil([&] { return reads > 100; }));
        for (int change = 0; change < Changes; ++change)
        {
            document.BeginChange(Document::BeginNewGroup);
            ++first;
            // Gives readers a chance to run while first is one ahead of second, for example 5 and
            // 4; a reader let in here would count a torn pair.
            std::this_thread::yield();
            ++second;
            document.EndChange(Document::EndCommit);
        }
        done = true;
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(torn, 0);
        EXPECT_EQ(first, Changes);
    });
}

TEST(DocumentLock, TheThirtyThirdThreadWaitsForAFreeSlot)
{
    RunWithTimeout([] {
        TestDocument document;
        std::vector<std::unique_ptr<Holder>> holders;
        // Each holder takes one slot. They live behind pointers because a Holder with its atomics
        // cannot be moved, and its thread keeps using its address.
        for (std::size_t i = 0; i < Document::SlotCount; ++i)
            holders.push_back(std::make_unique<Holder>(document, Holder::Kind::Read));
        ASSERT_TRUE(WaitUntil([&] {
            for (const auto& holder : holders)
            {
                if (!holder->inside)
                    return false;
            }
            return true;
        }));

        // Reads do not exclude each other and no writer waits here, so the lack of a slot is what
        // stops this thread. The fill above has to be complete first, or it could still find one
        // free.
        Holder last(document, Holder::Kind::Read);
        ASSERT_TRUE(WaitUntil([&] { return document.GetWaitingThreadCount() == 1; }));
        EXPECT_FALSE(last.inside);

        holders.front()->Release();
        ASSERT_TRUE(WaitUntil([&] { return last.inside.load(); }));
        EXPECT_EQ(document.GetWaitingThreadCount(), 0u);
    });
}

TEST(DocumentLock, ChangesOfTwoThreadsExcludeEachOther)
{
    RunWithTimeout([] {
        TestDocument document;
        Holder writer(document, Holder::Kind::Change);
        ASSERT_TRUE(WaitUntil([&] { return writer.inside.load(); }));
        // The two start without an order between them, and the count of 2 below says only that
        // both wait. The writer has to win whichever asked first.
        Holder other(document, Holder::Kind::Change);
        Holder reader(document, Holder::Kind::Read);
        ASSERT_TRUE(WaitUntil([&] { return document.GetWaitingThreadCount() == 2; }));
        EXPECT_FALSE(other.inside);
        EXPECT_FALSE(reader.inside);
        writer.Release();
        // The waiting writer goes first; the reader follows once it is done.
        ASSERT_TRUE(WaitUntil([&] { return other.inside.load(); }));
        EXPECT_FALSE(reader.inside);
        other.Release();
        ASSERT_TRUE(WaitUntil([&] { return reader.inside.load(); }));
    });
}

TEST(DocumentLock, ChangeScopeJoinsTheRunningChangeAndCommitsOnlyWhatItOpened)
{
    RunWithTimeout([] {
        TestDocument document;
        {
            Document::ChangeScope outer(&document);
            EXPECT_TRUE(outer.Opened());
            {
                // Opened is true for the scope that began the change itself; this one finds the
                // thread's own change running and joins it.
                Document::ChangeScope inner(&document);
                EXPECT_FALSE(inner.Opened());
            }
            EXPECT_TRUE(document.IsChanging()) << "the inner scope must not end the outer change";
        }
        EXPECT_FALSE(document.IsChanging());

        // A scope left by an exception still ends its change.
        try
        {
            Document::ChangeScope scope(&document);
            throw 1;
        }
        catch (int)
        {
        }
        EXPECT_FALSE(document.IsChanging());
        std::atomic<bool> changed{false};
        // IsChanging answers just for the calling thread, so a second thread takes a change to
        // show that the lock is really free. Had the exception left the change open, the join
        // would never return.
        std::thread([&] {
            Document::ChangeScope scope(&document);
            changed = true;
        }).join();
        EXPECT_TRUE(changed);

        // Scopes on no document do nothing.
        Document::ChangeScope none(nullptr);
        Document::ReadScope noRead(nullptr);
        EXPECT_FALSE(none.Opened());
    });
}

TEST(DocumentLock, OnChangeBeginAndEndBracketOnlyTheOutermostChange)
{
    struct Recording : TestDocument
    {
        void OnChangeBegin() override { log.push_back("begin"); }
        void OnChangeEnd(bool committed, bool undoRedoFlag) override
        {
            log.push_back(std::string("end ") + (committed ? "committed" : "open") + (undoRedoFlag ? " undo" : ""));
        }
        std::vector<std::string> log;
    };
    RunWithTimeout([] {
        Recording document;
        // The flag given to the outermost begin is the one reported at the end; the false of the
        // nested begin has no effect, hence undo in the first end entry.
        document.BeginChange(Document::BeginNewGroup, true);
        document.BeginChange(Document::BeginNewGroup, false);
        document.EndChange(Document::EndCommit);
        document.EndChange(Document::EndCommit);
        document.BeginChange(Document::BeginNewGroup);
        // Neither EndRelease nor the EndRollBack below reports committed, so both log "end open".
        // The eight calls give six entries, because the nested begin and end add none.
        document.EndChange(Document::EndRelease);
        document.BeginChange(Document::BeginContinue);
        document.EndChange(Document::EndRollBack);
        EXPECT_EQ(document.log,
                  (std::vector<std::string>{"begin", "end committed undo", "begin", "end open", "begin", "end open"}));
    });
}

TEST(DocumentLock, FlagsReadFromOtherThreadsWhileAThreadChanges)
{
    // Under the thread sanitizer this fails when the owner, the open group or the group counts are plain fields.
    RunWithTimeout([] {
        TestDocument document;
        std::atomic<bool> done{false};
        std::atomic<int> seenChanging{0};
        std::thread observer([&] {
            while (!done)
            {
                if (document.IsChanging())
                    ++seenChanging;
                (void)document.GetUndo().CanUndo();
                (void)document.GetUndo().CanRedo();
                (void)document.GetUndo().IsGroupOpen();
                (void)document.IsAttached();
            }
        });
        for (int i = 0; i < 200; ++i)
        {
            TestNode* node = new TestNode(&document);
            // Outside a running change the add and the set each make a change of their own, so a
            // round leaves two undo groups and 200 rounds leave the 400 checked below.
            document.nodes.Add(node);
            node->value.Set(i, true);
        }
        done = true;
        observer.join();
        EXPECT_EQ(seenChanging, 0) << "IsChanging is true only on the changing thread";
        EXPECT_EQ(document.GetUndo().GetUndoGroupCount(), 400u);
    });
}

TEST(DocumentLock, HoldsOfOneThreadOnSeveralDocumentsStayApart)
{
    // A thread remembers where it holds each document; with more documents than it remembers, and with a change
    // of one document while it reads another, every document still answers for itself.
    RunWithTimeout([] {
        constexpr int Count = 7;
        std::vector<std::unique_ptr<TestDocument>> documents;
        for (int i = 0; i < Count; ++i)
            documents.push_back(std::make_unique<TestDocument>());
        for (int i = 0; i < Count; ++i)
        {
            // Document i gets i + 1 reads, from one for document 0 to seven for document 6. As the
            // depths differ, a read booked to the wrong document would leave some count too high
            // or too low.
            for (int depth = 0; depth <= i; ++depth)
                documents[i]->BeginRead();
        }
        for (int i = 0; i < Count; ++i)
            EXPECT_TRUE(documents[i]->IsReading()) << i;
        // Each document gives back its own reads, as many as it was given.
        for (int i = Count - 1; i >= 0; --i)
        {
            // Gives back all but the last read: document 6 gets six ends here and is still being
            // read until the seventh below.
            for (int depth = 0; depth < i; ++depth)
                documents[i]->EndRead();
            EXPECT_TRUE(documents[i]->IsReading()) << i;
            documents[i]->EndRead();
            EXPECT_FALSE(documents[i]->IsReading()) << i;
            if (i > 0)
            {
                EXPECT_TRUE(documents[i - 1]->IsReading()) << i;
            }
        }
        // Another thread can now change each of them.
        std::thread other([&] {
            for (auto& document : documents)
            {
                document->BeginChange(Document::BeginNewGroup);
                document->EndChange(Document::EndCommit);
            }
        });
        other.join();

        // A change of one document while the thread reads another.
        documents[0]->BeginRead();
        documents[1]->BeginChange(Document::BeginNewGroup);
        EXPECT_TRUE(documents[1]->IsChanging());
        EXPECT_FALSE(documents[1]->IsReading());
        EXPECT_FALSE(documents[0]->IsChanging());
        documents[1]->EndChange(Document::EndCommit);
        documents[0]->EndRead();
    });
}

TEST(DocumentLock, ReadersThatComeAndGoAlwaysLetTheWaitingWriterIn)
{
    // Readers take and leave the lock without its mutex while a writer waits for the last of them: a reader
    // leaving just as the writer goes to sleep must still wake it, and no reader may come in past it.
    RunWithTimeout([] {
        TestDocument document;
        constexpr int Readers = 6;
        constexpr int Changes = 300;
        std::atomic<bool> done{false};
        std::atomic<int> insideWithWriter{0};
        std::atomic<bool> writerInside{false};
        std::vector<std::thread> readers;
        for (int i = 0; i < Readers; ++i)
        {
            readers.emplace_back([&] {
                while (!done)
                {
                    document.BeginRead();
                    if (writerInside)
                        ++insideWithWriter;
                    document.EndRead();
                    if (document.TryBeginRead())
                    {
                        if (writerInside)
                            ++insideWithWriter;
                        document.EndRead();
                    }
                }
            });
        }
        for (int change = 0; change < Changes; ++change)
        {
            document.BeginChange(Document::BeginNewGroup);
            // Raised after the change is granted and lowered before it ends, so a reader that sees
            // it true really overlapped the writer. Lowering it after EndChange would blame
            // readers that came in rightly.
            writerInside = true;
            std::this_thread::yield();
            writerInside = false;
            document.EndChange(Document::EndCommit);
        }
        done = true;
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(insideWithWriter, 0);
        // With the readers joined nobody can be waiting, so a count above zero would be a waiter
        // that was added and never taken off.
        EXPECT_EQ(document.GetWaitingThreadCount(), 0u);
    });
}
