#pragma once

#include "Core/Types/String.h"
#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Message.h"

#include <cstdint>

namespace Core::Windows
{

class DragAndDrop;

// Private window messages of the toolkit.
namespace PrivateMessages
{
constexpr std::uint32_t DragOver = 0x8001;
constexpr std::uint32_t Drop = 0x8002;
constexpr std::uint32_t DragLeave = 0x8003;
constexpr std::uint32_t FocusChange = 0x8004;
constexpr std::uint32_t DestroyWindow = 0x8005;
constexpr std::uint32_t RunAction = 0x8007;
constexpr std::uint32_t PostedCall = 0x8008;
constexpr std::uint32_t EditRevalidate = 0x8009;
constexpr std::uint32_t TextChanged = 0x800A;
constexpr std::uint32_t TableSelectionChanged = 0x800B;
constexpr std::uint32_t UpdateUserActions = 0x800C;
constexpr std::uint32_t RowRepaint = 0x800D;
// Sent: runs the std::function<void(Window&)> that lParam points to with the window; answers 1.
constexpr std::uint32_t RunOnWindowThread = 0x800E;
// The last message number the modal loop takes for its own window when nothing else is queued.
constexpr std::uint32_t ModalRangeLast = 0x8064;
} // namespace PrivateMessages

// A native window handle. Event operations get it by reference with the handled flag set; the base bodies of the
// operations clear it, and a cleared flag sends the message on to the default processing.
class WindowHandle
{
public:
    using NativeHandle = Platform::Windowing::WindowHandle;

    WindowHandle() = default;
    explicit WindowHandle(NativeHandle handle, bool handled = false) : handle(handle), handled(handled) {}

    NativeHandle GetHandle() const { return handle; }
    bool IsValid() const { return handle != Platform::Windowing::NoWindow; }
    bool operator==(const WindowHandle& other) const { return handle == other.handle; }

    // True when |dx| exceeds the system drag width or |dy| the drag height (for the window's DPI when per-monitor
    // awareness is on).
    bool ExceedsDragDistance(int dx, int dy) const;
    // The window's DPI divided by 96, or 1 without per-monitor DPI awareness.
    float GetDpiScale() const;
    // The window's DPI: 96 without per-monitor awareness or without a window.
    unsigned GetDpi() const;
    // The toolkit font for the window's DPI; kind 0 normal, anything else bold.
    Platform::Paint::FontHandle GetFont(std::uint8_t kind) const;

    // Runs function(first, second) on the window's thread, later, when the window still exists and still has
    // its toolkit window.
    using CallFunction = void (*)(void* first, void* second);
    bool PostCall(CallFunction function, void* first, void* second) const;

    // The native window text; empty without a window or text.
    Types::String GetText() const;
    // Sets the native window text; nothing without a window.
    void SetText(const Types::String& text) const;

    // Tells every ancestor that this window gained or lost the focus (posts the focus-change message).
    void NotifyFocusChange(bool gained) const;

    NativeHandle handle = Platform::Windowing::NoWindow;
    bool handled = false;
};

// What a posted call carries.
struct PostedCallRecord
{
    WindowHandle::CallFunction function = nullptr;
    void* first = nullptr;
    void* second = nullptr;
    bool deleteAfter = true;
};

// Drag and drop as toolkit windows and subclassed controls take part in it: as a source that starts a drag and
// keeps it until the left button is released, and as a target that is asked what it would do with a drag.
class DragAndDropWindow
{
public:
    DragAndDropWindow() = default;
    // A drag still held is deleted without being ended (its window is gone).
    virtual ~DragAndDropWindow();
    DragAndDropWindow(const DragAndDropWindow&) = delete;
    DragAndDropWindow& operator=(const DragAndDropWindow&) = delete;

    virtual WindowHandle GetWindowHandle() = 0;
    // The effect of dropping here (DragEffects; 0 = not accepted), for the point in client coordinates.
    virtual int OnDragOver(DragAndDrop* drag, int x, int y);
    virtual void OnDrop(DragAndDrop* drag, int x, int y);
    virtual void OnDragLeave();

    // Starts a drag from this window: the window keeps the drag (and deletes it when it ends), takes all mouse
    // input until the left button is released, becomes the drag's source and first target with effect 1, and
    // shows cursor 126. False, with nothing changed, when the drag is null, this window already runs a drag or
    // has no native window.
    bool BeginDrag(DragAndDrop* drag);
    // The drag this window started and that is in progress, or null.
    DragAndDrop* GetDrag() const { return drag; }

protected:
    // What the window procedures do while a drag is in progress: a mouse move tracks it, the left button's
    // release ends and deletes it, Escape cancels and deletes it. False (nothing done) without a drag.
    bool TrackDrag();
    bool EndDrag();
    bool CancelDrag();
    // Cancels the drag that a window of the calling thread runs, if any (Escape reaches the focus window, which
    // need not be the source).
    static bool CancelDragOfThread();

private:
    DragAndDrop* drag = nullptr;
};

// Whether the process runs with per-monitor DPI awareness (bit 0 of the process object's flags).
bool IsPerMonitorDpiAware();

} // namespace Core::Windows
