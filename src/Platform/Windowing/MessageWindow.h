#pragma once

#include "Platform/Windowing/Message.h"
#include "Platform/Windowing/MessageQueue.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Platform::Windowing
{

// The procedure of a window: handles one message and returns its result.
using WindowProcedure = std::function<std::intptr_t(const Message& message)>;

// Message-only windows: never shown, they exist to receive posted and sent messages, timers and socket events on
// the thread that made them. The procedure receives Create (synchronously, inside the call) before the handle is
// returned, and Destroy when the window is destroyed. Returns NoWindow when the calling thread has no queue.
WindowHandle CreateMessageWindow(WindowProcedure procedure);

// Destroys a window of the calling thread: Destroy reaches its procedure, then its timers, socket registrations
// and queued messages go. False for an unknown window or one owned by another thread.
bool DestroyWindow(WindowHandle window);

bool IsWindow(WindowHandle window);

// The queue of the thread that owns the window; null for an unknown window.
std::shared_ptr<MessageQueue> QueueOfWindow(WindowHandle window);

// Queues a message for the window on its thread; false when the window is unknown or its thread has ended.
bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// Runs the message through the window's procedure on the window's thread and returns its result (0 when the
// window is unknown). The calling thread handles sends addressed to it while it waits.
std::intptr_t SendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// As SendMessage with a limit in milliseconds; false when the window is unknown, its thread has ended, or the
// limit passed before the procedure ran to its end.
bool SendMessageTimeout(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                        int timeoutMs, std::intptr_t* result);

// Calls the procedure of the message's window; 0 when the window is unknown (for example destroyed meanwhile).
std::intptr_t DispatchMessage(const Message& message);

// Timers of a window, firing Timer messages (wParam = id) on the window's thread.
bool SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs);
bool KillTimer(WindowHandle window, std::uintptr_t id);

// Drops the windows of a queue whose thread has ended (they can receive nothing any more).
void ForgetWindowsOf(const MessageQueue* queue);

// The calling thread's message loop.
bool GetMessage(Message& message, WindowHandle filterWindow = NoWindow, std::uint32_t first = 0,
                std::uint32_t last = 0);
bool PeekMessage(Message& message, WindowHandle filterWindow, std::uint32_t first, std::uint32_t last, bool remove);
void PostQuitMessage(int exitCode);

} // namespace Platform::Windowing
