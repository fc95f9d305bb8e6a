#include "Model/Base/Document/DocumentUndo.h"

#include "Model/Base/Document/Document.h"

namespace Model::Base
{

DocumentUndo::DocumentUndo(Document* document) : document(document) {}

DocumentUndo::~DocumentUndo()
{
    DeleteAllSteps();
}

void DocumentUndo::DeleteAllSteps()
{
    // Steps go newest first, the same order in which an undo would have taken them back. A step's destructor may
    // delete a node whose destruction records nothing but may reach this store, so each leaves the list first.
    while (!redoList.empty())
    {
        std::unique_ptr<Step> step = std::move(redoList.back());
        redoList.pop_back();
    }
    while (!undoList.empty())
    {
        std::unique_ptr<Step> step = std::move(undoList.back());
        undoList.pop_back();
    }
    redoGroupCount.store(0, std::memory_order_release);
    undoGroupCount.store(0, std::memory_order_release);
}

void DocumentUndo::DeleteRedoSteps()
{
    while (!redoList.empty())
    {
        std::unique_ptr<Step> step = std::move(redoList.back());
        redoList.pop_back();
    }
    redoGroupCount.store(0, std::memory_order_release);
}

void DocumentUndo::AddStep(std::unique_ptr<Step> step)
{
    if (!step)
        return;
    step->group = nextGroupNumber.load(std::memory_order_relaxed);
    undoList.push_back(std::move(step));
    if (groupOpen.load(std::memory_order_relaxed))
    {
        groupHasSteps = true;
        return;
    }
    // An edit outside any change is a group of its own.
    undoGroupCount.fetch_add(1, std::memory_order_acq_rel);
    if (redoGroupCount.load(std::memory_order_relaxed) != 0)
        DeleteRedoSteps();
    nextGroupNumber.fetch_add(1, std::memory_order_acq_rel);
    document->Notify(Change::Unrecorded(NotifyCode::DocumentModified));
}

void DocumentUndo::Undo()
{
    if (GetUndoGroupCount() == 0)
        return;
    document->BeginChange(Document::BeginNewGroup, true);
    if (!undoList.empty())
    {
        const std::int32_t group = undoList.back()->group;
        // Newest first; each step moves to the redo list with its group number.
        while (!undoList.empty() && undoList.back()->group == group)
        {
            std::unique_ptr<Step> step = std::move(undoList.back());
            undoList.pop_back();
            step->Undo();
            redoList.push_back(std::move(step));
        }
        undoGroupCount.fetch_sub(1, std::memory_order_acq_rel);
        redoGroupCount.fetch_add(1, std::memory_order_acq_rel);
        document->Notify(Change::UndoRedo(NotifyCode::DocumentModified));
    }
    document->EndChange(Document::EndCommit);
}

void DocumentUndo::Redo()
{
    if (GetRedoGroupCount() == 0)
        return;
    document->BeginChange(Document::BeginNewGroup, true);
    if (!redoList.empty())
    {
        const std::int32_t group = redoList.back()->group;
        // Undo reversed the group, so this re-applies it oldest first.
        while (!redoList.empty() && redoList.back()->group == group)
        {
            std::unique_ptr<Step> step = std::move(redoList.back());
            redoList.pop_back();
            step->Redo();
            undoList.push_back(std::move(step));
        }
        redoGroupCount.fetch_sub(1, std::memory_order_acq_rel);
        undoGroupCount.fetch_add(1, std::memory_order_acq_rel);
        document->Notify(Change::UndoRedo(NotifyCode::DocumentModified));
    }
    document->EndChange(Document::EndCommit);
}

void DocumentUndo::BeginGroup(std::uint8_t kind)
{
    if (kind == Document::BeginNewGroup)
    {
        if (!groupOpen.load(std::memory_order_relaxed))
            groupHasSteps = false;
        groupOpen.store(true, std::memory_order_release);
    }
    else if (kind == Document::BeginContinue)
    {
        if (!groupOpen.load(std::memory_order_relaxed))
        {
            if (undoGroupCount.load(std::memory_order_relaxed) != 0)
            {
                // Reopen the newest group: the new steps join it and a roll back takes it all back. The reopened
                // group has steps, whatever the last change recorded, so a commit counts it again.
                undoGroupCount.fetch_sub(1, std::memory_order_acq_rel);
                nextGroupNumber.fetch_sub(1, std::memory_order_acq_rel);
                groupHasSteps = true;
            }
            else
            {
                groupHasSteps = false;
            }
        }
        groupOpen.store(true, std::memory_order_release);
    }
}

bool DocumentUndo::CommitGroup()
{
    groupOpen.store(false, std::memory_order_release);
    if (!groupHasSteps)
        return false;
    undoGroupCount.fetch_add(1, std::memory_order_acq_rel);
    if (redoGroupCount.load(std::memory_order_relaxed) != 0)
        DeleteRedoSteps();
    nextGroupNumber.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void DocumentUndo::RollBackGroup()
{
    groupOpen.store(false, std::memory_order_release);
    if (!groupHasSteps || undoList.empty())
        return;
    const std::int32_t group = undoList.back()->group;
    while (!undoList.empty() && undoList.back()->group == group)
    {
        std::unique_ptr<Step> step = std::move(undoList.back());
        undoList.pop_back();
        step->Undo();
    }
}

} // namespace Model::Base
