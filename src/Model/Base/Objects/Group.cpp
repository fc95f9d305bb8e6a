/*
 * Implements a container of selectables that does most of its work by walking Members and passing
 * the call on, so nested groups are handled by recursion. In trees a group is a "Selectable"
 * element holding its members' elements; in streams it is a kind and a member count followed by
 * the members' records. Stream output depends on the context's file version, which
 * IsSupportedByVersion asks of the members.
 */
#include "Model/Base/Objects/Group.h"

#include "Core/IO/StreamWriter.h"
#include "Core/Log.h"
#include "Model/Base/Document/NodeListWalk.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::Types::String;

Group::Group(Document* document) : Selectable(GroupKind, document, TypeId) {}

Group::~Group()
{
    Members.Clear();
}

Selectable* Group::Clone(Document* target) const
{
    Group* copy = new Group(target);
    WalkNodeList(Members, [&](Selectable* member) {
        // A member whose Clone returns null is left out, so the copy can hold fewer members than
        // the source.
        if (Selectable* clone = member->Clone(target))
            copy->Members.AddWithoutUndo(clone);
    });
    return copy;
}

void Group::AppendDescription(const String& source, std::int32_t depth) const
{
    String line(u"");
    // One space per level of depth: at depth 2 the line is "  + Group", and the members are
    // described at depth 4.
    for (std::int32_t i = 0; i < depth; ++i)
        line += u" ";
    line += u"+ Group";
    Core::Log(Core::LogDump, source, line);
    WalkNodeList(Members, [&](Selectable* member) { member->AppendDescription(source, depth + 2); });
}

bool Group::WriteTreeContent(StreamingContext& context, BlockTree* parent) const
{
    return WriteTree(context, parent) != nullptr;
}

BlockTree* Group::WriteTree(StreamingContext& context, BlockTree* parent) const
{
    BlockTree* element = BlockTree::Create(u"Selectable", parent);
    if (!element)
    {
        context.SetFailed();
        return nullptr;
    }
    WalkNodeList(Members, [&](Selectable* member) { member->WriteTree(context, element); });
    if (context.HasFailed())
    {
        delete element;
        return nullptr;
    }
    return element;
}

bool Group::IsSupportedByVersion(const StreamingContext& context) const
{
    // One supported member is enough, and a nested group answers by the same rule. An empty group
    // stays unsupported.
    bool supported = false;
    WalkNodeList(Members, [&](Selectable* member) { supported = supported || member->IsSupportedByVersion(context); });
    return supported;
}

bool Group::WriteStream(StreamingContext& context, Core::IO::StreamWriter& writer) const
{
    // The count is written ahead of the members, so it must use the same test as the writing walk
    // below. Of three members with one unsupported, the stream gets the count 2 and two records.
    std::int32_t count = 0;
    WalkNodeList(Members, [&](Selectable* member) {
        if (member->IsSupportedByVersion(context))
            ++count;
    });
    // Nothing is written, not even the kind, and this is a success.
    if (count == 0)
        return true;
    writer.WriteInt32(GroupKind);
    writer.WriteInt32(count);
    WalkNodeList(Members, [&](Selectable* member) {
        if (member->IsSupportedByVersion(context))
            member->WriteStream(context, writer);
    });
    return !writer.HasFailed();
}

bool Group::EnterVisitor(ProjectVisitor& visitor)
{
    // Entered from general to specific; LeaveVisitor undoes the two in reverse order, so the calls
    // nest.
    visitor.EnterSelectable(this);
    return visitor.EnterGroup(this);
}

bool Group::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitGroup(this);
    return true;
}

bool Group::AcceptChildren(ProjectVisitor& visitor)
{
    // The members are traversed even when the group itself fails the filter; the result speaks
    // only for the group.
    const bool passes = visitor.PassesFilter(this);
    TraverseSelectables(Members, visitor);
    return passes;
}

void Group::LeaveVisitor(ProjectVisitor& visitor)
{
    visitor.LeaveGroup(this);
    visitor.LeaveSelectable(this);
}

Group* Group::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"Selectable"))
        return nullptr;
    // The first child decides whether this is a group: a "Selectable" around anything else gives
    // null without failing the context. A childless element becomes an empty group, and the count
    // test keeps begin() from being dereferenced then.
    const auto& children = element->GetChildren();
    if (element->GetChildCount() != 0 && !((*children.begin())->GetName() == u"Selectable"))
        return nullptr;
    // Held by the pointer until it is handed out, so that an allocation failing below takes it along.
    std::unique_ptr<Group> group(new Group(document));
    for (const BlockTree* child : children)
    {
        if (context.HasFailed())
            break;
        if (Selectable* member = Selectable::ReadTree(context, child, document))
            group->Members.AddWithoutUndo(member);
    }
    // A member that reads as null is merely skipped, but a failed context discards the whole group
    // with the members read so far.
    if (context.HasFailed())
        return nullptr;
    return group.release();
}

} // namespace Model::Base
