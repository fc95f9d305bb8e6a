#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/Thread.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/String.h"
#include "Platform/Windowing/Message.h"

#include <atomic>
#include <cstdint>

namespace Core
{

// A thread that owns a hidden window and runs a message loop, so that windows, sockets and timers deliver their
// events to it. With frame rate 0 it runs a blocking message loop; with a positive rate it drains its queue and
// then gives every window of the thread one tick, rate times per second.
class WindowThread : public Destructable, public Thread
{
public:
    using WindowHandle = Platform::Windowing::WindowHandle;

    // Work executed on the window thread itself (RunAction sends it there and waits for it).
    class Action
    {
    public:
        virtual ~Action() = default;
        virtual void Run() = 0;
    };

    // What a window living on the thread gets once per frame, under the thread's lock.
    class TickTarget
    {
    public:
        virtual ~TickTarget() = default;
        virtual void OnTick() = 0;
    };

    // Sent to the hidden window with the action in lParam.
    static constexpr std::uint32_t RunActionMessage = 0x8007;

    // What both loops do with each message before translating and dispatching it; false when the message has gone
    // elsewhere and is not to be dispatched here. The window toolkit installs its pre-translation
    // (Core::Windows::PreTranslateMessage) when it registers its window class; until then, and with none, every
    // message passes as it is.
    using MessageFilter = bool (*)(Platform::Windowing::Message& message);
    static void SetMessageFilter(MessageFilter filter);

    // The thread is named "{0} Window" with the name; the name itself titles the hidden window.
    WindowThread(const Types::String& name, int frameRate);
    // Stops the thread; the windows in the list are not deleted.
    ~WindowThread() override;

    // A started window thread at 60 frames per second, or null when it could not be started.
    static WindowThread* CreateFrameThread(const Types::String& name);

    // Closes the hidden window, which ends the message loop, then waits for the thread to end.
    void Stop() override;
    bool Initialize() override;
    unsigned Run() override;

    // Messages of the hidden window that it does not handle itself; the base returns 0.
    virtual std::intptr_t WindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam);

    // Runs the action on this thread and returns when it has run; false when the thread has no hidden window.
    bool RunAction(Action& action);

    WindowHandle GetHiddenWindow() const { return hiddenWindow.load(); }
    const Types::String& GetWindowName() const { return windowName; }
    int GetFrameRate() const { return frameRate; }
    // True on the window thread itself.
    bool IsCurrentThread() const;

    // The windows that live on this thread, in creation order (not owned).
    void AddWindow(TickTarget* window);
    void RemoveWindow(TickTarget* window);

    // One step of the fixed-rate loop: handles every pending message, then ticks every window; false once the
    // thread is told to quit (without a tick).
    bool RunFrame();

private:
    std::intptr_t HiddenWindowProc(const Platform::Windowing::Message& message);
    // What both loops do with a message: wheel redirection, then translation and dispatch.
    static void HandleMessage(Platform::Windowing::Message& message);

    Types::String windowName;
    int frameRate;
    std::atomic<WindowHandle> hiddenWindow{Platform::Windowing::NoWindow};
    Concurrency::CriticalSection lock;
    Types::Collections::PtrList<TickTarget> windows;
};

} // namespace Core
