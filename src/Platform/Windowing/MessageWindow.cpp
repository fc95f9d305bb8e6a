#include "Platform/Windowing/MessageWindow.h"

#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace Platform::Windowing
{
namespace
{
struct WindowEntry
{
    WindowProcedure procedure;
    std::shared_ptr<MessageQueue> queue;
};

struct WindowTable
{
    std::shared_mutex mutex;
    std::unordered_map<WindowHandle, std::shared_ptr<WindowEntry>> windows;
    WindowHandle next = 1;
};

WindowTable& Table()
{
    static WindowTable table;
    return table;
}

std::shared_ptr<WindowEntry> Find(WindowHandle window)
{
    auto& table = Table();
    std::shared_lock lock(table.mutex);
    auto found = table.windows.find(window);
    return found == table.windows.end() ? nullptr : found->second;
}
} // namespace

WindowHandle CreateMessageWindow(WindowProcedure procedure)
{
    auto queue = MessageQueue::Current();
    if (!queue || !procedure)
        return NoWindow;
    auto entry = std::make_shared<WindowEntry>(WindowEntry{std::move(procedure), queue});
    WindowHandle handle;
    {
        auto& table = Table();
        std::unique_lock lock(table.mutex);
        handle = table.next++;
        table.windows.emplace(handle, entry);
    }
    entry->procedure(Message{handle, Messages::Create, 0, 0});
    return handle;
}

bool DestroyWindow(WindowHandle window)
{
    auto entry = Find(window);
    if (!entry || !entry->queue->IsOwnerThread())
        return false;
    entry->procedure(Message{window, Messages::Destroy, 0, 0});
    {
        auto& table = Table();
        std::unique_lock lock(table.mutex);
        table.windows.erase(window);
    }
    entry->queue->ForgetWindow(window);
    return true;
}

void ForgetWindowsOf(const MessageQueue* queue)
{
    std::vector<std::shared_ptr<WindowEntry>> dropped; // released outside the table's lock
    auto& table = Table();
    std::unique_lock lock(table.mutex);
    for (auto it = table.windows.begin(); it != table.windows.end();)
    {
        if (it->second->queue.get() == queue)
        {
            dropped.push_back(std::move(it->second));
            it = table.windows.erase(it);
        }
        else
            ++it;
    }
    lock.unlock();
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
    return entry ? entry->procedure(message) : 0;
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
