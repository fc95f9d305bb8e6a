#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/String.h"
#include "Core/WindowThread.h"
#include "Platform/Net/Socket.h"

#include <cstdint>

namespace Core
{

// The dispatcher of socket and timer events: a window thread with a blocking message loop whose hidden window
// receives socket readiness and timer messages. Every handler runs on that thread with the event manager's lock
// held, so handlers of one event manager never run at the same time, and a thread that removes a registration
// while a handler runs waits until it returns; once removal returns, no call for that registration runs or starts.
class EventManager : public WindowThread
{
public:
    using SocketHandle = Platform::Net::SocketHandle;

    class SocketHandler
    {
    public:
        virtual ~SocketHandler() = default;
        virtual void OnAccept(SocketHandle socket) = 0;
        virtual void OnRead(SocketHandle socket) = 0;
        virtual void OnWrite(SocketHandle socket) = 0;
        virtual void OnClose(SocketHandle socket) = 0;
    };

    class TimerHandler
    {
    public:
        virtual ~TimerHandler() = default;
        virtual void OnTimer(int id) = 0;
    };

    // A socket registration.
    class Socket : public Destructable
    {
    public:
        Socket(SocketHandler* handler, Platform::Net::Socket* socket) : handler(handler), socket(socket) {}
        SocketHandler* handler;
        Platform::Net::Socket* socket;
    };

    // A timer registration; its serial number names its system timer, so equal ids of different handlers (and a
    // new registration that reuses a removed one's memory) never collide.
    class Timer : public Destructable
    {
    public:
        Timer(TimerHandler* handler, int id, std::uint64_t serial) : handler(handler), id(id), serial(serial) {}
        TimerHandler* handler;
        int id;
        std::uint64_t serial;
    };

    // Socket readiness (wParam: socket, lParam: event and error) and "data queued" (wParam: the sending socket's
    // handler interface, lParam: socket) messages of the hidden window.
    static constexpr std::uint32_t SocketEventMessage = 0x401;
    static constexpr std::uint32_t SocketWriteMessage = 0x402;

    // A started event manager named "{0} EventManager" with the name, or null when it could not be started.
    static EventManager* Create(const Types::String& name);

    // Stops the thread. Registrations left behind are dropped; sockets among them are logged as an error, since
    // their owners must remove them first.
    ~EventManager() override;

    // Registers the socket and reports its read, write, accept and close events to the handler.
    bool AddSocket(SocketHandler* handler, Platform::Net::Socket* socket);
    // Ends the first registration with this handler and socket; nothing when there is none.
    void RemoveSocket(SocketHandler* handler, Platform::Net::Socket* socket);

    // Registers a periodic timer and starts it.
    bool AddTimer(TimerHandler* handler, int id, unsigned intervalMs);
    // Stops and removes the first timer registration with this handler and id; nothing when there is none.
    void RemoveTimer(TimerHandler* handler, int id);

    // Asks the event manager's thread to call OnWrite of the socket's registration (queued data to send).
    void PostWrite(SocketHandler* handler, SocketHandle socket);

    std::intptr_t WindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override;

private:
    explicit EventManager(const Types::String& windowName);

    Socket* FindSocketLocked(SocketHandle socket) const;

    Concurrency::CriticalSection lock;
    Types::Collections::PtrList<Socket> sockets;
    Types::Collections::PtrList<Timer> timers;
    std::uint64_t nextTimerSerial = 1;
};

} // namespace Core
