/*
 * Maps window handles to entries in one process-wide table and routes posts, sends and timers to
 * the queue of the thread that owns the window. A call looks the entry up under the table's lock,
 * lets go of the lock and then works on the queue; the owning thread's message loop brings the
 * message back to DispatchMessage, which runs the window's procedure. Procedures are called
 * without the table's lock, so they can call back into these functions.
 */
#include "Platform/Windowing/MessageWindow.h"

#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/WindowTable.h"

#include <vector>

namespace Platform::Windowing
{
namespace Detail
{
Table& GetTable()
{
    static Table table;
    return table;
}

// The shared pointer keeps the entry usable after the lock is released, even when another thread
// unlinks the window meanwhile. The mutex is recursive, so callers may already hold it.
std::shared_ptr<WindowEntry> Find(WindowHandle window)
{
    auto& table = GetTable();
    std::lock_guard lock(table.mutex);
    auto found = table.windows.find(window);
    return found == table.windows.end() ? nullptr : found->second;
}
} // namespace Detail

using Detail::Find;

WindowHandle CreateMessageWindow(WindowProcedure procedure)
{
    auto queue = MessageQueue::Current();
    if (!queue || !procedure)
        return NoWindow;
    auto entry = std::make_shared<Detail::WindowEntry>();
    entry->procedure = std::move(procedure);
    entry->queue = queue;
    entry->messageOnly = true;
    WindowHandle handle;
    {
        auto& table = Detail::GetTable();
        std::lock_guard lock(table.mutex);
        handle = table.next++;
        entry->handle = handle;
        entry->created = true;
        table.windows.emplace(handle, entry);
    }
    // Called directly and outside the lock. The handle is already in the table, so the procedure
    // can post to itself or set timers here; its result is ignored.
    entry->procedure(Message{handle, Messages::Create, 0, 0});
    return handle;
}

void ForgetWindowsOf(const MessageQueue* queue)
{
    std::vector<std::shared_ptr<Detail::WindowEntry>> dropped; // released outside the table's lock
    {
        auto& table = Detail::GetTable();
        std::lock_guard lock(table.mutex);
        // Collected first, because UnlinkLocked erases from the map this loop walks.
        for (auto& [handle, entry] : table.windows)
            if (entry->queue.get() == queue)
                dropped.push_back(entry);
        for (auto& entry : dropped)
            Detail::UnlinkLocked(*entry);
    }
}

bool IsWindow(WindowHandle window)
{
    return Find(window) != nullptr;
}

std::shared_ptr<MessageQueue> QueueOfWindow(WindowHandle window)
{
    auto entry = Find(window);
    return entry ? entry->queue : nullptr;
}

bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    auto entry = Find(window);
    return entry && entry->queue->Post(Message{window, message, wParam, lParam});
}

std::intptr_t SendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    std::intptr_t result = 0;
    SendMessageTimeout(window, message, wParam, lParam, -1, &result);
    return result;
}

bool SendMessageTimeout(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                        int timeoutMs, std::intptr_t* result)
{
    std::intptr_t value = 0;
    auto entry = Find(window);
    bool sent = entry && MessageQueue::Send(entry->queue, Message{window, message, wParam, lParam}, timeoutMs, value);
    if (result)
        *result = value;
    return sent;
}

std::intptr_t DispatchMessage(const Message& message)
{
    auto entry = Find(message.window);
    if (!entry)
        return 0;
    // Handled here instead of in the procedure: DestroyWindow works only on the owning thread, so
    // other threads send this request to get there.
    if (message.message == Detail::DestroyRequest)
        return DestroyWindow(message.window) ? 1 : 0;
    WindowProcedure procedure;
    {
        std::lock_guard lock(Detail::GetTable().mutex);
        // Cleared before the procedure runs, so that an invalidation made while painting can queue
        // the next Paint.
        if (message.message == Messages::Paint)
            entry->paintQueued = false;
        // A copy stays valid when the procedure replaces itself through SetWindowProcedure during
        // the call.
        procedure = entry->procedure;
    }
    if (message.message == Messages::Paint)
        Detail::EraseNow(message.window);
    return procedure ? procedure(message) : 0;
}

bool SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs)
{
    auto entry = Find(window);
    return entry && entry->queue->SetTimer(window, id, intervalMs);
}

bool KillTimer(WindowHandle window, std::uintptr_t id)
{
    auto entry = Find(window);
    return entry && entry->queue->KillTimer(window, id);
}

bool GetMessage(Message& message, WindowHandle filterWindow, std::uint32_t first, std::uint32_t last)
{
    auto queue = MessageQueue::Current();
    if (!queue)
    {
        // Without a queue the caller sees a Quit, so its loop ends instead of spinning.
        message = Message{NoWindow, Messages::Quit, 0, 0};
        return false;
    }
    return queue->Get(message, filterWindow, first, last);
}

bool PeekMessage(Message& message, WindowHandle filterWindow, std::uint32_t first, std::uint32_t last, bool remove)
{
    auto queue = MessageQueue::Current();
    return queue && queue->Peek(message, filterWindow, first, last, remove);
}

void PostQuitMessage(int exitCode)
{
    if (auto queue = MessageQueue::Current())
        queue->PostQuit(exitCode);
}

} // namespace Platform::Windowing
