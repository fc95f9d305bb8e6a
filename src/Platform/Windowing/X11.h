#pragma once

#include "Platform/Windowing/Message.h"

#include <string>

namespace Platform::Windowing
{

// Which backend shows the windows of the process.
enum class Backend
{
    Headless,
    X11
};

// Chooses the backend at start: X11 when a display can be opened (the DISPLAY of the environment), headless
// otherwise. Nothing calls this implicitly, so a process that never asks (every unit test) stays headless.
Backend StartBackend();
Backend GetBackend();

namespace X11
{

// Opens the one X connection of the process on the named display ("" = DISPLAY) and starts the thread that reads
// its events. From then on every visible top-level window of the window table (popups and menus included) is an
// X window at the same place and size, showing what the toolkit painted into its backing image; X input is turned
// into the layer's input messages and posted to the queue of the thread that owns the target window. False when
// the display cannot be opened or the backend already runs.
bool Start(const std::string& display = "");
// Destroys the X windows, stops the event thread and closes the connection. The window table is left as it is; the
// monitors and the system DPI are put back as they were before Start. GPU devices opened on the display (see
// Platform::Gpu::Device) must be gone before.
void Stop();
bool IsRunning();

// Waits until the X windows reflect the window table as it was at the call (mapping, geometry, states, pictures)
// and the server has processed every request; false when the backend is not running or the timeout passed.
bool Synchronise(int timeoutMs);

// The X window of a top-level window (0 when it has none yet), and the connection (a Display*), for the GPU layer.
unsigned long GetNativeWindow(WindowHandle window);
void* GetNativeDisplay();
// Whether pictures reach the server through shared memory.
bool UsesSharedMemory();

// GPU surfaces. A window with a surface (a top-level window or a child) gets an X window of its own over its client
// area, inside the X window of its root, kept at the client area's place and size and mapped while the window is
// visible; the swap chain presents into it, and the root's picture never covers it. Input goes on to the root.
// The window layer knows nothing of the GPU: the presenter of a window's swap chain asks for these, and whoever
// starts both this backend and a GPU device on its connection installs that presenter.
void AddSurface(WindowHandle window);
// Destroys the surface's X window.
void RemoveSurface(WindowHandle window);
// The surface's X window; 0 while it has none (not registered, not shown yet, or the backend is not running).
unsigned long GetSurfaceWindow(WindowHandle window);

} // namespace X11

} // namespace Platform::Windowing
