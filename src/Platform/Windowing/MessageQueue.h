#pragma once

#include "Platform/Windowing/Message.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Platform::Windowing
{

// The message queue of one thread: a FIFO of posted messages, synchronous sends from other threads, timers and
// socket readiness, all served by one epoll wait (an eventfd for posts and sends, the earliest timer deadline as
// the wait's limit, and the registered sockets).
//
// Order of delivery, as a message loop sees it: sends addressed to the thread are handled first (inside Get,
// Peek and while the thread itself waits in a send), then messages queued ahead (the characters TranslateMessage
// makes from key-downs) in the order they were queued, then posted messages and socket events in arrival order,
// then quit once nothing that matches is left, then due timers. Filters apply to every kind alike: a message
// that does not match stays where it is, ahead or not, for a later call.
//
// Post, PostAhead, PostQuit, timer and socket registration and Send may be called from any thread; Get, Peek and
// Wait only on the owning thread.
class MessageQueue
{
public:
    using Clock = std::chrono::steady_clock;

    // The calling thread's queue, made on first use and closed when the thread ends; null when the system refuses
    // the descriptors it needs.
    static std::shared_ptr<MessageQueue> Current();

    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    bool IsOwnerThread() const;
    bool IsClosed() const;

    // Appends a message; false when the queue's thread has ended.
    bool Post(const Message& message);
    // Queues a message ahead of every posted message, behind those already queued ahead: the next Get or Peek
    // whose filters it matches returns it. Translation queues its characters here, so that the character of a key
    // is retrieved before anything posted after that key (another key's character, which the display posts
    // directly, typed a moment later); appended at the back it could be overtaken. False when the queue's thread
    // has ended.
    bool PostAhead(const Message& message);
    // Makes Get return false (and Peek deliver a Quit message carrying the exit code in wParam) once no
    // matching posted message is left.
    void PostQuit(int exitCode);

    // Removes the next message whose window matches filterWindow (NoWindow: any) and whose number lies in
    // first..last (0..0: any), waiting as long as needed. Returns false when the message is Quit.
    bool Get(Message& message, WindowHandle filterWindow = NoWindow, std::uint32_t first = 0, std::uint32_t last = 0);
    // As Get without waiting; true when a message was found. With remove false the message stays queued.
    bool Peek(Message& message, WindowHandle filterWindow, std::uint32_t first, std::uint32_t last, bool remove);
    // Waits until something new may be available or the timeout passes (milliseconds; negative = no limit);
    // serves sends meanwhile. Returns false on timeout.
    bool Wait(int timeoutMs);

    // Sends a message to the thread that owns target and waits for its result; the calling thread keeps handling
    // sends addressed to it meanwhile. On the target's own thread the message is dispatched at once. False when
    // the target's thread has ended, or when timeoutMs (negative = no limit) passed first.
    static bool Send(const std::shared_ptr<MessageQueue>& target, const Message& message, int timeoutMs,
                     std::intptr_t& result);

    // Periodic timers: each (window, id) fires a Timer message (wParam = id) every interval; setting it again
    // restarts it with the new interval. Timer messages are made when they are due, never queued in advance, so a
    // killed timer delivers nothing more.
    bool SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs);
    bool KillTimer(WindowHandle window, std::uintptr_t id);

    // Reports readiness of a socket descriptor to a window as messages with the given number (see SocketEvents).
    // Events 0 ends the registration and drops its queued messages. Semantics per event:
    // - Read (Accept on a listening socket): one message, then no more until EnableRead (called by every receive
    //   and accept), after which the next one comes as soon as data (or a connection) is waiting.
    // - Close: once per stream, when the peer has ended it and every byte before the end has been offered as Read,
    //   or at once with the error number on a reset or a failed connect.
    // - Write: once when the socket first becomes writable, then again only after EnableWrite.
    bool WatchSocket(int descriptor, WindowHandle window, std::uint32_t message, std::uint32_t events);
    // Asks for the next Read event: the owner took data from the socket.
    void EnableRead(int descriptor);
    // Asks for one more Write event: a send was refused for lack of room and data is waiting.
    void EnableWrite(int descriptor);

    // Drops everything the window left in this queue: queued messages, timers and socket registrations.
    void ForgetWindow(WindowHandle window);
    // Takes the posted messages of the window whose numbers lie in first..last out of the queue, in the order they
    // would have been delivered, those queued ahead first (for input that another window is to have instead).
    std::vector<Message> Withdraw(WindowHandle window, std::uint32_t first, std::uint32_t last);

private:
    struct Entry
    {
        Message message;
        std::uint64_t watch = 0; // the socket registration that produced the message, 0 for posts
    };
    struct Timer
    {
        WindowHandle window;
        std::uintptr_t id;
        Clock::duration interval;
        Clock::time_point due;
    };
    struct Watch
    {
        int descriptor = -1;
        WindowHandle window = NoWindow;
        std::uint32_t message = 0;
        std::uint32_t events = 0;
        bool stream = false;
        bool listening = false;
        bool readArmed = false;
        bool writeArmed = false;
        bool closeDelivered = false;
    };
    struct SendRecord;

    MessageQueue() = default;
    bool Open();
    void Close();
    void Wake();

    bool Take(Message& message, WindowHandle filterWindow, std::uint32_t first, std::uint32_t last, bool remove,
              bool block);
    // One epoll wait; translates socket readiness into queued messages. Returns how many events it saw.
    int Harvest(int timeoutMs);
    void TranslateLocked(std::uint64_t watchId, std::uint32_t epollEvents);
    void ArmLocked(std::uint64_t watchId, const Watch& watch);
    void ServeSends();
    std::uint32_t InterestOf(const Watch& watch) const;
    int TimeoutUntilTimerLocked(WindowHandle filterWindow, std::uint32_t first, std::uint32_t last) const;

    std::thread::id owner_;
    int epoll_ = -1;
    int wake_ = -1;
    std::atomic<bool> wakePending_{false};

    mutable std::mutex mutex_;
    bool closed_ = false;
    std::deque<Message> ahead_;
    std::deque<Entry> posted_;
    bool quitPending_ = false;
    int exitCode_ = 0;
    std::vector<Timer> timers_;
    std::uint64_t nextWatch_ = 1;
    std::unordered_map<std::uint64_t, Watch> watches_;
    std::unordered_map<int, std::uint64_t> watchOfDescriptor_;
    std::deque<std::shared_ptr<SendRecord>> sends_;

    friend struct QueueHolder;
};

} // namespace Platform::Windowing
