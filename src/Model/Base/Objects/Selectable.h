#pragma once

#include "Core/IO/BlockTree.h"
#include "Core/IO/StreamingContext.h"
#include "Core/Types/String.h"
#include "Model/Base/Document/DocumentNodeList.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/ProjectItem.h"

#include <cstdint>

namespace Core::IO
{
class StreamReader;
class StreamWriter;
} // namespace Core::IO

namespace Model::Base
{

class ProjectVisitor;

// Everything that stands in the venue and can be picked in a view: objects and groups of them. A selectable
// carries three flags that windows, operations and visitors filter on (selected, highlighted, marked) and the
// number its selection got, so operations can treat the selection in the order it was made. Selection is never
// undone: the flags are set without undo steps.
class Selectable : public ProjectItem
{
public:
    static constexpr std::int32_t TypeId = 0x2F0000;
    static constexpr std::uint32_t SelectedId = TypeId + 1;
    static constexpr std::uint32_t HighlightedId = TypeId + 2;
    static constexpr std::uint32_t MarkedId = TypeId + 3;

    // What a selectable is; also the kind code that starts every selectable record of a stream.
    enum SelectableKind : std::int32_t
    {
        ObjectKind = 0,
        GroupKind = 1,
    };

    // Groups nested deeper than this in a stream count as broken data (each level costs the reader a frame).
    static constexpr std::uint32_t MaxStreamDepth = 256;

    Selectable(SelectableKind kind, Document* document, std::int32_t typeId);
    ~Selectable() override;

    SelectableKind GetSelectableKind() const { return selectableKind; }
    bool IsSelected() const { return Selected.Get(); }
    bool IsHighlighted() const { return Highlighted.Get(); }
    bool IsMarked() const { return Marked.Get(); }
    std::int32_t GetSelectionOrder() const { return selectionOrder; }

    // A selectable leaves the document unselected, unhighlighted and unmarked: the three flags are cleared
    // without undo steps before the node detaches.
    void Detach(bool undoRedo) override;

    // A copy of the node for the target document, not in any list; null when it cannot be made.
    virtual Selectable* Clone(Document* target) const = 0;
    // Writes the node's debug line (and its children's) to the log, indented by depth blanks.
    virtual void AppendDescription(const Core::Types::String& source, std::int32_t depth) const = 0;
    // Sets Selected without an undo step. Selecting stamps the node with the project's next selection number
    // first, so whoever hears of the change already sees the new number.
    virtual void SetSelected(bool selected);
    // Fills the node's own element inside its "Selectable" element; base: nothing to write (false).
    virtual bool WriteTreeContent(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const;
    // Adds a "Selectable" child to the parent and fills it; on failure removes it again and returns null.
    virtual Core::IO::BlockTree* WriteTree(Core::IO::StreamingContext& context, Core::IO::BlockTree* parent) const;
    // Whether a file of the context's version can hold this node; base: false.
    virtual bool IsSupportedByVersion(const Core::IO::StreamingContext& context) const;
    // Writes the node's stream record; base: nothing (false).
    virtual bool WriteStream(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const;

    // The visitor protocol. A walk calls the four in this order on every selectable it reaches (Traverse).
    // Base: the visitor's EnterSelectable, and its result.
    virtual bool EnterVisitor(ProjectVisitor& visitor);
    // The visit operation of the node's own kind when the visitor's filter passes the node.
    virtual bool Accept(ProjectVisitor& visitor) = 0;
    // Visits the node's children (base: none) and returns whether the filter passes the node itself.
    virtual bool AcceptChildren(ProjectVisitor& visitor);
    // Base: the visitor's LeaveSelectable.
    virtual void LeaveVisitor(ProjectVisitor& visitor);

    // EnterVisitor, Accept, AcceptChildren and LeaveVisitor on this node.
    void Traverse(ProjectVisitor& visitor);

    // Whether this selectable, dropped on a static, may take the static's place (a lighting fixture that is no
    // accessory, a lighting shape). Base: no.
    virtual bool ReplacesStaticWhenDropped() const { return false; }

    // One selectable from an element: a group when the group reader takes the element, else the first child of
    // a "Selectable" element offered to the object readers. Null when no reader takes it (the context is then
    // untouched) or when reading failed (the context failed).
    static Selectable* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element,
                                Document* document);
    // One selectable record: an int32 kind, then an object (kind 0) or a group (kind 1: a u32 count and that
    // many selectables). Null with the context failed when the record cannot be read; null for another kind.
    static Selectable* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                  Document* document);

    DocumentProperty<bool> Selected{this, SelectedId, false};
    DocumentProperty<bool> Highlighted{this, HighlightedId, false};
    DocumentProperty<bool> Marked{this, MarkedId, false};

protected:
    friend class Group;
    static Selectable* ReadStream(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader,
                                  Document* document, std::uint32_t depth);

private:
    const SelectableKind selectableKind;
    std::int32_t selectionOrder = 0;
};

// Runs the visitor protocol over each selectable of a list, in order, with the walk that tolerates the removal
// of the visited node (WalkNodeList). Groups visit their members this way; so does the project its objects.
void TraverseSelectables(const DocumentNodeList<Selectable>& list, ProjectVisitor& visitor);

} // namespace Model::Base
