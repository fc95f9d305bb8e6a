#pragma once

#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Objects/Selectable.h"

namespace Model::Base
{

// Gathers selectables (objects and other groups) so that they are selected, moved, copied and stored together;
// groups nest to any depth. A group owns its members and has no placement of its own: operations that transform
// a group transform its members, which visitors reach through the group.
//
// Every walk over the members (writing, counting, cloning, visiting) tolerates a member that removes itself
// (WalkNodeList).
class Group : public Selectable
{
public:
    static constexpr std::int32_t TypeId = 0x20000;
    static constexpr std::uint32_t MembersId = TypeId + 1;

    explicit Group(Document* document);
    // Empties the member list inside a change (each member detached, then deleted) before the rest goes.
    ~Group() override;

    // A new group in the target document holding the clones of the members that could be cloned; the group's
    // own flags and identifier are not copied.
    Selectable* Clone(Document* target) const override;
    // "+ Group" at the depth, then each member at depth + 2.
    void AppendDescription(const Core::Types::String& source, std::int32_t depth) const override;

    // A group writes its own "Selectable" element (holding its members' elements); null when the context
    // failed.
    bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const override;
    Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const override;
    // True when at least one member is.
    bool IsSupportedByVersion(const Core::IO::StreamingContext& context) const override;
    // Kind 1, the number of members the version supports, then those members; a group with no such member
    // writes nothing at all.
    bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;

    // EnterSelectable, then EnterGroup (whose result is returned).
    bool EnterVisitor(ProjectVisitor& visitor) override;
    // VisitGroup when the filter passes the group.
    bool Accept(ProjectVisitor& visitor) override;
    // The four protocol operations on every member, whether or not the group passes the filter; returns
    // whether it does.
    bool AcceptChildren(ProjectVisitor& visitor) override;
    // LeaveGroup, then LeaveSelectable.
    void LeaveVisitor(ProjectVisitor& visitor) override;

    // The group of a "Selectable" element whose first child (when it has children) is also "Selectable"; null
    // without touching the context for any other element, null with the context failed on a reading error.
    // Members that no reader takes are left out.
    static Group* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element, Document* document);

    DocumentNodeList<Selectable> Members{this, MembersId};
};

} // namespace Model::Base
