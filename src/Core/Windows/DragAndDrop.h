#pragma once

#include "Core/Destructable.h"
#include "Core/Types/String.h"
#include "Core/Windows/WindowHandle.h"

#include <cstdint>

namespace Core::Windows
{

// What a drop target answers when the drag moves over it.
namespace DragEffects
{
constexpr int Refused = 0;   // not accepted
constexpr int Undecided = 1; // not accepted for now, ask again (also the effect when a drag starts)
// Accepted, shown with the framed arrow or the wide framed arrow, and kept while the cursor stays over the window.
constexpr int Accepted = 2;
constexpr int AcceptedWide = 3;
// Accepted as the two above, but asked again on every mouse move.
constexpr int AcceptedAskAgain = 4;
constexpr int AcceptedWideAskAgain = 5;

constexpr bool IsAccepted(int effect)
{
    return effect >= Accepted && effect <= AcceptedWideAskAgain;
}
} // namespace DragEffects

// One drag in progress inside the process: what is dragged (a four-character kind and a text), where it came
// from, the window it is over and what that window would do with it. The source window starts it
// (DragAndDropWindow::BeginDrag) and owns it until the left button is released; targets are asked with the
// drag-over message and may run on other threads than the source.
class DragAndDrop : public Destructable
{
public:
    // Told by the drag about its end, on the source window's thread.
    class DropHandler
    {
    public:
        virtual ~DropHandler() = default;
        // The drag was dropped on a target that accepted it (after the target's drop).
        virtual void OnDropped(DragAndDrop* drag) = 0;
        // The drag is over, dropped or not.
        virtual void OnDragEnded(DragAndDrop* drag) = 0;
    };

    // No handler, no windows, effect 0, the three cursors ready.
    explicit DragAndDrop(std::uint32_t kind);
    ~DragAndDrop() override = default;
    DragAndDrop(const DragAndDrop&) = delete;
    DragAndDrop& operator=(const DragAndDrop&) = delete;

    // A mouse move during the drag: finds the window under the cursor, asks it (or asks again) what it would do
    // and shows the cursor of the effect.
    void Track();
    // The left button was released: drops on the target when it accepts, then tells the handler and the target
    // that the drag is over and puts the cursor back. The source stops taking all mouse input.
    void End();
    // Ends the drag without dropping (Escape, or the source window going away).
    void Cancel();

    // The cursor an effect shows: 124 and 125 for the accepting kinds, 126 when the drop is not accepted.
    int CursorOf(int effect) const;

    std::uint32_t kind;
    Types::String text;
    DropHandler* dropHandler = nullptr;
    WindowHandle source;
    WindowHandle target;
    int effect = DragEffects::Refused;
    int previousCursor = 0;
    // Cursors 124 (arrow with a dashed frame), 125 (arrow with a wider three-cell dashed frame) and 126 (no-entry
    // sign).
    int cursors[3];

private:
    // Sends the drag-over message to the current target; its answer is the effect (refused when it cannot be
    // asked).
    int AskTarget();
    // Tells the current target that the drag left it and forgets it.
    void LeaveTarget();

    friend class DragAndDropWindow;
};

} // namespace Core::Windows
