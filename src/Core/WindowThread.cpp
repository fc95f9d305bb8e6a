#include "Core/WindowThread.h"

#include "Platform/System/Thread.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

namespace Core
{
namespace
{
std::atomic<WindowThread::MessageFilter> messageFilter{nullptr};

Types::String ThreadNameOf(const Types::String& name)
{
    Types::String text(u"{0} Window");
    text.Format(name);
    return text;
}
} // namespace

WindowThread::WindowThread(const Types::String& name, int frameRate)
    : Thread(ThreadNameOf(name)), windowName(name), frameRate(frameRate)
{
}

WindowThread::~WindowThread()
{
    WindowThread::Stop();
    Concurrency::ScopedCriticalSection guard(lock);
    windows.RemoveAll();
}

WindowThread* WindowThread::CreateFrameThread(const Types::String& name)
{
    auto* thread = new WindowThread(name, 60);
    if (!thread->Start())
    {
        delete thread;
        return nullptr;
    }
    return thread;
}

bool WindowThread::Initialize()
{
    WindowHandle window = Platform::Windowing::CreateMessageWindow(
        [this](const Platform::Windowing::Message& message) { return HiddenWindowProc(message); });
    hiddenWindow.store(window);
    return window != Platform::Windowing::NoWindow;
}

std::intptr_t WindowThread::HiddenWindowProc(const Platform::Windowing::Message& message)
{
    namespace Messages = Platform::Windowing::Messages;
    switch (message.message)
    {
    case Messages::Create:
        return 0;
    case Messages::Close:
        Platform::Windowing::DestroyWindow(message.window);
        return 0;
    case Messages::Destroy:
        hiddenWindow.store(Platform::Windowing::NoWindow);
        Platform::Windowing::PostQuitMessage(0);
        return 0;
    case RunActionMessage:
        if (auto* action = reinterpret_cast<Action*>(message.lParam))
            action->Run();
        return 0;
    default:
        return WindowProc(message.window, message.message, message.wParam, message.lParam);
    }
}

std::intptr_t WindowThread::WindowProc(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t)
{
    return 0;
}

void WindowThread::Stop()
{
    WindowHandle window = hiddenWindow.load();
    if (window != Platform::Windowing::NoWindow)
        Platform::Windowing::SendMessage(window, Platform::Windowing::Messages::Close, 0, 0);
    Thread::Stop();
}

unsigned WindowThread::Run()
{
    if (frameRate <= 0)
    {
        Platform::Windowing::Message message;
        while (Platform::Windowing::GetMessage(message))
            HandleMessage(message);
        return 0;
    }
    Thread::RunAtFixedRate(static_cast<unsigned>(frameRate), [this] { return RunFrame(); });
    return 0;
}

void WindowThread::SetMessageFilter(MessageFilter filter)
{
    messageFilter.store(filter);
}

void WindowThread::HandleMessage(Platform::Windowing::Message& message)
{
    if (MessageFilter filter = messageFilter.load(); filter != nullptr && !filter(message))
        return;
    Platform::Windowing::TranslateMessage(message);
    Platform::Windowing::DispatchMessage(message);
}

bool WindowThread::RunFrame()
{
    Platform::Windowing::Message message;
    while (Platform::Windowing::PeekMessage(message, Platform::Windowing::NoWindow, 0, 0, true))
    {
        if (message.message == Platform::Windowing::Messages::Quit)
            return false;
        HandleMessage(message);
    }
    Concurrency::ScopedCriticalSection guard(lock);
    for (auto* node = windows.Head(); node != nullptr;)
    {
        auto* next = node->Next();
        node->Item()->OnTick();
        node = next;
    }
    return true;
}

bool WindowThread::RunAction(Action& action)
{
    WindowHandle window = hiddenWindow.load();
    if (window == Platform::Windowing::NoWindow)
        return false;
    std::intptr_t result = 0;
    return Platform::Windowing::SendMessageTimeout(window, RunActionMessage, 0,
                                                   reinterpret_cast<std::intptr_t>(&action), -1, &result);
}

bool WindowThread::IsCurrentThread() const
{
    return GetThreadId() != 0 && GetThreadId() == Platform::System::GetCurrentThreadId();
}

void WindowThread::AddWindow(TickTarget* window)
{
    Concurrency::ScopedCriticalSection guard(lock);
    windows.Append(window);
}

void WindowThread::RemoveWindow(TickTarget* window)
{
    Concurrency::ScopedCriticalSection guard(lock);
    windows.Remove(window);
}

} // namespace Core
