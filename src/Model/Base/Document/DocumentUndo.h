#pragma once

#include "Core/Destructable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Model::Base
{

class Document;

// The undo store of a document. Every recorded edit appends one step; the steps of one change form one group,
// and Undo and Redo take back or re-apply one whole group at a time. There is no limit on steps or groups.
//
// The store is changed only by the thread that holds the document's change (or, for the rare edit outside a
// change, by a thread that owns the document otherwise). The counters and the open-group flags are atomics
// because other threads read them: IsChanging from any thread, and the user interface asks whether Undo and
// Redo are available while another thread may be changing the document.
class DocumentUndo
{
public:
    // One recorded edit. Undo restores the state before the edit, Redo applies it again; the destructor frees
    // what the step holds (for instance a node that was removed from a list).
    class Step : public Core::Destructable
    {
    public:
        virtual void Undo() = 0;
        virtual void Redo() = 0;

        std::int32_t GetGroup() const { return group; }

    private:
        friend class DocumentUndo;
        std::int32_t group = 0;
    };

    explicit DocumentUndo(Document* document);
    ~DocumentUndo();
    DocumentUndo(const DocumentUndo&) = delete;
    DocumentUndo& operator=(const DocumentUndo&) = delete;

    // Takes ownership of a new step and stamps it with the current group number. Outside a change the step is a
    // group of its own: the redo list goes and the document is told it was modified.
    void AddStep(std::unique_ptr<Step> step);

    // Take back (re-apply) the newest group inside a change of their own; nothing when no group is available.
    void Undo();
    void Redo();

    std::uint32_t GetUndoGroupCount() const { return undoGroupCount.load(std::memory_order_acquire); }
    std::uint32_t GetRedoGroupCount() const { return redoGroupCount.load(std::memory_order_acquire); }
    bool CanUndo() const { return GetUndoGroupCount() > 0; }
    bool CanRedo() const { return GetRedoGroupCount() > 0; }
    std::int32_t GetNextGroupNumber() const { return nextGroupNumber.load(std::memory_order_acquire); }
    bool IsGroupOpen() const { return groupOpen.load(std::memory_order_acquire); }
    std::size_t GetUndoStepCount() const { return undoList.size(); }
    std::size_t GetRedoStepCount() const { return redoList.size(); }

private:
    friend class Document;

    // Group bookkeeping of the change bracket (the document calls these with its change held).
    void BeginGroup(std::uint8_t kind);
    // Closes the open group; returns true when it recorded steps and so became an undo group.
    bool CommitGroup();
    // Takes back and deletes the steps of the newest group when the open group recorded any.
    void RollBackGroup();
    // Deletes every step (the document's destructor).
    void DeleteAllSteps();

    void DeleteRedoSteps();

    Document* document;
    std::vector<std::unique_ptr<Step>> undoList;
    std::atomic<std::uint32_t> undoGroupCount{0};
    std::atomic<std::int32_t> nextGroupNumber{0};
    std::atomic<bool> groupOpen{false};
    bool groupHasSteps = false;
    std::vector<std::unique_ptr<Step>> redoList;
    std::atomic<std::uint32_t> redoGroupCount{0};
};

} // namespace Model::Base
