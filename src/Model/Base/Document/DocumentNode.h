#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Uuid.h"
#include "Model/Base/Document/DocumentPropertyBase.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace Model::Base
{

class Document;
class DocumentNode;
class DocumentTrigger;

// Notification codes shared by every node.
namespace NotifyCode
{
// The node was attached to or detached from the live document tree.
inline constexpr std::uint32_t AttachedOrDetached = 1;
// The document was modified: sent on the document after every committed group, every undo and every redo.
inline constexpr std::uint32_t DocumentModified = 0x101;
// Event n of a class: the class's type id + 0xF000 + n (n from 1).
inline constexpr std::uint32_t EventBase = 0xF000;
} // namespace NotifyCode

// One notification: which change (its code) and where it comes from. Nodes announce it with Notify, and it
// travels unchanged to their extensions, handlers, parents and triggers.
struct Change
{
    // Where a change comes from: a step the undo history records, one it does not (reading, attaching, the
    // document's own notices, a change made without undo), or the undo history replaying a step.
    enum class Origin : std::uint8_t
    {
        Unrecorded,
        Recorded,
        UndoRedo,
    };
    // Whether the change fires the triggers that match it. A live change (a value set without undo outside the
    // document's change, such as the poses the mechanical thread writes) skips them: only the listeners hear it.
    enum class Triggers : std::uint8_t
    {
        Fire,
        Skip,
    };

    std::uint32_t code = 0;
    Origin origin = Origin::Unrecorded;
    Triggers triggers = Triggers::Fire;

    static constexpr Change Recorded(std::uint32_t code) { return {code, Origin::Recorded}; }
    static constexpr Change Unrecorded(std::uint32_t code) { return {code, Origin::Unrecorded}; }
    static constexpr Change UndoRedo(std::uint32_t code) { return {code, Origin::UndoRedo}; }
    static constexpr Change Live(std::uint32_t code) { return {code, Origin::Unrecorded, Triggers::Skip}; }
    // The origin of a change that is or is not recorded, made by the undo history or not: a replay of the
    // history is never recorded again, so it is UndoRedo whatever the first flag says.
    static constexpr Origin OriginOf(bool recorded, bool undoRedo)
    {
        return undoRedo ? Origin::UndoRedo : recorded ? Origin::Recorded : Origin::Unrecorded;
    }

    constexpr bool IsRecorded() const { return origin == Origin::Recorded; }
    constexpr bool IsUndoRedo() const { return origin == Origin::UndoRedo; }
    constexpr bool FiresTriggers() const { return triggers == Triggers::Fire; }
    // A change that follows from this one (an event a property change raises): the same origin and triggers.
    constexpr Change WithCode(std::uint32_t other) const { return {other, origin, triggers}; }

    friend constexpr bool operator==(const Change&, const Change&) = default;
};

// Listener of a node that is not part of its state: the properties of other nodes that refer to or own it.
class DocumentNodeHandler
{
public:
    virtual void OnNodeNotified(DocumentNode* node, const Change& change) = 0;
    // Reports (owner node, property id) for each link the handler stands for.
    virtual void EnumerateLinks(const std::function<void(DocumentNode*, std::uint32_t)>& callback) = 0;
    virtual void OnNodeReplaced(DocumentNode* oldNode, DocumentNode* newNode, bool record) = 0;
    virtual void OnNodeDetached(DocumentNode* node, bool undoRedo) = 0;
    virtual void OnNodeDestroyed(DocumentNode* node) = 0;

protected:
    ~DocumentNodeHandler() = default;
};

// An object that another subsystem hangs on a node (for instance a renderer's instance of it), found by kind.
class DocumentNodeExtension : public Core::Destructable
{
public:
    explicit DocumentNodeExtension(std::int32_t kind) : kind(kind) {}

    std::int32_t GetKind() const { return kind; }

    virtual void OnNodeDetached(DocumentNode* node) = 0;
    virtual void OnNodeNotified(DocumentNode* node, const Change& change) = 0;
    virtual void OnChildNotified(DocumentNode* child, const Change& change) = 0;

private:
    const std::int32_t kind;
};

// Base of everything that lives in a document. A node knows its document, its parent, its structural properties
// and three kinds of listener: node handlers, extensions and triggers. Every change of its state is announced by
// Notify with a Change; listeners hear it in a fixed order (extensions, handlers, the parent chain, triggers).
//
// Walks over the handler and extension lists stay valid when a listener changes the list it is called from:
// entries are visited by index and the list is re-read at every step, and a handler that goes leaves an empty
// slot behind instead of moving the others.
class DocumentNode : public Core::Destructable
{
public:
    DocumentNode(Document* document, std::int32_t typeId);
    ~DocumentNode() override;
    DocumentNode(const DocumentNode&) = delete;
    DocumentNode& operator=(const DocumentNode&) = delete;

    // Nodes are charged by their real size to the read budget of the thread that makes them, if any
    // (Core::IO::ReadBudget): a node the budget refuses is an allocation that failed (std::bad_alloc, or null
    // from the nothrow form).
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* memory, std::size_t size) noexcept;
    static void operator delete(void* memory, const std::nothrow_t&) noexcept;

    // Joins the node to a parent. Unless silent: marks it attached, notifies code 1 (an undo/redo change when
    // undoRedo, else an unrecorded one) and attaches its structural properties (which attach owned children and list
    // members in turn). A silent attach only sets the parent: the node keeps its attached state and hears nothing (a
    // node moving between lists).
    virtual void Attach(DocumentNode* parent, bool undoRedo, bool silent);
    // Notifies code 1 while still attached, tells the handlers, drops the extensions, detaches the properties,
    // then clears the parent and the attached mark.
    virtual void Detach(bool undoRedo);
    // Extensions (not for code 1), handlers, the parent chain, then the matching triggers unless the change skips
    // them: code 1 fires at once, any other code is queued to the end of the change on the changing thread.
    virtual void Notify(const Change& change);
    // A descendant's notification travelling up towards the document.
    virtual void NotifyParent(DocumentNode* child, const Change& change);
    // A node this one refers to notified (through a reference property's handler); base: matching triggers.
    virtual void OnNodeNotification(DocumentNode* source, const Change& change);

    Document* GetDocument() const { return document; }
    std::int32_t GetTypeId() const { return typeId; }
    DocumentNode* GetParent() const { return parent.load(std::memory_order_acquire); }
    bool IsAttached() const { return attached.load(std::memory_order_acquire); }
    const Core::Types::Uuid& GetIdentifier() const { return identifier; }
    void SetIdentifier(const Core::Types::Uuid& value) { identifier = value; }

    // The ancestor nearest the root that satisfies the predicate (the node itself is not tested).
    DocumentNode* FindAncestor(const std::function<bool(const DocumentNode*)>& predicate) const;
    // Inside a change, points every property that refers to this node at the replacement, with undo steps.
    void ReplaceWith(DocumentNode* replacement);
    // The first node with this identifier among the nodes held by this node's structural properties, in depth.
    DocumentNode* FindNode(const Core::Types::Uuid& identifier) const;

    DocumentNodeExtension* FindExtension(std::int32_t kind) const;
    // Adds an extension the caller keeps owning (an earlier entry of the same extension goes first).
    void AddExtension(DocumentNodeExtension* extension);
    // Adds an extension the node owns and deletes when its extensions are cleared.
    void AddOwnedExtension(std::unique_ptr<DocumentNodeExtension> extension);
    void RemoveExtension(DocumentNodeExtension* extension);
    // Tells every extension that the node was detached, then drops them all (deleting the owned ones).
    void ClearExtensions();

    // Registers a handler and returns the index of its slot (stable while it stays); free slots are reused.
    std::int32_t AddHandler(DocumentNodeHandler* handler);
    // Frees the slot of a handler; other slots keep their indexes.
    void RemoveHandler(std::int32_t index);
    std::size_t GetHandlerCount() const;
    // Every link that the handlers of this node stand for (owner node, property id).
    void EnumerateLinks(const std::function<void(DocumentNode*, std::uint32_t)>& callback) const;

    // Queues a trigger to the end of the running change when the calling thread owns the change of this node's
    // document; otherwise (another thread, or no document) calls its handler at once.
    void QueueTrigger(DocumentTrigger* trigger, bool undoRedo);

    DocumentStructuralPropertyBase* GetFirstProperty() const { return firstProperty; }

private:
    friend class DocumentStructuralPropertyBase;
    friend class DocumentTrigger;
    friend class Document;

    void AppendProperty(DocumentStructuralPropertyBase* property);
    // Runs the node's triggers that match: by MatchesProperty (code) when matchProperty, and by MatchesNode
    // (typeId, code). The list is read under the node section and the handlers are called outside it.
    // Most nodes have no trigger, and every notification passes here on every node it travels through, so the
    // test for none is made inline.
    void FireTriggers(std::int32_t matchTypeId, std::uint32_t code, bool undoRedo, bool matchProperty)
    {
        if (hasTriggers.load(std::memory_order_acquire))
            FireMatchingTriggers(matchTypeId, code, undoRedo, matchProperty);
    }
    void FireMatchingTriggers(std::int32_t matchTypeId, std::uint32_t code, bool undoRedo, bool matchProperty);
    void AddTrigger(DocumentTrigger* trigger);
    void RemoveTrigger(DocumentTrigger* trigger);

    struct ExtensionEntry
    {
        DocumentNodeExtension* extension;
        bool owned;
    };

    // The handler slots by index, the first held in the node itself: most nodes that have handlers have one (a
    // label's reference to its host, a part's to its material), and a list of their own cost each of them an
    // allocation. A free slot holds null; free slots at the end are dropped.
    class HandlerSlots
    {
    public:
        std::size_t size() const { return rest.empty() ? (first ? 1 : 0) : rest.size() + 1; }
        DocumentNodeHandler* operator[](std::size_t index) const { return index == 0 ? first : rest[index - 1]; }
        DocumentNodeHandler*& Slot(std::size_t index) { return index == 0 ? first : rest[index - 1]; }
        // Puts the handler into the first free slot, else into a new one at the end; returns its index.
        std::size_t Add(DocumentNodeHandler* handler);
        // Frees a slot, then drops the free slots at the end.
        void Free(std::size_t index);

    private:
        DocumentNodeHandler* first = nullptr;
        std::vector<DocumentNodeHandler*> rest;
    };

    // What every notification and every attach reads comes first, so that it shares the node's first cache lines
    // (a large venue's nodes are rarely in the cache when a change reaches them).
    Document* const document;
    std::atomic<DocumentNode*> parent{nullptr};
    DocumentStructuralPropertyBase* firstProperty = nullptr;
    const std::int32_t typeId;
    std::atomic<bool> attached{false};
    // Whether triggers is not empty, written under the node section: most nodes have no trigger, and a
    // notification that travels up through them need not take their sections.
    std::atomic<bool> hasTriggers{false};
    HandlerSlots handlers;
    std::vector<ExtensionEntry> extensions;
    DocumentStructuralPropertyBase* lastProperty = nullptr;
    Core::Types::Uuid identifier;
    // The node section (NodeSection()) guards triggers only. It is never held while another lock is taken or a
    // handler runs, so it cannot take part in a lock-order cycle with the document's trigger section. Nodes share
    // a small table of sections by address instead of carrying one each: few nodes ever hold a trigger, and a
    // section of their own made every node 40 bytes larger. No code holds two node sections at once, so sharing
    // cannot deadlock.
    std::mutex& NodeSection() const;
    std::vector<DocumentTrigger*> triggers;
};

} // namespace Model::Base
