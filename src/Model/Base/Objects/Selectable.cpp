#include "Model/Base/Objects/Selectable.h"

#include "Core/IO/StreamReader.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Document/NodeListWalk.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Files/ObjectReaders.h"
#include "Model/Base/Document/ProjectServices.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;

Selectable::Selectable(SelectableKind kind, Document* document, std::int32_t typeId)
    : ProjectItem(document, typeId), selectableKind(kind)
{
}

Selectable::~Selectable() = default;

void Selectable::Detach(bool undoRedo)
{
    Selected.Set(false, false);
    Highlighted.Set(false, false);
    Marked.Set(false, false);
    ProjectItem::Detach(undoRedo);
}

void Selectable::SetSelected(bool selected)
{
    if (selected)
    {
        if (ProjectServices* project = ProjectServices::Of(this))
            selectionOrder = static_cast<std::int32_t>(project->TakeNextSelectionOrder());
    }
    Selected.Set(selected, false);
}

bool Selectable::WriteTreeContent(StreamingContext&, BlockTree*) const
{
    return false;
}

BlockTree* Selectable::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* element = BlockTree::Create(u"Selectable", parent);
    if (!element)
    {
        context.SetFailed();
        return nullptr;
    }
    if (!WriteTreeContent(context, element) || context.HasFailed())
    {
        delete element;
        return nullptr;
    }
    return element;
}

bool Selectable::IsSupportedByVersion(const StreamingContext&) const
{
    return false;
}

bool Selectable::WriteStream(StreamingContext&, Core::IO::StreamWriter&) const
{
    return false;
}

bool Selectable::EnterVisitor(ProjectVisitor& visitor)
{
    return visitor.EnterSelectable(this);
}

bool Selectable::AcceptChildren(ProjectVisitor& visitor)
{
    return visitor.PassesFilter(this);
}

void Selectable::LeaveVisitor(ProjectVisitor& visitor)
{
    visitor.LeaveSelectable(this);
}

void Selectable::Traverse(ProjectVisitor& visitor)
{
    EnterVisitor(visitor);
    Accept(visitor);
    AcceptChildren(visitor);
    LeaveVisitor(visitor);
}

Selectable* Selectable::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element)
        return nullptr;
    if (Group* group = Group::ReadTree(context, element, document))
        return group;
    if (context.HasFailed() || !(element->GetName() == u"Selectable") || element->GetChildCount() == 0)
        return nullptr;
    // The first child is an object's own element. The object readers (fixtures, statics, measures, symbols,
    // trusses, set pieces, tried in that order) take it; an element that none of them recognises is no
    // selectable and is left out.
    return ObjectReaders::Current().ReadTree(context, *element->GetChildren().begin(), document);
}

Selectable* Selectable::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    return ReadStream(context, reader, document, 0);
}

Selectable* Selectable::ReadStream(StreamingContext& context, StreamReader& reader, Document* document,
                                   std::uint32_t depth)
{
    const std::int32_t kind = reader.ReadInt32();
    if (reader.HasFailed() || context.HasFailed())
    {
        context.SetFailed();
        return nullptr;
    }
    if (kind == ObjectKind)
        return Object::ReadStream(context, reader, document);
    if (kind != GroupKind)
    {
        // A record of another kind cannot be skipped (its length is not stored), and reading on from inside it
        // would take its bytes for the records after it, so the read fails here.
        context.Fail(u"selectable", u"kind {0} is neither an object (0) nor a group (1)", kind);
        return nullptr;
    }
    if (depth >= MaxStreamDepth)
    {
        context.Fail(u"group", u"groups nested deeper than {0} levels", MaxStreamDepth);
        return nullptr;
    }
    const std::uint32_t count = reader.ReadUInt32();
    // Every member starts with its 4-byte kind, so a count beyond a quarter of the bytes left is forged.
    if (reader.HasFailed() || !context.CountFits(reader, count, 4, u"group members"))
    {
        context.SetFailed();
        return nullptr;
    }
    // Held by the pointer until it is handed out, so that an allocation failing below takes it along.
    std::unique_ptr<Group> group(new Group(document));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<Selectable> member(ReadStream(context, reader, document, depth + 1));
        if (!member || reader.HasFailed() || context.HasFailed())
        {
            context.SetFailed();
            return nullptr;
        }
        group->Members.AddWithoutUndo(member.release());
    }
    return group.release();
}

void TraverseSelectables(const DocumentNodeList<Selectable>& list, ProjectVisitor& visitor)
{
    WalkNodeList(list, [&visitor](Selectable* selectable) { selectable->Traverse(visitor); });
}

bool ProjectVisitor::PassesFilter(const Selectable* selectable) const
{
    if (!selectable)
        return false;
    switch (filter)
    {
    case FilterSelected:
        return selectable->IsSelected();
    case FilterNotSelected:
        return !selectable->IsSelected();
    case FilterHighlighted:
        return selectable->IsHighlighted();
    case FilterMarked:
        return selectable->IsMarked();
    case FilterNotMarked:
        return !selectable->IsMarked();
    default:
        return true;
    }
}

} // namespace Model::Base
