#include "Model/Base/Document/DocumentNode.h"

#include "Core/IO/ReadBudget.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Document/DocumentTrigger.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace Model::Base
{

DocumentStructuralPropertyBase::DocumentStructuralPropertyBase(DocumentNode* owner, std::uint32_t propertyId)
    : DocumentPropertyBase(owner, propertyId)
{
    if (owner)
        owner->AppendProperty(this);
}

void DocumentStructuralPropertyBase::OnAttach(bool)
{
    SetAttached(true);
}

void DocumentStructuralPropertyBase::OnDetach(bool)
{
    SetAttached(false);
}

DocumentNode* DocumentStructuralPropertyBase::FindNode(const Core::Types::Uuid&) const
{
    return nullptr;
}

void* DocumentNode::operator new(std::size_t size)
{
    if (!Core::IO::ReadBudget::Charge(size))
        throw std::bad_alloc();
    try
    {
        return ::operator new(size);
    }
    catch (...)
    {
        Core::IO::ReadBudget::Refund(size);
        throw;
    }
}

void* DocumentNode::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (!Core::IO::ReadBudget::Charge(size))
        return nullptr;
    void* memory = ::operator new(size, std::nothrow);
    if (memory == nullptr)
        Core::IO::ReadBudget::Refund(size);
    return memory;
}

void DocumentNode::operator delete(void* memory, std::size_t size) noexcept
{
    if (memory == nullptr)
        return;
    Core::IO::ReadBudget::Refund(size);
    ::operator delete(memory);
}

void DocumentNode::operator delete(void* memory, const std::nothrow_t&) noexcept
{
    // Only reached when a constructor run by the nothrow form throws: the size is not known here, so the
    // charge stays (a budget errs on the side of less).
    ::operator delete(memory);
}

std::mutex& DocumentNode::NodeSection() const
{
    // Neighbouring nodes (made one after the other) fall on different sections.
    static std::mutex sections[64];
    return sections[(reinterpret_cast<std::uintptr_t>(this) >> 6) % std::size(sections)];
}

DocumentNode::DocumentNode(Document* document, std::int32_t typeId)
    : document(document), typeId(typeId), identifier(Core::Types::Uuid::Create())
{
}

DocumentNode::~DocumentNode()
{
    // Handlers clear themselves (and usually leave their slot) while this walk runs.
    for (std::size_t i = 0; i < handlers.size(); ++i)
    {
        if (DocumentNodeHandler* handler = handlers[i])
            handler->OnNodeDestroyed(this);
    }
    ClearExtensions();
    std::vector<DocumentTrigger*> attachedTriggers;
    {
        std::lock_guard<std::mutex> guard(NodeSection());
        attachedTriggers.swap(triggers);
        hasTriggers.store(false, std::memory_order_release);
    }
    for (DocumentTrigger* trigger : attachedTriggers)
    {
        trigger->ForgetNode(this);
        // A trigger queued for this node's change that no longer stands on any node of the document would be left
        // in the queue after its owner can no longer detach it from this node. (The document's own queue is gone
        // by the time its node part is destroyed.)
        if (document && document != this && !trigger->IsAttachedToNodeOf(document))
            document->RemoveQueuedTrigger(trigger);
    }
}

void DocumentNode::AppendProperty(DocumentStructuralPropertyBase* property)
{
    if (lastProperty)
        lastProperty->nextProperty = property;
    else
        firstProperty = property;
    lastProperty = property;
}

void DocumentNode::Attach(DocumentNode* newParent, bool undoRedo, bool silent)
{
    if (!silent)
        attached.store(true, std::memory_order_release);
    parent.store(newParent, std::memory_order_release);
    if (silent)
        return;
    Notify(Change{NotifyCode::AttachedOrDetached, Change::OriginOf(false, undoRedo)});
    for (DocumentStructuralPropertyBase* property = firstProperty; property; property = property->nextProperty)
        property->OnAttach(undoRedo);
}

void DocumentNode::Detach(bool undoRedo)
{
    // Still attached, so that everybody hears it.
    Notify(Change{NotifyCode::AttachedOrDetached, Change::OriginOf(false, undoRedo)});
    for (std::size_t i = 0; i < handlers.size(); ++i)
    {
        if (DocumentNodeHandler* handler = handlers[i])
            handler->OnNodeDetached(this, undoRedo);
    }
    ClearExtensions();
    for (DocumentStructuralPropertyBase* property = firstProperty; property; property = property->nextProperty)
        property->OnDetach(undoRedo);
    parent.store(nullptr, std::memory_order_release);
    attached.store(false, std::memory_order_release);
}

void DocumentNode::Notify(const Change& change)
{
    if (IsAttached() && change.code != NotifyCode::AttachedOrDetached)
    {
        for (std::size_t i = 0; i < extensions.size(); ++i)
        {
            if (DocumentNodeExtension* extension = extensions[i].extension)
                extension->OnNodeNotified(this, change);
        }
    }
    if (IsAttached())
    {
        for (std::size_t i = 0; i < handlers.size(); ++i)
        {
            if (DocumentNodeHandler* handler = handlers[i])
                handler->OnNodeNotified(this, change);
        }
        DocumentNode* up = GetParent();
        if (IsAttached() && up)
            up->NotifyParent(this, change);
    }
    if (change.FiresTriggers() && (IsAttached() || change.code == NotifyCode::AttachedOrDetached))
        FireTriggers(typeId, change.code, change.IsUndoRedo(), true);
}

void DocumentNode::NotifyParent(DocumentNode* child, const Change& change)
{
    if (IsAttached())
    {
        for (std::size_t i = 0; i < extensions.size(); ++i)
        {
            if (DocumentNodeExtension* extension = extensions[i].extension)
                extension->OnChildNotified(child, change);
        }
        if (DocumentNode* up = GetParent())
            up->NotifyParent(child, change);
    }
    if (change.FiresTriggers() && (IsAttached() || change.code == NotifyCode::AttachedOrDetached))
        FireTriggers(child->GetTypeId(), change.code, change.IsUndoRedo(), false);
}

void DocumentNode::OnNodeNotification(DocumentNode* source, const Change& change)
{
    if (change.FiresTriggers() && (IsAttached() || change.code == NotifyCode::AttachedOrDetached))
        FireTriggers(source->GetTypeId(), change.code, change.IsUndoRedo(), false);
}

void DocumentNode::FireMatchingTriggers(std::int32_t matchTypeId, std::uint32_t code, bool undoRedo, bool matchProperty)
{
    // The matches are collected under the node section and handled outside it: a handler may change the
    // document, attach or detach triggers, or wait for the document lock, and none of that may happen while this
    // node's section is held (another thread notifying the same node would wait for it, and the firing of a
    // change takes the trigger section first). The references keep each trigger alive until it is handled.
    if (!hasTriggers.load(std::memory_order_acquire))
        return;
    constexpr std::size_t InlineCount = 8;
    Core::Types::Ref<DocumentTrigger> inlineMatches[InlineCount];
    std::vector<Core::Types::Ref<DocumentTrigger>> moreMatches;
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> guard(NodeSection());
        for (DocumentTrigger* trigger : triggers)
        {
            if (!((matchProperty && trigger->MatchesProperty(code)) || trigger->MatchesNode(matchTypeId, code)))
                continue;
            if (count < InlineCount)
                inlineMatches[count] = trigger;
            else
                moreMatches.emplace_back(trigger);
            ++count;
        }
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        DocumentTrigger* trigger = i < InlineCount ? inlineMatches[i].Get() : moreMatches[i - InlineCount].Get();
        if (code != NotifyCode::AttachedOrDetached && document && document->IsOwnerThread())
        {
            // Queued only while still attached to this node, tested under the trigger section, so that a
            // concurrent Detach (which empties the queue of it afterwards) cannot leave it behind in the queue.
            document->AppendTrigger(trigger, this);
            continue;
        }
        // A trigger that was detached from this node meanwhile is not fired.
        if (trigger->IsAttachedTo(this))
            trigger->GetHandler()->HandleTrigger(trigger, undoRedo);
    }
}

void DocumentNode::QueueTrigger(DocumentTrigger* trigger, bool undoRedo)
{
    if (document && document->IsOwnerThread())
        document->AppendTrigger(trigger, nullptr);
    else
        trigger->GetHandler()->HandleTrigger(trigger, undoRedo);
}

DocumentNode* DocumentNode::FindAncestor(const std::function<bool(const DocumentNode*)>& predicate) const
{
    // The match nearest the root wins.
    DocumentNode* found = nullptr;
    for (DocumentNode* node = GetParent(); node; node = node->GetParent())
    {
        if (predicate(node))
            found = node;
    }
    return found;
}

void DocumentNode::ReplaceWith(DocumentNode* replacement)
{
    Document::ChangeScope scope(document);
    for (std::size_t i = 0; i < handlers.size(); ++i)
    {
        if (DocumentNodeHandler* handler = handlers[i])
            handler->OnNodeReplaced(this, replacement, true);
    }
}

DocumentNode* DocumentNode::FindNode(const Core::Types::Uuid& id) const
{
    for (DocumentStructuralPropertyBase* property = firstProperty; property; property = property->nextProperty)
    {
        if (DocumentNode* node = property->FindNode(id))
            return node;
    }
    return nullptr;
}

DocumentNodeExtension* DocumentNode::FindExtension(std::int32_t kind) const
{
    for (const ExtensionEntry& entry : extensions)
    {
        if (entry.extension && entry.extension->GetKind() == kind)
            return entry.extension;
    }
    return nullptr;
}

void DocumentNode::AddExtension(DocumentNodeExtension* extension)
{
    if (!extension)
        return;
    RemoveExtension(extension);
    extensions.push_back({extension, false});
}

void DocumentNode::AddOwnedExtension(std::unique_ptr<DocumentNodeExtension> extension)
{
    if (!extension)
        return;
    RemoveExtension(extension.get());
    extensions.push_back({extension.release(), true});
}

void DocumentNode::RemoveExtension(DocumentNodeExtension* extension)
{
    auto entry = std::find_if(extensions.begin(), extensions.end(),
                              [extension](const ExtensionEntry& e) { return e.extension == extension; });
    if (entry == extensions.end())
        return;
    const bool owned = entry->owned;
    extensions.erase(entry);
    if (owned)
        delete extension;
}

void DocumentNode::ClearExtensions()
{
    for (std::size_t i = 0; i < extensions.size(); ++i)
    {
        if (DocumentNodeExtension* extension = extensions[i].extension)
            extension->OnNodeDetached(this);
    }
    std::vector<ExtensionEntry> gone;
    gone.swap(extensions);
    for (const ExtensionEntry& entry : gone)
    {
        if (entry.owned)
            delete entry.extension;
    }
}

std::size_t DocumentNode::HandlerSlots::Add(DocumentNodeHandler* handler)
{
    const std::size_t count = size();
    for (std::size_t index = 0; index < count; ++index)
    {
        if (Slot(index) == nullptr)
        {
            Slot(index) = handler;
            return index;
        }
    }
    if (count == 0)
    {
        first = handler;
        return 0;
    }
    rest.push_back(handler);
    return count;
}

void DocumentNode::HandlerSlots::Free(std::size_t index)
{
    if (index >= size())
        return;
    Slot(index) = nullptr;
    // Trailing free slots go, so the list does not grow without bound; inner ones wait for reuse.
    while (!rest.empty() && rest.back() == nullptr)
        rest.pop_back();
}

std::int32_t DocumentNode::AddHandler(DocumentNodeHandler* handler)
{
    return static_cast<std::int32_t>(handlers.Add(handler));
}

void DocumentNode::RemoveHandler(std::int32_t index)
{
    if (index < 0)
        return;
    handlers.Free(static_cast<std::size_t>(index));
}

std::size_t DocumentNode::GetHandlerCount() const
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < handlers.size(); ++i)
        count += handlers[i] != nullptr ? 1 : 0;
    return count;
}

void DocumentNode::EnumerateLinks(const std::function<void(DocumentNode*, std::uint32_t)>& callback) const
{
    for (std::size_t i = 0; i < handlers.size(); ++i)
    {
        if (DocumentNodeHandler* handler = handlers[i])
            handler->EnumerateLinks(callback);
    }
}

void DocumentNode::AddTrigger(DocumentTrigger* trigger)
{
    std::lock_guard<std::mutex> guard(NodeSection());
    triggers.push_back(trigger);
    hasTriggers.store(true, std::memory_order_release);
}

void DocumentNode::RemoveTrigger(DocumentTrigger* trigger)
{
    std::lock_guard<std::mutex> guard(NodeSection());
    auto found = std::find(triggers.begin(), triggers.end(), trigger);
    if (found != triggers.end())
        triggers.erase(found);
    hasTriggers.store(!triggers.empty(), std::memory_order_release);
}

} // namespace Model::Base
