#pragma once

// Small fixtures shared by the document tests: a document that is a live root with a list of test nodes, a test
// node with one property of each kind, recording listeners, and helpers that turn a hang into a failure.

#include "Core/Types/Ref.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentNode.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentNodeProperty.h"
#include "Model/Base/Document/DocumentNodeReferenceProperty.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/DocumentTrigger.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace DocumentTesting
{

using namespace Model::Base;

inline constexpr std::chrono::milliseconds Limit{10000};

// Runs the body on a thread of its own; when it does not end within the limit the process aborts, so that a
// deadlock fails the run instead of hanging it.
inline void RunWithTimeout(const std::function<void()>& body, std::chrono::milliseconds limit = Limit)
{
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready)
    {
        std::fprintf(stderr, "document test did not finish within %lld ms: deadlock\n",
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::abort();
    }
    runner.join();
    done.get();
}

// Yields until the condition holds; false when the limit passed first.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = Limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A log that several listeners (and threads) append to.
class Log
{
public:
    void Add(std::string entry)
    {
        std::lock_guard<std::mutex> guard(section);
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(section);
        std::vector<std::string> result;
        result.swap(entries);
        return result;
    }

private:
    std::mutex section;
    std::vector<std::string> entries;
};

class TestNode : public DocumentNode
{
public:
    static constexpr std::int32_t Type = 0x100000;
    static constexpr std::uint32_t ValueId = Type + 1;
    static constexpr std::uint32_t ReferenceId = Type + 2;
    static constexpr std::uint32_t ChildId = Type + 3;
    static constexpr std::uint32_t ChildrenId = Type + 4;

    explicit TestNode(Document* document, std::string name = {}, std::atomic<int>* destroyed = nullptr,
                      std::int32_t type = Type)
        : DocumentNode(document, type), name(std::move(name)), destroyed(destroyed)
    {
    }
    ~TestNode() override
    {
        if (destroyed)
            ++*destroyed;
    }

    std::string name;
    std::atomic<int>* destroyed;
    DocumentProperty<int> value{this, ValueId, 0};
    DocumentNodeReferenceProperty<TestNode> reference{this, ReferenceId};
    DocumentNodeProperty<TestNode> child{this, ChildId};
    DocumentNodeList<TestNode> children{this, ChildrenId};
};

// A document that stands as a live root (as a project does) with one list of nodes.
class TestDocument : public Document
{
public:
    static constexpr std::uint32_t NodesId = TypeId + 1;

    TestDocument() { Attach(nullptr, false, false); }

    DocumentNodeList<TestNode> nodes{this, NodesId};
};

// A trigger handler that counts and logs its firings.
class CountingHandler : public DocumentTriggerHandler
{
public:
    explicit CountingHandler(Log* log = nullptr, std::string name = {}) : log(log), name(std::move(name)) {}
    void HandleTrigger(const DocumentTrigger*, bool undoRedoFlag) override
    {
        ++count;
        lastUndoRedo = undoRedoFlag;
        if (log)
            log->Add("trigger " + name);
        if (action)
            action();
    }

    Log* log;
    std::string name;
    std::atomic<int> count{0};
    std::atomic<bool> lastUndoRedo{false};
    std::function<void()> action;
};

inline const std::uint32_t AnyTestNodeCode[] = {TestNode::ValueId};

} // namespace DocumentTesting
