/*
 * Gives each thread a message queue built on epoll, joining posted messages, timers, socket
 * readiness and synchronous sends from other threads. Other threads add work under the mutex and
 * then call Wake, which ends the owner's epoll wait through an eventfd. Take serves pending sends,
 * then looks for a message in a fixed order: ahead, posted, quit, timers. If it finds none it
 * calls Harvest, which waits and turns socket events into posted messages, and looks again. Send
 * queues a record on the target and serves its own queue's sends until the answer arrives.
 */
#include "Platform/Windowing/MessageQueue.h"

#include "Platform/Windowing/MessageWindow.h"

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform::Windowing
{

// One cross-thread send, shared by sender and target so that either may drop it first. The target
// moves it from Pending to Running to Done; a sender that times out, or a closing target, moves it
// from Pending to Failed. Leaving Pending is done by compare-exchange, so just one side wins.
struct MessageQueue::SendRecord
{
    enum State : int
    {
        Pending,
        Running,
        Done,
        Failed
    };
    Message message;
    // Written before state becomes Done and read after Done is seen; the atomic state is what
    // makes this plain field visible to the sender.
    std::intptr_t result = 0;
    std::atomic<int> state{Pending};
    std::shared_ptr<MessageQueue> replyTo;
};

// Owns the calling thread's queue and closes it when the thread ends, so that senders waiting on it give up.
struct QueueHolder
{
    std::shared_ptr<MessageQueue> queue;
    ~QueueHolder()
    {
        if (!queue)
            return;
        // Others may still hold the queue after the thread has ended. Closing it makes their posts
        // and sends fail instead of waiting for a thread that is gone.
        queue->Close();
        ForgetWindowsOf(queue.get());
    }
};

namespace
{
thread_local QueueHolder currentQueue;

bool InRange(std::uint32_t message, std::uint32_t first, std::uint32_t last)
{
    // A range of 0 to 0 means no filter, not just message 0.
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool Matches(const Message& message, WindowHandle filterWindow, std::uint32_t first, std::uint32_t last)
{
    return (filterWindow == NoWindow || message.window == filterWindow) && InRange(message.message, first, last);
}

int MillisecondsUntil(MessageQueue::Clock::time_point due, MessageQueue::Clock::time_point now)
{
    if (due <= now)
        return 0;
    // Rounds up, so 0.3 ms left gives 1. Rounding down would give 0, which callers read as already
    // due. The cap keeps the value within int.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    return static_cast<int>(std::min<long long>(ms, 1 << 30));
}
} // namespace

std::shared_ptr<MessageQueue> MessageQueue::Current()
{
    if (!currentQueue.queue)
    {
        std::shared_ptr<MessageQueue> queue(new MessageQueue());
        // A queue that fails to open is not stored, so the next call tries again; the destructor
        // closes whichever descriptors were made.
        if (!queue->Open())
            return nullptr;
        currentQueue.queue = std::move(queue);
    }
    return currentQueue.queue;
}

bool MessageQueue::Open()
{
    owner_ = std::this_thread::get_id();
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_ < 0 || wake_ < 0)
        return false;
    epoll_event event{};
    event.events = EPOLLIN;
    // Harvest takes the value 0 for the wake descriptor; sockets carry their watch id here
    // instead.
    event.data.u64 = 0;
    return epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) == 0;
}

MessageQueue::~MessageQueue()
{
    Close();
    if (epoll_ >= 0)
        ::close(epoll_);
    if (wake_ >= 0)
        ::close(wake_);
}

// May be called twice, by the ending thread and by the destructor; the second call does nothing.
// Sockets are taken out of epoll but not closed, as they belong to whoever registered them.
void MessageQueue::Close()
{
    std::deque<std::shared_ptr<SendRecord>> abandoned;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        closed_ = true;
        abandoned.swap(sends_);
        ahead_.clear();
        posted_.clear();
        timers_.clear();
        for (auto& [id, watch] : watches_)
            epoll_ctl(epoll_, EPOLL_CTL_DEL, watch.descriptor, nullptr);
        watches_.clear();
        watchOfDescriptor_.clear();
    }
    for (auto& record : abandoned)
    {
        int expected = SendRecord::Pending;
        // A record whose sender already gave up is no longer Pending and is passed over. The
        // others are failed and their senders woken, or a send without a timeout would wait on.
        if (record->state.compare_exchange_strong(expected, SendRecord::Failed) && record->replyTo)
            record->replyTo->Wake();
    }
}

bool MessageQueue::IsOwnerThread() const
{
    return std::this_thread::get_id() == owner_;
}

bool MessageQueue::IsClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

void MessageQueue::Wake()
{
    // Many wakes collapse into one write until Harvest resets the flag. Callers must queue their
    // work before calling this, because a skipped write relies on the owner looking at the queues
    // again.
    if (!wakePending_.exchange(true))
    {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
    }
}

bool MessageQueue::Post(const Message& message)
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        // Watch 0 marks an entry that did not come from a socket; Withdraw relies on this.
        posted_.push_back(Entry{message, 0});
    }
    Wake();
    return true;
}

bool MessageQueue::PostAhead(const Message& message)
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        // Take searches this list before the posted one, so these overtake posted messages but
        // keep their order among themselves.
        ahead_.push_back(message);
    }
    Wake();
    return true;
}

void MessageQueue::PostQuit(int exitCode)
{
    {
        std::lock_guard lock(mutex_);
        // Quit is a flag, not an entry: a second call just replaces the exit code, and Take
        // reports it once neither list holds a match.
        quitPending_ = true;
        exitCode_ = exitCode;
    }
    Wake();
}

bool MessageQueue::Get(Message& message, WindowHandle filterWindow, std::uint32_t first, std::uint32_t last)
{
    // A blocking Take returns true on each of its paths, so the message alone decides the result.
    // A closed queue yields Quit, which ends a loop built on Get.
    Take(message, filterWindow, first, last, true, true);
    return message.message != Messages::Quit;
}

bool MessageQueue::Peek(Message& message, WindowHandle filterWindow, std::uint32_t first, std::uint32_t last,
                        bool remove)
{
    return Take(message, filterWindow, first, last, remove, false);
}

// Tells whether there may be something to take. True can also come from a bare wake-up, so callers
// must still check for a message. A negative timeout waits without limit.
bool MessageQueue::Wait(int timeoutMs)
{
    ServeSends();
    {
        std::lock_guard lock(mutex_);
        if (!ahead_.empty() || !posted_.empty() || quitPending_)
            return true;
        int untilTimer = TimeoutUntilTimerLocked(NoWindow, 0, 0);
        // The nearer of timeout and timer wins: with 500 ms allowed and a timer due in 120, it
        // sleeps 120 and the check at the end then reports the timer.
        if (untilTimer >= 0 && (timeoutMs < 0 || untilTimer <= timeoutMs))
            timeoutMs = untilTimer;
    }
    if (Harvest(timeoutMs) > 0)
        return true;
    std::lock_guard lock(mutex_);
    return TimeoutUntilTimerLocked(NoWindow, 0, 0) == 0;
}

// Returns the milliseconds to the nearest matching timer, 0 if one is due, or -1 if none matches,
// which epoll_wait reads as no limit. The caller holds mutex_.
int MessageQueue::TimeoutUntilTimerLocked(WindowHandle filterWindow, std::uint32_t first, std::uint32_t last) const
{
    if (!InRange(Messages::Timer, first, last))
        return -1;
    int timeout = -1;
    auto now = Clock::now();
    for (const auto& timer : timers_)
    {
        if (filterWindow != NoWindow && timer.window != filterWindow)
            continue;
        int ms = MillisecondsUntil(timer.due, now);
        if (timeout < 0 || ms < timeout)
            timeout = ms;
    }
    return timeout;
}

bool MessageQueue::Take(Message& message, WindowHandle filterWindow, std::uint32_t first, std::uint32_t last,
                        bool remove, bool block)
{
    for (;;)
    {
        // Sends come first on each pass and run before the lock is taken, since ServeSends locks
        // mutex_ itself and dispatches with it free.
        ServeSends();
        int timeout = -1;
        {
            std::lock_guard lock(mutex_);
            auto ahead = std::find_if(ahead_.begin(), ahead_.end(), [&](const Message& queued) {
                return Matches(queued, filterWindow, first, last);
            });
            if (ahead != ahead_.end())
            {
                message = *ahead;
                if (remove)
                    ahead_.erase(ahead);
                return true;
            }
            auto found = std::find_if(posted_.begin(), posted_.end(), [&](const Entry& entry) {
                return Matches(entry.message, filterWindow, first, last);
            });
            if (found != posted_.end())
            {
                message = found->message;
                if (remove)
                    posted_.erase(found);
                return true;
            }
            if (quitPending_ && InRange(Messages::Quit, first, last))
            {
                message = Message{NoWindow, Messages::Quit, static_cast<std::uintptr_t>(exitCode_), 0};
                if (remove)
                    quitPending_ = false;
                return true;
            }
            auto now = Clock::now();
            if (InRange(Messages::Timer, first, last))
            {
                Timer* due = nullptr;
                for (auto& timer : timers_)
                {
                    // Of several due timers the one longest overdue is taken, so a fast timer
                    // cannot starve a slow one.
                    if ((filterWindow == NoWindow || timer.window == filterWindow) && timer.due <= now &&
                        (due == nullptr || timer.due < due->due))
                        due = &timer;
                }
                if (due != nullptr)
                {
                    message = Message{due->window, Messages::Timer, due->id, 0};
                    // Counts from now, not from the old due time, so a late reader gets one tick
                    // instead of a burst. A 100 ms timer due at 1000 and taken at 1350 is next due
                    // at 1450.
                    if (remove)
                        due->due = now + due->interval;
                    return true;
                }
            }
            // Checked after the quit flag, so a pending quit keeps its exit code even when the
            // queue is closed.
            if (closed_)
            {
                message = Message{NoWindow, Messages::Quit, 0, 0};
                return block;
            }
            if (block)
                timeout = TimeoutUntilTimerLocked(filterWindow, first, last);
        }
        if (!block)
        {
            // Sockets may have become ready without a message yet. If anything was harvested the
            // search runs once more before reporting nothing.
            if (Harvest(0) == 0)
                return false;
            continue;
        }
        Harvest(timeout);
    }
}

int MessageQueue::Harvest(int timeoutMs)
{
    constexpr int capacity = 64;
    epoll_event events[capacity];
    // Waits with the mutex free so other threads can post. Work queued just before this call is
    // not missed, because its write to the eventfd makes the wait return at once. Timeouts and
    // errors, an interrupting signal included, both count as 0 events.
    int count = epoll_wait(epoll_, events, capacity, timeoutMs);
    if (count <= 0)
        return 0;
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i)
    {
        if (events[i].data.u64 == 0)
        {
            std::uint64_t value;
            [[maybe_unused]] auto got = ::read(wake_, &value, sizeof value);
            // Must follow the read. Cleared first, a Wake in between would have its write drained
            // while the flag stayed set, and later wakes would be skipped. In this order a Wake in
            // between skips its write, but its work is already queued and callers look again.
            wakePending_.store(false);
            continue;
        }
        TranslateLocked(events[i].data.u64, events[i].events);
    }
    return count;
}

std::uint32_t MessageQueue::InterestOf(const Watch& watch) const
{
    std::uint32_t interest = 0;
    if (!watch.closeDelivered && watch.readArmed &&
        (watch.events & (SocketEvents::Read | SocketEvents::Accept | SocketEvents::Close)))
        interest |= EPOLLIN | EPOLLRDHUP;
    if ((watch.events & SocketEvents::Write) && watch.writeArmed && !watch.closeDelivered)
        interest |= EPOLLOUT;
    return interest;
}

void MessageQueue::TranslateLocked(std::uint64_t watchId, std::uint32_t epollEvents)
{
    // The watch may have been removed between epoll_wait and taking the lock. Lookup goes by id,
    // not descriptor, so a stale event cannot hit a new socket that reuses the number.
    auto found = watches_.find(watchId);
    if (found == watches_.end())
        return;
    Watch& watch = found->second;
    auto produce = [&](std::uint32_t event, int error) {
        if (!(watch.events & event))
            return;
        // Event in the low half, error in the high half: Close (0x20) with error 104 (0x68) gives
        // 0x00680020, which EventOf and ErrorOf split again.
        std::intptr_t lParam = static_cast<std::intptr_t>(event | (static_cast<std::uint32_t>(error & 0xFFFF) << 16));
        posted_.push_back(Entry{
            Message{watch.window, watch.message, static_cast<std::uintptr_t>(watch.descriptor), lParam}, watchId});
    };

    int error = 0;
    if (epollEvents & EPOLLERR)
    {
        socklen_t length = sizeof error;
        // Reading SO_ERROR also clears it on the socket, so the value has to go into the Close
        // message now.
        getsockopt(watch.descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    bool readable = watch.readArmed && !watch.closeDelivered;
    if (watch.stream)
    {
        if ((epollEvents & EPOLLERR) && error != 0)
        {
            if (!watch.closeDelivered)
            {
                watch.closeDelivered = true;
                produce(SocketEvents::Close, error);
            }
        }
        else
        {
            if ((epollEvents & EPOLLOUT) && watch.writeArmed)
            {
                // Write is reported once and then stays silent until EnableWrite; a socket with
                // buffer space is nearly always writable and would flood the queue otherwise.
                watch.writeArmed = false;
                produce(SocketEvents::Write, 0);
            }
            if (watch.listening)
            {
                if (readable && (epollEvents & EPOLLIN))
                {
                    watch.readArmed = false;
                    produce(SocketEvents::Accept, 0);
                }
            }
            else if (readable && (epollEvents & (EPOLLIN | EPOLLRDHUP | EPOLLHUP)))
            {
                int waiting = 0;
                bool ended = (epollEvents & (EPOLLRDHUP | EPOLLHUP)) != 0;
                // Data left by a peer that has closed is reported before the close. With 10 bytes
                // unread this posts Read; once they are drained and EnableRead is called, FIONREAD
                // gives 0 and Close is posted.
                if (!ended || (ioctl(watch.descriptor, FIONREAD, &waiting) == 0 && waiting > 0))
                {
                    watch.readArmed = false;
                    produce(SocketEvents::Read, 0);
                }
                else
                {
                    watch.closeDelivered = true;
                    produce(SocketEvents::Close, 0);
                }
            }
        }
    }
    else
    {
        if ((epollEvents & EPOLLOUT) && watch.writeArmed)
        {
            watch.writeArmed = false;
            produce(SocketEvents::Write, 0);
        }
        if (readable && (epollEvents & EPOLLIN))
        {
            watch.readArmed = false;
            produce(SocketEvents::Read, 0);
        }
    }
    // The event that fired disabled the descriptor (EPOLLONESHOT), so whatever interest remains
    // has to be armed again.
    ArmLocked(watchId, watch);
}

void MessageQueue::ArmLocked(std::uint64_t watchId, const Watch& watch)
{
    std::uint32_t interest = InterestOf(watch);
    if (interest == 0)
        return; // nothing to report now; hang-ups alone would only wake the wait for nothing
    epoll_event event{};
    event.events = interest | EPOLLONESHOT;
    event.data.u64 = watchId;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, watch.descriptor, &event);
}

// Registers a socket, replacing an earlier registration of the same descriptor; events of 0 only
// removes it. When a later step fails, the earlier registration is already gone.
bool MessageQueue::WatchSocket(int descriptor, WindowHandle window, std::uint32_t message, std::uint32_t events)
{
    std::unique_lock lock(mutex_);
    if (closed_ || descriptor < 0)
        return false;
    auto existing = watchOfDescriptor_.find(descriptor);
    if (existing != watchOfDescriptor_.end())
    {
        std::uint64_t id = existing->second;
        epoll_ctl(epoll_, EPOLL_CTL_DEL, descriptor, nullptr);
        watches_.erase(id);
        watchOfDescriptor_.erase(existing);
        // Drops readiness messages still queued from the old registration, which would carry its
        // window and message number.
        std::erase_if(posted_, [id](const Entry& entry) { return entry.watch == id; });
    }
    if (events == 0)
        return true;

    Watch watch;
    watch.descriptor = descriptor;
    watch.window = window;
    watch.message = message;
    watch.events = events & SocketEvents::All;
    watch.writeArmed = (events & SocketEvents::Write) != 0;
    watch.readArmed = true;
    int type = 0, accepting = 0;
    socklen_t length = sizeof type;
    if (getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0)
        return false;
    watch.stream = type == SOCK_STREAM;
    length = sizeof accepting;
    watch.listening =
        watch.stream && getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) == 0 && accepting != 0;

    std::uint64_t id = nextWatch_++;
    epoll_event event{};
    event.events = InterestOf(watch) | EPOLLONESHOT;
    event.data.u64 = id;
    // The descriptor can fire as soon as it is added, before the maps know it. Holding mutex_
    // until they are filled makes Harvest wait, so the event finds its watch.
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, descriptor, &event) != 0)
        return false;
    watches_.emplace(id, watch);
    watchOfDescriptor_.emplace(descriptor, id);
    return true;
}

void MessageQueue::EnableRead(int descriptor)
{
    std::lock_guard lock(mutex_);
    auto found = watchOfDescriptor_.find(descriptor);
    if (found == watchOfDescriptor_.end())
        return;
    Watch& watch = watches_.at(found->second);
    if (watch.readArmed)
        return;
    // Changing the epoll entry checks readiness afresh, so data still unread after a partial read
    // brings another Read message.
    watch.readArmed = true;
    ArmLocked(found->second, watch);
}

void MessageQueue::EnableWrite(int descriptor)
{
    std::lock_guard lock(mutex_);
    auto found = watchOfDescriptor_.find(descriptor);
    if (found == watchOfDescriptor_.end())
        return;
    Watch& watch = watches_.at(found->second);
    if (watch.writeArmed || !(watch.events & SocketEvents::Write))
        return;
    watch.writeArmed = true;
    ArmLocked(found->second, watch);
}

bool MessageQueue::SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs)
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        // An interval of 0 becomes 1 ms; setting an existing window and id pair restarts that
        // timer.
        auto interval = std::chrono::milliseconds(std::max(1u, intervalMs));
        auto due = Clock::now() + interval;
        auto found = std::find_if(timers_.begin(), timers_.end(),
                                  [&](const Timer& timer) { return timer.window == window && timer.id == id; });
        if (found != timers_.end())
        {
            found->interval = interval;
            found->due = due;
        }
        else
            timers_.push_back(Timer{window, id, interval, due});
    }
    // A thread already blocked computed its timeout without this timer and has to compute it
    // again.
    Wake();
    return true;
}

bool MessageQueue::KillTimer(WindowHandle window, std::uintptr_t id)
{
    std::lock_guard lock(mutex_);
    auto found = std::find_if(timers_.begin(), timers_.end(),
                              [&](const Timer& timer) { return timer.window == window && timer.id == id; });
    if (found == timers_.end())
        return false;
    // Take makes timer messages on demand, so erasing the entry also cancels a tick that was due
    // but not yet taken.
    timers_.erase(found);
    return true;
}

void MessageQueue::ForgetWindow(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [window](const Timer& timer) { return timer.window == window; });
    for (auto it = watches_.begin(); it != watches_.end();)
    {
        if (it->second.window == window)
        {
            epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.descriptor, nullptr);
            watchOfDescriptor_.erase(it->second.descriptor);
            it = watches_.erase(it);
        }
        else
            ++it;
    }
    std::erase_if(ahead_, [window](const Message& queued) { return queued.window == window; });
    std::erase_if(posted_, [window](const Entry& entry) { return entry.message.window == window; });
}

std::vector<Message> MessageQueue::Withdraw(WindowHandle window, std::uint32_t first, std::uint32_t last)
{
    std::vector<Message> taken;
    std::lock_guard lock(mutex_);
    for (auto it = ahead_.begin(); it != ahead_.end();)
    {
        if (it->window == window && InRange(it->message, first, last))
        {
            taken.push_back(*it);
            it = ahead_.erase(it);
        }
        else
            ++it;
    }
    for (auto it = posted_.begin(); it != posted_.end();)
    {
        // Messages produced by a socket watch stay queued, as they are tied to this queue's watch;
        // only plainly posted ones are taken, after those from the ahead list.
        if (it->watch == 0 && it->message.window == window && InRange(it->message.message, first, last))
        {
            taken.push_back(it->message);
            it = posted_.erase(it);
        }
        else
            ++it;
    }
    return taken;
}

void MessageQueue::ServeSends()
{
    for (;;)
    {
        std::shared_ptr<SendRecord> record;
        {
            std::lock_guard lock(mutex_);
            if (sends_.empty())
                return;
            record = std::move(sends_.front());
            sends_.pop_front();
        }
        int expected = SendRecord::Pending;
        // Claims the record; from here a sender that times out can no longer cancel it.
        if (!record->state.compare_exchange_strong(expected, SendRecord::Running))
            continue; // the sender gave up
        record->result = DispatchMessage(record->message);
        record->state.store(SendRecord::Done);
        record->replyTo->Wake();
    }
}

// Dispatches directly when the target is the calling thread's own queue, else waits for the target
// to do it. A negative timeout waits without limit. False means no answer was obtained, and result
// is then 0.
bool MessageQueue::Send(const std::shared_ptr<MessageQueue>& target, const Message& message, int timeoutMs,
                        std::intptr_t& result)
{
    result = 0;
    auto self = Current();
    if (!target || !self)
        return false;
    if (target == self)
    {
        result = DispatchMessage(message);
        return true;
    }
    auto record = std::make_shared<SendRecord>();
    record->message = message;
    record->replyTo = self;
    {
        std::lock_guard lock(target->mutex_);
        // Checked under the same lock in which Close empties the list, so a record is either
        // refused here or failed by Close, never left behind.
        if (target->closed_)
            return false;
        target->sends_.push_back(record);
    }
    target->Wake();

    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;)
    {
        // Serving its own sends while it waits keeps two threads that send to each other from
        // deadlocking.
        self->ServeSends();
        int state = record->state.load();
        if (state == SendRecord::Done)
        {
            result = record->result;
            return true;
        }
        if (state == SendRecord::Failed)
            return false;
        int wait = -1;
        if (timeoutMs >= 0)
        {
            wait = MillisecondsUntil(deadline, Clock::now());
            if (wait == 0)
            {
                int expected = SendRecord::Pending;
                // On failure the exchange loads the actual state into expected, which catches an
                // answer that arrived just as the time ran out.
                if (record->state.compare_exchange_strong(expected, SendRecord::Failed))
                    return false;
                if (expected == SendRecord::Done)
                {
                    result = record->result;
                    return true;
                }
                return false; // still running on the target; its result is dropped
            }
        }
        // Ended by the target's Wake on this queue. Socket events picked up here are posted for a
        // later Take.
        self->Harvest(wait);
    }
}

} // namespace Platform::Windowing
