/*
 * Turns messages of a hidden window into calls to registered socket and timer handlers. Adding a
 * registration puts it in a list and then asks the platform for events; WindowProc looks the
 * registration up again for each message and calls its handler. One lock guards both lists and is
 * held during the call. A message that arrives after its registration has gone finds no match and
 * is dropped.
 */
#include "Core/EventManager.h"

#include "Core/Log.h"
#include "Platform/Windowing/MessageWindow.h"

namespace Core
{
namespace
{
Types::String EventManagerNameOf(const Types::String& name)
{
    Types::String text(u"{0} EventManager");
    text.Format(name);
    return text;
}
} // namespace

EventManager::EventManager(const Types::String& windowName) : WindowThread(windowName, 0) {}

EventManager* EventManager::Create(const Types::String& name)
{
    auto* manager = new EventManager(EventManagerNameOf(name));
    // Registrations need the hidden window, so a manager that did not start is deleted rather than
    // handed out.
    if (!manager->Start())
    {
        delete manager;
        return nullptr;
    }
    return manager;
}

EventManager::~EventManager()
{
    {
        // The lock is released before Stop, so a message waiting for it on the event thread can go
        // on; it then finds empty lists and calls no handler.
        Concurrency::ScopedCriticalSection guard(lock);
        if (!sockets.IsEmpty())
            Log(LogError, Types::String(u"Core::EventManager::~EventManager"),
                Types::String(u"Registered sockets left!"));
        sockets.RemoveAll();
        timers.RemoveAll();
    }
    // The hidden window's end takes its system timers and socket reports with it.
    Stop();
}

bool EventManager::AddSocket(SocketHandler* handler, Platform::Net::Socket* socket)
{
    if (handler == nullptr || socket == nullptr)
        return false;
    Concurrency::ScopedCriticalSection guard(lock);
    // Listed before events are requested, so that the first event already finds its registration.
    if (!sockets.AppendOwned(new Socket(handler, socket)))
        return false;
    socket->Select(GetHiddenWindow(), SocketEventMessage, Platform::Windowing::SocketEvents::All);
    return true;
}

void EventManager::RemoveSocket(SocketHandler* handler, Platform::Net::Socket* socket)
{
    Concurrency::ScopedCriticalSection guard(lock);
    for (auto* node = sockets.Head(); node != nullptr; node = node->Next())
    {
        Socket* registration = node->Item();
        if (registration->handler == handler && registration->socket == socket)
        {
            // An event mask of 0 ends the reports. One already in the message queue is dropped by
            // the lookup in WindowProc.
            socket->Select(GetHiddenWindow(), 0, 0);
            sockets.RemoveNode(node);
            // Leaves at once, since the node must not be used after its removal; a second
            // identical registration would stay listed.
            return;
        }
    }
}

bool EventManager::AddTimer(TimerHandler* handler, int id, unsigned intervalMs)
{
    if (handler == nullptr)
        return false;
    Concurrency::ScopedCriticalSection guard(lock);
    // The serial is taken under the lock and never handed back, even if the append fails, so no
    // two timers share one.
    auto* timer = new Timer(handler, id, nextTimerSerial++);
    if (!timers.AppendOwned(timer))
        return false;
    // The serial, not the caller's id, names the system timer: two handlers that both use id 1 get
    // separate timers.
    Platform::Windowing::SetTimer(GetHiddenWindow(), static_cast<std::uintptr_t>(timer->serial), intervalMs);
    return true;
}

void EventManager::RemoveTimer(TimerHandler* handler, int id)
{
    Concurrency::ScopedCriticalSection guard(lock);
    for (auto* node = timers.Head(); node != nullptr; node = node->Next())
    {
        Timer* timer = node->Item();
        if (timer->handler == handler && timer->id == id)
        {
            // A timer message may still be queued after this. Its serial matches no registration
            // any more, so it has no effect.
            Platform::Windowing::KillTimer(GetHiddenWindow(), static_cast<std::uintptr_t>(timer->serial));
            timers.RemoveNode(node);
            return;
        }
    }
}

void EventManager::PostWrite(SocketHandler* handler, SocketHandle socket)
{
    // Takes no lock and only queues the message, so the caller does not wait for the handler.
    // OnWrite goes to whichever handler is registered for the socket when the message is
    // processed.
    Platform::Windowing::PostMessage(GetHiddenWindow(), SocketWriteMessage, reinterpret_cast<std::uintptr_t>(handler),
                                     socket);
}

EventManager::Socket* EventManager::FindSocketLocked(SocketHandle socket) const
{
    // The caller must hold the lock, and for as long as it uses the result, because a removal
    // could otherwise end the registration meanwhile.
    for (auto* node = sockets.Head(); node != nullptr; node = node->Next())
    {
        if (node->Item()->socket->Handle() == socket)
            return node->Item();
    }
    return nullptr;
}

std::intptr_t EventManager::WindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                       std::intptr_t lParam)
{
    namespace SocketEvents = Platform::Windowing::SocketEvents;
    switch (message)
    {
    case Platform::Windowing::Messages::Timer: {
        Concurrency::ScopedCriticalSection guard(lock);
        for (auto* node = timers.Head(); node != nullptr; node = node->Next())
        {
            Timer* timer = node->Item();
            if (timer->serial == wParam)
            {
                timer->handler->OnTimer(timer->id);
                // Leaves without reading the node or timer again, which matters if the handler has
                // changed the list.
                break;
            }
        }
        return 0;
    }
    case SocketEventMessage: {
        Concurrency::ScopedCriticalSection guard(lock);
        SocketHandle socket = static_cast<SocketHandle>(wParam);
        if (Socket* registration = FindSocketLocked(socket))
        {
            switch (SocketEvents::EventOf(lParam))
            {
            case SocketEvents::Read:
                registration->handler->OnRead(socket);
                break;
            case SocketEvents::Write:
                registration->handler->OnWrite(socket);
                break;
            case SocketEvents::Accept:
                registration->handler->OnAccept(socket);
                break;
            case SocketEvents::Close:
                registration->handler->OnClose(socket);
                break;
            default:
                break;
            }
        }
        return 0;
    }
    case SocketWriteMessage: {
        Concurrency::ScopedCriticalSection guard(lock);
        SocketHandle socket = static_cast<SocketHandle>(lParam);
        // Only the socket is looked up; the handler in wParam is not used, so a pointer that has
        // gone stale in the queue is never followed.
        if (Socket* registration = FindSocketLocked(socket))
            registration->handler->OnWrite(socket);
        return 0;
    }
    default:
        // Everything else goes to the base class, without this lock being taken here.
        return WindowThread::WindowProc(window, message, wParam, lParam);
    }
}

} // namespace Core
